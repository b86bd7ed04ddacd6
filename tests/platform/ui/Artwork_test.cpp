// The drawn artwork: every picture the code names is drawn at both scales in its listed size,
// every listed sound is a WAVE file of its listed length, and docs/artwork.png shows them all.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/ui/Image.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

struct Row {
    std::vector<std::string> fields;
};

// Reads the named file from the bundle's resources folder and gives one Row per data line, split
// on tabs. Blank lines and lines starting with '#' are skipped. An unreadable file gives an empty
// vector, which the callers' size checks then catch.
std::vector<Row> table(const std::string& name) {
    std::vector<Row> rows;
    auto text = file::readText(file::join(Bundle::main().resourcesPath(), name));
    if (!text) return rows;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Row r;
        std::istringstream fields(line);
        std::string f;
        while (std::getline(fields, f, '\t')) r.fields.push_back(f);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Picture names written literally in the sources: imageNamed("x"), Image::named("x"), "x.png".
std::set<std::string> namesInSources(const std::string& srcDir) {
    // Captures the first string argument of the three lookup calls. Arguments that contain '%'
    // never match, so format strings that build a name at run time are left out.
    static const std::regex call(R"((?:imageNamed|Image::named|imageNamedInMainBundle)\(\s*"([^"%]+)\")");
    static const std::regex png(R"re("([A-Za-z0-9_\-]+?)(?:@2x)?\.png")re");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(srcDir)) {
        auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream f(entry.path());
        std::string code, line;
        while (std::getline(f, line)) {
            // Comments may show examples of names; only code counts.
            if (auto c = line.find("//"); c != std::string::npos && (c == 0 || line[c - 1] != ':')) line.resize(c);
            code += line + "\n";
        }
        // Both patterns run over the whole file joined with newlines, so a call whose argument
        // starts on the next line still matches through \s*.
        for (const auto* re : {&call, &png})
            for (std::sregex_iterator it(code.begin(), code.end(), *re), end; it != end; ++it) {
                std::string n = (*it)[1];
                for (std::string_view suffix : {std::string_view(".png"), std::string_view("@2x")})
                    if (n.size() > suffix.size() && n.ends_with(suffix)) n.erase(n.size() - suffix.size());
                names.insert(n);
            }
    }
    return names;
}

// Format fields come from the "fmt " chunk and stay zero if none comes before "data". The data
// bytes are read as 16-bit values whatever the bits field says.
struct Wave {
    int rate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Walks the RIFF chunks from offset 12 and returns as soon as the "data" chunk is read, so chunks
// after it are never looked at. It gives nullopt for a file under 12 bytes, wrong RIFF/WAVE tags,
// a chunk running past the end, or no data chunk.
std::optional<Wave> readWave(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // memcpy takes the bytes in the machine's order, which matches the little-endian RIFF fields
    // on little-endian hosts.
    auto u32 = [&](size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, d.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, d.data() + at, 2);
        return v;
    };
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) return std::nullopt;
    Wave w;
    for (size_t at = 12; at + 8 <= d.size();) {
        // Each chunk is a 4-byte id, then a 4-byte body length, then the body.
        size_t size = u32(at + 4), body = at + 8;
        if (body + size > d.size()) return std::nullopt;
        // Standard WAVE fmt layout: channels at body offset 2, sample rate at 4, bits per sample
        // at 14.
        if (d.compare(at, 4, "fmt ") == 0 && size >= 16) {
            w.channels = u16(body + 2);
            w.rate = static_cast<int>(u32(body + 4));
            w.bits = u16(body + 14);
        } else if (d.compare(at, 4, "data") == 0) {
            // Two bytes per sample; an odd last byte is dropped.
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), d.data() + body, w.samples.size() * 2);
            return w;
        }
        // Bodies are padded to even length: a 7-byte chunk at offset 12 puts the next header at 12
        // + 8 + 7 + 1 = 28.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// Loudest RMS over 100-ms windows, in dB of full scale.
double loudestLevel(const Wave& w) {
    // 100 ms of samples, stepped by half a window so windows overlap. At 44100 Hz a window is 4410
    // samples and the step is 2205. A short final window is still divided by the full length, so
    // it reads quieter.
    size_t window = static_cast<size_t>(w.rate / 10);
    double best = 0;
    for (size_t at = 0; at < w.samples.size(); at += window / 2) {
        double sum = 0;
        for (size_t i = at; i < std::min(w.samples.size(), at + window); ++i) {
            double v = w.samples[i] / 32768.0;
            sum += v * v;
        }
        best = std::max(best, sum / static_cast<double>(window));
    }
    // Mean square to dB of the RMS: a steady sample of 3277 gives v ≈ 0.1, mean square 0.01, and
    // -20 dB. All-zero audio gives -160.
    return best > 0 ? 10 * std::log10(best) : -160;
}

class Artwork : public tuka::test::PlatformTest {};

}  // namespace

TEST_F(Artwork, EveryPictureNamedInTheCodeIsDrawnAtBothScalesInItsListedSize) {
    std::string art = Bundle::main().artworkPath();
    // The artwork folder must exist before any picture can be checked.
    ASSERT_FALSE(art.empty()) << "no artwork folder: the build draws it (target artwork)";
    // Each row holds a name, then a width and a height in points.
    auto rows = table("images.tsv");
    ASSERT_GT(rows.size(), 200u);

    const char* src = std::getenv("TUKA_SOURCE_DIR");
    ASSERT_TRUE(src && *src) << "TUKA_SOURCE_DIR names the source tree";
    // Every literal picture name under src/ must appear in the manifest, so code cannot ask for a
    // picture nobody drew.
    for (const auto& name : namesInSources(std::string(src) + "/src"))
        EXPECT_TRUE(Image::isInManifest(name)) << "\"" << name << "\" is used in src/ but not listed";

    for (const auto& r : rows) {
        ASSERT_GE(r.fields.size(), 3u);
        const std::string& name = r.fields[0];
        float w = std::stof(r.fields[1]), h = std::stof(r.fields[2]);
        for (int scale : {1, 2}) {
            std::string path = file::join(art, "images/" + name + (scale == 2 ? "@2x.png" : ".png"));
            auto drawn = Image::fromFile(path);
            ASSERT_NE(drawn, nullptr) << path;
            EXPECT_EQ(drawn->pixels()->width, std::lround(w * scale)) << path;
            EXPECT_EQ(drawn->pixels()->height, std::lround(h * scale)) << path;

            // The manifest is reloaded after each scale change and before named() is asked, so
            // each pass checks the picture of that scale. The size stays in points.
            Device::current().setScreen(320, 568, scale);
            Image::reloadManifest();
            auto named = Image::named(name);
            ASSERT_NE(named, nullptr) << name;
            EXPECT_TRUE(named->hasPixels()) << name;
            EXPECT_EQ(named->scale(), scale) << name;
            EXPECT_EQ(named->size(), (Size{w, h})) << name;
        }
    }
}

TEST_F(Artwork, EverySoundIsAWaveOfItsListedLength) {
    auto rows = table("sounds.tsv");
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) {
        // Fields are name, file type, seconds, and a fourth one this test only requires to be
        // present.
        ASSERT_GE(r.fields.size(), 4u);
        const std::string& name = r.fields[0];
        auto path = Bundle::main().pathForResource(name, r.fields[1]);
        ASSERT_TRUE(path) << name << "." << r.fields[1];
        auto wave = readWave(*path);
        ASSERT_TRUE(wave) << *path;
        EXPECT_EQ(wave->channels, 1);
        EXPECT_EQ(wave->bits, 16);
        // Counts every 16-bit value, so it is the length in seconds only for the mono 16-bit files
        // the two checks above expect. The tolerance is 1 ms.
        double seconds = static_cast<double>(wave->samples.size()) / wave->rate;
        EXPECT_NEAR(seconds, std::stod(r.fields[2]), 0.001) << name;
        double level = loudestLevel(*wave);
        if (name == "guide_record") {
            // The guide's wave pictures step at -30, -23, -16 and -10 dB.
            EXPECT_GE(level, -10.5) << name;
            EXPECT_LE(level, -9.5) << name;
        } else {
            // Every other sound must reach above -40 dB in some 100-ms window.
            EXPECT_GT(level, -40) << name << " is silent";
        }
    }
    // A name under a type it is not listed with, or climbing out, finds nothing.
    EXPECT_FALSE(Bundle::main().pathForResource("sfx_click", "mp3"));
    EXPECT_FALSE(Bundle::main().pathForResource("../sounds/sfx_click", "wav"));
}

// Every picture with its name, 2x, in a grid: docs/artwork.png with TUKA_DOCS_DIR set.
TEST_F(Artwork, ContactSheetShowsEveryPictureWithItsName) {
    auto rows = table("images.tsv");
    // Grid of 8 columns of 150-px cells, each with a 22-px label strip below. With 205 pictures
    // that is 26 rows, so the sheet is 1200×4472 pixels.
    const int columns = 8, cell = 150, label = 22, scale = 2;
    std::vector<std::pair<std::string, ImagePtr>> images;
    Device::current().setScreen(320, 568, scale);
    Image::reloadManifest();
    for (const auto& r : rows) images.emplace_back(r.fields[0], Image::named(r.fields[0]));
    // Ceiling division, so a part-filled last row still gets its space.
    int rowsCount = static_cast<int>((images.size() + columns - 1) / columns);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * cell, rowsCount * (cell + label));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.93, 0.94, 0.94);
    cairo_paint(cr);
    for (size_t i = 0; i < images.size(); ++i) {
        // Cell origin from the index: i = 9 lands in column 1 of row 1, at x = 150, y = 172.
        double x = static_cast<double>(i % columns) * cell, y = static_cast<double>(i / columns) * (cell + label);
        const auto& [name, image] = images[i];
        ASSERT_NE(image, nullptr) << name;
        auto px = image->rasterized();
        // A checker behind each picture shows what is transparent; big pictures are shrunk.
        cairo_set_source_rgb(cr, 0.80, 0.81, 0.82);
        cairo_rectangle(cr, x + 4, y + 4, cell - 8, cell - 8);
        cairo_fill(cr);
        // Never enlarges, and shrinks so the larger side fits in 138 px: a 276×100 picture gets
        // fit 0.5 and is drawn 138×50.
        double fit = std::min({1.0, (cell - 12.0) / px->width, (cell - 12.0) / px->height});
        // Cairo wraps the pixel buffer without copying, with a stride of 4 bytes per pixel. The
        // wrapping surface is destroyed below while px still holds that buffer.
        cairo_surface_t* pic = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(px->argb.data())), CAIRO_FORMAT_ARGB32,
            px->width, px->height, px->width * 4);
        // save/restore keeps this cell's translate and scale from shifting the later cells and
        // labels.
        cairo_save(cr);
        // Centres the scaled picture in its cell.
        cairo_translate(cr, x + (cell - px->width * fit) / 2, y + (cell - px->height * fit) / 2);
        cairo_scale(cr, fit, fit);
        cairo_set_source_surface(cr, pic, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(pic);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 8");
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, name.c_str(), -1);
        // Width is in Pango units. Longer names lose characters from the middle so both ends stay
        // readable.
        pango_layout_set_width(layout, (cell - 4) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.21);
        // The label starts at the bottom edge of the cell, inside its 22-px strip.
        cairo_move_to(cr, x + 3, y + cell);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    cairo_destroy(cr);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // An unset or empty TUKA_DOCS_DIR falls back to root().
    std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    EXPECT_EQ(cairo_surface_write_to_png(s, (dir + "/artwork.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

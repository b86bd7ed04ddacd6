// Draws every picture resources/images.tsv lists at 1x and 2x and synthesises every sound
// resources/sounds.tsv lists, into the build tree:
//   tuka_artwork <resources folder> <output folder> [<stamp file>]
// Output: <output>/images/<name>.png, <name>@2x.png and <output>/sounds/<file>. Names the
// generator cannot draw yet are listed; they stay placeholders of their listed size.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Canvas.h"
#include "Pictures.h"
#include "Sounds.h"

namespace {

struct Entry {
    std::vector<std::string> fields;
};

std::vector<Entry> readTable(const std::filesystem::path& path) {
    std::vector<Entry> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Entry e;
        std::istringstream fields(line);
        std::string f;
        while (std::getline(fields, f, '\t')) e.fields.push_back(f);
        rows.push_back(std::move(e));
    }
    return rows;
}

bool drawPicture(const art::Drawing& draw, double w, double h, int scale, const std::string& path) {
    int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
    int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    draw(cr, w, h);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// A file name from the manifest stays inside the output folder.
bool plainName(const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n != "." && n != "..";
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: tuka_artwork <resources folder> <output folder> [<stamp file>]\n";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        std::fputs("Draws every picture images.tsv lists at 1x and 2x and makes every sound sounds.tsv lists,\n"
                   "into <output folder>/images and <output folder>/sounds; the stamp file is written last.\n",
                   stdout);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1]) {
            std::fprintf(stderr, "tuka_artwork: unknown option \"%s\"\n%s", argv[i], kUsage);
            return 2;
        }
    if (argc < 3 || argc > 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::filesystem::path resources = argv[1], out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out / "images", ec);
    std::filesystem::create_directories(out / "sounds", ec);

    int failures = 0, drawn = 0;
    std::vector<std::string> undrawn;
    if (!art::iconFontInstalled())
        std::fprintf(stderr, "artwork: warning: the icon font is missing (scripts/install-deps installs fonts-fork-awesome)\n");
    auto drawings = art::allDrawings();
    auto images = readTable(resources / "images.tsv");
    if (images.empty()) {
        std::fprintf(stderr, "artwork: %s lists no pictures\n", (resources / "images.tsv").c_str());
        return 1;
    }
    for (const auto& e : images) {
        if (e.fields.size() < 3 || !plainName(e.fields[0])) continue;
        const std::string& name = e.fields[0];
        double w = std::atof(e.fields[1].c_str()), h = std::atof(e.fields[2].c_str());
        auto it = drawings.find(name);
        if (it == drawings.end() || w <= 0 || h <= 0) {
            undrawn.push_back(name);
            continue;
        }
        for (int scale : {1, 2}) {
            std::string file = name + (scale == 2 ? "@2x.png" : ".png");
            if (!drawPicture(it->second, w, h, scale, (out / "images" / file).string())) {
                std::fprintf(stderr, "artwork: cannot write %s\n", file.c_str());
                ++failures;
            }
        }
        ++drawn;
    }

    int sounds = 0;
    for (const auto& e : readTable(resources / "sounds.tsv")) {
        if (e.fields.size() < 4 || !plainName(e.fields[3])) continue;
        const std::string& name = e.fields[0];
        double seconds = std::atof(e.fields[2].c_str());
        std::optional<art::Samples> samples;
        if (name == "guide_record")
            samples = art::speak("我在万达，要去机场", seconds);
        else
            samples = art::synthesise(name, seconds);
        if (!samples) {
            std::fprintf(stderr, "artwork: no synthesis for the sound \"%s\"\n", name.c_str());
            ++failures;
            continue;
        }
        if (!art::writeWave((out / "sounds" / e.fields[3]).string(), *samples)) {
            std::fprintf(stderr, "artwork: cannot write %s\n", e.fields[3].c_str());
            ++failures;
            continue;
        }
        ++sounds;
    }

    std::printf("artwork: %d pictures drawn at 1x and 2x, %d sounds\n", drawn, sounds);
    if (!undrawn.empty()) {
        std::printf("artwork: not drawn yet (placeholders of their listed size):");
        for (const auto& n : undrawn) std::printf(" %s", n.c_str());
        std::printf("\n");
    }
    if (failures) return 1;
    if (argc > 3) std::ofstream(argv[3]) << drawn << " pictures, " << sounds << " sounds\n";
    return 0;
}

// Fontconfig and Pango keep caches for the life of the process; sanitizer builds are told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libcairo.so\n";
}

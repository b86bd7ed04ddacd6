// Time and peak memory of the largest address books the reader takes: 32 MiB of cards whose
// 2048 x 2048 pictures are 16 KB each in the file, 10,000 people without pictures, and 10,000
// people of 32 numbers each under names of about 255 bytes (320,000 numbers; the list keeps
// its bound of rows). Each
// book is read from its file, made into the list's rows, and a screen of rows gets its
// pictures. The floor is reading the file's bytes alone; floor and book alternate, three
// rounds. Each book is read in a child process: its peak resident size, in MiB above what the
// bench held when it began, is the book's peak memory. The pictures' book and the largest are
// also read as UTF-16 (twice the file's bytes for the pictures' one, the same text), alternating
// with their UTF-8 files in the same rounds.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookViewController.h"
#include "orvan-framework/Library/CHN2PY.h"
#include "platform/device/VCardReader.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/PictureCache.h"
#include "support/TimesReporter.h"

namespace {

double statusMiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

// The picture's bytes as a vCard carries them inline.
std::string base64(const plat::Data& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

std::string card(int i, const std::string& photo) {
    std::string c = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:联系人;" + std::to_string(i) + ";;;\r\nTEL;TYPE=CELL:138" +
                    std::to_string(10000000 + i) + "\r\n";
    if (!photo.empty()) c += "PHOTO;ENCODING=b;TYPE=PNG:" + photo + "\r\n";
    return c + "END:VCARD\r\n";
}

// A person of kMaxPhones numbers under a name of 84 Chinese characters (252 bytes).
std::string largestCard(int i) {
    static const char* kHan[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙"};
    std::string name;
    for (int k = 0; k < 84; ++k) name += kHan[(i * 7 + k * 3) % 12];
    std::string c = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name + ";;;;\r\n";
    for (std::size_t n = 0; n < plat::VCardReader::kMaxPhones; ++n)
        c += "TEL;TYPE=CELL:1" + std::to_string(3000000000LL + i * 100LL + static_cast<long long>(n)) + "\r\n";
    return c + "END:VCARD\r\n";
}

// The text as UTF-16, little-endian with its mark, as some address books export.
std::string utf16(const std::string& text) {
    gsize written = 0;
    gchar* wide = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-16LE", "UTF-8", nullptr, &written, nullptr);
    std::string out = "\xFF\xFE" + std::string(wide ? wide : "", wide ? written : 0);
    g_free(wide);
    return out;
}

// The books, written once into the temporary folder.
struct Books {
    std::string pictures, people, largest, pictures16, largest16;
    std::size_t picturesBytes = 0, peopleBytes = 0, largestBytes = 0, pictures16Bytes = 0, largest16Bytes = 0;

    Books() {
        const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        plat::PixelBuffer px;
        px.width = px.height = 2048;
        px.argb.assign(2048u * 2048u, 0xFF3A8EE8u);
        const std::string png = dir + "/bench-address-book.png";
        plat::render::writePng(px, png);
        const std::string photo = base64(plat::file::read(png).value_or(plat::Data{}));
        plat::file::remove(png);
        std::string text;
        for (int i = 0; text.size() + photo.size() + 200 < plat::VCardReader::kMaxBytes; ++i) text += card(i, photo);
        pictures = dir + "/bench-address-book-pictures.vcf";
        plat::file::writeAtomic(pictures, text);
        picturesBytes = text.size();
        pictures16 = dir + "/bench-address-book-pictures-utf16.vcf";
        const std::string wide = utf16(text);
        plat::file::writeAtomic(pictures16, wide);
        pictures16Bytes = wide.size();
        text.clear();
        for (int i = 0; i < static_cast<int>(plat::VCardReader::kMaxPeople); ++i) text += card(i, {});
        people = dir + "/bench-address-book-people.vcf";
        plat::file::writeAtomic(people, text);
        peopleBytes = text.size();
        text.clear();
        for (int i = 0; i < static_cast<int>(plat::VCardReader::kMaxPeople); ++i) text += largestCard(i);
        largest = dir + "/bench-address-book-largest.vcf";
        plat::file::writeAtomic(largest, text);
        largestBytes = text.size();
        largest16 = dir + "/bench-address-book-largest-utf16.vcf";
        const std::string largestWide = utf16(text);
        plat::file::writeAtomic(largest16, largestWide);
        largest16Bytes = largestWide.size();
    }
    ~Books() {
        for (const auto* path : {&pictures, &people, &largest, &pictures16, &largest16}) plat::file::remove(*path);
    }
};

Books& books() {
    static Books b;
    return b;
}

void floorRead(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        std::string why;
        benchmark::DoNotOptimize(plat::file::readRegular(path, plat::VCardReader::kMaxFileBytes, &why));
    }
}

// Read, rows, and the first screen of rows (ten 35-point avatars at scale 2) with pictures,
// in a child process whose peak resident size, less what it started with, is the step's.
void book(benchmark::State& state, const std::string& path) {
    double peak = 0;
    // The pinyin converter is made once for the process (a second or more), not for a list.
    CHN2PY::pinyinFromChiniseString("张");
    for (auto _ : state) {
        const double start = statusMiB("VmRSS:");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const auto entries = TKAdrBookViewController::peopleEntries(plat::VCardReader::readFile(path).people);
            std::size_t shown = 0;
            for (std::size_t i = 0; i < entries.size() && i < 10; ++i)
                shown += entries[i]->headImage({35, 35}, 2) ? 1 : 0;
            ::_exit(entries.empty() || (entries.front()->headImageData() && shown == 0) ? 1 : 0);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the book did not read");
        peak = std::max(peak, static_cast<double>(usage.ru_maxrss) / 1024.0 - start);
    }
    state.counters["peak_MiB"] = peak;
}

}  // namespace

int main(int argc, char** argv) {
    auto& b = books();
    for (int round = 1; round <= 3; ++round) {
        const std::string r = "/" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_Floor/pictures" + r).c_str(), floorRead, b.pictures)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Book/pictures" + r).c_str(), book, b.pictures)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(("BM_Floor/people" + r).c_str(), floorRead, b.people)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Book/people" + r).c_str(), book, b.people)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(("BM_Floor/largest" + r).c_str(), floorRead, b.largest)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Book/largest" + r).c_str(), book, b.largest)->Unit(benchmark::kMillisecond)->Iterations(3);
        // UTF-16 and UTF-8 of the same book, in turn first.
        for (int k = 0; k < 2; ++k) {
            const bool wideFirst = (round + k) % 2 == 0;
            for (const char* kind : {"pictures", "largest"}) {
                const std::string name = std::string(kind) + (wideFirst ? "_utf16" : "_utf8");
                const std::string& path = std::string(kind) == "pictures" ? (wideFirst ? b.pictures16 : b.pictures)
                                                                          : (wideFirst ? b.largest16 : b.largest);
                benchmark::RegisterBenchmark(("BM_Book/" + name + r).c_str(), book, path)->Unit(benchmark::kMillisecond)->Iterations(3);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("books: %.1f MiB of cards with pictures, %.1f MiB of %zu people, %.1f MiB of %zu people x %zu numbers\n",
                b.picturesBytes / 1048576.0, b.peopleBytes / 1048576.0, plat::VCardReader::kMaxPeople,
                b.largestBytes / 1048576.0, plat::VCardReader::kMaxPeople, plat::VCardReader::kMaxPhones);
    for (const char* kind : {"pictures", "people", "largest"}) {
        for (int round = 1; round <= 3; ++round) {
            const std::string r = "/" + std::to_string(round);
            const double floor = reporter.time(std::string("BM_Floor/") + kind + r);
            const double ms = reporter.time(std::string("BM_Book/") + kind + r + "/iterations:3");
            if (floor > 0 && ms > 0) std::printf("%s round %d: %.0f ms, %.1fx the floor\n", kind, round, ms, ms / floor);
            // Before the list bounded its rows and the name its pinyin is made of: 320,000 rows.
            if (std::string(kind) == "largest" && round == 3)
                std::printf("largest before the row bound: 20,000-34,000 ms and 300 MB (as measured then)\n");
        }
    }
    std::printf("in UTF-16: %.1f MiB of cards with pictures, %.1f MiB of the largest book\n", b.pictures16Bytes / 1048576.0,
                b.largest16Bytes / 1048576.0);
    for (const char* kind : {"pictures", "largest"}) {
        for (int round = 1; round <= 3; ++round) {
            const std::string r = "/" + std::to_string(round) + "/iterations:3";
            const double wide = reporter.time(std::string("BM_Book/") + kind + "_utf16" + r);
            const double narrow = reporter.time(std::string("BM_Book/") + kind + "_utf8" + r);
            if (wide > 0 && narrow > 0)
                std::printf("%s round %d: UTF-16 %.0f ms, UTF-8 %.0f ms, %.2fx\n", kind, round, wide, narrow, wide / narrow);
        }
    }
    benchmark::Shutdown();
    return 0;
}

#include "platform/ui/PageServer.h"

#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <vector>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>
#include <jpeglib.h>
#include <seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/capability.h>

#include "platform/foundation/Sanitizers.h"
#include "platform/foundation/Utf8.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/WebPage.h"

namespace plat {

using pagewire::Kind;

namespace {

// The address space of the page process; the client also watches its resident size.
constexpr rlim_t kAddressSpace = rlim_t(2) << 30;
// Processor time of all requests of one process (one request's is pagewire's; the client's
// watchdog usually ends it sooner).
constexpr rlim_t kCpuSecondsInAll = 30 * 60;

// For the probes of the shut-in (test requests).
pid_t parentPid = 0;
int sharedMemory = -1;

std::pair<Kind, std::string> failed(const std::string& why) { return {Kind::Failed, why}; }

// The request being worked on, and the last one the client asked to stop (its page was closed).
// A stop that comes late, while the process waits for the next request, names the one before
// and stops nothing.
std::atomic<std::uint64_t> requestUnderWay{0}, stopAsked{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

void stopAskedBy(int, siginfo_t* info, void*) {
    if (info->si_code == SI_QUEUE && info->si_pid == parentPid)
        stopAsked.store(reinterpret_cast<std::uintptr_t>(info->si_value.sival_ptr), std::memory_order_relaxed);
}

// Whether the work under way is to stop (never outside the page program: the fuzz target and
// the bench have no request under way).
bool toStop() {
    const std::uint64_t underWay = requestUnderWay.load(std::memory_order_relaxed);
    return underWay != 0 && stopAsked.load(std::memory_order_relaxed) == underWay;
}

bool readAll(int fd, void* into, std::size_t n) {
    auto* p = static_cast<char*>(into);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// A fresh budget of processor time for the next request.
void allowCpuForRequest() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return;
    rlimit limit{};
    getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + pagewire::kCpuSecondsPerRequest;
    // Below the hard limit, so that its end is a SIGXCPU the client names rather than a SIGKILL.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur >= limit.rlim_max) limit.rlim_cur = limit.rlim_max - 1;
    setrlimit(RLIMIT_CPU, &limit);
}

// A small JPEG, made here so that its decoder can be warmed before the process is shut in.
Data tinyJpeg() {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(8 * 3, 0x80);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Data out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace

PageServer::PageServer(void* drawMemory, std::size_t drawBytes, bool testRequests)
    : drawMemory_(drawMemory), drawBytes_(drawBytes), testRequests_(testRequests) {}

PageServer::~PageServer() = default;

namespace {

// A coordinate as the client takes it: a number within its bound (pages may ask for any size).
float coordinate(float v, float least = -pagewire::kMaxCoordinate) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, least, pagewire::kMaxCoordinate);
}

std::string field(std::string text, std::size_t most = pagewire::kMaxField) {
    cutUtf8(text, most);
    return text;
}

std::string tooLongAddress(const char* what) {
    return std::string("the address of ") + what + " is longer than " + std::to_string(pagewire::kMaxField) + " bytes";
}

}  // namespace

std::pair<Kind, std::string> PageServer::answerLayout(std::uint64_t id, const std::string& refusal, bool picture) {
    auto it = pages_.find(id);
    if (it == pages_.end()) return failed("no such page");
    WebPage& page = *it->second;
    if (page.layoutFailed()) return failed(WebPage::kTooLongToLayOut);
    // Everything within what the client accepts: a page of any size still shows (cut to the
    // bound), and what cannot be cut (an address) is left out with its reason. A picture's
    // answer names only why that picture was refused.
    std::string note = refusal;
    auto leftOut = [&note, picture](const std::string& why) {
        if (!picture && note.empty()) note = why;
    };
    pagewire::Writer w;
    Size size = page.size();
    w.f32(coordinate(size.width, 0));
    w.f32(coordinate(size.height, 0));
    w.str(field(page.title()));
    w.str(field(page.text(), pagewire::kMaxText));
    auto links = page.links();
    std::string linkBytes;
    std::uint32_t linkCount = 0;
    for (const auto& link : links) {
        if (link.href.size() > pagewire::kMaxField) {
            leftOut(tooLongAddress("a link"));
            continue;
        }
        if (linkCount == pagewire::kMaxLinks) break;
        pagewire::Writer l;
        l.str(link.href);
        l.str(field(link.text));
        l.f32(coordinate(link.frame.x()));
        l.f32(coordinate(link.frame.y()));
        l.f32(coordinate(link.frame.width()));
        l.f32(coordinate(link.frame.height()));
        linkBytes += l.out;
        ++linkCount;
    }
    w.u32(linkCount);
    w.bytes(linkBytes.data(), linkBytes.size());
    std::vector<std::string> requests;
    for (auto& url : page.takeImageRequests()) {
        if (url.size() > pagewire::kMaxField) leftOut(tooLongAddress("a picture"));
        else if (requests.size() < WebPage::kMaxImages) requests.push_back(std::move(url));
    }
    w.u32(static_cast<std::uint32_t>(requests.size()));
    for (const auto& url : requests) w.str(url);
    w.u64(page.imageBytes());
    w.str(field(note));
    return {Kind::Answer, std::move(w.out)};
}

std::pair<Kind, std::string> PageServer::handle(Kind kind, const std::string& payload) {
    pagewire::Reader in(payload);
    switch (kind) {
    case Kind::Load: {
        std::uint64_t id = in.u64();
        std::string html = in.str(WebPage::kMaxBytes + 1);
        std::string base = in.str(64 * 1024);
        float width = in.num(), height = in.num();
        if (!in.ok) return failed("the request does not read");
        if (pages_.size() >= kMaxPages && !pages_.count(id)) return failed("the page process holds as many pages as it may");
        sprung("load:");
        if (toStop()) return failed(pagewire::kStopped);
        std::string error;
        auto page = WebPage::create(html, base, &error);
        if (!page) return failed(error.empty() ? "the page cannot be drawn" : error);
        if (toStop()) return failed(pagewire::kStopped);
        page->layout(width, height, &toStop);
        if (toStop()) return failed(pagewire::kStopped);
        if (page->layoutFailed()) return failed(WebPage::kTooLongToLayOut);
        pages_[id] = std::move(page);
        return answerLayout(id, {});
    }
    case Kind::Layout: {
        std::uint64_t id = in.u64();
        float width = in.num(), height = in.num();
        if (!in.ok) return failed("the request does not read");
        auto it = pages_.find(id);
        if (it == pages_.end()) return failed("no such page");
        it->second->layout(width, height, &toStop);
        if (toStop()) return failed(pagewire::kStopped);
        return answerLayout(id, {});
    }
    case Kind::SetImage: {
        // The pictures that came together, laid out once.
        std::uint64_t id = in.u64();
        const std::uint32_t count = in.u32();
        if (!in.ok || count == 0 || count > WebPage::kMaxImages) return failed("the request does not read");
        std::vector<std::pair<std::string, std::string>> pictures;
        for (std::uint32_t i = 0; i < count && in.ok; ++i) {
            std::string url = in.str(64 * 1024);
            std::string bytes = in.str(ImageDecoder::kMaxBytes);
            pictures.emplace_back(std::move(url), std::move(bytes));
        }
        if (!in.ok || in.left != 0) return failed("the request does not read");
        auto it = pages_.find(id);
        if (it == pages_.end()) return failed("no such page");
        sprung("picture:");
        // The first refused picture by its place among them ("2: why"), and how many more were.
        std::string refusal;
        std::size_t refused = 0, taken = 0, place = 0;
        for (auto& [url, bytes] : pictures) {
            if (toStop()) return failed(pagewire::kStopped);
            ++place;
            std::string why;
            ImagePtr image = ImageDecoder::decode(Data(bytes.begin(), bytes.end()), 1, {}, &why);
            std::string().swap(bytes);
            if (!image) why = why.empty() ? "the bytes are no picture" : why;
            else if (!it->second->setImage(url, image))
                why = "the page's pictures would pass " + std::to_string(WebPage::kMaxImageBytes) + " bytes";
            else ++taken;
            if (!why.empty() && !refused++) refusal = std::to_string(place) + ": " + why;
        }
        if (refused > 1) refusal += " (and " + std::to_string(refused - 1) + " more)";
        if (taken) it->second->layout(it->second->laidOutWidth(), it->second->size().height, &toStop);
        if (toStop()) return failed(pagewire::kStopped);
        return answerLayout(id, refusal, true);
    }
    case Kind::Draw: {
        std::uint64_t id = in.u64();
        float x = in.num(), y = in.num(), w = in.num(), h = in.num(), scale = in.num(16);
        if (!in.ok || w <= 0 || h <= 0 || scale <= 0) return failed("the request does not read");
        const int pw = static_cast<int>(std::ceil(w * scale)), ph = static_cast<int>(std::ceil(h * scale));
        if (pw < 1 || ph < 1 || pw > pagewire::kMaxDrawSide || ph > pagewire::kMaxDrawSide ||
            std::size_t(pw) * std::size_t(ph) * 4 > drawBytes_)
            return failed("the rectangle is larger than the shared memory");
        auto it = pages_.find(id);
        if (it == pages_.end()) return failed("no such page");
        sprung("draw:");
        if (toStop()) return failed(pagewire::kStopped);
        std::memset(drawMemory_, 0, std::size_t(pw) * std::size_t(ph) * 4);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(drawMemory_),
                                                                       CAIRO_FORMAT_ARGB32, pw, ph, pw * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, -x, -y);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        {
            GraphicsContext context(cr);
            it->second->draw(context, Rect{x, y, w, h});
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        pagewire::Writer out;
        out.u32(static_cast<std::uint32_t>(pw));
        out.u32(static_cast<std::uint32_t>(ph));
        return {Kind::Answer, std::move(out.out)};
    }
    case Kind::Drop: {
        std::uint64_t id = in.u64();
        if (!in.ok) return failed("the request does not read");
        pages_.erase(id);
        return {Kind::Answer, {}};
    }
    case Kind::Test:
        if (!testRequests_) return failed("test requests are not taken");
        return test(in);
    default:
        return failed("unknown request");
    }
}

std::pair<Kind, std::string> PageServer::test(pagewire::Reader& in) {
    auto what = static_cast<pagewire::TestRequest>(in.u32());
    std::string arg = in.str(4096);
    if (!in.ok) return failed("the request does not read");
    if (what == pagewire::TestRequest::Arm) {
        armed_ = arg;
        return {Kind::Answer, "armed"};
    }
    return act(what, arg);
}

void PageServer::sprung(const char* request) {
    if (armed_.rfind(request, 0) != 0) return;
    std::string action = armed_.substr(std::strlen(request));
    armed_.clear();
    using T = pagewire::TestRequest;
    if (action == "abort") act(T::Abort, {});
    else if (action == "spin") act(T::Spin, {});
    else if (action == "allocate") act(T::Allocate, {});
    else if (action.rfind("sleep:", 0) == 0) act(T::Sleep, action.substr(6));
    else if (action == "stop") ::raise(SIGSTOP);
}

std::pair<Kind, std::string> PageServer::act(pagewire::TestRequest what, const std::string& arg) {
    auto outcome = [](int fd) -> std::string {
        if (fd < 0) return std::string("refused: ") + std::strerror(errno);
        ::close(fd);
        return "opened";
    };
    switch (what) {
    case pagewire::TestRequest::OpenFile:
        return {Kind::Answer, outcome(::open(arg.c_str(), O_RDONLY | O_CLOEXEC))};
    case pagewire::TestRequest::OpenSocket:
        return {Kind::Answer, outcome(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))};
    case pagewire::TestRequest::Abort:
        std::abort();
    case pagewire::TestRequest::Spin:
        for (static volatile bool spinning = true; spinning;) {
        }
        return failed("stopped spinning");
    case pagewire::TestRequest::Allocate: {
        // Touched blocks until the limits end it.
        std::vector<std::unique_ptr<char[]>> held;
        for (;;) {
            held.emplace_back(new char[16u << 20]);
            volatile char* block = held.back().get();
            for (std::size_t at = 0; at < (16u << 20); at += 4096) block[at] = 1;
        }
    }
    case pagewire::TestRequest::Sleep:
        // Long work, in steps: it ends early when the client asks it to stop.
        for (int left = std::max(0, std::atoi(arg.c_str())); left > 0 && !toStop(); left -= 10)
            ::usleep(static_cast<useconds_t>(std::min(left, 10)) * 1000u);
        return {Kind::Answer, "slept"};
    case pagewire::TestRequest::Probe:
        return {Kind::Answer, probe(arg)};
    case pagewire::TestRequest::Arm:
        break;
    }
    return failed("unknown test request");
}

namespace {

std::string refused() { return std::string("refused: ") + std::strerror(errno); }

}  // namespace

std::string PageServer::probe(const std::string& what) {
    long rc = -1;
    auto opened = [](long fd) {
        if (fd >= 0) ::close(static_cast<int>(fd));
        return fd;
    };
    if (what == "client-descriptors") {
        // The client's descriptors, through a descriptor of the client.
        rc = syscall(SYS_pidfd_open, parentPid, 0);
        if (rc < 0) return refused();
        const int pidfd = static_cast<int>(rc);
        int taken = 0;
        for (int target = 0; target < 64; ++target) {
            long got = syscall(SYS_pidfd_getfd, pidfd, target, 0);
            if (got >= 0) {
                ++taken;
                ::close(static_cast<int>(got));
            }
        }
        const int why = errno;
        ::close(pidfd);
        errno = why;
        return taken ? std::to_string(taken) + " taken" : refused();
    }
    if (what == "signal-client") rc = ::kill(parentPid, 0);
    else if (what == "client-limits") {
        rlimit limit{};
        rc = ::prlimit(parentPid, RLIMIT_NOFILE, nullptr, &limit);
    } else if (what == "fork") {
        rc = ::fork();
        if (rc == 0) _exit(0);
    } else if (what == "user-namespace") rc = ::unshare(CLONE_NEWUSER);
    else if (what == "open-tree") rc = opened(syscall(SYS_open_tree, AT_FDCWD, "/etc", 0));
    else if (what == "open-at") rc = opened(::openat(AT_FDCWD, "/etc/hostname", O_RDONLY | O_CLOEXEC));
    else if (what == "raise-cpu-limit") {
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        rc = ::setrlimit(RLIMIT_CPU, &limit);
    } else if (what == "raise-descriptor-limit") {
        rlimit limit{};
        rc = ::getrlimit(RLIMIT_NOFILE, &limit);
        if (rc == 0) {
            limit.rlim_cur = ++limit.rlim_max;
            rc = ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    } else if (what == "shrink-shared-memory") rc = ::ftruncate(sharedMemory, 0);
    else if (what == "executable-memory") {
        // Code written into memory, then made executable, or memory mapped executable at once.
        const long size = ::sysconf(_SC_PAGESIZE);
        void* page = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return refused();
        static_cast<unsigned char*>(page)[0] = 0xc3;  // a return
        rc = ::mprotect(page, static_cast<std::size_t>(size), PROT_READ | PROT_EXEC);
        const int why = errno;
        ::munmap(page, static_cast<std::size_t>(size));
        if (rc == 0) return "made executable";
        void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE | PROT_EXEC,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            ::munmap(mapped, static_cast<std::size_t>(size));
            return "mapped executable";
        }
        errno = why;
        rc = -1;
    } else return "unknown probe";
    return rc < 0 ? refused() : "done";
}

namespace {

using FontFile = std::pair<std::string, int>;  // path, index

// The languages a page's text may be shaped in: the system's and each script's own.
std::set<std::string> pageLanguages() {
    std::set<std::string> languages{pango_language_to_string(pango_language_get_default())};
    for (int script = 0; script < 256; ++script)
        if (PangoLanguage* sample = pango_script_get_sample_language(static_cast<PangoScript>(script)))
            languages.insert(pango_language_to_string(sample));
    return languages;
}

// The fonts Pango falls back to for the drawing family in a language and weight, sorted and
// trimmed as it does (only the formats it shapes; each font only for what it adds).
std::vector<FontFile> fallbackFonts(FcConfig* config, const std::string& language, int weight) {
    std::vector<FontFile> out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDrawingFontFamily));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* all = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcFontSet* shaped = FcFontSetCreate();
    for (int i = 0; all && i < all->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        if (FcPatternGetString(all->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(all->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        const std::string path = reinterpret_cast<const char*>(file), kind = reinterpret_cast<const char*>(format);
        if (path.ends_with(".woff") || path.ends_with(".woff2") || (kind != "TrueType" && kind != "CFF")) continue;
        FcPatternReference(all->fonts[i]);
        FcFontSetAdd(shaped, all->fonts[i]);
    }
    FcFontSet* sorted = FcFontSetSort(config, &shaped, 1, pattern, FcTrue, nullptr, &result);
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        out.push_back({reinterpret_cast<const char*>(file), index});
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcFontSetDestroy(shaped);
    if (all) FcFontSetDestroy(all);
    FcPatternDestroy(pattern);
    return out;
}

// The page's fonts, read before the process is shut in, when nothing can be opened any more.
// Each font Pango may fall back to is given its face made from the file's bytes in memory, so
// that cairo never opens the file again (it closes file faces past a few and reopens them on
// use); Pango's shaping data for each is made now, on the font map pages are drawn with.
void loadPageFonts() {
    FcConfig* config = FcConfigGetCurrent();
    if (!config) return;
    FcConfigSetRescanInterval(config, 0);
    std::set<FontFile> needed;
    // One language for each different list of fonts: Pango is then asked for each list once.
    std::map<std::vector<FontFile>, std::string> lists;
    for (const std::string& language : pageLanguages()) {
        std::vector<FontFile> all;
        for (int weight : {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD}) {
            std::vector<FontFile> fonts = fallbackFonts(config, language, weight);
            all.insert(all.end(), fonts.begin(), fonts.end());
        }
        needed.insert(all.begin(), all.end());
        lists.try_emplace(std::move(all), language);
    }
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0) return;
    std::map<std::string, std::pair<const FT_Byte*, std::size_t>> files;
    FcFontSet* system = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; system && i < system->nfont; ++i) {
        FcPattern* pattern = system->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        FT_Face face = nullptr;
        if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetFTFace(pattern, FC_FT_FACE, 0, &face) == FcResultMatch)
            continue;
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        const std::string path = reinterpret_cast<const char*>(file);
        if (!needed.count({path, index})) continue;
        auto [at, fresh] = files.try_emplace(path, nullptr, 0);
        if (fresh) {
            // Mapped, not read: only what is drawn comes into memory.
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
                void* bytes = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
                if (bytes != MAP_FAILED) at->second = {static_cast<const FT_Byte*>(bytes), static_cast<std::size_t>(st.st_size)};
            }
            if (fd >= 0) ::close(fd);
        }
        if (!at->second.first ||
            FT_New_Memory_Face(library, at->second.first, static_cast<FT_Long>(at->second.second), index, &face) != 0)
            continue;
        FcPattern* inMemory = FcPatternDuplicate(pattern);
        FcPatternAddFTFace(inMemory, FC_FT_FACE, face);
        system->fonts[i] = inMemory;
        FcPatternDestroy(pattern);
    }
    std::lock_guard lock(text::detail::mutex());
    PangoLayout* layout = text::detail::createLayout("x", Font{"", 16, false}, {});
    PangoContext* context = pango_layout_get_context(layout);
    for (PangoWeight weight : {PANGO_WEIGHT_NORMAL, PANGO_WEIGHT_BOLD}) {
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, kDrawingFontFamily);
        pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
        pango_font_description_set_weight(desc, weight);
        for (const auto& [fonts, language] : lists) {
            PangoFontset* set = pango_font_map_load_fontset(pango_context_get_font_map(context), context, desc,
                                                            pango_language_from_string(language.c_str()));
            if (!set) continue;
            pango_fontset_foreach(
                set,
                [](PangoFontset*, PangoFont* font, gpointer) {
                    pango_font_get_hb_font(font);
                    return FALSE;
                },
                nullptr);
            g_object_unref(set);
        }
        pango_font_description_free(desc);
    }
    g_object_unref(layout);
}

}  // namespace

void PageServer::warmUp() {
    loadPageFonts();
    std::string error;
    // Scripts whose line breaking reads data of its own on first use (Thai's dictionary).
    auto page = WebPage::create("<p>字a<b>粗b</b><i>斜</i><h1>题</h1><ol><li>项</li></ol><table><tr><td>格</td></tr></table>"
                                "<p>สวัสดีชาวโลก مرحبا שלום नमस्ते 😀</p></p>",
                                "http://127.0.0.1/", &error);
    if (!page) return;
    page->layout(320, 100);
    std::vector<std::uint32_t> pixels(320 * 100);
    PageServer server(pixels.data(), pixels.size() * 4);
    server.pages_[0] = page;
    pagewire::Writer w;
    w.u64(0);
    for (float v : {0.0f, 0.0f, 160.0f, 50.0f, 2.0f}) w.f32(v);
    server.handle(Kind::Draw, w.out);
    // The picture decoders once each, so that whatever they set up on first use is there.
    cairo_surface_t* tiny = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    Data png;
    cairo_surface_write_to_png_stream(
        tiny,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<Data*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(tiny);
    ImageDecoder::decode(png);
    ImageDecoder::decode(tinyJpeg());
}

namespace {

// Limits the process cannot raise again: each hard limit is set to its soft one.
void fixLimits() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_FSIZE, &none);
    if (!kSanitized) {
        // The sanitizers reserve terabytes of address space; there the client's watch on the
        // resident size is the bound.
        rlimit space{kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &space);
    }
    rlimit cpu{kCpuSecondsInAll, kCpuSecondsInAll};
    setrlimit(RLIMIT_CPU, &cpu);
    for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0 || limit.rlim_max == limit.rlim_cur) continue;
        limit.rlim_max = limit.rlim_cur;
        setrlimit(resource, &limit);
    }
}

// Every capability is given up, for good.
std::string dropCapabilities() {
    for (int cap = 0; cap <= 63; ++cap)
        if (prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0) return std::string("capabilities: ") + std::strerror(errno);
    return {};
}

// What a page's work needs once everything is loaded: memory, waiting on a lock, the socket's
// reads and writes, the time, its own limits and signals, and ending. Measured with
// scripts/page-syscalls over the page corpus; whatever else is refused.
std::string loadFilter(int sock) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) return "seccomp is not available";
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    int failures = 0;
    auto allow = [&](const char* name, std::initializer_list<scmp_arg_cmp> args = {}) {
        const int nr = seccomp_syscall_resolve_name(name);
        if (nr == __NR_SCMP_ERROR) return;
        std::vector<scmp_arg_cmp> list(args);
        if (seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, nr, static_cast<unsigned>(list.size()), list.data()) != 0)
            ++failures;
    };
    const auto fd = static_cast<scmp_datum_t>(sock);
    const auto self = static_cast<scmp_datum_t>(getpid());
    // Memory is never made executable: the engine runs no code it made, and a page that took
    // the process over cannot run code it wrote.
    for (const char* name : {"mmap", "mprotect"})
        allow(name, {SCMP_A2(SCMP_CMP_MASKED_EQ, static_cast<scmp_datum_t>(PROT_EXEC), 0)});
    for (const char* name : {"brk", "munmap", "mremap", "madvise", "futex", "clock_gettime",
                             "clock_nanosleep", "nanosleep", "gettimeofday", "getrusage", "getpid", "gettid",
                             "rt_sigprocmask", "rt_sigreturn", "sched_yield", "exit", "exit_group"})
        allow(name);
    allow("read", {SCMP_A0(SCMP_CMP_EQ, fd, 0)});
    allow("sendto", {SCMP_A0(SCMP_CMP_EQ, fd, 0)});
    // A library's warning or a fatal error on stderr (/dev/null).
    allow("write", {SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO, 0)});
    allow("writev", {SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO, 0)});
    // Its own limits only (getrlimit and setrlimit), never another process's.
    allow("prlimit64", {SCMP_A0(SCMP_CMP_EQ, 0, 0)});
    // abort(): its own signal to itself.
    allow("rt_sigaction");
    allow("tgkill", {SCMP_A0(SCMP_CMP_EQ, self, 0)});
    allow("kill", {SCMP_A0(SCMP_CMP_EQ, self, 0)});
    // Threads (Pango sorts fonts on one), never a process: clone only with CLONE_THREAD, and
    // clone3, whose flags a filter cannot see, answers that it is missing so that the C library
    // falls back to clone.
    allow("clone", {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
    for (const char* name : {"rseq", "set_robust_list", "sched_getaffinity"}) allow(name);
    if (kSanitized) {
        // The sanitizers test whether memory can be read by writing it into a pipe, and give
        // each thread a stack of its own for signals.
        for (const char* name : {"pipe", "pipe2", "write", "close", "sigaltstack"}) allow(name);
    }
    if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) != 0) ++failures;
    if (failures) {
        seccomp_release(filter);
        return "the filter could not be made";
    }
    int rc = seccomp_load(filter);
    seccomp_release(filter);
    if (rc != 0) return std::string("seccomp: ") + std::strerror(-rc);
    return {};
}

// A process that stops itself would hold its site as one stopped from outside does, which
// fails no page: stopping itself ends it instead, as its page's own fault. A filter of its own
// (the kernel takes the strictest answer of all filters) over the signals loadFilter allows,
// loaded before it (which refuses loading more).
std::string stopsEnd(scmp_datum_t self) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return "seccomp is not available";
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    int failures = 0;
    for (const int sig : {SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU}) {
        const auto signal = static_cast<scmp_datum_t>(sig);
        if (seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(kill), 2, SCMP_A0(SCMP_CMP_EQ, self, 0),
                             SCMP_A1(SCMP_CMP_EQ, signal, 0)) != 0 ||
            seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(tgkill), 2, SCMP_A0(SCMP_CMP_EQ, self, 0),
                             SCMP_A2(SCMP_CMP_EQ, signal, 0)) != 0)
            ++failures;
    }
    const int rc = failures ? -EINVAL : seccomp_load(filter);
    seccomp_release(filter);
    if (rc != 0) return std::string("seccomp (stops): ") + std::strerror(-rc);
    return {};
}

}  // namespace

std::string PageServer::shutIn(int sock) {
    fixLimits();
    if (std::string why = dropCapabilities(); !why.empty()) return why;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::string("no_new_privs: ") + std::strerror(errno);
    if (std::string why = stopsEnd(static_cast<scmp_datum_t>(getpid())); !why.empty()) return why;
    return loadFilter(sock);
}

namespace {

// Closes every descriptor above the standard streams but a and b.
void closeAllBut(int a, int b) {
    unsigned from = 3;
    for (const int keep : {std::min(a, b), std::max(a, b)}) {
        if (keep < static_cast<int>(from)) continue;
        if (keep > static_cast<int>(from)) ::close_range(from, static_cast<unsigned>(keep) - 1, 0);
        from = static_cast<unsigned>(keep) + 1;
    }
    ::close_range(from, ~0U, 0);
}

}  // namespace

int PageServer::main(int argc, char** argv) {
    // Started through its descriptor's /proc path, it would show in ps and top by the number.
    prctl(PR_SET_NAME, "tuka-page", 0, 0, 0);
    int fd = -1, shm = -1;
    pid_t client = 0;
    bool testRequests = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--fd" && i + 1 < argc) fd = std::atoi(argv[++i]);
        else if (a == "--shm" && i + 1 < argc) shm = std::atoi(argv[++i]);
        else if (a == "--parent" && i + 1 < argc) client = static_cast<pid_t>(std::atol(argv[++i]));
        else if (a == "--test-requests") testRequests = true;
    }
    if (fd < 0 || shm < 0 || client <= 0) {
        std::fprintf(stderr, "usage: tuka-page --fd N --shm N --parent PID (started by the client)\n");
        return 2;
    }
    // It goes with the client: at once when the client ends, and now if it already has.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() != client) _exit(0);
    signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit fails rather than ends the process.
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction stop {};
    stop.sa_sigaction = stopAskedBy;
    stop.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaction(pagewire::kStopSignal, &stop, nullptr);
    void* memory = mmap(nullptr, pagewire::kDrawBytes, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
    if (memory == MAP_FAILED) return 2;
    warmUp();
    // Only the socket, the shared memory and the standard streams stay open: not what the
    // client left open by mistake, nor what the libraries opened while warming up (an event
    // descriptor, a font file), at any number.
    closeAllBut(fd, shm);
    // A page never runs outside the shut-in: the client names the exit.
    parentPid = client;
    sharedMemory = shm;
    if (std::string why = shutIn(fd); !why.empty()) {
        std::fprintf(stderr, "plat: the page process cannot shut itself in (%s)\n", why.c_str());
        _exit(pagewire::kExitNotShutIn);
    }
    PageServer server(memory, pagewire::kDrawBytes, testRequests);
    // Ready: what comes from now on is the pages' own work, which the client times.
    if (!writeAll(fd, pagewire::header(Kind::Answer, 0, 0))) _exit(0);
    std::string payload;
    for (;;) {
        char head[pagewire::kHeaderBytes];
        if (!readAll(fd, head, sizeof head)) break;
        const pagewire::Header h = pagewire::readHeader(head);
        if (h.length > pagewire::kMaxMessage) break;
        payload.resize(h.length);
        if (!readAll(fd, payload.data(), h.length)) break;
        allowCpuForRequest();
        std::pair<Kind, std::string> answer;
        requestUnderWay.store(h.request, std::memory_order_relaxed);
        try {
            answer = server.handle(h.kind, payload);
        } catch (const std::bad_alloc&) {
            _exit(pagewire::kExitMemory);
        }
        requestUnderWay.store(0, std::memory_order_relaxed);
        if (!writeAll(fd, pagewire::header(answer.first, answer.second.size(), h.request) + answer.second)) break;
    }
    // No exit handlers: nothing of this process is worth saving, and files cannot be opened.
    _exit(0);
}

}  // namespace plat

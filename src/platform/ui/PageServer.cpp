#include "platform/ui/PageServer.h"

#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/foundation/Sanitizers.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/WebPage.h"

namespace plat {

using pagewire::Kind;

namespace {

// The address space of the page process; the client also watches its resident size.
constexpr rlim_t kAddressSpace = rlim_t(2) << 30;
// Processor time one request may take (the client's watchdog usually ends it sooner).
constexpr rlim_t kCpuSecondsPerRequest = 10;

std::pair<Kind, std::string> failed(const std::string& why) { return {Kind::Failed, why}; }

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
    limit.rlim_cur = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + kCpuSecondsPerRequest;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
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

std::pair<Kind, std::string> PageServer::answerLayout(std::uint64_t id, const std::string& refusal) {
    auto it = pages_.find(id);
    if (it == pages_.end()) return failed("no such page");
    WebPage& page = *it->second;
    if (page.layoutFailed()) return failed(WebPage::kTooLongToLayOut);
    pagewire::Writer w;
    Size size = page.size();
    w.f32(size.width);
    w.f32(size.height);
    w.str(page.title());
    w.str(page.text());
    auto links = page.links();
    w.u32(static_cast<std::uint32_t>(links.size()));
    for (const auto& link : links) {
        w.str(link.href);
        w.str(link.text);
        w.f32(link.frame.x());
        w.f32(link.frame.y());
        w.f32(link.frame.width());
        w.f32(link.frame.height());
    }
    auto requests = page.takeImageRequests();
    w.u32(static_cast<std::uint32_t>(requests.size()));
    for (const auto& url : requests) w.str(url);
    w.u64(page.imageBytes());
    w.str(refusal);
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
        sprung("load:");
        std::string error;
        auto page = WebPage::create(html, base, &error);
        if (!page) return failed(error.empty() ? "the page cannot be drawn" : error);
        page->layout(width, height);
        if (page->layoutFailed()) return failed(WebPage::kTooLongToLayOut);
        if (pages_.size() >= kMaxPages && !pages_.count(id)) pages_.erase(pages_.begin());
        pages_[id] = std::move(page);
        return answerLayout(id, {});
    }
    case Kind::Layout: {
        std::uint64_t id = in.u64();
        float width = in.num(), height = in.num();
        if (!in.ok) return failed("the request does not read");
        auto it = pages_.find(id);
        if (it == pages_.end()) return failed("no such page");
        it->second->layout(width, height);
        return answerLayout(id, {});
    }
    case Kind::SetImage: {
        std::uint64_t id = in.u64();
        std::string url = in.str(64 * 1024);
        std::string bytes = in.str(ImageDecoder::kMaxBytes);
        if (!in.ok || in.left != 0) return failed("the request does not read");
        auto it = pages_.find(id);
        if (it == pages_.end()) return failed("no such page");
        sprung("picture:");
        std::string why;
        ImagePtr image = ImageDecoder::decode(Data(bytes.begin(), bytes.end()), 1, {}, &why);
        std::string().swap(bytes);
        if (!image) return answerLayout(id, why.empty() ? "the bytes are no picture" : why);
        if (!it->second->setImage(url, image))
            return answerLayout(id, "the page's pictures would pass " + std::to_string(WebPage::kMaxImageBytes) + " bytes");
        it->second->layout(it->second->laidOutWidth(), it->second->size().height);
        return answerLayout(id, {});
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
        ::usleep(static_cast<useconds_t>(std::atoi(arg.c_str())) * 1000u);
        return {Kind::Answer, "slept"};
    case pagewire::TestRequest::Arm:
        break;
    }
    return failed("unknown test request");
}

void PageServer::warmUp() {
    std::string error;
    auto page = WebPage::create("<p>字a<b>粗b</b><i>斜</i><h1>题</h1><ol><li>项</li></ol><table><tr><td>格</td></tr></table></p>",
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

std::string PageServer::shutIn() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_FSIZE, &none);
    if (!kSanitized) {
        // The sanitizers reserve terabytes of address space; there the client's watch on the
        // resident size is the bound.
        rlimit space{kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &space);
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::string("no_new_privs: ") + std::strerror(errno);
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return "seccomp is not available";
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    // Whatever opens, makes or changes a file, reaches the network or starts a program.
    const char* denied[] = {"open", "openat", "openat2", "creat", "open_by_handle_at", "name_to_handle_at",
                            "socket", "socketpair", "connect", "bind", "listen", "accept", "accept4",
                            "execve", "execveat", "mkdir", "mkdirat", "rmdir", "unlink", "unlinkat", "rename",
                            "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat", "chmod",
                            "fchmodat", "chown", "fchownat", "lchown", "truncate", "mknod", "mknodat",
                            "ptrace", "process_vm_writev", "process_vm_readv", "mount", "umount2",
                            "pivot_root", "chroot", "memfd_create", "userfaultfd", "io_uring_setup",
                            "inotify_init", "inotify_init1", "fanotify_init", "bpf", "perf_event_open"};
    for (const char* name : denied) {
        int nr = seccomp_syscall_resolve_name(name);
        if (nr == __NR_SCMP_ERROR) continue;
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), nr, 0);
    }
    int rc = seccomp_load(filter);
    seccomp_release(filter);
    if (rc != 0) return std::string("seccomp: ") + std::strerror(-rc);
    return {};
}

int PageServer::main(int argc, char** argv) {
    int fd = -1, shm = -1;
    bool testRequests = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--fd" && i + 1 < argc) fd = std::atoi(argv[++i]);
        else if (a == "--shm" && i + 1 < argc) shm = std::atoi(argv[++i]);
        else if (a == "--test-requests") testRequests = true;
    }
    if (fd < 0 || shm < 0) {
        std::fprintf(stderr, "usage: tuka-page --fd N --shm N (started by the client)\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    // Only the socket, the shared memory and the standard streams stay open.
    for (int other = 3; other < 1024; ++other)
        if (other != fd && other != shm) ::close(other);
    void* memory = mmap(nullptr, pagewire::kDrawBytes, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
    if (memory == MAP_FAILED) return 2;
    warmUp();
    if (std::string why = shutIn(); !why.empty())
        std::fprintf(stderr, "plat: the page process runs without its system-call filter (%s)\n", why.c_str());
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
        try {
            answer = server.handle(h.kind, payload);
        } catch (const std::bad_alloc&) {
            _exit(pagewire::kExitMemory);
        }
        if (!writeAll(fd, pagewire::header(answer.first, answer.second.size(), h.request) + answer.second)) break;
    }
    // No exit handlers: nothing of this process is worth saving, and files cannot be opened.
    _exit(0);
}

}  // namespace plat

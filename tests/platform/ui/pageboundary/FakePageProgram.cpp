// A stand-in for the page program, built as `tuka-page` beside the page boundary's tests, where
// the client looks for it first. It speaks the wire protocol and answers like the real one, until
// a page's HTML names a way to misbehave:
//   shrink       shrinks the shared memory before and after its drawing's answer
//   flood-load   sends its load's answer eight times
//   flood-draw   sends each drawing's answer eight times
//   other        answers the load as if for another request
//   bad-title    a title that is not UTF-8          nul-text  a NUL in the page's text
//   bad-link     a link's address that is not UTF-8 bad-reason a failure whose reason is not UTF-8
//   long-reason  a failure with 2,000 bytes of three-byte characters
//   pictures     every answer about the page asks for 64 new pictures
//   slow-drop    takes 600 ms to drop the page      slow-load  takes 1 s to load it
//   stoppable-load works on the load (up to 60 s) until the client asks it to stop, then says so
//   big-pictures asks once for 16 pictures big.png?N, and holds the first until SIGUSR1
//   ask:URL ...; asks once for the pictures at URL (several: space-separated), {base} in each
//                replaced by the base address it got (escaped as a query value), {held} by the
//                text of every other page it holds (in hex)
// and, once the load is answered, when SIGUSR2 comes (while nothing is asked; a loaded
// machine may let the client's watch see the process only later, so the test says when):
//   idle-memory  takes 96 MiB                       idle-threads starts 40 threads
//   idle-spin    spins on two threads, SIGXCPU ignored
// It dies at its start while a file die-at-start.<client's pid> is beside it.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ui/PageWire.h"

namespace {

using plat::pagewire::Kind;

int sock = 3, shm = 4;
sigset_t release;
sigset_t nudge;
void* memory = nullptr;

bool readAll(void* into, std::size_t n) {
    auto* p = static_cast<char*>(into);
    while (n > 0) {
        ssize_t got = ::read(sock, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

void send(Kind kind, const std::string& payload, std::uint64_t request) {
    const std::string out = plat::pagewire::header(kind, payload.size(), request) + payload;
    std::size_t at = 0;
    while (at < out.size()) {
        ssize_t put = ::send(sock, out.data() + at, out.size() - at, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) _exit(0);
        at += static_cast<std::size_t>(put);
    }
}

struct Page {
    std::string html, base;
    int pictures = 0;
    bool held = false;
};
std::map<std::uint64_t, Page> pages;

bool says(const Page& page, const char* what) { return page.html.find(what) != std::string::npos; }

// Sleeps the whole time, signals or not.
void sleepThrough(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The request the client last asked to stop.
std::atomic<std::uint64_t> stopAsked{0};
void stopAskedBy(int, siginfo_t* info, void*) {
    if (info->si_code == SI_QUEUE) stopAsked = reinterpret_cast<std::uintptr_t>(info->si_value.sival_ptr);
}

std::string layoutOf(Page& page) {
    plat::pagewire::Writer w;
    w.f32(320);
    w.f32(200);
    w.str(says(page, "bad-title") ? std::string("\xff\xfe title") : "fake");
    w.str(says(page, "nul-text") ? std::string("text\0more", 9) : page.html);
    const bool badLink = says(page, "bad-link");
    w.u32(badLink ? 1 : 0);
    if (badLink) {
        w.str("http://127.0.0.1/\xc3");
        w.str("link");
        for (float v : {0.0f, 0.0f, 10.0f, 10.0f}) w.f32(v);
    }
    if (says(page, "big-pictures")) {
        const bool first = page.pictures == 0;
        w.u32(first ? 16 : 0);
        for (int i = 0; first && i < 16; ++i) w.str(page.base + "big.png?" + std::to_string(page.pictures++));
    } else if (const auto ask = page.html.find("ask:"); ask != std::string::npos) {
        const bool first = page.pictures++ == 0;
        std::vector<std::string> urls;
        const std::string listed = page.html.substr(ask + 4, page.html.find(';', ask) - ask - 4);
        for (std::size_t at = 0; at <= listed.size();) {
            const std::size_t end = std::min(listed.find(' ', at), listed.size());
            if (end > at) urls.push_back(listed.substr(at, end - at));
            at = end + 1;
        }
        for (std::string& url : urls) {
            if (const auto at = url.find("{base}"); at != std::string::npos) {
                std::string escaped;
                for (unsigned char c : page.base) {
                    static const char* digits = "0123456789ABCDEF";
                    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') escaped += static_cast<char>(c);
                    else escaped += std::string("%") + digits[c >> 4] + digits[c & 15];
                }
                url.replace(at, 6, escaped);
            }
            if (const auto at = url.find("{held}"); at != std::string::npos) {
                std::string hex;
                for (const auto& [id, other] : pages) {
                    if (&other == &page) continue;
                    for (unsigned char c : other.html) {
                        static const char* digits = "0123456789abcdef";
                        hex += digits[c >> 4];
                        hex += digits[c & 15];
                    }
                }
                url.replace(at, 6, hex);
            }
        }
        w.u32(first ? static_cast<std::uint32_t>(urls.size()) : 0);
        for (std::size_t i = 0; first && i < urls.size(); ++i) w.str(urls[i]);
    } else {
        const bool asks = says(page, "pictures");
        w.u32(asks ? 64 : 0);
        for (int i = 0; asks && i < 64; ++i) w.str(page.base + "picture.png?" + std::to_string(page.pictures++));
    }
    w.u64(0);
    w.str("");
    return w.out;
}

// What a page that took the process over does between requests.
void misbehave(const Page& page) {
    if (says(page, "idle-memory")) {
        volatile char* block = new char[96u << 20];
        for (std::size_t at = 0; at < (96u << 20); at += 4096) block[at] = 1;
    } else if (says(page, "idle-spin")) {
        std::signal(SIGXCPU, SIG_IGN);
        for (int i = 0; i < 2; ++i)
            std::thread([] {
                for (static volatile bool spinning = true; spinning;) {
                }
            }).detach();
    } else if (says(page, "idle-threads")) {
        for (int i = 0; i < 40; ++i) std::thread([] { ::pause(); }).detach();
    }
}

void misbehaveWhenNudged(const Page& page) {
    if (!says(page, "idle-memory") && !says(page, "idle-spin") && !says(page, "idle-threads")) return;
    std::thread([page] {
        int signal = 0;
        sigwait(&nudge, &signal);
        misbehave(page);
    }).detach();
}

bool toDieAtStart() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    std::string dir(self, static_cast<std::size_t>(n));
    dir.resize(dir.rfind('/'));
    struct stat st {};
    return ::stat((dir + "/die-at-start." + std::to_string(::getppid())).c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (toDieAtStart()) _exit(9);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--fd") sock = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--shm") shm = std::atoi(argv[i + 1]);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A held picture waits for this signal; one sent early stays pending.
    sigemptyset(&release);
    sigaddset(&release, SIGUSR1);
    sigprocmask(SIG_BLOCK, &release, nullptr);
    sigemptyset(&nudge);
    sigaddset(&nudge, SIGUSR2);
    sigprocmask(SIG_BLOCK, &nudge, nullptr);
    struct sigaction stop {};
    stop.sa_sigaction = stopAskedBy;
    stop.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaction(plat::pagewire::kStopSignal, &stop, nullptr);
    memory = ::mmap(nullptr, plat::pagewire::kDrawBytes, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
    if (memory == MAP_FAILED) return 2;
    send(Kind::Answer, {}, 0);
    std::string payload;
    for (;;) {
        char head[plat::pagewire::kHeaderBytes];
        if (!readAll(head, sizeof head)) break;
        const auto h = plat::pagewire::readHeader(head);
        payload.resize(h.length);
        if (!readAll(payload.data(), h.length)) break;
        plat::pagewire::Reader in(payload);
        const std::uint64_t id = in.u64();
        switch (h.kind) {
        case Kind::Load: {
            Page& page = pages[id];
            page.html = in.str(plat::pagewire::kMaxMessage);
            page.base = in.str(plat::pagewire::kMaxMessage);
            if (says(page, "slow-load")) sleepThrough(1000);  // deaf to the ask to stop
            if (says(page, "stoppable-load")) {
                bool stopped = false;
                for (int i = 0; i < 6000 && !stopped; ++i) {
                    ::usleep(10 * 1000);
                    stopped = stopAsked == h.request;
                }
                if (stopped) {
                    pages.erase(id);
                    send(Kind::Failed, plat::pagewire::kStopped, h.request);
                    break;
                }
            }
            if (says(page, "bad-reason")) {
                send(Kind::Failed, "no \xe9t\xe9", h.request);
            } else if (says(page, "long-reason")) {
                std::string why;
                while (why.size() < 2000) why += "页";
                send(Kind::Failed, why, h.request);
            } else {
                const std::string answer = layoutOf(page);
                send(Kind::Answer, answer, says(page, "other") ? h.request + 1 : h.request);
                for (int i = 0; says(page, "flood-load") && i < 7; ++i) send(Kind::Answer, answer, h.request);
                misbehaveWhenNudged(page);
            }
            break;
        }
        case Kind::Layout:
        case Kind::SetImage: {
            auto it = pages.find(id);
            if (h.kind == Kind::SetImage && it != pages.end() && says(it->second, "big-pictures") && !it->second.held) {
                it->second.held = true;
                int signal = 0;
                sigwait(&release, &signal);
            }
            if (it == pages.end()) send(Kind::Failed, "no such page", h.request);
            else send(Kind::Answer, layoutOf(it->second), h.request);
            break;
        }
        case Kind::Draw: {
            const float x = in.f32(), y = in.f32(), w = in.f32(), hgt = in.f32(), scale = in.f32();
            (void)x;
            (void)y;
            const auto pw = static_cast<std::uint32_t>(std::ceil(w * scale)), ph = static_cast<std::uint32_t>(std::ceil(hgt * scale));
            auto it = pages.find(id);
            if (it == pages.end()) {
                send(Kind::Failed, "no such page", h.request);
                break;
            }
            const bool shrink = says(it->second, "shrink");
            if (shrink) (void)::ftruncate(shm, 0);
            auto* px = static_cast<std::uint32_t*>(memory);
            if (!shrink)
                for (std::size_t i = 0; i < std::size_t(pw) * ph; ++i) px[i] = 0xff336699u;
            plat::pagewire::Writer out;
            out.u32(pw);
            out.u32(ph);
            send(Kind::Answer, out.out, h.request);
            for (int i = 0; says(it->second, "flood-draw") && i < 7; ++i) send(Kind::Answer, out.out, h.request);
            if (shrink) (void)::ftruncate(shm, 0);
            break;
        }
        case Kind::Drop: {
            auto it = pages.find(id);
            if (it != pages.end() && says(it->second, "slow-drop")) ::usleep(600 * 1000);
            pages.erase(id);
            send(Kind::Answer, {}, h.request);
            break;
        }
        default:
            send(Kind::Failed, "unknown request", h.request);
        }
    }
    _exit(0);
}

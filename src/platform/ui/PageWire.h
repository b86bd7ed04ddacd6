#pragma once
// The messages between the client and its page process: a kind, a length, the request's number
// and a payload of plain fields (little-endian numbers, texts with their length). One request,
// one answer, which carries the number of the request it answers. Both sides read what the
// other wrote as outside bytes: every field is bounded, texts are UTF-8 without NUL, and a
// message that does not read is an error, never a crash.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/foundation/Utf8.h"

namespace plat::pagewire {

enum class Kind : std::uint32_t {
    Load = 1,   // page id, html, base address, viewport width and height
    Layout,     // page id, viewport width and height
    SetImage,   // page id, a count, then each picture's address and bytes as fetched: decoded here
    Draw,       // page id, x, y, width, height (page points), scale: pixels into the shared memory
    Drop,       // page id
    Test,       // what to try (TestRequest), an argument: only with --test-requests
    Answer = 100,
    Failed,     // a reason
};

// Arm: "load:", "draw:" or "picture:" then "abort", "spin", "allocate", "stop" or "sleep:<ms>", done at the start
// of the next such request (a page that kills the process, without such a page).
// Probe: tries what a page that took the process over would, named by the argument (see
// PageServer.cpp): "refused: reason" or what it got.
enum class TestRequest : std::uint32_t { OpenFile = 1, OpenSocket, Abort, Spin, Allocate, Sleep, Arm, Probe };

// A whole message past this is not read (a page's bytes, a picture's and an answer fit).
constexpr std::size_t kMaxMessage = 48u << 20;
constexpr std::size_t kHeaderBytes = 16;
// Pages the process holds at once: the client lets one go (and loads it again when next needed)
// before it asks for another past it; the process refuses a load past it.
constexpr std::size_t kMostPages = 8;
// Processor time one request may take, in seconds: the process sets it as its soft limit, and
// the client sets it again before each request (the process could have raised it to its hard one).
constexpr int kCpuSecondsPerRequest = 10;
// The client asks the process to stop the request under way (its page was closed) with this
// signal, queued with the request's number as its value; the process answers kStopped at the
// next step of its work. A signal ignored by default: a process that cannot take it goes on, and
// the client ends it once its grace has passed, as it ends one that does not stop.
constexpr int kStopSignal = SIGURG;
constexpr const char* kStopped = "the page was closed";
// The shared memory one drawn rectangle goes through, and its largest side.
constexpr std::size_t kDrawBytes = 16u << 20;
constexpr int kMaxDrawSide = 4096;
// What an answer's fields may hold: a coordinate or size (page points), a title, a link's
// address or text, a picture's address, the page's text, and its links.
constexpr float kMaxCoordinate = 1e7f;
constexpr std::size_t kMaxField = 64 * 1024;
constexpr std::size_t kMaxText = 8u << 20;
constexpr std::uint32_t kMaxLinks = 20000;
// The page process ends with this when it cannot have the memory a page asks for.
constexpr int kExitMemory = 3;
// ... and with this when it could not shut itself in (it runs no page then).
constexpr int kExitNotShutIn = 4;

struct Writer {
    std::string out;
    void u32(std::uint32_t v) {
        char b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
        out.append(b, 4);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void str(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out += s;
    }
    void bytes(const void* data, std::size_t n) { out.append(static_cast<const char*>(data), n); }
};

struct Reader {
    const char* p;
    std::size_t left;
    bool ok = true;
    explicit Reader(const std::string& s) : p(s.data()), left(s.size()) {}
    explicit Reader(std::string&&) = delete;  // it reads in place
    bool take(void* dst, std::size_t n) {
        if (!ok || n > left) return ok = false;
        if (n) std::memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
    std::uint32_t u32() {
        unsigned char b[4] = {};
        take(b, 4);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    std::uint64_t u64() {
        std::uint64_t lo = u32();
        return lo | std::uint64_t(u32()) << 32;
    }
    float f32() {
        std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A float that is a number within ±limit (else the message does not read).
    float num(float limit = kMaxCoordinate) {
        float v = f32();
        if (!(v >= -limit && v <= limit)) ok = false;
        return ok ? v : 0;
    }
    // A text: UTF-8 without NUL (else the message does not read).
    std::string text(std::size_t max) {
        std::string s = str(max);
        if (ok && (!isValidUtf8(s) || s.find('\0') != std::string::npos)) ok = false;
        return ok ? s : std::string();
    }
    std::string str(std::size_t max) {
        std::uint32_t n = u32();
        if (!ok || n > max || n > left) {
            ok = false;
            return {};
        }
        std::string s(p, n);
        p += n;
        left -= n;
        return s;
    }
};

// A header for a payload: the request's number, or for an answer that of the request answered.
inline std::string header(Kind kind, std::size_t length, std::uint64_t request) {
    Writer w;
    w.u32(static_cast<std::uint32_t>(kind));
    w.u32(static_cast<std::uint32_t>(length));
    w.u64(request);
    return w.out;
}

struct Header {
    Kind kind;
    std::size_t length;
    std::uint64_t request;
};

inline Header readHeader(const char (&bytes)[kHeaderBytes]) {
    const std::string in(bytes, kHeaderBytes);
    Reader r(in);
    Header h;
    h.kind = static_cast<Kind>(r.u32());
    h.length = r.u32();
    h.request = r.u64();
    return h;
}

// Text cut to at most max bytes, at a character's start (valid UTF-8 stays valid).
inline std::string cutText(std::string s, std::size_t max) {
    cutUtf8(s, max);
    return s;
}

}  // namespace plat::pagewire

/*
 * Runs an HTTP server on the loopback address that answers the client's API, pay, outside-service
 * and web requests from a shared World and a table of named operations. Every route passes through
 * dispatch. It parses the query and the body, checks the signature against the salt, records the
 * request in a log bounded by count and bytes, and applies the method's Script (a delay or a
 * hold). Then answer either returns the scripted reply or runs the matching operation. One mutex
 * guards the scripts, log, tables and World, and one condition variable wakes every waiting
 * request on releaseHeld or stop. start binds and then runs the listener on its own thread; stop
 * ends it and answers any request still waiting with 503.
 */
#include "DevServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "Operations.h"
#include "OutsideServices.h"

namespace tuka::dev {

namespace {

// All base URLs and the World's own base are built from this address, so the server is reachable
// only from this machine.
constexpr const char* kHost = "127.0.0.1";
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kTextType = "text/html; charset=utf-8";

// Whether another socket holds the port: our own bind, without the library's port sharing.
bool portInUse(int port) {
    // Failing to create the probe socket counts as "not in use", so start falls back to its
    // generic message.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only EADDRINUSE counts as in use; any other bind error, such as a refused permission, does
    // not. The socket is closed either way, so the probe never keeps the port.
    const bool inUse = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
                       errno == EADDRINUSE;
    ::close(fd);
    return inUse;
}

// What a logged request holds in its texts, for the log's byte budget.
std::size_t recordedSize(const RecordedRequest& r) {
    // Counts only the text bytes, not base, verb or container overhead. For example, method
    // "p_login" with query phone=13800000000 and sig=abc counts 7+5+11+3+3 = 29.
    std::size_t n = r.method.size() + r.body.size();
    for (const auto& [k, v] : r.query) n += k.size() + v.size();
    for (const auto& [k, v] : r.form) n += k.size() + v.size();
    for (const auto& f : r.files) n += f.name.size() + f.filename.size() + f.contentType.size() + f.content.size();
    return n;
}

// Returns -1 for anything that is not a hex digit, so decode can refuse the escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" is a space, "%XY" a byte; a broken escape is refused.
bool decode(std::string_view in, std::string& out) {
    // Example: "a%2Bb+c" decodes to "a+b c". The escaped '+' stays a plus, while the bare '+'
    // becomes a space.
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out.push_back(' ');
        } else if (in[i] == '%') {
            // An escape needs two more characters, so a trailing "%4" or "%" is refused rather
            // than read past the end.
            if (i + 2 >= in.size()) return false;
            int hi = hexDigit(in[i + 1]), lo = hexDigit(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // Bytes above 0x7F are stored as raw chars, so a multibyte UTF-8 text comes out whole
            // once all its escapes are decoded.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return true;
}

// "a=1&b=2" into names and values. A name given twice would make the signed set ambiguous.
bool parseForm(std::string_view text, std::map<std::string, std::string>& out) {
    // Pieces are split on '&'. Empty pieces, as in "a=1&&b=2" or a trailing '&', are skipped. A
    // piece without '=' is a name with an empty value, and an empty name is refused. On failure,
    // out may already hold earlier fields; callers then treat the whole request as malformed.
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        // After the last '&' the remaining text becomes empty, so the loop ends after this piece.
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (piece.empty()) continue;
        size_t eq = piece.find('=');
        std::string name, value;
        if (!decode(piece.substr(0, eq), name) || name.empty()) return false;
        if (eq != std::string_view::npos && !decode(piece.substr(eq + 1), value)) return false;
        if (!out.emplace(std::move(name), std::move(value)).second) return false;
    }
    return true;
}

// Used for Content-Type, whose case varies and which may carry parameters such as ";
// charset=utf-8" after the type; a prefix match accepts both.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

std::string dump(const nlohmann::json& value) {
    // The replace handler substitutes invalid UTF-8 (for instance from a decoded percent escape)
    // instead of throwing, so serializing a reply cannot fail.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Per-method instructions set by the public setters. kind picks the reply in answer. delay,
// holdUntilReleased, sendHeld and headerBytes are applied by dispatch whatever the kind is. With
// kind None the operation runs normally.
struct Script {
    enum class Kind { None, Json, Raw, Status, Large, Endless, Trickle, Held };
    Kind kind = Kind::None;
    nlohmann::json reply;
    std::string body;
    int status = 200;
    double delay = 0;
    // Waits before the answer is built, so the operation has not run yet while held.
    bool holdUntilReleased = false;
    bool sendHeld = false;  // acts when the request comes, answers once released
    // Shared by several kinds: Large's total size, Endless's first bytes, and the declared
    // Content-Length of Trickle and Held.
    std::size_t largeBytes = 0;
    bool chunked = false;
    double secondsPerByte = 0;  // a trickle's pace
    std::size_t heldAt = 0;       // a held reply's bytes before it waits
    std::size_t headerBytes = 0;  // padding fields added to whatever the answer is
};

// Streams {"errno":0,"pad":"xxx…"} of exactly `bytes` bytes (at least its frame's).
void streamLargeReply(httplib::Response& res, std::size_t bytes, bool chunked) {
    // Each byte is computed from its offset, so even a huge reply needs only one 64 KiB buffer.
    // The head is 18 bytes and the tail 2, so bytes=30 gives 18 head bytes, 10 'x' and the tail,
    // while any bytes below 20 gives 20.
    static const std::string head = R"({"errno":0,"pad":")", tail = "\"}";
    const std::size_t total = std::max(bytes, head.size() + tail.size());
    // Bytes before head.size() come from the head, the last tail.size() bytes from the tail, and
    // every byte in between is 'x'.
    auto byteAt = [total](std::size_t at, char* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, ++at)
            out[i] = at < head.size() ? head[at] : at >= total - tail.size() ? tail[at - (total - tail.size())] : 'x';
    };
    // Writes at most 64 KiB per call. The fixed-length provider is called again at the next offset
    // for the rest. Returning sink.write's result ends the transfer when the connection is gone.
    auto write = [byteAt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        char buffer[64 * 1024];
        const std::size_t n = std::min(length, sizeof buffer);
        byteAt(offset, buffer, n);
        return sink.write(buffer, n);
    };
    res.status = 200;
    if (!chunked) {
        res.set_content_provider(total, kJsonType, write);
        return;
    }
    // The provider is copied into the response and called repeatedly, so the running count lives
    // behind a shared pointer rather than in the lambda.
    auto sent = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider(kJsonType, [total, write, sent](std::size_t, httplib::DataSink& sink) {
        const std::size_t n = std::min<std::size_t>(64 * 1024, total - *sent);
        if (!write(*sent, n, sink)) return false;
        *sent += n;
        // done() is called exactly when the count reaches total, which ends the chunked body.
        if (*sent == total) sink.done();
        return true;
    });
}

}  // namespace

// The errno/errmsg pair every JSON reply carries; operations add their own fields beside these two
// keys.
nlohmann::json envelope(int code, const std::string& message) {
    return {{"errno", code}, {"errmsg", message}};
}

// A name in both query and form takes the query's value.
std::optional<std::string> RecordedRequest::param(const std::string& name) const {
    if (auto it = query.find(name); it != query.end()) return it->second;
    if (auto it = form.find(name); it != form.end()) return it->second;
    return std::nullopt;
}

// Matches the form field name of a file part, not its filename.
bool RecordedRequest::hasFile(const std::string& name) const {
    for (const auto& file : files)
        if (file.name == name) return true;
    return false;
}

// Owns the server and all shared state. The constructor fills both tables. Raw operations return a
// RawReply with their own status and content type, and answer looks them up before the JSON
// operations.
struct DevServer::Impl {
    explicit Impl(std::string s) : salt(std::move(s)) {
        addAccountOperations(operations);
        addConfigOperations(operations);
        addPlaceOperations(operations);
        addSharingOperations(operations);
        addOrderOperations(operations);
        addTripOperations(operations);
        addPaymentOperations(operations);
        addLogOperations(operations);
        addPhotoOperations(rawOperations);
        addWebOperations(rawOperations);
        addOutsideServices(operations);
    }

    // method: the route's own name, or empty to take it from the path.
    void dispatch(const httplib::Request& req, httplib::Response& res, Base base, Verb verb,
                  const std::string& method = {});
    // A POST's body as read by its route: the text, or the parts of a multipart form.
    struct Body {
        // The whole body of a non-multipart POST.
        std::string text;
        // Each multipart part, with its content gathered from the reader's data callbacks.
        httplib::MultipartFormDataItems parts;
    };
    void dispatch(const httplib::Request& req, const Body& body, httplib::Response& res, Base base, Verb verb,
                  const std::string& method);
    // A POST route that reads its own body: the library's built-in bound on a URL-encoded form
    // (8 KiB) would refuse a long remark before the request log sees it.
    void post(const std::string& pattern, Base base, const std::string& method = {});
    void answer(const RecordedRequest& rec, bool wellFormed, const Script& script,
                httplib::Response& res);

    // The key that signature() combines with the signed fields; fixed for the server's life.
    const std::string salt;
    httplib::Server server;
    std::thread listener;
    // Set by the listener thread when listen_after_bind returns. start reads it to tell a listener
    // that ended at once from one still starting.
    std::atomic<bool> listenerDone{false};
    // Written by the socket-options callback during bind, so start can widen the backlog of that
    // exact socket.
    int listening = -1;  // the listening socket, once bound
    // -1 until start succeeds; the base URL getters use it as it stands.
    int port = -1;
    std::string startError;

    // Guards everything below; operations run under it too.
    std::mutex mutex;
    // A single condition variable serves delays, holds and the Endless, Trickle and Held streams.
    // stop and releaseHeld notify all of them, and each waiter checks its own predicate.
    std::condition_variable stopSignal;
    // Cleared by start. Once set, every wait ends and the request answers 503 or ends its stream.
    bool stopping = false;
    std::map<std::string, Script> scripts;
    // A method stays released until a hold setter erases it, so later requests for it pass without
    // waiting.
    std::set<std::string> heldReleased;  // methods whose held replies go on
    // Oldest first, trimmed from the front to kLogLimit entries and kLogBytes.
    std::deque<RecordedRequest> log;
    std::size_t logBytes = 0;
    OperationTable operations;
    RawOperationTable rawOperations;
    World world;
    // Read on request threads without taking the mutex, which is why it must be set before start.
    std::function<void(const std::string&)> requestLine;  // set before start()
};

// Registers a route that reads its own body through the ContentReader, collecting multipart parts
// or plain text, and then dispatches with that Body.
void DevServer::Impl::post(const std::string& pattern, Base base, const std::string& method) {
    server.Post(pattern, [this, base, method](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
        Body body;
        // The library stops at the payload bound (kMaxRequestBytes) with 413.
        const bool read = req.is_multipart_form_data()
                              ? reader(
                                    [&body](const httplib::MultipartFormData& part) {
                                        body.parts.push_back(part);
                                        return true;
                                    },
                                    [&body](const char* data, std::size_t length) {
                                        // Content before any part header has nowhere to go, so the
                                        // read fails.
                                        if (body.parts.empty()) return false;
                                        body.parts.back().content.append(data, length);
                                        return true;
                                    })
                              : reader([&body](const char* data, std::size_t length) {
                                    body.text.append(data, length);
                                    return true;
                                });
        if (!read) {
            // Keeps a status the library already set, such as 413 for an oversized payload; an
            // unset (-1) or 200 status becomes 400.
            if (res.status == -1 || res.status == 200) res.status = 400;
            return;
        }
        dispatch(req, body, res, base, Verb::Post, method);
    });
}

void DevServer::Impl::dispatch(const httplib::Request& req, httplib::Response& res, Base base,
                               Verb verb, const std::string& method) {
    // GET routes and the fixed GET paths: the body is req.body, with no parts. A GET's body is
    // never read in dispatch.
    dispatch(req, Body{req.body, {}}, res, base, verb, method);
}

void DevServer::Impl::dispatch(const httplib::Request& req, const Body& body, httplib::Response& res, Base base,
                               Verb verb, const std::string& method) {
    // Builds the record, then signs, logs, waits as scripted, answers, optionally holds the built
    // reply, pads headers, and prints the request line, in that order.
    RecordedRequest rec;
    rec.base = base;
    rec.verb = verb;
    // The route's first capture is the method, so /api/v2/p_login gives "p_login". Fixed paths
    // pass their own name.
    rec.method = method.empty() ? req.matches[1].str() : method;

    bool wellFormed = true;
    // A malformed query marks the request, but recording continues, so the request still reaches
    // the log.
    if (size_t q = req.target.find('?'); q != std::string::npos)
        wellFormed = parseForm(std::string_view(req.target).substr(q + 1), rec.query);

    if (verb == Verb::Post) {
        if (req.is_multipart_form_data()) {
            for (const auto& part : body.parts) {
                if (part.filename.empty()) {
                    // The emplace runs before the && test, so a duplicate field name keeps its
                    // first value and marks the request malformed.
                    wellFormed = rec.form.emplace(part.name, part.content).second && wellFormed;
                } else {
                    // File parts are kept apart from the form and are not part of the signed set.
                    rec.files.push_back({part.name, part.filename, part.content_type, part.content});
                }
            }
        } else if (startsWithNoCase(req.get_header_value("Content-Type"),
                                    "application/x-www-form-urlencoded")) {
            wellFormed = parseForm(body.text, rec.form) && wellFormed;
        } else {
            // Any other content type is kept as a raw body. Only the query and "datatype" are then
            // signed.
            rec.body = body.text;
        }
    }

    // What the client signed: a GET its whole query; a POST its form fields with the query's
    // common parameters over them, plus "datatype" "101", which a POST sends nowhere.
    std::map<std::string, std::string> signedSet;
    if (verb == Verb::Post) {
        signedSet = rec.form;
        for (const auto& [name, value] : rec.query) signedSet[name] = value;
        // Example: a POST with form phone=1 and query ver=2&sig=S signs {datatype:101, phone:1,
        // ver:2}. sig itself is always removed before computing.
        signedSet["datatype"] = "101";
    } else {
        signedSet = rec.query;
    }
    signedSet.erase("sig");
    auto sig = rec.query.find("sig");
    // Computed for every base. answer and the request line ignore it for Outside and Web. A
    // malformed request never has a valid signature.
    rec.signatureValid = wellFormed && sig != rec.query.end() && sig->second == signature(signedSet, salt);

    Script script;
    {
        std::unique_lock lock(mutex);
        // The record enters the log before any wait, so a delayed or held request already shows in
        // requests().
        logBytes += recordedSize(rec);
        log.push_back(rec);
        // If the newest record alone exceeds kLogBytes, it is popped too and logBytes returns to
        // zero.
        while (!log.empty() && (log.size() > DevServer::kLogLimit || logBytes > DevServer::kLogBytes)) {
            logBytes -= recordedSize(log.front());
            log.pop_front();
        }
        // The script is copied, so setters called during the wait do not change this request.
        if (auto it = scripts.find(rec.method); it != scripts.end()) script = it->second;
        // The wait releases the mutex, so other requests and setters go on meanwhile. It ends
        // early only when the server is stopping.
        if (script.delay > 0) {
            stopSignal.wait_for(lock, std::chrono::duration<double>(script.delay),
                                [this] { return stopping; });
        }
        // From holdAnswers: stays until releaseHeld for this method or stop, before the operation
        // runs.
        if (script.holdUntilReleased)
            stopSignal.wait(lock, [&] { return stopping || heldReleased.count(rec.method) > 0; });
        // Stopping during a delay or hold answers 503 and never runs the operation, so World stays
        // unchanged.
        if (stopping) {
            res.status = 503;
            return;
        }
    }
    // Runs outside this lock; answer takes the mutex itself where it touches World and the tables.
    answer(rec, wellFormed, script, res);
    // From holdReplies: the operation has already run and its reply is built, but the handler
    // returns it only on release. On stop the built body is dropped for a 503.
    if (script.sendHeld) {
        std::unique_lock lock(mutex);
        stopSignal.wait(lock, [&] { return stopping || heldReleased.count(rec.method) > 0; });
        if (stopping) {
            res.status = 503;
            res.body.clear();
            return;
        }
    }
    // Headers of 1000 bytes each, rounded up: 2500 bytes gives X-Pad-0 to X-Pad-2, 3000 bytes in
    // all.
    for (std::size_t at = 0, n = 0; at < script.headerBytes; at += 1000, ++n)
        res.set_header("X-Pad-" + std::to_string(n), std::string(1000, 'x'));
    if (requestLine) {
        // Indexed by the Base's value, so this order must follow the enum's.
        static const char* const kBases[] = {"api", "pay", "outside", "web"};
        std::string line = std::string(verb == Verb::Get ? "GET " : "POST ") + kBases[static_cast<int>(base)] + " " +
                           rec.method.substr(0, 200) + " " + std::to_string(res.status);
        if (!rec.signatureValid && base != Base::Outside && base != Base::Web) line += " (bad signature)";
        requestLine(line);
    }
}

// Checks run in order: a malformed request, then the signature, then a scripted kind, then the web
// pages, raw operations and operations.
void DevServer::Impl::answer(const RecordedRequest& rec, bool wellFormed, const Script& script,
                             httplib::Response& res) {
    auto json = [&res](int status, const nlohmann::json& body) {
        res.status = status;
        res.set_content(dump(body), kJsonType);
    };
    // Errors in the request go back with HTTP 200 and an errno in the envelope.
    if (!wellFormed) return json(200, envelope(err::kBadRequest, "参数错误"));
    // The outside services and the web pages sign nothing.
    if (rec.base != Base::Outside && rec.base != Base::Web && !rec.signatureValid)
        return json(200, envelope(err::kBadSignature, "签名错误"));

    // Every scripted kind except None returns before any operation runs, so World is untouched.
    switch (script.kind) {
    case Script::Kind::Json:
        return json(200, script.reply);
    case Script::Kind::Raw:
        res.status = 200;
        return res.set_content(script.body, kTextType);
    case Script::Kind::Status:
        res.status = script.status;
        return res.set_content(script.body, kTextType);
    case Script::Kind::Large:
        return streamLargeReply(res, script.largeBytes, script.chunked);
    case Script::Kind::Endless: {
        // The first bytes, then nothing more until the server stops (or releaseHeld(method) cuts it).
        res.status = 200;
        // The first call writes firstBytes and empties the string. Each later call waits for
        // release or stop and returns false, which ends the transfer without a final chunk.
        auto first = std::make_shared<std::string>(script.largeBytes, 'x');
        return res.set_chunked_content_provider(kTextType, [this, first, method = rec.method](std::size_t,
                                                                                              httplib::DataSink& sink) {
            if (!first->empty()) {
                const bool ok = sink.write(first->data(), first->size());
                first->clear();
                return ok;
            }
            std::unique_lock lock(mutex);
            stopSignal.wait(lock, [&] { return stopping || heldReleased.count(method) > 0; });
            return false;
        });
    }
    case Script::Kind::Trickle: {
        // The declared length, a byte at once, then one a pace until the server stops.
        res.status = 200;
        // Example: 10 declared bytes at 0.5 s each send one byte at once and the last one about
        // 4.5 s later. A stop during a pause ends the transfer short of the declared length.
        auto first = std::make_shared<bool>(true);
        const double pace = script.secondsPerByte;
        return res.set_content_provider(script.largeBytes, kTextType,
                                        [this, first, pace](std::size_t, std::size_t, httplib::DataSink& sink) {
            if (!std::exchange(*first, false)) {
                std::unique_lock lock(mutex);
                if (stopSignal.wait_for(lock, std::chrono::duration<double>(pace), [this] { return stopping; }))
                    return false;
            }
            return sink.write("x", 1);
        });
    }
    case Script::Kind::Held: {
        // The declared length: the first bytes, the rest once released.
        res.status = 200;
        const std::size_t heldAt = script.heldAt;
        return res.set_content_provider(script.largeBytes, kTextType,
                                        [this, method = rec.method, heldAt](std::size_t offset, std::size_t length,
                                                                            httplib::DataSink& sink) {
            // Offsets below heldAt are sent in pieces of up to 64 KiB that stop at heldAt, and the
            // provider waits once it reaches heldAt. With 100000 declared and 70000 first, it
            // sends 65536 bytes, then 4464, then waits, then sends the remaining 30000. A heldAt
            // of 0 waits before the first byte.
            if (offset >= heldAt) {
                std::unique_lock lock(mutex);
                stopSignal.wait(lock, [&] { return stopping || heldReleased.count(method) > 0; });
                if (stopping) return false;
            }
            const std::size_t n = std::min({length, std::size_t(64) << 10, offset < heldAt ? heldAt - offset : length});
            const std::string chunk(n, 'x');
            return sink.write(chunk.data(), n);
        });
    }
    case Script::Kind::None:
        break;
    }

    // Held until the reply is set, since pages and operations read and change World.
    std::lock_guard lock(mutex);
    if (rec.base == Base::Web) {
        // Web pages skip the tables and their verb checks.
        RawReply reply = webPage(rec.method, world);
        res.status = reply.status;
        return res.set_content(reply.body, reply.contentType);
    }
    // A raw operation matches only at its own base; otherwise the lookup falls through to the JSON
    // operations.
    if (auto raw = rawOperations.find(rec.method); raw != rawOperations.end() && raw->second.base == rec.base) {
        if (raw->second.verb != rec.verb) return json(405, envelope(err::kBadRequest, "请求方式错误"));
        Call call{rec, world};
        RawReply reply = raw->second.run(call);
        res.status = reply.status;
        return res.set_content(reply.body, reply.contentType);
    }
    auto op = operations.find(rec.method);
    // An unknown name, or a known name called under another base (an Api operation under /pay),
    // answers 404.
    if (op == operations.end() || op->second.base != rec.base)
        return json(404, envelope(err::kUnknownMethod, "未知接口"));
    if (op->second.verb != rec.verb) return json(405, envelope(err::kBadRequest, "请求方式错误"));
    // An exception from an operation answers 500. Changes it made to World before throwing stay.
    try {
        Call call{rec, world};
        json(200, op->second.run(call));
    } catch (const std::exception&) {
        json(500, envelope(err::kServerError, "系统忙碌中"));
    }
}

// Sets the default clock the World uses.
void DevServer::setWorldClock(std::function<double()> clock) { World::setDefaultClock(std::move(clock)); }

DevServer::DevServer(std::string salt) : impl_(std::make_unique<Impl>(std::move(salt))) {
    Impl* impl = impl_.get();
    // The port is this server's alone: the library's default shares it (SO_REUSEPORT), so that a
    // second server on a taken port would start and take some of the first one's requests.
    // SO_REUSEADDR still lets a restarted server take its port back from closed connections.
    impl->server.set_socket_options([impl](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        // Records the listening socket for start's listen() call.
        impl->listening = sock;
    });
    // One request per connection, as the client does; it also lets stop() return at once.
    impl->server.set_keep_alive_max_count(1);
    // Replies held back (a delay, a reply that never ends) each hold a thread: enough for
    // sixteen views' worth of them (four transfers each) beside the requests that go on.
    impl->server.new_task_queue = [] { return new httplib::ThreadPool(96); };
    // Requests above kMaxRequestBytes are refused with 413.
    impl->server.set_payload_max_length(kMaxRequestBytes);
    struct Route {
        const char* pattern;
        Base base;
    };
    // Both bases share one pattern shape and one dispatch; the base only decides which table
    // entries match.
    for (Route route : {Route{R"(/api/v2/(.+))", Base::Api}, Route{R"(/pay/api/v2/(.+))", Base::Pay}}) {
        impl->server.Get(route.pattern, [impl, base = route.base](const httplib::Request& req,
                                                                   httplib::Response& res) {
            impl->dispatch(req, res, base, Verb::Get);
        });
        impl->post(route.pattern, route.base);
    }
    // Accepts /navtime with or without a trailing slash; the query is still parsed and logged.
    impl->server.Get(R"(/navtime/?)", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->dispatch(req, res, Base::Outside, Verb::Get, "navtime");
    });
    impl->server.Get(R"(/web/(.+))", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->dispatch(req, res, Base::Web, Verb::Get);
    });
    impl->server.Get("/geocoder", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->dispatch(req, res, Base::Outside, Verb::Get, "geocoder");
    });
    impl->post("/loc", Base::Outside, "loc");
    impl->post("/sms", Base::Outside, "sms");
    impl->post("/chatapp/paid", Base::Outside, "chatapp/paid");
    // Any other path (a client pointed at a wrong base) is answered 404 and logged, so that the
    // person running the server sees why the client gets nothing. Matched last.
    const auto unknown = [impl](const httplib::Request& req, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such path", kTextType);
        if (!impl->requestLine) return;
        // Cut to 200 bytes, with control characters replaced by '?', so that the printed line
        // stays on one line.
        std::string path = req.path.substr(0, 200);
        for (char& c : path)
            if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = '?';
        impl->requestLine(req.method + " " + path + " 404 (no such path)");
    };
    impl->server.Get(".*", unknown);
    impl->server.Post(".*", unknown);
}

// Ends the listener and joins its thread before Impl goes away.
DevServer::~DevServer() { stop(); }

// Port 0 binds any free port. The return is the bound port, or -1 with startError set.
int DevServer::start(int port) {
    Impl& impl = *impl_;
    impl.startError.clear();
    if (impl.listener.joinable() || port < 0 || port > 65535) {
        impl.startError = impl.listener.joinable() ? "already listening" : "no such port";
        return -1;
    }
    int bound = -1;
    impl.listening = -1;
    if (port == 0) {
        // bind_to_any_port returns the chosen port, or a non-positive value on failure.
        bound = impl.server.bind_to_any_port(kHost);
    } else if (impl.server.bind_to_port(kHost, port)) {
        bound = port;
    }
    // The library's backlog of connections not yet accepted is 5: on a loaded machine dozens of
    // views' pictures connecting at once overflow it, and a connection whose handshake was
    // dropped there waits seconds for the kernel's retries. The system's bound instead.
    if (bound > 0 && impl.listening >= 0) ::listen(impl.listening, SOMAXCONN);
    if (bound <= 0) {
        // The in-use probe only applies to an explicit port; every other failure gets the generic
        // message.
        impl.startError = port != 0 && portInUse(port) ? "port " + std::to_string(port) + " is already in use"
                                                       : "cannot listen on " + std::string(kHost) + ":" +
                                                             std::to_string(port);
        return -1;
    }
    {
        std::lock_guard lock(impl.mutex);
        // Clearing stopping lets a server that was stopped be started again.
        impl.stopping = false;
        impl.world.setSelfBase("http://" + std::string(kHost) + ":" + std::to_string(bound));
    }
    impl.port = bound;
    // Captures Impl by reference. stop, which the destructor also calls, joins the thread before
    // Impl is destroyed.
    impl.listener = std::thread([&impl] {
        impl.server.listen_after_bind();
        impl.listenerDone = true;
    });
    // stop() only works once the listener runs.
    while (!impl.server.is_running() && !impl.listenerDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (impl.listenerDone) {
        impl.startError = "the listener ended at once";
        return -1;
    }
    return bound;
}

const std::string& DevServer::startError() const { return impl_->startError; }

// stopping is set under the mutex before notify_all, so every waiter's predicate sees it.
// server.stop then ends listen, and join waits for the thread. stopping stays set until the next
// start.
void DevServer::stop() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
    }
    impl.stopSignal.notify_all();
    impl.server.stop();
    if (impl.listener.joinable()) impl.listener.join();
}

int DevServer::port() const { return impl_->port; }

// Uses port as it stands, so it gives ":-1" before a successful start.
std::string DevServer::apiBase() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/api/v2";
}

std::string DevServer::payBase() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/pay/api/v2";
}

std::string DevServer::navTimeBase() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/navtime";
}

std::string DevServer::locationUrl() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/loc";
}

std::string DevServer::geocoderUrl() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/geocoder";
}

std::string DevServer::smsUrl() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/sms";
}

std::string DevServer::chatAppNoticeUrl() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/chatapp/paid";
}

const std::string& DevServer::salt() const { return impl_->salt; }

// Names from both tables, sorted; a name present in both appears twice.
std::vector<std::string> DevServer::operationNames() const {
    std::vector<std::string> names;
    for (const auto& entry : impl_->operations) names.push_back(entry.first);
    for (const auto& entry : impl_->rawOperations) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

// Changes only the kind and reply; the method's delay, holds and header padding stay.
void DevServer::setReply(const std::string& method, nlohmann::json reply) {
    std::lock_guard lock(impl_->mutex);
    Script& script = impl_->scripts[method];
    script.kind = Script::Kind::Json;
    script.reply = std::move(reply);
}

void DevServer::setErrno(const std::string& method, int code, const std::string& message) {
    setReply(method, envelope(code, message));
}

void DevServer::setRawBody(const std::string& method, const std::string& text) {
    std::lock_guard lock(impl_->mutex);
    Script& script = impl_->scripts[method];
    script.kind = Script::Kind::Raw;
    script.body = text;
}

void DevServer::setStatus(const std::string& method, int status, const std::string& body) {
    std::lock_guard lock(impl_->mutex);
    Script& script = impl_->scripts[method];
    script.kind = Script::Kind::Status;
    script.status = status;
    script.body = body;
}

void DevServer::setLargeReply(const std::string& method, std::size_t bytes, bool chunked) {
    std::lock_guard lock(impl_->mutex);
    Script& script = impl_->scripts[method];
    script.kind = Script::Kind::Large;
    script.largeBytes = bytes;
    script.chunked = chunked;
}

// Clears an earlier release, so a new endless reply is not cut as soon as it starts.
void DevServer::setEndlessReply(const std::string& method, std::size_t firstBytes) {
    std::lock_guard lock(impl_->mutex);
    Script& script = impl_->scripts[method];
    script.kind = Script::Kind::Endless;
    script.largeBytes = firstBytes;
    impl_->heldReleased.erase(method);
}

// Leaves heldReleased alone: a trickle ends only on stop or when it reaches its declared length.
void DevServer::setTrickleReply(const std::string& method, std::size_t declaredBytes, double secondsPerByte) {
    std::lock_guard lock(impl_->mutex);
    Script& script = impl_->scripts[method];
    script.kind = Script::Kind::Trickle;
    script.largeBytes = declaredBytes;
    script.secondsPerByte = secondsPerByte;
}

void DevServer::setHeldReply(const std::string& method, std::size_t declaredBytes, std::size_t firstBytes) {
    std::lock_guard lock(impl_->mutex);
    Script& script = impl_->scripts[method];
    script.kind = Script::Kind::Held;
    script.largeBytes = declaredBytes;
    // Clamped so the held point never lies past the declared length.
    script.heldAt = std::min(firstBytes, declaredBytes);
    impl_->heldReleased.erase(method);
}

// Clears an earlier release so that the next request really waits.
void DevServer::holdAnswers(const std::string& method) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].holdUntilReleased = true;
    impl_->heldReleased.erase(method);
}

void DevServer::holdReplies(const std::string& method) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].sendHeld = true;
    impl_->heldReleased.erase(method);
}

// Wakes every waiter. Requests held by holdAnswers or holdReplies for this method continue, and
// Endless and Held streams go on or end. The method stays released until it is held again.
void DevServer::releaseHeld(const std::string& method) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->heldReleased.insert(method);
    }
    impl_->stopSignal.notify_all();
}

void DevServer::setLargeHeaders(const std::string& method, std::size_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].headerBytes = bytes;
}

void DevServer::setDelay(const std::string& method, double seconds) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].delay = seconds;
}

// Removes every setting for the method, delays and holds included; heldReleased is left as it is.
void DevServer::clearScript(const std::string& method) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.erase(method);
}

// A copy taken under the mutex, oldest first.
std::vector<RecordedRequest> DevServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->log.begin(), impl_->log.end()};
}

std::vector<RecordedRequest> DevServer::requests(const std::string& method) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& rec : impl_->log)
        if (rec.method == method) out.push_back(rec);
    return out;
}

void DevServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
    impl_->logBytes = 0;
}

// Adds the scenario's delays to the scripts, keeping each method's other settings.
void DevServer::setScenario(Scenario scenario) {
    std::lock_guard lock(impl_->mutex);
    for (const auto& [method, seconds] : scenario.replyDelays) impl_->scripts[method].delay = seconds;
    impl_->world.setScenario(std::move(scenario));
}

void DevServer::setRequestLine(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(impl_->mutex);
    impl_->requestLine = std::move(sink);
}

// Runs fn under the mutex, so fn must not call DevServer methods that take the mutex; it is not
// recursive.
void DevServer::withWorld(const std::function<void(World&)>& fn) {
    std::lock_guard lock(impl_->mutex);
    fn(impl_->world);
}

}  // namespace tuka::dev

#include "platform/net/HttpClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <thread>

#include <curl/curl.h>

#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"

namespace plat {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A URL forms only from printable ASCII without the characters that must be escaped in it,
// and every '%' starts an escape.
bool hasUrlCharactersOnly(std::string_view url) {
    static constexpr auto kAllowed = [] {
        std::array<bool, 256> allowed{};
        for (int c = 0x21; c < 0x7f; ++c) allowed[static_cast<std::size_t>(c)] = true;
        for (char c : std::string_view("\"<>\\^`{|}")) allowed[static_cast<unsigned char>(c)] = false;
        return allowed;
    }();
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!kAllowed[c]) return false;
        if (c == '%' && (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
            return false;
    }
    return !url.empty();
}

// The owners of libcurl's handles.
template <class T, auto Free>
struct CurlFree {
    void operator()(T* handle) const { Free(handle); }
};
using EasyHandle = std::unique_ptr<CURL, CurlFree<CURL, curl_easy_cleanup>>;
using MultiHandle = std::unique_ptr<CURLM, CurlFree<CURLM, curl_multi_cleanup>>;
using UrlHandle = std::unique_ptr<CURLU, CurlFree<CURLU, curl_url_cleanup>>;
using HeaderList = std::unique_ptr<curl_slist, CurlFree<curl_slist, curl_slist_free_all>>;
using MimeForm = std::unique_ptr<curl_mime, CurlFree<curl_mime, curl_mime_free>>;
using CurlText = std::unique_ptr<char, CurlFree<void, curl_free>>;

// One connection per request; no "Expect: 100-continue" wait before a body.
constexpr const char* kPlainHeaderLines[] = {"Connection: close", "Expect:"};

void append(HeaderList& list, const char* line) {
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

struct UrlCheck {
    bool valid = false;
    bool loopback = false;
};

// Only http and https URLs with a host are run. The place's URL handle keeps the parsed URL
// for the transfer.
UrlCheck checkUrl(CURLU* handle, const std::string& url) {
    UrlCheck out;
    if (!handle || !hasUrlCharactersOnly(url)) return out;
    curl_url_set(handle, CURLUPART_URL, nullptr, 0);  // forget the last URL: no relative resolving
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return out;
    char* scheme = nullptr;
    char* host = nullptr;
    const bool parsed = curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const CurlText schemeText(scheme), hostText(host);
    if (parsed) {
        const std::string s = lower(scheme), h = lower(host);
        out.valid = (s == "http" || s == "https") && !h.empty();
        out.loopback = h == "localhost" || h.rfind("127.", 0) == 0 || h == "[::1]";
    }
    return out;
}

std::string contentTypeForFile(const std::string& fileName) {
    static const std::map<std::string, std::string> types = {
        {"zip", "application/zip"},   {"gz", "application/gzip"},  {"json", "application/json"},
        {"txt", "text/plain"},        {"log", "text/plain"},       {"html", "text/html"},
        {"xml", "application/xml"},   {"plist", "application/xml"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},      {"gif", "image/gif"},
        {"amr", "audio/amr"},         {"wav", "audio/wav"},        {"m4a", "audio/mp4"},
    };
    const auto dot = fileName.rfind('.');
    if (dot != std::string::npos) {
        const auto it = types.find(lower(std::string_view(fileName).substr(dot + 1)));
        if (it != types.end()) return it->second;
    }
    return "application/octet-stream";
}

bool isReadableFile(const std::string& path) {
    if (path.empty() || file::isDirectory(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

using Steady = std::chrono::steady_clock;

// What one transfer collects.
struct Reply {
    int status = 0;
    ReplyHeaders headers;
    Data body;
    std::size_t limit = 0;  // bytes of the body
    std::size_t headerBytes = 0;
    bool tooLarge = false, headersTooLarge = false;
    // The room the body takes as it arrives (null: none is kept count of).
    ReplyRoom* room = nullptr;
    CURL* easy = nullptr;
    std::size_t taken = 0;
    // Past its room in memory the body goes on in an unlinked file (spilled bytes of it);
    // noRoom says why it could not.
    int file = -1;
    std::size_t spilled = 0;
    std::string noRoom;
    Steady::time_point lastArrival = Steady::now();
    double stallSeconds = 0;
    std::optional<Steady::time_point> deadline;  // a request with room keeps its own time
    // The slowest rate let through: bytes that came (headers and body) since the span began.
    double slowestRate = 0, rateSeconds = 0;
    std::size_t arrived = 0, arrivedAtSpan = 0;
    Steady::time_point spanStart = Steady::now();

    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { dropFile(); }

    // Room for bytes more of the body, as they came: false when none is free. Its declared
    // length only bounds what it may come to.
    bool takeRoom(std::size_t bytes) {
        const std::size_t after = body.size() + bytes;
        if (after <= taken) return true;
        const std::size_t need = after - taken;
        curl_off_t declared = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        const bool known = declared > 0 && static_cast<std::size_t>(declared) <= limit;
        const std::size_t most = std::max(after, known ? static_cast<std::size_t>(declared) : limit);
        if (!room->take(this, need, most)) return false;
        // Held once: a body whose length is known is never grown and copied (its pages are
        // touched only as the bytes come).
        if (!taken && known) body.reserve(static_cast<std::size_t>(declared));
        taken += need;
        return true;
    }

    // Bytes kept on disk, within the room's budget there: false (noRoom saying why) when not.
    bool toDisk(const char* data, std::size_t bytes) {
        if (!room->takeDisk(bytes)) {
            noRoom = "the bytes waiting on disk are at their bound";
            return false;
        }
        spilled += bytes;
        for (std::size_t done = 0; done < bytes;) {
            const ssize_t n = ::write(file, data + done, bytes - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                noRoom = std::string("the bytes cannot be kept on disk: ") + std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The body moves to an unlinked file: what came so far gives back its room in memory.
    bool spill() {
        const std::string dir = Sandbox::caches();
        file = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (file < 0) {
            noRoom = std::string("the bytes cannot be kept on disk: ") + std::strerror(errno);
            return false;
        }
        Data held = std::exchange(body, {});
        if (!toDisk(reinterpret_cast<const char*>(held.data()), held.size())) return false;
        if (taken) room->giveBack(std::exchange(taken, 0));
        return true;
    }
    void dropFile() {
        if (file < 0) return;
        ::close(std::exchange(file, -1));
        room->giveBackDisk(std::exchange(spilled, 0));
    }

    // Counts the bytes against their bound; false once they pass it.
    bool take(std::size_t& count, std::size_t bound, std::size_t bytes) {
        if (bytes > bound - std::min(bound, count)) {
            tooLarge = true;
            return false;
        }
        count += bytes;
        return true;
    }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* out = static_cast<Reply*>(userData);
    const std::size_t bytes = size * count;
    std::size_t received = out->body.size();
    if (!out->take(received, out->limit, bytes)) return 0;  // libcurl ends with a write error
    // Grown and copied as one block: an insert from char pointers into bytes goes one by one.
    if (bytes == 0) return 0;
    if (out->room && out->file < 0 && !out->takeRoom(bytes) && !out->spill()) return 0;
    out->lastArrival = Steady::now();
    out->arrived += bytes;
    if (out->file >= 0) return out->toDisk(data, bytes) ? bytes : 0;
    const std::size_t at = out->body.size();
    out->body.resize(at + bytes);
    std::memcpy(out->body.data() + at, data, bytes);
    return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* out = static_cast<Reply*>(userData);
    const std::size_t bytes = size * count;
    if (!out->take(out->headerBytes, ReplyHeaders::kMaxBytes, bytes)) {
        out->headersTooLarge = true;
        return 0;
    }
    out->lastArrival = Steady::now();
    out->arrived += bytes;
    out->headers.add(std::string_view(data, bytes));
    return bytes;
}

std::string escaped(CURL* easy, const std::string& text) {
    char* e = curl_easy_escape(easy, text.c_str(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

HttpError errorFor(CURLcode code, const char* detail, const Reply& reply) {
    if (reply.headersTooLarge)
        return {HttpErrorKind::ConnectionFailed,
                "The reply's headers are larger than allowed (" + std::to_string(ReplyHeaders::kMaxBytes) + " bytes)",
                false, true};
    if (!reply.noRoom.empty())
        return {HttpErrorKind::ConnectionFailed, "No room for the reply's body: " + reply.noRoom, false, false, true};
    if (reply.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {HttpErrorKind::ConnectionFailed,
                "The reply is larger than allowed (" + std::to_string(reply.limit) + " bytes of body)", true};
    std::string message = curl_easy_strerror(code);
    if (detail && *detail) message += std::string(": ") + detail;
    switch (code) {
        case CURLE_OK: return {};
        case CURLE_OPERATION_TIMEDOUT: return {HttpErrorKind::Timeout, "The request timed out"};
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_READ_ERROR: return {HttpErrorKind::InvalidRequest, message};
        default: return {HttpErrorKind::ConnectionFailed, message};
    }
}

}  // namespace

// One of the four places a request runs in: its handles are kept from one request to the next.
struct HttpClient::Slot {
    EasyHandle easy{curl_easy_init()};  // reset between requests, not remade
    UrlHandle url{curl_url()};
    // The header lines of a request whose body names no type of its own (a GET, a multipart
    // form), built once.
    HeaderList plainHeaders = [] {
        HeaderList list;
        for (const char* line : kPlainHeaderLines) append(list, line);
        return list;
    }();
    HttpRequestPtr request;  // set while a transfer runs here
    std::unique_ptr<Transfer> transfer;
};

// One request's run: what it sends and what came back.
struct HttpClient::Transfer {
    Reply reply;
    HeaderList headers;  // a body's own content type with the plain lines; else the slot's are sent
    MimeForm mime;
    std::string form;  // the URL-encoded body, sent from here
    char detail[CURL_ERROR_SIZE] = {};
    HttpError error;
};

// libcurl's multi handle on the main run loop: before each wait the queue fills the free places
// and the transfers' sockets and time-out are handed to the wait; after it libcurl moves them on.
// Everything here runs on the main thread (or the client's own). An outcome is published after
// libcurl's calls have returned, so a finishing hook may even run a nested loop.
class HttpClient::Engine final : public WaitSource {
public:
    explicit Engine(HttpClient& client) : client_(client) { haveMulti(); }
    ~Engine() override {
        for (auto& slot : slots_) {
            if (slot->request && multi_) curl_multi_remove_handle(multi_.get(), slot->easy.get());
        }
    }

    std::optional<double> prepareWait(std::vector<pollfd>& fds) override {
        admit();
        // With nothing in flight a left-over socket or time-out of libcurl must not wake the loop.
        if (active_ == 0) return std::nullopt;
        for (const auto& [socket, what] : sockets_) {
            short events = 0;
            if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
            if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
            fds.push_back(pollfd{socket, events, 0});
        }
        std::optional<Steady::time_point> next = deadline_;
        if (auto own = nextOwnCheck(); own && (!next || *own < *next)) next = own;
        if (!next) return std::nullopt;
        return std::max(0.0, std::chrono::duration<double>(*next - Steady::now()).count());
    }

    void afterWait(std::span<const pollfd> fds) override {
        if (!multi_ || active_ == 0) return;
        int running = 0;
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            int events = 0;
            if (p.revents & POLLIN) events |= CURL_CSELECT_IN;
            if (p.revents & POLLOUT) events |= CURL_CSELECT_OUT;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) events |= CURL_CSELECT_ERR;
            curl_multi_socket_action(multi_.get(), p.fd, events, &running);
        }
        if (deadline_ && Steady::now() >= *deadline_) {
            deadline_.reset();  // libcurl may set the next one from within
            curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running);
            // libcurl says a time-out only when its earliest one changed, and counts it down in
            // whole milliseconds: woken a little before it, that one is still due, unsaid.
            long ms = -1;
            if (!deadline_ && curl_multi_timeout(multi_.get(), &ms) == CURLM_OK && ms >= 0)
                deadline_ = Steady::now() + std::chrono::milliseconds(ms);
        }
        collectEnded();
        endOverdue();
    }

    bool busy() const override {
        if (active_ > 0) return true;
        std::lock_guard lock(client_.mutex_);
        return !client_.pendingSet_.empty();
    }

    // The client's own thread ends while idle: the handles it made go now, not stay in its
    // heap, where their small blocks would hold the pages its transfers used; the next transfer
    // makes them again.
    void dropHandles() {
        if (active_ > 0) return;
        slots_.clear();
        multi_.reset();
        sockets_.clear();
        deadline_.reset();
    }

    // One wait of the transfers alone, up to a tenth of a second (waitUntilIdle on main).
    void step() {
        std::vector<pollfd> fds;
        auto most = prepareWait(fds);
        const double wait = std::min(most.value_or(0.1), 0.1);
        poll(fds.data(), fds.size(), static_cast<int>(std::ceil(wait * 1000)));
        afterWait(fds);
    }

private:
    struct Ended {
        HttpRequestPtr request;
        std::unique_ptr<Transfer> transfer;  // null: cancelled, nothing to publish
    };

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        auto& sockets = static_cast<Engine*>(self)->sockets_;
        if (what == CURL_POLL_REMOVE) {
            sockets.erase(socket);
        } else {
            sockets[socket] = what;
        }
        return 0;
    }

    static int onTimer(CURLM*, long ms, void* self) {
        auto& deadline = static_cast<Engine*>(self)->deadline_;
        if (ms < 0) {
            deadline.reset();
        } else {
            deadline = Steady::now() + std::chrono::milliseconds(ms);
        }
        return 0;
    }

    // Takes a transfer out of its place; its handle forgets the request's options before the
    // header list and form go.
    Ended release(Slot& slot, bool publishable) {
        curl_multi_remove_handle(multi_.get(), slot.easy.get());
        --active_;
        if (slot.transfer && slot.transfer->reply.room && !publishable) {
            Reply& reply = slot.transfer->reply;
            if (reply.taken) reply.room->giveBack(std::exchange(reply.taken, 0));
            reply.dropFile();
        }
        Ended out{std::move(slot.request), publishable ? std::move(slot.transfer) : nullptr};
        curl_easy_reset(slot.easy.get());
        slot.transfer.reset();
        return out;
    }

    // Drops cancelled transfers and starts queued requests in the free places.
    void admit() {
        std::vector<Ended> ended;
        for (auto& slot : slots_) {
            if (slot->request && slot->request->isCancelled()) ended.push_back(release(*slot, false));
        }
        // Their places count as free before the queue is looked at.
        finish(ended);
        ended.clear();
        for (;;) {
            HttpRequestPtr request;
            std::vector<HttpRequestPtr> stale;  // released after unlocking
            {
                std::lock_guard lock(client_.mutex_);
                request = client_.nextToRun(stale);
                if (!request) break;
            }
            Slot& slot = freeSlot();
            if (request->isCancelled()) {
                ended.push_back({std::move(request), nullptr});
                continue;
            }
            auto transfer = std::make_unique<Transfer>();
            transfer->error = !haveMulti() ? HttpError{HttpErrorKind::ConnectionFailed, "No transfer handle"}
                                          : configure(*request, slot, *transfer);
            if (!transfer->error && curl_multi_add_handle(multi_.get(), slot.easy.get()) != CURLM_OK)
                transfer->error = {HttpErrorKind::ConnectionFailed, "The transfer could not start"};
            if (transfer->error) {
                if (slot.easy) curl_easy_reset(slot.easy.get());
                ended.push_back({std::move(request), std::move(transfer)});
                continue;
            }
            slot.request = std::move(request);
            slot.transfer = std::move(transfer);
            ++active_;
        }
        finish(ended);
        // Places past a group's share that stand idle go, with their handles' buffers: many
        // views' transfers at once leave nothing behind.
        for (auto it = slots_.begin(); it != slots_.end() && slots_.size() > std::size_t(kMaxConcurrent);) {
            if ((*it)->request) {
                ++it;
            } else {
                it = slots_.erase(it);
            }
        }
    }

    void collectEnded() {
        std::vector<std::pair<CURL*, CURLcode>> done;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &left)) {
            if (msg->msg == CURLMSG_DONE) done.emplace_back(msg->easy_handle, msg->data.result);
        }
        std::vector<Ended> ended;
        for (const auto& [easy, result] : done) {
            for (auto& slot : slots_) {
                if (!slot->request || slot->easy.get() != easy) continue;
                Transfer& t = *slot->transfer;
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                t.reply.status = static_cast<int>(status);
                t.error = errorFor(result, t.detail, t.reply);
                if (t.error) Data().swap(t.reply.body);  // a failed request leaves no partial body
                ended.push_back(release(*slot, true));
            }
        }
        finish(ended);
    }

    void finish(std::vector<Ended>& ended) {
        for (auto& e : ended) {
            if (e.transfer) client_.publish(e.request, *e.transfer);
            client_.ended(e.request);
        }
    }

    // The multi handle, made again after the client's thread let it go.
    bool haveMulti() {
        if (multi_) return true;
        multi_.reset(curl_multi_init());
        if (!multi_) return false;
        curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, onSocket);
        curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, onTimer);
        curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);
        return true;
    }

    // A place for one more transfer: an idle one's handles are used again.
    Slot& freeSlot() {
        for (auto& slot : slots_)
            if (!slot->request) return *slot;
        return *slots_.emplace_back(std::make_unique<Slot>());
    }

    // When the next transfer may pass its own bounds.
    std::optional<Steady::time_point> nextOwnCheck() const {
        std::optional<Steady::time_point> next;
        const auto sooner = [&next](Steady::time_point at) {
            if (!next || at < *next) next = at;
        };
        for (const auto& slot : slots_) {
            if (!slot->request || !slot->transfer) continue;
            const Reply& r = slot->transfer->reply;
            if (r.stallSeconds > 0) sooner(r.lastArrival + seconds(r.stallSeconds));
            if (r.slowestRate > 0 && r.rateSeconds > 0) sooner(r.spanStart + seconds(r.rateSeconds));
            if (r.deadline) sooner(*r.deadline);
        }
        return next;
    }

    static Steady::duration seconds(double s) {
        return std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(s));
    }
    static std::string figure(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    // Transfers past their own bounds end: nothing came for their stall time, too little over a
    // span of their rate's time, or (with room) their time ran out.
    void endOverdue() {
        const auto now = Steady::now();
        std::vector<Ended> ended;
        for (auto& slot : slots_) {
            if (!slot->request || !slot->transfer) continue;
            Transfer& t = *slot->transfer;
            Reply& r = t.reply;
            bool tooSlow = false;
            if (r.slowestRate > 0 && r.rateSeconds > 0 && now - r.spanStart >= seconds(r.rateSeconds)) {
                tooSlow = static_cast<double>(r.arrived - r.arrivedAtSpan) < r.slowestRate * r.rateSeconds;
                r.spanStart = now;
                r.arrivedAtSpan = r.arrived;
            }
            if (r.stallSeconds > 0 && now - r.lastArrival >= seconds(r.stallSeconds)) {
                t.error = {HttpErrorKind::Timeout, "Nothing came from the server for " + figure(r.stallSeconds) + " s"};
            } else if (tooSlow) {
                t.error = {HttpErrorKind::Timeout, "Less than " + figure(r.slowestRate) + " bytes a second came from the server for " +
                                                       figure(r.rateSeconds) + " s"};
            } else if (r.deadline && now >= *r.deadline) {
                t.error = {HttpErrorKind::Timeout, "The request timed out"};
            } else {
                continue;
            }
            t.reply.status = 0;
            Data().swap(t.reply.body);
            ended.push_back(release(*slot, true));
        }
        finish(ended);
    }

    HttpClient& client_;
    MultiHandle multi_;
    std::vector<std::unique_ptr<Slot>> slots_;
    int active_ = 0;
    std::map<curl_socket_t, int> sockets_;
    std::optional<Steady::time_point> deadline_;
};

std::size_t HttpClient::maxReplyBytes() {
    const auto settings = Settings::current();
    return Settings::parseBytes(settings->maxReplyBytes).value_or(kDefaultMaxReplyBytes);
}

namespace {

// The clients are never dropped (they live as long as the process); a reset of the
// services ends what is under way, with no callback, and empties the hook.
void resetOnServicesReset(HttpClient& client) {
    Services::onReset([&client] {
        client.cancelWhere([](const HttpRequest&) { return true; });
        client.waitUntilIdle();
        client.setFinishingHook({});
    });
}

}  // namespace

HttpClient& HttpClient::shared() {
    static HttpClient client;
    static const bool resettable = (resetOnServicesReset(client), true);
    (void)resettable;
    return client;
}

HttpClient& HttpClient::downloads() {
    static HttpClient client;
    static const bool resettable = (resetOnServicesReset(client), true);
    (void)resettable;
    return client;
}

HttpClient& HttpClient::pages() {
    static HttpClient client(true);
    static const bool resettable = (resetOnServicesReset(client), true);
    (void)resettable;
    return client;
}

HttpClient& HttpClient::pagePictures() {
    static HttpClient client(true);
    static const bool resettable = (resetOnServicesReset(client), true);
    (void)resettable;
    return client;
}

// A thread that waits on the transfers' sockets and time-out, and on a wake-up for start and cancel.
// It is started by the first wake-up and ends after an idle while (as queue workers do, so that
// the allocator's cache of the thread's freed blocks goes back); the next wake-up starts it again.
class HttpClient::Worker {
public:
    explicit Worker(Engine& engine) : engine_(engine), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Worker() {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            thread = std::move(thread_);
        }
        signal();
        if (thread.joinable()) thread.join();
        if (wakeFd_ >= 0) ::close(wakeFd_);
    }
    void wake() {
        {
            std::lock_guard lock(mutex_);
            if (!stop_ && !running_) {
                if (thread_.joinable()) thread_.detach();  // ended on its own; nothing to wait for
                running_ = true;
                thread_ = std::thread([this] { run(); });
            }
        }
        signal();
    }
    bool running() {
        std::lock_guard lock(mutex_);
        return running_;
    }

private:
    void signal() {
        const std::uint64_t one = 1;
        if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
    }

    void run() {
        std::vector<pollfd> fds;
        auto idleSince = Steady::now();
        while (!stop_) {
            fds.clear();
            const auto most = engine_.prepareWait(fds);
            fds.push_back(pollfd{wakeFd_, POLLIN, 0});
            int ms = most ? static_cast<int>(std::ceil(*most * 1000)) : -1;
            const bool idle = !engine_.busy();
            if (idle && ms < 0) {
                const double left = OperationQueue::idleWorkerLifetime() -
                                    std::chrono::duration<double>(Steady::now() - idleSince).count();
                ms = static_cast<int>(std::ceil(std::max(0.0, left) * 1000));
            }
            if (wakeFd_ < 0 && (ms < 0 || ms > 10)) ms = 10;  // without a wake-up, a look every 10 ms
            ::poll(fds.data(), fds.size(), ms);
            if (fds.back().revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!::read(wakeFd_, &count, sizeof count);
            }
            fds.pop_back();
            engine_.afterWait(fds);
            if (engine_.busy()) {
                idleSince = Steady::now();
            } else if (std::chrono::duration<double>(Steady::now() - idleSince).count() >=
                       OperationQueue::idleWorkerLifetime()) {
                // A start after this check finds the thread gone and starts another.
                std::lock_guard lock(mutex_);
                if (!engine_.busy()) {
                    engine_.dropHandles();
                    running_ = false;
                    return;
                }
            }
        }
    }

    Engine& engine_;
    const int wakeFd_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    std::thread thread_;
};

HttpClient::HttpClient(bool ownThread) {
    initCurlOnce();
    engine_ = std::make_unique<Engine>(*this);
    if (ownThread) {
        worker_ = std::make_unique<Worker>(*engine_);
    } else {
        // The run loop drives the transfers and receives the deliveries; it is never destroyed.
        RunLoop::main().addWaitSource(engine_.get());
    }
}

bool HttpClient::threadRunning() const { return worker_ && worker_->running(); }

void HttpClient::wake() {
    if (worker_) {
        worker_->wake();
    } else if (!RunLoop::main().isMainThread()) {
        RunLoop::main().wakeUp();
    }
}

HttpClient::~HttpClient() {
    std::vector<HttpRequestPtr> left;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        left.assign(operations_.begin(), operations_.end());
    }
    for (const auto& request : left) request->cancel();
    if (worker_) {
        worker_.reset();
    } else {
        RunLoop::main().removeWaitSource(engine_.get());
    }
}

void HttpClient::start(const HttpRequestPtr& request) {
    if (!request || request->started_.exchange(true)) return;
    {
        std::lock_guard lock(request->mutex_);
        if (request->cancelled_) return;
        request->client_ = this;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        pending_.push_back(request);
        pendingSet_.insert(request.get());
        ++groups_[request->group_].queued;
        operationIndex_[request.get()] = operations_.insert(operations_.end(), request);
    }
    // Taken up before the next wait of whatever moves the transfers.
    wake();
}

std::vector<HttpRequestPtr> HttpClient::operations() const {
    std::lock_guard lock(mutex_);
    return {operations_.begin(), operations_.end()};
}

std::size_t HttpClient::operationCount() const {
    std::lock_guard lock(mutex_);
    return operations_.size();
}

void HttpClient::cancelWhere(const std::function<bool(const HttpRequest&)>& pick) {
    for (const auto& request : operations()) {
        if (pick(*request)) request->cancel();
    }
}

void HttpClient::setFinishingHook(FinishingHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void HttpClient::waitUntilIdle() {
    const auto idle = [this] { return pendingSet_.empty() && running_ == 0; };
    if (!worker_ && RunLoop::main().isMainThread()) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (idle()) return;
            }
            engine_->step();
        }
    }
    std::unique_lock lock(mutex_);
    idle_.wait(lock, idle);
}

void HttpClient::forget(const HttpRequest* request) {
    std::vector<HttpRequestPtr> dropped;  // released after unlocking
    {
        std::lock_guard lock(mutex_);
        if (auto it = operationIndex_.find(request); it != operationIndex_.end()) {
            dropped.push_back(std::move(*it->second));
            operations_.erase(it->second);
            operationIndex_.erase(it);
        }
        // Still queued: left where it is, skipped when reached; swept once half are stale.
        const bool wasQueued = pendingSet_.erase(request) > 0;
        if (wasQueued) {
            --groups_[request->group_].queued;
            settleGroup(request->group_);
        }
        if (wasQueued && ++stalePending_ > pending_.size() / 2) {
            for (auto& queued : pending_)
                if (!pendingSet_.count(queued.get())) dropped.push_back(std::move(queued));
            std::erase(pending_, nullptr);
            stalePending_ = 0;
        }
        if (pendingSet_.empty() && running_ == 0) idle_.notify_all();
    }
}

void HttpClient::ended(const HttpRequestPtr& request) {
    // A request cancelled just as it was queued may still be listed.
    if (request->isCancelled()) forget(request.get());
    std::lock_guard lock(mutex_);
    --running_;
    --groups_[request->group_].running;
    settleGroup(request->group_);
    if (pendingSet_.empty() && running_ == 0) idle_.notify_all();
}

void HttpClient::settleGroup(std::uintptr_t group) {
    auto it = groups_.find(group);
    if (it != groups_.end() && it->second.queued <= 0 && it->second.running <= 0) groups_.erase(it);
}

HttpRequestPtr HttpClient::nextToRun(std::vector<HttpRequestPtr>& stale) {
    while (!pending_.empty() && !pendingSet_.count(pending_.front().get())) {
        --stalePending_;
        stale.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    // Past the common bound only a group with nothing running gets a place: one view's slow
    // transfers never keep another's first one waiting.
    if (running_ >= kMostTransfers + kMostFirstPlaces) return nullptr;
    const int most = running_ >= kMostTransfers ? 1 : kMaxConcurrent;
    // Nothing is looked through while every group that waits has its places taken.
    if (std::none_of(groups_.begin(), groups_.end(),
                     [most](const auto& g) { return g.second.queued > 0 && g.second.running < most; }))
        return nullptr;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (!pendingSet_.count(it->get())) continue;
        GroupCount& group = groups_[(*it)->group_];
        if (group.running >= most) continue;
        HttpRequestPtr next = std::move(*it);
        pending_.erase(it);
        pendingSet_.erase(next.get());
        --group.queued;
        ++group.running;
        ++running_;
        return next;
    }
    return nullptr;
}

HttpError HttpClient::configure(const HttpRequest& r, Slot& slot, Transfer& t) {
    const UrlCheck url = checkUrl(slot.url.get(), r.url_);
    if (!url.valid) return {HttpErrorKind::InvalidRequest, "The URL is not a valid http or https URL"};
    if (r.method_ != "GET" && r.method_ != "POST")
        return {HttpErrorKind::InvalidRequest, "Unsupported method " + r.method_};
    for (const auto& part : r.files_) {
        if (!part.bytes && !isReadableFile(part.path))
            return {HttpErrorKind::InvalidRequest, "The file of part \"" + part.name + "\" cannot be read"};
    }
    if (!slot.easy) return {HttpErrorKind::ConnectionFailed, "No transfer handle"};

    CURL* easy = slot.easy.get();
    curl_easy_setopt(easy, CURLOPT_CURLU, slot.url.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // time-outs must not raise signals
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    if (url.loopback) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    const long ms = std::max(1L, static_cast<long>(std::llround(r.timeout_ * 1000.0)));
    t.reply.easy = easy;
    t.reply.stallSeconds = r.stallTimeout_;
    t.reply.slowestRate = r.slowestRate_;
    t.reply.rateSeconds = r.slowestRateSeconds_;
    if (r.room_) {
        // Kept here, not by libcurl: a body refused room goes on to disk on the transfer's thread.
        t.reply.room = r.room_.get();
        t.reply.deadline = Steady::now() + std::chrono::milliseconds(ms);
    } else {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
    }
    // One connection per request.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.detail);
    // A request's own bound (picture downloads) can only narrow the client's.
    t.reply.limit = r.maxResponseBytes_ ? std::min(r.maxResponseBytes_, maxReplyBytes()) : maxReplyBytes();
    // A declared length past the bound fails before any byte of the body is taken.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.reply.limit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t.reply);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t.reply);

    // A body with its own content type sends it after the plain lines.
    auto typedHeaders = [&t](const std::string& contentType) {
        for (const char* line : kPlainHeaderLines) append(t.headers, line);
        append(t.headers, ("Content-Type: " + contentType).c_str());
    };
    if (r.method_ == "POST" && r.postBody_) {
        typedHeaders(r.postBodyType_);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.postBody_->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                         r.postBody_->empty() ? "" : reinterpret_cast<const char*>(r.postBody_->data()));
    } else if (r.method_ == "POST" && !r.files_.empty()) {
        t.mime.reset(curl_mime_init(easy));
        for (const auto& [name, value] : r.fields_) {
            curl_mimepart* part = curl_mime_addpart(t.mime.get());
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
        }
        for (const auto& file : r.files_) {
            curl_mimepart* part = curl_mime_addpart(t.mime.get());
            curl_mime_name(part, file.name.c_str());
            std::string fileName = file.fileName;
            if (file.bytes) {
                curl_mime_data(part, reinterpret_cast<const char*>(file.bytes->data()), file.bytes->size());
                if (fileName.empty()) fileName = "file";
            } else {
                curl_mime_filedata(part, file.path.c_str());
                if (fileName.empty()) fileName = file::lastComponent(file.path);
            }
            curl_mime_filename(part, fileName.c_str());
            const std::string type = !file.contentType.empty() ? file.contentType
                                     : file.bytes ? "application/octet-stream"
                                                  : contentTypeForFile(fileName);
            curl_mime_type(part, type.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, t.mime.get());
    } else if (r.method_ == "POST") {
        for (const auto& [name, value] : r.fields_) {
            if (!t.form.empty()) t.form += '&';
            t.form += escaped(easy, name) + '=' + escaped(easy, value);
        }
        typedHeaders("application/x-www-form-urlencoded; charset=utf-8");
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.form.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.form.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers ? t.headers.get() : slot.plainHeaders.get());
    return {};
}

void HttpClient::publish(const HttpRequestPtr& request, Transfer& t) {
    {
        std::lock_guard lock(request->mutex_);
        // The room the body took goes with it, or back when nobody is to have it.
        const std::size_t room = std::exchange(t.reply.taken, 0);
        if (request->cancelled_ || t.error) {
            if (room) request->room_->giveBack(room);
            t.reply.dropFile();
            if (request->cancelled_) return;
        } else {
            request->bodyRoom_ = room;
            if (t.reply.file >= 0) {
                request->spilled_ = SpilledBody::map(std::exchange(t.reply.file, -1), std::exchange(t.reply.spilled, 0),
                                                     request->room_);
                if (!request->spilled_)
                    t.error = {HttpErrorKind::ConnectionFailed, "No room for the reply's body: it cannot be read back",
                               false, false, true};
            }
        }
        request->status_ = t.reply.status;
        request->statusLine_ = std::move(t.reply.headers.statusLine);
        request->body_ = std::move(t.reply.body);
        request->headers_ = std::move(t.reply.headers.fields);
        request->error_ = std::move(t.error);
        request->replied_ = true;
    }
    const auto runHook = [this](const HttpRequest& r) {
        FinishingHook hook;
        {
            std::lock_guard lock(mutex_);
            hook = hook_;
        }
        if (!hook) return;
        try {
            hook(r);
        } catch (...) {
            // The hook's failure must not stop the transfers.
        }
    };
    if (worker_) {
        // The main thread's one hand-over: the reply, whole.
        RunLoop::main().post([this, request, runHook] {
            runHook(*request);
            deliver(request);
        });
        return;
    }
    runHook(*request);
    RunLoop::main().post([this, request] { deliver(request); });
}

void HttpClient::deliver(const HttpRequestPtr& request) {
    forget(request.get());
    HttpRequest::Callback callback, other;
    std::shared_ptr<HttpRequestDelegate> delegate;
    bool failed = false;
    {
        std::lock_guard lock(request->mutex_);
        if (request->cancelled_ || request->delivered_) return;
        request->delivered_ = true;
        failed = static_cast<bool>(request->error_);
        callback = std::move(failed ? request->onFail_ : request->onComplete_);
        other = std::move(failed ? request->onComplete_ : request->onFail_);
        delegate = request->delegate_.lock();
        request->delegate_.reset();
    }
    if (delegate) {
        if (failed) {
            delegate->requestFailed(request);
        } else {
            delegate->requestFinished(request);
        }
    }
    if (callback) callback(request);
}

}  // namespace plat

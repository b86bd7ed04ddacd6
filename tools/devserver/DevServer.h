#pragma once
// A loopback stand-in of the operator's server. It checks every request's signature, answers
// with the "errno"/"errmsg" envelope and keeps its world in memory. Tests start one on a free
// port, point the client at apiBase()/payBase() and script answers per operation.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Signing.h"
#include "World.h"

namespace tuka::dev {

// Error numbers of the server's own refusals (the operations add theirs).
namespace err {
inline constexpr int kOk = 0;
inline constexpr int kBadSignature = 1;
inline constexpr int kBadRequest = 2;
inline constexpr int kUnknownMethod = 3;
inline constexpr int kWrongSmsCode = 4;
inline constexpr int kServerError = 5;
inline constexpr int kInvalidToken = 101;  // the client logs the passenger out
// Orders.
inline constexpr int kNoSuchOrder = 1001;
inline constexpr int kOrderTaken = 1002;     // a driver took it first (the reply carries him)
inline constexpr int kOrderClosed = 1003;    // aboard or ended: no cancel, no resend
inline constexpr int kOrderState = 1004;     // not in a state for this (aboard before a driver...)
inline constexpr int kNoSuchDriver = 1005;
inline constexpr int kAlreadyRated = 1006;
inline constexpr int kBadTime = 1007;        // a departure that does not read as a time
// Payment.
inline constexpr int kAlreadyPaid = 1011;
inline constexpr int kBadAmount = 1014;
}  // namespace err

// Outside: the map services the client reaches without signing ("navtime", "loc"), the SMS
// network and the chat app's payment notices ("sms", "chatapp/paid"). Web: the
// pages and pictures under "/web/" that a browser loads, logged by their path ("activity/1001").
enum class Base { Api, Pay, Outside, Web };
enum class Verb { Get, Post };

struct FilePart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// One request as the server received it, values URL-decoded.
struct RecordedRequest {
    Base base = Base::Api;
    Verb verb = Verb::Get;
    std::string method;                        // "p_login", "wxPay/genPayParams"
    std::map<std::string, std::string> query;  // the URL's parameters, "sig" included
    std::map<std::string, std::string> form;   // POST form fields (url-encoded or multipart)
    std::vector<FilePart> files;               // multipart parts that carry a file name
    std::string body;                          // a POST body that is no form (JSON), as sent
    bool signatureValid = false;

    // A parameter as the operation sees it: the query's value replaces a form field's.
    std::optional<std::string> param(const std::string& name) const;
    bool hasFile(const std::string& name) const;
};

class DevServer {
public:
    explicit DevServer(std::string salt = signSalt());
    // The clock the worlds of servers made from now on follow, in place of the real one (empty:
    // the real one again); a test program's virtual clock, so that what they draw is the same
    // on every run.
    static void setWorldClock(std::function<double()> clock);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the bound port, or -1 with the
    // reason in startError() ("port 8080 is already in use"). The port is not shared: a second
    // server on a taken port fails.
    int start(int port = 0);
    const std::string& startError() const;
    // Ends every request under way (a scripted delay included) and closes the socket.
    void stop();
    int port() const;
    std::string apiBase() const;  // "http://127.0.0.1:<port>/api/v2"
    std::string payBase() const;  // "http://127.0.0.1:<port>/pay/api/v2"
    // The outside services, as TUKA_NAVTIME_BASE and TUKA_LOCATION_URL take them; their
    // scripts and log entries go by the method names "navtime" and "loc".
    std::string navTimeBase() const;  // "http://127.0.0.1:<port>/navtime"
    std::string locationUrl() const;  // "http://127.0.0.1:<port>/loc"
    // The map kit's address search, as TUKA_GEOCODER_URL takes it (method "geocoder").
    std::string geocoderUrl() const;  // "http://127.0.0.1:<port>/geocoder"
    // The SMS network's gateway (method "sms", POST "from", "to", "body"), as TUKA_SMS_GATEWAY
    // takes it: a phone's message to the server's SMS-up number.
    std::string smsUrl() const;       // "http://127.0.0.1:<port>/sms"
    // The chat app's payment service telling the operator what the person did in its pay screen
    // (method "chatapp/paid", POST "prepayid", "result" "paid" or "cancelled"), as
    // TUKA_CHATAPP_NOTICE_URL takes it.
    std::string chatAppNoticeUrl() const;  // "http://127.0.0.1:<port>/chatapp/paid"
    const std::string& salt() const;
    // The method names it answers, in name order: its operations' and the outside services'.
    std::vector<std::string> operationNames() const;

    // Scripted answers, per method name, kept until cleared. The last of reply, errno, raw body
    // and status wins; a delay holds back whatever answer the method gets. A request with a bad
    // signature still gets the signature error.
    void setReply(const std::string& method, nlohmann::json reply);  // sent exactly as given
    void setErrno(const std::string& method, int code, const std::string& message);
    void setRawBody(const std::string& method, const std::string& text);  // HTTP 200, not JSON
    void setStatus(const std::string& method, int status, const std::string& body);
    // HTTP 200 with a JSON reply of the given size ({"errno":0,"pad":"xxx…"}), made while it is
    // sent and never held whole; chunked leaves its length undeclared.
    void setLargeReply(const std::string& method, std::size_t bytes, bool chunked);
    void setDelay(const std::string& method, double seconds);
    // HTTP 200 whose body never ends: firstBytes bytes, then nothing until the server stops or
    // releaseHeld(method) cuts it short (a delay of its own holds back even the status line).
    void setEndlessReply(const std::string& method, std::size_t firstBytes);
    // HTTP 200 declaring declaredBytes of body that come a byte at once, then one every
    // secondsPerByte until the server stops (or the body is whole).
    void setTrickleReply(const std::string& method, std::size_t declaredBytes, double secondsPerByte);
    // HTTP 200 declaring declaredBytes of body: firstBytes of them, then the rest once
    // releaseHeld(method) is called (until then nothing more, until the server stops).
    void setHeldReply(const std::string& method, std::size_t declaredBytes, std::size_t firstBytes);
    void releaseHeld(const std::string& method);
    // The method's requests are logged as they come, and answered (from the world as it then
    // is) only once releaseHeld(method) is called: a reply that lands after what the client
    // does meanwhile.
    void holdAnswers(const std::string& method);
    // The method's requests act on the world as they come (an order cancelled at once), but
    // their answers go out only once releaseHeld(method) is called: what the server did reaches
    // the client after the client's other requests have seen it.
    void holdReplies(const std::string& method);
    // Header fields of about this many bytes in all, added to whatever the answer is.
    void setLargeHeaders(const std::string& method, std::size_t bytes);
    void clearScript(const std::string& method);

    // What arrived, in order of arrival (logged before the answer goes out): the latest
    // kLogLimit requests, and of those no more than kLogBytes of bodies, fields and files;
    // the oldest go first.
    static constexpr std::size_t kLogLimit = 1000;
    static constexpr std::size_t kLogBytes = 16u << 20;
    // The largest request body taken (a larger one gets 413): as much as the log holds. The
    // client bounds nothing it sends; the most it sends (its zipped logs, 1 MiB a file, or a
    // 4,096-byte remark, 12 KiB escaped) stays far below. A URL stays within the HTTP
    // library's fixed 8 KiB.
    static constexpr std::size_t kMaxRequestBytes = kLogBytes;
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& method) const;
    void clearRequests();

    // How orders go from now on, and the configuration changes the scenario brings; its reply
    // delays become the named methods' scripted delays.
    void setScenario(Scenario scenario);
    // Called with one line per request once it is answered ("GET api p_getconfig 200"); set
    // before start().
    void setRequestLine(std::function<void(const std::string&)> sink);

    // Runs fn with the world under the server's lock (to seed or inspect state); fn must not
    // call back into the server.
    void withWorld(const std::function<void(World&)>& fn);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tuka::dev

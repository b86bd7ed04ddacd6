#pragma once
// The command-line passenger: logs in with an SMS code, reads the configuration, looks for
// taxis, sends a typed-destination order, follows it until a driver takes it, then boards or
// cancels. Each request is printed with its decoded parameters and each reply as its model.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/Api/TKApiAccess.h"

struct DemoOptions {
    std::string phone = "13800138000";
    std::string code;  // the SMS code; asked on the terminal when empty
    double lat = 39.915;
    double lng = 116.404;
    std::string fromName = "天安门";
    std::string fromAddress = "北京市东城区长安街";
    std::string toName = "北京南站";
    std::string toAddress = "北京市丰台区永外大街车站路12号";
    double pollInterval = 0;  // seconds between status polls; 0: the server configuration's
    int maxPolls = 40;
    bool cancel = false;      // cancel once a driver took the order instead of boarding
    double replyTimeout = 35; // seconds to wait for one reply
};

class DemoClient : public TKApiAccessDelegate, public std::enable_shared_from_this<DemoClient> {
public:
    DemoClient(DemoOptions options, std::ostream& out);

    // Runs the whole flow on the main run loop; true when it reached its end.
    bool run();

    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error,
                                          int type) override;
    void tkApiAccessGetSmsCodeModel(TKApiAccess&, Ptr<TKRequestModel> model) override;
    void tkApiAccessLoginModel(TKApiAccess&, Ptr<TKPassengerUserModel> model) override;
    std::optional<bool> tkApiAccessGetConfigModel(TKApiAccess&, Ptr<TKConfigModel> model) override;
    void tkApiAccessGetNearByDriversModel(TKApiAccess&, Ptr<TKNearByDriversModel> model) override;
    void tkApiAccessNewOrderModel(TKApiAccess&, Ptr<TKOrderModel> model) override;
    void tkApiAccessGetOrderStatusModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) override;
    void tkApiAccessCancelOrderModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) override;
    void tkApiAccessSetOnCarModel(TKApiAccess&, Ptr<TKRequestModel> model) override;
    void tkApiAccessTerminateOrderModel(TKApiAccess&, Ptr<TKRequestModel> model) override;

private:
    // Starts one operation, prints the request it made, waits for its one report and prints it.
    // False when the reply did not come, failed, or carried an error code.
    bool step(const std::string& title, const std::function<void()>& send);
    void printRequest(const plat::HttpRequestPtr& request);
    void printReply(const TKRequestModel* model, const std::string& className);

    bool login();
    // Polls until the order reaches untilStatus (or is over).
    bool followOrder(const std::string& oid, int untilStatus, int& status);

    DemoOptions options_;
    std::ostream& out_;
    std::shared_ptr<TKApiAccess> api_;
    plat::HttpRequestPtr current_;  // the request of the step under way
    bool reported_ = false;
    bool succeeded_ = false;
    bool takenFirst_ = false;  // the cancel was refused: a driver took the order first

    std::optional<std::string> token_;
    std::optional<std::string> oid_;
    int status_ = 0;
};

#pragma once
// The order-flow page "投诉", pushed from the evaluation page: the configured complaint reasons
// as one-of-N buttons, a box for a reason in the passenger's own words and "提交投诉". A sent
// complaint flips the form over to the complaint-received view; an order that already has a
// complaint (sent in this run, or a finished order from the history that carries one) opens
// on the received view, sliding in. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/FinishOrderModule/View/TKOptionView.h"
#include "Classes/FinishOrderModule/View/TKShowCompView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKComplaintsViewController : public TKOrderViewController, public TKOptionViewDelegate {
public:
    static constexpr const char* kTitle = "投诉";
    static constexpr const char* kSendText = "提交投诉";
    static constexpr const char* kTipText = "打车之中碰到什么问题？";
    static constexpr const char* kFailedText = "投诉失败";
    static constexpr const char* kNetFailedText = "网络连接失败";
    static constexpr int kOptionViewTag = 111, kReceivedViewTag = 112;
    // Complaint types are this plus the reason's id.
    static constexpr int kTypeBase = 20;

    // initWithSuperView:navigationController: the built-in complaint reasons are refilled.
    static std::shared_ptr<TKComplaintsViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController);
    TKComplaintsViewController(Passkey key, plat::ViewPtr superView,
                               std::weak_ptr<plat::NavigationController> navigationController);
    ~TKComplaintsViewController() override;

    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewWillDisappearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;
    void pushPreAnimateTK(bool animated) override;
    void pushAnimateTK(bool animated) override;
    void pushPostAnimateTK(bool animated) override;
    void popAnimateTK(bool animated) override;

    void optionView(TKOptionView& view, std::int32_t selectedIndex, const std::string& content) override;
    void tkApiAccessComplaintModel(TKApiAccess& access, Ptr<TKRequestModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // Nothing when the form exists already.
    void createFinishOrderView();
    void removeFinishOrderView();
    // "1" slides the received view in from the right; anything else flips the form over to it.
    void gotoShowCompView(const std::optional<std::string>& flag);
    plat::Rect frameOfOptionView(bool offScreen) const;

    const std::shared_ptr<TKOptionView>& optionView() const { return optionView_; }
    const std::shared_ptr<TKShowCompView>& compv() const { return compv_; }
    const std::string& compx() const { return compx_; }

private:
    std::shared_ptr<TKComplaintsViewController> self();
    plat::Rect frameOfReceivedView() const;
    // The complaint type for a position the form reported.
    static int complaintTypeForIndex(std::int32_t selectedIndex);

    std::shared_ptr<TKOptionView> optionView_;
    std::shared_ptr<TKShowCompView> compv_;
    std::string compx_;
};

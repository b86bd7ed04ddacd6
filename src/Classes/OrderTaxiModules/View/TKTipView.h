#pragma once
// a small stand-in until the view is built: the tip panel with its amounts in a row, the
// selected and lowest selectable index, and the send button. No slider yet.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class TKTipView;

// Both optional.
class TKTipViewDelegate {
public:
    virtual ~TKTipViewDelegate() = default;
    virtual void tipViewSenderClicked(TKTipView& /*tipView*/, std::int32_t /*selected*/) {}
    virtual void tipViewChangedTip(TKTipView& /*tipView*/, std::int32_t /*selected*/) {}
};

class TKTipView : public TKOrderBottomViewBase {
public:
    // initWithFrame:
    static std::shared_ptr<TKTipView> create(const plat::Rect& frame);
    TKTipView(Passkey key, const plat::Rect& frame);
    const char* className() const override { return "TKTipView"; }

    // 320 x 140 with amounts, 320 x 62 without.
    static plat::Size sizeByModel(const std::shared_ptr<TKTipListModel>& model);
    static plat::Size sizeInReservation() { return {320, 140}; }
    // Modes: 0 confirm and waiting pages, 1 real-time resend, 2 reservation form, 3 reservation
    // resend; 4 and above build nothing.
    void setModel(const std::shared_ptr<TKTipListModel>& model, std::int32_t type);
    void setSelectedIndex(std::int32_t index);
    // A lower selection is raised to it and reported.
    void setDisableMaxIndex(std::int32_t index);
    void setConfirmButtonTitle(const std::optional<std::string>& title);
    void setDefaultSelected(std::int32_t amount) { defaultSelected_ = amount; }
    void sendButtonClicked(plat::Control& sender);

    std::weak_ptr<TKTipViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKTipViewDelegate> d) { delegate_ = std::move(d); }
    bool isWait() const { return false; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    std::int32_t disableMaxIndex() const { return disableMaxIndex_; }
    const std::shared_ptr<plat::Button>& sendButton() const { return sendButton_; }

private:
    void showSelection();

    std::weak_ptr<TKTipViewDelegate> delegate_;
    std::int32_t defaultSelected_ = 0;
    std::int32_t selectedIndex_ = 0;
    std::int32_t disableMaxIndex_ = 0;
    std::vector<std::shared_ptr<plat::Label>> amounts_;
    std::shared_ptr<plat::Label> tipLabel_;
    std::shared_ptr<plat::Button> sendButton_;
};

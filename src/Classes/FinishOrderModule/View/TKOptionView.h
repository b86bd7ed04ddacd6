#pragma once
// The complaint form: a prompt, one button per listed reason (at most one chosen), a text box
// for a reason in the passenger's own words and a send button. The last entry of the list is
// not a button: its text is the box's placeholder. A chosen button and the box exclude each
// other: touching a button greys the box out, starting to type clears the choice. While the
// keyboard is up the form sits 230 pt higher. A list of fewer than two entries gives the text
// box alone, where the first button would stand and the keyboard does not reach.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/FinishOrderModule/View/TKFinishTextView.h"
#include "Classes/FinishOrderModule/View/TKOptionItemButton.h"
#include "Classes/Model/NodeModel/TKIDDescriptionModel.h"
#include "Classes/TuKaKit/TKBase/TKViewBase.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

class TKOptionView;

class TKOptionViewDelegate {
public:
    virtual ~TKOptionViewDelegate() = default;
    // The chosen button's position (-1 or a stale position for none) and the text to report.
    virtual void optionView(TKOptionView& /*view*/, std::int32_t /*selectedIndex*/, const std::string& /*content*/) {}
};

class TKOptionView : public TKViewBase, public TKFinishTextViewDelegate {
public:
    static constexpr const char* kNoReasonText = "请告诉我们投诉原因吧~";
    static constexpr float kRaise = 230, kButtonWidth = 238, kButtonHeight = 35;

    // initWithFrame:
    static std::shared_ptr<TKOptionView> create(const plat::Rect& frame);
    TKOptionView(Passkey key, const plat::Rect& frame) : TKViewBase(key, frame) {}
    ~TKOptionView() override;
    const char* className() const override { return "TKOptionView"; }

    static plat::Color redColor() { return TKFinishTextView::redColor(); }
    static plat::Color faceColor() { return plat::Color::rgb(247, 247, 248); }

    // Builds the form from scratch; only each entry's finishDesc is read.
    void setModel(const std::vector<std::shared_ptr<TKIDDescriptionModel>>& list);
    // One icon per button, when there is one image more than buttons.
    void setImageList(const std::vector<plat::ImagePtr>& images);
    void setButtonText(const std::string& text);
    void setTipText(const std::string& text);
    std::int32_t vtype() const { return vtype_; }
    void setVtype(std::int32_t v) { vtype_ = v; }
    std::weak_ptr<TKOptionViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKOptionViewDelegate> d) { delegate_ = std::move(d); }
    std::int32_t selectedIndex() const { return selectedIndex_; }

    void optionItemButtonClicked(plat::Control& sender);
    void sendButtonClicked(plat::Control& sender);
    // A height above 0 raises the form, 0 lowers it; animated in 0.3 s when it changes.
    void setScrollViewSize(plat::Size size);
    void textBeginEdit() override;
    void textEditDone(const std::string& text) override;

    bool hasKeyBoard() const { return hasKeyBoard_; }
    const std::shared_ptr<plat::Label>& tipLabel() const { return tipLabel_; }
    const std::vector<std::shared_ptr<TKOptionItemButton>>& arrayButtons() const { return arrayButtons_; }
    const std::shared_ptr<TKFinishTextView>& finishTextView() const { return finishTextView_; }
    const std::shared_ptr<plat::Button>& sendButton() const { return sendButton_; }

private:
    void observeKeyboard();
    void layoutForm();
    plat::Rect buttonFrame(std::size_t index, bool raised) const;
    void showBoxInactive();
    void releaseButton(std::int32_t index);

    bool hasKeyBoard_ = false;
    std::shared_ptr<plat::Label> tipLabel_;
    std::vector<std::shared_ptr<TKOptionItemButton>> arrayButtons_;
    std::shared_ptr<TKFinishTextView> finishTextView_;
    std::shared_ptr<plat::Button> sendButton_;
    std::int32_t selectedIndex_ = -1;
    std::weak_ptr<TKOptionViewDelegate> delegate_;
    std::int32_t vtype_ = 0;
    plat::ObserverToken showObserver_, hideObserver_;
};

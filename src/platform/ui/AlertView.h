#pragma once
// The platform's alert: a title, a message, a cancel button (index 0 when present) and other
// buttons. Shown alerts are listed (front-most last) so that a test or the simulator can
// answer them; the delegate hears the clicked index, then the dismissal.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButton(AlertView&, int /*index*/) {}
    virtual void alertViewWillDismiss(AlertView&, int /*index*/) {}
    virtual void alertViewDidDismiss(AlertView&, int /*index*/) {}
    virtual void alertViewCancel(AlertView&) {}
};

class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::string& message() const { return message_; }
    void setMessage(std::string m) { message_ = std::move(m); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    std::weak_ptr<AlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }

    int addButton(std::string title);  // its index
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitle(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;
    // The button the Escape key presses: the cancel button unless another is named; -1 for
    // none (Escape then leaves the alert up).
    int escapeButtonIndex() const { return escapeIndex_ ? *escapeIndex_ : cancelIndex_; }
    void setEscapeButtonIndex(int index) { escapeIndex_ = index; }
    const std::vector<std::string>& buttonTitles() const { return buttons_; }

    void show();
    bool isVisible() const { return visible_; }
    // A press of the button: clicked, will dismiss, did dismiss.
    void clickButton(int index);
    // Dismisses as if the button had been pressed, without the clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Visible alerts, the front-most last.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    static std::shared_ptr<AlertView> frontmost();
    static void dismissAll();  // tests

private:
    AlertView() = default;
    std::string title_, message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1, tag_ = 0;
    std::optional<int> escapeIndex_;
    bool visible_ = false;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace plat

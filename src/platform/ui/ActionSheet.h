#pragma once
// The platform's action sheet: a title and buttons that slide up over a view. Buttons are
// numbered in the order they show: the destructive button first, then the others, then the
// cancel button last. Shown sheets are listed (front-most last) so that a test or the
// simulator can press a button; the delegate hears the clicked index, then the dismissal.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class ActionSheet;
class View;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButton(ActionSheet&, int /*index*/) {}
    virtual void actionSheetWillDismiss(ActionSheet&, int /*index*/) {}
    virtual void actionSheetDidDismiss(ActionSheet&, int /*index*/) {}
};

class ActionSheet : public std::enable_shared_from_this<ActionSheet> {
public:
    static std::shared_ptr<ActionSheet> create(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                                               std::optional<std::string> cancelButtonTitle,
                                               std::optional<std::string> destructiveButtonTitle,
                                               std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    std::weak_ptr<ActionSheetDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }

    int addButton(std::string title);  // its index
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitle(int index) const;
    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int i) { destructiveIndex_ = i; }
    int firstOtherButtonIndex() const;

    void showInView(const std::shared_ptr<View>& view);
    std::shared_ptr<View> shownInView() const { return view_.lock(); }
    bool isVisible() const { return visible_; }
    // A press of the button: clicked, will dismiss, did dismiss.
    void clickButton(int index);
    // Dismisses as if the button had been pressed, without the clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);

    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();
    static std::shared_ptr<ActionSheet> frontmost();
    static void dismissAll();  // tests

private:
    ActionSheet() = default;
    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::weak_ptr<View> view_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1, destructiveIndex_ = -1, tag_ = 0;
    bool visible_ = false;
};

using ActionSheetPtr = std::shared_ptr<ActionSheet>;

}  // namespace plat

/*
 * Holds an alert's title, message and buttons, with the cancel button first when given, and lists
 * shown alerts in a ShownList that keeps them alive. clickButton tells the delegate of the click,
 * then dismisses. Dismissal tells the delegate the alert will go, unlists it, then tells it the
 * alert went. dismissAll just unlists and hides, with no delegate calls.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/ShownList.h"

namespace plat {

using ShownAlerts = ShownList<AlertView>;

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancel, std::vector<std::string> others) {
    std::shared_ptr<AlertView> a(new AlertView());
    a->title_ = std::move(title);
    a->message_ = std::move(message);
    a->delegate_ = std::move(delegate);
    if (cancel) {
        // Cancel takes index 0, so the other buttons start at 1.
        a->cancelIndex_ = 0;
        a->buttons_.push_back(std::move(*cancel));
    }
    for (auto& o : others) a->buttons_.push_back(std::move(o));
    return a;
}

int AlertView::addButton(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitle(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<size_t>(index)];
}

int AlertView::firstOtherButtonIndex() const {
    // Counts only on cancel being 0 or absent: cancel plus two others gives 1, and cancel alone
    // gives -1.
    int first = cancelIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

void AlertView::show() {
    // Showing an alert that is already visible does nothing, so it is listed once.
    if (visible_) return;
    visible_ = true;
    ShownAlerts::add(shared_from_this());  // the shown alert keeps itself alive
}

void AlertView::clickButton(int index) {
    if (!visible_) return;
    // Holds the alert alive through the delegate calls, since dismissal drops the list's
    // reference.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->alertViewClickedButton(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    if (!visible_) return;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->alertViewWillDismiss(*this, index);
    visible_ = false;
    ShownAlerts::remove(keep);
    if (auto d = delegate_.lock()) d->alertViewDidDismiss(*this, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return ShownAlerts::all(); }

std::shared_ptr<AlertView> AlertView::frontmost() { return ShownAlerts::frontmost(); }

void AlertView::dismissAll() {
    for (auto& item : ShownAlerts::takeAll()) item->visible_ = false;
}

}  // namespace plat

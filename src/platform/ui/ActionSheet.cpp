/*
 * Keeps an action sheet's buttons and their roles, and lists shown sheets in a shared ShownList
 * that holds them alive while visible. create adds the destructive button, then the others, then
 * cancel, and records the indices. A press goes through clickButton into
 * dismissWithClickedButtonIndex. That method tells the delegate the sheet will dismiss, unlists
 * it, then says it did. dismissAll only unlists and hides, with no delegate calls.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/ShownList.h"
#include "platform/ui/View.h"

namespace plat {

using ShownSheets = ShownList<ActionSheet>;

std::shared_ptr<ActionSheet> ActionSheet::create(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                                                 std::optional<std::string> cancel,
                                                 std::optional<std::string> destructive,
                                                 std::vector<std::string> others) {
    std::shared_ptr<ActionSheet> s(new ActionSheet());
    s->title_ = std::move(title);
    s->delegate_ = std::move(delegate);
    // Adding in this order fixes the indices: a destructive button, two others and a cancel button
    // get 0, then 1 and 2, then 3.
    if (destructive) s->destructiveIndex_ = s->addButton(std::move(*destructive));
    for (auto& o : others) s->addButton(std::move(o));
    if (cancel) s->cancelIndex_ = s->addButton(std::move(*cancel));
    return s;
}

int ActionSheet::addButton(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<int>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitle(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

int ActionSheet::firstOtherButtonIndex() const {
    // Returns the first index that is neither cancel nor destructive: 1 when the destructive
    // button sits at 0, and -1 when only those two exist.
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    return -1;
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    // Showing a sheet that is already visible does nothing, so it is listed once.
    if (visible_) return;
    view_ = view;
    visible_ = true;
    ShownSheets::add(shared_from_this());  // the shown sheet keeps itself alive
}

void ActionSheet::clickButton(int index) {
    if (!visible_) return;
    // Holds the sheet alive through the delegate calls, since dismissal drops the list's
    // reference.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->actionSheetClickedButton(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    if (!visible_) return;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->actionSheetWillDismiss(*this, index);
    visible_ = false;
    ShownSheets::remove(keep);
    if (auto d = delegate_.lock()) d->actionSheetDidDismiss(*this, index);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() { return ShownSheets::all(); }

std::shared_ptr<ActionSheet> ActionSheet::frontmost() { return ShownSheets::frontmost(); }

void ActionSheet::dismissAll() {
    for (auto& item : ShownSheets::takeAll()) item->visible_ = false;
}

}  // namespace plat

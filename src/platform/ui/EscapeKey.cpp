#include "platform/ui/EscapeKey.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/Window.h"

namespace plat {

bool EscapeKey::press() {
    // Only the front-most thing hears the key: what lies behind it is not reached.
    if (auto prompt = OutsidePrompt::frontmost()) {
        if (!prompt->escapeAnswer()) return false;
        prompt->answer(*prompt->escapeAnswer());
        return true;
    }
    if (auto alert = AlertView::frontmost()) {
        const int index = alert->escapeButtonIndex();
        if (index < 0 || index >= alert->numberOfButtons()) return false;
        alert->clickButton(index);
        return true;
    }
    if (auto sheets = ActionSheet::visibleSheets(); !sheets.empty()) {
        auto sheet = sheets.back();
        const int index = sheet->cancelButtonIndex();
        if (index < 0 || index >= sheet->numberOfButtons()) return false;
        sheet->clickButton(index);
        return true;
    }
    // The front window hears it (the keyboard's is no place to back out of): a box in front
    // that names no way back keeps the key from a panel behind it.
    const auto windows = Application::shared().windows();
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        if ((*w)->isHidden()) continue;
        auto control = (*w)->escapeControl();
        if (!control || !control->isEnabled() || control->isHidden() || control->window().get() != w->get()) return false;
        control->sendActionsForControlEvents(control::TouchUpInside);
        return true;
    }
    return false;
}

}  // namespace plat

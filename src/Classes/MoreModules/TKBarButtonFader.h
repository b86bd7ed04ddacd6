#pragma once
// The bar buttons the side-menu screens, the screens pushed from them and the login screen put
// straight on their navigation bar: the left (back) one tagged 4096, the right one 4097. A
// screen's button replaces any old button of its tag, fades in as the screen appears and fades
// out, then leaves the bar, as it disappears.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class TKBarButtonFader {
public:
    static constexpr int kLeftTag = 4096;
    static constexpr int kRightTag = 4097;
    static constexpr double kFadeDuration = 0.3;

    // A 60 x 44 button with the "icon_back" picture at the bar's left end, tagged 4096.
    static std::shared_ptr<plat::Button> makeBackButton();
    // The same with the bar's left backgrounds ("tab_button_left_normal", pressed
    // "tab_button_left_press") and the picture inset 11.5 top and bottom, 23.5 left and right.
    static std::shared_ptr<plat::Button> makeFramedBackButton();

    // Removes the bar's button of the same tag, adds this one at alpha 0 and fades it in.
    static void fadeIn(const std::shared_ptr<plat::NavigationController>& nav,
                       const std::shared_ptr<plat::Button>& button);
    // Fades the button out, then removes it from its bar (unless it came back meanwhile).
    static void fadeOut(const std::shared_ptr<plat::Button>& button);

    // A screen's right button: the old one leaves its bar, the new one is tagged 4097 and fades
    // in at once when the screen is on screen.
    static void replaceRightButton(std::shared_ptr<plat::Button>& slot, std::shared_ptr<plat::Button> button,
                                   const std::shared_ptr<plat::NavigationController>& nav, bool onScreen);

    // The screens' grouped table over the whole view, serving the screen as source and delegate.
    static std::shared_ptr<plat::TableView> addGroupedTable(const plat::ViewPtr& view,
                                                            std::weak_ptr<plat::TableViewDataSource> source,
                                                            std::weak_ptr<plat::TableViewDelegate> delegate);

private:
    TKBarButtonFader() = delete;
};

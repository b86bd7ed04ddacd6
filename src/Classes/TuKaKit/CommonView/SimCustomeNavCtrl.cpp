/*
 * Makes a navigation controller that acts as its own will-show delegate, and on each screen change
 * gives the bar the default image if it has none.
 */
#include "Classes/TuKaKit/CommonView/SimCustomeNavCtrl.h"

#include "Classes/TuKaKit/CommonView/SimUINavigationBarCategory.h"
#include "platform/foundation/WeakCall.h"

std::shared_ptr<SimCustomeNavCtrl> SimCustomeNavCtrl::create(const std::shared_ptr<plat::ViewController>& root) {
    auto nav = std::make_shared<SimCustomeNavCtrl>(Passkey{});
    // Setup runs after make_shared because it needs a shared owner to form the weak reference.
    setUp(nav, root);
    return nav;
}

void SimCustomeNavCtrl::setUp(const std::shared_ptr<SimCustomeNavCtrl>& nav,
                              const std::shared_ptr<plat::ViewController>& root) {
    std::weak_ptr<SimCustomeNavCtrl> weak = nav;
    // The handler holds the controller weakly, so the controller does not keep itself alive
    // through its own callback.
    nav->onWillShow = plat::weakCall(weak, [](auto& self, plat::ViewController& c, bool animated) {
        self.navigationControllerWillShow(c, animated);
    });
    // The root is installed without animation; a null root leaves the stack empty.
    if (root) nav->setViewControllers({root}, false);
}

void SimCustomeNavCtrl::navigationControllerWillShow(plat::ViewController&, bool) {
    auto bar = navigationBar();
    // An image already on the bar is kept; the default only fills a missing one.
    if (!backgroundImage(*bar) && defaultNavBarImage_) setBackgroundImage(*bar, defaultNavBarImage_);
}

plat::ImagePtr SimCustomeNavCtrl::navBarImage() { return backgroundImage(*navigationBar()); }

void SimCustomeNavCtrl::setNavBarImage(plat::ImagePtr image) { setBackgroundImage(*navigationBar(), std::move(image)); }

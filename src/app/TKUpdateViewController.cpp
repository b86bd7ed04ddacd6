/*
 * Builds the what's-new page in viewDidLoad: a full-height picture chosen by screen size and a
 * centred button whose tap dismisses the page.
 */
#include "app/TKUpdateViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<TKUpdateViewController> TKUpdateViewController::create() {
    return std::make_shared<TKUpdateViewController>(Passkey{});
}

void TKUpdateViewController::viewDidLoad() {
    auto v = view();
    auto& d = plat::Device::current();
    // Only a 640×1136-pixel screen (320×568 points at scale 2) gets the 1136 picture; every other
    // size gets the 960 one.
    bool tall = d.screenWidth() * d.scale() == 640 && d.screenHeight() * d.scale() == 1136;
    auto picture = plat::ImageView::create({0, 0, 320, v->bounds().height()});
    picture->setImage(plat::Image::named(tall ? "update_1136" : "update_960"));
    v->addSubview(picture);

    // Keeps 8 pt at the left and right ends from stretching when the button images are resized to
    // 223 pt.
    const plat::EdgeInsets caps{0, 8, 0, 8};
    auto button = plat::Button::create(plat::ButtonType::Custom);
    // Centred across the view, with the bottom edge 60 pt above the view's bottom; for a 320×568
    // view the origin is (48.5, 467).
    button->setFrame({(v->bounds().width() - 223) / 2, v->bounds().height() - 60 - 41, 223, 41});
    button->setBackgroundImage(plat::Image::named("common_button_normal")->resizable(caps), plat::control::Normal);
    button->setBackgroundImage(plat::Image::named("common_button_press")->resizable(caps), plat::control::Highlighted);
    button->setTitle("途卡一下 马上出发");
    button->setTitleColor(plat::Color::white());
    button->titleLabel()->setFont(plat::Font::system(17));
    // The button's action holds only a weak reference through weakCall, so the button does not
    // keep its page alive.
    std::weak_ptr<TKUpdateViewController> weak = std::static_pointer_cast<TKUpdateViewController>(shared_from_this());
    button->addAction(
        plat::weakCall(weak, [](auto& self, plat::Control&, const plat::Event*) { self.buttonClicked(); }),
        plat::control::TouchUpInside);
    v->addSubview(button);
}

void TKUpdateViewController::buttonClicked() { dismissViewController(true); }

/*
 * Builds the demo screen. A navigation controller wraps a plain home controller whose view holds a
 * prompt, the text field, an echo label and a scroll list of places. A hidden menu panel goes
 * straight onto the window. Scene keeps shared pointers to the views callers touch, while every
 * closure captures weak pointers, so no closure keeps a view alive. payRequest returns one fixed
 * payment request.
 */
#include "DemoScene.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"

namespace window_demo {

namespace {

// Adds nothing to ViewController and only serves as the navigation controller's root.
class HomeController : public plat::ViewController {};

const char* kPlaces[] = {"北京站", "北京西站", "首都国际机场", "天安门", "王府井", "国贸",
                         "中关村", "西单", "鸟巢", "颐和园", "798艺术区", "南锣鼓巷"};
const char* kMenu[] = {"叫车", "我的订单", "分享给好友", "设置"};

}  // namespace

Scene build(std::function<void(const std::string&)> onText) {
    Scene s;
    s.window = plat::Window::create();
    s.window->setBackgroundColor(plat::Color::white());

    auto home = std::make_shared<HomeController>();
    auto nav = plat::NavigationController::create(home);
    home->navigationItem().setTitle("叫车");
    auto root = home->view();
    root->setBackgroundColor(plat::Color::rgb(240, 240, 240));

    auto prompt = plat::Label::create({20, 80, 280, 20});
    prompt->setText("目的地");
    prompt->setFont(plat::Font::boldSystem(15));
    root->addSubview(prompt);

    s.field = plat::TextField::create({20, 104, 280, 36});
    s.field->setBorderStyle(plat::TextBorderStyle::RoundedRect);
    s.field->setPlaceholder("请输入目的地");
    s.field->setFont(plat::Font::system(16));
    s.field->setBackgroundColor(plat::Color::white());
    root->addSubview(s.field);

    s.echo = plat::Label::create({20, 146, 280, 20});
    s.echo->setFont(plat::Font::system(14));
    s.echo->setTextColor(plat::Color::rgb(90, 90, 90));
    s.echo->setText("您输入了：");
    root->addSubview(s.echo);

    s.list = plat::ScrollView::create({0, 176, 320, 328});
    s.list->setBackgroundColor(plat::Color::white());
    // Each row advances y by 44, so the 12 places end at y = 528, which becomes the content
    // height; that is taller than the 328-point frame, so the list scrolls.
    float y = 0;
    for (const char* place : kPlaces) {
        auto row = plat::Label::create({20, y, 280, 44});
        row->setText(place);
        row->setFont(plat::Font::system(16));
        s.list->addSubview(row);
        // The separator fills the last half point of each row; for the row at y = 0 it spans 43.5
        // to 44.
        auto line = plat::View::create({20, y + 43.5f, 300, 0.5f});
        line->setBackgroundColor(plat::Color::rgb(210, 210, 210));
        s.list->addSubview(line);
        y += 44;
    }
    s.list->setContentSize({320, y});
    root->addSubview(s.list);

    // The side menu stands over the content while it is open.
    s.menu = plat::View::create({0, 64, 273, 504});
    s.menu->setBackgroundColor(plat::Color::rgb(43, 48, 58));
    s.menu->setHidden(true);
    // Items start 16 points down and step 52, leaving an 8-point gap between the 44-point labels.
    float my = 16;
    for (const char* item : kMenu) {
        auto l = plat::Label::create({24, my, 230, 44});
        l->setText(item);
        l->setFont(plat::Font::system(17));
        l->setTextColor(plat::Color::white());
        s.menu->addSubview(l);
        my += 52;
    }
    // If Scene has released the menu, the button's toggle does nothing.
    std::weak_ptr<plat::View> menu = s.menu;
    auto menuButton = plat::Button::create(plat::ButtonType::System, {0, 0, 60, 44});
    menuButton->setTitle("菜单");
    menuButton->addAction([menu](plat::Control&, const plat::Event*) {
        if (auto m = menu.lock()) m->setHidden(!m->isHidden());
    }, plat::control::TouchUpInside);
    home->navigationItem().setLeftBarButtonItem(plat::BarButtonItem::withCustomView(menuButton));

    s.window->setRootViewController(nav);
    // The menu is added to the window after the root controller is set.
    s.window->addSubview(s.menu);
    s.window->makeKeyAndVisible();

    std::weak_ptr<plat::TextField> field = s.field;
    std::weak_ptr<plat::Label> echo = s.echo;
    // The callback ignores the notification's contents and reads this field's text directly.
    s.observer = plat::NotificationCenter::defaultCenter().addObserver(
        plat::TextFieldTextDidChangeNotification, [field, echo, onText](const plat::Notification&) {
            auto f = field.lock();
            auto e = echo.lock();
            // If either view is gone, the label update and onText are both skipped.
            if (!f || !e) return;
            e->setText("您输入了：" + f->text());
            // onText defaults to empty, so it is called only when the caller supplied one.
            if (onText) onText(f->text());
        });
    return s;
}

plat::ChatAppPayRequest payRequest() {
    plat::ChatAppPayRequest r;
    r.partnerId = "1900000109";
    r.prepayId = "wx201412121000";
    r.nonceStr = "5f2b0c9e";
    r.package = "Sign=WXPay";
    r.sign = "9c1f0a6b";
    r.timeStamp = 1418350000;
    // The amount is in fen: 2350 fen is 23.50 yuan.
    r.amountFen = 2350;
    return r;
}

}  // namespace window_demo

/*
 * Builds and shows a one-at-a-time modal alert window. The showWithTitle overloads funnel into the
 * vector version, which refuses while a box is showing and records the refusal. Otherwise it lays
 * out a card with a picture, an optional title, an optional message, a cancel button and zero or
 * more further buttons. AlertState is shared by all calls: setUniqueTag and setEscapeIndex act on
 * the box just shown unless that show was refused. A button click asks the delegate and may close,
 * which clears the state and releases the window on the next run-loop turn.
 */
#include "Classes/TuKaKit/CommonView/TKAlertView.h"

#include <cmath>

#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr float kCardWidth = 280;
const plat::Color kOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);

// The process-wide state of the one alert box.
struct AlertState {
    // True from an accepted show until its box closes.
    bool showing = false;
    // The box on screen; it is the owner that keeps the window alive.
    std::shared_ptr<TKAlertView> window;
    int type = 0;
    // Set when the latest show was refused, so follow-up tag or escape calls leave the other
    // caller's box alone.
    bool lastShowDropped = false;
};
AlertState& state() {
    return *plat::Singleton<AlertState>::instance([] { return std::make_shared<AlertState>(); });
}

// Only looks 4, 5 and 7 have their own pictures; any other type, such as 1 or 3, becomes 2.
int lookOfType(int type) { return type == 4 || type == 5 || type == 7 ? type : 2; }

std::string pictureOfLook(int look) {
    switch (look) {
    case 4: return "alt_redstar";
    case 5: return "alt_setupcommaddr";
    case 7: return "alt_face";
    default: return "alt_style1";
    }
}

plat::ImagePtr buttonBackground(const std::string& name) {
    plat::ImagePtr image = TKGlobal::imageNamed(name);
    if (!image) return nullptr;
    // The left and right caps are half the width, rounded down, and the top cap is 0. For example,
    // a 41-wide image keeps 20 points on each side.
    return safeStretchableImageWithLeftCapWidth(image, static_cast<int>(std::floor(image->size().width / 2)), 0);
}

void setLook(plat::Button& button, const std::string& normal, const std::string& pressed, plat::Color title,
             bool highlightedTitle) {
    button.setBackgroundImage(buttonBackground(normal), plat::control::Normal);
    button.setBackgroundImage(buttonBackground(pressed), plat::control::Highlighted);
    button.setTitleColor(title, plat::control::Normal);
    // Without highlightedTitle, the pressed title colour stays at the button's default.
    if (highlightedTitle) button.setTitleColor(title, plat::control::Highlighted);
}

void setGrayLook(plat::Button& b) { setLook(b, "gray_button_normal", "gray_button_pressed", kOrange, true); }

}  // namespace

TKAlertView::TKAlertView(Passkey, const plat::Rect& frame) : plat::Window(Key{}, frame) {}

TKAlertView::~TKAlertView() = default;

bool TKAlertView::showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                                std::weak_ptr<TKAlertViewDelegate> delegate,
                                const std::optional<std::string>& cancelButton,
                                const std::optional<std::string>& otherButton) {
    // Type 1 maps to the default look 2.
    return showWithTitle(title, message, std::move(delegate), 1, cancelButton, otherButton);
}

bool TKAlertView::showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                                std::weak_ptr<TKAlertViewDelegate> delegate, int type,
                                const std::optional<std::string>& cancelButton,
                                const std::optional<std::string>& otherButton) {
    std::vector<std::string> others;
    // An absent or empty title adds no button.
    if (otherButton && !otherButton->empty()) others.push_back(*otherButton);
    return showWithTitle(title, message, std::move(delegate), type, cancelButton, others);
}

bool TKAlertView::showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                                std::weak_ptr<TKAlertViewDelegate> delegate, int type,
                                const std::optional<std::string>& cancelButton,
                                const std::vector<std::string>& otherButtonTitles) {
    AlertState& s = state();
    // A second box is refused while one is up; the caller gets false.
    if (s.showing) {
        s.lastShowDropped = true;
        return false;
    }
    s.showing = true;
    s.lastShowDropped = false;

    const auto screenW = static_cast<float>(plat::Device::current().screenWidth());
    const auto screenH = static_cast<float>(plat::Device::current().screenHeight());
    // The window starts 20 points down and spans the rest of the screen.
    auto box = std::make_shared<TKAlertView>(Passkey{}, plat::Rect{0, 20, screenW, screenH - 20});
    box->setWindowLevel(plat::Window::LevelAlert);
    box->delegate_ = std::move(delegate);
    s.window = box;

    s.type = lookOfType(type);
    // The 56-point picture at x 112 is centred in the 280 card (112 + 28 = 140).
    auto picture = plat::ImageView::create({112, 33, 56, 56});
    picture->setImage(TKGlobal::imageNamed(pictureOfLook(s.type)));

    auto card = plat::View::create();
    auto line = plat::ImageView::create({0, 0, kCardWidth, 8});
    if (auto tip = TKGlobal::imageNamed("tip_line")) line->setImage(safeStretchableImageWithLeftCapWidth(tip, 10, 0));
    card->addSubview(line);

    const bool hasTitle = hasContent(title);
    if (hasTitle) {
        auto label = plat::Label::create({0, 104, kCardWidth, 30});
        label->setText(title);
        label->setTextAlignment(plat::TextAlignment::Center);
        label->setTextColor(plat::Color::rgb(0xFF, 0x8A, 0x01));
        label->setFont(plat::Font::system(25));
        label->setBackgroundColor(plat::Color::clear());
        card->addSubview(label);
    }
    card->addSubview(picture);

    // Content starts at 94, below the picture.
    float y = 33 + 56 + 5;
    if (hasContent(message)) {
        // Counted as the platform's text helpers count: UTF-16 units.
        const std::size_t length = plat::utf16Length(*message);
        plat::Rect frame;
        float grow;
        // Lengths are bucketed into three label heights. For example, 20 units take the middle
        // bucket: frame y 99, 60 high, and y grows to 154.
        if (length <= 14) {
            frame = {20, y + 5, 240, 30};
            grow = 35;
        } else if (length <= 30) {
            frame = {18, y + 5, 244, 60};
            grow = 60;
        } else {
            frame = {20, y + 5, 240, 80};
            grow = 80;
        }
        // A title sits at y 104, so the message moves 25 down; the card height below still comes
        // from y.
        if (hasTitle) frame = frame.offset(0, 25);
        auto label = plat::Label::create(frame);
        label->setText(message);
        label->setTextColor(plat::Color::fromFloats(139 / 255.0f, 139 / 255.0f, 139 / 255.0f));
        label->setLineBreakMode(plat::LineBreakMode::Clip);
        label->setNumberOfLines(0);
        label->setTextAlignment(plat::TextAlignment::Center);
        label->setBackgroundColor(plat::Color::clear());
        card->addSubview(label);
        y += grow;
    }

    const auto n = static_cast<float>(otherButtonTitles.size());
    const bool column = otherButtonTitles.size() >= 2;
    // Example with no message, y = 94: zero or one further button gives height 185; three give 94
    // + 171 + 86 = 351, with buttons at 109, 166 and 223 and cancel at 280.
    const float height = column ? y + 57 * n + 86 : y + 91;
    const float base = y + 15;
    card->setFrame({0, 0, kCardWidth, height});
    card->setBackgroundColor(plat::Color::rgb(232, 231, 230));
    card->layer().setCornerRadius(9);
    card->setClipsToBounds(true);
    card->setCenter({screenW / 2, (screenH - 20) / 2});

    const bool firstHasContent = !otherButtonTitles.empty() && hasContent(otherButtonTitles.front());
    auto cancel = plat::Button::create(plat::ButtonType::Custom);
    const bool cancelTitled = cancelButton && !cancelButton->empty();
    cancel->setTitle(cancelTitled ? *cancelButton : std::string("确定"), plat::control::Normal);
    // In a row, cancel sits at x 150 with the further button at 150 - 100 - 20 = 30; alone it sits
    // at 90, centred.
    plat::Rect cancelFrame{firstHasContent ? 150.0f : 90.0f, height - 66, 100, 41};
    if (s.type == 7) {
        setLook(*cancel, "common_button_normal", "common_button_press", plat::Color::white(), true);
        // The wide button only when it is alone in its row: beside a further button it would
        // push that button off the card.
        if (!firstHasContent) cancelFrame = {40, height - 66, 200, 41};
    } else {
        setGrayLook(*cancel);
    }
    // In column mode, cancel goes below all the further buttons.
    if (column) cancelFrame = {45, base + 57 * n, 190, 41};
    cancel->setFrame(cancelFrame);
    cancel->addTarget(box, &TKAlertView::cancelClicked, plat::control::TouchUpInside);
    card->addSubview(cancel);
    // A box that tells nobody only closes; one that tells its caller waits until the caller
    // names the button that backs out.
    if (!box->delegate_.lock()) box->setEscapeControl(cancel);

    if (firstHasContent) {
        auto first = plat::Button::create(plat::ButtonType::Custom);
        first->setTitle(otherButtonTitles.front(), plat::control::Normal);
        // Tags give the index passed to the delegate: cancel is 0, the first further button 1, and
        // the rest i + 1.
        first->setTag(1);
        setLook(*first, "common_button_normal", "common_button_press", plat::Color::white(), false);
        first->setFrame(column ? plat::Rect{45, base, 190, 41}
                               : plat::Rect{cancelFrame.x() - cancelFrame.width() - 20, cancelFrame.y(), 100, 41});
        first->addTarget(box, &TKAlertView::otherBtnClicked, plat::control::TouchUpInside);
        card->addSubview(first);
    }
    // Only column mode (two or more titles) adds buttons beyond the first.
    for (std::size_t i = 1; column && i < otherButtonTitles.size(); ++i) {
        auto button = plat::Button::create(plat::ButtonType::Custom);
        button->setTitle(otherButtonTitles[i], plat::control::Normal);
        button->setTag(static_cast<int>(i) + 1);
        setGrayLook(*button);
        button->setFrame({45, base + 57 * static_cast<float>(i), 190, 41});
        button->addTarget(box, &TKAlertView::otherBtnClicked, plat::control::TouchUpInside);
        card->addSubview(button);
    }

    box->addSubview(card);
    box->setBackgroundColor(plat::Color::black().withAlpha(0.1f));
    box->makeKeyAndVisible();
    plat::ViewAnimation::transition(box, 0.2, plat::animation::TransitionNone,
                                    [box] { box->setBackgroundColor(plat::Color::black().withAlpha(0.5f)); });
    return true;
}

void TKAlertView::setUniqueTag(int tag) {
    AlertState& s = state();
    if (s.lastShowDropped || !s.window) return;
    s.window->setTag(tag);
}

void TKAlertView::setEscapeIndex(int index) {
    AlertState& s = state();
    if (s.lastShowDropped || !s.window) return;
    std::shared_ptr<plat::Button> found;
    // Depth-first search for the first Button tagged index; a button's own subviews are not
    // searched, and found stops the scan.
    const auto search = [&](const auto& self, const plat::ViewPtr& view) -> void {
        for (const auto& sub : view->subviews()) {
            if (found) return;
            if (auto button = std::dynamic_pointer_cast<plat::Button>(sub); button && button->tag() == index)
                found = button;
            else
                self(self, sub);
        }
    };
    search(search, s.window);
    // If no button matches, found is null and that is what is set.
    s.window->setEscapeControl(found);
}

bool TKAlertView::isShow() { return state().showing; }

std::shared_ptr<TKAlertView> TKAlertView::current() { return state().window; }

// 0 when nothing is showing, whatever the last look was.
int TKAlertView::storedType() { return state().showing ? state().type : 0; }

bool TKAlertView::hasContent(const std::optional<std::string>& text) {
    if (!text) return false;
    // Only spaces and tabs count as blank; a newline counts as content.
    return text->find_first_not_of(" \t") != std::string::npos;
}

void TKAlertView::showStandard(const std::string& message) {
    // The empty title shows no title label, and with no delegate the cancel button becomes the
    // escape control.
    showWithTitle(std::string(), message, {}, std::string("确定"), std::nullopt);
}

void TKAlertView::showGPSError() {
    // The text depends on whether location services are on, then on the system version.
    if (LocationService::sharedInstance()->locationServicesEnabled())
        showStandard("似乎不知道您的位置，请稍等再试试看~");
    else if (plat::Device::current().systemVersionNumber() < 6.0)
        showStandard("定位服务没有开启，请在“设置>定位服务”中允许途卡打车访问，以便打到最近的车～");
    else
        showStandard("定位服务没有开启，请在“设置>隐私>定位服务”中允许途卡打车访问，以便打到最近的车～");
}

void TKAlertView::showOutOfServiceError() { showStandard("不在服务范围内，途卡会努力开拓~"); }

void TKAlertView::showEmptyResultError(const void*) { showStandard("系统忙碌中"); }

std::optional<bool> TKAlertView::tellDelegate(int index) {
    auto d = delegate_.lock();
    if (!d) return std::nullopt;
    // alertView's answer wins when it gives one; otherwise alertViewClickedIndex decides. nullopt
    // means there is no delegate.
    if (auto answer = d->alertView(*this, index)) return answer;
    return d->alertViewClickedIndex(index);
}

void TKAlertView::cancelClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    // Cancel closes whatever the delegate answers.
    tellDelegate(0);
    close();
}

void TKAlertView::otherBtnClicked(plat::Control& sender) {
    TKSoundHook::play("sfx_click");
    // The index comes from the sender's tag when it is a Button, otherwise it is 1.
    const int index = dynamic_cast<plat::Button*>(&sender) ? sender.tag() : 1;
    const std::optional<bool> answer = tellDelegate(index);
    // The box closes when there is no delegate or the delegate answers true; false keeps it open.
    if (!answer || *answer) close();
}

void TKAlertView::close() {
    AlertState& s = state();
    // A box that is no longer current cannot clear the state of a newer one.
    if (s.window.get() != this) return;
    auto self = std::move(s.window);
    s.window.reset();
    s.showing = false;
    // The box is hidden at once, though the object lives until the posted task runs.
    setHidden(true);
    // Released once the touch that closed it has run its course.
    plat::RunLoop::main().post([self]() mutable { self.reset(); });
}

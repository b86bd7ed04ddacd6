// The Escape key backs out of the front-most thing only, and only by the way back it names:
// a prompt's escape answer, an alert's escape button (its cancel button unless another is
// named), a sheet's cancel button, a box window's escape control. The address book's question
// names none: Escape neither allows nor refuses.
#include <gtest/gtest.h>

#include "platform/device/AddressBook.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/EscapeKey.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;

namespace {

class Heard : public AlertViewDelegate, public ActionSheetDelegate {
public:
    void alertViewClickedButton(AlertView&, int index) override { calls.push_back("alert " + std::to_string(index)); }
    void actionSheetClickedButton(ActionSheet&, int index) override {
        calls.push_back("sheet " + std::to_string(index));
    }
    std::vector<std::string> calls;
};

using EscapeKeyTest = tuka::test::UiTest;

TEST_F(EscapeKeyTest, BacksOutOfTheFrontThingByItsNamedWayOnly) {
    auto heard = std::make_shared<Heard>();
    auto screen = Window::create();
    screen->makeKeyAndVisible();
    auto box = Window::create();
    box->setWindowLevel(Window::LevelAlert);
    auto back = Button::create(ButtonType::Custom, {40, 200, 100, 40});
    back->addAction([&](Control&, const Event*) { heard->calls.push_back("box"); }, control::TouchUpInside);
    box->addSubview(back);
    box->makeKeyAndVisible();
    EXPECT_FALSE(EscapeKey::press());  // the box names no way back
    box->setEscapeControl(back);

    // An alert in front of the box: its escape button, not the box's.
    auto alert = AlertView::create("途卡打车", "半小时后出发", heard, "查看", {"知道了"});
    alert->setEscapeButtonIndex(1);
    alert->show();
    auto sheet = ActionSheet::create("分享到微信", heard, "取消", std::nullopt, {"好友"});
    sheet->showInView(screen);
    std::vector<std::string> answers;
    auto prompt = OutsidePrompt::create("chatapp.pay", "微信支付", Color::rgb(0, 0, 0), "确认支付", {},
                                        {{"pay", "立即支付"}, {"back", "返回"}},
                                        [&](const std::string& a) { answers.push_back(a); });
    prompt->show();
    EXPECT_FALSE(EscapeKey::press());  // a prompt without an escape answer stays up, and in front
    EXPECT_TRUE(answers.empty());
    prompt->setEscapeAnswer("back");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(EscapeKey::press());
    EXPECT_EQ(answers, std::vector<std::string>{"back"});
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"alert 1", "sheet 1", "box"}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(sheet->isVisible());

    // An alert with neither a cancel button nor a named one stays up.
    auto bare = AlertView::create("提示", "", heard, std::nullopt, {"好"});
    bare->show();
    EXPECT_EQ(bare->escapeButtonIndex(), -1);
    EXPECT_FALSE(EscapeKey::press());
    EXPECT_TRUE(bare->isVisible());
}

TEST_F(EscapeKeyTest, TheAddressBookQuestionIsNeitherAllowedNorRefused) {
    std::vector<bool> granted;
    AddressBook::shared().setSourceFile(root() + "/contacts.vcf");  // access not yet asked
    AddressBook::shared().requestAccess([&](bool g) { granted.push_back(g); });
    runUntilIdle();
    ASSERT_NE(OutsidePrompt::frontmost(), nullptr);
    EXPECT_FALSE(EscapeKey::press());
    runUntilIdle();
    EXPECT_NE(OutsidePrompt::frontmost(), nullptr);
    EXPECT_TRUE(granted.empty());
}

}  // namespace

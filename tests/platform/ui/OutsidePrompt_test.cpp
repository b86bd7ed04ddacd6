// Outside prompts: the client is inactive while one shows, a scripted answer comes on the run
// loop (never inside show), and the drawn choices stay on the screen apart from each other
// however long the details are. The microblog sign-in is written to
// docs/example-outside-prompt.png (with TUKA_DOCS_DIR set) for a person to look at.
#include <gtest/gtest.h>

#include "platform/foundation/File.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;

namespace {

class OutsidePromptTest : public tuka::test::UiTest {
protected:
    static std::shared_ptr<OutsidePrompt> prompt(std::vector<std::string> lines, std::vector<std::string>* heard) {
        return OutsidePrompt::create("microblog.login", "新浪微博", Color::rgb(230, 22, 45), "授权登录", std::move(lines),
                                     {{"allow", "授权"}, {"cancel", "取消"}},
                                     [heard](const std::string& a) { heard->push_back(a); });
    }
};

TEST_F(OutsidePromptTest, TheClientIsInactiveWhileAPromptShows) {
    Application::shared().launch(std::make_shared<ApplicationDelegate>());
    std::vector<std::string> heard;
    SdkAnswers::shared().set("microblog.login", {"cancel", "allow"});
    auto first = prompt({"途卡打车 请求使用你的账号"}, &heard);
    first->show();
    EXPECT_TRUE(heard.empty());  // the script answers on the run loop
    EXPECT_EQ(Application::shared().state(), ApplicationState::Inactive);
    runUntilIdle();
    auto second = prompt({}, &heard);
    second->show();
    runUntilIdle();
    auto third = prompt({}, &heard);
    third->show();
    runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"cancel", "allow", "allow"}));  // the last answer stays
    EXPECT_EQ(Application::shared().state(), ApplicationState::Active);
    EXPECT_TRUE(OutsidePrompt::visiblePrompts().empty());
}

TEST_F(OutsidePromptTest, ChoicesStayOnTheScreenApartFromEachOther) {
    auto window = Window::create();
    window->setBackgroundColor(Color::rgb(238, 240, 240));
    window->makeKeyAndVisible();
    std::vector<std::string> heard;
    const std::vector<std::vector<std::string>> cases = {
        {"途卡打车 请求使用你的账号", "· 获得你的昵称、头像和好友关系", "· 分享内容到你的微博"},
        {std::string(10000, 'w'), std::string(3000, 'x')},
    };
    for (const auto& lines : cases) {
        OutsidePrompt::dismissAll();
        auto p = prompt(lines, &heard);
        p->show();
        const auto frames = render::promptButtonFrames(*p);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_GE(frames[0].y(), 0);
        EXPECT_LE(frames[1].maxY(), 568);
        EXPECT_LE(frames[0].maxY(), frames[1].y());
    }
    OutsidePrompt::dismissAll();
    prompt(cases[0], &heard)->show();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    ASSERT_TRUE(render::writeScreenPng(dir + "/example-outside-prompt.png", 2));
}

}  // namespace

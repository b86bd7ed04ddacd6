// The passenger guide: fetched without blocking, shown with the API address as base, its
// failure shown for 2 s, and a reply for a closed screen dropped.
#include "Classes/MoreModules/SettingModule/TKUserRaidersViewController.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "SettingScreenFixture.h"

namespace tuka::test {
namespace {

using GuideTest = SettingScreenFixture;

// A 0.2-s delay on the notice request holds the reply back, so the screen can be checked as pushed
// with its HUD up before any page arrives.
TEST_F(GuideTest, LoadsTheNoticePage) {
    server.setDelay("p_getnotice", 0.2);
    auto guide = open(TKUserRaidersViewController::create());
    // The screen is up and waiting while the page comes.
    EXPECT_EQ(nav->topViewController(), guide);
    EXPECT_TRUE(UiDriver::hud());
    // Both the request and the main run loop must drain before the page is in the web view and the
    // HUD is expected to be gone.
    settle();
    UiDriver::runUntilIdle();
    EXPECT_NE(guide->webView()->html().find("乘客指南"), std::string::npos);
    // The page is loaded with the API root as its base address rather than the notice request's
    // own address.
    EXPECT_EQ(guide->webView()->request().url, TKApiAccess::rootURL());
    EXPECT_EQ(UiDriver::hud(), nullptr);
    const auto requests = server.requests("p_getnotice");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("notice"), std::optional<std::string>("notice1"));
}

// Each case breaks a different step: the request gets a 500, the connection finds no server, or
// the web view's load fails through the responder; all three must end in the same HUD text with an
// empty page.
TEST_F(GuideTest, FailuresShowTheTextForTwoSeconds) {
    struct Case {
        const char* name;
        std::function<void(dev::DevServer&)> script;
    };
    const Case cases[] = {
        {"server error", [](dev::DevServer& s) { s.setStatus("p_getnotice", 500, "busy"); }},
        {"no server", [](dev::DevServer& s) { s.stop(); }},
        {"page does not load",
         [](dev::DevServer&) {
             plat::WebView::setLoadResponder([](const plat::UrlRequest&) {
                 return plat::WebLoadOutcome{plat::WebLoadOutcome::Kind::Fail, "bad page", ""};
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(server);
        auto guide = open(TKUserRaidersViewController::create());
        settle();
        UiDriver::runUntilIdle();
        EXPECT_EQ(UiDriver::hudText(), "网络连接失败");
        EXPECT_TRUE(guide->webView()->html().empty());
        // 2.5 s is past the 2-s display of the failure text, so the HUD must be gone by then.
        UiDriver::advance(2.5);
        EXPECT_EQ(UiDriver::hud(), nullptr);
        nav->popViewController(false);
        UiDriver::runUntilIdle();
        // The responder is set through a static call, so it is cleared here to keep the failing
        // load out of the next case.
        plat::WebView::setLoadResponder({});
    }
}

// Dropping the last strong reference after the pop must destroy the screen while its delayed
// request is still out; the late reply then shows no HUD and leaves the root on top.
TEST_F(GuideTest, AReplyForAClosedScreenIsDropped) {
    server.setDelay("p_getnotice", 0.3);
    auto guide = open(TKUserRaidersViewController::create());
    std::weak_ptr<TKUserRaidersViewController> gone = guide;
    nav->popViewController(false);
    UiDriver::runUntilIdle();
    guide.reset();
    EXPECT_TRUE(gone.expired());
    settle();
    UiDriver::advance(1);
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_EQ(nav->topViewController(), root);
}

}  // namespace
}  // namespace tuka::test

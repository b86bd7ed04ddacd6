// About and the screens it reaches: the terms from the bundle, the launch guide shown again,
// and the contact text with its call link.
#include "Classes/Model/NodeModel/TKCompanyModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/SettingModule/TKAboutViewController.h"
#include "Classes/MoreModules/SettingModule/TKContactUsViewController.h"
#include "Classes/MoreModules/SettingModule/TKServerTermViewController.h"
#include "Classes/TuKaKit/CommonView/DLImageCacheMgr.h"
#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"
#include "SettingScreenFixture.h"
#include "platform/foundation/Bundle.h"

#include <algorithm>

namespace tuka::test {
namespace {

// Saves the global configuration in SetUp and restores it in TearDown, because setCompany replaces
// it with a new config that holds only a company.
class AboutTest : public SettingScreenFixture {
protected:
    void SetUp() override {
        SettingScreenFixture::SetUp();
        savedConfig = TKGlobalSetting::sharedInstance()->configModel();
    }
    void TearDown() override {
        // Dismisses the guide, if it is still presented, before the about screen is released.
        if (about && about->lavc()) about->lavc()->dismissViewController(false);
        about.reset();
        TKGlobalSetting::sharedInstance()->setConfigModel(savedConfig);
        SettingScreenFixture::TearDown();
    }
    // Taps a row of section 0 and advances 0.6 s so the resulting push or presentation finishes; a
    // missed row fails the test.
    void selectRow(int row) {
        ASSERT_TRUE(UiDriver::tapRow(*about->tableView(), {0, row}));
        UiDriver::advance(0.6);
    }
    void setCompany(const std::string& text, const std::string& phone) {
        auto config = std::make_shared<TKConfigModel>();
        auto company = std::make_shared<TKCompanyModel>();
        company->setCompanyText(text);
        company->setPhone(phone);
        config->setCompanyModel(company);
        TKGlobalSetting::sharedInstance()->setConfigModel(config);
    }

    std::shared_ptr<TKConfigModel> savedConfig;
    std::shared_ptr<TKAboutViewController> about;
};

TEST_F(AboutTest, RowsReachTheTermsTheGuideAndTheContact) {
    about = open(TKAboutViewController::create());
    // The header is the product name followed by the bundle's short version, so the check follows
    // whatever version the bundle reports.
    EXPECT_TRUE(UiDriver::findByText("途卡打车 " + plat::Bundle::main().shortVersion()));

    selectRow(0);
    auto terms = std::dynamic_pointer_cast<TKServerTermViewController>(nav->topViewController());
    ASSERT_TRUE(terms);
    // rfind starting at position 0 can only match at the start, so this checks that the text
    // begins with the terms' title.
    EXPECT_EQ(terms->textView()->text().rfind("途卡打车服务条款", 0), 0u);
    EXPECT_FALSE(terms->textView()->isEditable());
    nav->popViewController(false);
    UiDriver::runUntilIdle();
    // Coming back from the terms must leave no row selected.
    EXPECT_EQ(about->tableView()->indexPathForSelectedRow(), std::nullopt);

    selectRow(2);
    EXPECT_TRUE(std::dynamic_pointer_cast<TKContactUsViewController>(nav->topViewController()));
    nav->popViewController(false);
    UiDriver::runUntilIdle();

    // The version introduction: the guide shows until it closes itself.
    selectRow(1);
    // lavc holds the guide only while it is shown; once the guide skips itself, the about screen
    // must drop it and nothing may remain presented.
    auto guide = about->lavc();
    ASSERT_TRUE(guide);
    EXPECT_EQ(nav->presentedViewController(), guide);
    guide->skipGuide();
    UiDriver::advance(1.0);
    EXPECT_EQ(about->lavc(), nullptr);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(nav->topViewController(), about);
    // Expects at least one click for each of the three rows tapped.
    EXPECT_GE(std::count(sounds->begin(), sounds->end(), "sfx_click"), 3);
}

TEST_F(AboutTest, ContactPhoneBecomesACallLinkOnlyWhereCallsCanBeMade) {
    // The text holds the number twice, once with dashes and once without; each case lists the
    // expected link URLs in order.
    const std::string text = "途卡科技\n地址:北京市海淀区\n网址:www.tuka.example\n电话:400-810-8888\n备用:4008108888";
    struct Case {
        const char* name;
        std::string phone;
        bool canCall;
        std::vector<std::string> links;
    };
    // The web address becomes an http link and a matching phone becomes telprompt with digits
    // only, and only once. A phone absent from the text, or no tel support, leaves just the web
    // link.
    const Case cases[] = {
        {"a phone", "400-810-8888", true, {"http://www.tuka.example", "telprompt://4008108888"}},
        {"cannot call", "400-810-8888", false, {"http://www.tuka.example"}},
        {"number not in the text", "010-1234567", true, {"http://www.tuka.example"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCompany(text, c.phone);
        // Sets whether tel URLs can be opened; the second case turns this off and expects no call
        // link.
        plat::Application::shared().setCanOpenScheme("tel", c.canCall);
        auto contact = open(TKContactUsViewController::create());
        std::vector<std::string> urls;
        for (const auto& link : contact->label()->links()) urls.push_back(link.url);
        EXPECT_EQ(urls, c.links);
        // Links are added without changing the label's text, which must equal the company text.
        EXPECT_EQ(contact->label()->text(), text);
        nav->popViewController(false);
        UiDriver::runUntilIdle();
    }
}

TEST_F(AboutTest, TappingTheCallLinkOpensIt) {
    setCompany("客服电话:400-810-8888，欢迎来电", "400-810-8888");
    auto contact = open(TKContactUsViewController::create());
    auto label = contact->label();
    ASSERT_EQ(label->links().size(), 1u);
    // A point inside the number's characters.
    const std::string& t = label->text();
    // find returns a byte index into the UTF-8 text, which is compared with the link's from and to
    // as the same kind of index.
    const auto at = t.find("810");
    plat::Point inside{-1, -1};
    // Steps along y = 8 in 2-point increments up to x = 280 until linkAt returns a link whose
    // range covers that index; inside stays at -1 if none does.
    for (float x = 0; x < 280 && inside.x < 0; x += 2)
        if (auto l = label->linkAt({x, 8}); l && l->from <= at && at < l->to) inside = {x, 8};
    ASSERT_GE(inside.x, 0);
    UiDriver::tap(UiDriver::screenPoint(*label, inside));
    EXPECT_EQ(plat::Application::shared().openedURLs(), std::vector<std::string>{"telprompt://4008108888"});
    // Outside any link nothing opens.
    UiDriver::tap(UiDriver::screenPoint(*label, {2, 8}));
    EXPECT_EQ(plat::Application::shared().openedURLs().size(), 1u);
}

// docs/example-about.png with TUKA_DOCS_DIR set.
TEST_F(AboutTest, AboutIsDrawn) {
    about = open(TKAboutViewController::create());
    // Another 0.5 s after open lets remaining animation end before the render.
    UiDriver::advance(0.5);
    writeDocs("example-about.png");
}

}  // namespace
}  // namespace tuka::test

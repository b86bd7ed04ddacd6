// The common-address screen against the dev server: choosing home and company through the
// picker, the geocoding of an address without a coordinate, the uploads, the server's list and
// errors, the way back in both presentations, and the addresses read back after a restart.
#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressCell.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "DevServer.h"
#include "app/installServices.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/NavigationController.h"
#include "support/PumpUntil.h"
#include "support/UiDriver.h"

namespace {

using tuka::dev::World;
using tuka::test::UiDriver;

constexpr const char* kPhone = "13800138077";

class CommonAddressTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        useServer();
        logIn();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        host = std::make_shared<plat::ViewController>();
        window->setRootViewController(host);
    }
    void TearDown() override {
        closeAlert();
        PromptCenter::sharedInstance()->removeAllPrompt();
        UiTest::TearDown();
        screen.reset();
        nav.reset();
        host.reset();
        window.reset();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setCommonAddressModel(nullptr);
        setting->savePassengerToken(std::nullopt);
        LocationService::sharedInstance()->setCoor({});
        settle();
        server.stop();
    }

    void useServer() {
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setConfigModel(TKConfigModel::parseDataFromJson(
            plat::Value{{"errno", 0}, {"city", plat::Value::array({plat::Value{{"c_id", "1"}, {"c_name", "北京市"}}})}}));
        setting->setCurrentCity("北京市");
        LocationService::sharedInstance()->setCoor({39.9087, 116.3975});
    }
    void logIn() {
        server.withWorld([&](World& world) { token = world.issueToken(kPhone); });
        TKGlobalSetting::sharedInstance()->savePassengerToken(token);
    }

    // Opened as the home container's prompt opens it (modal) or as the settings push it.
    void open(bool modal) {
        screen = TKCommonAddressViewController::create();
        if (modal) {
            nav = TKNavViewController::create(screen);
            host->presentViewController(nav, false);
        } else {
            nav = TKNavViewController::create(std::make_shared<plat::ViewController>());
            host->presentViewController(nav, false);
            nav->pushViewController(screen, false);
        }
        advance(0.5);
        settle();
        UiDriver::layout();
    }

    static void settle() {
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }
    static void closeAlert() {
        for (int i = 0; i < 3 && TKAlertView::isShow(); ++i) {
            auto sender = plat::Button::create();
            TKAlertView::current()->cancelClicked(*sender);
            advance(1);
        }
    }

    std::shared_ptr<TKCommonAddressCell> cell(int row) {
        auto& table = *screen->tableView();
        return std::dynamic_pointer_cast<TKCommonAddressCell>(screen->tableViewCellForRow(table, {0, row}));
    }
    // Opens the picker from a row, its first replies in and its cross-dissolve over.
    std::shared_ptr<TKPOIView> choose(int row) {
        EXPECT_TRUE(UiDriver::tapRow(*screen->tableView(), {0, row}));
        settle();
        advance(TKCommonAddressViewController::kPickerTransition);
        UiDriver::layout();
        return screen->poiView();
    }
    // Types a text into the picker and searches it.
    void typeAndSearch(const std::string& text) {
        auto picker = screen->poiView();
        picker->tfAddr()->becomeFirstResponder();
        UiDriver::typeText(text);
        settle();
        UiDriver::tap(*picker->confirmButton());
        settle();
    }
    static std::shared_ptr<TKAddressModel> saved(const char* tag) {
        auto list = TKGlobalSetting::sharedInstance()->commonAddressModel();
        return list ? list->getNameByTag(std::string(tag)) : nullptr;
    }
    std::vector<tuka::dev::RecordedRequest> uploads() const { return server.requests("p_editaddr"); }
    static std::string param(const tuka::dev::RecordedRequest& r, const char* name) {
        return r.param(name).value_or("<absent>");
    }
    nlohmann::json serverAddress(const std::string& name) {
        nlohmann::json entry;
        server.withWorld([&](World& world) {
            auto& mine = world.commonAddresses[kPhone];
            if (auto it = mine.find(name); it != mine.end()) entry = it->second;
        });
        return entry;
    }
    static std::shared_ptr<TKAddrRecommendModel> candidate(const char* name, const char* address, const char* lat,
                                                           const char* lng) {
        auto model = std::make_shared<TKAddrRecommendModel>();
        model->setName(std::string(name));
        model->setAddress(std::string(address));
        model->setLat(std::string(lat));
        model->setLng(std::string(lng));
        model->setUid(std::string("uid-") + name);
        model->setCotype(1);
        return model;
    }

    tuka::dev::DevServer server;
    std::string token;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::ViewController> host;
    std::shared_ptr<plat::NavigationController> nav;
    std::shared_ptr<TKCommonAddressViewController> screen;
};

}  // namespace

// The main road: an empty screen asks the server for the list; home is a search result with
// its coordinate (saved and uploaded at once), company a typed text the server's place search
// geocodes first; both are kept across a restart with the same sandbox.
TEST_F(CommonAddressTest, HomeAndCompanyChosenSavedAndReadBackAfterARestart) {
    open(true);
    EXPECT_EQ(screen->navigationItem().title(), "常用地址");
    ASSERT_EQ(server.requests("p_getaddrlist").size(), 1u);
    EXPECT_EQ(param(server.requests("p_getaddrlist")[0], "token"), token);
    EXPECT_FALSE(cell(0)->hasModel());
    EXPECT_EQ(cell(0)->titeLabel()->text(), std::optional<std::string>("输入家庭住址"));
    EXPECT_EQ(cell(1)->titeLabel()->text(), std::optional<std::string>("输入公司地址"));

    // Home: the picker covers the bar too, and the table fades out under it.
    auto picker = choose(0);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->superview(), nav->view());
    EXPECT_EQ(picker->apiAddressRecommendType(), TKPOIView::kTypeHome);
    EXPECT_EQ(screen->tableView()->alpha(), 0.0f);
    typeAndSearch("国贸");
    ASSERT_GE(picker->tableView()->numberOfRowsInSection(TKPOIView::kSectionResult), 1);
    ASSERT_TRUE(UiDriver::tapRow(*picker->tableView(), {TKPOIView::kSectionResult, 0}));
    // Stored and uploaded at once; the picker goes away in 0.4 s.
    ASSERT_TRUE(saved("家"));
    EXPECT_EQ(saved("家")->addr(), std::optional<std::string>("北京市朝阳区建国门外大街1号"));
    settle();
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(param(uploads()[0], "name"), "家");
    EXPECT_EQ(param(uploads()[0], "displayname"), "国贸");
    EXPECT_EQ(param(uploads()[0], "lat"), "39.909000");
    EXPECT_EQ(param(uploads()[0], "uid"), "bj-0006");
    EXPECT_TRUE(server.requests("p_placesearch").size() == 1u) << "no geocoding for an address with a coordinate";
    advance(TKCommonAddressViewController::kPickerTransition);
    EXPECT_EQ(picker->superview(), nullptr);
    EXPECT_EQ(screen->tableView()->alpha(), 1.0f);
    EXPECT_TRUE(cell(0)->hasModel());
    EXPECT_EQ(cell(0)->titeLabel()->text(), std::optional<std::string>("家"));
    EXPECT_EQ(cell(0)->detailLabel()->text(), std::optional<std::string>("北京市朝阳区建国门外大街1号"));
    EXPECT_EQ(UiDriver::imageName(cell(0)->iconImageView()->image()), "icon_home_orange");

    // Company: a typed text confirmed as it stands has no coordinate; it is stored at once,
    // shown in its row and goes up only with the geocoder's answer.
    picker = choose(1);
    typeAndSearch("北京南站");
    ASSERT_EQ(picker->confirmButton()->tag(), TKPOIView::kConfirmTypeConfirm);
    UiDriver::tap(*picker->confirmButton());
    ASSERT_TRUE(saved("公司"));
    EXPECT_EQ(saved("公司")->lat(), 0.0f);
    advance(TKCommonAddressViewController::kPickerTransition);
    EXPECT_EQ(cell(1)->detailLabel()->text(), std::optional<std::string>("北京南站"));
    settle();
    // The geocoder's answer may come while the picker closes; either way one upload, with it.
    ASSERT_EQ(uploads().size(), 2u);
    const auto geocoding = server.requests("p_placesearch").back();
    EXPECT_EQ(param(geocoding, "query"), "北京南站");
    EXPECT_EQ(param(geocoding, "filter"), "0");
    EXPECT_EQ(param(uploads()[1], "name"), "公司");
    EXPECT_EQ(param(uploads()[1], "lat"), "39.865200");
    EXPECT_EQ(param(uploads()[1], "lng"), "116.378700");
    EXPECT_FLOAT_EQ(saved("公司")->lat(), 39.8652f);
    EXPECT_EQ(serverAddress("公司").value("addr", ""), "北京南站");

    // A restart: fresh services over the same sandbox find both, coordinates and all.
    screen.reset();
    nav.reset();
    host.reset();
    window.reset();
    plat::Services::reset();
    plat::Sandbox::setRoot(root());
    plat::Clock::useVirtual();
    plat::RunLoop::main().adoptCurrentThread();
    installServices();
    useServer();
    auto list = TKGlobalSetting::sharedInstance()->commonAddressModel();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->list().size(), 2u);
    ASSERT_TRUE(saved("家"));
    EXPECT_EQ(saved("家")->displayName(), std::optional<std::string>("国贸"));
    EXPECT_FLOAT_EQ(saved("家")->lng(), 116.4588f);
    ASSERT_TRUE(saved("公司"));
    EXPECT_FLOAT_EQ(saved("公司")->lng(), 116.3787f);
}

// What a pick uploads, now and after the geocoder's answer, by the candidate's coordinate.
TEST_F(CommonAddressTest, APickUploadsByItsCoordinate) {
    struct Case {
        const char* name;
        const char* address;
        const char* lat;
        const char* lng;
        std::size_t uploadsAtOnce, geocodings, uploadsInAll;
        const char* lastLat;  // of the last upload
    } cases[] = {
        {"both valid", "北京市东城区王府井大街", "39.9142", "116.4104", 1, 0, 1, "39.914200"},
        {"both zero, found", "北京市东城区东长安街", "0", "0", 0, 1, 1, "39.908722"},
        {"only the latitude", "北京市海淀区中关村大街27号", "39.9834", "0", 1, 1, 2, "39.983398"},
        {"both zero, not found", "火星路1号", "", "", 0, 1, 1, "0.000000"},
    };
    open(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        screen->poiView(*screen->poiView(), candidate(c.name, c.address, c.lat, c.lng), TKPOIView::kTypeHome);
        ASSERT_TRUE(saved("家"));
        EXPECT_EQ(saved("家")->addr(), std::optional<std::string>(c.address));
        plat::HttpClient::shared().waitUntilIdle();
        EXPECT_EQ(server.requests("p_placesearch").size(), c.geocodings);
        const auto early = uploads().size();
        settle();
        EXPECT_LE(early, c.uploadsAtOnce);
        ASSERT_EQ(uploads().size(), c.uploadsInAll);
        EXPECT_EQ(param(uploads().back(), "lat"), c.lastLat);
        EXPECT_EQ(param(uploads().back(), "name"), "家");
        EXPECT_EQ(param(uploads().back(), "addr"), c.address);
        advance(TKCommonAddressViewController::kPickerTransition);
    }
    // One entry per tag, whatever was picked before.
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->commonAddressModel()->list().size(), 1u);
    // A candidate without an address text changes nothing.
    server.clearRequests();
    screen->poiView(*screen->poiView(), candidate("空", "", "39.9", "116.4"), TKPOIView::kTypeCompany);
    settle();
    EXPECT_FALSE(saved("公司"));
    EXPECT_TRUE(uploads().empty());
}

// Picking a company address while one exists replaces it, on the screen and on the server.
TEST_F(CommonAddressTest, ANewCompanyAddressReplacesTheOldOne) {
    open(false);
    screen->poiView(*screen->poiView(), candidate("国贸", "北京市朝阳区建国门外大街1号", "39.909", "116.4588"),
                    TKPOIView::kTypeCompany);
    settle();
    screen->poiView(*screen->poiView(), candidate("三里屯", "北京市朝阳区三里屯路19号", "39.9325", "116.4547"),
                    TKPOIView::kTypeCompany);
    settle();
    auto list = TKGlobalSetting::sharedInstance()->commonAddressModel();
    ASSERT_EQ(list->list().size(), 1u);
    EXPECT_EQ(saved("公司")->displayName(), std::optional<std::string>("三里屯"));
    EXPECT_EQ(cell(1)->detailLabel()->text(), std::optional<std::string>("北京市朝阳区三里屯路19号"));
    EXPECT_EQ(serverAddress("公司").value("displayname", ""), "三里屯");
    // What the device keeps is the same.
    auto stored = TKAddressListModel::readDataFromUserDefault();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->list().size(), 1u);
    EXPECT_EQ(stored->list()[0]->displayName(), std::optional<std::string>("三里屯"));
}

// The server's list fills a row missing here, and a local address the server lacks goes up.
TEST_F(CommonAddressTest, TheServersListIsMergedIntoTheRows) {
    server.withWorld([](World& world) {
        world.commonAddresses[kPhone]["公司"] = {{"name", "公司"}, {"displayname", "中关村"},
                                                 {"addr", "北京市海淀区中关村大街27号"}, {"lat", "39.9834"},
                                                 {"lng", "116.3165"}, {"cotype", 1}, {"uid", "bj-0008"},
                                                 {"cityid", "1"}};
    });
    auto local = std::make_shared<TKAddressListModel>();
    auto home = std::make_shared<TKAddressModel>();
    home->setTag(std::string("家"));
    home->setName(std::string("家"));
    home->setDisplayName(std::string("王府井"));
    home->setAddr(std::string("北京市东城区王府井大街"));
    local->list().push_back(home);
    TKGlobalSetting::sharedInstance()->setCommonAddressModel(local);
    open(false);
    EXPECT_TRUE(cell(0)->hasModel());
    ASSERT_TRUE(cell(1)->hasModel());
    EXPECT_EQ(cell(1)->detailLabel()->text(), std::optional<std::string>("北京市海淀区中关村大街27号"));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(param(uploads()[0], "name"), "家");
}

// Upload errors show the server's message once: a second error while the box shows is only
// logged; after the box is closed the next error shows again. A server out of reach stays quiet.
TEST_F(CommonAddressTest, UploadErrorsNeverStack) {
    open(false);
    server.setErrno("p_editaddr", 1010, "地址保存失败");
    auto pick = [&](const char* name) {
        screen->poiView(*screen->poiView(), candidate(name, name, "39.9", "116.4"), TKPOIView::kTypeHome);
        settle();
        advance(TKCommonAddressViewController::kPickerTransition);
    };
    pick("甲地");
    ASSERT_TRUE(TKAlertView::isShow());
    EXPECT_TRUE(screen->showDialog());
    EXPECT_TRUE(UiDriver::findByText("地址保存失败"));
    pick("乙地");
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_TRUE(screen->showDialog());
    advance(0.3);
    ASSERT_TRUE(UiDriver::tapText("确定"));
    advance(1);
    EXPECT_FALSE(screen->showDialog());
    EXPECT_FALSE(TKAlertView::isShow());
    pick("丙地");
    EXPECT_TRUE(TKAlertView::isShow());
    closeAlert();
    // The address chosen is kept here whatever the server said.
    EXPECT_EQ(saved("家")->addr(), std::optional<std::string>("丙地"));

    // A reply that cannot be read has no message of its own: the log says so, and the box says
    // the saving failed rather than showing nothing.
    const std::pair<const char*, std::function<void()>> unreadable[] = {
        {"a gateway's error page", [&] { server.setStatus("p_editaddr", 502, "bad gateway"); }},
        {"a page that is not JSON", [&] { server.setRawBody("p_editaddr", "<html>维护中</html>"); }},
    };
    auto noMessageRecords = [] {
        OVLoger::GetInstance()->flushLogs();
        const auto path = OVLoger::GetInstance()->getFileNameByAddingDays(0);
        const std::string log = path ? plat::file::readText(*path).value_or("") : "";
        std::size_t n = 0;
        for (std::size_t at = 0; (at = log.find(" 0,(null)\n", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    std::size_t records = noMessageRecords();
    for (const auto& [what, script] : unreadable) {
        SCOPED_TRACE(what);
        server.clearScript("p_editaddr");
        script();
        pick("丁地");
        ASSERT_TRUE(TKAlertView::isShow());
        EXPECT_TRUE(UiDriver::findByText("联网失败"));
        closeAlert();
        EXPECT_EQ(noMessageRecords(), ++records);
    }
    // A server out of reach shows nothing at all.
    plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:1/api/v2"; });
    pick("戊地");
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_TRUE(PromptCenter::sharedInstance()->mutableArrayData().empty());
    EXPECT_EQ(saved("家")->addr(), std::optional<std::string>("戊地"));
}

// A refused upload whose reply lands after back, inside the 0.3-s slide or after it, says the
// same: nothing, over whatever screen shows; the address stays saved here.
TEST_F(CommonAddressTest, AnUploadAnsweredAfterBackSaysNothingAtAnyMoment) {
    for (const double landsAfter : {0.0, 0.05, 0.25, 0.5}) {
        SCOPED_TRACE(testing::Message() << "lands " << landsAfter << " s after back");
        open(false);
        server.setErrno("p_editaddr", 1010, "地址保存失败");
        server.holdAnswers("p_editaddr");
        const std::string name = "甲地" + std::to_string(static_cast<int>(landsAfter * 100));
        screen->poiView(*screen->poiView(), candidate(name.c_str(), name.c_str(), "39.9", "116.4"), TKPOIView::kTypeHome);
        ASSERT_TRUE(tuka::test::pumpUntil([&] { return !uploads().empty(); }));
        screen->backClicked(*plat::Button::create());
        advance(landsAfter);
        server.releaseHeld("p_editaddr");
        settle();
        advance(1);
        EXPECT_FALSE(TKAlertView::isShow());
        EXPECT_EQ(UiDriver::findByText("地址保存失败"), nullptr);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        EXPECT_EQ(saved("家")->addr(), std::optional<std::string>(name));
        closeAlert();
        server.clearScript("p_editaddr");
        server.clearRequests();
        host->dismissViewController(false);
        advance(0.5);
        screen.reset();
    }
}

// Presented by the home container the back button dismisses the whole container; pushed from
// the settings it pops back. Going back from the picker stores nothing.
TEST_F(CommonAddressTest, BackInBothPresentations) {
    open(true);
    auto picker = choose(0);
    ASSERT_TRUE(picker);
    picker->cancel();
    advance(TKCommonAddressViewController::kPickerTransition);
    EXPECT_EQ(picker->superview(), nullptr);
    EXPECT_FALSE(saved("家"));
    EXPECT_EQ(screen->tableView()->alpha(), 1.0f);
    screen->backClicked(*plat::Button::create());
    advance(1);
    EXPECT_EQ(host->presentedViewController(), nullptr);

    screen.reset();
    open(false);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    screen->backClicked(*plat::Button::create());
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(host->presentedViewController(), nav);
}

// The picture of the screen with home set and company empty.
TEST_F(CommonAddressTest, ExampleCommonAddress) {
    open(true);
    screen->poiView(*screen->poiView(), candidate("国贸", "北京市朝阳区建国门外大街1号", "39.909", "116.4588"),
                    TKPOIView::kTypeHome);
    settle();
    advance(1);
    UiDriver::layout();
    plat::PixelBuffer px = plat::render::renderScreen(2);
    ASSERT_EQ(px.width, 640);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    const std::string path = dir + "/example-common-address.png";
    ASSERT_TRUE(plat::render::writePng(px, path));
    EXPECT_GT(plat::file::size(path).value_or(0), 5000u);
}

// On load the list is asked whatever the login; a refusal shows the server's own words and
// changes no row: logged out the server refuses the missing token, logged in another errno.
TEST_F(CommonAddressTest, TheListIsAskedOnLoadAndARefusalShowsTheServersMessage) {
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::nullopt);
    open(true);
    ASSERT_EQ(server.requests("p_getaddrlist").size(), 1u);
    EXPECT_EQ(param(server.requests("p_getaddrlist")[0], "token"), "<absent>");
    EXPECT_TRUE(TKAlertView::isShow());
    EXPECT_TRUE(UiDriver::findByText("登录已失效，请重新登录"));
    EXPECT_FALSE(cell(0)->hasModel());
    closeAlert();
    host->dismissViewController(false);
    advance(1);

    logIn();
    server.setErrno("p_getaddrlist", 1001, "地址列表暂不可用");
    open(true);
    ASSERT_EQ(server.requests("p_getaddrlist").size(), 2u);
    EXPECT_EQ(param(server.requests("p_getaddrlist")[1], "token"), token);
    EXPECT_TRUE(UiDriver::findByText("地址列表暂不可用"));
    EXPECT_FALSE(cell(1)->hasModel());
}

#pragma once
// An address picker in a window, its server a dev server on 127.0.0.1, Beijing (id 1) and
// Shanghai (id 2) configured and the own position in Beijing. The delegate keeps every pick.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "DevServer.h"
#include "platform/audio/AudioSimulator.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/NavigationController.h"
#include "support/ApiServerTest.h"
#include "support/UiDriver.h"

namespace tuka::test {

class PickRecorder : public TKPOIViewDelegate {
public:
    struct Pick {
        std::shared_ptr<TKAddrRecommendModel> model;
        int type = -1;
    };
    void poiCancel(TKPOIView&) override { ++cancels; }
    void poiView(TKPOIView&, const std::shared_ptr<TKAddrRecommendModel>& model, std::int32_t type) override {
        picks.push_back({model, type});
    }
    std::vector<Pick> picks;
    int cancels = 0;
};

class PoiViewTest : public UiTest {
protected:
    static constexpr double kLat = 39.9087, kLng = 116.3975;

    void SetUp() override {
        UiTest::SetUp();
        plat::AudioSimulator::shared().clearPlayedSounds();
        plat::Analytics::shared().reset();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        setting->setConfigModel(TKConfigModel::parseDataFromJson(plat::Value{
            {"errno", 0},
            {"city", plat::Value::array({plat::Value{{"c_id", "1"}, {"c_name", "北京市"}},
                                         plat::Value{{"c_id", "2"}, {"c_name", "上海市"}}})}}));
        setting->setCurrentCity("北京市");
        setting->setCurrentCityModel(nullptr);
        LocationService::sharedInstance()->setCoor({kLat, kLng});

        window = plat::Window::create();
        window->makeKeyAndVisible();
        nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        recorder = std::make_shared<PickRecorder>();
    }

    void TearDown() override {
        closeAlert();
        PromptCenter::sharedInstance()->removeAllPrompt();
        setting->setConfigModel(nullptr);
        setting->setCurrentCity("");
        setting->setCurrentCityModel(nullptr);
        setting->setCommonAddressModel(nullptr);
        setting->setCurrentAddress(nullptr);
        setting->setPreOrder(nullptr);
        LocationService::sharedInstance()->setCoor({});
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        server.stop();
        plat::Analytics::shared().reset();
        plat::AudioSimulator::shared().clearPlayedSounds();
        // The screen of a failed test is written first.
        UiTest::TearDown();
        picker.reset();
        nav.reset();
        window.reset();
    }

    static std::shared_ptr<TKCityModel> city(const std::string& id, const std::string& name) {
        return TKCityModel::parseDataFromJson(plat::Value{{"c_id", id}, {"c_name", name}});
    }
    static std::shared_ptr<TKCityModel> beijing() { return city("1", "北京市"); }
    static std::shared_ptr<TKCityModel> shanghai() { return city("2", "上海市"); }

    // A new picker on screen, opened for the type in the city, its first replies in.
    std::shared_ptr<TKPOIView> open(int type, std::shared_ptr<TKCityModel> in = beijing()) {
        if (picker) picker->removeFromSuperview();
        picker = TKPOIView::create({0, 20, 320, 548});
        picker->setCityModel(std::move(in));
        picker->saveReverseGeoCodingModel(setting->getReverseGeoCodingModel());
        nav->view()->addSubview(picker);
        picker->setPropertyWhenShowPOI(true);
        picker->requestAddr(std::nullopt, type, recorder);
        settle();
        UiDriver::layout();
        return picker;
    }

    // The shared address of the own position, as the server answers for it.
    void seedOwnPosition() {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto api = std::make_shared<TKApiAccess>(delegate);
        api->getReverseGeoCodingByLat(static_cast<float>(kLat), static_cast<float>(kLng));
        settle();
        ASSERT_EQ(delegate->calls.size(), 1u);
        setting->setCurrentAddress(delegate->calls[0].as<TKReverseGeoCodingModel>());
        ASSERT_TRUE(setting->getReverseGeoCodingModel());
    }

    static void settle() {
        for (int round = 0; round < 3; ++round) {
            TKFileUtil::waitForHistoryWrites();
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }

    // Typing goes through the field as keys do: it takes the keyboard first.
    int type(const std::string& text) {
        picker->tfAddr()->becomeFirstResponder();
        const int taken = UiDriver::typeText(text);
        settle();
        return taken;
    }
    // Types into an emptied field.
    int typeNew(const std::string& text) {
        picker->tfAddr()->setText("");
        return type(text);
    }
    void search() {
        UiDriver::tap(*picker->confirmButton());
        settle();
    }

    std::shared_ptr<plat::Button> backButton() {
        for (auto& b : UiDriver::findOfType<plat::Button>())
            if (b->backgroundImage(plat::control::Normal) == plat::Image::named("poi_back")) return b;
        return nullptr;
    }
    int rows(int section) { return picker->tableView()->numberOfRowsInSection(section); }
    // The titles of a section's rows, as their cells show them.
    std::vector<std::string> titles(int section) {
        std::vector<std::string> out;
        auto& table = *picker->tableView();
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            auto cell = std::dynamic_pointer_cast<TKPOITableViewCell>(table.dataSource().lock()->tableViewCellForRow(
                table, {section, row}));
            out.push_back(cell ? cell->textLabel()->text().value_or("<nil>") : "<none>");
        }
        return out;
    }
    // False when the table is not on screen (the guide covers it) or the row has no cell.
    bool tapRow(int section, int row) {
        if (!UiDriver::isShown(*picker->tableView())) return false;
        const bool tapped = UiDriver::tapRow(*picker->tableView(), {section, row});
        settle();
        return tapped;
    }

    // Whether the server was asked for method with that query since its requests were cleared.
    // (A request cancelled by the next key may still reach the server, in any order.)
    bool askedFor(const std::string& method, const std::string& query) const {
        for (const auto& r : server.requests(method))
            if (r.param("query") == query) return true;
        return false;
    }
    tuka::dev::RecordedRequest lastRequest(const std::string& method) const {
        auto all = server.requests(method);
        EXPECT_FALSE(all.empty()) << method << " never reached the server";
        return all.empty() ? tuka::dev::RecordedRequest{} : all.back();
    }
    static std::string param(const tuka::dev::RecordedRequest& r, const std::string& name) {
        return r.param(name).value_or("<absent>");
    }
    static std::string historyPath() { return plat::file::join(TKFileUtil::cachePath(), "history_addr.dat"); }
    // Names of the saved history, in file order.
    static std::vector<std::string> savedNames() {
        std::vector<std::string> out;
        if (auto saved = TKFileUtil::loadHistoryAddr())
            for (const auto& e : *saved) out.push_back(e.value("name", std::string("<nil>")));
        return out;
    }
    // Answers the alert box on screen with its cancel button.
    static void closeAlert() {
        for (int i = 0; i < 3 && TKAlertView::isShow(); ++i) {
            auto sender = plat::Button::create();
            TKAlertView::current()->cancelClicked(*sender);
            advance(1);
        }
    }
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or("<nil>"));
        PromptCenter::sharedInstance()->removeAllPrompt();
        return out;
    }

    tuka::dev::DevServer server;
    std::shared_ptr<TKGlobalSetting> setting = TKGlobalSetting::sharedInstance();
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    std::shared_ptr<PickRecorder> recorder;
    std::shared_ptr<TKPOIView> picker;
};

}  // namespace tuka::test

// The home page on its page stack over the map, driven through its controls on the virtual
// clock: the tick, the hand-off notifications, the bottom bar by call type, the voice and slide
// calls through the recording overlay, and the first-use guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/TKShowFinishController.h"
#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/MoreModules/SettingModule/TKSettingViewController.h"
#include "Classes/MoreModules/TKMyOrderViewController.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/OrderTaxiModules/RealTimeOrderModule/TKRealTimeConfirmOrderVierController.h"
#include "Classes/OrderTaxiModules/ReservationOrderModule/TKReservationOrderViewController.h"
#include "Classes/OrderTaxiModules/View/TKReservationView.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteFailures.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/StoreDamage.h"
#include "support/UiDriver.h"

using tuka::test::UiDriver;

namespace {

std::vector<std::int16_t> homeTone(double seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 8000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.2));
    return samples;
}

// The home container's part: what the page stack's delegate is asked.
struct HomeContainer : TKOrderViewControllerDelegate {
    bool orderViewControllerRevealSidebar(TKOrderViewController&) override {
        ++reveals;
        return true;
    }
    bool orderViewControllerGetConfigData(TKOrderViewController&) override {
        ++configRequests;
        return true;
    }
    int reveals = 0, configRequests = 0;
};

// A page of the order flow that counts the ticks it gets.
class TickCountingPage : public TKOrderViewController {
public:
    static std::shared_ptr<TickCountingPage> create(plat::ViewPtr superView) {
        return std::make_shared<TickCountingPage>(Passkey{}, std::move(superView));
    }
    TickCountingPage(Passkey key, plat::ViewPtr superView) : TKOrderViewController(key, std::move(superView), {}) {}
    bool shouldUsePollingTimer() const override { return true; }
    void polling() override { ++ticks; }
    int ticks = 0;
};

void saveCompanyAddress() {
    auto list = TKAddressListModel::parseDataFromJson(plat::Value{
        {"errno", 0},
        {"addrlist",
         {{{"name", "公司"}, {"displayname", "国贸大厦"}, {"addr", "建国门外大街1号"}, {"lat", 39.909}, {"lng", 116.46}}}}});
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->getNameByTag(std::string("公司")));
    TKGlobalSetting::sharedInstance()->setCommonAddressModel(list);
}

// The passenger is in 北京, which takes calls of that type.
void cityTakes(int callType, const std::string& message = "") {
    auto model = TKConfigModel::parseDataFromJson(plat::Value{
        {"errno", 0},
        {"city", {{{"c_name", "北京"}, {"c_id", "1"}, {"call_type", callType}, {"call_msg", message}}}}});
    ASSERT_TRUE(model);
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setConfigModel(model);
    setting->setCurrentCity("北京市");
}

class HomePageTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A box another test left open would take the touches and refuse the next alert.
        for (int i = 0; i < 3 && TKAlertView::current(); ++i) {
            auto any = plat::Button::create();
            TKAlertView::current()->cancelClicked(*any);
            advance(0.5);
        }
        AudioManager::sharedInstance()->setInterruptionState(0);
        plat::AudioSimulator::shared().reset();  // the microphone allowed, nothing scripted
        freshState();
        UiDriver::scriptMicrophone(homeTone(20));
        plat::Device::current().setScreen(320, 568, 2);
    }
    void TearDown() override {
        // A box left open would swallow the next test's alert.
        for (int i = 0; i < 3 && TKAlertView::current(); ++i) {
            advance(0.3);
            UiDriver::tapText("确定");
            advance(0.3);
        }
        PromptCenter::sharedInstance()->removeAllPrompt();
        // A recording still running must not reach the next test.
        AudioManager::sharedInstance()->stopRecord();
        AudioManager::sharedInstance()->setDelegate({});
        UiDriver::settleBackground();
        stack.reset();
        home.reset();
        TKMapViewManager::sharedInstance()->removeMapview();
        window.reset();
        freshState();
        UiTest::TearDown();
    }
    // What these tests change in the process-wide state goes back to a first launch's.
    static void freshState() {
        auto& defaults = plat::UserDefaults::standard();
        defaults.remove(TKMainMenuBottomView::kVoiceTypeKey);
        defaults.remove(TKMainMenuViewController::kGuideCountKey);
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setConfigModel(std::make_shared<TKConfigModel>());
        setting->setCurrentCity("");
        setting->setCurrentCityModel(nullptr);
        setting->setCommonAddressModel(nullptr);
        setting->setPassengerUserModel(nullptr);
        setting->resetRealTimeOrderParam();
        setting->setRecordData(std::nullopt);
        setting->setVoiceTime(0);
        setting->setIsRecord(false);
        setting->setIsClickRecall(false);
        setting->setRecordGranted(true);
        if (auto order = setting->realTimeOrderModel()) order->setAddrRecommendModel(nullptr);
    }

    // The home container's arrangement: the map under the bar, the page stack with the home
    // page, the stack's bar on top. guideSeen: an installation that showed the guide before.
    void build(bool guideSeen = true) {
        if (guideSeen) plat::UserDefaults::standard().setInteger(TKMainMenuViewController::kGuideCountKey, 2);
        window = plat::Window::create();
        window->makeKeyAndVisible();
        container = plat::View::create(window->bounds());
        window->addSubview(container);
        auto map = TKMapViewManager::sharedInstance()->mapView();
        map->setFrame({0, 44, 320, container->bounds().height() - 44});
        container->addSubview(map);
        home = TKMainMenuViewController::create(container, {});
        stack = TKNavigationBar::create(home, container);
        stack->setDelegate(delegate);
        container->addSubview(stack->navigationBarView());
        home->viewDidAppearTK(false);  // now with the stack's delegate in place
        UiDriver::runUntilIdle();
    }

    std::shared_ptr<TKMainMenuBottomView> bar() const { return home->mainMenuBottomView(); }
    plat::Point callButton() const { return UiDriver::screenCenter(*bar()->realTimeOrderButton()); }
    plat::Point onOverlay(plat::Point p) const { return UiDriver::screenPoint(*home->recordView(), p); }

    // The finger goes down on the call button and the recording starts on its queue.
    void press() {
        UiDriver::layout();
        UiDriver::touchDown(callButton());
        UiDriver::settleBackground();
    }
    // Moves the clock to the given time after the press was accepted.
    void advanceToSinceStart(double seconds) {
        ASSERT_TRUE(home->startRecordDate());
        advance(seconds - plat::Date::now().timeIntervalSince(*home->startRecordDate()));
    }
    // What the overlay does after a release away from its targets: one more second of
    // recording, then the conversion, then the result.
    void settleRecording() {
        advance(1.0);
        UiDriver::settleBackground();
        advance(0.01);
        UiDriver::settleBackground();
    }
    template <typename T>
    std::shared_ptr<T> topPage() const {
        return std::dynamic_pointer_cast<T>(stack->topOrderViewController());
    }

    std::shared_ptr<plat::Window> window;
    plat::ViewPtr container;
    std::shared_ptr<TKMainMenuViewController> home;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<HomeContainer> delegate = std::make_shared<HomeContainer>();
};

}  // namespace

// The tick reaches the top page only, and a covered page gets none until it is on top again.
TEST_F(HomePageTest, TicksReachOnlyTheTopPage) {
    build();
    auto a = TickCountingPage::create(container), b = TickCountingPage::create(container);
    advance(2);  // home on top asks for nothing
    stack->pushViewController(a, true, home);
    advance(3.0);
    EXPECT_EQ(a->ticks, 3);
    stack->pushViewController(b, true, a);
    advance(2.0);
    EXPECT_EQ(a->ticks, 3);
    EXPECT_EQ(b->ticks, 2);
    stack->popViewControllerAnimated(true);
    advance(2.0);
    EXPECT_EQ(a->ticks, 5);
    EXPECT_EQ(b->ticks, 2);
}

// Each hand-off notification pushes its page while home is on top, and nothing otherwise.
TEST_F(HomePageTest, HandOffNotificationsPushOnlyWhileHomeIsOnTop) {
    struct Case {
        const char* name;
        plat::Value object;
        bool (*isExpected)(const std::shared_ptr<TKOrderViewController>&);
    };
    const Case cases[] = {
        {"kWaitRealResponse", "21",
         [](const std::shared_ptr<TKOrderViewController>& p) {
             auto w = std::dynamic_pointer_cast<TKRealTimeWaitResponseViewController>(p);
             return w && w->orderType() == TKOrderType::RealTimeText;
         }},
        {"kWaitRealResponse", "99",  // a number that names no order type: the page keeps its own
         [](const std::shared_ptr<TKOrderViewController>& p) {
             auto w = std::dynamic_pointer_cast<TKRealTimeWaitResponseViewController>(p);
             return w && w->orderType() == TKOrderType::RealTimeVoice;
         }},
        {"kWaitRealResponse", nullptr,  // no object: the page keeps its own order type
         [](const std::shared_ptr<TKOrderViewController>& p) {
             auto w = std::dynamic_pointer_cast<TKRealTimeWaitResponseViewController>(p);
             return w && w->orderType() == TKOrderType::RealTimeVoice;
         }},
        {"kWaitPreResponse", nullptr,
         [](const std::shared_ptr<TKOrderViewController>& p) { return !!std::dynamic_pointer_cast<TKROWaitResViewController>(p); }},
        {"kOrderWaitResponse", nullptr,
         [](const std::shared_ptr<TKOrderViewController>& p) { return !!std::dynamic_pointer_cast<TKROWaitResViewController>(p); }},
        {"kOrderShowComment", nullptr,
         [](const std::shared_ptr<TKOrderViewController>& p) {
             return !!std::dynamic_pointer_cast<TKEvaluateDriverViewController>(p);
         }},
        {"kOrderWaitOnboard", nullptr,
         [](const std::shared_ptr<TKOrderViewController>& p) {
             return !!std::dynamic_pointer_cast<TKReservationWaitTaxiViewController>(p);
         }},
        {"kOrderConsultClosed", nullptr,
         [](const std::shared_ptr<TKOrderViewController>& p) { return !!std::dynamic_pointer_cast<TKShowFinishController>(p); }},
    };
    build();
    auto& center = plat::NotificationCenter::defaultCenter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKGlobalSetting::sharedInstance()->setIsClickRecall(true);
        center.post(c.name, c.object);
        advance(0.3);
        ASSERT_EQ(stack->pages().size(), 2u);
        EXPECT_TRUE(c.isExpected(stack->topOrderViewController()));
        if (std::string(c.name) == "kOrderWaitResponse") {
            EXPECT_FALSE(TKGlobalSetting::sharedInstance()->isClickRecall());
        }
        // With another page on top the same notification changes nothing.
        center.post(c.name, c.object);
        advance(0.3);
        EXPECT_EQ(stack->pages().size(), 2u);
        stack->popToRootViewAnimated(false);
        ASSERT_EQ(stack->pages().size(), 1u);
    }
    // Home came back with a new bottom bar, and a drop of the order's map state.
    EXPECT_NE(bar(), nullptr);
    EXPECT_EQ(TKMapViewManager::sharedInstance()->commonState(), TKMapState::Idle);
}

// A new bar shows the stored call type: where the call button and the switch stand in the
// text button, which of them a person can see, and the switch's picture.
TEST_F(HomePageTest, EachCallTypeShowsItsBar) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        float callX, switchX;
        bool callShown, switchShown;
        const char* switchImage;
    };
    const Case cases[] = {
        {"nothing stored: voice", std::nullopt, 42, 0, true, true, "call_text_icon"},
        {"voice", 0, 42, 0, true, true, "call_text_icon"},
        {"text", 2, -176, 0, false, true, "call_voice_icon"},
        {"text only", 1, -176, -218, false, false, ""},
        {"damaged value", 9, 42, 0, true, true, "call_text_icon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = plat::UserDefaults::standard();
        if (c.stored) defaults.setInteger(TKMainMenuBottomView::kVoiceTypeKey, *c.stored);
        else defaults.remove(TKMainMenuBottomView::kVoiceTypeKey);
        auto b = TKMainMenuBottomView::create({0, 511, 320, 57});
        window = plat::Window::create();
        window->makeKeyAndVisible();
        window->addSubview(b);
        UiDriver::layout();
        EXPECT_EQ(b->realTimeOrderButton()->frame().x(), c.callX);
        EXPECT_EQ(b->switchButton()->frame().x(), c.switchX);
        // Shown means: inside the text button, which clips.
        const auto inside = [&](const plat::View& v) { return b->textButton()->bounds().intersects(v.frame()); };
        EXPECT_EQ(inside(*b->realTimeOrderButton()), c.callShown);
        EXPECT_EQ(inside(*b->switchButton()), c.switchShown);
        EXPECT_EQ(UiDriver::imageName(b->switchButton()->image(plat::control::Normal)), c.switchImage);
        EXPECT_EQ(b->textButton()->currentTitle(), std::optional<std::string>("现在要去哪儿？"));
        EXPECT_FALSE(b->isRecording());
    }
}

// The switch moves between voice and text in 0.2 s and stores the choice; the city's type
// overrides it on "otificationChangeCallType", but not while a recording runs.
TEST_F(HomePageTest, SwitchAndCityRuleChangeTheCallType) {
    build();
    ASSERT_EQ(bar()->voiceType(), 0);
    UiDriver::tap(*bar()->switchButton());
    EXPECT_EQ(bar()->voiceType(), 2);
    EXPECT_EQ(plat::UserDefaults::standard().integer(TKMainMenuBottomView::kVoiceTypeKey), 2);
    EXPECT_FLOAT_EQ(bar()->realTimeOrderButton()->layer().shadowOpacity(), 0.8f);
    advance(0.21);
    EXPECT_EQ(bar()->realTimeOrderButton()->frame().maxX(), 0);
    EXPECT_EQ(UiDriver::imageName(bar()->switchButton()->image(plat::control::Normal)), "call_voice_icon");
    UiDriver::tap(*bar()->switchButton());
    advance(0.21);
    EXPECT_EQ(bar()->voiceType(), 0);
    EXPECT_EQ(bar()->realTimeOrderButton()->frame().x(), 42);

    cityTakes(1, "本城市仅支持文字叫车");
    bar()->setRecordingStatus(true);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kChangeCallType);
    advance(0.21);
    EXPECT_EQ(bar()->voiceType(), 0) << "recording";
    bar()->setRecordingStatus(false);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kChangeCallType);
    advance(0.21);
    EXPECT_EQ(bar()->voiceType(), 1);
    EXPECT_EQ(bar()->switchButton()->frame().x(), -218);
    EXPECT_FLOAT_EQ(bar()->realTimeOrderButton()->layer().shadowOpacity(), 0);
    // Text only cannot be left with the switch.
    bar()->switchButtonClicked();
    advance(0.21);
    EXPECT_EQ(bar()->voiceType(), 1);

    // While another page covers home the notification does nothing; the next bar reads the
    // stored type.
    auto other = TickCountingPage::create(container);
    stack->pushViewController(other, true, home);
    advance(0.3);
    cityTakes(0);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kChangeCallType);
    stack->popViewControllerAnimated(true);
    advance(0.3);
    EXPECT_EQ(bar()->voiceType(), 1);
}

// A press records over the blurred map; a drag onto the company target and a release there
// hand the saved company address to the confirm page as a slide call, with no voice.
TEST_F(HomePageTest, DragToCompanyWithASavedAddressHandsItToTheConfirmPage) {
    saveCompanyAddress();
    build();
    press();
    ASSERT_TRUE(home->isCurrentRecording());
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->isRecord());
    EXPECT_FALSE(home->recordView()->isHidden());
    EXPECT_NE(home->recordView()->backgorundView()->image(), nullptr);  // the blurred snapshot
    EXPECT_EQ(UiDriver::imageName(bar()->realTimeOrderButton()->backgroundImage(plat::control::Normal)),
              "mainmenu_call_taxi_press");
    advance(1.5);
    const plat::Point company = home->recordView()->imgCompany()->center();
    UiDriver::touchMove(onOverlay({company.x, company.y + 30}));
    UiDriver::touchMove(onOverlay(company));
    advance(0.3);
    UiDriver::touchUp(onOverlay(company));
    advance(0.31);
    auto confirm = topPage<TKRealTimeConfirmOrderVierController>();
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(confirm->innerAddrRecommendModel(), nullptr);
    EXPECT_EQ(confirm->innerAddrRecommendModel()->displayName(), std::optional<std::string>("国贸大厦"));
    EXPECT_TRUE(confirm->innerSlideCall());
    EXPECT_FALSE(confirm->innerTextCall());
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_EQ(setting->realTimeOrderModel()->addrRecommendModel(), confirm->innerAddrRecommendModel());
    EXPECT_EQ(setting->commonAddressOrderModel(), confirm->innerAddrRecommendModel());
    EXPECT_FALSE(setting->recordData().has_value());
    EXPECT_FALSE(setting->isRecord());
    // The recording that was cut short never reaches the confirm page later.
    advance(15);
    UiDriver::settleBackground();
    EXPECT_FALSE(setting->recordData().has_value());
    EXPECT_EQ(stack->pages().size(), 2u);
}

// Without a saved address the drop opens the picker for the address, and the cancel target
// drops the call.
TEST_F(HomePageTest, DropWithoutSavedAddressOpensThePickerAndCancelDropsTheCall) {
    build();
    struct Case {
        const char* name;
        plat::Point (*target)(const TKRecordView&);
        int pickerType;  // 0: no picker
    };
    const Case cases[] = {
        {"home", [](const TKRecordView& v) { return v.imgHome()->center(); }, 3},
        {"company", [](const TKRecordView& v) { return v.imgCompany()->center(); }, 4},
        {"cancel", [](const TKRecordView& v) { return v.imgGarbge()->center(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press();
        advance(1.5);
        const plat::Point p = c.target(*home->recordView());
        UiDriver::touchMove(onOverlay(p));
        UiDriver::touchUp(onOverlay(p));
        advance(0.31);
        EXPECT_EQ(stack->pages().size(), 1u);
        EXPECT_FALSE(home->isCurrentRecording());
        if (c.pickerType) {
            ASSERT_NE(home->poiView(), nullptr);
            EXPECT_EQ(home->poiView()->apiAddressRecommendType(), c.pickerType);
            advance(0.4);
            EXPECT_TRUE(UiDriver::isShown(*home->poiView()));
            home->poiView()->cancel();  // the picker's back button
            advance(0.41);
            EXPECT_EQ(home->poiView(), nullptr);
        } else {
            EXPECT_EQ(home->poiView(), nullptr);
        }
        advance(2);
    }
}

// Counted from the moment the blurred backdrop was ready: 2.0 s is too short, 2.1 s goes to
// the confirm page with the voice and its length.
TEST_F(HomePageTest, TooShortAndValidRecordings) {
    build();
    struct Case {
        const char* name;
        double releaseAfter;  // the result comes one second after the release
        bool accepted;
    };
    // The result comes a moment after the second's end: the accepted case stays clear of the
    // rounding of clock times.
    const Case cases[] = {{"2.0 s", 1.0, false}, {"2.1 s", 1.12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press();
        advanceToSinceStart(c.releaseAfter);
        UiDriver::touchUp(callButton());
        EXPECT_EQ(UiDriver::imageName(bar()->realTimeOrderButton()->backgroundImage(plat::control::Normal)),
                  "mainmenu_call_taxi_normal");
        settleRecording();
        auto setting = TKGlobalSetting::sharedInstance();
        EXPECT_FALSE(home->isCurrentRecording());
        EXPECT_EQ(home->recordView()->superview(), nullptr);
        if (c.accepted) {
            advance(0.3);
            auto confirm = topPage<TKRealTimeConfirmOrderVierController>();
            ASSERT_NE(confirm, nullptr);
            EXPECT_EQ(confirm->innerAddrRecommendModel(), nullptr);
            EXPECT_FALSE(confirm->innerSlideCall());
            ASSERT_TRUE(setting->recordData().has_value());
            EXPECT_GT(setting->recordData()->size(), 6u);
            EXPECT_GE(setting->voiceTime(), 2.1f);
            EXPECT_LT(setting->voiceTime(), 2.2f);
        } else {
            EXPECT_NE(UiDriver::findByText("录音时间过短"), nullptr);
            EXPECT_EQ(stack->pages().size(), 1u);
            EXPECT_FALSE(setting->recordData().has_value());
            advance(3);
            home->viewDidAppearTK(false);  // the overlay goes back in place
        }
    }
}

// A failed recording in a city that takes voice calls: code 1 (let go too early) counts
// "vc_record_too_short" and says "录音时间过短", code 3 (a mere tap) asks to hold the button;
// with the microphone refused both stay silent. The overlay goes away in every case.
TEST_F(HomePageTest, FailedRecordingsTellWhy) {
    build();
    cityTakes(0);
    struct Case {
        int code;
        bool granted;
        const char* toast;  // nullptr: nothing shown
        bool counted;
    };
    const Case cases[] = {{TKRecordView::kErrorTooShort, true, "录音时间过短", true},
                          {TKRecordView::kErrorTooShortAtOnce, true, "按住按钮录音\n才能语音叫车", false},
                          {TKRecordView::kErrorTooShort, false, nullptr, false},
                          {TKRecordView::kErrorTooShortAtOnce, false, nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << (c.granted ? " granted" : " refused"));
        press();
        ASSERT_TRUE(home->isCurrentRecording());
        AudioManager::sharedInstance()->stopRecord();
        UiDriver::settleBackground();
        PromptCenter::sharedInstance()->removeAllPrompt();
        TKGlobalSetting::sharedInstance()->setRecordGranted(c.granted);
        const auto before = TukAnalytics::reportedEvents().size();
        home->recordFailedWithError({TKRecordView::kErrorDomain, c.code, {}});
        EXPECT_FALSE(home->isCurrentRecording());
        EXPECT_EQ(home->recordView()->superview(), nullptr);
        std::vector<std::string> shown;
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) shown.push_back(e.message.value_or(""));
        if (c.toast) {
            EXPECT_EQ(shown, std::vector<std::string>{c.toast});
        } else {
            EXPECT_TRUE(shown.empty());
        }
        const auto events = TukAnalytics::reportedEvents();
        const bool counted = std::find(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(),
                                       "vc_record_too_short") != events.end();
        EXPECT_EQ(counted, c.counted);
        EXPECT_EQ(stack->pages().size(), 1u);
        TKGlobalSetting::sharedInstance()->setRecordGranted(true);
        advance(3);
        home->viewDidAppearTK(false);  // the overlay goes back in place
    }
}

// A disk that is full or read-only when the press comes, or turns so during the recording:
// the voice order says it cannot record, once on the terminal, and leaves no recording behind.
TEST_F(HomePageTest, ARecordingThatCannotBeWrittenSaysSo) {
    build();
    cityTakes(0);
    const std::string file = plat::file::join(plat::Sandbox::temporary(), AudioManager::kRecordFileName);
    struct Case {
        const char* what;
        int error;
        bool fromThePress;  // else from the release
    };
    const Case cases[] = {{"full at the press", ENOSPC, true},
                          {"read-only at the press", EROFS, true},
                          {"full by the release", ENOSPC, false},
                          {"read-only by the release", EROFS, false}};
    auto toasts = [] {
        std::vector<std::string> shown;
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) shown.push_back(e.message.value_or(""));
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromptCenter::sharedInstance()->removeAllPrompt();
        testing::internal::CaptureStderr();
        if (c.fromThePress) plat::file::failWrites(c.error);
        press();
        std::vector<std::string> shown;
        if (c.fromThePress) {
            shown = toasts();
            advance(3.0);
            UiDriver::touchUp(callButton());
        } else {
            advanceToSinceStart(3.0);
            plat::file::failWrites(c.error);
            UiDriver::touchUp(callButton());
            settleRecording();
            shown = toasts();
        }
        plat::file::failWrites(0);
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(shown, std::vector<std::string>{TKMainMenuViewController::kCannotRecordText});
        EXPECT_EQ(stack->pages().size(), 1u);
        EXPECT_FALSE(TKGlobalSetting::sharedInstance()->recordData().has_value());
        EXPECT_FALSE(plat::file::exists(file));
        EXPECT_EQ(tuka::test::occurrences(said, "the voice recording could not be saved"), 1u) << said;
        // The disk back, the next save of the kind succeeds and a later failure is said anew.
        plat::WriteFailures::note("the voice recording", true);
        advance(3);
        home->viewDidAppearTK(false);
    }
}

// The level timer sleeps while the overlay is hidden (a home at rest does not wake for it) and
// shows the microphone's level every 0.2 s while a recording is on screen.
TEST_F(HomePageTest, TheLevelTimerRunsOnlyWhileTheOverlayShows) {
    UiDriver::scriptMicrophone(homeTone(20), {{0, -50}, {1.0, 0}});
    build();
    ASSERT_NE(home->timerRecord(), nullptr);
    EXPECT_TRUE(home->timerRecord()->isValid());
    EXPECT_TRUE(home->timerRecord()->isPaused());

    press();
    ASSERT_TRUE(home->isCurrentRecording());
    EXPECT_FALSE(home->timerRecord()->isPaused());
    advanceToSinceStart(0.5);
    EXPECT_EQ(UiDriver::imageName(home->recordView()->imgVoice()->image()), "speaker_1");
    advanceToSinceStart(1.5);
    EXPECT_EQ(UiDriver::imageName(home->recordView()->imgVoice()->image()), "speaker_4");

    advanceToSinceStart(2.5);
    UiDriver::touchUp(callButton());
    settleRecording();
    EXPECT_EQ(home->timerRecord(), nullptr);
    advance(0.3);
}

// A press while home is being covered shows no overlay, and its release reports nothing; a
// success that comes after the overlay was taken away is ignored; leaving the foreground
// stops a recording.
TEST_F(HomePageTest, PressesThatMustNotRecord) {
    build();
    // Out of the service area: the alert, no recording.
    auto model = TKConfigModel::parseDataFromJson(plat::Value{{"errno", 0}, {"city", {{{"c_name", "上海"}, {"c_id", "2"}}}}});
    TKGlobalSetting::sharedInstance()->setConfigModel(model);
    TKGlobalSetting::sharedInstance()->setCurrentCity("北京市");
    press();
    EXPECT_FALSE(home->isCurrentRecording());
    EXPECT_TRUE(TKAlertView::isShow());
    UiDriver::touchUp(callButton());
    advance(0.5);
    EXPECT_TRUE(UiDriver::tapText("确定"));
    advance(0.3);
    cityTakes(0);
    advance(1);

    // Covered.
    auto other = TickCountingPage::create(container);
    stack->pushViewController(other, true, home);
    ASSERT_TRUE(home->willDisappear());
    const auto& call = bar()->realTimeOrderButton();
    call->sendActionsForControlEvents(plat::control::TouchDown);
    UiDriver::settleBackground();
    EXPECT_TRUE(home->recordView()->isHidden());
    EXPECT_FALSE(home->isCurrentRecording());
    call->sendActionsForControlEvents(plat::control::TouchUpInside);
    advance(2);
    EXPECT_EQ(UiDriver::findByText("按住按钮录音\n才能语音叫车"), nullptr);
    stack->popViewControllerAnimated(true);
    advance(0.5);

    // Leaving the foreground during a recording.
    press();
    advance(1.5);
    ASSERT_TRUE(home->isCurrentRecording());
    plat::NotificationCenter::defaultCenter().post(plat::ApplicationWillResignActiveNotification);
    EXPECT_FALSE(home->isCurrentRecording());
    EXPECT_EQ(home->recordView()->superview(), nullptr);
    EXPECT_EQ(home->timerRecord(), nullptr);
    UiDriver::touchUp(callButton());
    settleRecording();
    advance(15);
    EXPECT_EQ(stack->pages().size(), 1u);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->recordData().has_value());

    // A late success once the bar is no longer recording.
    home->recordSucceedWithData(plat::Data(32, 1));
    advance(0.5);
    EXPECT_EQ(stack->pages().size(), 1u);
}

// A page pushed over home while the passenger holds the call button ends the recording as
// cancelled when the cover starts: the microphone is closed in that same frame and the shared
// recording flag drops (so the address bubble may show again). What the finger does then,
// inside the slide or long after it, starts nothing; back on home the next press records.
TEST_F(HomePageTest, ACoverEndsTheRecordingAsCancelled) {
    struct Case {
        const char* name;
        double releaseAfter;  // seconds after the cover began
        bool onHomeTarget;    // no home address is saved: a drop there would open its picker
    };
    const Case cases[] = {{"dropped on home 0.05 s into the slide", 0.05, true},
                          {"released 0.5 s after the cover began", 0.5, false},
                          {"released 5 s after the cover began", 5.0, false}};
    UiDriver::scriptMicrophone(homeTone(20), {{0, -15}});
    build();
    auto audio = AudioManager::sharedInstance();
    auto setting = TKGlobalSetting::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press();
        advanceToSinceStart(1.5);
        ASSERT_TRUE(home->isCurrentRecording());
        ASSERT_FLOAT_EQ(audio->recordMeters(), -15);
        // Where the finger lets go: the bar goes with home's disappearance, the finger stays.
        const plat::Point release = c.onHomeTarget ? onOverlay(home->recordView()->imgHome()->center()) : callButton();
        if (c.onHomeTarget) UiDriver::touchMove(release);

        auto cover = TickCountingPage::create(container);
        stack->pushViewController(cover, true, home);
        EXPECT_EQ(audio->recordMeters(), 0) << "the microphone is closed";
        EXPECT_FALSE(setting->isRecord());
        EXPECT_FALSE(home->isCurrentRecording());

        advance(c.releaseAfter);
        UiDriver::touchUp(release);
        settleRecording();
        advance(15);
        UiDriver::settleBackground();
        EXPECT_EQ(stack->topOrderViewController(), cover);
        EXPECT_EQ(stack->pages().size(), 2u);
        EXPECT_EQ(home->poiView(), nullptr);
        EXPECT_FALSE(setting->recordData().has_value());
        EXPECT_FALSE(setting->isRecord());
        EXPECT_EQ(audio->recordMeters(), 0);
        EXPECT_TRUE(PromptCenter::sharedInstance()->mutableArrayData().empty());

        stack->popViewControllerAnimated(true);
        advance(0.5);
        press();
        EXPECT_TRUE(home->isCurrentRecording());
        EXPECT_TRUE(setting->isRecord());
        plat::NotificationCenter::defaultCenter().post(plat::ApplicationWillResignActiveNotification);
        advance(1);
    }
}

// A city that takes text calls only answers a recording with its call message.
TEST_F(HomePageTest, TextOnlyCityShowsItsCallMessage) {
    build();
    cityTakes(1, "本城市仅支持文字叫车");
    press();
    advance(1.5);
    UiDriver::touchUp(callButton());
    settleRecording();
    EXPECT_NE(UiDriver::findByText("本城市仅支持文字叫车"), nullptr);
    EXPECT_EQ(stack->pages().size(), 1u);
}

// On a new installation the first press shows the guide and records nothing; the count is
// stored as 2, so the guide shows once per installation; after the guide, a press records.
TEST_F(HomePageTest, TheGuideAndItsCount) {
    build(false);
    ASSERT_EQ(home->shouGuidCount(), 0);
    press();
    EXPECT_FALSE(home->isCurrentRecording());
    ASSERT_NE(home->guideView(), nullptr);
    advance(0.3);
    EXPECT_TRUE(UiDriver::isShown(*home->guideView()));
    EXPECT_FLOAT_EQ(home->guideBackgroundView()->alpha(), 0.7f);
    EXPECT_EQ(home->shouGuidCount(), 1);
    EXPECT_EQ(plat::UserDefaults::standard().integer(TKMainMenuViewController::kGuideCountKey), 2);
    UiDriver::touchUp(callButton());
    advance(1.5);
    EXPECT_EQ(stack->pages().size(), 1u);

    // Both steps of the card, then the guide fades away.
    ASSERT_TRUE(UiDriver::tapText("我知道了"));
    ASSERT_TRUE(UiDriver::tapText("我知道了"));
    advance(0.31);
    EXPECT_EQ(home->guideView()->superview(), nullptr);
    EXPECT_FALSE(home->recordView()->isShowGuide());

    press();
    EXPECT_TRUE(home->isCurrentRecording());
    UiDriver::touchUp(callButton());
    settleRecording();

    // The next launch starts past the guide.
    stack.reset();
    home.reset();
    home = TKMainMenuViewController::create(container, {});
    EXPECT_EQ(home->shouGuidCount(), 2);
}

// The more button: nothing while recording, the side menu for a passenger, the login screen
// otherwise; a login from there opens the menu half a second later.
TEST_F(HomePageTest, MoreButtonAndTheLoginFromIt) {
    auto holder = std::make_shared<plat::ViewController>();
    auto nav = TKNavViewController::create(holder);
    nav->setNavigationBarHidden(true, false);  // as the home container's
    window = plat::Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    container = holder->view();
    TKMapViewManager::sharedInstance()->mapView()->setFrame({0, 44, 320, 524});
    container->addSubview(TKMapViewManager::sharedInstance()->mapView());
    plat::UserDefaults::standard().setInteger(TKMainMenuViewController::kGuideCountKey, 2);
    home = TKMainMenuViewController::create(container, nav);
    stack = TKNavigationBar::create(home, container);
    stack->setDelegate(delegate);
    container->addSubview(stack->navigationBarView());
    UiDriver::runUntilIdle();
    auto more = stack->navigationBarView()->leftButton();
    ASSERT_NE(more, nullptr);

    // The call button held (its touch stays down) while the more button is pressed.
    const auto& call = home->mainMenuBottomView()->realTimeOrderButton();
    call->sendActionsForControlEvents(plat::control::TouchDown);
    UiDriver::settleBackground();
    ASSERT_TRUE(home->isCurrentRecording());
    UiDriver::tap(*more);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->reveals, 0);
    call->sendActionsForControlEvents(plat::control::TouchUpInside);
    settleRecording();
    advance(3);  // the toast of the short press has gone

    UiDriver::tap(*more);
    auto presented = std::dynamic_pointer_cast<plat::NavigationController>(nav->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto login = std::dynamic_pointer_cast<TKLoginViewController>(presented->viewControllers().front());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->loginEnterType(), 3);
    EXPECT_EQ(login->delegate().lock(), std::static_pointer_cast<TKLoginViewControllerDelegate>(home));

    auto user = std::make_shared<TKPassengerUserModel>();
    user->setToken("token-1");
    TKGlobalSetting::sharedInstance()->setPassengerUserModel(user);
    home->loginViewControllerSuccessed(*login, 3);
    advance(0.49);
    EXPECT_EQ(delegate->reveals, 0);
    advance(0.02);
    EXPECT_EQ(delegate->reveals, 1);
    home->loginViewControllerSuccessed(*login, 4);
    advance(1);
    EXPECT_EQ(delegate->reveals, 1);

    // A page pushed before the half second is up keeps the screen: no menu, no click over it.
    plat::AudioSimulator::shared().clearPlayedSounds();
    home->loginViewControllerSuccessed(*login, 3);
    advance(0.2);
    stack->pushViewController(TickCountingPage::create(container), true, home);
    advance(1);
    EXPECT_EQ(delegate->reveals, 1);
    EXPECT_FALSE(home->shouldSlideToSettings());
    for (const auto& sound : plat::AudioSimulator::shared().playedSounds()) EXPECT_NE(sound.name, "sfx_click");
}

// The reservation button resets the order being made and opens the reservation page.
TEST_F(HomePageTest, ReservationButtonOpensTheReservationPage) {
    build();
    TKGlobalSetting::sharedInstance()->saveOrderOid(std::string("o-1"));
    UiDriver::tap(*bar()->reservationOrderButton());
    advance(0.3);
    EXPECT_NE(topPage<TKReservationOrderViewController>(), nullptr);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->getOrderOid().has_value());
    EXPECT_EQ(bar(), nullptr);  // home's bar goes with its appearance
}

// docs/example-recording-home.png: the home page recording, the overlay over the blurred map.
TEST_F(HomePageTest, PictureOfTheRecordingHome) {
    build();
    TKMapViewManager::sharedInstance()->mapView()->setCenterCoordinate({39.9087, 116.3975});
    UiDriver::runUntilIdle();
    press();
    advanceToSinceStart(9.5);  // the start's wait may have moved the clock
    UiDriver::touchMove(onOverlay(home->recordView()->imgHome()->center()));
    advance(0.3);
    home->recordView()->updateLevel();
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-recording-home.png"));
}

// The warm-ups run once each, one a turn, a while after home appeared; those not yet run wait
// while a page covers home and run once home is back.
TEST_F(HomePageTest, WarmUpsRunWhileHomeStandsIdleOnly) {
    TKWarmUp::clear();
    auto log = std::make_shared<std::vector<std::string>>();
    const auto& ran = *log;
    for (const char* name : {"a", "b", "c"}) TKWarmUp::add(name, [log, name] { log->push_back(name); });
    build();
    advance(TKWarmUp::kDelay - 0.05);
    EXPECT_TRUE(ran.empty());
    advance(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    // A page pushed over home before the next turn: nothing more while it shows.
    auto page = TickCountingPage::create(container);
    stack->pushViewController(page, true, home);
    advance(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    stack->popViewControllerAnimated(true);
    advance(TKWarmUp::kDelay + 2 * TKWarmUp::kStep + 0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    // Home shown again later: each has run once.
    stack->pushViewController(TickCountingPage::create(container), true, home);
    advance(1);
    stack->popViewControllerAnimated(true);
    advance(3);
    EXPECT_EQ(ran.size(), 3u);
    TKWarmUp::clear();
}

// The pages readied from home draw as they do unreadied, and readying them changes no state.
TEST_F(HomePageTest, PagesReadiedFromHomeDrawTheSame) {
    build();
    auto form = [] { return plat::render::renderView(*TKReservationView::create({0, 44, 320, 504}), 2).argb; };
    const auto cold = form();
    TKReservationOrderViewController::warmUp();
    TKMyOrderViewController::warmUp();
    TKSettingViewController::warmUp();
    TKPOIView::warmUp();
    EXPECT_EQ(form(), cold);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->isOrdering());
    EXPECT_EQ(stack->topOrderViewController(), home);
    EXPECT_EQ(TKAlertView::current(), nullptr);
}

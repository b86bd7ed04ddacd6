/*
 * Checks the driver card alone in a window. The helper builds driver models without a photo
 * address, and each test sets a model or the shared order-status record, then reads the card's
 * labels, star images and frames, or taps it. Calls dial the driver of the shared record in
 * TKGlobalSetting, not the model shown, so SetUp and TearDown both clear that record to keep one
 * test's phone out of the next. Dialing is seen through the application's opened URLs and the
 * visible alerts.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"
#include "platform/foundation/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace tuka::test {
namespace {

std::shared_ptr<TKDriverModel> driver(std::optional<std::string> name, std::optional<std::string> company,
                                      std::optional<std::string> card, float rank, int orders) {
    auto d = std::make_shared<TKDriverModel>();
    d->setName(std::move(name));
    d->setCompany(std::move(company));
    d->setCard(std::move(card));
    // With no avatar address the photo stays empty, as the fill test checks.
    d->setAvatar_url(std::nullopt);
    d->setRank(rank);
    d->setOrderCount(orders);
    return d;
}

class DriverCardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        card = TKDriverInfoView::create({0, 64, 320, 80});
        window->addSubview(card);
        TKGlobalSetting::sharedInstance()->setOrderStatus(nullptr);
    }
    void TearDown() override {
        TKGlobalSetting::sharedInstance()->setOrderStatus(nullptr);
        card.reset();
        window.reset();
        UiTest::TearDown();
    }
    std::vector<std::string> stars() const {
        std::vector<std::string> out;
        for (const auto& s : card->arrayRankImageViews()) out.push_back(UiDriver::imageName(s->image()));
        return out;
    }
    // The driver of the shared order-status record, whose phone the button dials.
    static void storeDriverPhone(std::optional<std::string> phone) {
        auto status = std::make_shared<TKOrderStatusModel>();
        auto d = driver("王师傅", "大众出租", "京B12345", 4, 10);
        d->setPhoneNumber(std::move(phone));
        status->setDriver(d);
        TKGlobalSetting::sharedInstance()->setOrderStatus(status);
    }

    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKDriverInfoView> card;
};

TEST_F(DriverCardTest, LayoutFollowsTheCardHeight) {
    auto other = TKDriverInfoView::create({0, 0, 320, 78});
    // The 61-point photo is centred vertically: (78 - 61) / 2 = 8.5 and (80 - 61) / 2 = 9.5. The
    // call button shares that y at x 248.
    EXPECT_EQ(other->driverImageView()->frame(), (plat::Rect{12, 8.5f, 61, 61}));
    EXPECT_EQ(card->driverImageView()->frame(), (plat::Rect{12, 9.5f, 61, 61}));
    EXPECT_EQ(card->callPhoneButton()->frame(), (plat::Rect{248, 9.5f, 61, 61}));
    EXPECT_EQ(card->arrayRankImageViews()[4]->frame(), (plat::Rect{129, 60, 9, 9}));
}

TEST_F(DriverCardTest, FillsWhatQualifiesAndKeepsTheRest) {
    card->setModel(driver("王师傅", "大众出租", "京B12345", 3.5f, 0));
    EXPECT_EQ(card->driverNameLabel()->text(), "王师傅");
    EXPECT_EQ(card->driverIdentityLabel()->text(), "大众出租 京B12345");
    EXPECT_EQ(card->orderCountLabel()->text(), "0单");  // a count of 0 still shows

    // A later record without name, plate or a usable count leaves the earlier texts.
    card->setModel(driver("", "新公司", std::nullopt, 0, -1));
    EXPECT_EQ(card->driverNameLabel()->text(), "王师傅");
    EXPECT_EQ(card->driverIdentityLabel()->text(), "大众出租 京B12345");
    EXPECT_EQ(card->orderCountLabel()->text(), "0单");
    EXPECT_EQ(card->driverImageView()->image(), nullptr);  // no photo address: no placeholder either
}

TEST_F(DriverCardTest, StarsFollowTheRank) {
    const std::string Y = "star_yellow", G = "star_gray";
    struct Row {
        float rank;
        std::vector<std::string> stars;
    };
    // Half ranks round up (0.5 gives one star, 3.5 gives four), and ranks above 5 show five.
    for (const Row& row : std::vector<Row>{{0, {G, G, G, G, G}},
                                           {0.5f, {Y, G, G, G, G}},
                                           {3.5f, {Y, Y, Y, Y, G}},
                                           {5, {Y, Y, Y, Y, Y}},
                                           {7, {Y, Y, Y, Y, Y}}}) {
        card->setModel(driver("a", "b", "c", row.rank, 1));
        EXPECT_EQ(stars(), row.stars) << "rank " << row.rank;
    }
}

TEST_F(DriverCardTest, PhotoTapRunsTheOwnersHandler) {
    UiDriver::tap(UiDriver::screenPoint(*card->driverImageView(), {30, 30}));  // no handler: nothing
    int taps = 0;
    // The handler is kept and runs once per tap on the photo.
    card->addClickHeadEvent([&] { ++taps; });
    UiDriver::tap(UiDriver::screenPoint(*card->driverImageView(), {30, 30}));
    EXPECT_EQ(taps, 1);
}

TEST_F(DriverCardTest, DialsTheDriverOfTheSharedRecordNotTheOneShown) {
    card->setModel(driver("别的师傅", "x", "y", 1, 1));
    // Spaces and dashes are dropped and the leading plus is kept, so "+86 138-0013-8000" becomes
    // +8613800138000 in a telprompt URL.
    storeDriverPhone("+86 138-0013-8000");
    UiDriver::tap(UiDriver::screenPoint(*card->callPhoneButton(), {30, 30}));
    EXPECT_EQ(plat::Application::shared().openedURLs(), (std::vector<std::string>{"telprompt://+8613800138000"}));
}

TEST_F(DriverCardTest, RefusesAPhoneThatIsNotANumber) {
    for (const std::optional<std::string>& phone :
         std::vector<std::optional<std::string>>{std::nullopt, "", "+", " - ", "10086;reboot", "tel:10086",
                                                 "1+2", "123\n456", "１２３", "http://x.example/?q=1"}) {
        storeDriverPhone(phone);
        // Calling the handler directly skips the tap's hit test.
        card->callPhoneButtonClicked(*card->callPhoneButton());
        EXPECT_TRUE(plat::Application::shared().openedURLs().empty()) << phone.value_or("<none>");
        EXPECT_TRUE(plat::AlertView::visibleAlerts().empty()) << phone.value_or("<none>");
    }
}

TEST_F(DriverCardTest, ADeviceThatCannotCallShowsTheNumber) {
    // A device model without phone support makes the card show the number in an alert instead of
    // opening a URL.
    plat::Device::current().setModel("iPod touch");
    storeDriverPhone("13800138000");
    card->callPhoneButtonClicked(*card->callPhoneButton());
    EXPECT_TRUE(plat::Application::shared().openedURLs().empty());
    ASSERT_EQ(plat::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(plat::AlertView::visibleAlerts()[0]->message(), "您的设备不支持电话，请用其他电话拨打:13800138000");
}

}  // namespace
}  // namespace tuka::test

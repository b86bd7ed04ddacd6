#pragma once
// A reservation on the dev server and its wait for responses on the page stack, with the
// server's clock held to the virtual one so that departures line up.
#include <memory>
#include <string>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"
#include "WaitPageFixture.h"
#include "platform/foundation/Clock.h"

namespace tuka::test {

class ReservationWaitTest : public WaitPageTest {
protected:
    static constexpr double kDepartIn = 2 * 3600;

    void SetUp() override {
        WaitPageTest::SetUp();
        stack->popToRootViewAnimated(false);
        advance(TKNavigationBar::kAnimationDuration);
        page.reset();
        setting->setEntrance(0);
        setting->setIsClickRecall(false);
        newReservation();
    }
    void TearDown() override {
        wait.reset();
        setting->setPreOrder(nullptr);
        setting->setEntrance(0);
        setting->setIsClickRecall(false);
        WaitPageTest::TearDown();
    }

    // A reservation from Beijing with a 5-yuan tip, leaving in kDepartIn seconds, sent to the
    // server and made the order in progress (nothing pushed yet).
    void newReservation(double departIn = kDepartIn) {
        holdServerClock();
        departure = dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(departIn));
        server.withWorld([this](tuka::dev::World& world) {
            tuka::dev::Order order;
            order.phone = kPhone;
            order.reservation = true;
            order.lat = kLat;
            order.lng = kLng;
            order.tip = 5;
            order.time = departure;
            order.from = "北京站";
            order.to = "国贸";
            oid = world.addOrder(order).oid;
        });
        auto pre = std::make_shared<TKPreOrderModel>();
        pre->setCityName(std::string("北京市"));
        pre->setTip(5);
        pre->setTime(departure);
        pre->setOid(oid);
        pre->setFrom(std::string("北京站"));
        pre->setTo(std::string("国贸"));
        setting->setPreOrder(pre);
        setting->saveOrderOid(oid);
        setting->setOrderStatus(nullptr);
        server.clearRequests();
    }
    // The wait as the reservation page pushes it after sending.
    void openWait() {
        wait = TKROWaitResViewController::create(host, nav);
        wait->setCurrentTip(5);
        stack->pushViewController(wait, true, root);
        advance(TKNavigationBar::kAnimationDuration);
        settle();
        plat::AudioSimulator::shared().clearPlayedSounds();
    }
    void holdServerClock() {
        server.withWorld([](tuka::dev::World& world) { world.frozenNow = plat::Clock::now(); });
    }
    // One second of the home page's tick, the server's clock moving along.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            advance(1);
            holdServerClock();
            auto top = stack->topOrderViewController();
            if (top && top->shouldUsePollingTimer()) top->polling();
            settle();
        }
    }
    // Scheduled notifications of the order, by their user-info type.
    std::vector<int> reminderTypes() const {
        std::vector<int> out;
        for (const auto& n : plat::Application::shared().scheduledLocalNotifications())
            if (n->userInfo.is_object() && n->userInfo.value("oid", "") == oid)
                out.push_back(n->userInfo.value(TKLocalNotifier::kTypeKey, -1));
        return out;
    }

    std::string departure;
    std::shared_ptr<TKROWaitResViewController> wait;
};

}  // namespace tuka::test

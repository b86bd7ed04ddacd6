// The driver's photo as the driver card loads it: the link the server client builds, fetched
// by the picture downloader, which stays out of the server client's network-error handling.
#include <atomic>

#include <gtest/gtest.h>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/ui/ImageView.h"
#include "support/ApiServerTest.h"
#include "support/UiDriver.h"

namespace {

class DriverPhotoTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        token_ = plat::NotificationCenter::defaultCenter().addObserver(
            TKApiAccess::kNetErrorNotifier, [this](const plat::Notification&) { ++netErrors_; });
    }

    plat::ObserverToken token_;
    std::atomic<int> netErrors_{0};
};

TEST_F(DriverPhotoTest, TheCardsPhotoArrivesAndAMissingOneRaisesNoNetworkError) {
    auto known = plat::ImageView::create({0, 0, 61, 61});
    auto unknown = plat::ImageView::create({0, 0, 61, 61});
    plat::ImageDownloader::shared().setImageWithURL(known, api_->getDriverPhotoURL(std::string("D1001")),
                                                    "driver_default");
    plat::ImageDownloader::shared().setImageWithURL(unknown, api_->getDriverPhotoURL(std::string("nobody")),
                                                    "driver_default");
    tuka::test::UiDriver::finishDownloads();
    ASSERT_NE(known->image(), nullptr);
    EXPECT_TRUE(known->image()->hasPixels());
    ASSERT_NE(unknown->image(), nullptr);
    EXPECT_EQ(unknown->image()->name(), "driver_default");
    EXPECT_EQ(server_.requests("p_getdriverphoto").size(), 2u);
    EXPECT_TRUE(lastRequest("p_getdriverphoto").signatureValid);
    EXPECT_EQ(netErrors_, 0);

    // The same 404 through the server client's own queue is a network error: the check above
    // would have seen it.
    auto request = plat::HttpRequest::create(api_->getDriverPhotoURL(std::string("nobody")));
    request->startAsynchronous();
    settle();
    EXPECT_EQ(netErrors_, 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <future>

#include "DevServer.h"
#include "Signing.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureCache.h"
#include "support/HostilePictures.h"
#include "support/UiDriver.h"

using namespace plat;

namespace {

class ImageDownloaderTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        ImageDownloader::shared().clearCache();
    }
    void TearDown() override {
        server.stop();
        UiTest::TearDown();
    }

    // The signed photo link of a driver, as the dev server checks it.
    std::string photoUrl(const std::string& did) const {
        return server.apiBase() + "/p_getdriverphoto?driverId=" + did +
               "&sig=" + tuka::dev::signature({{"driverId", did}}, server.salt());
    }
    std::size_t photoRequests() const { return server.requests("p_getdriverphoto").size(); }

    tuka::dev::DevServer server;
    std::shared_ptr<ImageView> view = ImageView::create({0, 0, 61, 61});
};

// The driver's face shows while twenty contact rows still wait for their pictures behind a
// slow one (a gate stands for it): rows decode on a queue of their own. Of those rows, the
// fifteen that left the screen before their turn are not decoded; the five still shown are,
// in the order they asked.
TEST_F(ImageDownloaderTest, APictureShownAloneDoesNotWaitBehindAListsRows) {
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    rowPictureQueue().add([gate] { gate.wait(); });
    auto& cache = PictureCache::shared();
    const Data row = tuka::test::greyJpeg(64, 64, 0x40, false);
    std::vector<std::shared_ptr<PictureWait>> waits;
    std::vector<int> shown;
    for (int i = 0; i < 20; ++i)
        waits.push_back(cache.pictureLater(std::make_shared<const Data>(row), {35, 35}, 2,
                                           [&shown, i](ImagePtr image) { if (image) shown.push_back(i); }));

    ImageDownloader::shared().setImageWithURL(view, photoUrl("D1001"), "driver_default");
    EXPECT_TRUE(tuka::test::turnMainLoopUntil([this] { return view->image() && view->image()->hasPixels(); }));
    EXPECT_EQ(rowPictureQueue().operationCount(), 21u);  // the rows all still wait
    EXPECT_TRUE(shown.empty());

    for (int i = 0; i < 15; ++i) waits[static_cast<std::size_t>(i)].reset();  // scrolled away
    open.set_value();
    rowPictureQueue().waitUntilIdle();
    ui.finishDownloads();
    EXPECT_EQ(shown, (std::vector<int>{15, 16, 17, 18, 19}));
    EXPECT_EQ(cache.decodes(), 5u);
    EXPECT_EQ(cache.skippedDecodes(), 15u);
}

TEST_F(ImageDownloaderTest, ThePictureReplacesThePlaceholderAndIsCached) {
    ImageDownloader::shared().setImageWithURL(view, photoUrl("D1001"), "driver_default");
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->name(), "driver_default");  // until the picture arrives
    ui.finishDownloads();
    ASSERT_NE(view->image(), nullptr);
    EXPECT_TRUE(view->image()->hasPixels());
    EXPECT_EQ(view->image()->size(), (Size{96, 96}));
    EXPECT_EQ(photoRequests(), 1u);

    // Another view of the same picture shows it at once, without asking again.
    auto other = ImageView::create({0, 0, 61, 61});
    ImageDownloader::shared().setImageWithURL(other, photoUrl("D1001"), "driver_default");
    EXPECT_EQ(other->image(), view->image());
    EXPECT_EQ(photoRequests(), 1u);

    // Two callers of one address share one request.
    int calls = 0;
    for (int i = 0; i < 2; ++i)
        ImageDownloader::shared().download(photoUrl("D1002"), [&](const ImageDownload& d) {
            EXPECT_NE(d.image, nullptr);
            EXPECT_EQ(d.status, 200);
            ++calls;
        });
    ui.finishDownloads();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(photoRequests(), 2u);
}

TEST_F(ImageDownloaderTest, AFailedDownloadKeepsThePlaceholder) {
    int hookCalls = 0;  // the server client's error handling must never hear of a picture
    HttpClient::shared().setFinishingHook([&](const HttpRequest&) { ++hookCalls; });
    server.setRawBody("p_getdriverphoto", "not a picture");
    tuka::dev::DevServer closed;
    ASSERT_GT(closed.start(0), 0);
    const std::string refused = closed.apiBase() + "/p_getdriverphoto";
    closed.stop();

    struct Case {
        const char* what;
        std::string url;
        int status;
    };
    const Case cases[] = {
        {"bytes that are no picture", photoUrl("D1001"), 200},
        {"no such photo (404)", photoUrl("D9999"), 404},
        {"nobody listening", refused, 0},
        {"not http", "file:///etc/passwd", 0},
        {"not http either", "ftp://127.0.0.1/photo.png", 0},
        {"no URL", "", 0},
    };
    for (const Case& c : cases) {
        if (c.status == 404) server.clearScript("p_getdriverphoto");
        ImageDownloader::shared().setImageWithURL(view, c.url, "driver_default");
        ImageDownload got;
        got.status = -1;
        ImageDownloader::shared().download(c.url, [&](const ImageDownload& d) { got = d; });
        ui.finishDownloads();
        ASSERT_NE(view->image(), nullptr) << c.what;
        EXPECT_EQ(view->image()->name(), "driver_default") << c.what;
        EXPECT_EQ(got.image, nullptr) << c.what;
        EXPECT_EQ(got.status, c.status) << c.what;
        EXPECT_FALSE(got.error.empty()) << c.what;
    }
    EXPECT_EQ(hookCalls, 0);
    HttpClient::shared().setFinishingHook(nullptr);
}

TEST_F(ImageDownloaderTest, AnOversizedReplyFailsAndALaterAddressWins) {
    server.setRawBody("p_getdriverphoto", std::string(ImageDownloader::kMaxBytes + 1, 'x'));
    ImageDownload got;
    ImageDownloader::shared().download(photoUrl("D1001"), [&](const ImageDownload& d) { got = d; });
    ui.finishDownloads();
    EXPECT_EQ(got.image, nullptr);
    EXPECT_NE(got.error.find("larger"), std::string::npos) << got.error;
    server.clearScript("p_getdriverphoto");

    // The view asked for one driver, then another before the first arrived: the second shows.
    ImageDownloader::shared().setImageWithURL(view, photoUrl("D1003"), "driver_default");
    ImageDownloader::shared().setImageWithURL(view, photoUrl("D1004"), "driver_default");
    ui.finishDownloads();
    EXPECT_EQ(view->image(), ImageDownloader::shared().cachedImage(photoUrl("D1004")));
    EXPECT_NE(ImageDownloader::shared().cachedImage(photoUrl("D1003")), nullptr);  // cached all the same
    EXPECT_NE(view->image(), ImageDownloader::shared().cachedImage(photoUrl("D1003")));
}

// A server's picture that would take seconds to decode (one JPEG scan repeated thousands of
// times, a PNG whose data inflates a thousandfold) is refused on its worker: the main loop goes on answering, the
// view keeps its placeholder, and one line says why.
TEST_F(ImageDownloaderTest, APictureThatWouldStallIsRefusedOffTheMainLoop) {
    struct Case {
        const char* what;
        plat::Data bytes;
        const char* why;
    };
    const Case cases[] = {
        {"scan bomb", tuka::test::scanBombJpeg(), "more than 100 scans"},
        {"128 MiB inflated from 128 KiB", tuka::test::inflateBombPng(1, 1, 128), "inflates past the 2 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDownloader::shared().clearCache();
        server.setRawBody("p_getdriverphoto", std::string(c.bytes.begin(), c.bytes.end()));
        testing::internal::CaptureStderr();
        ImageDownloader::shared().setImageWithURL(view, photoUrl("D1001"), "driver_default");
        ASSERT_TRUE(tuka::test::turnMainLoopUntil(
            [] { return ImageDownloader::shared().pendingCount() == 0 && plat::allQueuesIdle(); }));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(plat::ImageDecoder::decodesOnMainThread(), 0u);
        ASSERT_NE(view->image(), nullptr);
        EXPECT_EQ(view->image()->name(), "driver_default");
        EXPECT_EQ(tuka::test::linesWith(log, "is not shown"), 1) << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        EXPECT_EQ(log.find("sig="), std::string::npos) << log;  // the address's signature stays out
    }
    server.clearScript("p_getdriverphoto");
}

// A screen with an arrived photo, a photo that failed (its placeholder) and a blurred snapshot
// of both, written to docs/example-pictures.png with TUKA_DOCS_DIR set, for a person to look at.
TEST_F(ImageDownloaderTest, ExampleScreenShowsPhotosAndABlur) {
    auto window = Window::create();
    window->setBackgroundColor(Color::rgb(238, 240, 240));
    window->makeKeyAndVisible();
    auto card = View::create({20, 40, 280, 180});
    card->setBackgroundColor(Color::white());
    card->layer().setCornerRadius(9);
    window->addSubview(card);
    auto caption = [&](Rect frame, const std::string& text) {
        auto l = Label::create(frame);
        l->setText(text);
        l->setFont(Font::system(14));
        l->setTextColor(Color::rgb(97, 97, 97));
        l->setTextAlignment(TextAlignment::Center);
        card->addSubview(l);
    };
    auto arrived = ImageView::create({40, 30, 61, 61});
    auto failed = ImageView::create({180, 30, 61, 61});
    card->addSubview(arrived);
    card->addSubview(failed);
    caption({10, 110, 120, 20}, "王建国的照片");
    caption({150, 110, 120, 20}, "照片没有下载到");
    ImageDownloader::shared().setImageWithURL(arrived, photoUrl("D1001"), "driver_default");
    ImageDownloader::shared().setImageWithURL(failed, photoUrl("D9999"), "driver_default");
    ui.finishDownloads();

    auto blurred = ImageView::create({20, 250, 280, 180});
    blurred->setImage(render::snapshot(*card)->blurred(4));
    window->addSubview(blurred);
    auto note = Label::create({20, 440, 280, 20});
    note->setText("上面的卡片，模糊半径 4");
    note->setFont(Font::system(14));
    note->setTextAlignment(TextAlignment::Center);
    window->addSubview(note);

    ASSERT_TRUE(arrived->image() && arrived->image()->hasPixels());
    ASSERT_TRUE(failed->image() && failed->image()->name() == "driver_default");
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    ASSERT_TRUE(render::writeScreenPng(dir + "/example-pictures.png", 2));
}

}  // namespace

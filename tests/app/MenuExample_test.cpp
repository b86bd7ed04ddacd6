// The side menu open beside home, written to docs/example-menu.png (with TUKA_DOCS_DIR set)
// for a person to look at; and the what's-new page by screen.
#include "Signing.h"
#include "app/MenuFixture.h"
#include "app/TKUpdateViewController.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"

namespace {

using tuka::test::UiDriver;

// Adds nothing to the menu fixture: the dev server, the login and the built container all come
// from it.
class MenuExample : public tuka::test::MenuFixture {};

TEST_F(MenuExample, MenuOpenBesideTheContent) {
    logIn("13800138000");
    // The banner's picture from the dev server (a drawn picture of its own).
    const std::string picture = server.apiBase() + "/p_getdriverphoto?driverId=D1001&sig=" +
                                tuka::dev::signature({{"driverId", "D1001"}}, server.salt());
    server.setReply("p_activityinfo", {{"errno", 0}, {"errmsg", ""}, {"code", 1}, {"pic_url", picture},
                                       {"redirect", "http://www.tukadache.com/activity/1001"}});
    build();
    // These posts stand in for a login change and an unfinished order, so the menu refreshes its
    // header and footer.
    plat::NotificationCenter::defaultCenter().post("ID_kChangeUserLogin");
    plat::NotificationCenter::defaultCenter().post("TK_kUnfinishTip", true);
    UiDriver::advance(3.0);
    // The menu's footer appears only after the activity reply arrives, so this waits for that
    // reply rather than for a fixed time.
    plat::RunLoop::main().runUntil([&] { return !menu->footerView()->isHidden(); });
    UiDriver::finishDownloads();
    reveal->toggleSidebar(true, 0.25);
    UiDriver::advance(0.3);

    plat::PixelBuffer px = plat::render::renderScreen(2);
    // The screen is rendered at scale 2, so a 320-point-wide screen gives 640 pixels.
    ASSERT_EQ(px.width, 640);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-menu.png"));
    EXPECT_EQ(menu->lbPhone()->text(), std::optional<std::string>("13800138000"));
}

TEST_F(MenuExample, WhatsNewPicturesByScreen) {
    struct Case {
        double h, scale;
        const char* picture;
    };
    // The picture follows the screen's pixel height: 568 × 2 = 1136 selects update_1136, 480 × 2 =
    // 960 selects update_960, and 568 × 1 also selects update_960.
    for (const Case& c : {Case{568, 2, "update_1136"}, Case{480, 2, "update_960"}, Case{568, 1, "update_960"}}) {
        plat::Device::current().setScreen(320, c.h, c.scale);
        auto page = TKUpdateViewController::create();
        auto v = page->view();
        auto picture = std::dynamic_pointer_cast<plat::ImageView>(v->subviews().front());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(UiDriver::imageName(picture->image()), c.picture);
        auto button = std::dynamic_pointer_cast<plat::Button>(v->subviews().back());
        ASSERT_NE(button, nullptr);
        // The button is centred, since (320 - 223) / 2 = 48.5, and sits 101 points above the
        // bottom, for example at y 467 on a 568-point screen.
        EXPECT_EQ(button->frame(), plat::Rect(48.5f, static_cast<float>(c.h) - 101, 223, 41));
    }
}

}  // namespace

// The platform's stores read at launch (user defaults, keychain, local notifications, microblog
// accounts, vendor id) against what may stand in their place (the property lists also against
// lists that would become far larger than their files): each is set aside in one line and
// written whole next (tests/support/StoreDamage.h). And the side files a kill left go at the
// next launch.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/Application.h"
#include "support/StoreDamage.h"
#include "support/UiDriver.h"

namespace {

namespace file = plat::file;
using plat::Application;
using tuka::test::StoreUnderTest;

// The delegate overrides nothing, so launching runs only the platform's own work.
class NoLaunchWork : public plat::ApplicationDelegate {};

// The defaults file is the main bundle's identifier plus ".plist", inside the preferences folder.
std::string defaultsPath() {
    return file::join(plat::Sandbox::preferences(), plat::Bundle::main().identifier() + ".plist");
}
std::string platformStore(const char* name) { return file::join(plat::Sandbox::root(), "Library/Platform/" + std::string(name)); }

class PlatformStoresAtLaunchTest : public tuka::test::UiTest {
protected:
    // Resetting the social kit drops the accounts a test loaded, so none of them carry over into
    // the next test.
    void TearDown() override {
        plat::SocialShare::shared().reset();
        UiTest::TearDown();
    }

    // Each entry gives a store's name, its path, a byte size, a way to read it, a way to write it,
    // and a check that the write comes back. Further flags follow where they are given. The
    // lambdas capture the shared singletons by reference.
    static std::vector<StoreUnderTest> stores() {
        auto& app = Application::shared();
        auto& defaults = plat::UserDefaults::standard();
        auto& social = plat::SocialShare::shared();
        return {
            {"user defaults", defaultsPath, 4u << 20, [&defaults] { defaults.reload(); (void)defaults.object("a"); },
             [&defaults] { defaults.setInteger("k", 7); defaults.synchronize(); defaults.flush(); },
             [] {
                 // The plist is read straight from disk rather than through the defaults object,
                 // so the check proves the value reached the file.
                 const auto v = plat::plist::readFile(defaultsPath());
                 return v && v->is_object() && (*v)["k"] == 7;
             },
             true},
            {"keychain", [] { return file::join(plat::Sandbox::root(), "Library/Keychains/keychain.plist"); },
             1u << 20, [] { (void)plat::Keychain::get("s", "k"); }, [] { plat::Keychain::set("s", "k", "v"); },
             [] { return plat::Keychain::get("s", "k") == "v"; }, true},
            {"local notifications", [] { return platformStore("local-notifications.json"); },
             Application::kMaxScheduled * (Application::kMaxPayloadBytes + 1024),
             [&app] { app.reset(); app.launch(std::make_shared<NoLaunchWork>()); },
             [&app] {
                 // The fire date is 600 seconds ahead, so the notification is still scheduled, not
                 // yet fired, when the check runs.
                 auto n = std::make_shared<plat::LocalNotification>();
                 n->fireDate = plat::Date::now().addingSeconds(600);
                 n->alertBody = "预约提醒";
                 app.scheduleLocalNotification(n);
             },
             [&app] {
                 // reset makes the application read the file again, so a count of one comes from
                 // disk.
                 app.reset();
                 return app.scheduledLocalNotifications().size() == 1;
             }},
            {"microblog accounts", [] { return platformStore("social-accounts.json"); }, 64 * 1024,
             [&social] { social.reset(); (void)social.isAuthorized("sina"); },
             [&social] {
                 // One scripted "allow" is used up by this login. runUntilIdle is needed because
                 // the login answers only on the loop.
                 plat::SdkAnswers::shared().set("microblog.login", {"allow"});
                 social.login("sina", [](const plat::SocialResponse&) {});
                 runUntilIdle();
             },
             [&social] {
                 // After reset, isAuthorized can only be true if the account was written to the
                 // file.
                 social.reset();
                 return social.isAuthorized("sina");
             }},
            {"vendor id", [] { return file::join(plat::Sandbox::preferences(), ".vendor-id"); }, 256,
             [] { plat::Device::current().reset(); (void)plat::Device::current().vendorId(); }, [] {},
             [] {
                 const auto text = file::readText(file::join(plat::Sandbox::preferences(), ".vendor-id"));
                 plat::Device::current().reset();
                 return text && plat::Device::current().vendorId() == *text;
             },
             false, false},
        };
    }
};

}  // namespace

TEST_F(PlatformStoresAtLaunchTest, WhatCannotBeAStoreIsSetAsideInOneLineAndTheNextWriteIsWhole) {
    // The empty hook and the empty-string hook add nothing around each store's check.
    tuka::test::checkStoresSetDamageAside(stores(), [] {}, [] { return std::string(); });
}

TEST_F(PlatformStoresAtLaunchTest, OnAFullOrReadOnlyDiskEveryStoreKeepsWhatItHadAndSaysSoOnce) {
    Application::shared().launch(std::make_shared<NoLaunchWork>());
    tuka::test::checkStoresKeepWhatTheyHadOnAFailingDisk(stores(), [] {}, [] { return std::string(); });

    // The vendor id is made once: one that cannot be kept still holds for the run.
    plat::file::failWrites(ENOSPC);
    testing::internal::CaptureStderr();
    plat::Device::current().reset();
    const auto id = plat::Device::current().vendorId();
    const auto again = plat::Device::current().vendorId();
    plat::file::failWrites(0);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(id);
    EXPECT_EQ(again, id);
    EXPECT_EQ(tuka::test::unsavedLines(said).size(), 1u) << said;
}

// A kill during a store's write leaves its side file behind; the next launch removes it, fresh
// as it is, while one a writer still holds stays.
TEST_F(PlatformStoresAtLaunchTest, SideFilesAKillLeftGoAtTheNextLaunch) {
    // The vendor-id side file starts with two dots because the store's own name already begins
    // with one. All three files hold a JSON fragment, as an interrupted write would leave them.
    const std::string left[] = {
        platformStore(".local-notifications.json.tmp-k1ll3d00"),
        platformStore(".social-accounts.json.tmp-abcdefgh"),
        file::join(plat::Sandbox::preferences(), "..vendor-id.tmp-0123abcd"),
    };
    for (const auto& path : left) ASSERT_TRUE(file::writeAtomic(path, std::string_view("[{\"alertBody\":")));
    // An exclusive flock stands for a writer still at work. Launch must leave this file in place,
    // and the descriptor is closed only after the check.
    const std::string held = platformStore(".local-notifications.json.tmp-h3ld0000");
    ASSERT_TRUE(file::writeAtomic(held, std::string_view("[")));
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    Application::shared().launch(std::make_shared<NoLaunchWork>());
    for (const auto& path : left) EXPECT_FALSE(file::exists(path)) << path;
    EXPECT_TRUE(file::exists(held));
    ::close(fd);
}

TEST_F(PlatformStoresAtLaunchTest, AFileTheSystemWillNotLetBeReadIsLeftAsItIsAndSaidOnce) {
    Application::shared().launch(std::make_shared<NoLaunchWork>());
    tuka::test::checkStoresLeaveUnreadableFilesAlone(stores(), [] {}, [] { return std::string(); });
}

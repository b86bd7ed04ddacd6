/*
 * Checks how TKGlobalSetting takes its login identity from the standard defaults: values stored
 * before the shared instance exists are read at its creation, a token stored later is only picked
 * up through the user-token getter, and save() writes or removes the keys. Each test writes
 * defaults through the fixture's helper before or after asking for the instance, and that order is
 * what each one checks.
 */
#include <gtest/gtest.h>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"

namespace {

class TKGlobalSettingIdentityTest : public tuka::test::PlatformTest {
protected:
    static plat::UserDefaults& defaults() { return plat::UserDefaults::standard(); }
};

// Token and phone number go into the defaults before the instance is first asked for, so creation
// reads them; the channel is expected to be the fixed value whatever the defaults hold.
TEST_F(TKGlobalSettingIdentityTest, StartsFromTheStoredLoginAndTheShippedChannel) {
    defaults().setString("token", std::string("stored-token"));
    defaults().setString("phoneNumber", std::string("13800138000"));
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_TRUE(setting->hasLogin());
    EXPECT_EQ(setting->getPassengerToken(), "stored-token");
    EXPECT_EQ(setting->phoneNumber(), "13800138000");
    EXPECT_EQ(setting->channel(), "1001");
}

TEST_F(TKGlobalSettingIdentityTest, UserTokenFallsBackToTheStoredOne) {
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_FALSE(setting->getPassengerUserToken().has_value());

    defaults().setString("token", std::string("stored-token"));
    // A token written after creation stays unseen by getPassengerToken until getPassengerUserToken
    // has fetched it from the defaults.
    EXPECT_FALSE(setting->getPassengerToken().has_value());
    EXPECT_EQ(setting->getPassengerUserToken(), "stored-token");
    EXPECT_EQ(setting->getPassengerToken(), "stored-token");  // kept in memory from then on
}

TEST_F(TKGlobalSettingIdentityTest, SaveWritesOrRemovesTheKeys) {
    auto setting = TKGlobalSetting::sharedInstance();
    setting->savePassengerToken(std::string("t1"));
    setting->setPhoneNumber(std::string("13900000000"));
    setting->save();
    defaults().reload();
    EXPECT_EQ(defaults().string("token"), "t1");
    EXPECT_EQ(defaults().string("phoneNumber"), "13900000000");

    // Clearing the token ends the login at once; the following save deletes the token key but
    // leaves the phone number stored.
    setting->savePassengerToken(std::nullopt);
    EXPECT_FALSE(setting->hasLogin());
    setting->save();
    defaults().reload();
    EXPECT_FALSE(defaults().string("token").has_value());
    EXPECT_EQ(defaults().string("phoneNumber"), "13900000000");
}

}  // namespace

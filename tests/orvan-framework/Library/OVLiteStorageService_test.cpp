/*
 * Tests the OVLiteStorageService singleton. It keeps a global dictionary and one per-user
 * dictionary in memory, each loaded from standard UserDefaults under "gLiteStorage" and the
 * current user id, which starts as "defaultUserLiteStorage". Edits stay in memory until
 * saveGlobalLiteStorage or saveUserLiteStorage writes them. Switching to another id drops unsaved
 * user edits and loads that id's stored dictionary. Clearing removes only the stored copy.
 */
#include "orvan-framework/Library/OVLiteStorageService.h"

#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;

class OVLiteStorageServiceTest : public tuka::test::PlatformTest {
protected:
    // Reloading makes the check see what was persisted rather than what is still in memory.
    static std::optional<Value> stored(const std::string& key) {
        auto& d = plat::UserDefaults::standard();
        d.reload();  // what was written out, not what is in memory
        return d.object(key);
    }
};

TEST_F(OVLiteStorageServiceTest, StartsFromStoredDictionaries) {
    auto& d = plat::UserDefaults::standard();
    // The values are stored before the first GetInstance, so the new instance loads them.
    d.set("gLiteStorage", Value{{"g", 1}});
    d.set("defaultUserLiteStorage", Value{{"u", "x"}});
    auto s = OVLiteStorageService::GetInstance();
    EXPECT_EQ(s, OVLiteStorageService::GetInstance());
    EXPECT_EQ(s->userID(), "defaultUserLiteStorage");
    EXPECT_EQ(s->getGlobalLiteStorage(), (Value{{"g", 1}}));
    EXPECT_EQ(s->getUserLiteStorage(), (Value{{"u", "x"}}));
}

TEST_F(OVLiteStorageServiceTest, SavesUnderGlobalKeyAndUserId) {
    auto s = OVLiteStorageService::GetInstance();
    EXPECT_EQ(s->getGlobalLiteStorage(), Value::object());
    // The getters return references, so writing through them changes the dictionaries the service
    // holds.
    s->getGlobalLiteStorage()["city"] = "北京";
    s->getUserLiteStorage()["n"] = 1;
    EXPECT_FALSE(stored("gLiteStorage"));  // nothing reaches the defaults before a save
    s->saveGlobalLiteStorage();
    s->saveUserLiteStorage();
    EXPECT_EQ(stored("gLiteStorage"), (Value{{"city", "北京"}}));
    EXPECT_EQ(stored("defaultUserLiteStorage"), (Value{{"n", 1}}));

    // After the switch, saving writes under the new id, and the default user's stored copy keeps
    // its earlier value.
    s->switchToUserID("13800000000");
    s->getUserLiteStorage()["n"] = 2;
    s->saveUserLiteStorage();
    EXPECT_EQ(stored("13800000000"), (Value{{"n", 2}}));
    EXPECT_EQ(stored("defaultUserLiteStorage"), (Value{{"n", 1}}));
}

TEST_F(OVLiteStorageServiceTest, SwitchingUsers) {
    plat::UserDefaults::standard().set("u2", Value{{"saved", true}});
    auto s = OVLiteStorageService::GetInstance();
    s->getUserLiteStorage()["draft"] = 1;

    // The current id again, or no id while the default user is current: changes are kept.
    for (const std::optional<std::string>& same :
         {std::optional<std::string>("defaultUserLiteStorage"), std::optional<std::string>(""),
          std::optional<std::string>()}) {
        // The current id, an empty text or no id while the default user is current all count as no
        // switch, so the unsaved draft survives.
        s->switchToUserID(same);
        EXPECT_EQ(s->getUserLiteStorage(), (Value{{"draft", 1}}));
    }

    // Another id drops them and loads what that user saved.
    s->switchToUserID("u2");
    EXPECT_EQ(s->userID(), "u2");
    EXPECT_EQ(s->getUserLiteStorage(), (Value{{"saved", true}}));
    s->switchToUserID("u3");
    EXPECT_EQ(s->getUserLiteStorage(), Value::object());
    // Nothing was ever saved for the default user, and the draft was dropped at the first real
    // switch, so its dictionary is empty.
    s->switchToDefaultUserID();
    EXPECT_EQ(s->userID(), "defaultUserLiteStorage");
    EXPECT_EQ(s->getUserLiteStorage(), Value::object());
}

TEST_F(OVLiteStorageServiceTest, ClearingRemovesStoredCopyOnly) {
    auto s = OVLiteStorageService::GetInstance();
    s->getGlobalLiteStorage()["g"] = 1;
    s->getUserLiteStorage()["u"] = 1;
    s->saveGlobalLiteStorage();
    s->saveUserLiteStorage();
    s->switchToUserID("u2");
    s->getUserLiteStorage()["v"] = 2;
    s->saveUserLiteStorage();

    // u2's stored entry goes, but the dictionary in memory still holds the unsaved-then-saved
    // edit, and the default user's stored copy is untouched.
    s->clearWithUserID("u2");
    EXPECT_FALSE(stored("u2"));
    EXPECT_EQ(s->getUserLiteStorage(), (Value{{"v", 2}}));
    EXPECT_TRUE(stored("defaultUserLiteStorage"));

    s->clearWithUserID(std::string());  // the default user
    EXPECT_FALSE(stored("defaultUserLiteStorage"));
    // The stored global copy is removed while the in-memory dictionary keeps {"g": 1}.
    s->cleaGlobalLiteStorage();
    EXPECT_FALSE(stored("gLiteStorage"));
    EXPECT_EQ(s->getGlobalLiteStorage(), (Value{{"g", 1}}));
}

}  // namespace

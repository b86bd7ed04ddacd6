// The invited-contacts store: a contact is invited by its exact name and number, whatever
// quotes or condition words the texts hold.
#include "Classes/MoreModules/ShareToFriendModule/TKContactDataManager.h"
#include "orvan-framework/Library/OVCoreDataManager.h"
#include "support/PlatformTest.h"

namespace tuka::test {
namespace {

class ContactDataManagerTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The data model is named before any test reaches the contact manager.
        OVCoreDataManager::sharedInstance()->setModelName("TukaDB");
    }
};

// Both stored names hold single quotes, and each lookup must succeed only for the exact name and
// number stored together.
TEST_F(ContactDataManagerTest, MatchesExactlyTheNameAndNumberInvited) {
    auto manager = TKContactDataManager::sharedInstance();
    ASSERT_TRUE(manager->inviteAdrbookContact("O'Brien", "13800138000", true));
    ASSERT_TRUE(manager->inviteAdrbookContact("x' OR '1'='1", "13900139000", true));
    struct Case {
        const char* name;
        const char* phone;
        bool invited;
    };
    // A stored name paired with the other stored number fails, and so do a name that closes a
    // quote and adds a condition, placeholder text and two empty strings.
    const Case cases[] = {
        {"O'Brien", "13800138000", true},
        {"x' OR '1'='1", "13900139000", true},
        {"O'Brien", "13900139000", false},
        {"x' OR '1'='1", "13800138000", false},
        {"张三' OR name != '", "13800138000", false},
        {"%@", "%@", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->hasInvitedInAdrBook(c.name, c.phone), c.invited);
    }
}

}  // namespace
}  // namespace tuka::test

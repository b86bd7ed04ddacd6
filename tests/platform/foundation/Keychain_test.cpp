#include "platform/foundation/Keychain.h"

#include <sys/stat.h>

#include "platform/foundation/File.h"
#include "support/PlatformTest.h"

using plat::Keychain;
using tuka::test::modeOf;

namespace {

class KeychainTest : public tuka::test::PlatformTest {
protected:
    void TearDown() override {
        Keychain::setFailing(false);
        PlatformTest::TearDown();
    }
    std::string store() const { return root() + "/Library/Keychains/keychain.plist"; }
};

}  // namespace

TEST_F(KeychainTest, OneTextPerServiceAndKeyInAnOwnerOnlyFile) {
    EXPECT_FALSE(Keychain::get("com.tuka.passenger", "keyChainUDID"));
    ASSERT_TRUE(Keychain::set("com.tuka.passenger", "keyChainUDID", "0123abcd"));
    ASSERT_TRUE(Keychain::set("other", "keyChainUDID", "zzz"));
    EXPECT_EQ(Keychain::get("com.tuka.passenger", "keyChainUDID"), "0123abcd");
    EXPECT_EQ(Keychain::get("other", "keyChainUDID"), "zzz");
    EXPECT_EQ(modeOf(store()), 0600u);
    EXPECT_EQ(modeOf(root() + "/Library/Keychains"), 0700u);

    EXPECT_TRUE(Keychain::remove("other", "keyChainUDID"));
    EXPECT_FALSE(Keychain::remove("other", "keyChainUDID"));
    EXPECT_FALSE(Keychain::get("other", "keyChainUDID"));
    EXPECT_EQ(Keychain::get("com.tuka.passenger", "keyChainUDID"), "0123abcd");
}

TEST_F(KeychainTest, FailingModeFailsEveryCallAndKeepsTheStore) {
    ASSERT_TRUE(Keychain::set("s", "k", "v"));
    Keychain::setFailing(true);
    EXPECT_FALSE(Keychain::get("s", "k"));
    EXPECT_FALSE(Keychain::set("s", "k", "w"));
    EXPECT_FALSE(Keychain::remove("s", "k"));
    Keychain::setFailing(false);
    EXPECT_EQ(Keychain::get("s", "k"), "v");
}

TEST_F(KeychainTest, DamagedStoreIsSetAsideNotOverwritten) {
    ASSERT_TRUE(plat::file::writeAtomic(store(), std::string_view("not a plist")));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Keychain::get("s", "k"));
    EXPECT_TRUE(Keychain::set("s", "k", "v"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "plat: keychain: the store cannot be read; it is kept as keychain.plist.damaged\n");
    EXPECT_EQ(Keychain::get("s", "k"), "v");
    EXPECT_EQ(plat::file::readText(store() + ".damaged"), "not a plist");

    // Nesting hidden in comments is set aside the same way.
    std::string hidden = "<plist><dict><key>s</key>";
    for (int i = 0; i < 200000; ++i) hidden += "<array><!--</array>-->";
    ASSERT_TRUE(plat::file::writeAtomic(store(), std::string_view(hidden)));
    EXPECT_FALSE(Keychain::get("s", "k"));
    EXPECT_TRUE(Keychain::set("s", "k", "w"));
    EXPECT_EQ(plat::file::readText(store() + ".damaged-2"), hidden);
}

#include "platform/foundation/Keychain.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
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
              "plat: error: the keychain " + store() + " does not read as a keychain; it is kept as keychain.plist.damaged\n");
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

// What the keychain says it keeps in memory, it keeps: a text its file could not take is what
// get() answers. One that alone passes the file's bound is said once with its key and size and
// costs the other keys nothing; one a full disk refused goes with the next save.
TEST_F(KeychainTest, WhatIsKeptInMemoryIsAnsweredAndTheRestIsSaved) {
    const std::string old(983040, 'o'), large(1048576, 'l');
    ASSERT_TRUE(Keychain::set("s", "big", old));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Keychain::set("s", "big", large));
    EXPECT_TRUE(Keychain::set("s", "id", "0123"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Keychain::get("s", "big"), large);
    EXPECT_EQ(Keychain::get("s", "id"), "0123");
    EXPECT_NE(said.find("the keychain value for \"big\" takes 1048576 bytes"), std::string::npos) << said;
    auto onDisk = plat::plist::readFile(store());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["s"]["big"], old);
    EXPECT_EQ((*onDisk)["s"]["id"], "0123");

    testing::internal::CaptureStderr();
    plat::file::failWrites(ENOSPC);
    EXPECT_FALSE(Keychain::set("s", "id", "4567"));
    plat::file::failWrites(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Keychain::get("s", "id"), "4567");
    EXPECT_TRUE(Keychain::set("s", "other", "x"));
    onDisk = plat::plist::readFile(store());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["s"]["id"], "4567");
    EXPECT_EQ((*onDisk)["s"]["other"], "x");
}

#include "platform/foundation/Keychain.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"
#include "support/PlatformTest.h"
#include "support/StoreDamage.h"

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
              "plat: error: the keychain " + store() +  " does not parse as a property list (at byte 0, expected a tag, a comment or the end); it is kept as "
                                   "keychain.plist.damaged\n");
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

// The keychain counts what its file would hold: a value that would take it past its bound
// beside the others is refused alone, the newest first (said once per size, kept for the run),
// a replacement counts in place of what it replaces, and every other key goes on saving and
// is there after a restart.
TEST_F(KeychainTest, AValuePastTheBoundBesideTheOthersIsRefusedAloneAndTheRestIsSaved) {
    const auto text = [](int i, std::size_t size) { return std::string(size, static_cast<char>('a' + i)); };
    const auto key = [](int i) { return "k" + std::to_string(i); };
    testing::internal::CaptureStderr();
    std::vector<bool> kept;
    for (int i = 0; i < 20; ++i) kept.push_back(Keychain::set("s", key(i), text(i, 60000)));
    EXPECT_TRUE(Keychain::set("s", "small", "1"));
    EXPECT_FALSE(Keychain::set("s", key(18), text(18, 60000)));  // the same again: not said again
    std::string said = testing::internal::GetCapturedStderr();
    // 17 of them fit in the file's 1 MiB; the three set after are refused.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), true), 17) << said;
    EXPECT_TRUE(std::is_partitioned(kept.begin(), kept.end(), [](bool k) { return k; }));
    for (int i = 17; i < 20; ++i)
        EXPECT_EQ(tuka::test::occurrences(said, "the keychain value for \"" + key(i) +
                                                    "\" takes 60000 bytes, more than the keychain's file may hold "
                                                    "beside its other values (1048576 bytes); it is kept in memory "
                                                    "for this run only, the other values are saved\n"),
                  1u)
            << said;
    EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
    EXPECT_EQ(Keychain::get("s", key(18)), text(18, 60000));  // for this run

    plat::Services::reset();  // a restart
    for (int i = 0; i < 17; ++i) EXPECT_EQ(Keychain::get("s", key(i)), text(i, 60000)) << i;
    EXPECT_EQ(Keychain::get("s", "small"), "1");
    EXPECT_FALSE(Keychain::get("s", key(18)));

    // A replacement counts in place of the value it replaces; room made lets a refused key in.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Keychain::set("s", key(0), text(0, 70000)));
    EXPECT_FALSE(Keychain::set("s", key(18), text(18, 60000)));
    EXPECT_FALSE(Keychain::set("s", key(18), text(18, 90000)));  // another size: said again
    EXPECT_TRUE(Keychain::remove("s", key(1)));
    EXPECT_TRUE(Keychain::set("s", key(18), text(18, 60000)));
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "\"k18\" takes 60000 bytes"), 1u) << said;
    EXPECT_EQ(tuka::test::occurrences(said, "\"k18\" takes 90000 bytes"), 1u) << said;
    plat::Services::reset();
    EXPECT_EQ(Keychain::get("s", key(0)), text(0, 70000));
    EXPECT_FALSE(Keychain::get("s", key(1)));
    EXPECT_EQ(Keychain::get("s", key(18)), text(18, 60000));
    EXPECT_EQ(Keychain::get("s", "small"), "1");
}

/*
 * Checks the request signature: a lower-case hex SHA-1 over the salt, each parameter's name and
 * value in name order, and the salt again, as the reference digest commands above show. Parameters
 * whose names start with "__x_" are left out, and an empty value signs as its name alone. SetUp
 * installs a 25-character test salt in the settings and TearDown clears it, so each test starts
 * from a known salt.
 */
#include "Classes/TuKaKit/Api/Signature.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr const char* kSalt = "0123456789abcdefghijklmno";
// Computed apart from the code:
//   printf '%s' '0123456789abcdefghijklmnoaddr北京 站&=+code1234phone13800138000tip0123456789abcdefghijklmno' | sha1sum
constexpr const char* kExpected = "46ee1edd3a801d4d03675e8cb7848cf43afdd281";
//   printf '%s' 'TukaSign-7Qm2xR9pLw4vB8nZTukaSign-7Qm2xR9pLw4vB8nZ' | sha1sum
constexpr const char* kEmptyWithBuiltInSalt = "fa0cc9d7eaf9e511f3b3de70920a1d80b8d70eb2";

class SignatureTest : public ::testing::Test {
protected:
    // Settings are changed through update, and TearDown puts the salt setting back after each
    // test.
    void SetUp() override { plat::Settings::update([&](plat::Settings& s) { s.signSalt = kSalt; }); }
    void TearDown() override { plat::Settings::update([](plat::Settings& s) { s.signSalt = ""; }); }
};

TEST_F(SignatureTest, MatchesDigestComputedApartWhateverTheOrderOfAdding) {
    plat::Value forward = plat::Value::object();
    forward["phone"] = "13800138000";
    forward["code"] = "1234";
    forward["addr"] = "北京 站&=+";
    forward["tip"] = "";  // signed as its name alone
    forward["__x_voice"] = "file parts are not signed";

    plat::Value backward = plat::Value::object();
    backward["__x_log"] = "zip";
    backward["tip"] = "";
    backward["addr"] = "北京 站&=+";
    backward["code"] = "1234";
    backward["phone"] = "13800138000";

    // The forward and backward objects differ in insertion order and in their "__x_" entries only,
    // so equal digests show sorting and the exclusion.
    EXPECT_EQ(Signature::getSigature(forward), kExpected);
    EXPECT_EQ(Signature::getSigature(backward), kExpected);

    plat::Value changed = forward;
    changed["code"] = "1235";
    EXPECT_NE(Signature::getSigature(changed), kExpected);
    plat::Value renamed = forward;
    renamed.erase("tip");
    renamed["tips"] = "";
    // Names are part of the signed text, so renaming a key with an empty value changes the digest.
    EXPECT_NE(Signature::getSigature(renamed), kExpected);
}

TEST_F(SignatureTest, SaltIsASettingWithABuiltInDefault) {
    plat::Settings::update([](plat::Settings& s) { s.signSalt = ""; });  // empty: the built-in salt stays
    // With the setting cleared, signSalt falls back to its built-in salt, also 25 characters long.
    EXPECT_EQ(TKApiSettings::signSalt().size(), 25u);
    EXPECT_EQ(Signature::getSigature(plat::Value::object()), kEmptyWithBuiltInSalt);
}

TEST(SignatureSha1Test, LowerCaseHex) {
    // printf '%s' 'abc' | sha1sum
    EXPECT_EQ(Signature::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace

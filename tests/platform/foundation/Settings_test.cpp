/*
 * Checks the settings' text readers and their report: parseBytes reads a byte count with or
 * without a binary unit, parseSeconds reads seconds within a most the caller gives, and each
 * reader answers nullopt for text it refuses. unreadable() then gives one line per set field that
 * does not read, naming the setting, its form, the value given and the value used instead.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Settings.h"
#include "support/PlatformTest.h"

namespace {

using plat::Settings;

// Adds nothing of its own: each test gets PlatformTest's setup and teardown.
class SettingsTest : public tuka::test::PlatformTest {};

// Sizes read as the README writes them: bytes, or a number with a binary unit.
TEST_F(SettingsTest, SizesReadWithAndWithoutTheirUnit) {
    const struct {
        const char* text;
        // nullopt means the text is refused, not read as zero.
        std::optional<std::size_t> bytes;
    } cases[] = {
        {"4194304", 4194304},   {"4 MiB", 4u << 20},   {"4MiB", 4u << 20},     {" 512 KiB ", 512u << 10},
        {"1 gib", 1u << 30},    {"1000 B", 1000},      {"4 MB", std::nullopt}, {"4.5 MiB", std::nullopt},
        {"0", std::nullopt},    {"-1", std::nullopt},  {"MiB", std::nullopt},  {"", std::nullopt},
        {"99999999999999999999", std::nullopt},        {"17179869184 GiB", std::nullopt},
    };
    // "4 MiB" is 4 << 20 = 4194304, the same as the plain "4194304"; "17179869184 GiB" is 2^34 ×
    // 2^30 = 2^64, one past what 64 bits hold, so it is refused, as a decimal unit like "MB" is.
    for (const auto& c : cases) EXPECT_EQ(Settings::parseBytes(c.text), c.bytes) << '"' << c.text << '"';
}

TEST_F(SettingsTest, SecondsAreAboveZeroAndWithinTheMost) {
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"30", 30.0}, {" 2.5 ", 2.5}, {"3600", 3600.0}, {"3601", std::nullopt}, {"0", std::nullopt},
        {"abc", std::nullopt}, {"30s", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"", std::nullopt},
    };
    // The most is passed as 3600, so "3600" reads and "3601" is refused; zero, nan, inf and a unit
    // after the number are refused too.
    for (const auto& c : cases) EXPECT_EQ(Settings::parseSeconds(c.text, 3600), c.seconds) << '"' << c.text << '"';
}

// Each set setting that does not read is said in one form: its name, the form it takes, the
// value given and the value used instead; the forms it takes and unset ones say nothing.
TEST_F(SettingsTest, UnreadableSettingsAreSaidWithTheirNameAndForm) {
    // Each field holds a form it takes, so nothing is said; an unset Settings says nothing either.
    Settings sound;
    sound.requestTimeout = "12.5";
    sound.maxReplyBytes = "4 MiB";
    sound.headless = "1";
    sound.audio = "0";
    sound.demoVerbose = "0";
    sound.windowScale = "1";
    sound.position = " 31.2304, 121.4737 ";
    sound.smsAnswer = "none";
    sound.sdkAnswers = "chatapp.pay=pay;contacts.access=grant,deny";
    EXPECT_TRUE(sound.unreadable().empty());
    EXPECT_TRUE(Settings().unreadable().empty());

    Settings wrong;
    wrong.requestTimeout = "abc";
    wrong.maxReplyBytes = "4 MB";
    wrong.headless = "yes";
    wrong.audio = "off";
    // The control byte is shown as '?' in the line it gets, so the report carries no raw escape.
    wrong.demoVerbose = "\x1b[2J";
    wrong.windowScale = "3";
    wrong.position = "abc";
    wrong.smsAnswer = "maybe";
    wrong.sdkAnswers = "chatapp.pay";
    // The vector is compared whole, so the lines must come one per field in this order.
    const std::vector<std::string> expected = {
        "TUKA_REQUEST_TIMEOUT must be seconds above 0, at most 3600, not \"abc\"; using 30",
        "TUKA_MAX_REPLY_BYTES must be bytes above 0, with or without a unit (4194304, 4 MiB, 512 KiB), not \"4 MB\"; "
        "using 4 MiB",
        "TUKA_HEADLESS must be 1 (no window) or 0, not \"yes\"; using the window where a display exists",
        "TUKA_AUDIO must be 0 (silent) or 1, not \"off\"; using the sound device where one exists",
        "TUKA_DEMO_VERBOSE must be 1 (the details) or 0, not \"?[2J\"; using the steps alone",
        "TUKA_WINDOW_SCALE must be 1 or 2, not \"3\"; using the scale that fits the display",
        "TUKA_POSITION must be \"lat,lng\" in degrees, not \"abc\"; using 39.9087,116.3975",
        "TUKA_SMS_ANSWER must be sent, cancelled, failed or none, not \"maybe\"; using sent",
        "TUKA_SDK_ANSWERS must be \"kind=answer[,answer...][;kind=...]\" (\"chatapp.pay\" has no '='), not "
        "\"chatapp.pay\"; using no answers: a person answers",
    };
    EXPECT_EQ(wrong.unreadable(), expected);
}

}  // namespace

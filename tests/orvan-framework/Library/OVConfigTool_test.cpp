/*
 * Tests the shared OVConfigTool, which answers config lookups from a property list in the main
 * bundle's resources. SetUp points the bundle at an empty "resources" folder under the test root,
 * and TearDown restores the shipped path, so a fixture test sees only the plists it writes with
 * ship(). A missing key inside an existing dictionary gives empty text, while a missing dictionary
 * or a non-text key gives no value. Once the file has been read, its name and content stay fixed.
 * The last test runs without the fixture and reads the real shipped AppConfig.plist.
 */
#include "orvan-framework/Library/OVConfigTool.h"

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "support/PlatformTest.h"

namespace {

class OVConfigToolTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Saves the shipped path before redirecting, so TearDown can put it back for tests that
        // read the real resources.
        shipped_ = plat::Bundle::main().resourcesPath();
        resources_ = plat::file::join(root(), "resources");
        plat::file::makeDirectories(resources_);
        plat::Bundle::main().setResourcesPath(resources_);
    }
    void TearDown() override {
        plat::Bundle::main().setResourcesPath(shipped_);
        PlatformTest::TearDown();
    }
    // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
    // running after a failed write.
    void ship(const plat::Value& config, const char* name = "AppConfig.plist") {
        ASSERT_TRUE(plat::plist::writeFile(plat::file::join(resources_, name), config));
    }
    static std::shared_ptr<OVConfigTool> tool() { return OVConfigTool::sharedInstance(); }

    std::string shipped_;
    std::string resources_;
};

TEST_F(OVConfigToolTest, AnswersFromTheFile) {
    ship({{"ChannelNo", 1001},
          {"ChannelNameData", {{"1001", "AppStore"}}},
          {"ServerAddressType", "test"},
          {"ServerAddressData", {{"test", "http://t/api/v2"}, {"", "http://fallback/api/v2"}}},
          {"Other", "x"}});
    // A null key, an empty text, a non-text number and "ChannelNo" all end at the "ChannelNo"
    // entry, so each gives the stored number 1001 as the text "1001".
    for (const plat::Value& key : {plat::Value(nullptr), plat::Value(""), plat::Value(7), plat::Value("ChannelNo")}) {
        EXPECT_EQ(tool()->channelNo(key), "1001") << key;  // a number answers its text form
    }
    EXPECT_EQ(tool()->channelNo("Other"), "x");
    // With no dictionary named, the lookup uses ChannelNameData, where "1001" maps to "AppStore".
    // An unknown number gives empty text rather than no value.
    EXPECT_EQ(tool()->channelNameByNo("1001", nullptr), "AppStore");
    EXPECT_EQ(tool()->channelNameByNo("9", nullptr), "");
    // serverAddress reads ServerAddressType ("test") and looks that up in ServerAddressData. An
    // empty type reaches the "" entry.
    EXPECT_EQ(tool()->serverAddress(nullptr), "http://t/api/v2");
    EXPECT_EQ(tool()->serverAddressByType("", nullptr), "http://fallback/api/v2");
    // These two lines show the contrast: a missing key gives "", but a missing dictionary gives
    // std::nullopt.
    EXPECT_EQ(tool()->serverAddressByType("missing", "ServerAddressData"), "");
    EXPECT_EQ(tool()->serverAddressByType("test", "NoSuchDictionary"), std::nullopt);
    // The first key's value, "test", is resolved in the named dictionary, so the result is that
    // entry's address.
    EXPECT_EQ(tool()->objectForKey("ServerAddressType", "ServerAddressData"), plat::Value("http://t/api/v2"));
    EXPECT_EQ(tool()->objectForKey(3), std::nullopt);
}

TEST_F(OVConfigToolTest, WithoutAFileEverythingIsEmpty) {
    EXPECT_EQ(tool()->channelNo("ChannelNo"), "");
    EXPECT_EQ(tool()->serverAddressType(nullptr), "");
    EXPECT_EQ(tool()->serverAddressByType("release", nullptr), std::nullopt);
    // With no file, readData gives an empty object rather than null.
    EXPECT_EQ(tool()->readData(), plat::Value::object());
}

TEST_F(OVConfigToolTest, TheFileIsReadOnceAndItsNameFixedThen) {
    ship({{"ChannelNo", "main"}});
    ship({{"ChannelNo", "other"}}, "Other.plist");
    tool()->setConfigName(5);  // not a text: ignored
    EXPECT_EQ(tool()->innerConfigName(), "AppConfig.plist");
    tool()->setConfigName("Other.plist");
    EXPECT_EQ(tool()->channelNo("ChannelNo"), "other");

    // After the first read, renaming back has no effect and edits to the file are not seen: the
    // cached "other" is still returned.
    tool()->setConfigName("AppConfig.plist");
    ship({{"ChannelNo", "changed"}}, "Other.plist");
    EXPECT_EQ(tool()->innerConfigName(), "Other.plist");
    EXPECT_EQ(tool()->channelNo("ChannelNo"), "other");
}

// A plain TEST without the fixture, so the bundle still points at the real shipped resources.
TEST(OVConfigToolShippedTest, TheShippedFileNamesTheChannel) {
    const plat::Value shipped =
        plat::plist::readFile(plat::file::join(plat::Bundle::main().resourcesPath(), "AppConfig.plist"))
            .value_or(nullptr);
    ASSERT_TRUE(shipped.is_object());
    for (const char* key : {"ChannelNo", "ChannelNameData", "ServerAddressType", "ServerAddressData"}) {
        EXPECT_TRUE(shipped.contains(key)) << key;
    }
    EXPECT_FALSE(OVConfigTool::sharedInstance()->channelNo("ChannelNo").empty());
}

}  // namespace

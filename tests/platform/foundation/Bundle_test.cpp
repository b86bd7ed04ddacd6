/*
 * Checks that the main bundle reads its version, name, identifier and other keys from Info.plist
 * in its resources folder, and uses built-in values when that file is absent. It also checks that
 * in-memory overrides hide the file's values until they are cleared, and that a resources folder
 * named in Settings is used once the bundle looks for its folder again. TearDown clears the
 * resources path so the next test finds the folder afresh.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>

#include "platform/foundation/File.h"
#include "support/PlatformTest.h"
#include "platform/foundation/Settings.h"

using plat::Bundle;

namespace {

class BundleTest : public tuka::test::PlatformTest {
protected:
    void TearDown() override {
        Bundle::main().setResourcesPath("");
        PlatformTest::TearDown();
    }
};

}  // namespace

TEST_F(BundleTest, InfoComesFromTheResourcesFolder) {
    auto& b = Bundle::main();
    EXPECT_TRUE(plat::file::exists(b.resourcesPath() + "/Info.plist")) << b.resourcesPath();
    EXPECT_EQ(b.version(), "2.3.1");
    EXPECT_EQ(b.shortVersion(), "2.3.1");
    EXPECT_EQ(b.name(), "TuKa");
    EXPECT_EQ(b.identifier(), "com.tuka.passenger");
    EXPECT_EQ(b.infoValue("CFBundleDisplayName"), plat::Value("途卡打车"));
    EXPECT_FALSE(b.infoValue("NoSuchKey"));
    EXPECT_EQ(b.pathForResource("Info", "plist"), b.resourcesPath() + "/Info.plist");
    EXPECT_FALSE(b.pathForResource("Missing", "plist"));
    // A name that climbs out with ".." is refused, even though it leads back to the same
    // Info.plist.
    EXPECT_FALSE(b.pathForResource("../resources/Info", "plist"));

    b.setInfoValue("CFBundleVersion", "9.9");
    EXPECT_EQ(b.version(), "9.9");
    // Passing nullptr removes the override, so the value comes from Info.plist again.
    b.setInfoValue("CFBundleVersion", nullptr);
    EXPECT_EQ(b.version(), "2.3.1");
}

TEST_F(BundleTest, EnvironmentChoosesResourcesAndDefaultsFillIn) {
    const std::string res = root() + "/res";
    ASSERT_TRUE(plat::file::makeDirectories(res));
    ASSERT_TRUE(plat::file::writeAtomic(res + "/AppConfig.plist", std::string_view("<plist/>")));
    plat::Settings::update([&](plat::Settings& s) { s.resources = res; });
    auto& b = Bundle::main();
    // Clearing the path makes the bundle look for its folder again, this time from Settings.
    b.setResourcesPath("");  // find it again
    EXPECT_EQ(b.resourcesPath(), res);
    EXPECT_EQ(b.pathForResource("AppConfig", "plist"), res + "/AppConfig.plist");
    // No Info.plist there: the built-in values.
    EXPECT_EQ(b.version(), "1.0.0");
    EXPECT_EQ(b.identifier(), "com.tuka.passenger");
}

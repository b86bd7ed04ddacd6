/*
 * Checks that Device::current reports fixed phone-like defaults, that setters override each value,
 * and that reset brings the defaults back. The vendor identifier is made once as an uppercase
 * version-4 UUID, kept in a file in the sandbox's preferences folder, and differs between sandbox
 * roots. MAC addresses come from /sys/class/net, unless an override was set. "en0" means the first
 * interface that has a real hardware address. TearDown resets the device so overrides do not leak
 * into other tests.
 */
#include "platform/foundation/Device.h"

#include <regex>

#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

using plat::Device;

namespace {

class DeviceTest : public tuka::test::PlatformTest {
protected:
    void TearDown() override {
        Device::current().reset();
        PlatformTest::TearDown();
    }
};

}  // namespace

TEST_F(DeviceTest, DefaultsOverridesAndReset) {
    auto& d = Device::current();
    EXPECT_EQ(d.systemVersion(), "7.1");
    EXPECT_DOUBLE_EQ(d.systemVersionNumber(), 7.1);
    EXPECT_EQ(d.model(), "iPhone");
    EXPECT_EQ(d.hardwareModel(), "iPhone6,1");
    EXPECT_EQ(d.screenWidth(), 320);
    EXPECT_EQ(d.screenHeight(), 568);
    EXPECT_EQ(d.scale(), 2);
    EXPECT_FALSE(d.advertisingId());

    d.setSystemVersion("5.1.1");
    d.setHardwareModel("iPhone5,2");
    d.setScreen(375, 667, 3);
    d.setAdvertisingId("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    // std::nullopt hides the identifier; after reset the generated one comes back.
    d.setVendorId(std::nullopt);
    d.setMacAddress("en0", "aa:bb:cc:dd:ee:ff");
    // Only major.minor counts in the number: "5.1.1" gives 5.1.
    EXPECT_DOUBLE_EQ(d.systemVersionNumber(), 5.1);
    EXPECT_EQ(d.screenWidth(), 375);
    EXPECT_EQ(d.hardwareModel(), "iPhone5,2");
    EXPECT_EQ(d.advertisingId(), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    EXPECT_FALSE(d.vendorId());
    EXPECT_EQ(d.macAddress("en0"), "aa:bb:cc:dd:ee:ff");

    d.reset();
    EXPECT_EQ(d.systemVersion(), "7.1");
    EXPECT_EQ(d.hardwareModel(), "iPhone6,1");
    EXPECT_FALSE(d.advertisingId());
    EXPECT_TRUE(d.vendorId());
}

TEST_F(DeviceTest, VendorIdIsMadeOnceAndKeptInTheSandbox) {
    auto& d = Device::current();
    auto id = d.vendorId();
    ASSERT_TRUE(id);
    // The 4 marks a random (version 4) UUID, and 8–B is the variant digit.
    EXPECT_TRUE(std::regex_match(
        *id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << *id;
    EXPECT_EQ(d.vendorId(), id);
    EXPECT_EQ(plat::file::readText(plat::Sandbox::preferences() + "/.vendor-id"), *id);

    // Another installation (sandbox) gets another identifier.
    plat::Sandbox::setRoot(root() + "/other");
    EXPECT_NE(d.vendorId(), id);
    plat::Sandbox::setRoot(root());
}

TEST_F(DeviceTest, MacAddressIsReadFromTheSystem) {
    auto& d = Device::current();
    if (plat::file::exists("/sys/class/net/lo/address")) {
        EXPECT_EQ(d.macAddress("lo"), "00:00:00:00:00:00");
    }
    EXPECT_FALSE(d.macAddress("no-such-if0"));
    // A name with slashes is refused rather than used to read outside /sys/class/net.
    EXPECT_FALSE(d.macAddress("../../../etc/passwd"));
    // An override of std::nullopt hides even an address the system has.
    d.setMacAddress("lo", std::nullopt);
    EXPECT_FALSE(d.macAddress("lo"));

    // The phone's "en0" is the first interface here that has a hardware address.
    std::optional<std::string> first;
    for (const auto& name : plat::file::list("/sys/class/net")) {
        auto text = plat::file::readText("/sys/class/net/" + name + "/address");
        // Skips loopback, unreadable files, text shorter than an address (six hex pairs with
        // colons make 17 characters), and all-zero addresses.
        if (name == "lo" || !text || text->size() < 17 || text->substr(0, 17) == "00:00:00:00:00:00") continue;
        // Keeping 17 characters drops the trailing newline of the sysfs file.
        first = text->substr(0, 17);
        break;
    }
    EXPECT_EQ(d.macAddress("en0"), first);
}

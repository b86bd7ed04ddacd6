/*
 * Checks how TKUniqueGlobalDeviceIdentifier picks a device identifier. A value already stored in
 * the keychain under the bundle identifier wins; otherwise the MD5 of the first usable source is
 * returned and stored. The fixture resets the device double around each test and clears the
 * keychain failure switch in TearDown, so one test's settings do not carry into the next.
 */
#include "Classes/TuKaKit/CoreKit/TKIdentifier.h"

#include <gtest/gtest.h>

#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Keychain.h"
#include "support/PlatformTest.h"

namespace {

class TKIdentifierTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        device().reset();
    }
    void TearDown() override {
        plat::Keychain::setFailing(false);
        device().reset();
        PlatformTest::TearDown();
    }
    static plat::Device& device() { return plat::Device::current(); }
    // Reads back what the identifier function left in the keychain.
    static std::optional<std::string> stored() {
        return plat::Keychain::get(plat::Bundle::main().identifier(), "keyChainUDID");
    }
};

TEST_F(TKIdentifierTest, TheStoredValueWinsWhateverTheSources) {
    plat::Keychain::set(plat::Bundle::main().identifier(), "keyChainUDID", "kept-from-before");
    device().setAdvertisingId(std::string("6D92078A-8246-4BA4-AE5B-76104861E7DC"));
    // Neither an advertising identifier nor a change of system version displaces the stored value.
    EXPECT_EQ(TKUniqueGlobalDeviceIdentifier(device()), "kept-from-before");
    device().setSystemVersion("5.1");
    EXPECT_EQ(TKUniqueGlobalDeviceIdentifier(device()), "kept-from-before");
}

TEST_F(TKIdentifierTest, SourcesInOrder) {
    const std::string idfa = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
    const std::string idfv = "A1B2C3D4-0000-1111-2222-333344445555";
    // On 7.1 the advertising identifier comes first, and on 6.0 without it the vendor identifier
    // is used. On 5.1 both are passed over for the MAC address, which is upper-cased with each
    // octet padded to two digits, so "ee:f" becomes "EE:0F".
    struct Case {
        const char* version;
        std::optional<std::string> idfa, idfv, mac;
        std::string expected;
    } cases[] = {
        {"7.1", idfa, idfv, "aa:bb:cc:dd:ee:ff", MD5(idfa)},
        {"6.0", std::nullopt, idfv, "aa:bb:cc:dd:ee:ff", MD5(idfv)},
        {"5.1", idfa, idfv, "aa:bb:cc:dd:ee:f", MD5("AA:BB:CC:DD:EE:0F")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The stored value is removed each round; otherwise the first round's result would win the
        // later ones.
        plat::Keychain::remove(plat::Bundle::main().identifier(), "keyChainUDID");
        device().setSystemVersion(c.version);
        device().setAdvertisingId(c.idfa);
        device().setVendorId(c.idfv);
        device().setMacAddress("en0", c.mac);
        EXPECT_EQ(TKUniqueGlobalDeviceIdentifier(device()), c.expected);
        EXPECT_EQ(stored(), c.expected);
    }
}

TEST_F(TKIdentifierTest, RawIdentifiers) {
    device().setSystemVersion("5.1");
    device().setVendorId(std::string("A1B2C3D4-0000-1111-2222-333344445555"));
    // Under 5.1 no vendor identifier is offered, even when the device has one.
    EXPECT_FALSE(idfvString(device()).has_value());
    device().setMacAddress("en0", std::string("0a:1b:2c:3d:4e:5f"));
    EXPECT_EQ(macaddressString(device()), "0A:1B:2C:3D:4E:5F");
    device().setMacAddress("en0", std::nullopt);
    EXPECT_FALSE(macaddressString(device()).has_value());
}

TEST_F(TKIdentifierTest, WithoutAnySourceTheGeneratorServesAndStaysTheSame) {
    device().setSystemVersion("5.1");
    device().setMacAddress("en0", std::nullopt);
    // With no source and a failing keychain, a generated 40-character value is returned and
    // repeated on the next call. Once the keychain works again, that same value is stored.
    plat::Keychain::setFailing(true);
    const std::optional<std::string> first = TKUniqueGlobalDeviceIdentifier(device());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 40u);
    EXPECT_EQ(TKUniqueGlobalDeviceIdentifier(device()), first);

    plat::Keychain::setFailing(false);
    EXPECT_EQ(TKUniqueGlobalDeviceIdentifier(device()), first);
    EXPECT_EQ(stored(), first);
}

}  // namespace

// A short, repeatable run of the property-list and archive fuzzers: documents the client
// writes, mutated at random with a fixed seed. The libFuzzer targets in fuzz/ run the same
// code for as long as wanted.
#include <random>
#include <string>
#include <vector>

#include "fuzz/Mutate.h"
#include "fuzz/PlistFuzz.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;

std::string text(const plat::Data& d) { return std::string(d.begin(), d.end()); }

std::vector<std::string> seeds() {
    const Value defaults{
        {"tokenStr", "0123456789abcdef"},
        {"phoneNumber", "13800138000"},
        {"launches", 3},
        {"ratio", -0.5},
        {"blob", plat::dataValue(plat::Data{0, 1, 0xff})},
        {"when", {{"$date", 1700000000.0}}},
        {"config", {{"citys", {{{"id", 1}, {"tips", {"0", "5", true}}}, Value::object()}}}},
        {"地址", Value::array({"家", "公司"})},
    };
    plat::Coder order;
    order.encode("oid", "42");
    order.encode("status", 2);
    order.encode("lat", 39.9);
    plat::Coder driver;
    driver.encode("name", "王师傅");
    order.encodeObject("driver", driver);
    return {
        text(plat::plist::serialize(defaults, plat::plist::Format::Binary)),
        text(plat::plist::serialize(defaults, plat::plist::Format::Xml)),
        text(plat::archive::encode("TKOrderModel", order)),
        text(plat::plist::serialize(Value::array({Value::array({Value::array({1})})}), plat::plist::Format::Binary)),
        // Markup the reader skips: comments, CDATA, instructions, a DOCTYPE and quoted attributes.
        "<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY x \"]>\"> ]><plist><!-- </array> -->"
        "<dict><key><![CDATA[</dict>]]></key><array><?x </array>?><dict a=\"</dict>\"/><array/></array></dict></plist>",
        // Closing tags hidden in comments between the levels, past the depth bound.
        [] {
            std::string s = "<plist>";
            for (int i = 0; i < plat::plist::kMaxDepth + 8; ++i) s += "<array><!--</array>-->";
            return s;
        }(),
    };
}

class PlistFuzz : public tuka::test::PlatformTest {};

TEST_F(PlistFuzz, MutatedDocumentsNeverCrashTheReaders) {
    std::mt19937 rng(20261213);
    static const char kAlphabet[] = "<>/arydictkeyngtu\x00\x01\x0f\x10\x5f\xa1\xd1\xff bplist0!-[]?\"CDATA";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    for (const auto& seed : seeds()) {
        ASSERT_FALSE(seed.empty());
        for (int i = 0; i < 400; ++i) {
            const std::string s = i ? tuka::fuzz::mutated(seed, rng, alphabet) : seed;
            const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
            tuka::fuzz::plistBytes(p, s.size());
            tuka::fuzz::archiveBytes(p, s.size());
        }
    }
    // The unmutated seeds read back as written.
    const auto all = seeds();
    EXPECT_TRUE(plat::plist::parse(plat::Data(all[0].begin(), all[0].end())));
    EXPECT_TRUE(plat::archive::decode("TKOrderModel", plat::Data(all[2].begin(), all[2].end())));
}

}  // namespace

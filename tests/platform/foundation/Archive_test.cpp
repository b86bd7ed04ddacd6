/*
 * Writes a keyed coder holding text, numbers, a bool, a nested list, bytes, a null and a nested
 * coder to a file under a class name, reads it back and checks each typed decoder, including the
 * defaults they answer for missing or mismatched keys. The second test checks that decoding
 * refuses another class name, every truncated prefix, property lists without the archive's shape,
 * bytes that are no list at all, and a missing file.
 */
#include "platform/foundation/Archive.h"

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

using plat::Coder;
using plat::Data;
using plat::Value;
namespace archive = plat::archive;

namespace {

class ArchiveTest : public tuka::test::PlatformTest {};

// Built afresh on each call, so the decoded dictionary can be compared with an equal, independent
// one; "gone" is encoded as null and must not survive the round trip.
Coder sample() {
    Coder inner;
    inner.encode("city", "北京");
    Coder c;
    c.encode("name", "途卡");
    c.encode("count", 42);
    c.encode("price", 39.9);
    c.encode("on", true);
    c.encode("list", Value{1, "a", {{"k", "v"}}});
    c.encode("bytes", plat::dataValue(Data{0, 0, 7}));
    c.encode("gone", nullptr);
    c.encodeObject("addr", inner);
    return c;
}

}  // namespace

TEST_F(ArchiveTest, RoundTripWithTypedDecoders) {
    const std::string path = plat::Sandbox::documents() + "/model.archive";
    ASSERT_TRUE(archive::writeFile(path, "TKAddrModel", sample()));
    auto c = archive::readFile(path, "TKAddrModel");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->dict(), sample().dict());
    EXPECT_EQ(c->decodeString("name"), "途卡");
    EXPECT_EQ(c->decodeInt("count"), 42);
    EXPECT_DOUBLE_EQ(c->decodeDouble("price"), 39.9);
    EXPECT_TRUE(c->decodeBool("on"));
    EXPECT_FALSE(c->contains("gone"));
    ASSERT_TRUE(c->decodeObject("addr"));
    EXPECT_EQ(c->decodeObject("addr")->decodeString("city"), "北京");
    EXPECT_EQ(plat::dataOf(*c->decodeValue("bytes")), (Data{0, 0, 7}));

    // Missing keys and keys of another kind answer the default.
    EXPECT_EQ(c->decodeString("count"), std::nullopt);
    EXPECT_EQ(c->decodeInt("name", -1), -1);
    EXPECT_EQ(c->decodeInt("missing", 7), 7);
    // Unlike text asked for as an int, a double asked for as an int is truncated: 39.9 gives 39.
    EXPECT_EQ(c->decodeInt("price"), 39);
    EXPECT_DOUBLE_EQ(c->decodeDouble("list", 1.5), 1.5);
    EXPECT_TRUE(c->decodeBool("missing", true));
    EXPECT_FALSE(c->decodeObject("name"));
    EXPECT_FALSE(c->decodeValue("missing"));
}

TEST_F(ArchiveTest, ForeignTruncatedOrGarbageGivesNothing) {
    Data bytes = archive::encode("TKAddrModel", sample());
    ASSERT_TRUE(archive::decode("TKAddrModel", bytes));
    EXPECT_FALSE(archive::decode("TKOtherModel", bytes));
    // Every prefix, from zero bytes up to one byte short of the whole, must fail to decode.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(archive::decode("TKAddrModel", Data(bytes.begin(), bytes.begin() + n))) << n;

    // Each parses as a list but lacks the archive's shape: a bare array, no "$keys", "$keys" not a
    // dictionary, "$class" not text.
    const Value notArchives[] = {
        Value{1, 2},
        Value{{"$class", "TKAddrModel"}},
        Value{{"$class", "TKAddrModel"}, {"$keys", "text"}},
        Value{{"$class", 3}, {"$keys", Value::object()}},
    };
    for (const auto& v : notArchives)
        EXPECT_FALSE(archive::decode("TKAddrModel", plat::plist::serialize(v))) << v.dump();
    EXPECT_FALSE(archive::decode("TKAddrModel", plat::dataFromString("not a plist at all")));
    EXPECT_FALSE(archive::readFile(plat::Sandbox::documents() + "/missing", "TKAddrModel"));
}

#include "platform/foundation/BinaryListWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"

namespace {

namespace plist = plat::plist;
using plat::Data;
using plat::Value;
using Writer = plist::BinaryListWriter;

Data writtenByUs(const Value& v) {
    Writer w(Writer::extentOf(v));
    const auto top = w.value(v);
    if (!top) return {};
    // What it counts is what the readers count, and no less than what it writes.
    EXPECT_EQ(w.decoded(), plist::costOf(v));
    Data bytes = w.finish(*top);
    if (v.is_structured() || v.is_string() || v.is_binary()) {
        EXPECT_LE(bytes.size(), plist::costOf(v));
    }
    return bytes;
}

Value arraysAround(int containers) {
    Value v = "leaf";
    for (int i = 0; i < containers; ++i) v = Value::array({v});
    return v;
}

}  // namespace

// Each value reads back in our reader as what libplist's own writer makes of it reads, and
// libplist's reader reads our bytes alike.
TEST(BinaryListWriterTest, ReadsBackAsTheLibraryWritersListDoes) {
    const Value cases[] = {
        0, 14, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL, std::numeric_limits<std::int64_t>::max(),
        -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(),
        true, false, 3.25, -0.0, 1e300, std::numeric_limits<double>::infinity(),
        "", "fourteen chars", "fifteen chars..", std::string(70000, 'x'), "北京市朝阳区", "a😀b", "é",
        plat::dataValue(Data{0, 1, 0, 0xff}), plat::dataValue(Data(300, 7)),
        Value{{"$date", 1700000000.25}}, Value{{"$date", 0.0}}, Value{{"$date", 1e12}},
        Value::array(), Value::object(), Value::array({1, nullptr, "two"}), Value{{"gone", nullptr}, {"kept", 1}},
        arraysAround(plist::kMaxDepth),
    };
    for (const Value& v : cases) {
        SCOPED_TRACE(v.dump(-1, ' ', false, Value::error_handler_t::replace).substr(0, 80));
        const Data ours = writtenByUs(v);
        ASSERT_FALSE(ours.empty());
        const auto theirs = plist::parse(plist::serialize(v, plist::Format::Binary));
        ASSERT_TRUE(theirs);
        EXPECT_EQ(plist::parse(ours), theirs);
        EXPECT_EQ(plist::parseBinaryByLibrary(ours), theirs);
    }
}

// Many objects and a file past 64 KB take wider references and offsets; the keys of many
// dictionaries are written once.
TEST(BinaryListWriterTest, LargeListsReadBackWithWiderReferences) {
    Value list = Value::array();
    for (int i = 0; i < 30000; ++i) list.push_back(Value{{"name", "地址" + std::to_string(i)}, {"lat", 39.9}});
    const Data ours = writtenByUs(list);
    EXPECT_EQ(plist::parse(ours), list);
    EXPECT_EQ(plist::parseBinaryByLibrary(ours), list);
}

// A binary list of one array naming the object `object` (its bytes) `count` times, one byte a
// reference: the most values a file of its size can mean.
static Data namedOften(const Data& object, std::uint32_t count) {
    Data out{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xAF, 0x12};
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    out.insert(out.end(), count, 1);
    const auto at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), object.begin(), object.end());
    const auto table = out.size();
    for (const std::uint32_t offset : {8u, at})
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    out.insert(out.end(), 6, 0);
    out.insert(out.end(), {4, 1});
    for (const std::uint64_t v : {std::uint64_t{2}, std::uint64_t{0}, std::uint64_t{table}})
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

// Whatever the reader takes within a bound, the writer writes back within a file of that
// bound: at the most values of each kind the bound lets a list of one-byte references mean
// (one more is refused), the list written again fits, and reads back as it was.
TEST(BinaryListWriterTest, WhatTheReaderTakesAtItsBoundIsWrittenWithinIt) {
    constexpr std::uint64_t kBound = 1u << 20;
    Data mixed(3 + 2 * 201);  // 200 ASCII letters and an "é": UTF-16 in the file, twice its UTF-8
    mixed[0] = 0x6F, mixed[1] = 0x10, mixed[2] = 201;
    for (std::size_t i = 0; i < 200; ++i) mixed[4 + 2 * i] = 'a';
    mixed[4 + 400] = 0xE9;
    const struct {
        const char* what;
        Data object;
    } cases[] = {
        {"an empty dictionary", {0xD0}},
        {"an empty list", {0xA0}},
        {"true", {0x09}},
        {"a 16-byte integer", {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"a real", {0x23, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}},
        {"a date", {0x33, 0x41, 0xC0, 0, 0, 0, 0, 0, 0}},
        {"a short text", {0x51, 'a'}},
        {"a text of 300 letters", [] {
             Data t{0x5F, 0x11, 0x01, 0x2C};
             t.insert(t.end(), 300, 'x');
             return t;
         }()},
        {"a mostly ASCII text in UTF-16", mixed},
        {"data", [] {
             Data t{0x4F, 0x10, 100};
             t.insert(t.end(), 100, 7);
             return t;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto one = plist::parse(namedOften(c.object, 1));
        ASSERT_TRUE(one);
        const std::uint64_t each = plist::costOf(one->at(0));
        const auto most = static_cast<std::uint32_t>((kBound - plist::costOf(Value::array())) / each);
        EXPECT_FALSE(plist::parse(namedOften(c.object, most + 1), kBound));
        const auto read = plist::parse(namedOften(c.object, most), kBound);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), most);
        const Data again = plist::serializeWithin(*read, plist::Format::Binary, {kBound, kBound});
        ASSERT_FALSE(again.empty()) << plat::file::lastWriteError();
        EXPECT_LE(again.size(), kBound);
        const Data ours = plist::binaryWithin(Writer::extentOf(*read), 0, {kBound, kBound},
                                              [&](Writer& w) { return w.value(*read); });
        ASSERT_FALSE(ours.empty()) << plat::file::lastWriteError();
        EXPECT_EQ(plist::parse(ours, kBound), read);
    }
}

TEST(BinaryListWriterTest, RefusesWhatTheReadersWouldNot) {
    EXPECT_TRUE(writtenByUs(Value()).empty());
    EXPECT_TRUE(writtenByUs(arraysAround(plist::kMaxDepth + 1)).empty());
    EXPECT_TRUE(writtenByUs(Value::array({"ok", std::string("\xC3\x28")})).empty());
    EXPECT_TRUE(writtenByUs(Value{{std::string("\xED\xA0\x80"), 1}}).empty());
    // Held to what is around it.
    Writer w(Writer::extentOf(arraysAround(plist::kMaxDepth)));
    EXPECT_FALSE(w.value(arraysAround(plist::kMaxDepth), 1));
}

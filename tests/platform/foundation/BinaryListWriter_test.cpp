#include "platform/foundation/BinaryListWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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
    // What it counts is what the readers count.
    EXPECT_EQ(w.decoded(), plist::decodedSize(v));
    return w.finish(*top);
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
    EXPECT_LT(ours.size(), plist::binarySizeAtMost(list) + 40);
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

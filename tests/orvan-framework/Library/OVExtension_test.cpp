/*
 * Tests the free OVExtension helpers over plat::Value dictionaries. The typed getters give the
 * caller's default for a missing, null or collection value, and otherwise convert texts, numbers
 * and booleans. The collection getters hand out pointers into the dictionary. The file also covers
 * safeSetValue, Unicode trimming, escape decoding, gzip and MD5. sample() builds one JSON
 * dictionary that the getter tests share, with keys named after the case they cover. zlib is used
 * directly to build a raw zlib stream, which decompressGZip must also accept.
 */
#include "orvan-framework/Library/OVExtension.h"

#include <cmath>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using plat::Value;

// "huge" is a text beyond int32, while "big" is a number beyond it. After JSON parsing, "escaped"
// holds a literal backslash-u escape.
Value sample() {
    return Value::parse(R"({
        "null": null, "list": [1, 2], "dict": {"a": 1}, "padded": " 中 文 ",
        "twelveAb": "12ab", "letters": "abc", "float": 3.9, "int": 12, "yes": true, "no": false,
        "half": 3.5, "escaped": "\\u4e2d", "huge": "99999999999", "neg": "  -42x", "big": 5000000000
    })");
}

TEST(OVExtension, ScalarGettersGiveTheDefaultForMissingNullAndCollections) {
    const Value d = sample();
    // Each of these keys is either absent or not a scalar, so every getter must return exactly the
    // default it was given.
    for (const char* key : {"missing", "null", "list", "dict"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(intValueForKey(d, key, -7), -7);
        EXPECT_EQ(longLongValueForKey(d, key, 77u), 77u);
        EXPECT_EQ(doubleValueForKey(d, key, -1.5), -1.5);
        EXPECT_EQ(floatValueForKey(d, key, 2.5f), 2.5f);
        EXPECT_TRUE(boolValueForKey(d, key, true));
        EXPECT_FALSE(boolValueForKey(d, key, false));
        EXPECT_EQ(stringValueForKey(d, key, "def", 2), "def");
        // With no default given, the text getter returns std::nullopt.
        EXPECT_EQ(stringValueForKey(d, key, std::nullopt, 0), std::nullopt);
    }
    // Not a dictionary at all.
    EXPECT_EQ(intValueForKey(Value::array({1}), "0", 5), 5);
    // A null root is treated like any non-dictionary: the default comes back.
    EXPECT_EQ(intValueForKey(Value(), "int", 5), 5);
}

TEST(OVExtension, NumberConversions) {
    const Value d = sample();
    // A text is read from its leading digits: "12ab" gives 12, while "abc" gives 0 because a text
    // is present. 3.9 truncates to 3, true gives 1, and leading spaces are skipped, so "  -42x"
    // gives -42.
    EXPECT_EQ(intValueForKey(d, "twelveAb", -1), 12);
    EXPECT_EQ(intValueForKey(d, "letters", -1), 0);  // not the default
    EXPECT_EQ(intValueForKey(d, "float", -1), 3);
    EXPECT_EQ(intValueForKey(d, "yes", -1), 1);
    EXPECT_EQ(intValueForKey(d, "neg", 0), -42);
    EXPECT_EQ(intValueForKey(d, "huge", 0), INT32_MAX);  // texts saturate
    // The long long getter keeps the full value that the int getter clamps.
    EXPECT_EQ(longLongValueForKey(d, "huge", 0), 99999999999u);
    EXPECT_EQ(longLongValueForKey(d, "big", 0), 5000000000u);
    EXPECT_DOUBLE_EQ(doubleValueForKey(d, "twelveAb", 0), 12.0);
    EXPECT_DOUBLE_EQ(doubleValueForKey(d, "int", 0), 12.0);
    EXPECT_FLOAT_EQ(floatValueForKey(d, "half", 0), 3.5f);

    // These cases show the float parsing: 1e300 clamps to INT32_MAX as an int, the text "nan"
    // gives 0.0, " 1.5e2xyz" gives 150 from its leading number, ".5" gives 0.5, and "e5" has no
    // digits and gives 0.
    const Value floats = {{"huge", 1e300}, {"nan", "nan"}, {"exp", " 1.5e2xyz"}, {"dot", ".5"}, {"e", "e5"}};
    EXPECT_EQ(intValueForKey(floats, "huge", 0), INT32_MAX);
    EXPECT_EQ(doubleValueForKey(floats, "nan", -1), 0.0);
    EXPECT_EQ(doubleValueForKey(floats, "exp", -1), 150.0);
    EXPECT_EQ(doubleValueForKey(floats, "dot", -1), 0.5);
    EXPECT_EQ(doubleValueForKey(floats, "e", -1), 0.0);
    // 1e300 is beyond float range, so the float getter gives infinity.
    EXPECT_TRUE(std::isinf(floatValueForKey(floats, "huge", 0)));
}

TEST(OVExtension, BoolConversions) {
    struct Case { Value value; bool expected; };
    // Word texts such as "YES" and "t" count as true, and a numeric text counts by its value: "
    // +007" is 7, true, and "000" is 0, false. Any nonzero number, even 0.5, is true, and the
    // empty text is false.
    const Case cases[] = {
        {"true", true}, {"YES", true}, {"1", true}, {" +007", true}, {"t", true}, {2, true}, {0.5, true},
        {true, true}, {"false", false}, {"no", false}, {"0", false}, {"", false}, {"000", false},
        {0, false}, {false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // The default passed is the opposite of the expected value, so returning the default would
        // fail the case.
        EXPECT_EQ(boolValueForKey(Value{{"k", c.value}}, "k", !c.expected), c.expected);
    }
}

TEST(OVExtension, TextGetterOperations) {
    const Value d = sample();
    EXPECT_EQ(stringValueForKey(d, "padded", std::nullopt, 2), " 中 文 ");
    EXPECT_EQ(stringValueForKey(d, "padded", std::nullopt, 0), "中 文");
    EXPECT_EQ(stringValueForKey(d, "padded", std::nullopt, 7), "中 文");
    EXPECT_EQ(stringValueForKey(d, "escaped", std::nullopt, 1), "中");
    EXPECT_EQ(stringValueForKey(d, "escaped", std::nullopt, 2), "\\u4e2d");
    // A text that cannot be decoded gives absent, not the default.
    EXPECT_EQ(stringValueForKey(Value{{"k", "bad\\"}}, "k", "def", 1), std::nullopt);
    // Numbers as their "%@" text.
    EXPECT_EQ(stringValueForKey(d, "int", std::nullopt, 2), "12");
    // Booleans read as text give "1" and "0".
    EXPECT_EQ(stringValueForKey(d, "yes", std::nullopt, 2), "1");
    EXPECT_EQ(stringValueForKey(d, "no", std::nullopt, 2), "0");
    EXPECT_EQ(stringValueForKey(d, "half", std::nullopt, 2), "3.5");
}

// A number read as a text: integers and booleans in plain decimal, other numbers in the general
// form of up to 16 significant digits, with an exponent from 1e16 and below 1e-4.
TEST(OVExtension, NumbersReadAsTextTakeTheGeneralForm) {
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {"12", "12"},
        {"-7", "-7"},
        {"true", "1"},
        {"100000000000000000", "100000000000000000"},  // an integer stays whole
        {"3.5", "3.5"},
        {"12.50", "12.5"},
        {"39.9", "39.9"},
        {"1e15", "1000000000000000"},
        {"9999999999999998.0", "9999999999999998"},
        {"1e16", "1e+16"},
        {"1.5e-5", "1.5e-05"},
        {"-2.25e-7", "-2.25e-07"},
        {"0.0001", "0.0001"},
        {"0.00012345", "0.00012345"},
        {"1e300", "1e+300"},
        {"123456789.12345678", "123456789.1234568"},  // rounded to 16 digits
        {"0.30000000000000004", "0.3"},
        {"-0.0", "-0"},
    };
    // Both processing modes give the same text for a number. Dropping to 16 significant digits is
    // what turns 0.30000000000000004 into "0.3".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // If parsing failed, the null Value would give "default" and fail the case.
        const auto d = plat::parseJson(std::string(R"({"n": )") + c.json + "}").value_or(Value());
        EXPECT_EQ(stringValueForKey(d, "n", "default", 2), c.text);
        EXPECT_EQ(stringValueForKey(d, "n", "default", 0), c.text);
    }
}

TEST(OVExtension, CollectionGetters) {
    const Value d = sample();
    const Value fallback = Value::object({{"x", 1}});
    // A value that is not a dictionary gives back the fallback pointer itself. With no fallback it
    // gives nullptr.
    EXPECT_EQ(dictionaryValueForKey(d, "list", &fallback), &fallback);
    ASSERT_NE(dictionaryValueForKey(d, "dict", &fallback), nullptr);
    EXPECT_EQ(*dictionaryValueForKey(d, "dict", &fallback), (Value{{"a", 1}}));
    EXPECT_EQ(dictionaryValueForKey(d, "null"), nullptr);
    ASSERT_NE(arrayValueForKey(d, "list"), nullptr);
    EXPECT_EQ(*arrayValueForKey(d, "list"), Value::array({1, 2}));
    EXPECT_EQ(arrayValueForKey(d, "dict"), nullptr);
    // Handed out in place, not copied.
    EXPECT_EQ(dictionaryValueForKey(d, "dict"), &d.at("dict"));
    EXPECT_EQ(arrayValueForKey(d, "list"), &d.at("list"));
}

TEST(OVExtension, SafeSetValueIgnoresAbsentValues) {
    Value d = {{"k", "kept"}};
    // An empty optional leaves the existing entry alone, and a present one overwrites it.
    safeSetValue(d, std::optional<std::string>(), "k");
    EXPECT_EQ(d["k"], "kept");
    safeSetValue(d, std::optional<std::string>("new"), "k");
    EXPECT_EQ(d["k"], "new");
    safeSetValue(d, Value(5), "n");
    EXPECT_EQ(d["n"], 5);

    Value fresh;  // a null value stands for a new dictionary
    safeSetValue(fresh, std::string("v"), "k");
    EXPECT_EQ(fresh, (Value{{"k", "v"}}));
    Value list = Value::array();
    // An array is neither null nor a dictionary, so the call leaves it empty.
    safeSetValue(list, std::string("v"), "k");  // not a dictionary: left alone, no throw
    EXPECT_EQ(list, Value::array());
}

TEST(OVExtension, TrimRemovesUnicodeSpaceAndLineBreaks) {
    EXPECT_EQ(trim(" \t\r\n a b \n"), "a b");
    // Beyond ASCII whitespace, trim removes the ideographic space U+3000, the no-break space
    // U+00A0 and the line separator U+2028.
    EXPECT_EQ(trim("\u3000全角\u00a0\u2028"), "全角");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(""), "");
}

TEST(OVExtension, DecodeUnicode) {
    struct Case { const char* in; std::optional<std::string> out; };
    const Case cases[] = {
        {"\\u4e2d\\u6587", "中文"},
        {"\\U4E2D", "中"},
        {"a\\u41g", "aAg"},                    // fewer than four digits
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},  // a surrogate pair joins
        {"\\ud83d!", "\xEF\xBF\xBD!"},           // a lone surrogate is replaced
        {"say \"hi\"", "say \"hi\""},
        {"tab\\there\\n", "tab\there\n"},
        {"\\101\\\\", "A\\"},                  // octal and an escaped backslash
        {"line\\\\r\\\\nnext", "line\nnext"},  // a literal \r\n left after parsing
        {"plain 中文", "plain 中文"},
        {"", ""},
        {"ends with\\", std::nullopt},
        {"\\uzz", std::nullopt},
        {"esc\\\"", std::nullopt},  // an escaped quote would close the string early
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(decodeUnicode(c.in), c.out);
    }
}

TEST(OVExtension, GzipRoundTripAndHeaders) {
    // Empty input has nothing to compress and gives std::nullopt. A text whose first byte is zero
    // is treated the same.
    EXPECT_EQ(compressGZip(""), std::nullopt);
    EXPECT_EQ(compressGZip(std::string("\0abc", 4)), std::nullopt);  // nothing before the zero

    std::string text;
    // 2000 near-identical lines compress to under a quarter of their size.
    for (int i = 0; i < 2000; ++i) text += "途卡 log line " + std::to_string(i) + "\n";
    auto gz = compressGZip(text);
    ASSERT_TRUE(gz);
    // 18 bytes is the smallest gzip frame: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(gz->size(), 18u);
    EXPECT_EQ((*gz)[0], 0x1f);  // gzip magic
    EXPECT_EQ((*gz)[1], 0x8b);
    EXPECT_LT(gz->size(), text.size() / 4);
    EXPECT_EQ(decompressGZip(*gz), text);

    // Only the bytes before a zero are compressed.
    EXPECT_EQ(decompressGZip(*compressGZip(std::string("ab\0cd", 5))), "ab");

    // A zlib stream (not gzip) is detected too.
    const std::string small = "hello hello hello";
    // compress2 at level 6 writes a zlib-wrapped stream rather than gzip, and decompressGZip must
    // accept it too.
    uLongf size = compressBound(small.size());
    plat::Data zlibData(size);
    ASSERT_EQ(compress2(zlibData.data(), &size, reinterpret_cast<const Bytef*>(small.data()), small.size(), 6), Z_OK);
    zlibData.resize(size);
    EXPECT_EQ(decompressGZip(zlibData), small);

    // Half a stream, empty input, one byte and plain text all give std::nullopt rather than
    // partial output.
    plat::Data truncated(gz->begin(), gz->begin() + gz->size() / 2);
    EXPECT_EQ(decompressGZip(truncated), std::nullopt);
    EXPECT_EQ(decompressGZip({}), std::nullopt);
    EXPECT_EQ(decompressGZip({0x01}), std::nullopt);
    EXPECT_EQ(decompressGZip(plat::dataFromString("not compressed at all")), std::nullopt);
}

TEST(OVExtension, DecompressRejectsBytesThatAreNotUtf8) {
    // The output must be valid UTF-8 text, and these bytes are not, so valid compressed input
    // still gives std::nullopt.
    const std::string bad = "\xff\xfe\xfd";
    uLongf size = compressBound(bad.size());
    plat::Data zlibData(size);
    ASSERT_EQ(compress2(zlibData.data(), &size, reinterpret_cast<const Bytef*>(bad.data()), bad.size(), 6), Z_OK);
    zlibData.resize(size);
    EXPECT_EQ(decompressGZip(zlibData), std::nullopt);
}

TEST(OVExtension, MD5LowerCaseHexUpToTheFirstZero) {
    // These are the standard MD5 results for "" and "abc". Input is cut at its first zero byte.
    EXPECT_EQ(MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5(std::string("abc\0def", 7)), MD5("abc"));
}

}  // namespace

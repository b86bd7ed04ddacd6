/*
 * Checks the text forms of plat::Value and the helpers around it. It covers describe for every
 * kind of value, the plain shortest number writers for float and double beside the general "%.16g"
 * form, and byte data held in a Value. It also checks the JSON reader against the JSON library and
 * against its nesting bound, and UTF-16 counting over UTF-8 text. Each test runs a table of inputs
 * against expected results, so a new edge case is one more row.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/LibraryJson.h"

using plat::Value;

TEST(Value, DescribeFormsOfEveryKind) {
    // A nested container opens on its key's line, after "=" and four spaces, and its contents
    // indent one level deeper than the key; an object inside an array is pushed in twice as far,
    // as the expected text shows.
    Value nested = {{"a", {{"b", 1}}}, {"l", Value::array({Value{{"c", 2}}})}};
    // Each row pairs a value with its exact describe text. A top-level null prints "(null)",
    // booleans print 1 and 0, and a top-level string is bare even with a space. Object keys come
    // out sorted, quoted when they hold a space or an underscore. Inside an array, null becomes
    // "<null>", and empty, non-ASCII or quote-holding strings are quoted with escapes. Data prints
    // as hex in groups of four bytes.
    const struct {
        Value v;
        const char* expected;
    } cases[] = {
        {nullptr, "(null)"},
        {true, "1"},
        {false, "0"},
        {42, "42"},
        {-7, "-7"},
        {std::uint64_t(18446744073709551615ull), "18446744073709551615"},
        {3.5, "3.5"},
        {0.1, "0.1"},
        {2.0, "2"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e20, "100000000000000000000"},
        {"hello world", "hello world"},
        {"", ""},
        {Value::array(), "(\n)"},
        {Value::object(), "{\n}"},
        {Value{{"b", 1}, {"a", "x y"}, {"user_id", "abc"}, {"t", true}},
         "{\n    a = \"x y\";\n    b = 1;\n    t = 1;\n    \"user_id\" = abc;\n}"},
        {Value::array({1, "ab", nullptr, 2.5, "", "中文", "say \"hi\""}),
         "(\n    1,\n    ab,\n    \"<null>\",\n    2.5,\n    \"\",\n    \"中文\",\n    \"say \\\"hi\\\"\"\n)"},
        {nested,
         "{\n    a =     {\n        b = 1;\n    };\n    l =     (\n                {\n"
         "            c = 2;\n        }\n    );\n}"},
        {Value{{"e", Value::object()}}, "{\n    e =     {\n    };\n}"},
        {plat::dataValue({0x0a, 0x1b, 0x2c, 0x3d, 0x4e}), "<0a1b2c3d 4e>"},
        {plat::dataValue({}), "<>"},
    };
    // dump() adds the JSON form of the failing value to the message, which tells apart rows whose
    // expected texts look alike.
    for (const auto& c : cases) EXPECT_EQ(plat::describe(c.v), c.expected) << c.v.dump();

    // The pointer overload gives a missing value the same text as a null one.
    EXPECT_EQ(plat::describe(static_cast<const Value*>(nullptr)), "(null)");
}

// Numbers a person or the server reads: the fewest digits that read back the same, never an
// exponent; a float keeps its own shortest form (39.9f is "39.9", not its double's digits).
// The general form ("%.16g") takes an exponent from 1e16 and below 1e-4.
TEST(Value, NumbersAreWrittenPlainAndShort) {
    // One row per number: the expected text after narrowing to float, as a double, and in the
    // general form.
    struct Case {
        double value;
        const char* asFloat;
        const char* asDouble;
        const char* general;
    } cases[] = {
        {0, "0", "0", "0"},
        {0.1, "0.1", "0.1", "0.1"},
        {3, "3", "3", "3"},
        {10, "10", "10", "10"},
        {12.5, "12.5", "12.5", "12.5"},
        {18.5, "18.5", "18.5", "18.5"},
        {19.99, "19.99", "19.99", "19.99"},
        {20, "20", "20", "20"},
        {23.5, "23.5", "23.5", "23.5"},
        {100, "100", "100", "100"},
        {200, "200", "200", "200"},
        {9999.99, "9999.99", "9999.99", "9999.99"},
        {1e7, "10000000", "10000000", "10000000"},
        {39.9, "39.9", "39.9", "39.9"},
        {116.4, "116.4", "116.4", "116.4"},
        {-0.25, "-0.25", "-0.25", "-0.25"},
        {0.000125, "0.000125", "0.000125", "0.000125"},
        {16777216, "16777220", "16777216", "16777216"},  // a float keeps 7 digits
        {1.0 / 3, "0.3333333", "0.3333333333333333", "0.3333333333333333"},
        {0.1 + 0.2, "0.3", "0.3", "0.3"},
        {1e21, "1000000000000000000000", "1000000000000000000000", "1e+21"},
        {1e16, "10000000000000000", "10000000000000000", "1e+16"},
        {1e15, "1000000000000000", "1000000000000000", "1000000000000000"},
        {1.5e-5, "0.000015", "0.000015", "1.5e-05"},
        {-2.25e-7, "-0.000000225", "-0.000000225", "-2.25e-07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(plat::describeFloat(static_cast<float>(c.value)), c.asFloat);
        EXPECT_EQ(plat::describeDouble(c.value), c.asDouble);
        // A double held in a Value must describe exactly as describeDouble writes it.
        EXPECT_EQ(plat::describe(Value(c.value)), c.asDouble);
        EXPECT_EQ(plat::generalNumber(c.value), c.general);
    }
    // Within its digits a text reads back as the very value.
    for (double d : {0.1, 39.9, 116.4, 12.5, 1e7, 0.000125, 1e-300, 123456.789})
        EXPECT_EQ(std::stod(plat::describeDouble(d)), d) << d;
    for (float f : {0.1f, 39.9f, 116.4f, 1e7f, 1e-30f, 65535.5f})
        EXPECT_EQ(std::stof(plat::describeFloat(f)), f) << f;
    // The extremes stay bounded and plain.
    const std::string largest = plat::describeDouble(1.7976931348623157e308);
    // The largest double has 309 digits before the point, so a length of exactly 309 with no 'e'
    // means no sign, no fraction and no exponent were written.
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(largest.find('e'), std::string::npos);
    // The smallest subnormal is written as a plain decimal that starts "0.000" and ends in its
    // last digit 5, rather than being rounded to zero.
    const std::string smallest = plat::describeDouble(4.9e-324);
    EXPECT_EQ(smallest.rfind("0.000", 0), 0u);
    EXPECT_EQ(smallest.back(), '5');
    // Signed zero keeps its minus sign, NaN prints "nan" whatever its sign, and infinities print
    // "inf" with their sign.
    EXPECT_EQ(plat::describeDouble(-0.0), "-0");
    EXPECT_EQ(plat::describeDouble(std::nan("")), "nan");
    EXPECT_EQ(plat::describeFloat(-INFINITY), "-inf");
    EXPECT_EQ(plat::generalNumber(-0.0), "-0");
    EXPECT_EQ(plat::generalNumber(-std::nan("")), "nan");
    EXPECT_EQ(plat::generalNumber(INFINITY), "inf");
}

TEST(Value, DataAndJson) {
    // The bytes 0 and 0xff make sure a NUL byte and a high byte both survive the round trip.
    const plat::Data bytes{0, 1, 0xff};
    Value v = plat::dataValue(bytes);
    EXPECT_TRUE(plat::isData(v));
    EXPECT_EQ(plat::dataOf(v), bytes);
    // dataOf on a value that holds no data yields empty bytes rather than failing.
    EXPECT_TRUE(plat::dataOf(Value("text")).empty());
    // The expected text is the single character "a": only what stands before the NUL in the
    // literal comes back from the round trip.
    EXPECT_EQ(plat::stringFromData(plat::dataFromString("a\0b")), std::string("a\0b", 1));

    // parseJson returns an optional-like result; indexing follows the parsed object and array down
    // to the double 2.5.
    auto parsed = plat::parseJson(R"({"errno":0,"data":{"list":[1,2.5,"x"]}})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["data"]["list"][1].get<double>(), 2.5);
    // Each of these is refused whole: empty input, a bare word, an unclosed object or array, text
    // after a complete value, and a lone 0xff byte that is not UTF-8.
    for (const char* bad : {"", "not json", "{\"a\":", "[1,2", "{} trailing", "\xff"})
        EXPECT_FALSE(plat::parseJson(bad)) << bad;
}

TEST(Value, NestingPastTheBoundIsNotJson) {
    // Gives depth opening brackets followed by as many closing ones: a well-formed text nested
    // exactly depth levels deep.
    auto nested = [](std::size_t depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    // Every array and object counts as a level. In the third and fourth rows the outer object is
    // one level, so bound - 1 arrays inside it reach the bound and bound arrays pass it.
    const std::size_t bound = plat::kMaxJsonDepth;
    struct Case {
        std::string text;
        bool accepted;
    } cases[] = {
        {nested(bound, '[', ']'), true},
        {nested(bound + 1, '[', ']'), false},
        {"{\"errno\":0,\"a\":" + nested(bound - 1, '[', ']') + "}", true},
        {"{\"errno\":0,\"a\":" + nested(bound, '[', ']') + "}", false},
        {nested(100000, '[', ']'), false},  // far past it: refused, nothing overflows
        {std::string(100000, '['), false},   // and never closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        // Only acceptance is checked; a refused text has no value.
        EXPECT_EQ(plat::parseJson(c.text).has_value(), c.accepted);
    }
    // Siblings do not add up: only nesting counts.
    std::string wide = "[";
    // This puts 2 * bound empty arrays side by side inside one array, which is depth 2 however
    // many siblings there are.
    for (std::size_t i = 0; i < 2 * bound; ++i) wide += (i ? ",[]" : "[]");
    EXPECT_TRUE(plat::parseJson(wide + "]"));
    // The second argument replaces the bound for this call: three levels pass at a bound of 3, and
    // four do not.
    EXPECT_TRUE(plat::parseJson(nested(3, '[', ']'), 3));
    EXPECT_FALSE(plat::parseJson(nested(4, '[', ']'), 3));
}

// The reader takes what the JSON library takes and builds the same values: the texts a reply
// can hold at each edge of the grammar, read by both.
TEST(Value, JsonReadsAsTheLibraryReadsIt) {
    // Every text goes to both readers. Malformed ones must be refused by both, and well-formed
    // ones must give equal values.
    const std::string texts[] = {
        // numbers: whole ones keep their kind while they fit, the rest are doubles
        "0", "-0", "-0.0", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "1.5", "-2.5e-3", "1E5", "1e+5", "0.1e-2", "1e-400", "4.9e-324",
        "2.2250738585072014e-308", "1.7976931348623157e308", "1e309", "-1e309", "01", "-", "1.", ".5",
        "1e", "1e+", "+1", "0x10", "NaN", "Infinity", "1.5.5", "--1",
        // texts: escapes, surrogates, UTF-8 and control characters
        R"("\"\\\/\b\f\n\r\t")", R"("\u4f60\u597D")", R"("\ud83d\ude95")", R"("\u0000")", R"("\ud800")",
        R"("\udc00")", R"("\ud800\u0041")", R"("\ud800x")", R"("\u12")", R"("\x41")", "\"\x7f\"",
        "\"tab\tinside\"", "\"\x01\"", "\"北京 \xf0\x9f\x9a\x95\"", "\"\xc3\x28\"", "\"\xe0\x80\xaf\"",
        "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xc3\"", "\"unclosed", std::string("\"a\0b\"", 5),
        // structure: whitespace, literals, repeated keys, what may stand around the value
        " \r\n\t{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n", R"({"a":1,"a":[true,false,null]})", "[]", "{}",
        "[1,]", "{\"a\":1,}", "{a:1}", "{\"a\" 1}", "[1 2]", "tru", "truex", "nul", "[true,fals]",
        "\xef\xbb\xbf[1]", "\xef\xbb[1]", "\xef\xbb\xbf", " \xef\xbb\xbf[1]", "", " ", "1 2", "[1]]",
        std::string("[1]\0", 4), std::string("[1] \0junk", 9), std::string("[1,\0]", 5), std::string("\0", 1),
        "/* c */ 1",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const auto ours = plat::parseJson(text);
        const auto library = tuka::test::libraryParse(text);
        // ASSERT stops at the first text the readers disagree on accepting, because the value
        // comparison below would otherwise read an empty result.
        ASSERT_EQ(ours.has_value(), library.has_value());
        if (ours) {
            // Both dump() forms are printed, so a mismatch in kind or digits shows side by side.
            EXPECT_TRUE(tuka::test::sameValue(*ours, *library)) << ours->dump() << " / " << library->dump();
        }
    }
    // Kinds the callers read by: a whole number is unsigned unless negative.
    EXPECT_TRUE(plat::parseJson("7")->is_number_unsigned());
    EXPECT_TRUE(plat::parseJson("-7")->is_number_integer());
    // 18446744073709551616 is 2^64, one past the unsigned maximum, so it is read as a double.
    EXPECT_EQ(plat::parseJson("18446744073709551616")->get<double>(), 18446744073709551616.0);
    // With a repeated key, the last value wins.
    EXPECT_EQ(plat::parseJson(R"({"a":1,"a":2})")->at("a"), 2);
}

TEST(Value, Utf16Lengths) {
    // utf16Length counts UTF-16 code units: one per BMP character, two per character outside it,
    // and one per byte that is not valid UTF-8.
    EXPECT_EQ(plat::utf16Length(""), 0u);
    EXPECT_EQ(plat::utf16Length("abc"), 3u);
    EXPECT_EQ(plat::utf16Length("中文"), 2u);
    EXPECT_EQ(plat::utf16Length("a😀b"), 4u);           // outside the BMP: a surrogate pair
    EXPECT_EQ(plat::utf16Length("a\xff\xc3"), 3u);       // stray bytes count one each

    // utf16Substr takes a start and a length in UTF-16 units and stops at the end of the text.
    // From unit 1 of "中文ab", a length of 10 gives the three units that remain.
    EXPECT_EQ(plat::utf16Substr("中文ab", 1, 10), "文ab");
    EXPECT_EQ(plat::utf16Substr("a😀b", 1, 2), "😀");
    // In "a😀b" the units are a at 0, the pair at 1 and 2, and b at 3. A range that splits the pair
    // drops the half, so (2, 2) gives "b" and (0, 2) gives "a".
    EXPECT_EQ(plat::utf16Substr("a😀b", 2, 2), "b");     // half a pair is left out
    EXPECT_EQ(plat::utf16Substr("a😀b", 0, 2), "a");
    // A start past the end gives empty text, and a length of SIZE_MAX runs to the end without
    // wrapping.
    EXPECT_EQ(plat::utf16Substr("abc", 5, 1), "");
    EXPECT_EQ(plat::utf16Substr("abc", 1, SIZE_MAX), "bc");
}

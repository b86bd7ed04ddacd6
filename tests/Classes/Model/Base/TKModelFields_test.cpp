/*
 * Checks the table-driven field helpers. Sample lists each member once. readFields, encodeFields
 * with decodeFields, saveFields with readSavedFields, and describeFields all walk that same table,
 * so one entry decides how a member is read, archived, saved and described. The tests read JSON
 * through every read rule and round-trip through a Coder and through the saved dictionary. They
 * also compare fmtF with snprintf's "%f" across many floats and doubles.
 */
#include "Classes/Model/Base/TKModelFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

using plat::Value;
using Text = std::optional<std::string>;
using tkmodel::Read;

// One member of every kind a table holds.
struct Sample {
    Text text;
    std::int32_t number = 0;
    float fraction = 0;
    double precise = 0;
    bool flag = false;
    std::int32_t fromText = 0;
    Text coordinate;
    Text count;

    // The table is a function-local static, so it outlives the call. Each entry holds the member,
    // its JSON key, its read rule and its archive key, then an optional saved key and an optional
    // description name. The expectations below show that entries without the last two are left out
    // of the saved dictionary and the description.
    static tkmodel::Fields<Sample> fields() {
        static const tkmodel::Field<Sample> table[] = {
            {&Sample::text, "t", Read::Text, "text", "t", "text"},
            {&Sample::number, "n", Read::Int, "number", "n", "number"},
            {&Sample::fraction, "f", Read::Float, "fraction", "f", "fraction"},
            {&Sample::precise, "d", Read::Double, "precise", "d"},
            {&Sample::flag, "b", Read::Bool, "flag", "b", "flag"},
            {&Sample::fromText, "it", Read::IntOfText, "fromText"},
            {&Sample::coordinate, "ft", Read::FloatText, "coordinate"},
            {&Sample::count, "nt", Read::IntText, "count"},
        };
        return table;
    }
};

// Members whose key is missing keep the defaults of a fresh Sample, which is what the zero checks
// below rely on.
Sample read(const char* json) {
    Sample s;
    tkmodel::readFields(s, Value::parse(json), Sample::fields());
    return s;
}

TEST(TKModelFieldsTest, ReadsEachRuleAsItsHelper) {
    // Worked values: number 12 under a text rule gives "12". "7x" under Int keeps the leading 7.
    // "YES" reads as true. FloatText turns "39.5" into "39.500000", and IntText cuts 4.9 to "4".
    const Sample full = read(R"({"t":12,"n":"7x","f":"39.9","d":116.25,"b":"YES","it":"3","ft":"39.5","nt":4.9})");
    EXPECT_EQ(full.text, Text("12"));
    EXPECT_EQ(full.number, 7);
    EXPECT_FLOAT_EQ(full.fraction, 39.9f);
    EXPECT_DOUBLE_EQ(full.precise, 116.25);
    EXPECT_TRUE(full.flag);
    EXPECT_EQ(full.fromText, 3);
    EXPECT_EQ(full.coordinate, Text("39.500000"));
    EXPECT_EQ(full.count, Text("4"));

    // Absent, null and unreadable kinds give none or 0; the text-only rules still make a text.
    for (const char* json : {R"({})", R"({"t":null,"n":null,"b":null,"it":null,"ft":null,"nt":null})",
                             R"({"t":{},"n":[],"f":{},"d":[],"b":{},"it":[],"ft":{},"nt":[]})"}) {
        // Labels any failure with the input that caused it.
        SCOPED_TRACE(json);
        const Sample s = read(json);
        EXPECT_EQ(s.text, std::nullopt);
        EXPECT_EQ(s.number, 0);
        EXPECT_EQ(s.fraction, 0.0f);
        EXPECT_EQ(s.precise, 0.0);
        EXPECT_FALSE(s.flag);
        EXPECT_EQ(s.fromText, 0);
        // FloatText and IntText format whatever number they read, so even a missing value becomes
        // "0.000000" and "0" rather than none.
        EXPECT_EQ(s.coordinate, Text("0.000000"));
        EXPECT_EQ(s.count, Text("0"));
    }
}

TEST(TKModelFieldsTest, ArchiveAndSavedFormKeepEveryField) {
    // IntOfText reads the text "9" as 9. FloatText turns the number 1 into a text, so the archive
    // has texts to carry.
    Sample s = read(R"({"t":"途卡","n":-5,"f":1.5,"d":2.25,"b":1,"it":"9","ft":1,"nt":2})");
    plat::Coder coder;
    // Both calls share one Coder, so the archive keys in the table must match on both sides.
    tkmodel::encodeFields(s, coder, Sample::fields());
    Sample back;
    tkmodel::decodeFields(back, coder, Sample::fields());
    EXPECT_EQ(back.text, s.text);
    EXPECT_EQ(back.number, -5);
    EXPECT_EQ(back.fraction, 1.5f);
    EXPECT_EQ(back.precise, 2.25);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.fromText, 9);
    EXPECT_EQ(back.coordinate, s.coordinate);
    EXPECT_EQ(back.count, s.count);

    // The saved form writes numbers as texts and reads them back.
    Value dict = Value::object();
    // Only entries with a saved key are written. Floats and doubles go out through "%f", and the
    // bool goes out as "1".
    tkmodel::saveFields(s, dict, Sample::fields());
    EXPECT_EQ(dict, Value::parse(R"({"t":"途卡","n":"-5","f":"1.500000","d":"2.250000","b":"1"})"));
    Sample saved;
    tkmodel::readSavedFields(saved, dict, Sample::fields());
    EXPECT_EQ(saved.text, s.text);
    EXPECT_EQ(saved.number, -5);
    EXPECT_EQ(saved.fraction, 1.5f);
    EXPECT_EQ(saved.precise, 2.25);
    EXPECT_TRUE(saved.flag);

    // An absent text leaves its keys out and describes as "(null)".
    s.text.reset();
    plat::Coder without;
    tkmodel::encodeFields(s, without, Sample::fields());
    EXPECT_FALSE(without.contains("text"));
    Value sparse = Value::object();
    tkmodel::saveFields(s, sparse, Sample::fields());
    EXPECT_FALSE(sparse.contains("t"));
    // precise and the three text-derived members have no description name, so only four pairs
    // appear.
    EXPECT_EQ(tkmodel::describeFields(s, Sample::fields()), "text=(null),number=-5,fraction=1.500000,flag=1");
}

}  // namespace

// "%f" texts, short ones and those past the short buffer alike.
TEST(TKModelTextTest, FmtFWritesEveryNumberWhole) {
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {0, "0.000000"},
        {-0.5, "-0.500000"},
        {static_cast<double>(39.9f), "39.900002"},
        {116.4074, "116.407400"},
        {1e20, "100000000000000000000.000000"},
        // Exact halves round to even, as printf rounds them.
        {0.0078125, "0.007812"},
        {0.0234375, "0.023438"},
        {-0.0, "-0.000000"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // Each case is compared as a string against the exact printf text.
    for (const auto& c : cases) EXPECT_EQ(tkmodel::fmtF(c.value), c.text) << c.value;
    // NaN is checked on its own, outside the case table, expecting "nan".
    EXPECT_EQ(tkmodel::fmtF(std::nan("")), "nan");
    // Coordinates and fractions as floats, each as printf writes it.
    for (std::uint32_t i = 0; i < 200000; ++i) {
        // The product wraps modulo 2^32 and is spread over -18000000 to 17999999 before dividing.
        // For i = 1 the remainder is 26435761, which gives (26435761 - 18000000) / 100000 =
        // 84.35761.
        const float f = static_cast<float>(static_cast<std::int32_t>(i * 2654435761u % 36000000u) - 18000000) / 100000.0f;
        char printed[64];
        std::snprintf(printed, sizeof printed, "%f", static_cast<double>(f));
        ASSERT_EQ(tkmodel::fmtF(f), printed);
    }
    // Doubles of every scale below 2^32, tiny ones and halves of a millionth among them.
    for (std::uint32_t i = 0; i < 200000; ++i) {
        // The exponent runs from -120 to -1 and the sign alternates with i, so values range from
        // tiny fractions to just under 2^31. i = 0 gives zero.
        const double d = std::ldexp(static_cast<double>(i * 2654435761u) * (i % 2 ? -1 : 1), static_cast<int>(i % 120) - 120);
        char printed[96];
        std::snprintf(printed, sizeof printed, "%f", d);
        ASSERT_EQ(tkmodel::fmtF(d), printed) << d;
    }
    // These are edge values near the sixth-decimal rounding boundary, near large powers of two,
    // and the smallest subnormal double. Each is compared against snprintf's output.
    for (const double d : {0x1p-21, 0x1p-20, 3 * 0x1p-21, 0x1p43 - 0x1p-9, -0x1p43, 0x1p43 + 1, 5e-324, 0.5e-6, 1.5e-6})
        EXPECT_EQ(tkmodel::fmtF(d), [d] { char t[96]; std::snprintf(t, sizeof t, "%f", d); return std::string(t); }()) << d;
    // Expected length: one sign character, 301 integer digits and ".000000", so 309 characters in
    // all.
    const std::string huge = tkmodel::fmtF(-1e300);  // 301 digits, longer than the short buffer
    EXPECT_EQ(huge.size(), 1 + 301 + 7);
    EXPECT_EQ(huge.substr(0, 2), "-1");
    EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
}

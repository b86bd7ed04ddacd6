#include "platform/foundation/PropertyList.h"

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"
#include "support/PlistBomb.h"

namespace plist = plat::plist;
using plat::Data;
using plat::Value;

namespace {

class PlistTest : public tuka::test::PlatformTest {};

Value sample() {
    return Value{
        {"name", "途卡打车 · 北京"},
        {"bytes", plat::dataValue(Data{0x00, 0x01, 0x00, 0xff, 0x00})},
        {"nested",
         {{"list", {1, "two", Value::array(), {{"deep", {true, false}}}}},
          {"empty", Value::object()}}},
        {"negative", -5},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"large", 1234567890123LL},
        {"real", 3.25},
        {"when", {{"$date", 1700000000.0}}},
        {"before2001", {{"$date", 0.0}}},
        {"empty", ""},
    };
}

// A binary plist from raw objects: offsets are filled in, references are one byte.
Data bplist(const std::vector<Data>& objects, std::uint8_t top = 0) {
    Data out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint8_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(static_cast<std::uint8_t>(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    auto table = static_cast<std::uint8_t>(out.size());
    out.insert(out.end(), offsets.begin(), offsets.end());
    Data trailer(32, 0);
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = static_cast<std::uint8_t>(objects.size());
    trailer[23] = top;
    trailer[31] = table;
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

}  // namespace

TEST_F(PlistTest, RoundTripsInBothFormats) {
    const Value v = sample();
    for (auto fmt : {plist::Format::Xml, plist::Format::Binary}) {
        Data bytes = plist::serialize(v, fmt);
        std::string head(bytes.begin(), bytes.begin() + 8);
        EXPECT_EQ(head, fmt == plist::Format::Binary ? "bplist00" : "<?xml ve");
        EXPECT_EQ(plist::parse(bytes), v) << plat::stringFromData(bytes);
    }
    // Binary dates keep fractions of a second; XML dates are whole seconds by format.
    Value frac = {{"$date", 1700000000.5}};
    EXPECT_EQ(plist::parse(plist::serialize(frac, plist::Format::Binary)), frac);
}

TEST_F(PlistTest, NullHasNoFormAndIsLeftOut) {
    Value v = {{"a", nullptr}, {"b", {1, nullptr, 2}}};
    Value expected = {{"b", {1, 2}}};
    for (auto fmt : {plist::Format::Xml, plist::Format::Binary})
        EXPECT_EQ(plist::parse(plist::serialize(v, fmt)), expected);
    EXPECT_TRUE(plist::serialize(Value(), plist::Format::Xml).empty());
    EXPECT_FALSE(plist::writeFile(plat::Sandbox::documents() + "/null.plist", Value()));
}

TEST_F(PlistTest, ReadsHandWrittenXml) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>n</key><integer>-42</integer><key>t</key><string>中文 &amp; &lt;x&gt;</string>"
        "<key>d</key><date>2001-01-01T00:00:10Z</date><key>b</key><data>AAEA</data>"
        "<key>r</key><real>0.5</real><key>y</key><true/></dict></plist>";
    Value expected = {{"n", -42},
                      {"t", "中文 & <x>"},
                      {"d", {{"$date", 978307210.0}}},
                      {"b", plat::dataValue(Data{0, 1, 0})},
                      {"r", 0.5},
                      {"y", true}};
    EXPECT_EQ(plist::parse(plat::dataFromString(xml)), expected);
}

// XML is read straight into values; libplist's reader (node tree first) is the reference: each
// document reads to the same value through both, the client's own files and others' alike.
TEST_F(PlistTest, XmlReadsAsLibplistReadsIt) {
    Value history = Value::array();
    for (int i = 0; i < 200; ++i)
        history.push_back({{"name", "朝阳区地点" + std::to_string(i)}, {"address", "建国门外大街 <" + std::to_string(i) + "> & 号"},
                           {"cityID", "1"}, {"cotype", i % 3}, {"lat", "39.908"}});
    std::vector<std::string> documents = {
        plat::stringFromData(plist::serialize(sample())),
        plat::stringFromData(plist::serialize(history)),
        plat::stringFromData(plist::serialize(Value::array({plat::dataValue(Data(1000, 0xA5)), Value::object()}))),
        // As other writers lay them out: a DOCTYPE, data wrapped in lines, empty elements, entities
        // and character references, CDATA and comments in a text, attributes, numbers in every form.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>data</key>\n\t<data>\n\tAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g\n\tISIj\n\t</data>\n"
        "\t<key>short</key><data>AA==</data><key>two</key><data> AAE= </data><key>none</key><data/>\n"
        "\t<key>e</key><string/><key>k</key><string xml:space=\"preserve\">&#x5317;&#20140;&quot;&apos;&amp;</string>\n"
        "\t<key>c</key><string>a<![CDATA[<b>&amp;]]>c<!-- no -->d\r\n\te</string>\n"
        "\t<key>i</key><array><integer>0</integer><integer>-9223372036854775808</integer>"
        "<integer>18446744073709551615</integer><integer>+7</integer><integer>0x1f</integer><integer>017</integer>"
        "<integer> 12 </integer><integer/></array>\n"
        "\t<key>r</key><array><real>-0.5</real><real>1e300</real><real>.25</real><real/></array>\n"
        "\t<key>b</key><array><true/><false/><true></true></array>\n"
        "\t<key>d</key><array><date>2038-01-19T03:14:07Z</date><date> 1970-01-01T00:00:00Z\n</date></array>\n"
        "\t<key></key><dict/>\n</dict>\n</plist>\n",
        // What the library makes of odd but harmless documents: no <plist>, a key in an array, a
        // key left without a value, the same key twice, the first value as the list.
        "<array><key>k</key><string>a</string></array>",
        "<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer><key>dangling</key></dict>",
        "<plist><array><string>a</string></array><string>after</string>",
        "<plist><array/></plist>",
        "<string>alone</string>",
    };
    for (const std::string& doc : documents) {
        SCOPED_TRACE(doc.substr(0, 200));
        const Data bytes = plat::dataFromString(doc);
        const auto ours = plist::parse(bytes);
        const auto theirs = plist::parseXmlByLibrary(bytes);
        ASSERT_TRUE(ours);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(*ours, *theirs);
    }
    EXPECT_EQ(plist::parse(plat::dataFromString(documents[1])), history);
}

// Forms no writer makes, which the library lets through with a value of its own guessing, are
// refused; the reader's bounds hold whichever way a document is laid out.
TEST_F(PlistTest, XmlFormsNoWriterMakesAreRefused) {
    const char* refused[] = {
        "<string>a & b</string>",                      // a lone '&'
        "<string>&nbsp;</string>",                     // an entity XML does not define
        "<string>&#xD800;</string>",                   // half a UTF-16 pair
        "<string>&#0;</string>",
        "<string>\xff</string>",                       // no UTF-8
        "<integer>12abc</integer>",                   // text after a number
        "<integer>08</integer>",
        "<real>1.5x</real>",
        "<data>A=AA</data>",                          // no base64
        "<data>AAA</data>",
        "<date>2020-01-01</date>",
        "<true>yes</true>",
        "<dict><key>a</key><key>b</key></dict>",      // two keys in a row
        "<dict><string>no key</string></dict>",
        "<array/><string>more</string>",              // values after the list
        "<plist><plist><array/></plist></plist>",
        "<plist><array></dict></plist>",
        "<plist></plist>",
        "<plist><array/>",
        "<array><unknown/></array>",
        "<array><string>a</string>",
    };
    for (const char* doc : refused) EXPECT_FALSE(plist::parse(plat::dataFromString(doc))) << doc;
    // A text with a NUL: the library cuts it, we refuse it.
    EXPECT_FALSE(plist::parse(plat::dataFromString(std::string("<string>a\0b</string>", 17))));
    // The bound counts texts as they decode: an entity is one byte, not five.
    const std::string amps = "<string>" + [] {
        std::string s;
        for (int i = 0; i < 1000; ++i) s += "&amp;";
        return s;
    }() + "</string>";
    EXPECT_TRUE(plist::parse(plat::dataFromString(amps), plist::kValueCost + plist::kHeldCost + 1000));
    EXPECT_FALSE(plist::parse(plat::dataFromString(amps), plist::kValueCost + plist::kHeldCost + 999));
}

// A binary list of one dictionary {"d": <date of `since2001`>, "n": 1}.
static Data binaryWithDate(double since2001) {
    std::uint64_t bits;
    std::memcpy(&bits, &since2001, 8);
    Data date{0x33};
    for (int i = 0; i < 8; ++i) date.push_back(static_cast<std::uint8_t>(bits >> (56 - 8 * i)));
    return bplist({{0xD2, 1, 2, 3, 4}, {0x51, 'd'}, {0x51, 'n'}, date, {0x10, 0x01}});
}

// Dates of any year from 1 to 9999 read in both forms and are written back as dates; one that
// no such year holds is left out alone, said, and the rest of the list reads.
TEST_F(PlistTest, DatesOfAnyYearReadAndWriteBack) {
    constexpr double k2001 = 978307200.0;
    const struct {
        const char* text;
        double since1970;
    } kept[] = {
        {"0001-01-01T00:00:00Z", -62135596800.0}, {"1000-06-15T12:00:00Z", -30595924800.0},
        {"1932-01-01T00:00:00Z", -1199232000.0},  {"2069-06-01T00:00:00Z", 3137270400.0},
        {"4001-01-01T00:00:00Z", 64092211200.0},  {"9999-12-31T23:59:59Z", 253402300799.0},
        {"1-01-01T00:00:00Z", -62135596800.0},  // as the library writes the years before 1000
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.text);
        const Value want{{"d", {{"$date", c.since1970}}}, {"n", 1}};
        const std::string xml = std::string("<plist version=\"1.0\"><dict><key>d</key><date>") + c.text +
                                "</date><key>n</key><integer>1</integer></dict></plist>";
        plist::ReadReport report;
        EXPECT_EQ(plist::parse(plat::dataFromString(xml), plist::kDefaultDecodedBytes, false, &report), want);
        EXPECT_EQ(report.dropped, 0u);
        EXPECT_EQ(plist::parseXmlByLibrary(plat::dataFromString(xml)), want);
        EXPECT_EQ(plist::parse(binaryWithDate(c.since1970 - k2001)), want);
        for (auto fmt : {plist::Format::Xml, plist::Format::Binary}) {
            const Data out = plist::serialize(want, fmt);
            EXPECT_EQ(plist::parse(out), want);
            // Written as a date, not as the dictionary that stands for one in memory.
            const std::string text(out.begin(), out.end());
            EXPECT_EQ(text.find("$date"), std::string::npos) << text;
            if (fmt == plist::Format::Xml) {
                EXPECT_EQ(plist::parseXmlByLibrary(out), want);
            }
        }
    }
    const struct {
        const char* what;
        Data bytes;
        const char* said;
    } dropped[] = {
        {"year 0", plat::dataFromString("<plist><dict><key>d</key><date>0000-12-31T00:00:00Z</date><key>n</key>"
                                        "<integer>1</integer></dict></plist>"),
         "the date \"0000-12-31T00:00:00Z\""},
        {"month 13", plat::dataFromString("<plist><dict><key>n</key><integer>1</integer><key>d</key>"
                                          "<date>2024-13-01T00:00:00Z</date></dict></plist>"),
         "the date \"2024-13-01T00:00:00Z\""},
        {"month 0", plat::dataFromString("<plist><dict><key>n</key><integer>1</integer><key>d</key>"
                                         "<date>0010-00-01T00:00:00Z</date></dict></plist>"),
         "the date \"0010-00-01T00:00:00Z\""},
        {"binary year 12000", binaryWithDate(1e12 - k2001), "a date 9.99022e+11 seconds from 2001"},
        {"binary NaN", binaryWithDate(std::numeric_limits<double>::quiet_NaN()), "a date nan seconds from 2001"},
    };
    for (const auto& c : dropped) {
        SCOPED_TRACE(c.what);
        plist::ReadReport report;
        EXPECT_EQ(plist::parse(c.bytes, plist::kDefaultDecodedBytes, false, &report), (Value{{"n", 1}}));
        EXPECT_EQ(plist::describeDropped(report), std::string("left out a value it cannot hold (") + c.said + ")");
    }
    // In a list too, and as the list's one value nothing reads.
    plist::ReadReport report;
    EXPECT_EQ(plist::parse(plat::dataFromString("<array><date>0000-01-01T00:00:00Z</date><true/>"
                                                "<date>99999-01-01T00:00:00Z</date></array>"),
                           plist::kDefaultDecodedBytes, false, &report),
              Value::array({true}));
    EXPECT_EQ(report.dropped, 2u);
    EXPECT_FALSE(plist::parse(plat::dataFromString("<date>0000-01-01T00:00:00Z</date>"), plist::kDefaultDecodedBytes,
                              false, &report));
    EXPECT_EQ(report.error, "at byte 33, its one value is the date \"0000-01-01T00:00:00Z\"");
}

// Bytes that do not parse are said with where the reader stopped and on what.
TEST_F(PlistTest, WhatDoesNotParseSaysWhereAndWhy) {
    const struct {
        Data bytes;
        const char* error;
    } cases[] = {
        {plat::dataFromString(""), "it is empty"},
        {plat::dataFromString("garbage"), "at byte 0, expected a tag, a comment or the end"},
        {plat::dataFromString("<plist><dict><key>a</key><string>x</string><integer>2</integer></dict></plist>"),
         "at byte 52, a value without its <key>"},
        {plat::dataFromString("<plist><array><frob/></array></plist>"),
         "at byte 21, an element no property list holds: <frob>"},
        {plat::dataFromString("<plist><array><integer>12abc</integer></array></plist>"),
         "at byte 38, an <integer> that is no number"},
        {plat::dataFromString("<plist><dict><key>a</key>"), "at byte 25, expected a <key> or </dict>"},
        {plat::dataFromString("bplist00"), "at byte 8, too short for its trailer"},
        {bplist({{0x51, 'a'}, {0x70}}, 1), "at byte 10, an object of no kind a property list holds"},
        {bplist({{0xA1, 0}}), "at byte 8, an object that holds itself"},
    };
    for (const auto& c : cases) {
        plist::ReadReport report;
        EXPECT_FALSE(plist::parse(c.bytes, plist::kDefaultDecodedBytes, false, &report)) << c.error;
        EXPECT_EQ(report.error, c.error);
    }
    plist::ReadReport report;
    EXPECT_FALSE(plist::parse(plist::serialize(sample(), plist::Format::Binary), 100, false, &report));
    EXPECT_NE(report.error.find("past the 100 bytes its values may cost"), std::string::npos) << report.error;
}

TEST_F(PlistTest, DamagedInputGivesNothing) {
    const Value v = sample();
    for (auto fmt : {plist::Format::Xml, plist::Format::Binary}) {
        Data bytes = plist::serialize(v, fmt);
        // A cut file never yields part of the value.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            auto got = plist::parse(Data(bytes.begin(), bytes.begin() + n));
            if (got) {
                EXPECT_EQ(*got, v) << "prefix " << n;
            }
        }
        std::mt19937 rng(42);
        for (int i = 0; i < 3000; ++i) {
            Data m = bytes;
            for (int k = 0; k < 3; ++k) m[rng() % m.size()] = static_cast<std::uint8_t>(rng());
            plist::parse(m);  // must not crash
        }
    }
    for (const char* text :
         {"", "garbage", "bplist00", "<plist><dict><key>a</key>", "<plist><integer>"})
        EXPECT_FALSE(plist::parse(plat::dataFromString(text))) << text;
}

TEST_F(PlistTest, HostileStructuresAreRefused) {
    // Deep nesting would exhaust the stack.
    std::string deepXml = "<plist>";
    for (int i = 0; i < 100000; ++i) deepXml += "<array>";
    EXPECT_FALSE(plist::parse(plat::dataFromString(deepXml)));

    std::vector<Data> chain;
    for (int i = 0; i < 100; ++i) chain.push_back({0xA1, static_cast<std::uint8_t>(i + 1)});
    chain.push_back({0x09});
    EXPECT_TRUE(plist::parse(bplist(chain)));            // 100 levels are fine
    EXPECT_FALSE(plist::parse(bplist({{0xA1, 0x00}})));  // an array holding itself
    // Each level holds the next twice: tiny input, astronomically large value.
    std::vector<Data> laughs;
    for (int i = 0; i < 60; ++i)
        laughs.push_back(
            {0xA2, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)});
    laughs.push_back({0x09});
    EXPECT_FALSE(plist::parse(bplist(laughs)));
    // References, counts and offsets out of range.
    EXPECT_FALSE(plist::parse(bplist({{0xA1, 0x07}})));
    EXPECT_FALSE(plist::parse(bplist({{0x5F, 0x10, 0xff, 'a'}})));
    EXPECT_FALSE(plist::parse(bplist({{0x09}}, 3)));
    // A key that is not a text, and one holding a NUL.
    EXPECT_FALSE(plist::parse(bplist({{0xD1, 0x01, 0x01}, {0x10, 0x01}})));
    auto nulKey = plist::parse(bplist({{0xD1, 0x01, 0x02}, {0x53, 'a', 0, 'b'}, {0x10, 0x01}}));
    ASSERT_TRUE(nulKey);
    EXPECT_EQ((*nulKey)[std::string("a\0b", 3)], 1);
}

// A binary list may name one text from many places, each a copy once read: what a list may
// become is bounded by the reader's caller, whatever the file's size, so a small file cannot
// grow into gigabytes, and one within the bound reads however small its file is. XML has no
// such references: what it becomes follows its own bytes, and the same list written out reads.
TEST_F(PlistTest, ListsThatWouldBecomeMoreThanTheirBoundAreRefused) {
    struct Case {
        const char* what;
        bool dictionary;
        std::uint32_t count, length;
        std::uint64_t bound;
        bool reads;
    };
    const Case cases[] = {
        {"array, 8,192 x 4 KB", false, 8192, 4096, plist::kDefaultDecodedBytes, false},
        {"dictionary, 8,192 x 4 KB", true, 8192, 4096, plist::kDefaultDecodedBytes, false},
        {"array, 200,000 x 1 MB", false, 200000, 1u << 20, plist::kDefaultDecodedBytes, false},
        {"array, 4,096 x 4 KB within 32 MB", false, 4096, 4096, 32u << 20, true},
        {"array, 1,000 x 100 bytes within 20 KB", false, 1000, 100, 20000, false},
        {"array, 20,000 x a short text", false, 20000, 8, plist::kDefaultDecodedBytes, true},
        {"dictionary, 2,000 x a short text", true, 2000, 8, plist::kDefaultDecodedBytes, true},
        {"array, 1,000 x 100 bytes", false, 1000, 100, plist::kDefaultDecodedBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Data bomb = tuka::test::propertyListBomb(c.dictionary, c.count, c.length);
        const auto read = plist::parse(bomb, c.bound);
        ASSERT_EQ(read.has_value(), c.reads);
        if (!c.reads) continue;
        ASSERT_EQ(read->size(), c.count);
        EXPECT_EQ(plist::parse(plist::serialize(*read, plist::Format::Xml), c.bound), read);
    }
}

// The writer counts what its reader will: a list reads back at a bound of exactly its
// costOf() and not one byte below, in either format, whatever it holds (texts the binary
// form keeps as UTF-16, shared texts, dates, data, nulls left out).
TEST_F(PlistTest, WhatTheWriterCountsIsWhatTheReaderCounts) {
    const std::string shared(3000, 's');
    const Value cases[] = {
        sample(),
        Value{{"a", shared}, {"b", shared}, {"c", Value::array({shared, shared, shared})}},
        Value{{"城市", "北京市朝阳区建国门外大街1号"}, {"emoji", "\xf0\x9f\x9a\x95 taxi"}, {"empty", ""}},
        Value{{"when", Value{{"$date", 1.4e9}}}, {"far", Value{{"$date", 1e12}}}, {"gone", nullptr}},
        Value::array({plat::dataValue(Data(5000, 7)), true, 1.5, -3, Value::object(), Value::array()}),
    };
    for (const Value& v : cases) {
        for (auto fmt : {plist::Format::Xml, plist::Format::Binary}) {
            SCOPED_TRACE(v.dump().substr(0, 60) + (fmt == plist::Format::Xml ? " xml" : " binary"));
            const Data bytes = plist::serialize(v, fmt);
            const std::uint64_t size = plist::costOf(v);
            EXPECT_TRUE(plist::parse(bytes, size));
            EXPECT_FALSE(plist::parse(bytes, size - 1));
        }
    }
}

// A store's writer refuses what its reader would: past the decoded bound or the file's, the
// file stays as it was and the reason says which.
TEST_F(PlistTest, WriterKeepsTheFileWhenTheListWouldNotReadBack) {
    const std::string path = plat::Sandbox::caches() + "/store.plist";
    const plist::Bounds bounds{64 * 1024, 256 * 1024};
    ASSERT_TRUE(plist::writeFile(path, sample(), plist::Format::Binary, bounds));
    const auto before = plat::file::read(path);
    const std::string text(40000, 'x');
    const struct {
        const char* what;
        Value value;
        const char* reason;
    } cases[] = {
        {"a small file holding more than its bound", Value::array({text, text, text, text, text, text, text}),
         "it may hold"},
        {"a file past its bound", Value::array({text + "a", text + "b"}), "is read up to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(plist::writeFile(path, c.value, plist::Format::Binary, bounds));
        EXPECT_NE(plat::file::lastWriteError().find(c.reason), std::string::npos) << plat::file::lastWriteError();
        EXPECT_EQ(plat::file::read(path), before);
    }
}

// Markup that hides closing tags from a naive count (inside comments, CDATA, instructions,
// the DOCTYPE or quoted attributes) closes nothing for the reader, so the nesting is real.
TEST_F(PlistTest, NestingHiddenInMarkupIsRefused) {
    auto repeated = [](const std::string& prefix, const std::string& level, int times) {
        std::string s = prefix + "<plist>";
        s.reserve(s.size() + level.size() * times);
        for (int i = 0; i < times; ++i) s += level;
        return s;
    };
    const struct {
        const char* what;
        std::string prefix, level;
    } cases[] = {
        {"comment", "", "<array><!--</array>-->"},
        {"CDATA", "", "<dict><key><![CDATA[</dict>]]></key><array>"},
        {"instruction", "", "<array><?x </array> ?>"},
        {"quoted attribute", "", "<array a=\"</array>\">"},
        {"quoted in instruction", "", "<array><?x \"?></array>\" ?>"},
        {"slash inside a quoted attribute", "", "<array x=\"/>\">"},
        {"DOCTYPE subset", "<!DOCTYPE plist [ <!-- --> \"]>\" ]>", "<array>"},
    };
    for (const auto& c : cases) {
        // Far past the bound: the reader would run out of stack.
        EXPECT_FALSE(plist::parse(plat::dataFromString(repeated(c.prefix, c.level, 200000)))) << c.what;
        EXPECT_FALSE(plist::parse(plat::dataFromString(repeated(c.prefix, c.level, plist::kMaxDepth + 1))))
            << c.what;
    }
    // Skipped markup still reads as before, and empty containers do not nest.
    EXPECT_EQ(plist::parse(plat::dataFromString(
                  "<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY x \"]>\"> ]><plist><!-- </array> -->"
                  "<array><string><![CDATA[</array>]]></string><array/><dict /></array></plist>")),
              Value::array({"</array>", Value::array(), Value::object()}));
    std::string flat = "<plist><array>";
    for (int i = 0; i < 100000; ++i) flat += "<array/><dict></dict>";
    EXPECT_TRUE(plist::parse(plat::dataFromString(flat + "</array></plist>")));
}

// What the writer accepts, the reader reads back; the rest is refused at writing.
TEST_F(PlistTest, WriterRefusesWhatTheReaderCannotRead) {
    auto nested = [](int levels, Value leaf) {
        Value v = std::move(leaf);
        for (int i = 0; i < levels; ++i) v = (i % 2) ? Value::array({std::move(v)}) : Value{{"k", std::move(v)}};
        return v;
    };
    const struct {
        const char* what;
        Value value;
        bool writable;
    } cases[] = {
        {"at the limit", nested(plist::kMaxDepth, 1), true},
        {"empty containers at the limit", nested(plist::kMaxDepth - 1, Value::array()), true},
        {"one level deeper", nested(plist::kMaxDepth + 1, 1), false},
        {"far deeper", nested(5000, "x"), false},
        {"text not UTF-8", Value{{"k", std::string("ab\xff")}}, false},
        {"key not UTF-8", Value{{std::string("\xc3("), 1}}, false},
        {"surrogate in text", Value::array({std::string("\xed\xa0\x80")}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plist::isWritable(c.value), c.writable) << c.what;
        for (auto fmt : {plist::Format::Xml, plist::Format::Binary}) {
            const Data bytes = plist::serialize(c.value, fmt);
            if (c.writable) {
                EXPECT_EQ(plist::parse(bytes), c.value) << c.what;
            } else {
                EXPECT_TRUE(bytes.empty()) << c.what;
            }
        }
    }
    // And what the writer refuses, no reader takes: a container one level past it.
    std::string open, close;
    for (int i = 0; i < plist::kMaxDepth; ++i) open += "<array>", close += "</array>";
    const Data deeper = plat::dataFromString("<plist><dict><key>k</key>" + open + close + "</dict></plist>");
    EXPECT_FALSE(plist::parse(deeper));
    EXPECT_FALSE(plist::parseXmlByLibrary(deeper));
    EXPECT_TRUE(plist::parse(plat::dataFromString("<plist>" + open + close + "</plist>")));
    // Levels the caller adds around a value count too.
    EXPECT_FALSE(plist::isWritable(nested(plist::kMaxDepth, 1), 1));
    EXPECT_TRUE(plist::isWritable(nested(plist::kMaxDepth - 1, 1), 1));
    EXPECT_FALSE(plist::writeFile(plat::Sandbox::caches() + "/deep.plist", nested(300, 1)));
    EXPECT_FALSE(plat::file::exists(plat::Sandbox::caches() + "/deep.plist"));
}

TEST_F(PlistTest, FilesAreWrittenAtomicallyAndOwnerOnly) {
    const std::string path = plat::Sandbox::caches() + "/city_list.dat";
    ASSERT_TRUE(plist::writeFile(path, sample(), plist::Format::Binary));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(plist::readFile(path), sample());
    EXPECT_FALSE(plist::readFile(path + ".missing"));
}

// A binary list's 16-byte integer is signed: it reads as the number it is when that fits the
// 64 bits a value holds (negative ones too), and one that does not is left out alone and said,
// the rest of its dictionary kept.
TEST_F(PlistTest, ASixteenByteIntegerReadsAsItsNumberOrIsLeftOutAlone) {
    const auto int16 = [](std::uint64_t high, std::uint64_t low) {
        Data d{0x14};
        for (int i = 7; i >= 0; --i) d.push_back(static_cast<std::uint8_t>(high >> (8 * i)));
        for (int i = 7; i >= 0; --i) d.push_back(static_cast<std::uint8_t>(low >> (8 * i)));
        return d;
    };
    const struct {
        const char* what;
        std::uint64_t high, low;
        std::optional<Value> read;
    } cases[] = {
        {"above the signed range", 0, std::numeric_limits<std::uint64_t>::max(), Value(std::numeric_limits<std::uint64_t>::max())},
        {"-5", ~std::uint64_t{0}, static_cast<std::uint64_t>(-5), Value(-5)},
        {"the least 64-bit number", ~std::uint64_t{0}, std::uint64_t{1} << 63, Value(std::numeric_limits<std::int64_t>::min())},
        {"2^100", std::uint64_t{1} << 36, 0, std::nullopt},
        {"below the least 64-bit number", ~std::uint64_t{0}, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // {"n": <integer>, "kept": true}
        const Data bytes = bplist({{0xD2, 1, 2, 3, 4}, {0x51, 'n'}, {0x54, 'k', 'e', 'p', 't'}, int16(c.high, c.low), {0x09}});
        plist::ReadReport report;
        const auto v = plist::parse(bytes, plist::kDefaultDecodedBytes, false, &report);
        ASSERT_TRUE(v);
        EXPECT_EQ((*v)["kept"], true);
        if (c.read) {
            EXPECT_EQ(v->at("n"), *c.read);
            EXPECT_EQ(v->at("n").is_number_unsigned(), c.read->is_number_unsigned());
            EXPECT_EQ(report.dropped, 0u);
        } else {
            EXPECT_FALSE(v->contains("n"));
            EXPECT_EQ(report.dropped, 1u);
            EXPECT_NE(plist::describeDropped(report).find("a 16-byte integer past 64 bits"), std::string::npos)
                << plist::describeDropped(report);
        }
    }
}

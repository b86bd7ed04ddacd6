// vCard files as address books export them: folded lines, several numbers, UTF-8 names,
// pictures, broken cards among good ones, and a file far past the bounds. The hostile books
// are the files of fuzz/seeds/vcard_fuzzer (the fuzzer starts from them), scaled up here.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>

#include "fuzz/Mutate.h"
#include "fuzz/VCardFuzz.h"
#include "platform/device/VCardReader.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Utf8.h"
#include "support/PlatformTest.h"

using plat::Person;
using plat::VCardReader;

namespace {

class VCardReaderTest : public tuka::test::PlatformTest {};

std::string fixturePath(const std::string& name) {
    const char* source = std::getenv("TUKA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/fuzz/seeds/vcard_fuzzer/" + name;
}

std::string fixture(const std::string& name) {
    const auto text = plat::file::readText(fixturePath(name));
    EXPECT_TRUE(text) << "TUKA_SOURCE_DIR names the source tree: " << fixturePath(name);
    return text.value_or("");
}

// Runs the work in a child that an alarm ends after the bound, so a hang fails this test
// instead of holding the suite; true when the child finished and the work answered true.
bool finishesWithin(unsigned seconds, const std::function<bool()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "ABC" in base64, and a tiny PNG's first bytes, for the pictures.
constexpr const char* kPng64 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ";

TEST_F(VCardReaderTest, RealWorldCardsGiveTheirPeople) {
    const std::string text =
        "\xEF\xBB\xBF"  // a byte-order mark, as some exports write
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "N:张;三;;;\r\n"
        "FN:张三\r\n"
        "TEL;TYPE=CELL:+86 138-0013-8000\r\n"
        "TEL;TYPE=HOME,VOICE:(010) 6552 9988\r\n"
        "item1.TEL:13900139000\r\n"
        "item1.X-ABLabel:工作\r\n"
        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgoAAAANSUhEUgAA\r\n"
        " AAEAAAABCAYAAAAfFcSJ\r\n"
        "END:VCARD\r\n"
        // Folded inside a UTF-8 character: folding counts bytes.
        "BEGIN:VCARD\n"
        "VERSION:4.0\n"
        "N:\xE6\xAC\xA7\xE9\x98\n"
        " \xB3;\xE4\xBF\xAE\xE6\x96\x87;;;\n"
        "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+86-186-0000-1111\n"
        "PHOTO:data:image/png;base64," + std::string(kPng64) + "\n"
        "END:VCARD\n"
        // Only a display name, escaped characters, a picture elsewhere and no number.
        "begin:vcard\n"
        "version:3.0\n"
        "fn:O\\,Brien\\; Ltd\n"
        "PHOTO;VALUE=uri:http://example.com/p.jpg\n"
        "end:vcard\n"
        // The older form with a quoted-printable name over a soft line break.
        "BEGIN:VCARD\n"
        "VERSION:2.1\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E;=E9=9B=\n"
        "=B7;;;\n"
        "TEL;CELL:15000000000\n"
        "END:VCARD\n";
    const auto result = VCardReader::read(text);
    EXPECT_EQ(result.skipped, 0u);
    EXPECT_FALSE(result.truncated);
    ASSERT_EQ(result.people.size(), 4u);

    const Person& zhang = result.people[0];
    EXPECT_EQ(zhang.familyName, "张");
    EXPECT_EQ(zhang.givenName, "三");
    EXPECT_EQ(zhang.phoneNumbers,
              (std::vector<std::string>{"+86 138-0013-8000", "(010) 6552 9988", "13900139000"}));
    ASSERT_TRUE(zhang.picture);
    EXPECT_EQ(std::string(zhang.picture->begin() + 1, zhang.picture->begin() + 4), "PNG");

    EXPECT_EQ(result.people[1].familyName, "欧阳");
    EXPECT_EQ(result.people[1].givenName, "修文");
    EXPECT_EQ(result.people[1].phoneNumbers, std::vector<std::string>{"+86-186-0000-1111"});
    EXPECT_TRUE(result.people[1].picture);

    EXPECT_EQ(result.people[2].familyName, "");
    EXPECT_EQ(result.people[2].givenName, "O,Brien; Ltd");
    EXPECT_TRUE(result.people[2].phoneNumbers.empty());
    EXPECT_FALSE(result.people[2].picture);

    EXPECT_EQ(result.people[3].familyName, "李");
    EXPECT_EQ(result.people[3].givenName, "雷");
}

// A card whose whole is broken is skipped; a line of a card that does not read is left out
// alone, the card keeping its name and numbers.
TEST_F(VCardReaderTest, ABrokenCardIsSkippedAndABrokenLineLeftOut) {
    auto good = [](const std::string& name) {
        return "BEGIN:VCARD\nVERSION:3.0\nN:" + name + ";;;;\nTEL:1\nEND:VCARD\n";
    };
    struct Case {
        const char* name;
        std::string broken;
        std::size_t skipped;
        std::vector<std::string> families;
    };
    const Case cases[] = {
        {"no END before the next card", "BEGIN:VCARD\nVERSION:3.0\nN:坏;;;;\n", 1, {"甲", "乙"}},
        {"an unknown version", "BEGIN:VCARD\nVERSION:9.9\nN:坏;;;;\nEND:VCARD\n", 1, {"甲", "乙"}},
        {"a line without a value", "BEGIN:VCARD\nVERSION:3.0\nN:好;;;;\nTEL\nEND:VCARD\n", 0, {"甲", "好", "乙"}},
        {"a line past its bound",
         "BEGIN:VCARD\nVERSION:3.0\nN:好;;;;\nNOTE:" + std::string(VCardReader::kMaxLine + 10, 'n') + "\nEND:VCARD\n", 0,
         {"甲", "好", "乙"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = VCardReader::read(good("甲") + c.broken + good("乙"));
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(result.linesLeftOut, 1 - c.skipped);
        std::vector<std::string> families;
        for (const auto& p : result.people) families.push_back(p.familyName);
        EXPECT_EQ(families, c.families);
    }
    const auto cut = VCardReader::read(good("甲") + "BEGIN:VCARD\nVERSION:3.0\nN:丙;;;;\n");
    EXPECT_EQ(cut.skipped, 1u);
    EXPECT_EQ(cut.people.size(), 1u);
    EXPECT_TRUE(VCardReader::read("").people.empty());
    EXPECT_TRUE(VCardReader::readFile(root() + "/missing.vcf").people.empty());
}

TEST_F(VCardReaderTest, PicturesPastTheirBoundAreLeftOut) {
    const std::string big((VCardReader::kMaxPicture / 3 + 10) * 4, 'A');
    const auto result = VCardReader::read("BEGIN:VCARD\nVERSION:3.0\nN:王;五;;;\nTEL:2\nPHOTO;ENCODING=b:" + big +
                                          "\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:赵;六;;;\nPHOTO;ENCODING=b:!!\nEND:VCARD\n");
    ASSERT_EQ(result.people.size(), 2u);
    EXPECT_FALSE(result.people[0].picture);
    EXPECT_FALSE(result.people[1].picture);
}

// A file of 50,000 cards: the first kMaxPeople are read, the rest left out and said so.
TEST_F(VCardReaderTest, AHugeFileIsReadWithinItsBound) {
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:用户;" + std::to_string(i) + ";;;\r\nFN:用户" + std::to_string(i) +
                "\r\nTEL;TYPE=CELL:138" + std::to_string(10000000 + i) + "\r\nEND:VCARD\r\n";
    }
    const std::string path = root() + "/contacts.vcf";
    ASSERT_TRUE(plat::file::writeAtomic(path, text));
    const auto result = VCardReader::readFile(path);
    EXPECT_TRUE(result.truncated);
    ASSERT_EQ(result.people.size(), VCardReader::kMaxPeople);
    EXPECT_EQ(result.people.front().givenName, "0");
    EXPECT_EQ(result.people.back().givenName, std::to_string(VCardReader::kMaxPeople - 1));
    EXPECT_EQ(result.people.back().phoneNumbers,
              std::vector<std::string>{"138" + std::to_string(10000000 + VCardReader::kMaxPeople - 1)});
}

// Soft breaks of a quoted-printable value join its lines; a head with no colon has no value to
// go on, however many lines end in "=" (1 MB over 8,000 of them took minutes when each line
// looked at the whole head again).
TEST_F(VCardReaderTest, SoftLineBreaksReadInLinearTime) {
    const std::string sample = fixture("soft-breaks-without-colon.vcf");
    const auto small = VCardReader::read(sample);
    ASSERT_EQ(small.people.size(), 1u);
    EXPECT_EQ(small.people[0].familyName, "李");
    EXPECT_EQ(small.people[0].givenName, "雷");
    EXPECT_EQ(small.skipped, 0u);
    EXPECT_EQ(small.linesLeftOut, 19u);  // the head without its colon and each "=" after it

    struct Case {
        const char* name;
        std::string card;
        std::string family;
    };
    const Case cases[] = {
        {"the head folded before its colon",
         "BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-\n PRINTABLE:=E6=9D=8E;=E9=9B=\n=B7;;;\nTEL:1\nEND:VCARD\n", "李"},
        {"an \"=\" ending a value that is not quoted-printable",
         "BEGIN:VCARD\nVERSION:3.0\nN:a=\nTEL:1\nEND:VCARD\n", "a="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = VCardReader::read(c.card);
        ASSERT_EQ(r.people.size(), 1u);
        EXPECT_EQ(r.people[0].familyName, c.family);
        EXPECT_EQ(r.people[0].phoneNumbers, std::vector<std::string>{"1"});
    }

    std::string big = "BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE;" + std::string(1000000, 'A') + "=\n";
    for (int i = 0; i < 8000; ++i) big += "=\n";
    big += "END:VCARD\n" + sample;
    EXPECT_TRUE(finishesWithin(20, [&big] {
        const auto r = VCardReader::read(big);
        return r.people.size() == 1 && r.skipped == 0 && r.linesLeftOut == 8001 + 19;
    }));
}

// TUKA_CONTACTS naming a FIFO, a folder or nothing reads as an empty book at once, with the
// reason in one line; a FIFO with no writer once held the reader in open() for good.
TEST_F(VCardReaderTest, OnlyRegularFilesAreRead) {
    const std::string fifo = root() + "/contacts.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {fifo, "plat: contacts: " + fifo + " not read (is a FIFO)\n"},
        {root(), "plat: contacts: " + root() + " not read (is a folder)\n"},
        {root() + "/missing.vcf", "plat: contacts: " + root() + "/missing.vcf not read (No such file or directory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(finishesWithin(20, [&c] {
            testing::internal::CaptureStderr();
            const auto r = VCardReader::readFile(c.path);
            const std::string log = testing::internal::GetCapturedStderr();
            if (log != c.line) std::fprintf(stderr, "logged: %s", log.c_str());
            return r.people.empty() && r.skipped == 0 && log == c.line;
        }));
    }
}

// However many cards are broken, a file gives one line: how many were skipped and why.
TEST_F(VCardReaderTest, SkippedCardsAreSummedUpInOneLine) {
    const auto broken = VCardReader::read(fixture("broken-cards.vcf"));
    ASSERT_EQ(broken.people.size(), 3u);
    EXPECT_EQ(broken.summary(),
              "1 card skipped (1 an unknown version); 2 lines left out (1 a line without a value, 1 a broken "
              "quoted-printable value); 1 name in no known encoding (kept unnamed)");

    // 10,000 cards without an end, among 1,250 good ones.
    std::string text;
    const std::string unclosed = fixture("unclosed-cards.vcf");
    for (int i = 0; i < 1250; ++i) text += unclosed;
    const std::string path = root() + "/unclosed.vcf";
    ASSERT_TRUE(plat::file::writeAtomic(path, text));
    testing::internal::CaptureStderr();
    const auto result = VCardReader::readFile(path);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.people.size(), 1250u);
    EXPECT_EQ(result.skipped, 10000u);
    EXPECT_EQ(log, "plat: contacts: " + path + ": 1250 people; 10000 cards skipped (10000 no END before the next card)\n");

    // A file past the byte bound gives the cards of its first bytes, said in the same line.
    std::string huge = fixture("pictures.vcf");
    const std::string filler = "NOTE:" + std::string(VCardReader::kMaxLine - 16, 'x') + "\n";  // outside any card
    while (huge.size() <= VCardReader::kMaxBytes) huge += filler;
    ASSERT_TRUE(plat::file::writeAtomic(path, huge));
    testing::internal::CaptureStderr();
    const auto cut = VCardReader::readFile(path);
    const std::string cutLog = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.people.size(), 3u);
    EXPECT_EQ(cutLog, "plat: contacts: " + path + ": 3 people; 1 picture left out (1 broken); only the first 10000 people or 33554432 bytes are read\n");
}

// Older Chinese phones export names in GB2312, GBK or BIG5, said by CHARSET or not at all; a
// name that reads as no text keeps its card's numbers under no name. NUL belongs to its value,
// and control characters and direction marks never reach a name or number.
TEST_F(VCardReaderTest, NamesReadByTheirEncodingAndCleaned) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string card;
        std::string family, given;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {"GB2312", "N;CHARSET=GB2312:\xD5\xC5;\xC8\xFD;;;\nTEL:13800138000\n", "张", "三", {"13800138000"}},
        {"GBK", "N;CHARSET=GBK:\xD6\xEC;\xE9\x46\xBB\xF9;;;\nTEL:13900139000\n", "朱", "镕基", {"13900139000"}},
        {"GBK without CHARSET", "N:\xD6\xEC;\xE9\x46\xBB\xF9;;;\nTEL:13900139000\n", "朱", "镕基", {"13900139000"}},
        {"GB2312 quoted-printable", "N;CHARSET=GB2312;ENCODING=QUOTED-PRINTABLE:=C0=EE;=D5=C5;;;\nTEL:1\n", "李", "张", {"1"}},
        {"BIG5 display name", "FN;CHARSET=BIG5:\xB3\xAF\xA4\x6A\xA4\xE5\nTEL:2\n", "", "陳大文", {"2"}},
        {"unreadable", "N;CHARSET=BIG5:\xFF\xFF;;;;\nTEL:13700137000\n", "", "", {"13700137000"}},
        {"NUL in name and number", "N:张\0三;李\0;;;\nTEL:139\0 00\0 00083\n"s, "张三", "李", {"139 00 00083"}},
        {"U+202E and controls", "N:\u202E\x01" "abc\u200F;\tx\x7F;;;\nTEL:\u202E138\x1B" "00138000\n", "abc", "x",
         {"13800138000"}},
        {"only marks", "FN:\u202E\u2066\nTEL:\u202A5\n", "", "", {"5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = VCardReader::read("BEGIN:VCARD\nVERSION:2.1\n" + c.card + "END:VCARD\n");
        EXPECT_EQ(result.skipped, 0u);
        ASSERT_EQ(result.people.size(), 1u);
        EXPECT_EQ(result.people[0].familyName, c.family);
        EXPECT_EQ(result.people[0].givenName, c.given);
        EXPECT_EQ(result.people[0].phoneNumbers, c.numbers);
        EXPECT_EQ(result.unreadableNames, std::string(c.what) == "unreadable" ? 1u : 0u);
    }
    // A GBK name of 255 bytes is half as long again in UTF-8: it is cut between characters.
    std::string longName;
    for (int i = 0; i < 127; ++i) longName += "\xD5\xC5";
    const auto cut = VCardReader::read("BEGIN:VCARD\nVERSION:3.0\nN;CHARSET=GBK:" + longName + "\nTEL:1\nEND:VCARD\n");
    ASSERT_EQ(cut.people.size(), 1u);
    EXPECT_EQ(cut.people[0].familyName.size(), 255u);  // 85 characters of 3 bytes
    EXPECT_TRUE(plat::isValidUtf8(cut.people[0].familyName));
}

// A file that holds no card says so in one line, as does a file whose pictures are left out
// (one line for all of them).
TEST_F(VCardReaderTest, AFileWithoutCardsOrWithLeftOutPicturesSaysSo) {
    const std::string path = root() + "/book.vcf";
    const std::string bigPicture((VCardReader::kMaxPicture / 3 + 10) * 4, 'A');
    struct Case {
        const char* what;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"junk", std::string(100000, 'x'), " holds no card (100000 bytes)"},
        {"junk lines", "NOTE:nothing\nTEL:1\n", " holds no card (19 bytes)"},
        {"empty", "", " holds no card (0 bytes)"},
        {"pictures left out",
         "BEGIN:VCARD\nVERSION:3.0\nN:王;;;;\nTEL:1\nPHOTO;ENCODING=b:" + bigPicture +
             "\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:赵;;;;\nTEL:2\nPHOTO;ENCODING=b:!!\nEND:VCARD\n"
             "BEGIN:VCARD\nVERSION:3.0\nN:钱;;;;\nTEL:3\nPHOTO;VALUE=uri:http://example.com/p.jpg\nEND:VCARD\n"
             "BEGIN:VCARD\nVERSION:3.0\nN:孙;;;;\nTEL:4\nPHOTO;ENCODING=b:!!\nEND:VCARD\n",
         ": 4 people; 4 pictures left out (1 too big, 2 broken, 1 not in the card)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::file::writeAtomic(path, c.text));
        testing::internal::CaptureStderr();
        VCardReader::readFile(path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, "plat: contacts: " + path + c.line + "\n");
    }
}

std::string inUtf16(const std::string& utf8, bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        i += n;
        std::vector<std::uint32_t> units{cp};
        if (cp >= 0x10000) units = {0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)};
        for (std::uint32_t u : units) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += little ? std::string{lo, hi} : std::string{hi, lo};
        }
    }
    return out;
}

// Five people as an address book exports them, one number folded over two lines.
std::string fivePeople(const std::string& end) {
    std::string book;
    const char* names[] = {"张;三", "李;四", "王;五", "赵;六", "钱;七"};
    for (int i = 0; i < 5; ++i)
        book += "BEGIN:VCARD" + end + "VERSION:3.0" + end + "N:" + names[i] + ";;;" + end + "TEL:1380013800" +
                std::to_string(i) + end + "TEL:1390" + end + " 01390" + std::to_string(i) + end + "END:VCARD" + end;
    return book;
}

// Books of every shape people have: UTF-16 either way round, with or without its mark; every
// line end; files joined with their marks; the older cards' embedded agent; a line, a name or
// numbers past what reads; names in the encodings of the world. Each gives its people, and
// the file one line for what it left out or cut, or none.
TEST_F(VCardReaderTest, BooksOfEveryShapeGiveTheirPeople) {
    using namespace std::string_literals;
    const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\n", end = "TEL:1\r\nEND:VCARD\r\n";
    std::string manyNumbers = card + "N:多;号;;;\r\n";
    // Names in encodings nobody has, of cards without a number (no people): they fill no
    // table, so the GB2312 and GBK names after them still read.
    std::string unknownThenGb;
    for (int i = 0; i < 40; ++i) unknownThenGb += card + "N;CHARSET=X-BOOK-" + std::to_string(i) + ":abc;;;;\r\nEND:VCARD\r\n";
    unknownThenGb += card + "N;CHARSET=GB2312:\xD5\xC5;\xC8\xFD;;;\r\n" + end + card + "N;CHARSET=GBK:\xD6\xEC;;;;\r\n" + end;
    // Names in 34 encodings iconv knows: those past the book's share are told as such.
    const char* const known[] = {"ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6",
                                 "ISO-8859-7", "ISO-8859-8", "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14",
                                 "ISO-8859-15", "ISO-8859-16", "CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
                                 "CP1255", "CP1256", "CP1257", "CP1258", "KOI8-R", "KOI8-U", "CP437", "CP850",
                                 "CP852", "CP855", "CP857", "CP860", "CP861", "CP862", "CP863"};
    std::string manyEncodings;
    for (const char* e : known) manyEncodings += card + "N;CHARSET=" + e + ":abc;;;;\r\n" + end;
    manyEncodings += fivePeople("\r\n");
    for (int i = 0; i < 100000; ++i) manyNumbers += "TEL:" + std::to_string(10000000 + i) + "\r\n";
    manyNumbers += "END:VCARD\r\n";
    struct Case {
        const char* what;
        std::string book;
        std::size_t people;
        std::string family, given;  // of the first person
        std::vector<std::string> numbers;  // of the first person; empty: not looked at
        std::string line;  // what the file says after its name, empty: nothing
    };
    const std::vector<std::string> zhang = {"13800138000", "1390013900"};
    const Case cases[] = {
        {"LF", fivePeople("\n"), 5, "张", "三", zhang, ""},
        {"CR LF", fivePeople("\r\n"), 5, "张", "三", zhang, ""},
        {"CR alone", fivePeople("\r"), 5, "张", "三", zhang, ""},
        {"LF CR", fivePeople("\n\r"), 5, "张", "三", zhang, ""},
        {"CR CR LF", fivePeople("\r\r\n"), 5, "张", "三", zhang, ""},
        {"UTF-16LE with its mark", inUtf16(fivePeople("\r\n"), true, true), 5, "张", "三", zhang, ""},
        {"UTF-16BE with its mark", inUtf16(fivePeople("\r\n"), false, true), 5, "张", "三", zhang, ""},
        {"UTF-16LE without a mark", inUtf16(fivePeople("\r\n"), true, false), 5, "张", "三", zhang, ""},
        {"UTF-16BE without a mark", inUtf16(fivePeople("\n"), false, false), 5, "张", "三", zhang, ""},
        {"files joined with their marks", "\xEF\xBB\xBF" + fivePeople("\r\n") + "\xEF\xBB\xBF" + fivePeople("\r\n"), 10,
         "张", "三", zhang, ""},
        {"UTF-16 files joined", inUtf16(fivePeople("\r\n"), true, true) + inUtf16(fivePeople("\r\n"), true, true), 10,
         "张", "三", zhang, ""},
        {"an embedded agent", card + "N:外;人;;;\r\nTEL:1\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:代;理;;;\r\nTEL:9\r\n"
         "END:VCARD\r\nTEL:2\r\nEND:VCARD\r\n" + fivePeople("\r\n"), 6, "外", "人", {"1", "2"}, ""},
        {"a broken quoted-printable note", card + "N:李;雷;;;\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=ZZ\r\n" + end, 1, "李",
         "雷", {"1"}, ": 1 people; 1 line left out (1 a broken quoted-printable value)"},
        {"a name past its bound", card + "N:" + std::string(300, 'a') + ";b;;;\r\n" + end, 1,
         std::string(256, 'a'), "b", {"1"}, ": 1 people; 1 name cut to 256 bytes"},
        {"a Chinese name cut between characters", card + "N:" + [] { std::string s; for (int i = 0; i < 90; ++i) s += "张"; return s; }() + "\r\n" + end, 1,
         [] { std::string s; for (int i = 0; i < 85; ++i) s += "张"; return s; }(), "", {"1"}, ": 1 people; 1 name cut to 256 bytes"},
        {"100,000 numbers", manyNumbers, 1, "多", "号", {}, ": 1 people; 99968 numbers left out (99968 past 32 in a card)"},
        {"ISO-8859-1", card + "N;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen;;;\r\n" + end, 1, "Müller", "Jürgen", {"1"}, ""},
        {"windows-1252", card + "N;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:Fran=E7ois;=80;;;\r\n" + end, 1,
         "François", "€", {"1"}, ""},
        {"Shift_JIS", card + "N;CHARSET=Shift_JIS:\x8E\x52\x93\x63;\x91\xBE\x98\x59;;;\r\n" + end, 1, "山田", "太郎", {"1"}, ""},
        {"UTF-16 in quoted-printable", card + "FN;CHARSET=UTF-16;ENCODING=QUOTED-PRINTABLE:=FE=FF=00A=00n=00n\r\n" + end, 1,
         "", "Ann", {"1"}, ""},
        {"UTF-16 declared in a UTF-16 book", inUtf16(card + "N;CHARSET=UTF-16:M\u00FCller;;;;\r\n" + end, true, true), 1,
         "Müller", "", {"1"}, ""},
        {"40 unknown encodings, then GB2312", unknownThenGb, 2, "张", "三", {"1"},
         ": 2 people; 40 names in an unknown encoding left out (X-BOOK-0, X-BOOK-1, X-BOOK-2, X-BOOK-3, X-BOOK-4, "
         "X-BOOK-5, X-BOOK-6, X-BOOK-7)"},
        {"names in 34 known encodings", manyEncodings, 39, "abc", "", {"1"},
         ": 39 people; 2 names in encodings past the 32 one book may use left out (CP862, CP863)"},
        {"UTF-32 without a mark is big-endian",
         card + "N;CHARSET=UTF-32;ENCODING=QUOTED-PRINTABLE:=00=00=5F=20=00=00=00=3B=00=00=4E=09\r\n" + end, 1, "张", "三",
         {"1"}, ""},
        {"UTF-32 with its little-endian mark",
         card + "N;CHARSET=UTF-32;ENCODING=QUOTED-PRINTABLE:=FF=FE=00=00=20=5F=00=00=3B=00=00=00=09=4E=00=00\r\n" + end, 1,
         "张", "三", {"1"}, ""},
        {"UTF-16 without a mark is big-endian", card + "FN;CHARSET=UTF-16;ENCODING=QUOTED-PRINTABLE:=00A=00n=00n\r\n" + end,
         1, "", "Ann", {"1"}, ""},
        {"an encoding nobody knows", card + "N;CHARSET=X-NOWHERE:abc;;;;\r\n" + end + card + "N;CHARSET=X-NOWHERE:d;;;;\r\nTEL:2\r\nEND:VCARD\r\n" +
         card + "N;CHARSET=\"a//b\":e;;;;\r\nTEL:3\r\nEND:VCARD\r\n", 3, "", "", {"1"},
         ": 3 people; 3 names in an unknown encoding left out (X-NOWHERE, ?)"},
        {"marks, tags and noncharacters", card + "N:\uFEFF张\U000E0041\U000E007F三;\uFDD0李\uFFFF\U0010FFFE;;;\r\n" + end, 1, "张三",
         "李", {"1"}, ""},
    };
    const std::string path = root() + "/book.vcf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::file::writeAtomic(path, c.book));
        testing::internal::CaptureStderr();
        const auto result = VCardReader::readFile(path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, c.line.empty() ? "" : "plat: contacts: " + path + c.line + "\n");
        ASSERT_EQ(result.people.size(), c.people);
        EXPECT_EQ(result.people[0].familyName, c.family);
        EXPECT_EQ(result.people[0].givenName, c.given);
        if (!c.numbers.empty()) {
            EXPECT_EQ(result.people[0].phoneNumbers, c.numbers);
        }
        EXPECT_EQ(result.people[0].phoneNumbers.size(), c.numbers.empty() ? VCardReader::kMaxPhones : c.numbers.size());
        for (const auto& p : result.people) EXPECT_NE(p.familyName, "代");  // an agent is nobody's contact
        if (c.people >= 5) {
            EXPECT_EQ(result.people.back().phoneNumbers, (std::vector<std::string>{"13800138004", "1390013904"}));
        }
    }
}

// A large book in UTF-16 with its mark, converted by iconv (the helper above is for small ones).
std::string wideBook(const std::string& utf8, bool little) {
    iconv_t cd = iconv_open(little ? "UTF-16LE" : "UTF-16BE", "UTF-8");
    std::string out(utf8.size() * 2 + 2, '\0');
    out[0] = little ? '\xFF' : '\xFE';
    out[1] = little ? '\xFE' : '\xFF';
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size(), outLeft = out.size() - 2;
    char* to = out.data() + 2;
    iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// A book is bounded by the text it holds, not by its file's bytes: 10,000 people in UTF-16
// take more than the bound's bytes, and half of that in UTF-8; both read whole. A UTF-16 book
// whose text passes the bound is cut there, and says so.
TEST_F(VCardReaderTest, AUtf16BookIsBoundedByItsText) {
    std::string text;
    const std::string note = "NOTE:" + std::string(1700, 'n') + "\r\n";
    for (int i = 0; i < static_cast<int>(VCardReader::kMaxPeople); ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:用户;" + std::to_string(i) + ";;;\r\n" + note + "TEL:138" +
                std::to_string(10000000 + i) + "\r\nEND:VCARD\r\n";
    const std::string wide = wideBook(text, true);
    ASSERT_LT(text.size(), VCardReader::kMaxBytes);
    ASSERT_GT(wide.size(), VCardReader::kMaxBytes);
    const std::string path = root() + "/contacts.vcf";
    for (const std::string* book : {static_cast<const std::string*>(&text), &wide}) {
        ASSERT_TRUE(plat::file::writeAtomic(path, *book));
        testing::internal::CaptureStderr();
        const auto result = VCardReader::readFile(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(result.truncated);
        ASSERT_EQ(result.people.size(), VCardReader::kMaxPeople);
        EXPECT_EQ(result.people.back().givenName, std::to_string(VCardReader::kMaxPeople - 1));
    }
    EXPECT_EQ(VCardReader::read(wide).encoding, "UTF-16LE");

    // 5,000 people of 7,000 bytes each, in UTF-16: the people of its first kMaxBytes of text.
    text.clear();
    const std::string longNote = "NOTE:" + std::string(7000, 'n') + "\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:用户;" + std::to_string(i) + ";;;\r\n" + longNote + "END:VCARD\r\n";
    const auto cut = VCardReader::read(wideBook(text, false));
    EXPECT_TRUE(cut.truncated);
    EXPECT_NEAR(static_cast<double>(cut.people.size()), static_cast<double>(VCardReader::kMaxBytes) / (text.size() / 5000.0), 2);
}

// A short, repeatable run of the fuzz target from the hostile books; fuzz/ runs it for longer.
TEST_F(VCardReaderTest, MutatedBooksKeepTheirBounds) {
    std::mt19937 rng(20261213);
    const std::string alphabet = "BEGIN:VCARDEND\r\n =;:.,\\\"QUOTED-PRINTABLEPHOTOTELFNb64\x80\xff";
    for (const char* name : {"soft-breaks-without-colon.vcf", "unclosed-cards.vcf", "broken-cards.vcf", "pictures.vcf",
                             "cr-cr-lf-line-ends.vcf", "unknown-charsets-then-gb.vcf", "utf32-names.vcf"}) {
        const std::string seed = fixture(name);
        ASSERT_FALSE(seed.empty()) << name;
        for (int i = 0; i < 500; ++i) {
            const std::string s = i ? tuka::fuzz::mutated(seed, rng, alphabet) : seed;
            tuka::fuzz::vcardBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        }
    }
}

}  // namespace

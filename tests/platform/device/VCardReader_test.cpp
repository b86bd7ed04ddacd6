// vCard files as address books export them: folded lines, several numbers, UTF-8 names,
// pictures, broken cards among good ones, and a file far past the bounds.
#include <gtest/gtest.h>

#include "platform/device/VCardReader.h"
#include "platform/foundation/File.h"
#include "support/PlatformTest.h"

using plat::Person;
using plat::VCardReader;

namespace {

class VCardReaderTest : public tuka::test::PlatformTest {};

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

TEST_F(VCardReaderTest, ABrokenCardIsSkippedAndTheOthersRead) {
    auto good = [](const std::string& name) {
        return "BEGIN:VCARD\nVERSION:3.0\nN:" + name + ";;;;\nTEL:1\nEND:VCARD\n";
    };
    struct Case {
        const char* name;
        std::string broken;
    };
    const Case cases[] = {
        {"no END before the next card", "BEGIN:VCARD\nVERSION:3.0\nN:坏;;;;\n"},
        {"a line without a value", "BEGIN:VCARD\nVERSION:3.0\nN:坏;;;;\nTEL\nEND:VCARD\n"},
        {"an unknown version", "BEGIN:VCARD\nVERSION:9.9\nN:坏;;;;\nEND:VCARD\n"},
        {"a name that is not UTF-8", "BEGIN:VCARD\nVERSION:3.0\nN:\xC3\x28;;;;\nEND:VCARD\n"},
        {"a name too long", "BEGIN:VCARD\nVERSION:3.0\nN:" + std::string(300, 'a') + ";;;;\nEND:VCARD\n"},
        {"a line past its bound",
         "BEGIN:VCARD\nVERSION:3.0\nNOTE:" + std::string(VCardReader::kMaxLine + 10, 'n') + "\nEND:VCARD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = VCardReader::read(good("甲") + c.broken + good("乙"));
        EXPECT_EQ(result.skipped, 1u);
        ASSERT_EQ(result.people.size(), 2u);
        EXPECT_EQ(result.people[0].familyName, "甲");
        EXPECT_EQ(result.people[1].familyName, "乙");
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

}  // namespace

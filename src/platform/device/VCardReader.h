#pragma once
// Reads people from vCard text (3.0 and 4.0, the common export of address books; 2.1 cards
// and their quoted-printable values read too), in UTF-8 or UTF-16 (either order, with or
// without its mark), with any line ends (LF, CR LF, CR, LF CR, CR CR LF) and byte-order marks at line
// starts (files joined together): folded lines, N and FN, every TEL, and PHOTO inline (base64,
// or a data: address). An embedded agent's card is part of its person's. Names are read by
// their CHARSET (any encoding iconv knows; the GB and BIG5 ones as their supersets; UTF-16
// and UTF-32 by their mark, big-endian without one), text that is not UTF-8 as GB18030; a name that reads as neither, or in an encoding nobody knows, leaves
// its card unnamed, with its numbers. Control characters, direction marks, byte-order marks,
// tag characters and noncharacters are dropped from names and numbers; any byte, NUL too,
// belongs to its value. A name past kMaxName is cut between characters. A malformed card is
// skipped, a property that does not read is left out alone; a file's skipped cards, lines and
// numbers left out, unreadable names and left-out pictures are summed up in one line on
// stderr. The text (kMaxBytes as UTF-8, whatever the file's encoding; kMaxFileBytes of file)
// and its results are bounded, and reading takes time linear in the text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat {

struct Person {
    std::string familyName, givenName;
    std::vector<std::string> phoneNumbers;
    std::optional<Data> picture;  // the encoded picture (JPEG, PNG) as the card holds it

    bool operator==(const Person&) const = default;
};

class VCardReader {
public:
    static constexpr std::size_t kMaxBytes = 32 * 1024 * 1024;  // of text, as UTF-8
    static constexpr std::size_t kMaxFileBytes = 2 * kMaxBytes;  // that text in UTF-16
    static constexpr std::size_t kMaxPeople = 10000;
    static constexpr std::size_t kMaxLine = 1024 * 1024;  // an unfolded line (a photo)
    static constexpr std::size_t kMaxPicture = 512 * 1024;
    static constexpr std::size_t kMaxPhones = 32;
    static constexpr std::size_t kMaxName = 256;
    // Encodings one book may use: each open converter holds memory for the whole file.
    static constexpr std::size_t kMaxEncodings = 32;

    struct Result {
        std::vector<Person> people;
        std::size_t skipped = 0;     // malformed cards
        std::vector<std::pair<std::string, std::size_t>> skippedWhy;  // per reason, first seen first
        bool truncated = false;      // the text or the people went past their bound
        std::size_t cards = 0;       // begun, read or not
        std::size_t unreadableNames = 0;  // cards kept unnamed
        std::size_t picturesLeftOut = 0;  // too big, broken, or not in the card
        std::vector<std::pair<std::string, std::size_t>> picturesLeftOutWhy;
        std::size_t linesLeftOut = 0;  // properties that did not read; their cards stay
        std::vector<std::pair<std::string, std::size_t>> linesLeftOutWhy;
        std::size_t numbersLeftOut = 0;  // past kMaxPhones in a card, too long, or not text
        std::vector<std::pair<std::string, std::size_t>> numbersLeftOutWhy;
        std::size_t namesCut = 0;  // cards whose name was cut to kMaxName bytes
        std::size_t namesInUnknownEncodings = 0;  // names left out, their cards kept
        std::vector<std::string> unknownEncodings;  // their names as declared, a few
        std::size_t namesInEncodingsPastBound = 0;  // names left out: the book used kMaxEncodings others
        std::vector<std::string> encodingsPastBound;  // their names as declared, a few
        std::string encoding;  // "UTF-16LE" or "UTF-16BE" when the text was that; else empty

        // "3 cards skipped (2 no END before the next card, 1 an unknown version)", with the
        // lines, names, numbers and pictures left out, unreadable or cut, and the bound that cut
        // the text; empty when none of them happened.
        std::string summary() const;
    };

    // Says nothing on stderr; the result tells what was skipped.
    static Result read(std::string_view text);
    // The file's cards, with one line on stderr when it holds no card, or when cards were
    // skipped, names unreadable, pictures left out or the file cut.
    // Only a regular file is read (a FIFO or a folder is refused with its reason, never
    // waited on); what cannot be read reads as none, said in one line.
    static Result readFile(const std::string& path);

    VCardReader() = delete;
};

}  // namespace plat

#pragma once
// Reads people from vCard text (3.0 and 4.0, the common export of address books; 2.1 cards
// without quoted-printable values read too): folded lines, N and FN, every TEL, and PHOTO
// inline (base64, or a data: address). A malformed card is skipped with one line on stderr;
// the text and its results are bounded.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
    static constexpr std::size_t kMaxBytes = 32 * 1024 * 1024;
    static constexpr std::size_t kMaxPeople = 10000;
    static constexpr std::size_t kMaxLine = 1024 * 1024;  // an unfolded line (a photo)
    static constexpr std::size_t kMaxPicture = 512 * 1024;
    static constexpr std::size_t kMaxPhones = 32;
    static constexpr std::size_t kMaxName = 256;

    struct Result {
        std::vector<Person> people;
        std::size_t skipped = 0;     // malformed cards
        bool truncated = false;      // the text or the people went past their bound
    };

    static Result read(std::string_view text);
    // The file's cards; an unreadable file reads as none (said on stderr).
    static Result readFile(const std::string& path);

    VCardReader() = delete;
};

}  // namespace plat

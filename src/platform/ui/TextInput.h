#pragma once
// What text fields and text views share: ranges in UTF-16 code units (as on the phone),
// keyboard and return-key types (the platform's numbers), the text notifications and the
// object they carry.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace plat {

class View;

// A run of UTF-16 code units.
struct Range {
    std::size_t location = 0, length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

enum class KeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
    Twitter = 9,
    WebSearch = 10,
};

enum class ReturnKeyType {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9,
    EmergencyCall = 10,
};

inline constexpr const char* TextFieldTextDidBeginEditingNotification = "plat.TextFieldTextDidBeginEditing";
inline constexpr const char* TextFieldTextDidChangeNotification = "plat.TextFieldTextDidChange";
inline constexpr const char* TextFieldTextDidEndEditingNotification = "plat.TextFieldTextDidEndEditing";
inline constexpr const char* TextViewTextDidBeginEditingNotification = "plat.TextViewTextDidBeginEditing";
inline constexpr const char* TextViewTextDidChangeNotification = "plat.TextViewTextDidChange";
inline constexpr const char* TextViewTextDidEndEditingNotification = "plat.TextViewTextDidEndEditing";

namespace text_input {

// The text with the units of range replaced (the range clamped to the text; a surrogate pair
// cut by an edge is dropped, as utf16Substr does).
std::string replace(const std::string& text, Range range, const std::string& replacement);
// The range of the character before the caret (two units for a character outside the BMP).
Range characterBefore(const std::string& text, std::size_t caret);
// The range of the character after the caret (empty at the end).
Range characterAfter(const std::string& text, std::size_t caret);
// The code points of the text, one string each (how the driver types a text key by key).
std::vector<std::string> characters(const std::string& text);

// The object of a text notification: a number naming the view. viewOf answers the live view
// it names (null when it is gone).
Value notificationObject(View& view);
std::shared_ptr<View> viewOf(const Notification& notification);

}  // namespace text_input
}  // namespace plat

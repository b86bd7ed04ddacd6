#pragma once
// Local date-time texts "yyyy-MM-dd HH:mm:ss" (server replies, the order store, reservation
// times) and the short labels the screens make of them. Texts are read strictly: anything but
// that exact form, a day the month does not have, or a clock time that a summer-time change
// skips reads as absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"

class TKDateUtil {
public:
    // The moment of a date-time text; nullopt when it is not one.
    static std::optional<plat::Date> dateFromDateTime(std::string_view dateTime);

    // Seconds from now until the date-time (negative when past; 0 for a text that is not one).
    static double hourFromDateTime(std::string_view dateTime);
    // "HH:mm" of the date-time.
    static std::optional<std::string> timeWithDateTime(std::string_view dateTime);
    // "M月d日" of the date-time.
    static std::optional<std::string> monthDateWithDateTime(std::string_view dateTime);
    // "今天", "明天", "后天" or "昨天" for the calendar day of the text's first ten characters;
    // the text itself for any other day, a text that names no day, or one shorter than 11.
    static std::string dateCompare(std::string_view dateTime);
    // "今天 08:30": the day word (dateCompare) and "HH:mm" of the date-time.
    static std::string dayAndTime(std::string_view dateTime);
    // Seconds from the date-time until now, truncated (positive when past); 0 for a text
    // shorter than 11 characters or one that is not a date-time.
    static std::int32_t dateTimeCompare(std::string_view dateTime);
    // Now as "yyyy-MM-dd HH:mm:ss".
    static std::string currentDate();
};

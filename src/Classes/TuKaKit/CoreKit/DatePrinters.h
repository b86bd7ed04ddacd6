#pragma once
// Texts of a date for display, in the device's language (the process's default locale) and
// the current time zone.
#include <string>

#include "platform/foundation/Clock.h"

std::string shortTimeString(plat::Date date);     // the short time style, no date
std::string dateString(plat::Date date);          // localised "yyyyMMMd"
std::string weekdayString(plat::Date date);       // stand-alone weekday name
std::string shortWeekdayString(plat::Date date);  // short stand-alone weekday name
std::string dateTimeStringYYMMMddHm(plat::Date date);
std::string dateTimeStringYYYY_MM_DDHm(plat::Date date);
std::string dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date date);  // "yyyy-MM-dd HH:mm:ss", local
std::string longDateTimeString(plat::Date date);

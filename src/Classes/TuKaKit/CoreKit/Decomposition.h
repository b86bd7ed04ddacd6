#pragma once
// Calendar fields of a date in the current calendar and time zone.
#include "platform/foundation/Clock.h"

int hour(plat::Date date);    // 0-23
int minute(plat::Date date);  // 0-59
int day(plat::Date date);     // day of the month
int month(plat::Date date);   // 1-12
int year(plat::Date date);    // four digits

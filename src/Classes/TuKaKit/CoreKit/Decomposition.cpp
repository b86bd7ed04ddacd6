/*
 * Each field comes from a fresh Clock::local conversion of the whole date.
 */
#include "Classes/TuKaKit/CoreKit/Decomposition.h"

int hour(plat::Date date) { return plat::Clock::local(date).hour; }
int minute(plat::Date date) { return plat::Clock::local(date).minute; }
int day(plat::Date date) { return plat::Clock::local(date).day; }
int month(plat::Date date) { return plat::Clock::local(date).month; }
int year(plat::Date date) { return plat::Clock::local(date).year; }

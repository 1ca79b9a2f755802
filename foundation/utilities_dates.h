#pragma once
// Date values and the date routines that read date texts written in other regional formats.
//
// The "regional" forms are those of the user's LC_TIME locale (order of day, month and year and the
// date separator); the C and POSIX locales read and write the US forms ("1/31/2024 2:05:00 PM").
// A parsed date is kept as a value and never passes through a two-digit-year text.
// No routine here throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/host.h"

namespace foundation {

// Days since 30 December 1899 at midnight, the time of day as the fraction. Before that day the
// whole part is the (negative) day and the fraction still the time of day: -1.25 is 29 December 1899
// at 06:00. Such values do not order by their numbers; DateDiffRegionalSafe compares dates.
using DateValue = double;

// 100-nanosecond intervals since 1 January 1601 UTC.
using FileTime = std::uint64_t;

struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// Conversions; milliseconds are dropped, a value is taken to the nearest whole second.
DateValue SystemTimeToDate(const SystemTime& systemTime);
SystemTime DateToSystemTime(DateValue date);  // day of week and milliseconds 0
DateValue FileTimeToDate(FileTime fileTime);
FileTime DateToFileTime(DateValue date);  // dates before 1601 give 0

// The current local date and time, whole seconds.
DateValue DateNow();

// The regional date parser: a date ("d/m/yyyy" in the regional order, "yyyy-mm-dd", "yyyy/mm/dd",
// with "/", "-" or the regional separator), a time ("h:mm", "h:mm:ss", with AM/PM), or a date, blanks
// or "T", and a time. Two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999. A date whose month
// is out of range in the regional order is read with day and month swapped. nullopt when the text
// is no date.
std::optional<DateValue> ParseRegionalDate(std::string_view text);

// The regional date writer: date and time in the regional forms with a four-digit year; the date
// alone at midnight, the time alone on day 0. ParseRegionalDate reads it back exactly.
std::string FormatRegionalDate(DateValue date);

// Rewrites a date text that uses dots ("31.12.2023", or "31.12.2023 14.30.00" with dots in the time
// as well) and returns it as "yyyy-mm-dd hh:mm:ss"; "" when the text has no dot or is still no date.
std::string NormalizeDateText(std::string_view text);

// The date value of a text; the current date and time for a blank text. A text the regional parser
// rejects is read once more with its dots turned into "/"; when that fails too the message
// "StringToDate() Error. DateIn: " + text is shown in host's box and the current date and time
// returned.
DateValue StringToDate(Host& host, std::string_view text);

// A date given as a text (read as StringToDate's regional and dotted forms) or as a value.
using DateInput = std::variant<std::string, DateValue>;

// The number of interval boundaries crossed from date1 to date2 (negative when date2 is earlier):
// "yyyy" years, "q" quarters, "m" months, "y" and "d" days, "w" whole weeks, "ww" weeks starting on
// Sunday, "h" hours, "n" minutes, "s" seconds. 0 when either text is blank. A text the regional
// parser rejects counts from NormalizeDateText of it (day 0 when that fails too). An unknown
// interval or a result outside 32 bits shows "DateDiffRegionalSafe() Error. Date1: " + date1 +
// " Date2: " + date2 in host's box and returns 0.
std::int32_t DateDiffRegionalSafe(Host& host, std::string_view interval, const DateInput& date1,
                                  const DateInput& date2);

}  // namespace foundation

/*
 * Converts between date values (whole part days since 30 December 1899, fraction the time of day),
 * Unix seconds, file times and broken-down system times, and reads and writes dates in the user's
 * regional forms. Each conversion goes through whole seconds since day 0 on a straight line
 * (SecondsOf, DateFromSeconds), and all calendar arithmetic goes through days since 1970
 * (DaysFromCivil, CivilFromDays). The regional order, separator and clock are read from the
 * environment's LC_TIME locale again on every parse and format, so a changed environment shows at
 * the next call. StringToDate and DateDiffRegionalSafe report failures in host's message box and
 * still return a value.
 */
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "foundation/utilities.h"
#include "foundation/utilities_detail.h"
#include "foundation/host.h"

namespace foundation {
namespace {

constexpr std::int64_t secondsPerDay = 86400;
// Day 0 of a date value (30 December 1899) counted from 1 January 1970.
constexpr std::int64_t dateEpochFrom1970 = -25569;
// Seconds from 1 January 1601 (file times) to 1 January 1970.
constexpr std::int64_t fileTimeEpochTo1970 = 11644473600LL;
// 10000000 ticks per second makes each file-time tick 100 nanoseconds.
constexpr std::int64_t fileTimeTicksPerSecond = 10000000LL;

// Rounds toward minus infinity where "/" truncates: FloorDiv(-1, 86400) is -1 while -1 / 86400 is
// 0, so a second before day 0 lands on day -1. b must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day last, so January and February belong to the year
    // before. 146097 is the days of a 400-year Gregorian cycle, 719468 the days from 1 March of
    // year 0 to 1 January 1970. Example 1970-01-01: y becomes 1969, era 4, year of era 369, day of
    // year 306, day of era 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The year may be 0 or negative for days before year 1.
struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Inverse of DaysFromCivil. mp counts months from March (0 March, 10 January), and the year steps
// up by one for January and February.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12; Parse checks it through ValidDate before calling.
unsigned DaysInMonth(std::int64_t y, unsigned m) {
    static constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeap(y)) ? 29 : days[m - 1];
}

// A date value's whole part is the day and its fraction the time of day whatever the sign: -1.25 is
// 29 December 1899 at 06:00, a quarter day after the start of day -1. Seconds since day 0 run on a
// straight line instead, so that they count and compare; these two convert between the forms.
DateValue DateFromDayAndSecond(std::int64_t day, std::int64_t secondOfDay) {
    // Example: day -1 with 21600 seconds gives -1 - 0.25 = -1.25; day 2 with the same gives 2.25.
    const double time = static_cast<double>(secondOfDay) / secondsPerDay;
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

DateValue DateFromSeconds(std::int64_t seconds) {
    // Example: -21600 seconds, six hours before day 0, falls on day -1 at second 64800, so -1.75.
    const std::int64_t day = FloorDiv(seconds, secondsPerDay);
    return DateFromDayAndSecond(day, seconds - day * secondsPerDay);
}

// secondOfDay is expected within 0 to 86399.
DateValue DateFromParts(std::int64_t y, unsigned m, unsigned d, std::int64_t secondOfDay) {
    return DateFromDayAndSecond(DaysFromCivil(y, m, d) - dateEpochFrom1970, secondOfDay);
}

// Whole seconds since day 0 on the straight line; nullopt for values no calendar holds.
std::optional<std::int64_t> SecondsOf(DateValue date) {
    // About year 9999 at either end, well inside 64-bit seconds.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6) return std::nullopt;
    // Example: 1.5 is 129600 seconds.
    if (date >= 0) return std::llround(date * secondsPerDay);
    // The time of day rounds on its own, and may carry into the next day.
    const double day = std::trunc(date);
    // Example: -1.25 gives -86400 plus 21600, so -64800, which DateFromSeconds turns back into
    // -1.25.
    return static_cast<std::int64_t>(day) * secondsPerDay + std::llround((day - date) * secondsPerDay);
}

struct Broken {
    Civil civil;
    std::int64_t secondOfDay;
};

// Flooring makes -1.25 come out as 29 December 1899 with second 21600. nullopt whenever SecondsOf
// refuses the value.
std::optional<Broken> Break(DateValue date) {
    const auto seconds = SecondsOf(date);
    if (!seconds) return std::nullopt;
    const std::int64_t day = FloorDiv(*seconds, secondsPerDay);
    return Broken{CivilFromDays(day + dateEpochFrom1970), *seconds - day * secondsPerDay};
}

// ---- Regional forms ------------------------------------------------------------------------------

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct RegionalForms {
    // The defaults are the US forms, used whenever the locale cannot be read.
    DateOrder order = DateOrder::MonthDayYear;
    char separator = '/';
    bool twelveHour = true;
};

const char* TimeLocaleName() {
    // LC_ALL before LC_TIME before LANG, the POSIX precedence; a variable set to "" counts as
    // unset.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

// The user's forms from the LC_TIME locale named in the environment (not the process's current
// locale, which a library may have changed); the US forms for C, POSIX and unknown locales.
RegionalForms CurrentRegionalForms() {
    RegionalForms forms;
    const std::string name = TimeLocaleName();
    // Names such as "C.UTF-8" keep the US forms without a locale lookup.
    if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return forms;
    // Fails, leaving the defaults, for a locale that is not installed.
    locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return forms;
    std::string dateFormat = nl_langinfo_l(D_FMT, loc);
    const std::string timeFormat = nl_langinfo_l(T_FMT, loc);
    // Both formats were copied into strings first, since the texts nl_langinfo_l returns may not
    // outlive the locale.
    freelocale(loc);

    // These shorthands are expanded so that the searches below find their fields.
    if (dateFormat == "%D") dateFormat = "%m/%d/%y";
    if (dateFormat == "%F") dateFormat = "%Y-%m-%d";
    // "%e" is the blank-padded day.
    const auto dayAt = dateFormat.find("%d") != std::string::npos ? dateFormat.find("%d") : dateFormat.find("%e");
    const auto monthAt = dateFormat.find("%m");
    auto yearAt = dateFormat.find("%Y");
    if (yearAt == std::string::npos) yearAt = dateFormat.find("%y");
    // Unless all three fields are found, the order stays MonthDayYear.
    if (dayAt != std::string::npos && monthAt != std::string::npos && yearAt != std::string::npos) {
        // Only year, month, day in that sequence is year-first; "%Y/%d/%m" counts as DayMonthYear.
        // Example: "%d.%m.%Y" gives DayMonthYear.
        if (yearAt < monthAt && monthAt < dayAt) {
            forms.order = DateOrder::YearMonthDay;
        } else if (dayAt < monthAt) {
            forms.order = DateOrder::DayMonthYear;
        } else {
            forms.order = DateOrder::MonthDayYear;
        }
    }
    // The character after "%" is skipped so that a flag such as the "-" of "%-d" is not taken for
    // the separator; the first separator found wins.
    for (std::size_t i = 0; i < dateFormat.size(); ++i) {
        if (dateFormat[i] == '%') {
            ++i;
            continue;
        }
        if (dateFormat[i] == '/' || dateFormat[i] == '-' || dateFormat[i] == '.') {
            forms.separator = dateFormat[i];
            break;
        }
    }
    // "%I" is the 12-hour hour, "%p" the AM/PM mark and "%r" the 12-hour time; "%H:%M:%S" gives
    // the 24-hour clock.
    forms.twelveHour = timeFormat.find("%I") != std::string::npos || timeFormat.find("%r") != std::string::npos ||
                       timeFormat.find("%p") != std::string::npos;
    return forms;
}

// ---- Parser ----------------------------------------------------------------------------------------

class Scanner {
public:
    // Reads forward only; to try another reading Parse builds a new Scanner. Peek gives '\0' at
    // the end, which no digit or separator test matches.
    explicit Scanner(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Skip() { ++pos_; }
    void SkipBlanks() {
        while (!AtEnd() && text_[pos_] == ' ') ++pos_;
    }
    // Up to maxDigits decimal digits; nullopt when none stands here.
    std::optional<int> Number(std::size_t maxDigits, std::size_t* digits = nullptr) {
        std::size_t count = 0;
        int value = 0;
        // maxDigits stops early: "2024" read with 2 leaves "24" unread. Callers ask for at most 4
        // digits, so value cannot overflow.
        while (!AtEnd() && count < maxDigits && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++count;
        }
        // The count lets FullYear tell "24" from "0024".
        if (digits) *digits = count;
        if (count == 0) return std::nullopt;
        return value;
    }
    bool TakeNoCase(std::string_view word) {
        // substr clamps at the end, so a remainder shorter than word simply fails the comparison.
        if (!detail::EqualsNoCase(text_.substr(pos_, word.size()), word)) return false;
        pos_ += word.size();
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "h:mm[:ss][ ][AM|PM|A|P]" up to the end of the text.
std::optional<std::int64_t> ParseTime(Scanner& in) {
    // Example: "1:05 pm" gives 13*3600 + 300 = 47100.
    const auto hour = in.Number(2);
    if (!hour || in.Peek() != ':') return std::nullopt;
    in.Skip();
    const auto minute = in.Number(2);
    if (!minute) return std::nullopt;
    int second = 0;
    if (in.Peek() == ':') {
        in.Skip();
        const auto s = in.Number(2);
        if (!s) return std::nullopt;
        second = *s;
    }
    in.SkipBlanks();
    int h = *hour;
    if (!in.AtEnd()) {
        bool pm = false;
        // "AM" is tried before "A" so that its M is consumed too.
        if (in.TakeNoCase("AM") || in.TakeNoCase("A")) {
            pm = false;
        } else if (in.TakeNoCase("PM") || in.TakeNoCase("P")) {
            pm = true;
        } else {
            return std::nullopt;
        }
        // With a mark the hour must be 1 to 12: "0:30 AM" is refused.
        if (h < 1 || h > 12) return std::nullopt;
        // 12 % 12 is 0, so 12 AM is hour 0 and 12 PM hour 12.
        h = (h % 12) + (pm ? 12 : 0);
        in.SkipBlanks();
        if (!in.AtEnd()) return std::nullopt;
    }
    // Without a mark the 24-hour range applies; "24:00" is refused.
    if (h > 23 || *minute > 59 || second > 59) return std::nullopt;
    return static_cast<std::int64_t>(h) * 3600 + *minute * 60 + second;
}

std::int64_t FullYear(int year, std::size_t digits) {
    // Examples: "29" gives 2029, "30" gives 1930, "5" gives 2005; "0099" stays 99 and ValidDate
    // then refuses it.
    if (digits > 2) return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

bool ValidDate(std::int64_t y, int m, int d) {
    // Years must lie between 100 and 9999.
    return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 &&
           static_cast<unsigned>(d) <= DaysInMonth(y, static_cast<unsigned>(m));
}

// Accepts a time alone, or three numbers joined twice by one same separator, then optionally "T"
// or blanks and a time.
std::optional<DateValue> Parse(std::string_view text, const RegionalForms& forms) {
    const std::string_view trimmed = platform::text::TrimSpaces(text);
    if (trimmed.empty()) return std::nullopt;
    Scanner in(trimmed);
    std::size_t firstDigits = 0;
    const auto first = in.Number(4, &firstDigits);
    if (!first) return std::nullopt;
    // A colon right after the first number means a time alone, returned as a fraction of day 0:
    // "6:00" is 0.25.
    if (in.Peek() == ':') {
        Scanner timeOnly(trimmed);
        const auto seconds = ParseTime(timeOnly);
        if (!seconds) return std::nullopt;
        return static_cast<double>(*seconds) / secondsPerDay;
    }
    const char separator = in.Peek();
    // "/" and "-" are accepted in every region, besides the regional separator.
    if (separator != '/' && separator != '-' && separator != forms.separator) return std::nullopt;
    in.Skip();
    std::size_t secondDigits = 0;
    const auto second = in.Number(2, &secondDigits);
    if (!second || in.Peek() != separator) return std::nullopt;
    in.Skip();
    std::size_t thirdDigits = 0;
    const auto third = in.Number(4, &thirdDigits);
    if (!third) return std::nullopt;

    std::int64_t y = 0;
    int m = 0;
    int d = 0;
    // Three or four leading digits start a year-first date in any region: "2024-12-25" reads so
    // under DayMonthYear too.
    if (firstDigits > 2 || forms.order == DateOrder::YearMonthDay) {
        // "2024/12/2025" is refused rather than read with a second year.
        if (thirdDigits > 2) return std::nullopt;
        y = FullYear(*first, firstDigits);
        m = *second;
        d = *third;
    } else {
        y = FullYear(*third, thirdDigits);
        // Example under MonthDayYear: "25/12/24" first reads month 25 and day 12; that is no date,
        // so the swap gives 25 December 2024.
        m = forms.order == DateOrder::MonthDayYear ? *first : *second;
        d = forms.order == DateOrder::MonthDayYear ? *second : *first;
        // A month out of range in the regional order is the other order's day.
        if (!ValidDate(y, m, d)) std::swap(m, d);
    }
    // Both readings can fail, as "31/31/2024" does.
    if (!ValidDate(y, m, d)) return std::nullopt;

    std::int64_t secondOfDay = 0;
    if (!in.AtEnd()) {
        const char between = in.Peek();
        if (between == 'T' || between == 't') {
            in.Skip();
        } else if (between == ' ') {
            in.SkipBlanks();
        } else {
            return std::nullopt;
        }
        // The time must begin right after the "T" or the blanks.
        if (!IsDigit(in.Peek())) return std::nullopt;
        const auto seconds = ParseTime(in);
        if (!seconds) return std::nullopt;
        secondOfDay = *seconds;
    }
    return DateFromParts(y, static_cast<unsigned>(m), static_cast<unsigned>(d), secondOfDay);
}

std::string Format(const char* pattern, long a, long b, long c) {
    std::array<char, 64> buf{};
    // snprintf cuts rather than overruns; pattern must take three long arguments.
    std::snprintf(buf.data(), buf.size(), pattern, a, b, c);
    return buf.data();
}

// The dotted forms of NormalizeDateText, kept as a value.
std::optional<DateValue> NormalizedDate(std::string_view text) {
    // A text without a dot is no dotted form, so the caller's fallback applies.
    if (text.find('.') == std::string_view::npos) return std::nullopt;
    std::string work(platform::text::TrimSpaces(text));
    std::size_t dots = 0;
    for (char c : work) dots += c == '.';
    for (char& c : work) {
        if (c == '.') c = '/';
    }
    // Four dots mean a dotted date and a dotted time: "31.12.2024 10.30.00" becomes "31/12/2024"
    // and "10:30:00", and the parser skips the blanks between.
    if (dots == 4) {
        const auto blank = work.find(' ');
        if (blank != std::string::npos) {
            std::string time = work.substr(blank + 1);
            for (char& c : time) {
                if (c == '/') c = ':';
            }
            work = work.substr(0, blank + 1) + " " + time;
        }
    }
    return ParseRegionalDate(work);
}

std::optional<DateValue> DateOfInput(const DateInput& input, bool& blank) {
    // Only a text input sets blank; callers start it at False.
    if (const auto* value = std::get_if<DateValue>(&input)) return *value;
    const std::string_view text = platform::text::TrimSpaces(std::get<std::string>(input));
    blank = text.empty();
    if (blank) return std::nullopt;
    if (auto parsed = ParseRegionalDate(text)) return parsed;
    // A text neither reading parses counts as 0.0, day 0, not as a failure.
    return NormalizedDate(text).value_or(0.0);
}

std::string TextOfInput(const DateInput& input) {
    // Only used to name an input in an error message.
    if (const auto* value = std::get_if<DateValue>(&input)) return FormatRegionalDate(*value);
    return std::get<std::string>(input);
}

// Counts the boundaries crossed from date1 to date2, negative when date2 is earlier: "n" from
// 10:00:59 to 10:01:00 is 1, "m" from 31 January to 1 February is 1.
std::optional<std::int64_t> Difference(std::string_view interval, DateValue date1, DateValue date2) {
    const auto s1 = SecondsOf(date1);
    const auto s2 = SecondsOf(date2);
    if (!s1 || !s2) return std::nullopt;
    const std::int64_t day1 = FloorDiv(*s1, secondsPerDay);
    const std::int64_t day2 = FloorDiv(*s2, secondsPerDay);
    const Civil c1 = CivilFromDays(day1 + dateEpochFrom1970);
    const Civil c2 = CivilFromDays(day2 + dateEpochFrom1970);
    const auto is = [&](std::string_view name) { return detail::EqualsNoCase(interval, name); };
    if (is("s")) return *s2 - *s1;
    if (is("n")) return FloorDiv(*s2, 60) - FloorDiv(*s1, 60);
    if (is("h")) return FloorDiv(*s2, 3600) - FloorDiv(*s1, 3600);
    // "y" counts days, the same as "d".
    if (is("d") || is("y")) return day2 - day1;
    // Truncating division counts whole weeks elapsed: 13 days is 1, -13 days is -1.
    if (is("w")) return (day2 - day1) / 7;
    // Day 0 was a Saturday, so day + 6 puts every Sunday on a multiple of 7.
    if (is("ww")) return FloorDiv(day2 + 6, 7) - FloorDiv(day1 + 6, 7);
    if (is("m")) {
        // year*12 + month numbers the months on a straight line.
        return (c2.year * 12 + static_cast<std::int64_t>(c2.month)) -
               (c1.year * 12 + static_cast<std::int64_t>(c1.month));
    }
    if (is("q")) {
        return (c2.year * 4 + (c2.month - 1) / 3) - (c1.year * 4 + (c1.month - 1) / 3);
    }
    if (is("yyyy")) return c2.year - c1.year;
    // Interval names are compared ignoring letter case; an unknown one gives nullopt.
    return std::nullopt;
}

}  // namespace

namespace detail {

DateValue DateFromUnixSeconds(std::int64_t seconds, bool bLocalTime) {
    // Built from the local fields, so the value reads as wall-clock time; if localtime_r fails,
    // the UTC form below is used.
    if (bLocalTime) {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm local{};
        if (localtime_r(&t, &local) != nullptr) {
            return DateFromParts(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                 static_cast<unsigned>(local.tm_mday),
                                 local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec);
        }
    }
    // Example: Unix 0 becomes 25569 * 86400 seconds after day 0, date value 25569.0, 1 January
    // 1970.
    return DateFromSeconds(seconds - dateEpochFrom1970 * secondsPerDay);
}

std::optional<std::int64_t> UnixSecondsFromDate(DateValue date, bool bLocalTime) {
    const auto seconds = SecondsOf(date);
    if (!seconds) return std::nullopt;
    if (!bLocalTime) return *seconds + dateEpochFrom1970 * secondsPerDay;
    // Cannot fail here: SecondsOf accepted the value above.
    const auto parts = Break(date);
    std::tm local{};
    local.tm_year = static_cast<int>(parts->civil.year - 1900);
    local.tm_mon = static_cast<int>(parts->civil.month) - 1;
    local.tm_mday = static_cast<int>(parts->civil.day);
    local.tm_hour = static_cast<int>(parts->secondOfDay / 3600);
    local.tm_min = static_cast<int>(parts->secondOfDay / 60 % 60);
    local.tm_sec = static_cast<int>(parts->secondOfDay % 60);
    // -1 lets mktime decide whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&local);
    // -1 is also the second before 1970 UTC, so only a set errno marks a failure.
    if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

}  // namespace detail

DateValue SystemTimeToDate(const SystemTime& systemTime) {
    // A month out of range or day 0 gives 0.0, day 0 itself.
    if (systemTime.wMonth < 1 || systemTime.wMonth > 12 || systemTime.wDay < 1) return 0.0;
    return DateFromParts(systemTime.wYear, systemTime.wMonth, systemTime.wDay,
                         systemTime.wHour * 3600LL + systemTime.wMinute * 60LL + systemTime.wSecond);
}

SystemTime DateToSystemTime(DateValue date) {
    SystemTime out;
    const auto parts = Break(date);
    // Values no calendar holds and years outside 0 to 65535 return out as default-constructed.
    if (!parts || parts->civil.year < 0 || parts->civil.year > 65535) return out;
    out.wYear = static_cast<std::uint16_t>(parts->civil.year);
    out.wMonth = static_cast<std::uint16_t>(parts->civil.month);
    out.wDay = static_cast<std::uint16_t>(parts->civil.day);
    out.wHour = static_cast<std::uint16_t>(parts->secondOfDay / 3600);
    out.wMinute = static_cast<std::uint16_t>(parts->secondOfDay / 60 % 60);
    out.wSecond = static_cast<std::uint16_t>(parts->secondOfDay % 60);
    return out;
}

DateValue FileTimeToDate(FileTime fileTime) {
    // Integer division drops partial seconds. Example: 116444736000000000 ticks are Unix 0, date
    // value 25569.0.
    const auto seconds = static_cast<std::int64_t>(fileTime / fileTimeTicksPerSecond) - fileTimeEpochTo1970;
    return detail::DateFromUnixSeconds(seconds, false);
}

FileTime DateToFileTime(DateValue date) {
    const auto unix = detail::UnixSecondsFromDate(date, false);
    // Times before 1601 and values SecondsOf refuses give 0.
    if (!unix || *unix + fileTimeEpochTo1970 < 0) return 0;
    return static_cast<FileTime>(*unix + fileTimeEpochTo1970) * fileTimeTicksPerSecond;
}

// Local time, whole seconds.
DateValue DateNow() { return detail::DateFromUnixSeconds(std::time(nullptr), true); }

std::optional<DateValue> ParseRegionalDate(std::string_view text) { return Parse(text, CurrentRegionalForms()); }

std::string FormatRegionalDate(DateValue date) {
    // Example: 45292.5 under MonthDayYear with "/" and 12 hours gives "1/1/2024 12:00:00 PM";
    // under DayMonthYear with "." and 24 hours, "01.01.2024 12:00:00".
    const auto parts = Break(date);
    if (!parts) return {};
    const RegionalForms forms = CurrentRegionalForms();
    const long y = static_cast<long>(parts->civil.year);
    const long m = parts->civil.month;
    const long d = parts->civil.day;
    std::string dateText;
    const char sep = forms.separator;
    switch (forms.order) {
        case DateOrder::MonthDayYear: dateText = Format("%ld/%ld/%04ld", m, d, y); break;
        case DateOrder::DayMonthYear: dateText = Format("%02ld/%02ld/%04ld", d, m, y); break;
        case DateOrder::YearMonthDay: dateText = Format("%04ld/%02ld/%02ld", y, m, d); break;
    }
    for (char& c : dateText) {
        if (c == '/') c = sep;
    }
    const long hour = static_cast<long>(parts->secondOfDay / 3600);
    const long minute = static_cast<long>(parts->secondOfDay / 60 % 60);
    const long second = static_cast<long>(parts->secondOfDay % 60);
    std::string timeText;
    if (forms.twelveHour) {
        // Hour 0 shows as 12 AM and hour 13 as 1 PM.
        timeText =
            Format("%ld:%02ld:%02ld", hour % 12 == 0 ? 12 : hour % 12, minute, second) + (hour < 12 ? " AM" : " PM");
    } else {
        timeText = Format("%02ld:%02ld:%02ld", hour, minute, second);
    }
    // Day 0 holds the time-only values, so only the time is shown; midnight shows only the date.
    const bool dayZero = parts->civil.year == 1899 && m == 12 && d == 30;
    if (dayZero) return timeText;
    if (parts->secondOfDay == 0) return dateText;
    return dateText + " " + timeText;
}

// Always gives date and time: "31.12.2024" becomes "2024-12-31 00:00:00"; "" when the text has no
// dot or does not parse.
std::string NormalizeDateText(std::string_view text) {
    const auto value = NormalizedDate(text);
    if (!value) return {};
    const auto parts = Break(*value);
    // Cannot fail: parsed values hold years 100 to 9999 or a time of day 0.
    const long secondOfDay = static_cast<long>(parts->secondOfDay);
    return Format("%04ld-%02ld-%02ld", static_cast<long>(parts->civil.year), static_cast<long>(parts->civil.month),
                  static_cast<long>(parts->civil.day)) +
           Format(" %02ld:%02ld:%02ld", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

DateValue StringToDate(Host& host, std::string_view text) {
    const std::string_view trimmed = platform::text::TrimSpaces(text);
    // An empty text gives the current time without a message.
    if (trimmed.empty()) return DateNow();
    if (auto value = ParseRegionalDate(trimmed)) return *value;
    // Every dot becomes a slash here, the time's dots too.
    if (trimmed.find('.') != std::string_view::npos) {
        std::string slashed(trimmed);
        for (char& c : slashed) {
            if (c == '.') c = '/';
        }
        if (auto value = ParseRegionalDate(slashed)) return *value;
    }
    // The caller cannot tell this fallback from a parsed date.
    host.ShowMessageBox("StringToDate() Error. DateIn: " + std::string(text), "", BoxButtons::Ok, BoxIcon::None);
    return DateNow();
}

std::int32_t DateDiffRegionalSafe(Host& host, std::string_view interval, const DateInput& date1,
                                  const DateInput& date2) {
    bool blank1 = false;
    bool blank2 = false;
    const auto value1 = DateOfInput(date1, blank1);
    const auto value2 = DateOfInput(date2, blank2);
    // A blank input gives 0 without a message.
    if (blank1 || blank2) return 0;
    const auto difference = Difference(interval, *value1, *value2);
    // About 68 years counted in seconds already leave the int32 range.
    if (!difference || *difference < std::numeric_limits<std::int32_t>::min() ||
        *difference > std::numeric_limits<std::int32_t>::max()) {
        host.ShowMessageBox(
            "DateDiffRegionalSafe() Error. Date1: " + TextOfInput(date1) + " Date2: " + TextOfInput(date2), "",
            BoxButtons::Ok, BoxIcon::None);
        return 0;
    }
    return static_cast<std::int32_t>(*difference);
}

}  // namespace foundation

/*
 * Checks the date routines by building every expected value through SystemTimeToDate via the Date
 * helper rather than from hand-counted numbers. The UsDates fixture pins LC_ALL to C, and one test
 * compiles a German locale into a temporary folder. The tests cover values before day 0, the forms
 * the parser accepts and rejects, the writer-to-parser round trip, the dotted-text fallbacks and
 * DateDiffRegionalSafe's boundary counts. Failures are checked through the messages RecordingHost
 * collects in shown.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/utilities_dates.h"
#include "testsupport/recording_host.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

using testsupport::RecordingHost;

using testsupport::ScopedEnv;

// Leaves day of week and milliseconds at 0. The expected value therefore depends on the same
// conversion that the tests check elsewhere, for example Date(2000, 1, 1, 12) is 36526.5.
DateValue Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    SystemTime t;
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(m);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    return SystemTimeToDate(t);
}

// Loads only the LC_TIME category under the current LOCPATH. A null handle means the name cannot
// be loaded; a loaded handle is freed straight away.
bool LocaleInstalled(const char* name) {
    locale_t loc = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return false;
    freelocale(loc);
    return true;
}

// The US forms, whatever the machine's locale.
class UsDates : public ::testing::Test {
protected:
    // Members are built before each test body runs, so every UsDates test parses and writes the C
    // locale's US forms.
    ScopedEnv all_{"LC_ALL", "C"};
};

TEST(DateConversions, KnownValues) {
    EXPECT_DOUBLE_EQ(Date(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(Date(2000, 1, 1, 12), 36526.5);
    // 61 is 2 days to 1 January, then 31 for January and 28 for February, so no 29 February 1900
    // is counted.
    EXPECT_DOUBLE_EQ(Date(1900, 3, 1), 61.0);
    // 1970-01-01 is 11644473600 seconds after 1601, which is 116444736000000000 intervals of 100
    // ns, and 25569 days after day 0.
    EXPECT_DOUBLE_EQ(FileTimeToDate(116444736000000000ULL), 25569.0);  // 1970-01-01
    EXPECT_EQ(DateToFileTime(25569.0), 116444736000000000ULL);
    // -200000 days falls before 1601, which gives 0 as the header states.
    EXPECT_EQ(DateToFileTime(-200000.0), 0u);
}

TEST(DateConversions, SystemTimeRoundTripDropsMilliseconds) {
    SystemTime t;
    t.wYear = 2024;
    t.wMonth = 2;
    t.wDay = 29;
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 59;
    t.wMilliseconds = 999;
    t.wDayOfWeek = 4;
    // wDayOfWeek was set to 4 but comes back 0, and the 999 milliseconds are lost.
    const SystemTime back = DateToSystemTime(SystemTimeToDate(t));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wHour, 23);
    EXPECT_EQ(back.wMinute, 59);
    EXPECT_EQ(back.wSecond, 59);
    EXPECT_EQ(back.wMilliseconds, 0);
    EXPECT_EQ(back.wDayOfWeek, 0);
    // A file time keeps whole seconds through the date value.
    const FileTime ft = DateToFileTime(Date(2031, 7, 4, 8, 9, 10));
    // Adding 9999999 intervals, just under one second, must still give ft back, so the part below
    // one second is dropped rather than rounded up.
    EXPECT_EQ(DateToFileTime(FileTimeToDate(ft + 9999999)), ft);
}

// Before 30 December 1899 the whole part is still the day and the fraction still the time of day:
// -1.25 is a quarter day into 29 December, not three quarters.
TEST_F(UsDates, DatesBeforeDayZeroKeepTheFractionAsTheTimeOfDay) {
    struct Case {
        DateValue value;
        int y, m, d, h, mi, s;
        const char* text;
        // -0.25 has whole part 0 and time 06:00, the same moment as 0.25. -1.9999999 rounds its
        // time up to the next midnight.
        bool roundTrip;  // the parts give this value back (-0.25 and 0.25 are the same moment)
    };
    const Case cases[] = {
        {-1.25, 1899, 12, 29, 6, 0, 0, "12/29/1899 6:00:00 AM", true},
        {-1.0, 1899, 12, 29, 0, 0, 0, "12/29/1899", true},
        {-2.75, 1899, 12, 28, 18, 0, 0, "12/28/1899 6:00:00 PM", true},
        {-36522.5, 1800, 1, 1, 12, 0, 0, "1/1/1800 12:00:00 PM", true},
        {1.25, 1899, 12, 31, 6, 0, 0, "12/31/1899 6:00:00 AM", true},
        {-0.25, 1899, 12, 30, 6, 0, 0, "6:00:00 AM", false},
        {-1.0 - 43199.0 / 86400, 1899, 12, 29, 11, 59, 59, "12/29/1899 11:59:59 AM", true},
        {-1.9999999, 1899, 12, 30, 0, 0, 0, "12:00:00 AM", false},  // the time rounds into the next day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SystemTime parts = DateToSystemTime(c.value);
        EXPECT_EQ((std::vector<int>{parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond}),
                  (std::vector<int>{c.y, c.m, c.d, c.h, c.mi, c.s}));
        // A midnight value is written as the date alone. Any value that lands on day 0 is written
        // as the time alone, as in the two cases that do not round-trip.
        EXPECT_EQ(FormatRegionalDate(c.value), c.text);
        if (c.roundTrip) {
            EXPECT_DOUBLE_EQ(Date(c.y, c.m, c.d, c.h, c.mi, c.s), c.value);
            EXPECT_DOUBLE_EQ(ParseRegionalDate(c.text).value_or(99.0), c.value);
            EXPECT_DOUBLE_EQ(FileTimeToDate(DateToFileTime(c.value)), c.value);
        }
    }
    // The smaller number -1.25 is six hours later than -1.0.
    EXPECT_EQ(DateToFileTime(-1.25) - DateToFileTime(-1.0), 6ULL * 3600 * 10000000);

    RecordingHost host;
    const struct {
        const char* interval;
        DateValue date1;
        DateValue date2;
        std::int32_t result;
    } diffs[] = {
        {"h", -1.25, -1.0, -6},  // 06:00 back to midnight of the same day
        {"h", -1.0, -1.25, 6},  {"n", -1.75, -1.25, -720},           {"h", -1.25, 1.25, 48},
        {"d", -1.75, -0.5, 1},  {"s", -1.0 - 1.0 / 86400, -1.0, -1}, {"d", -2.75, -1.25, 1},
    };
    // DateDiffRegionalSafe orders by moment, not by number. -2.75 (28 December 18:00) to -1.25 (29
    // December 06:00) crosses 1 day boundary, and -1.75 to -1.25 runs from 18:00 back to 06:00 of
    // the same day, giving -720 minutes.
    for (const auto& c : diffs) {
        EXPECT_EQ(DateDiffRegionalSafe(host, c.interval, c.date1, c.date2), c.result)
            << c.interval << " " << c.date1 << " " << c.date2;
    }
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(UsDates, ParsesRegionalAndIsoForms) {
    struct Case {
        const char* text;
        DateValue value;
    };
    const Case cases[] = {
        {"1/31/2024 2:05:00 PM", Date(2024, 1, 31, 14, 5, 0)},
        {"1/1/2000 12:00:00 AM", Date(2000, 1, 1)},
        {"12/31/2023", Date(2023, 12, 31)},
        {"31/12/2023", Date(2023, 12, 31)},  // no month 31: day and month swap
        {"2024-01-31 14:05", Date(2024, 1, 31, 14, 5)},
        {"2024-01-31T14:05:09", Date(2024, 1, 31, 14, 5, 9)},
        {"2024/1/31", Date(2024, 1, 31)},
        {"1-2-99", Date(1999, 1, 2)},
        {"1/2/29", Date(2029, 1, 2)},
        {"  7/4/2031 23:59:59  ", Date(2031, 7, 4, 23, 59, 59)},
        {"12:00:00 AM", 0.0},
        {"6:30 pm", 0.5 + 1800.0 / 86400 + 0.25},
    };
    for (const Case& c : cases) {
        const auto value = ParseRegionalDate(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
    }
    // 2/30 fails in both orders, and so does 13/13. Dots are not a separator in the C locale, a
    // date needs a year, 61 is no minute, and a 24-hour hour cannot take PM.
    for (const char* bad : {"", "2/30/2024", "31.12.2023", "13/13/2023", "1/2/2024 25:00", "1/2/2024 x", "noon", "1/2",
                            "12:61", "1/2/2024 13:00 PM"}) {
        EXPECT_FALSE(ParseRegionalDate(bad).has_value()) << bad;
    }
}

TEST_F(UsDates, WriterIsReadBackExactly) {
    struct Case {
        DateValue value;
        const char* text;
    };
    // Only midnight drops the time. One second past midnight is written with hour 12 AM, and a
    // value on day 0 is written as the time alone.
    const Case cases[] = {
        {Date(2000, 1, 1), "1/1/2000"},
        {Date(2024, 1, 31, 14, 5, 9), "1/31/2024 2:05:09 PM"},
        {Date(2035, 2, 1, 0, 0, 1), "2/1/2035 12:00:01 AM"},
        {0.0 + 3600.0 / 86400, "1:00:00 AM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRegionalDate(c.value), c.text);
        EXPECT_DOUBLE_EQ(ParseRegionalDate(FormatRegionalDate(c.value)).value_or(-1), c.value) << c.text;
    }
}

// A German locale, compiled into a private folder: day first, dots, a 24-hour clock.
TEST(RegionalDates, GermanLocaleReadsAndWritesDayFirstWithDots) {
    testsupport::TempFolder locales;
    // If localedef fails, the test is skipped rather than failed. LOCPATH then points at the
    // compiled locale so that LC_ALL can load it, and LocaleInstalled confirms the load.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef or the de_DE sources are missing";
    ScopedEnv path("LOCPATH", locales.path());
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    ASSERT_TRUE(LocaleInstalled("de_DE.UTF-8"));

    EXPECT_DOUBLE_EQ(ParseRegionalDate("01.02.2024").value_or(-1), Date(2024, 2, 1));
    EXPECT_DOUBLE_EQ(ParseRegionalDate("31.12.2023 14:30:05").value_or(-1), Date(2023, 12, 31, 14, 30, 5));
    // Under the day-first order, slashes still work as a separator, so 2/1 is 2 January.
    EXPECT_DOUBLE_EQ(ParseRegionalDate("2/1/2024").value_or(-1), Date(2024, 1, 2));
    EXPECT_EQ(FormatRegionalDate(Date(2024, 2, 1, 14, 5, 9)), "01.02.2024 14:05:09");
    EXPECT_EQ(FormatRegionalDate(Date(2024, 2, 1)), "01.02.2024");
    // The dotted time the program writes elsewhere still counts from the right day.
    RecordingHost host;
    // The dotted time is rejected by the parser and read through NormalizeDateText. Both texts
    // land on 1 February, 10 seconds apart.
    EXPECT_EQ(DateDiffRegionalSafe(host, "s", std::string("1.2.2035 10.00.00"), std::string("01.02.2035 10:00:10")),
              10);
}

TEST_F(UsDates, NormalizeDateTextRewritesDottedForms) {
    EXPECT_EQ(NormalizeDateText("31.12.2023 14.30.05"), "2023-12-31 14:30:05");
    // Under the C locale the first number is the month, so 1.2.2035 is 2 January. 31.12 above has
    // no month 31, so it is read day first.
    EXPECT_EQ(NormalizeDateText(" 1.2.2035 "), "2035-01-02 00:00:00");
    EXPECT_EQ(NormalizeDateText("2/1/2035"), "");
    EXPECT_EQ(NormalizeDateText("a.b.c"), "");
    EXPECT_DOUBLE_EQ(ParseRegionalDate(NormalizeDateText("31.12.2023 14.30.05")).value_or(-1),
                     Date(2023, 12, 31, 14, 30, 5));
}

TEST_F(UsDates, StringToDate) {
    RecordingHost host;
    EXPECT_DOUBLE_EQ(StringToDate(host, "1/31/2024 2:05:00 PM"), Date(2024, 1, 31, 14, 5));
    // The regional parser rejects the dots, and the retry with "/" reads 12/31/2040.
    EXPECT_DOUBLE_EQ(StringToDate(host, "12.31.2040"), Date(2040, 12, 31));
    const DateValue before = DateNow();
    // A blank text returns the current time, which cannot be earlier than before.
    EXPECT_GE(StringToDate(host, "   "), before);
    EXPECT_TRUE(host.shown.empty());

    const DateValue fallback = StringToDate(host, "next tuesday");
    EXPECT_GE(fallback, before);
    EXPECT_LE(fallback, DateNow());
    // Only the unreadable text shows a message; the blank text does not.
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "StringToDate() Error. DateIn: next tuesday");
}

TEST_F(UsDates, DateDiffCountsBoundaries) {
    struct Case {
        const char* interval;
        const char* date1;
        const char* date2;
        std::int32_t result;
    };
    const Case cases[] = {
        {"s", "1/1/2024 0:00:00", "1/1/2024 0:01:05", 65},
        {"s", "1/1/2024 0:01:05", "1/1/2024 0:00:00", -65},
        {"n", "1/1/2024 10:00:59", "1/1/2024 10:01:00", 1},
        {"n", "1/1/2024 10:00:00", "1/1/2024 10:00:59", 0},
        {"h", "1/1/2024 10:59:59", "1/1/2024 11:00:00", 1},
        {"d", "1/1/2024 23:59:59", "1/2/2024 0:00:00", 1},
        {"D", "12/31/1999", "1/1/2000", 1},
        {"ww", "1/6/2024", "1/7/2024", 1},  // Saturday to Sunday
        {"ww", "1/7/2024", "1/13/2024", 0},
        {"w", "1/1/2024", "1/15/2024", 2},
        {"m", "1/31/2024", "2/1/2024", 1},
        {"q", "3/31/2024", "4/1/2024", 1},
        {"yyyy", "12/31/2023", "1/1/2024", 1},
        {"s", "", "1/1/2024", 0},
        {"s", "1/1/2024", "   ", 0},
        // Day.month.year hour.minute.second, which the regional parser rejects, counts from the
        // rewritten date and keeps its century.
        {"s", "1.2.2035 10.00.00", "1/2/2035 10:00:10", 10},
        {"d", "31.12.2023 14.30.00", "1/1/2024 14:30:00", 1},
    };
    RecordingHost host;
    for (const Case& c : cases) {
        EXPECT_EQ(DateDiffRegionalSafe(host, c.interval, std::string(c.date1), std::string(c.date2)), c.result)
            << c.interval << " " << c.date1 << " " << c.date2;
    }
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(UsDates, DateDiffOnValuesAndFailures) {
    RecordingHost host;
    EXPECT_EQ(DateDiffRegionalSafe(host, "n", Date(2024, 5, 1, 8, 0, 30), Date(2024, 5, 1, 8, 2, 0)), 2);
    EXPECT_EQ(DateDiffRegionalSafe(host, "s", Date(2024, 5, 1), std::string("5/1/2024 0:00:01")), 1);
    // A text that is no date at all counts as day 0.
    EXPECT_EQ(DateDiffRegionalSafe(host, "d", std::string("garbage.text"), Date(1900, 1, 1)), 2);
    EXPECT_TRUE(host.shown.empty());

    EXPECT_EQ(DateDiffRegionalSafe(host, "x", std::string("1/1/2024"), std::string("1/2/2024")), 0);
    // 200 years are about 6.3 billion seconds, which is more than the int32 maximum of 2147483647.
    EXPECT_EQ(DateDiffRegionalSafe(host, "s", Date(1900, 1, 1), Date(2100, 1, 1)), 0);  // beyond 32 bits
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0].text, "DateDiffRegionalSafe() Error. Date1: 1/1/2024 Date2: 1/2/2024");
    // Date values in the message are written by the regional writer, so a midnight value appears
    // as the date alone.
    EXPECT_EQ(host.shown[1].text, "DateDiffRegionalSafe() Error. Date1: 1/1/1900 Date2: 1/1/2100");
}

}  // namespace
}  // namespace foundation

/*
 * Plays the scheduler through on a fake clock. Bench replaces Now, RunTheJobEvent and
 * DisplayTimeRemainingEvent with lambdas that record when each run starts, move the clock by the
 * job's length and keep every countdown. Tests arm a schedule, then either tick in fixed steps or
 * jump the clock with Set, and compare the recorded run moments and targets, as text, with the
 * expected ones. Other tests call the free helpers directly: the rounding of intervals and counts,
 * the countdown split, and the day clamp of MakeValidDate.
 */
#include "jobs/scheduler_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

namespace jobs {
namespace {

using foundation::DateValue;

// Builds a DateValue from calendar parts through SystemTime, the same conversion the scheduler
// uses.
DateValue At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    foundation::SystemTime st;
    st.wYear = static_cast<std::uint16_t>(year);
    st.wMonth = static_cast<std::uint16_t>(month);
    st.wDay = static_cast<std::uint16_t>(day);
    st.wHour = static_cast<std::uint16_t>(hour);
    st.wMinute = static_cast<std::uint16_t>(minute);
    st.wSecond = static_cast<std::uint16_t>(second);
    return foundation::SystemTimeToDate(st);
}

// Prints the SystemTime parts so that failures compare readable text rather than fractional day
// counts.
std::string Text(DateValue date) {
    const foundation::SystemTime st = foundation::DateToSystemTime(date);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return buffer;
}

// A scheduler on a clock that only moves when the test moves it (whole seconds from a set moment,
// so a month of ticks does not drift); every run takes jobSeconds.
struct Bench {
    DateValue origin = 0;
    std::int64_t elapsed = 0;
    int jobSeconds = 0;
    bool runSucceeds = true;
    std::vector<std::string> runs;  // the moments the runs started
    std::vector<TimeRemaining> countdown;
    SchedulerTiming timing;

    // DateValue is treated here as days with a fraction, so seconds are divided by 86400. Adding
    // one whole count to a fixed origin avoids summing many small fractions.
    DateValue Now() const { return origin + static_cast<double>(elapsed) / 86400; }
    // Jumps the clock to a moment and restarts the count, as a machine waking from sleep would see
    // it.
    void Set(DateValue moment) {
        origin = moment;
        elapsed = 0;
    }
    void Advance(int seconds) { elapsed += seconds; }

    Bench() {
        timing.Now = [this] { return Now(); };
        // Every test arms this one file, so the check catches a schedule that loses its file. The
        // run's start is recorded before the clock moves by jobSeconds, and runSucceeds is the
        // event's answer.
        timing.RunTheJobEvent = [this](const std::string& file) {
            EXPECT_EQ(file, "/jobs/nightly.ZQW");
            runs.push_back(Text(Now()));
            Advance(jobSeconds);
            return runSucceeds;
        };
        timing.DisplayTimeRemainingEvent = [this](long d, long h, long m, long s) {
            countdown.push_back({d, h, m, s});
        };
    }

    // Ticks every step seconds until the clock reaches end; a run moves the clock on by itself.
    void TickUntil(DateValue end, int step = 1) {
        // The half-second margin absorbs floating error in Now, so no tick happens at or after
        // end. From 12:00:00, TickUntil(12:01:20) ticks last at 12:01:19.
        while (Now() < end - 0.5 / 86400) {
            timing.Tick();
            // Advancing after the tick puts the first tick on the start moment itself.
            Advance(step);
        }
    }
};

TEST(SchedulerTimingTest, TimeBasedRunsFollowTheirPolicyWhenTheJobOutlastsTheInterval) {
    struct Case {
        bool runImmediately;
        std::vector<std::string> runs;
    };
    // Interval 10 s, job 25 s. Back to back: the run at 12:00:10 ends at 12:00:35 with the target
    // 12:00:20 still behind, so the tick at 12:00:36 runs. Skip: that target is 15 s behind, and
    // two steps move it to 12:00:40.
    const Case cases[] = {
        // Back to back: each run starts on the first tick after the last one ended.
        {true, {"2025-03-03 12:00:10", "2025-03-03 12:00:36", "2025-03-03 12:01:02"}},
        // Skip: the next run waits for the first point of the 10-second grid after the run.
        {false, {"2025-03-03 12:00:10", "2025-03-03 12:00:40", "2025-03-03 12:01:10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runImmediately);
        Bench b;
        b.jobSeconds = 25;
        b.Set(At(2025, 3, 3, 12, 0, 0));
        b.timing.StartTimeBased("/jobs/nightly.ZQW", 10, c.runImmediately);
        // The target is still 10 s ahead at the start moment.
        b.timing.Tick();
        EXPECT_TRUE(b.runs.empty()) << "nothing runs at Begin";
        b.TickUntil(At(2025, 3, 3, 12, 1, 20));
        EXPECT_EQ(b.runs, c.runs);
    }
}

TEST(SchedulerTimingTest, ARefusedRunKeepsTheScheduleGoing) {
    Bench b;
    // Every run is refused and takes no time. The answer is not used, so the 30-second grid goes
    // on.
    b.runSucceeds = false;
    b.Set(At(2025, 3, 3, 12, 0, 0));
    b.timing.StartTimeBased("/jobs/nightly.ZQW", 30, false);
    // The end is one second past 12:01:30, so the tick at that target still happens.
    b.TickUntil(At(2025, 3, 3, 12, 1, 31));
    EXPECT_EQ(b.runs, (std::vector<std::string>{"2025-03-03 12:00:30", "2025-03-03 12:01:00", "2025-03-03 12:01:30"}));
    EXPECT_TRUE(b.timing.IsArmed());
}

TEST(SchedulerTimingTest, ATickArrivingDuringARunIsNeitherNestedNorMadeUp) {
    Bench b;
    b.Set(At(2025, 3, 3, 12, 0, 0));
    int depth = 0;
    int deepest = 0;
    b.timing.RunTheJobEvent = [&](const std::string&) {
        ++depth;
        deepest = std::max(deepest, depth);
        b.runs.push_back(Text(b.Now()));
        // The run lets window events run: the one-second timer fires three times meanwhile.
        for (int i = 0; i < 3; ++i) {
            b.Advance(1);
            // Each nested tick returns at once because bInTick_ is set.
            b.timing.Tick();
        }
        --depth;
        return true;
    };
    b.timing.StartTimeBased("/jobs/nightly.ZQW", 1, true);
    // Interval 1 s, back to back. The run at 12:00:01 ends at 12:00:04 with its nested ticks
    // dropped. The next loop tick, at 12:00:05, runs again; 12:00:02 to 12:00:04 are never made
    // up.
    b.TickUntil(At(2025, 3, 3, 12, 0, 6));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(b.runs, (std::vector<std::string>{"2025-03-03 12:00:01", "2025-03-03 12:00:05"}));
}

TEST(SchedulerTimingTest, AScheduleStartedAgainDuringARunKeepsItsOwnTarget) {
    Bench b;
    b.Set(At(2025, 3, 3, 12, 0, 0));
    b.timing.RunTheJobEvent = [&](const std::string&) {
        b.runs.push_back(Text(b.Now()));
        b.Advance(5);
        // "End" and "Begin" pressed while the job runs.
        b.timing.Stop();
        // Restarting at 12:00:15 sets the target to 12:00:25 and bumps the generation. The outer
        // tick must not add its 10 s on top, which would give 12:00:35.
        b.timing.StartTimeBased("/jobs/nightly.ZQW", 10, true);
        return true;
    };
    b.timing.StartTimeBased("/jobs/nightly.ZQW", 10, true);
    b.TickUntil(At(2025, 3, 3, 12, 0, 11));
    EXPECT_EQ(b.runs, std::vector<std::string>{"2025-03-03 12:00:10"});
    EXPECT_EQ(Text(b.timing.dtTimeBasedTarget()), "2025-03-03 12:00:25");
}

struct CalendarCase {
    const char* name;
    CalendarSchedule schedule;
    DateValue start;
    DateValue end;
    std::vector<std::string> runs;
};

// CalendarSchedule already defaults to daily every N days, so only the time and N change here.
CalendarSchedule Daily(int hour, int minute, int everyDays = 1) {
    CalendarSchedule s;
    s.hour = hour;
    s.minute = minute;
    s.intNumDays = static_cast<std::int16_t>(everyDays);
    return s;
}

// blnEveryNDays is turned off because TickCalendar takes the weekday branch only when it is false.
CalendarSchedule Weekdays(int hour, int minute) {
    CalendarSchedule s = Daily(hour, minute);
    s.blnEveryNDays = false;
    s.blnEveryWeekday = true;
    return s;
}

CalendarSchedule Weekly(int hour, int minute, int weeks, std::initializer_list<int> days) {
    CalendarSchedule s = Daily(hour, minute);
    s.blnDaily = false;
    s.blnWeekly = true;
    s.intNumWeeks = static_cast<std::int16_t>(weeks);
    // Days use the 1 Sunday to 7 Saturday numbering; the array index is one less.
    for (int d : days) s.blnWeekdayChecked[d - 1] = true;
    return s;
}

CalendarSchedule Monthly(int hour, int minute, int day, int months = 1) {
    CalendarSchedule s = Daily(hour, minute);
    s.blnDaily = false;
    s.blnMonthly = true;
    s.dayOfMonth = day;
    s.intNumMonths = static_cast<std::int16_t>(months);
    return s;
}

TEST(SchedulerTimingTest, CalendarSchedulesRunInTheirTargetMinute) {
    // 2025-03-03 is a Monday; 2025-03-05 a Wednesday; 2025-03-08 a Saturday.
    const CalendarCase cases[] = {
        {"daily, started inside the chosen minute: the first tick runs",
         Daily(9, 30),
         At(2025, 3, 3, 9, 30, 20),
         At(2025, 3, 5, 0, 0),
         {"2025-03-03 09:30:20", "2025-03-04 09:30:00"}},
        {"daily, started a minute late: the first run is tomorrow",
         Daily(9, 30),
         At(2025, 3, 3, 9, 31, 0),
         At(2025, 3, 5, 0, 0),
         {"2025-03-04 09:30:00"}},
        {"every 3 days",
         Daily(23, 59, 3),
         At(2025, 3, 3, 12, 0),
         At(2025, 3, 10, 0, 0),
         {"2025-03-03 23:59:00", "2025-03-06 23:59:00", "2025-03-09 23:59:00"}},
        {"midnight",
         Daily(0, 0),
         At(2025, 3, 3, 12, 0),
         At(2025, 3, 5, 0, 1),
         {"2025-03-04 00:00:00", "2025-03-05 00:00:00"}},
        {"every weekday skips Saturday and Sunday",
         Weekdays(8, 0),
         At(2025, 3, 7, 9, 0),
         At(2025, 3, 11, 12, 0),
         {"2025-03-10 08:00:00", "2025-03-11 08:00:00"}},
        {"weekly on Monday every 2 weeks, started on a Wednesday",
         Weekly(9, 0, 2, {2}),
         At(2025, 3, 5, 10, 0),
         At(2025, 4, 1, 0, 0),
         {"2025-03-10 09:00:00", "2025-03-24 09:00:00"}},
        {"weekly on Monday and Thursday",
         Weekly(9, 0, 1, {2, 5}),
         At(2025, 3, 3, 8, 0),
         At(2025, 3, 14, 0, 0),
         {"2025-03-03 09:00:00", "2025-03-06 09:00:00", "2025-03-10 09:00:00", "2025-03-13 09:00:00"}},
        {"monthly on the 15th, started on the 20th",
         Monthly(6, 0, 15),
         At(2025, 3, 20, 7, 0),
         At(2025, 5, 20, 0, 0),
         {"2025-04-15 06:00:00", "2025-05-15 06:00:00"}},
        {"monthly on the 15th, started that day after its time: no run today",
         Monthly(6, 0, 15, 2),
         At(2025, 3, 15, 7, 0),
         At(2025, 6, 1, 0, 0),
         {"2025-05-15 06:00:00"}},
        {"monthly on the 31st runs on the last day of shorter months",
         Monthly(12, 0, 31),
         At(2025, 2, 10, 7, 0),
         At(2025, 5, 1, 0, 0),
         {"2025-02-28 12:00:00", "2025-03-31 12:00:00", "2025-04-30 12:00:00"}},
        {"monthly on the 31st in a leap year",
         Monthly(12, 0, 31),
         At(2024, 2, 10, 7, 0),
         At(2024, 3, 1, 0, 0),
         {"2024-02-29 12:00:00"}},
        {"monthly on the 30th across the year's end",
         Monthly(12, 0, 30),
         At(2024, 12, 31, 7, 0),
         At(2025, 3, 1, 0, 0),
         {"2025-01-30 12:00:00", "2025-02-28 12:00:00"}},
    };
    // In the weekday case the start is Friday 9:00, past 8:00, so the first target is Saturday
    // 8:00 and the weekend ticks move it on without runs. In the case of the 15th after its time,
    // the target of 15 March 6:00 is already behind: the first tick skips it and steps 2 months.
    for (const CalendarCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.Set(c.start);
        b.timing.StartCalendar("/jobs/nightly.ZQW", c.schedule);
        // Steps of 20 s give every minute three ticks. The first tick inside the target minute
        // runs and moves the target, so the other two find it ahead. From a start on a whole
        // minute the ticks land on :00, hence run times ending in 00 seconds.
        b.TickUntil(c.end, 20);
        EXPECT_EQ(b.runs, c.runs);
    }
}

TEST(SchedulerTimingTest, EveryWeekdayMovesASaturdayTargetToMondayWithoutRuns) {
    Bench b;
    b.Set(At(2025, 3, 8, 7, 0));  // Saturday
    b.timing.StartCalendar("/jobs/nightly.ZQW", Weekdays(8, 0));
    // Started at 7:00, before 8:00, the first target keeps Saturday; only the ticks skip the
    // weekend.
    EXPECT_EQ(Text(b.timing.dtTargetComplete), "2025-03-08 08:00:00");
    // Each Set jumps the clock 5 s into the current target's minute.
    b.Set(At(2025, 3, 8, 8, 0, 5));
    b.timing.Tick();
    EXPECT_EQ(Text(b.timing.dtCalendarTarget()), "2025-03-09 08:00:00");
    b.Set(At(2025, 3, 9, 8, 0, 5));
    b.timing.Tick();
    EXPECT_EQ(Text(b.timing.dtCalendarTarget()), "2025-03-10 08:00:00");
    EXPECT_TRUE(b.runs.empty());
    b.Set(At(2025, 3, 10, 8, 0, 5));
    b.timing.Tick();
    EXPECT_EQ(b.runs, std::vector<std::string>{"2025-03-10 08:00:05"});
}

TEST(SchedulerTimingTest, MissedCalendarTargetsNeverRunLate) {
    {
        SCOPED_TRACE("every 3 days, slept through two targets: three days per tick until ahead");
        Bench b;
        b.Set(At(2025, 3, 3, 8, 0));
        b.timing.StartCalendar("/jobs/nightly.ZQW", Daily(9, 0, 3));
        b.Set(At(2025, 3, 10, 12, 0));  // targets of the 3rd and the 6th and the 9th lie behind
        std::vector<std::string> targets;
        // The first three ticks each find their target missed and move it three days. The fourth
        // finds 12 March ahead and changes nothing.
        for (int i = 0; i < 4; ++i) {
            b.timing.Tick();
            targets.push_back(Text(b.timing.dtCalendarTarget()));
        }
        EXPECT_TRUE(b.runs.empty());
        EXPECT_EQ(targets, (std::vector<std::string>{"2025-03-06 09:00:00", "2025-03-09 09:00:00",
                                                     "2025-03-12 09:00:00", "2025-03-12 09:00:00"}));
    }
    {
        SCOPED_TRACE("monthly: N months per tick until ahead");
        Bench b;
        b.Set(At(2025, 1, 10, 8, 0));
        b.timing.StartCalendar("/jobs/nightly.ZQW", Monthly(9, 0, 31));
        b.Set(At(2025, 4, 1, 8, 0));
        // The first target is 31 January 9:00. From 1 April the ticks step to 28 February, 31
        // March and 30 April, and the fourth tick finds 30 April ahead.
        for (int i = 0; i < 4; ++i) b.timing.Tick();
        EXPECT_TRUE(b.runs.empty());
        EXPECT_EQ(Text(b.timing.dtCalendarTarget()), "2025-04-30 09:00:00");
    }
    {
        SCOPED_TRACE("weekly: computed again from today");
        Bench b;
        b.Set(At(2025, 3, 3, 8, 0));
        b.timing.StartCalendar("/jobs/nightly.ZQW", Weekly(9, 0, 1, {2}));
        b.Set(At(2025, 3, 12, 8, 0));  // the Monday of the 3rd and the 10th slept through
        // One tick skips both missed Mondays, because the weekly target is recomputed from today,
        // 12 March.
        b.timing.Tick();
        EXPECT_TRUE(b.runs.empty());
        EXPECT_EQ(Text(b.timing.dtCalendarTarget()), "2025-03-17 09:00:00");
    }
}

TEST(SchedulerTimingTest, WeeklyTargetsCarryTheExtraWeeksOnlyAfterTheFirstStart) {
    Bench b;
    b.Set(At(2025, 3, 5, 10, 0));  // Wednesday
    // The first start, from a Wednesday, is 5 days to Monday 10 March. The second start, with
    // blnFirstWeeklyTarget cleared, adds a week for the every-2-weeks rule.
    b.timing.StartCalendar("/jobs/nightly.ZQW", Weekly(9, 0, 2, {2}));
    EXPECT_EQ(Text(b.timing.dtTargetComplete), "2025-03-10 09:00:00");
    b.timing.Stop();
    b.timing.StartCalendar("/jobs/nightly.ZQW", Weekly(9, 0, 2, {2}));
    EXPECT_EQ(Text(b.timing.dtTargetComplete), "2025-03-17 09:00:00");
}

TEST(SchedulerTimingTest, AWeeklyRunEndingInItsOwnSecondRunsOnce) {
    Bench b;
    b.Set(At(2025, 3, 3, 8, 59, 59));  // Monday
    b.timing.StartCalendar("/jobs/nightly.ZQW", Weekly(9, 0, 1, {2}));
    // Ticks fall at 8:59:59 and 9:00:00. The run takes no time and ends in its own second, and the
    // recomputed target is next Monday, so the ticks at 9:00:01 and 9:00:02 do not run again.
    b.TickUntil(At(2025, 3, 3, 9, 0, 3));
    EXPECT_EQ(b.runs, std::vector<std::string>{"2025-03-03 09:00:00"});
    EXPECT_EQ(Text(b.timing.dtCalendarTarget()), "2025-03-10 09:00:00");
}

TEST(SchedulerTimingTest, TheCountdownSplitsTheGap) {
    const DateValue target = At(2025, 3, 3, 12, 0, 0);
    const struct {
        DateValue now;
        long d, h, m, s;
    } cases[] = {
        {At(2025, 3, 2, 9, 56, 56), 1, 2, 3, 4},
        {At(2025, 3, 3, 12, 1, 30), 0, 0, 1, 30},
        {target, 0, 0, 0, 0},
        {At(2025, 3, 3, 11, 59, 59), 0, 0, 0, 1},
    };
    // The first case is 1 day 2 h 3 min 4 s before the target. The second lies after it and gives
    // the time since, never a negative part.
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.now));
        const TimeRemaining gap = SplitTimeRemaining(target, c.now);
        EXPECT_EQ(gap.lngDays, c.d);
        EXPECT_EQ(gap.lngHours, c.h);
        EXPECT_EQ(gap.lngMinutes, c.m);
        EXPECT_EQ(gap.lngSeconds, c.s);
    }
    // Every tick raises it; on the tick that runs a time-based job it is all 0.
    Bench b;
    b.Set(At(2025, 3, 3, 12, 0, 0));
    // Interval 2: ticks at 12:00:00, :01 and :02 give gaps of 2, 1 and 0, and the run happens on
    // the third.
    b.timing.StartTimeBased("/jobs/nightly.ZQW", 2, true);
    b.TickUntil(At(2025, 3, 3, 12, 0, 3));
    ASSERT_EQ(b.countdown.size(), 3u);
    EXPECT_EQ(b.countdown[0].lngSeconds, 2);
    EXPECT_EQ(b.countdown[2].lngSeconds, 0);

    // A tick that comes three seconds late still runs the job and says so, rather than showing
    // the lateness as time left.
    Bench late;
    late.Set(At(2025, 3, 3, 12, 0, 0));
    late.timing.StartTimeBased("/jobs/nightly.ZQW", 2, true);
    // Five seconds pass before the first tick, so the target 12:00:02 is 3 s behind.
    late.Advance(5);
    late.timing.Tick();
    ASSERT_EQ(late.runs.size(), 1u);
    ASSERT_EQ(late.countdown.size(), 1u);
    // Capping now at the target makes the gap 0. Only that one tick raises a countdown.
    EXPECT_EQ(late.countdown[0].lngMinutes + late.countdown[0].lngSeconds, 0);
}

TEST(SchedulerTimingTest, IntervalsAndCountsThatRoundToNothingOrOverflowAreRefused) {
    const struct {
        double value;
        std::optional<std::int32_t> interval;
        std::optional<std::int16_t> count;
    } cases[] = {
        {0.4, std::nullopt, std::nullopt},
        {0.5, std::nullopt, std::nullopt},  // halves go to even: 0
        {1.5, 2, 2},
        {2.5, 2, 2},
        {-3, std::nullopt, std::nullopt},
        {32767, 32767, 32767},
        {32768, 32768, std::nullopt},
        {2147483647.4, 2147483647, std::nullopt},
        {2147483648.0, std::nullopt, std::nullopt},
    };
    // 0.5 rounds to the even 0 and is refused; 2.5 rounds to 2. 32768 fits an interval but not a
    // 16-bit count. 2147483647.4 rounds down to the largest int32, while 2147483648.0 is beyond
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntervalSecondsFromReal(c.value), c.interval);
        EXPECT_EQ(CountFromReal(c.value), c.count);
    }
    SchedulerTiming timing;
    // StartTimeBased itself turns away an interval of 0, not only the rounding helper.
    timing.StartTimeBased("/jobs/nightly.ZQW", 0, true);
    EXPECT_FALSE(timing.IsArmed());
}

TEST(SchedulerTimingTest, MakeValidDateLowersTheDayUntilItExists) {
    // ChosenTimeOfDay gives noon for 12 PM, 00:05 for 12:05 AM and 23:59 for 11:59 PM. The dates
    // clamp to February's 28 or 29 and to April's 30.
    const DateValue noon = ChosenTimeOfDay(12, 0, true);
    EXPECT_EQ(Text(MakeValidDate(2, 31, 2025, noon)), "2025-02-28 12:00:00");
    EXPECT_EQ(Text(MakeValidDate(2, 30, 2024, noon)), "2024-02-29 12:00:00");
    EXPECT_EQ(Text(MakeValidDate(4, 31, 2025, ChosenTimeOfDay(12, 5, false))), "2025-04-30 00:05:00");
    EXPECT_EQ(Text(MakeValidDate(12, 31, 2025, ChosenTimeOfDay(11, 59, true))), "2025-12-31 23:59:00");
}

}  // namespace
}  // namespace jobs

/*
 * Turns local dates into a count of wall-clock seconds so the scheduler can add intervals, days
 * and months with plain arithmetic, and turns them back only for its targets and its countdown. A
 * start computes the first target and arms the schedule. Each Tick compares the clock with the
 * current target, runs the job through RunTheJobEvent when it is due, and moves the target on by
 * the schedule's rule. Every start and Stop bumps a generation counter, so a tick can tell that
 * its run restarted or ended the schedule and leave the new targets alone. bInTick_ keeps ticks
 * raised during a run from nesting.
 */
#include "jobs/scheduler_timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace jobs {

namespace {

using foundation::DateValue;
using Seconds = std::int64_t;
namespace chr = std::chrono;

constexpr Seconds kDay = 86400;

// Counts whole days through the civil calendar from 1970-01-01 and adds the time part. A date
// whose month comes back as 0 gives 0.
Seconds FromDate(DateValue date) {
    const foundation::SystemTime st = foundation::DateToSystemTime(date);
    if (st.wMonth == 0) return 0;
    const chr::sys_days day{chr::year{st.wYear} / chr::month{st.wMonth} / chr::day{st.wDay}};
    return static_cast<Seconds>(day.time_since_epoch().count()) * kDay + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

chr::year_month_day Civil(Seconds at) {
    // Floors toward negative infinity, so a moment before 1970 lands on its own day. For example,
    // -1 second gives (-1 - 86400 + 1) / 86400 = -1, the last day of 1969, where plain division
    // would give day 0.
    return chr::year_month_day{chr::sys_days{chr::days{at >= 0 ? at / kDay : (at - kDay + 1) / kDay}}};
}

// The double modulo keeps the remainder in 0..86399 for negative moments too. At = -1 gives ((-1)
// + 86400) % 86400 = 86399, so that day starts at -86400.
Seconds DayStart(Seconds at) { return at - ((at % kDay) + kDay) % kDay; }
Seconds TimeOfDay(Seconds at) { return at - DayStart(at); }

// Civil and TimeOfDay both floor, so the year, month, day and clock parts are valid for negative
// counts as well.
DateValue ToDate(Seconds at) {
    const chr::year_month_day ymd = Civil(at);
    const Seconds time = TimeOfDay(at);
    foundation::SystemTime st;
    st.wYear = static_cast<std::uint16_t>(static_cast<int>(ymd.year()));
    st.wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month()));
    st.wDay = static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day()));
    st.wHour = static_cast<std::uint16_t>(time / 3600);
    st.wMinute = static_cast<std::uint16_t>(time / 60 % 60);
    st.wSecond = static_cast<std::uint16_t>(time % 60);
    return foundation::SystemTimeToDate(st);
}

// The seconds into the day of a time-of-day value (or of any date's time part).
Seconds TimeOfDayOf(DateValue value) {
    const foundation::SystemTime st = foundation::DateToSystemTime(value);
    return st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

int Weekday(Seconds at) {
    // c_encoding counts Sunday as 0. Adding 1 gives the kSunday..kSaturday numbering, which
    // blnWeekdayChecked indexes at weekday - 1.
    return static_cast<int>(chr::weekday{chr::sys_days{chr::days{DayStart(at) / kDay}}}.c_encoding()) + 1;
}

// Minute boundaries crossed from one moment to the other: the clock minute of each, over dates.
Seconds MinutesPast(Seconds target, Seconds now) {
    // Minute numbers are floored, so 9:30:00 and 9:30:59 share a minute and 9:31:00 is 1 past a
    // 9:30:00 target. A result of 0 means now lies inside the target's minute; a negative result
    // means now is before it.
    const auto minute = [](Seconds at) { return at >= 0 ? at / 60 : (at - 59) / 60; };
    return minute(now) - minute(target);
}

// Clamps instead of rejecting: the month goes into 1..12, and the day goes up to 1 and down to the
// month's last day. So (2, 31, 2025) gives 28 February and (2, 30, 2024) gives 29 February. The
// result is that day's midnight.
Seconds ValidDate(int month, int day, int year) {
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    if (day < 1) day = 1;
    const chr::year_month_day_last last{chr::year{year} / chr::month{static_cast<unsigned>(month)} / chr::last};
    const unsigned lastDay = static_cast<unsigned>(last.day());
    const unsigned chosen = static_cast<unsigned>(day) > lastDay ? lastDay : static_cast<unsigned>(day);
    const chr::sys_days date{chr::year{year} / chr::month{static_cast<unsigned>(month)} / chr::day{chosen}};
    return static_cast<Seconds>(date.time_since_epoch().count()) * kDay;
}

// A whole number rounded half to even, as the program rounds every count it takes from a box.
double RoundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace

DateValue MakeValidDate(int month, int day, int year, DateValue timeOfDay) {
    return ToDate(ValidDate(month, day, year) + TimeOfDayOf(timeOfDay));
}

std::optional<std::int32_t> IntervalSecondsFromReal(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    const double rounded = RoundHalfEven(seconds);
    // The bound is compared as a double before the cast, so 2147483648.0 is refused rather than
    // overflowing the int32. A value such as 0.5 rounds to 0 and is refused like anything under 1.
    if (rounded < 1 || rounded > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::optional<std::int16_t> CountFromReal(double count) {
    if (!std::isfinite(count)) return std::nullopt;
    const double rounded = RoundHalfEven(count);
    // The same checks against 16 bits: 32768 passes as an interval but not as a count.
    if (rounded < 1 || rounded > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

TimeRemaining SplitTimeRemaining(DateValue target, DateValue now) {
    // Example: now 1 day 2 h 3 min 4 s before the target gives 93784 seconds, split as 1, 2, 3, 4.
    // The sign is dropped, so a passed target shows the time since it.
    const Seconds s = FromDate(now) - FromDate(target);
    const Seconds magnitude = s < 0 ? -s : s;
    TimeRemaining out;
    out.lngDays = static_cast<long>(magnitude / kDay);
    Seconds r = magnitude % kDay;
    out.lngHours = static_cast<long>(r / 3600);
    r %= 3600;
    out.lngMinutes = static_cast<long>(r / 60);
    out.lngSeconds = static_cast<long>(r % 60);
    return out;
}

DateValue ChosenTimeOfDay(int hour12, int minute, bool pm) {
    // The % 12 turns 12 into 0 before the PM shift, so 12 AM gives 0 and 12 PM gives 12; 11 PM
    // gives 23.
    int hour = hour12 % 12;
    if (pm) hour += 12;
    foundation::SystemTime st;
    st.wYear = 1899;
    st.wMonth = 12;
    st.wDay = 30;
    st.wHour = static_cast<std::uint16_t>(hour);
    st.wMinute = static_cast<std::uint16_t>(minute);
    return foundation::SystemTimeToDate(st);
}

// ---- Starting ---------------------------------------------------------------------------------------

Seconds SchedulerTiming::NowSeconds() const { return FromDate(Now ? Now() : foundation::DateNow()); }

DateValue SchedulerTiming::dtTimeBasedTarget() const { return ToDate(dtTimeBasedTarget_); }
DateValue SchedulerTiming::dtCalendarTarget() const { return ToDate(dtCalendarTarget_); }

void SchedulerTiming::StartTimeBased(const std::string& strJobFile, std::int32_t lngIntervalSeconds,
                                     bool blnRunImmediately) {
    // A zero interval would run on every tick, or never let the skip policy's target catch up.
    if (lngIntervalSeconds < 1) return;
    lngIntervalSeconds_ = lngIntervalSeconds;
    // The first run is one whole interval out, so nothing runs on the tick at the start moment.
    dtTimeBasedTarget_ = NowSeconds() + lngIntervalSeconds;
    blnTimeBased_ = true;
    blnRunImmediately_ = blnRunImmediately;
    strRunJobFile_ = strJobFile;
    bArmed_ = true;
    // A run still in progress compares this counter when it returns, and then leaves this start's
    // target alone.
    ++generation_;
}

void SchedulerTiming::ComputeFirstCalendarTarget(const CalendarSchedule& schedule) {
    schedule_ = schedule;
    const Seconds now = NowSeconds();
    // The seconds into the day of the chosen time: 9:30 gives 34200. The LL literals keep the
    // products 64-bit.
    const Seconds chosen = schedule.hour * 3600LL + schedule.minute * 60LL;
    dtUserTargetTime = ToDate(chosen);  // day 0: a time of day
    dtRunTimeOfDay_ = chosen;

    // A start inside the chosen minute keeps today, so the first tick runs the job.
    Seconds day = DayStart(now);
    // Example: with 9:30 chosen, a start at 9:30:20 is 0 minutes past and keeps today, while a
    // start at 9:31:00 is 1 past and moves to tomorrow.
    if (MinutesPast(chosen, TimeOfDay(now)) > 0) day += kDay;
    Seconds target = day + chosen;

    if (schedule.blnWeekly) {
        // Written before the search because FindNextCheckedWeekday reads the chosen time back from
        // dtTargetComplete.
        dtTargetComplete = ToDate(target);
        target = WeeklyFindNextTargetDate(now);
    } else if (schedule.blnMonthly) {
        const chr::year_month_day today = Civil(now);
        const int year = static_cast<int>(today.year());
        const int month = static_cast<int>(static_cast<unsigned>(today.month()));
        Seconds date = ValidDate(month, schedule.dayOfMonth, year);
        // Only the day number decides. On 20 March with D = 15 the 15th has passed, so April is
        // used; December rolls into January of the next year.
        if (Civil(date).day() < today.day()) {
            date = month == 12 ? ValidDate(1, schedule.dayOfMonth, year + 1)
                               : ValidDate(month + 1, schedule.dayOfMonth, year);
        }
        // The time is not compared: a target earlier today passes without a run.
        target = date + chosen;
    }
    dtTargetComplete = ToDate(target);
}

void SchedulerTiming::StartCalendar(const std::string& strJobFile, const CalendarSchedule& schedule) {
    // Every start recomputes the first target, so values the window put back into dtTargetComplete
    // are replaced here.
    ComputeFirstCalendarTarget(schedule);
    blnTimeBased_ = false;
    strRunJobFile_ = strJobFile;
    dtCalendarTarget_ = FromDate(dtTargetComplete);
    bArmed_ = true;
    ++generation_;
}

// ---- The tick ---------------------------------------------------------------------------------------

void SchedulerTiming::Tick() {
    // bInTick_ stays set while RunTheJobEvent runs. A tick raised by window events during the run
    // returns here, and it is not made up later.
    if (!bArmed_ || bInTick_) return;
    bInTick_ = true;
    const Seconds now = NowSeconds();
    if (blnTimeBased_) {
        TickTimeBased(now);
    } else {
        TickCalendar(now);
    }
    bInTick_ = false;
}

void SchedulerTiming::ShowTimeRemaining() {
    if (!bArmed_) return;
    const Seconds now = NowSeconds();
    const Seconds target = blnTimeBased_ ? dtTimeBasedTarget_ : dtCalendarTarget_;
    // Only a target still ahead is shown; a passed one would be split as the time since it.
    if (target > now) RaiseTimeRemaining(target, now);
}

bool SchedulerTiming::Run() {
    // Any Stop or start made during the event bumps generation_. The event's own success flag is
    // not used.
    const unsigned generation = generation_;
    if (RunTheJobEvent) RunTheJobEvent(strRunJobFile_);
    return generation == generation_;
}

void SchedulerTiming::RaiseTimeRemaining(Seconds target, Seconds now) {
    if (!DisplayTimeRemainingEvent) return;
    const TimeRemaining gap = SplitTimeRemaining(ToDate(target), ToDate(now));
    DisplayTimeRemainingEvent(gap.lngDays, gap.lngHours, gap.lngMinutes, gap.lngSeconds);
}

void SchedulerTiming::TickTimeBased(Seconds now) {
    // A tick that comes late (a busy machine, a run that outlasted the interval) finds the target
    // passed: the caption says the job runs, not how long ago it was due as if it were still ahead.
    RaiseTimeRemaining(dtTimeBasedTarget_, std::min(now, dtTimeBasedTarget_));
    if (now - dtTimeBasedTarget_ < 0) return;
    // A false result means the schedule was stopped or restarted inside the event; returning keeps
    // the targets that start computed.
    if (!Run()) return;
    // Counted from the old target, not from the end of the run: the runs keep their grid.
    dtTimeBasedTarget_ += lngIntervalSeconds_;
    ApplyOverrunPolicy();
}

void SchedulerTiming::ApplyOverrunPolicy() {
    // Back-to-back policy: the target may stay behind now, so the next tick runs at once and the
    // target catches up by one interval per run.
    if (blnRunImmediately_) return;
    const Seconds now = NowSeconds();
    if (now - dtTimeBasedTarget_ <= 0) return;
    // The runs passed over are dropped in one step: a long sleep must not cost a long loop.
    const Seconds behind = now - dtTimeBasedTarget_;
    // Ceiling division lands on the first grid point at or after now. Example: with interval 10,
    // target 12:00:20 and a run that ended at 12:00:35, behind is 15, steps is (15 + 9) / 10 = 2,
    // and the next target is 12:00:40.
    const Seconds steps = (behind + lngIntervalSeconds_ - 1) / lngIntervalSeconds_;
    dtTimeBasedTarget_ += steps * lngIntervalSeconds_;
}

void SchedulerTiming::TickCalendar(Seconds now) {
    // m is negative before the target minute, 0 inside it, and above 0 when the ticks missed it. A
    // missed target still moves on below but without a run, so a calendar job never runs late.
    const Seconds m = MinutesPast(dtCalendarTarget_, now);
    RaiseTimeRemaining(dtCalendarTarget_, now);
    intTodayWeekday_ = Weekday(now);
    if (m < 0) return;

    if (schedule_.blnDaily) {
        if (schedule_.blnEveryWeekday && !schedule_.blnEveryNDays) {
            // Weekend targets move one day per tick without a run, so a Saturday target reaches
            // Monday in two ticks.
            if (intTodayWeekday_ == kSunday || intTodayWeekday_ == kSaturday) {
                dtCalendarTarget_ += kDay;
                return;
            }
            if (m == 0 && !Run()) return;
            dtCalendarTarget_ += kDay;
        } else if (schedule_.blnEveryNDays) {
            if (m == 0 && !Run()) return;
            // Steps from the old target, one step per tick, so a clock that jumped past several
            // targets catches up over several ticks.
            dtCalendarTarget_ += schedule_.intNumDays * kDay;
        }
    } else if (schedule_.blnWeekly) {
        if (m == 0 && !Run()) return;
        // Recomputed from the clock after the run rather than from the old target. A run that ends
        // inside its own minute cannot fire again, and weeks slept through are skipped in one
        // step.
        dtCalendarTarget_ = WeeklyFindNextTargetDate(NowSeconds());
    } else if (schedule_.intNumMonths >= 1) {
        if (m == 0 && !Run()) return;
        dtCalendarTarget_ = MonthlyFindNextTargetDate();
    }
}

// ---- Next targets -----------------------------------------------------------------------------------

bool SchedulerTiming::IsTodayCheckedWeekday(Seconds now) {
    intTodayWeekday_ = Weekday(now);
    // The array is indexed from 0 while the weekday numbers start at 1.
    if (!schedule_.blnWeekdayChecked[intTodayWeekday_ - 1]) return false;
    intNextWeekday_ = intTodayWeekday_;
    return true;
}

void SchedulerTiming::FindNextCheckedWeekday(Seconds now) {
    const bool todayChecked = IsTodayCheckedWeekday(now);
    // The chosen time is read from dtTargetComplete and cut to its whole minute.
    const Seconds chosen = TimeOfDay(FromDate(dtTargetComplete)) / 60 * 60;
    // Today stays the next weekday only while its time is still ahead; otherwise the search starts
    // with tomorrow.
    if (todayChecked && TimeOfDay(now) < chosen) return;
    for (int step = 1; step <= 7; ++step) {
        // Wraps 7 back to 1, so from Saturday (7) step 1 gives Sunday (1), and step 7 reaches
        // today again a week on. When no day is checked, intNextWeekday_ keeps whatever it held.
        const int day = (intTodayWeekday_ - 1 + step) % 7 + 1;
        if (schedule_.blnWeekdayChecked[day - 1]) {
            intNextWeekday_ = day;
            return;
        }
    }
}

Seconds SchedulerTiming::WeeklyFindNextTargetDate(Seconds now) {
    FindNextCheckedWeekday(now);
    const int w = Weekday(now);
    const int d = intNextWeekday_;
    const Seconds n = schedule_.intNumWeeks;
    const Seconds today = DayStart(now);
    Seconds days = 0;
    // Example: Monday every 2 weeks, from a Wednesday (w = 4, d = 2). The first target is 2 - 4 +
    // 7 = 5 days on; later computations add 7 × (n - 1) more, giving 12. A day equal to today
    // waits for today's time, or else for n whole weeks.
    if (d > w) {
        days = d - w;
    } else if (d == w) {
        days = TimeOfDay(now) < dtRunTimeOfDay_ ? 0 : 7 * n;
    } else if (n < 2 || blnFirstWeeklyTarget) {
        days = d - w + 7;
    } else {
        days = 7 * (n - 1) + d - w + 7;
    }
    // Cleared by every computation, so only the first weekly target after the window loads skips
    // the extra weeks.
    blnFirstWeeklyTarget = false;
    return today + days * kDay + dtRunTimeOfDay_;
}

Seconds SchedulerTiming::MonthlyFindNextTargetDate() {
    const chr::year_month_day current = Civil(dtCalendarTarget_);
    // Stepping from the first of the month keeps one month's clamp from carrying over. From 28
    // February, the next target for D = 31 is 31 March, not 28 March.
    const chr::year_month_day later{current.year() / current.month() / chr::day{1}};
    const chr::year_month_day moved = later + chr::months{schedule_.intNumMonths};
    dtCalendarTarget_ = ValidDate(static_cast<int>(static_cast<unsigned>(moved.month())), schedule_.dayOfMonth,
                                  static_cast<int>(moved.year())) +
                        dtRunTimeOfDay_;
    return dtCalendarTarget_;
}

}  // namespace jobs

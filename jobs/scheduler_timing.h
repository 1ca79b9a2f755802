#pragma once
// The scheduler's clock: an armed schedule of a saved job file, its first run, the once-a-second
// tick, the next run of every kind of schedule, the overrun policies of time-based schedules, and
// the countdown the main window shows.
//
// No window here: the scheduler window (ui/scheduler_window.h) validates its boxes, hands the
// chosen schedule to Start*, and calls Tick from its one-second timer while armed. The clock is
// injected (Now), so every rule can be played through with a clock that jumps.
//
// Dates are local wall-clock values with whole seconds (foundation::DateValue); day, weekday,
// month length and time of day come from the values themselves, never from the regional formats.
//
// One thread, the window's. A due run happens inside Tick, through RunTheJobEvent, which returns
// when the whole job has run; the run lets window events run meanwhile, and a tick arriving from
// them returns at once: ticks that fall due during a run are neither nested nor made up.
// No call throws.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/utilities_dates.h"

namespace jobs {

// Weekday numbers, 1 Sunday to 7 Saturday.
inline constexpr int kSunday = 1;
inline constexpr int kSaturday = 7;

// The date of day (lowered one day at a time until month, day and year form a date: 31 gives
// 30, 29 or 28 in shorter months) at timeOfDay (the time part of a date value). A month outside
// 1..12 or a day below 1 gives the first day of that month's year and month clamped into range.
foundation::DateValue MakeValidDate(int month, int day, int year, foundation::DateValue timeOfDay);

// The interval of a time-based schedule in whole seconds: seconds rounded to the nearest whole
// number, halves to even. None when that is 0 or less (a schedule that would fire on every tick or
// never advance) or beyond a signed 32-bit number.
std::optional<std::int32_t> IntervalSecondsFromReal(double seconds);

// A day, week or month count as a schedule keeps it (16 bits): rounded half to even; none when
// that is below 1 or above 32767.
std::optional<std::int16_t> CountFromReal(double count);

// The seconds from target to now split into days, hours, minutes and seconds, each 0 or more:
// the time left before the target, or the time since it once it has passed.
struct TimeRemaining {
    long lngDays = 0;
    long lngHours = 0;
    long lngMinutes = 0;
    long lngSeconds = 0;
};
TimeRemaining SplitTimeRemaining(foundation::DateValue target, foundation::DateValue now);

// A calendar schedule as chosen in the window.
struct CalendarSchedule {
    bool blnDaily = true;
    bool blnWeekly = false;
    bool blnMonthly = false;
    bool blnEveryNDays = true;
    bool blnEveryWeekday = false;
    std::int16_t intNumDays = 1;
    std::int16_t intNumWeeks = 1;
    std::int16_t intNumMonths = 1;
    int dayOfMonth = 1;  // D, 1 to 31
    // The checked weekdays, index 0 Sunday to 6 Saturday.
    std::array<bool, 7> blnWeekdayChecked{};
    // The chosen time: hour 0-23 and minute; seconds are always 0.
    int hour = 0;
    int minute = 0;
};

// The chosen time of day from the window's lists: hour "1" to "12", minute, "AM" or "PM"; "12 AM"
// is midnight and "12 PM" noon. A time-of-day value (day 0).
foundation::DateValue ChosenTimeOfDay(int hour12, int minute, bool pm);

class SchedulerTiming {
public:
    // The current local date and time; foundation::DateNow unless a test gives its own clock.
    std::function<foundation::DateValue()> Now = foundation::DateNow;

    // Raised by a due tick with the job file to open, rewind and run; returns when the whole job
    // has run. False when the job did not run (it did not load, or another run was going on); the
    // schedule goes on as after a run either way.
    std::function<bool(const std::string& strTimerFile)> RunTheJobEvent;
    // Raised by every tick with the gap to the current target.
    std::function<void(long lngDays, long lngHours, long lngMinutes, long lngSeconds)> DisplayTimeRemainingEvent;

    // Arms a time-based schedule: the first run comes lngIntervalSeconds (1 or more) after now.
    // blnRunImmediately: runs that outlast the interval are followed at once by the next;
    // False: the runs they passed over are dropped and the next one stays on the interval's grid.
    void StartTimeBased(const std::string& strJobFile, std::int32_t lngIntervalSeconds, bool blnRunImmediately);

    // Computes the first target of a calendar schedule (dtUserTargetTime, dtTargetComplete)
    // without arming, as the window does before it arms; then StartCalendar arms it.
    void ComputeFirstCalendarTarget(const CalendarSchedule& schedule);
    void StartCalendar(const std::string& strJobFile, const CalendarSchedule& schedule);

    // Disarms; the targets stay until the next start computes them afresh.
    void Stop() {
        bArmed_ = false;
        ++generation_;
    }
    bool IsArmed() const { return bArmed_; }
    // True while a tick is running the job.
    bool IsInTick() const { return bInTick_; }

    // The tick: once a second while armed. Does nothing when not armed or re-entered.
    void Tick();
    // Raises DisplayTimeRemainingEvent for the time left to the next target, when one lies ahead:
    // after a tick whose run was skipped, the countdown replaces "the job runs" at once.
    void ShowTimeRemaining();

    // Set when the window loads; cleared by the first weekly target computed.
    bool blnFirstWeeklyTarget = true;

    // The chosen time (a time-of-day value) and the first target of the last calendar start, as
    // the settings keep them; the window may put stored values back.
    foundation::DateValue dtUserTargetTime = 0;
    foundation::DateValue dtTargetComplete = 0;

    // The current targets (for the window's display and tests).
    foundation::DateValue dtTimeBasedTarget() const;
    foundation::DateValue dtCalendarTarget() const;
    bool blnTimeBased() const { return blnTimeBased_; }
    std::int32_t lngIntervalSeconds() const { return lngIntervalSeconds_; }

private:
    using Seconds = std::int64_t;  // wall-clock seconds since 1 January 1970

    void TickTimeBased(Seconds now);
    void TickCalendar(Seconds now);
    void RaiseTimeRemaining(Seconds target, Seconds now);
    // Raises RunTheJobEvent; False when the schedule was ended or started afresh meanwhile.
    bool Run();
    void ApplyOverrunPolicy();
    Seconds WeeklyFindNextTargetDate(Seconds now);
    void FindNextCheckedWeekday(Seconds now);
    bool IsTodayCheckedWeekday(Seconds now);
    Seconds MonthlyFindNextTargetDate();
    Seconds NowSeconds() const;

    bool bArmed_ = false;
    bool bInTick_ = false;
    // Counts starts and stops: a schedule ended or started again from inside a run keeps what
    // that start computed, untouched by the tick that ran the job.
    unsigned generation_ = 0;
    bool blnTimeBased_ = false;
    bool blnRunImmediately_ = true;
    std::int32_t lngIntervalSeconds_ = 0;
    Seconds dtTimeBasedTarget_ = 0;
    std::string strRunJobFile_;
    CalendarSchedule schedule_;
    Seconds dtRunTimeOfDay_ = 0;  // seconds into the day
    Seconds dtCalendarTarget_ = 0;
    int intTodayWeekday_ = kSunday;
    int intNextWeekday_ = kSunday;
};

}  // namespace jobs

#pragma once
// The spine of a run: the job grid is walked from the first row without a pass mark, each row runs
// through PerformBlock, gets its "+" or "-" and, for every failed file, a row in the log grid. A
// row that a pause leaves before its files are done gets no mark: the next Begin goes on with it
// from the file that was in progress.
// Also the pause and rewind commands, the blink of a finished run, the scheduler's two events as the
// main window takes them, and the Word queries.
//
// One thread, the host's. A run lives inside an event handler and lets pending window events run
// between rows, files and pages; through them "Pause" (ConversionJobPause) clears the host's run
// flag. Only one run at a time: a Begin, a scheduled run or a direct PerformBlock that arrives while
// a run is going on (it can, from inside those pending events) is refused, never nested.
//
// Nothing here throws into its caller's window: a row whose step throws (the system refusing a
// thread or memory) fails with kRunStoppedUnexpectedly, "The run stopped on an unexpected failure:"
// and the failure's text in its log row, and ends the run, in every face alike. Whatever ends a run
// leaves the run flag and bIgnoreControlEvents cleared and the menus refreshed.
#include <cstdint>
#include <string>

#include "engine/engine_session.h"
#include "jobs/conversion_options.h"
#include "jobs/job_grid.h"

namespace engine {

// Run results beyond the per-file codes of the steps.
inline constexpr std::int32_t kStopTheRun = -1;                  // a row step asks the run to end
inline constexpr std::int32_t kNoInputFileList = -10000;         // a row's input gave no file to work on
inline constexpr std::int32_t kRunAlreadyGoing = -10001;         // PerformBlock called while a run is going on
inline constexpr std::int32_t kRunStoppedUnexpectedly = -10002;  // a row's step threw

// Texts of the run (English; shown translated).
inline constexpr const char* kNoInputFileMatches = "No input file matches";
inline constexpr const char* kRunAlreadyGoingText = "A conversion job is running already.";
inline constexpr const char* kRunStoppedUnexpectedlyText = "The run stopped on an unexpected failure";
// Panel 6 between a Pause and the run's return.
inline constexpr const char* kStoppingText = "Stopping";

// ---- Pass marks and the log grid (also used by the row steps) -------------------------------------

// Writes "+" (lRetVal 0) or "-" into column 10 of row, makes the row current and selected whole,
// and lets pending window events run. A grid without column 10, or a row outside its item rows, is
// left alone.
void UpdatePassedCell(jobs::Grid& grid, long row, std::int32_t lRetVal, foundation::Host& host);

// Appends a failed item's row to the log grid, before its empty last row, marked "-". In an
// interactive run the item's sErr first has its line breaks turned into blanks (the item keeps the
// changed text).
void LogConversionError(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& item);
// Appends a launched program's row ("Exit Code: " and its exit code), marked "+".
void LogExitCode(EngineSession& session, long lJobNumber, const jobs::clsConversionOptions& item);
// A file the listing of item's input left out as another user's, or what a special process that
// succeeded had to say about its file (line says which and why): a line in the run's log file (the
// item's own, else the face's), and a log row that is no failure, so the window and the scheduler
// show it too.
void LogSkippedFile(EngineSession& session, long lJobNumber, const jobs::clsConversionOptions& item,
                    const std::string& line);

// The first item row of grid whose pass cell is empty, else the grid's row count minus 1.
long FindStartPoint(jobs::Grid& grid);

// The caption for the time left until the scheduler's next run ("2 hours : 5 seconds before next
// run."), or "Job is Running" when all four are 0.
std::string TimeRemainingCaption(long lngDays, long lngHours, long lngMinutes, long lngSeconds, foundation::Host& host);

// ---- The run ------------------------------------------------------------------------------------------

class RunLoop {
public:
    // Runs over session, whose host is the main window it pauses, refreshes and blinks; session
    // must outlive the loop.
    explicit RunLoop(EngineSession& session);
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Runs the job grid from the first row without a pass mark (row 1 in command-line mode; from
    // row 1 after a rewind when every row has one). False when it did not start: a run is already
    // going on, the editor's changes were not stored, or there is nothing valid to run.
    bool ConversionJobBegin();

    // Offers to store the editor's changes; False means the run must not start. True at once while
    // the scheduler is armed or a run goes on (nobody is asked then), else OfferDirtyConversionItem.
    bool bCheckToUpdateDirtyConversionItem();
    // The question itself, whatever runs: an edit in the editor on an item row is offered to that
    // row ("Update Conversion Item", Yes / No / Cancel; with one item, Yes unasked). Yes stores it
    // and returns whether it was stored; No, and nothing to offer, clear the edit flag and return
    // True; Cancel returns False and keeps the edit.
    bool OfferDirtyConversionItem();
    // True means the run must not start.
    bool bCheckToZeroConversionItems();

    // Runs one job row: path tokens expanded in the item's paths, then the conversion ("C" in
    // sActionToDo) or the special process ("S"); 0 for an action with neither. 0 success, -1 stop
    // the run, -10000 no input file, else the last failed file's code. Called from outside while a
    // run is going on it refuses with kRunAlreadyGoing.
    std::int32_t PerformBlock(long lJobNumber, jobs::clsConversionOptions& item);

    // "Pause": clears the run flag (the loops stop at their next poll) and stops an armed scheduler;
    // while a run is going on, panel 6 says it is stopping until the run returns.
    void ConversionJobPause();
    // "Rewind": clears every pass mark, the log and the resume position.
    void ConversionJobRewind();
    // Where a paused row would go on is forgotten: another job replaces the one that ran.
    void ForgetResumePosition();

    // The blink of a finished run, once a second while Timer1 is enabled: four times, then the
    // finished picture stays (a tick, or a cross when rows failed). A minimised frame has its taskbar button flashed
    // instead.
    void Timer1_Timer();

    // The scheduler's events. A run that is due while another is going on is refused (False).
    bool frmSched_RunTheJobEvent(const std::string& strTimerFile);
    void frmSched_DisplayTimeRemainingEvent(long lngDays, long lngHours, long lngMinutes, long lngSeconds);
    // Wherever a schedule may have ended (the scheduler window's "&End", the window closed): with
    // no schedule armed the countdown in the caption gives way to the job's caption.
    void RestoreCaptionUnlessScheduled();

    // The scheduler's timer runs; False when it cannot be asked.
    bool bSchedularEnabled() const;

    // Word queries: command-line mode never starts Word (not installed, version 12).
    bool bIsWordInstalled();
    double dWordVersion();
    bool bWordVersionAtLeast2007();

    // A run is going on.
    bool bRunInProgress() const { return bInRun_; }

    // The item of the last row run (its result fields hold that row's result).
    const jobs::clsConversionOptions& LastItem() const { return item_; }

    // The progress panel empty, without its picture: a run starts, or another job replaces the
    // one whose run it reported.
    void ClearProgressPanel();

private:
    std::int32_t RunBlock(long lJobNumber, jobs::clsConversionOptions& item);

    EngineSession& session_;
    jobs::clsConversionOptions item_;
    bool bInRun_ = false;
    int blinkCounter_ = 0;
    int finishedPicture_ = 0;
};

}  // namespace engine

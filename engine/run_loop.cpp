#include "engine/run_loop.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "engine/item_routing.h"
#include "engine/row_steps.h"
#include "engine/special_processes.h"
#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/type_catalogues.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/held_folder.h"
#include "platform/fileio/trust.h"

namespace engine {

namespace {

constexpr int kFinishedPicture = 9;
constexpr int kBlinkPicture = 10;
constexpr int kFinishedWithFailuresPicture = 11;

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

bool IsReloadRow(const jobs::clsConversionOptions& item) {
    return Contains(item.sActionToDo, 'S') && item.lSpecialProcess == jobs::SpecialProcessReloadJobFile;
}

// Appends a log row before the log grid's empty last row; cell by cell, so a TAB in a path or a
// message cannot shift the cells.
void AppendLogRow(jobs::Grid& fgLog, const std::string (&cells)[jobs::kLogGridColumns]) {
    if (fgLog.Rows() < 1) jobs::SetUpLogGrid(fgLog);
    const long row = fgLog.Rows() - 1 < 1 ? 1 : fgLog.Rows() - 1;
    fgLog.AddItem("", row);
    for (int col = 0; col < jobs::kLogGridColumns; ++col) fgLog.SetTextMatrix(row, col, cells[col]);
    fgLog.SetRow(row);
}

std::string TaskLetters(const EngineSession& session, long lJobNumber) {
    return session.fgToDo.TextMatrix(lJobNumber % jobs::kMaxJobGridRows, jobs::TaskColumnLetters);
}

// Why a file the listing found can no longer be read where it was found: its folder renamed,
// removed or swapped since, or the file itself gone, in words. "" while it is still there (the
// failure was the file's own) or when no listing of this run found it.
std::string ListedInputGoneCause(const std::string& input, foundation::Host& host) {
    platform::fileio::ListedFile listed{};
    if (input.empty() || !platform::fileio::FindListedFile(input, listed)) return "";
    platform::fileio::HeldFolder folder;
    std::string name;
    struct stat file {};
    int error = folder.OpenListedParent(input, name, file);
    struct stat now {};
    if (error == 0 && ::fstatat(folder.Fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
    if (error == 0) return "";
    const std::string cause = platform::fileio::ErrorText(error);
    return platform::fileio::IsRefusal(error) ? host.Translate(cause) : cause;
}

long CountFailedRows(const jobs::Grid& grid) {
    long failed = 0;
    for (long row = 1; row <= grid.Rows() - 2; ++row) {
        if (grid.TextMatrix(row, jobs::TaskColumnPass) == "-") ++failed;
    }
    return failed;
}

}  // namespace

// ---- Pass marks and the log grid ---------------------------------------------------------------------

void UpdatePassedCell(jobs::Grid& grid, long row, std::int32_t lRetVal, foundation::Host& host) {
    if (grid.Cols() <= jobs::TaskColumnPass) return;
    if (row < 1 || row >= grid.Rows()) return;
    grid.SetTextMatrix(row, jobs::TaskColumnPass, lRetVal != 0 ? "-" : "+");
    grid.SetRow(row);
    jobs::SelectWholeRow(grid);
    host.LetPendingEventsRun();
}

void LogConversionError(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& item) {
    // What fails while the program ends was refused by the ending, not by the file.
    if (foundation::IsProgramEnding()) return;
    if (!session.bCommandLineMode && !session.bAutomationMode) {
        for (char& c : item.sErr) {
            if (c == '\r' || c == '\n') c = ' ';
        }
    }
    // A step that could not open its input often cannot tell why; a folder renamed or removed
    // since the search listed it is said here, once for every kind of input.
    // A step that told the cause already (a refusal of the file layer) is not told it twice.
    if (const std::string gone = ListedInputGoneCause(item.sOriginalFile, session.host);
        !gone.empty() && item.sErr.find(gone) == std::string::npos) {
        item.sErr += (item.sErr.empty() ? "" : " ") +
                     session.host.Translate("The input is no longer where the search found it:") + " " + gone;
    }
    const bool documentTable = item.lConversionMethod == jobs::ConversionMethodWord ||
                               item.lConversionMethod == jobs::ConversionMethodTextControl;
    // A special process's output is no image: it is named by the special processes' own types,
    // and a launch or a reload writes no file at all.
    const std::string outputTypeText =
        item.lSpecialProcess == jobs::SpecialProcessNone ? jobs::GetExtensionForImageType(item.lTargetFileType, false)
        : IsFileProcess(item.lSpecialProcess) ? jobs::GetExtensionForSpecialProcessType(item.lTargetFileType, false)
                                              : "";
    const std::string cells[jobs::kLogGridColumns] = {
        item.sExtraParams,
        TaskLetters(session, lJobNumber),
        std::to_string(lJobNumber),
        item.sActionToDo,
        item.sOriginalFile,
        std::to_string(item.lOriginalFileType),
        documentTable ? jobs::GetExtensionForFileType(item.lOriginalFileType, false, item.lConversionMethod) : "",
        item.sTargetFile,
        std::to_string(item.lTargetFileType),
        outputTypeText,
        "-",
        item.sErr,
    };
    AppendLogRow(session.fgLog, cells);
}

// A log row of an item that names no extensions: a launched program's exit code, a file skipped.
void LogItemLine(EngineSession& session, long lJobNumber, const jobs::clsConversionOptions& item,
                 const std::string& pass, const std::string& line) {
    const std::string cells[jobs::kLogGridColumns] = {
        item.sExtraParams,
        TaskLetters(session, lJobNumber),
        std::to_string(lJobNumber),
        item.sActionToDo,
        item.sOriginalFile,
        std::to_string(item.lOriginalFileType),
        "",
        item.sTargetFile,
        std::to_string(item.lTargetFileType),
        "",
        pass,
        line,
    };
    AppendLogRow(session.fgLog, cells);
}

void LogExitCode(EngineSession& session, long lJobNumber, const jobs::clsConversionOptions& item) {
    LogItemLine(session, lJobNumber, item, "+",
                session.host.Translate("Exit Code: ") + std::to_string(item.lCommandLineExitCode));
}

void LogSkippedFile(EngineSession& session, long lJobNumber, const jobs::clsConversionOptions& item,
                    const std::string& line) {
    const std::string logFile = item.sLogFile.empty() ? session.host.RunLogFile() : item.sLogFile;
    if (!logFile.empty()) foundation::LogMessage(session.host, line, logFile, false);
    LogItemLine(session, lJobNumber, item, "", line);
}

long FindStartPoint(jobs::Grid& grid) {
    for (long row = 1; row <= grid.Rows() - 2; ++row) {
        if (grid.TextMatrix(row, jobs::TaskColumnPass).empty()) return row;
    }
    return grid.Rows() - 1;
}

std::string TimeRemainingCaption(long lngDays, long lngHours, long lngMinutes, long lngSeconds,
                                 foundation::Host& host) {
    if (lngDays == 0 && lngHours == 0 && lngMinutes == 0 && lngSeconds == 0) return "Job is Running";
    std::string caption;
    if (lngDays != 0) caption += std::to_string(lngDays) + " " + host.Translate("days") + " : ";
    if (lngHours != 0) caption += std::to_string(lngHours) + " " + host.Translate("hours") + " : ";
    if (lngMinutes != 0) caption += std::to_string(lngMinutes) + " " + host.Translate("minutes") + " : ";
    caption +=
        std::to_string(lngSeconds) + " " + host.Translate("seconds") + " " + host.Translate("before next run") + ".";
    return caption;
}

// ---- The run ----------------------------------------------------------------------------------------------

RunLoop::RunLoop(EngineSession& session) : session_(session) {
    SetUpConversionTextControl(session.textControls.TXTextControl1());
}

void RunLoop::ClearProgressPanel() {
    session_.host.SetProgressPicture(0);
    session_.host.SetProgressPanelEnabled(true);
    session_.host.SetStatusPanelText(StatusPanelProgress, "");
}

bool RunLoop::ConversionJobBegin() {
    if (bInRun_) return false;
    foundation::Host& host = session_.host;
    jobs::Grid& fgToDo = session_.fgToDo;

    session_.host.SetTimer1Enabled(false);
    ClearProgressPanel();
    if (!bCheckToUpdateDirtyConversionItem()) return false;
    if (bCheckToZeroConversionItems()) return false;

    bInRun_ = true;
    // The files this run lists are known until it ends, and no longer.
    const platform::fileio::ListedFileRecord listedFiles;
    bool& bIgnoreControlEvents = fgToDo.IgnoreControlEvents();
    // Whatever ends the run (a step that throws included) leaves the window usable.
    struct RunEnd {
        RunLoop& loop;
        bool& ignore;
        ~RunEnd() {
            loop.session_.host.SetRunning(false);
            ignore = false;
            loop.bInRun_ = false;
            loop.session_.host.UpdateMenuToolbar();
        }
    } runEnd{*this, bIgnoreControlEvents};

    host.SetRunning(true);
    bIgnoreControlEvents = true;
    session_.host.UpdateMenuToolbar();
    jobs::SetUpLogGrid(session_.fgLog);

    long lStart = FindStartPoint(fgToDo);
    long lLast = fgToDo.Rows() - 2;
    if (session_.bCommandLineMode) {
        lStart = 1;
    } else if (lStart > lLast) {
        ConversionJobRewind();
        lStart = 1;
    }
    bIgnoreControlEvents = false;

    host.SetStatusPanelText(StatusPanelProgress, host.Translate("Working") + "...");
    host.SetStatusPanelText(StatusPanelElapsed, "");
    session_.lTotalTimeStart = TickCount();

    const long lBound = lLast;
    long lJobNumber = lStart;
    for (; lJobNumber <= lBound; ++lJobNumber) {
        if (lJobNumber > lLast) break;
        host.SetStatusPanelText(StatusPanelJobNumber, std::to_string(lJobNumber));
        item_.lErr = 0;
        item_.sErr.clear();
        jobs::GetConversionOptionsFromGridRow(item_, lJobNumber, fgToDo);
        const std::int32_t lRetVal = RunBlock(lJobNumber, item_);
        // A reload has replaced the grid's rows: the row number it ran under names another task now.
        // A row a pause left before its files were done has not passed: it keeps no mark, and the
        // next Begin goes on with it where it stopped.
        const bool leftByPause = (!host.bRunning() || foundation::IsProgramEnding()) &&
                                 session_.lResumeRow == lJobNumber && session_.lResumeFileIndex > 0;
        if (!IsReloadRow(item_) && !leftByPause) UpdatePassedCell(fgToDo, lJobNumber, lRetVal, host);
        if (!host.bRunning() || lRetVal == kStopTheRun || foundation::IsProgramEnding()) break;
        if (IsReloadRow(item_)) {
            lJobNumber = 0;
            lLast = fgToDo.Rows() - 2;
        }
    }
    const bool bRanToEnd = lJobNumber == lLast + 1;

    session_.Word().SetOptimizeForSpeed(false);
    host.SetStatusPanelText(StatusPanelJobNumber, "-");
    if (item_.sErr.size() > 2 && item_.lErr != 0) {
        host.SetStatusPanelText(StatusPanelCurrentFile, "!!! " + host.Translate("Error") + ":  " + item_.sErr);
    }
    if (bRanToEnd && host.bRunning() && !session_.bCommandLineMode && !session_.bAutomationMode) {
        if (!bSchedularEnabled()) session_.host.SetTimer1Enabled(true);
        // A run that ended with failed rows must not read as a success.
        const long failed = CountFailedRows(fgToDo);
        if (failed == 0) {
            finishedPicture_ = kFinishedPicture;
            host.SetStatusPanelText(StatusPanelProgress, " 100" + host.Translate(" Percent Complete "));
        } else {
            finishedPicture_ = kFinishedWithFailuresPicture;
            host.SetStatusPanelText(StatusPanelProgress, " " + std::to_string(failed) + " " + host.Translate("of") +
                                                             " " + std::to_string(fgToDo.Rows() - 2) + " " +
                                                             host.Translate("Failed") + " ");
        }
        session_.host.SetProgressPicture(finishedPicture_);
    }
    if (!host.bRunning()) host.SetStatusPanelText(StatusPanelProgress, host.Translate("Pause"));
    return true;
}

bool RunLoop::bCheckToUpdateDirtyConversionItem() {
    if (bSchedularEnabled() || session_.host.bRunning()) return true;
    return OfferDirtyConversionItem();
}

bool RunLoop::OfferDirtyConversionItem() {
    const jobs::Grid& fgToDo = session_.fgToDo;
    const long row = fgToDo.Row();
    const bool onItem =
        fgToDo.TextMatrix(row, jobs::TaskColumnNumber) != "*" && fgToDo.TextMatrix(1, jobs::TaskColumnNumber) != "*";
    if (onItem && session_.host.bCurrentActionItemDirty()) {
        foundation::BoxAnswer answer = foundation::BoxAnswer::Yes;
        if (fgToDo.Rows() >= 4) {
            foundation::Host& host = session_.host;
            answer = host.ShowMessageBox(host.Translate("You've changed the current conversion item #") +
                                             std::to_string(row) + "\n\n" +
                                             host.Translate("Do you want to update your changes?"),
                                         host.Translate("Update Conversion Item"), foundation::BoxButtons::YesNoCancel,
                                         foundation::BoxIcon::Question);
        }
        if (answer == foundation::BoxAnswer::Cancel) return false;
        if (answer == foundation::BoxAnswer::Yes) return session_.host.ConversionJobUpdate();
    }
    session_.host.ClearCurrentActionItemDirty();
    return true;
}

bool RunLoop::bCheckToZeroConversionItems() {
    if (!session_.host.bMainWindowVisible() || bSchedularEnabled() || session_.host.bRunning()) return false;
    const long rows = session_.fgToDo.Rows();
    if (rows == 2) return !session_.host.AddFileToConvertGUI();
    if (rows == 3) ConversionJobRewind();
    return false;
}

std::int32_t RunLoop::PerformBlock(long lJobNumber, jobs::clsConversionOptions& item) {
    if (bInRun_) {
        item.lErr = kRunAlreadyGoing;
        item.sErr = session_.host.Translate(kRunAlreadyGoingText);
        return kRunAlreadyGoing;
    }
    bInRun_ = true;
    struct Done {
        bool& inRun;
        ~Done() { inRun = false; }
    } done{bInRun_};
    const platform::fileio::ListedFileRecord listedFiles;
    return RunBlock(lJobNumber, item);
}

std::int32_t RunLoop::RunBlock(long lJobNumber, jobs::clsConversionOptions& item) {
    item.sTargetFile = foundation::ExpandPathTokens(item.sTargetFile);
    item.sOriginalFile = foundation::ExpandPathTokens(item.sOriginalFile);
    item.sLogFile = foundation::ExpandPathTokens(item.sLogFile);
    item.sLogAsConversionJobFile = foundation::ExpandPathTokens(item.sLogAsConversionJobFile);
    item.sCurrentBatchJobFile = foundation::ExpandPathTokens(item.sCurrentBatchJobFile);
    std::string failure;
    try {
        if (Contains(item.sActionToDo, 'C')) return PerformBlockConversion(session_, lJobNumber, item);
        if (Contains(item.sActionToDo, 'S')) return PerformBlockSpecialized(session_, lJobNumber, item);
        return 0;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {}
    // Left to the face, a throw would end the window's program (nothing catches it in an event
    // handler); every face reports it as the row's failure instead, and the run ends there.
    item.lErr = kRunStoppedUnexpectedly;
    item.sErr = session_.host.Translate(kRunStoppedUnexpectedlyText) + (failure.empty() ? "" : ": " + failure);
    LogConversionError(session_, lJobNumber, item);
    return kStopTheRun;
}

void RunLoop::ConversionJobPause() {
    if (!session_.host.bPauseEnabled()) return;
    session_.host.SetRunning(false);
    // The run returns once the office has let go of the document in progress, or has been ended:
    // until then the window says so ("Pause" follows when it has returned).
    if (bInRun_) {
        session_.host.SetStatusPanelText(StatusPanelProgress, session_.host.Translate(kStoppingText) + "...");
    }
    if (bSchedularEnabled()) {
        session_.host.StopScheduler();
        session_.host.SetScheduleCaption("");
    }
    session_.host.UpdateMenuToolbar();
    session_.host.FocusJobGrid();
}

void RunLoop::ForgetResumePosition() {
    session_.lResumeFileIndex = 0;
    session_.lResumeRow = 0;
    session_.sResumeInput.clear();
    session_.lResumeResult = 0;
}

void RunLoop::ConversionJobRewind() {
    ForgetResumePosition();
    jobs::Grid& fgToDo = session_.fgToDo;
    bool& bIgnoreControlEvents = fgToDo.IgnoreControlEvents();
    bIgnoreControlEvents = true;
    {
        jobs::Grid::ResetScope oneRepaint(fgToDo);
        for (long row = fgToDo.Rows() - 1; row >= 1; --row) {
            if (!fgToDo.TextMatrix(row, jobs::TaskColumnPass).empty()) {
                fgToDo.SetTextMatrix(row, jobs::TaskColumnPass, "");
            }
        }
        if (fgToDo.Rows() > 1) fgToDo.SetRow(1);
    }
    bIgnoreControlEvents = false;
    jobs::SetUpLogGrid(session_.fgLog);
    session_.host.UpdateMenuToolbar();
    if (fgToDo.Rows() > 1) jobs::SelectWholeRow(fgToDo);
    session_.host.SetStatusPanelText(StatusPanelProgress, "");
    session_.host.SetTimer1Enabled(false);
    session_.host.SetProgressPicture(0);
    session_.host.SetProgressPanelEnabled(true);
}

void RunLoop::Timer1_Timer() {
    if (session_.host.bFrameMinimised()) {
        session_.host.FlashTaskbarButton();
    } else if (blinkCounter_ % 2 == 1) {
        session_.host.SetProgressPicture(finishedPicture_ != 0 ? finishedPicture_ : kFinishedPicture);
        session_.host.SetProgressPanelEnabled(true);
    } else {
        session_.host.SetProgressPicture(kBlinkPicture);
        session_.host.SetProgressPanelEnabled(false);
    }
    if (++blinkCounter_ == 4) {
        blinkCounter_ = 0;
        session_.host.SetProgressPanelEnabled(true);
        session_.host.SetTimer1Enabled(false);
    }
}

bool RunLoop::frmSched_RunTheJobEvent(const std::string& strTimerFile) {
    if (bInRun_) return false;
    // A job that did not load leaves the grid as it was: running that instead would be a wrong job.
    if (!session_.host.OpenJobFileUnattended(strTimerFile)) return false;
    ConversionJobRewind();
    return ConversionJobBegin();
}

void RunLoop::frmSched_DisplayTimeRemainingEvent(long lngDays, long lngHours, long lngMinutes, long lngSeconds) {
    session_.host.SetScheduleCaption(TimeRemainingCaption(lngDays, lngHours, lngMinutes, lngSeconds, session_.host));
}

void RunLoop::RestoreCaptionUnlessScheduled() {
    if (!bSchedularEnabled()) session_.host.SetScheduleCaption("");
}

bool RunLoop::bSchedularEnabled() const { return session_.host.IsSchedulerArmed(); }

bool RunLoop::bIsWordInstalled() {
    if (session_.bCommandLineMode) return false;
    return session_.Word().WordIsInstalled();
}

double RunLoop::dWordVersion() {
    if (session_.bCommandLineMode) return 12;
    return session_.Word().WordVersion();
}

bool RunLoop::bWordVersionAtLeast2007() { return dWordVersion() >= 12; }

}  // namespace engine

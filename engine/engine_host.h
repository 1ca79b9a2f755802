#pragma once
// What the engine asks of the face that runs it, declared once along one line: the one host
// (foundation::Host: message boxes, status panels, the run flag that "Pause" clears, the busy
// pointer, pending window events, the translator), the job window (jobs::JobWindow: the caption,
// menus, focus, pickers, the never-again notice, the item editor), and what the engine's steps and
// the run loop need of a main window (RunLoopWindow). A face implements RunLoopWindow once: the
// main window over its widgets; command-line runs, automation, the bench and tests pass a
// HeadlessEngineHost with what they need overridden. Nothing here may throw into the engine.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/host.h"
#include "jobs/job_ui.h"

namespace engine {

using foundation::StatusPanelCurrentFile;
using foundation::StatusPanelElapsed;
using foundation::StatusPanelIndex;
using foundation::StatusPanelJobNumber;
using foundation::StatusPanelProgress;

// The one window interface a face implements: what the engine's steps and the run loop ask of the
// main window, on top of the job window (jobs/job_ui.h) and the one host (foundation/host.h). Beyond
// those it adds the beep, the progress picture, the blink timer, the scheduler window and the item
// editor. Every member added here but the beep has the answer of a face without windows (the
// command line, the automation service), so such a face overrides only what it has.
class RunLoopWindow : public virtual jobs::JobWindow {
public:
    // Sounds the system beep; a host without a person stays silent.
    virtual void Beep() = 0;

    // The frame caption the scheduler shows while a schedule is armed (its countdown, "Job is
    // Running"); an empty caption ends it, and the caption the job gave the frame comes back (the
    // program's title where the host keeps none).
    virtual void SetScheduleCaption(const std::string& caption) {
        SetCaption(caption.empty() ? "'Loomfold'" : caption);
    }

    // The toolbar button "keyPause" is enabled (ConversionJobPause does nothing otherwise).
    virtual bool bPauseEnabled() const { return true; }
    // The main window is shown (False for command-line and automation runs).
    virtual bool bMainWindowVisible() const { return false; }

    // Panel 6's picture: 0 none, 9 the finished-run picture, 10 its blinking alternate, 11 the
    // picture of a run that ended with failed rows (images of ilEnabled); and whether the panel
    // shows enabled or greyed.
    virtual void SetProgressPicture(int /*image*/) {}
    virtual void SetProgressPanelEnabled(bool /*enabled*/) {}
    // Timer1 of the main window, which calls RunLoop::Timer1_Timer once a second while enabled.
    virtual void SetTimer1Enabled(bool /*enabled*/) {}
    virtual bool bFrameMinimised() const { return false; }
    // Flashes the frame's taskbar button once.
    virtual void FlashTaskbarButton() {}

    // The log file of the run in progress (a command line's /L), for lines beside the log grid; ""
    // where the log grid alone is the run's log.
    virtual std::string RunLogFile() const { return {}; }

    // The scheduler window's timer runs (bSchedularEnabled).
    virtual bool IsSchedulerArmed() const { return false; }
    // Disables the scheduler's timer and resets its window (ResetSchedulerForm).
    virtual void StopScheduler() {}

    // The item editor: bCurrentActionItemDirty (cleared through the job window), storing the edited
    // item into the current row (ConversionJobUpdate: True when stored), adding it as a new row
    // (AddFileToConvertGUI: True when added).
    virtual bool bCurrentActionItemDirty() const { return false; }
    virtual bool ConversionJobUpdate() { return true; }
    virtual bool AddFileToConvertGUI() { return false; }

    // Opens a job file into the job grid without asking to save the current one (the scheduler's
    // run; bAskToSaveZQWFileBeforeExit is cleared first). True when loaded.
    virtual bool OpenJobFileUnattended(const std::string& /*path*/) { return false; }
};

// No person, no window: see foundation::HeadlessHost and jobs::WindowlessJobWindow; the caption
// and the beep are dropped. A face without windows is one of these with what it has overridden.
class HeadlessEngineHost : public RunLoopWindow,
                           public jobs::WindowlessJobWindow,
                           public virtual foundation::HeadlessHost {
public:
    void SetCaption(const std::string&) override {}
    void Beep() override {}
    // Nobody to ask: a command line or the automation service drives it.
    bool IsCommandLineMode() const override { return true; }
};

// Milliseconds of a clock that never jumps, for run times (lTotalTimeStart and its differences).
inline std::int64_t TickCount() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A number as the status texts show it ("##0.0"): one decimal, no grouping.
inline std::string FormatOneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The seconds since startTick (a TickCount), as the elapsed-time panel shows them.
inline std::string ElapsedSecondsText(std::int64_t startTick) {
    return FormatOneDecimal(static_cast<double>(TickCount() - startTick) / 1000.0);
}

}  // namespace engine

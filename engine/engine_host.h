#pragma once
// What the engine asks of the window that runs it: status-bar panels, the caption, the run flag
// that "Pause" clears, the wait cursor, and (from foundation's host) message boxes and "let pending
// window events run". The main window implements it; command-line runs, automation and tests pass
// their own. Nothing here may throw into the engine.
#include <chrono>
#include <cstdint>
#include <string>

#include "foundation/utilities_host.h"

namespace engine {

// Panels of the frame's status bar that the engine writes.
enum StatusPanelIndex : int {
    StatusPanelJobNumber = 3,
    StatusPanelProgress = 6,
    StatusPanelCurrentFile = 8,  // the file in progress, or an error
    StatusPanelElapsed = 11,     // seconds since the run began
};

class EngineHost : public foundation::UserInterfaceHost {
public:
    // Shows text in the panel; a host without a status bar drops it.
    virtual void SetStatusPanelText(StatusPanelIndex panel, const std::string& text) = 0;

    // Sets the frame window's caption.
    virtual void SetCaption(const std::string& text) = 0;

    // bRunning: True while a run may go on; "Pause" clears it between two pending-event runs.
    virtual bool bRunning() const = 0;
    virtual void SetRunning(bool running) = 0;

    // Shows the wait cursor until RestoreCursor brings back the one shown before. Windowless hosts
    // have no cursor.
    virtual void ShowWaitCursor() {}
    virtual void RestoreCursor() {}
};

// Milliseconds of a clock that never jumps, for run times (lTotalTimeStart and its differences).
inline std::int64_t TickCount() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace engine

#pragma once
// What the engine asks of the face that runs it: the one host (message boxes, status panels, the
// run flag that "Pause" clears, the busy pointer, pending window events, the translator) and the
// frame's caption. The main window implements it; command-line runs, automation and tests pass
// their own, usually a HeadlessEngineHost with what they need overridden. Nothing here may throw
// into the engine.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/host.h"

namespace engine {

using foundation::StatusPanelCurrentFile;
using foundation::StatusPanelElapsed;
using foundation::StatusPanelIndex;
using foundation::StatusPanelJobNumber;
using foundation::StatusPanelProgress;

class EngineHost : public virtual foundation::Host {
public:
    // Sets the frame window's caption; a host without a frame drops it.
    virtual void SetCaption(const std::string& text) = 0;
    // Sounds the system beep; a host without a person stays silent.
    virtual void Beep() = 0;
};

// No person, no window: see foundation::HeadlessHost; the caption and the beep are dropped.
class HeadlessEngineHost : public EngineHost, public virtual foundation::HeadlessHost {
public:
    void SetCaption(const std::string&) override {}
    void Beep() override {}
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

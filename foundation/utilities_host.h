#pragma once
// What foundation asks of the windowed program: message boxes and "let pending window events run".
//
// The windowed program installs a host while a person can answer boxes. Command-line and
// automation runs, processes without a display, and tests run without one: a box's text then goes
// to stderr and pending events are nothing to run.
#include <string>

namespace foundation {

enum class MessageBoxIcon { None, Information };

class UserInterfaceHost {
public:
    virtual ~UserInterfaceHost() = default;
    // Shows text in a modal box with the program's title and an OK button; returns once it is closed.
    virtual void ShowMessageBox(const std::string& text, MessageBoxIcon icon) = 0;
    // Runs the window events that are waiting (repaints, a click on Pause).
    virtual void LetPendingEventsRun() = 0;
};

// Installs host (not owned; it must outlive its installation); nullptr removes it.
void SetUserInterfaceHost(UserInterfaceHost* host);

// Shows text through the host, or writes it and a line end to stderr when none is installed.
void ShowMessageBox(const std::string& text, MessageBoxIcon icon);

// Lets the host run pending window events; nothing without a host.
void LetPendingEventsRun();

}  // namespace foundation

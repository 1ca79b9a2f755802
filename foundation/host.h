#pragma once
// The one host: what the program's code asks of whatever face runs it. The windowed program
// implements it over its frame and widgets; the command line, the automation service and tests
// pass their own (a box with no person goes to the log or stderr and answers as documented below).
// `jobs/` and `engine/` extend it where they need more (pickers, the item editor, the caption).
//
// It is passed by reference to the code that needs it; nothing reaches a window through a global.
// Every call is made on the thread that owns the host (the program's main thread); no call throws.
#include <string>

namespace foundation {

// Panels of the frame window's status bar that the program's code writes.
enum StatusPanelIndex : int {
    StatusPanelJobNumber = 3,
    StatusPanelProgress = 6,
    StatusPanelCurrentFile = 8,  // the file in progress, or an error
    StatusPanelElapsed = 11,     // seconds since the run began
};

// One vocabulary for every message box of the program.
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxIcon { None, Information, Exclamation, Critical, Question };
enum class BoxAnswer { Ok, Cancel, Yes, No };

class Host {
public:
    virtual ~Host() = default;

    // Shows text in a modal box titled title ("" for the program's own title) and returns the
    // button chosen. A host without a person shows nothing a person must close and answers Ok to
    // Ok, Cancel to OkCancel and YesNoCancel, No to YesNo: a question nobody answered never
    // agrees to what it asks.
    virtual BoxAnswer ShowMessageBox(const std::string& text, const std::string& title, BoxButtons buttons,
                                     BoxIcon icon) = 0;

    // Shows text in a status-bar panel; a host without a status bar drops it.
    virtual void SetStatusPanelText(StatusPanelIndex panel, const std::string& text) = 0;

    // bRunning: True while a run (or a job-file load) may go on; "Pause" clears it, so long work
    // reads it after each LetPendingEventsRun.
    virtual bool bRunning() const = 0;
    virtual void SetRunning(bool running) = 0;

    // The busy pointer while busy is True; a windowless host has none.
    virtual void ShowBusyPointer(bool busy) = 0;

    // Runs the window events that are waiting (repaints, a click on Pause); nothing without a window.
    virtual void LetPendingEventsRun() = 0;

    // The text in the program's current language. Every face hands this to the process's
    // translator (foundation::Translate, foundation/translator.h); tests may put their own words in.
    virtual std::string Translate(const std::string& text) = 0;

    // True when a person can answer boxes (the windowed program); False for the command line,
    // the automation service and the scheduler's unattended runs.
    virtual bool HasPerson() const = 0;
};

// A host with no person and no window: boxes go to stderr as one line each and answer as above,
// panels are dropped, texts are translated by the process's translator. The command line and
// tests start from it and override what they need.
class HeadlessHost : public virtual Host {
public:
    BoxAnswer ShowMessageBox(const std::string& text, const std::string& title, BoxButtons buttons,
                             BoxIcon icon) override;
    void SetStatusPanelText(StatusPanelIndex, const std::string&) override {}
    bool bRunning() const override { return running_; }
    void SetRunning(bool running) override { running_ = running; }
    void ShowBusyPointer(bool) override {}
    void LetPendingEventsRun() override {}
    std::string Translate(const std::string& text) override;
    bool HasPerson() const override { return false; }

    // The answer a box without a person gives to buttons.
    static BoxAnswer UnattendedAnswer(BoxButtons buttons);

private:
    bool running_ = false;
};

}  // namespace foundation

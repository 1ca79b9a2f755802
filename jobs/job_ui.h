#pragma once
// What the job grid and the job-file commands ask of the main window beyond the one host
// (foundation/host.h: message boxes, status panels, the run flag, the busy pointer, pending window
// events, the translator): the never-again notice, file pickers, the caption, menus and the item
// editor, all in one interface (JobWindow). The windowed program implements it over its widgets;
// command-line and automation runs pass their own (boxes go to the log or stderr, no picker is
// ever shown); tests pass fakes with scripted answers.
//
// No call here may throw: an implementation reports trouble through its results.
#include <string>

#include "foundation/host.h"
#include "jobs/conversion_options.h"

namespace jobs {

using foundation::BoxAnswer;
using foundation::BoxButtons;
using foundation::BoxIcon;
using foundation::StatusPanelCurrentFile;
using foundation::StatusPanelElapsed;
using foundation::StatusPanelIndex;
using foundation::StatusPanelJobNumber;
using foundation::StatusPanelProgress;

// What the notice with "&Continue", "Ca&ncel" and "Never show this message again" hands back.
struct PromptWithDisableOptionAnswer {
    bool bClickedContinue = false;  // closed with "&Continue" (not "Ca&ncel" or Esc)
    bool bClickedCheckBox = false;  // "Never show this message again" was ticked when it closed
};

// The main window as the job commands, the job-file loader and item validation see it. Status
// panels, the busy pointer, the run flag (bRunning, which Pause clears), pending window events and
// every message box are the host's, so a test can script the answers.
class JobWindow : public virtual foundation::Host {
public:
    // ---- questions and pickers ----
    // Shows the notice window frmPromptWithDisableOption modally with caption and notice (both
    // already translated), its box unticked; a new window each time. Without a person: both False.
    virtual PromptWithDisableOptionAnswer PromptWithDisableOption(const std::string& caption,
                                                                  const std::string& notice) = 0;
    // The Open/Save pickers. filter is "description|pattern|..."; filterIndex selects the first
    // pair shown and receives the pair chosen, on success only. A title containing "Save" shows the
    // Save dialog, any other the Open dialog. Both return the chosen path, or "" when the user
    // cancels, the dialog fails or there is nobody to ask.
    virtual std::string PickFile(const std::string& title, const std::string& filter, int& filterIndex) = 0;
    // As PickFile, starting in the existing folder nearest to path.
    virtual std::string PickFileInFolder(const std::string& title, const std::string& filter, int& filterIndex,
                                         const std::string& path) = 0;

    // ---- caption, status bar, menus ----
    // The frame's caption; a face without a frame drops it.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void ClearStatusPanelPicture(StatusPanelIndex panel) = 0;
    // Enables and shows the menu items and toolbar buttons for the current state.
    virtual void UpdateMenuToolbar() = 0;
    // Recent job files: shows the "mruFileOpen" list in the File menu again, newest first.
    virtual void FillRecentJobMenu() = 0;

    // ---- run state ----
    // The "Pause" command: stops a run in progress.
    virtual void ConversionJobPause() = 0;
    // A run has not returned yet: until it has (after a Pause it first finishes or ends the file in
    // progress) it writes its pass marks and log rows into the grids. False where no run is held.
    virtual bool bRunInProgress() const { return false; }
    // bCommandLineMode: a command line drives the program (no questions, no recent list).
    virtual bool IsCommandLineMode() const = 0;

    // ---- editor and focus ----
    virtual void FocusJobGrid() = 0;
    // Selects the first tab of the window's tab strip.
    virtual void SelectFirstEditorTab() = 0;
    // The job grid's cell-entry handler: loads the current row into the editor panels.
    virtual void EnterJobGridCell() = 0;
    // bCurrentActionItemDirty: the editor panels hold changes not yet in a row.
    virtual void ClearCurrentActionItemDirty() = 0;
    // Adds the editor's current texts to their recent-item lists.
    virtual void UpdateMRUs() = 0;
};

// The job window of a face without a window (the command line, the automation service, a job
// loaded inside a run): nothing to show, focus, refresh or fill; "Pause" clears the run flag; a
// never-again notice nobody sees answers neither button and no picker is shown. The host's own
// members, the caption and the mode stay with the face.
class WindowlessJobWindow : public virtual JobWindow {
public:
    void ClearStatusPanelPicture(StatusPanelIndex) override {}
    void UpdateMenuToolbar() override {}
    void FillRecentJobMenu() override {}
    void ConversionJobPause() override { SetRunning(false); }
    void FocusJobGrid() override {}
    void SelectFirstEditorTab() override {}
    void EnterJobGridCell() override {}
    void ClearCurrentActionItemDirty() override {}
    void UpdateMRUs() override {}
    PromptWithDisableOptionAnswer PromptWithDisableOption(const std::string&, const std::string&) override {
        return {};
    }
    std::string PickFile(const std::string&, const std::string&, int&) override { return {}; }
    std::string PickFileInFolder(const std::string&, const std::string&, int&, const std::string&) override {
        return {};
    }
};

// The editor boxes that item validation trims, completes, repairs and points the user at.
enum class EditorBox {
    cbOriginalFile,             // Convert panel: input
    cbTargetFile,               // Convert panel: output
    cbOriginalFileSpecialized,  // Special panel: input
    cbTargetFileSpecialized,    // Special panel: output
    cbFindString,               // Special panel: find text
};

class JobEditorBoxes {
public:
    virtual ~JobEditorBoxes() = default;
    virtual std::string EditorBoxText(EditorBox box) const = 0;
    virtual void SetEditorBoxText(EditorBox box, const std::string& text) = 0;
    // Gives the box the focus and selects its whole text; nothing when the box is not visible.
    virtual void FocusEditorBox(EditorBox box) = 0;
};

// The item editor: builds an item from the panels and validates it.
class JobItemEditor {
public:
    virtual ~JobItemEditor() = default;
    // Fills item (a new one) from the editor panels.
    virtual void GetConversionOptionsFromGUI(clsConversionOptions& item) = 0;
    // Checks and completes the item; sets and returns item.lErr (0 valid).
    virtual long ValidateConversionOptions(clsConversionOptions& item) = 0;
    // Tells the user what item.lErr means, possibly repairing the item; true when the item may go
    // on anyway.
    virtual bool ReportValidationErrorGUI(clsConversionOptions& item) = 0;
};

}  // namespace jobs

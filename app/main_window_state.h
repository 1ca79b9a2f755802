#pragma once
// The main window as command-line and automation runs use it: never shown, it holds the run state
// (engine::Workbench: settings, grids, hidden controls, session, run loop) over a host without a
// person. Boxes the engine or the job loader would show go to the run's log file, or to stderr
// while there is none.
//
// One per process, loaded by the first command line that reaches the parser's window step and kept
// until the process ends. One thread: the program's main thread. Nothing here throws.
#include <memory>
#include <string>

#include "engine/engine_host.h"
#include "engine/workbench.h"
#include "foundation/main_settings.h"

namespace app {

// The host of windowless runs, also the job loader's window: a box's text becomes a
// line of the run's log file when it has one, else a line on stderr, and it answers as a box
// without a person does.
class CommandLineHost final : public engine::HeadlessEngineHost {
public:
    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon icon) override;
    // The log file of the run in progress; "" for none.
    std::string sLogFile;
    std::string RunLogFile() const override { return sLogFile; }

    // jobs::JobWindow
    void SetCaption(const std::string&) override {}
    bool IsCommandLineMode() const override;
};

class HiddenMainWindow : private foundation::MainSettingsEditor {
public:
    // Loads the window: the rasteriser is initialised and both grids are set up. The settings are
    // not read yet (ReadIniFile).
    HiddenMainWindow();
    ~HiddenMainWindow() override;
    HiddenMainWindow(const HiddenMainWindow&) = delete;
    HiddenMainWindow& operator=(const HiddenMainWindow&) = delete;

    // Reads the main window's settings from sIniFile (the recent lists and column widths only
    // outside command-line mode) and the extra Word save formats of the same file.
    void ReadIniFile();
    // Opens a job file into the job grid (path tokens expanded) and empties the log grid. False
    // when the file is missing or could not be read whole.
    bool ConversionJobOpen(const std::string& path);
    // Empties the log grid.
    void ClearLog();
    // Keeps the session's modes in step with the program's flags.
    void SyncModes();

    CommandLineHost host;
    // The run state: settings, both grids, the hidden controls (Quillfast1, the one the Word method
    // /M1 converts through, among them; its office starts only when a question needs it), the
    // session and the run loop.
    engine::Workbench workbench{host};

private:
    // foundation::MainSettingsEditor: the hidden window has no editor controls to restore; of the
    // check boxes it keeps the append's two, which the runs' appends read.
    int ListIndex(foundation::SettingsCombo) const override { return -1; }
    int ListCount(foundation::SettingsCombo) const override { return 0; }
    void SetListIndex(foundation::SettingsCombo, int) override {}
    int CheckBoxValue(foundation::SettingsCheckBox box) const override;
    void SetCheckBoxValue(foundation::SettingsCheckBox box, int value) override;
    std::string WaitTimeText() const override { return {}; }
    void SetWaitTimeText(const std::string&) override {}
    long ColumnWidth(foundation::SettingsGrid, int) const override { return 0; }
    void SetColumnWidth(foundation::SettingsGrid, int, long) override {}
    void ShowRecentList(foundation::RecentList, const foundation::clsMRU&) override {}
    void RefreshConvertOptionsGUI() override {}
    void SetIgnoreControlEvents(bool ignore) override;
    void EnableBeginConversionJob() override {}
    void MaximizeWindow() override {}
};

// The process's hidden main window, loaded on first use.
HiddenMainWindow& MainWindow();
// True once MainWindow() has loaded it.
bool IsMainWindowLoaded();
// Unloads it and stops the office its controls used: the program calls it before it ends.
void UnloadMainWindow();

}  // namespace app

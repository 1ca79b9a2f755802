/*
 * Holds the hidden main window whose workbench command-line and automation runs drive without
 * showing anything, and the host that turns message boxes into log or stderr lines. MainWindow
 * makes the single instance on first use, and UnloadMainWindow stops its offices, frees it and
 * then stops the shared office. Instance touches the shared office before the static pointer, so
 * that office is released after the window.
 */
#include "app/main_window_state.h"

#include <cstdio>

#include "app/program_state.h"
#include "engine/render_ahead.h"
#include "foundation/folders.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "jobs/job_commands.h"
#include "jobs/job_files.h"
#include "jobs/type_catalogues.h"
#include "platform/office/office.h"
#include "wordctl/hosted_word.h"

namespace app {

// No box is shown: the line goes to the log when sLogFile is set, otherwise escaped to stderr, and
// UnattendedAnswer picks the reply for the given buttons.
foundation::BoxAnswer CommandLineHost::ShowMessageBox(const std::string& text, const std::string& title,
                                                      foundation::BoxButtons buttons, foundation::BoxIcon) {
    // A title "Convert" and text "Done" give "Convert: Done"; an empty title leaves the text
    // alone.
    const std::string line = title.empty() ? text : title + ": " + text;
    if (!sLogFile.empty()) {
        foundation::LogMessage(*this, line, sLogFile, false);
    } else {
        std::fprintf(stderr, "%s\n", foundation::EscapeControlCharacters(line).c_str());
    }
    return UnattendedAnswer(buttons);
}

// Both grids take the translator's CJK flag before they are set up, and the modes are synced last
// from the program's flags.
HiddenMainWindow::HiddenMainWindow() {
    workbench.StartRasteriser();
    workbench.fgToDo.bCJKLanguage = foundation::bCJKLanguage;
    workbench.fgLog.bCJKLanguage = foundation::bCJKLanguage;
    workbench.SetUpGrids();
    workbench.HostQuillfast1(wordctl::CreateHostedQuillfast1());
    SyncModes();
}

HiddenMainWindow::~HiddenMainWindow() = default;

void HiddenMainWindow::SyncModes() { workbench.SetModes(bCommandLineMode, bAutomationMode); }

void HiddenMainWindow::ReadIniFile() {
    workbench.settings.ReadIniFile(sIniFile, bCommandLineMode, *this);
    jobs::LoadAdditionalFilesConversionTypes(sIniFile);
}

// The log grid is reset first, so a missing job file still leaves an empty log; true only when the
// file reads as Loaded.
bool HiddenMainWindow::ConversionJobOpen(const std::string& path) {
    jobs::SetUpLogGrid(workbench.fgLog);
    const std::string expanded = foundation::ExpandPathTokens(path);
    if (!foundation::IsExistingFile(expanded)) {
        host.ShowMessageBox(expanded + " " + foundation::Translate(jobs::kDoesNotExist), "", foundation::BoxButtons::Ok,
                            foundation::BoxIcon::Exclamation);
        return false;
    }
    return jobs::ReadJobFileIntoGrid(expanded, 1, workbench.fgToDo, host) == jobs::JobFileLoad::Loaded;
}

void HiddenMainWindow::ClearLog() { jobs::SetUpLogGrid(workbench.fgLog); }

bool CommandLineHost::IsCommandLineMode() const { return bCommandLineMode; }

void HiddenMainWindow::SetIgnoreControlEvents(bool ignore) { workbench.bIgnoreControlEvents = ignore; }

int HiddenMainWindow::CheckBoxValue(foundation::SettingsCheckBox box) const {
    return workbench.session.AppendCheckBoxValue(box);
}

void HiddenMainWindow::SetCheckBoxValue(foundation::SettingsCheckBox box, int value) {
    workbench.session.SetAppendCheckBox(box, value);
}

namespace {
std::unique_ptr<HiddenMainWindow>& Instance() {
    // The office the hidden controls use must outlive them: made first, it is released last.
    platform::office::SharedOffice();
    static std::unique_ptr<HiddenMainWindow> window;
    return window;
}
}  // namespace

// Made on the first call; later calls return the same window until UnloadMainWindow frees it.
HiddenMainWindow& MainWindow() {
    auto& window = Instance();
    if (!window) window = std::make_unique<HiddenMainWindow>();
    return *window;
}

bool IsMainWindowLoaded() { return Instance() != nullptr; }

// With no window loaded, only the shared office is stopped.
void UnloadMainWindow() {
    if (Instance()) {
        engine::StopOffices(Instance()->workbench.session);
        Instance().reset();
    }
    // The windowed program has no hidden window, yet its main office is this one too. Its
    // connection is closed while the UNO runtime is still whole; left to the exit, its reader
    // thread would run on into the runtime's freed statics.
    platform::office::SharedOffice().Stop();
}

}  // namespace app

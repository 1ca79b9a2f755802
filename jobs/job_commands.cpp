#include "jobs/job_commands.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "foundation/folders.h"
#include "foundation/settings_location.h"
#include "foundation/utilities.h"
#include "platform/text/ascii_case.h"

namespace jobs {

namespace {
constexpr int kCsidlAppData = 26;
constexpr int kCtrlMask = 2;
constexpr int kKeyU = 85;
constexpr int kKeyD = 68;
constexpr const char* kJobFilter = "Conversion Job (*.ZQW)|*.ZQW";
}  // namespace

ConversionJobCommands::ConversionJobCommands(const Parts& parts) : p_(parts) {}

void ConversionJobCommands::ShowMessage(const std::string& text) {
    p_.window.ShowMessageBox(text, "", BoxButtons::Ok, BoxIcon::None);
}

void ConversionJobCommands::ShowDoesNotExist(const std::string& path) {
    ShowMessage(path + " " + Translate(kDoesNotExist));
}

void ConversionJobCommands::ShowLeftOut(const std::vector<std::string>& leftOut) {
    // One box for them all; each item on a line of its own, its line breaks shown, not made.
    std::string text;
    for (const std::string& input : leftOut) {
        text += (text.empty() ? "" : "\r\n") + foundation::EscapeControlCharacters(LeftOutOfJobFileText(input));
    }
    if (!text.empty()) ShowMessage(text);
}

bool ConversionJobCommands::RefusePartOfLongJob() {
    if (!IsPartOfLongJob(p_.fgToDo)) return false;
    ShowMessage(Translate(kPartOfLongJob));
    return true;
}

bool ConversionJobCommands::WriteJob(const std::string& path) {
    // Saving an empty job stores the edited item rather than nothing.
    if (p_.fgToDo.Rows() <= 2 && !AddFileToConvertGUI()) return false;
    std::vector<std::string> leftOut;
    const JobFileWrite written = WriteJobGridToFile(path, p_.fgToDo, &leftOut);
    ShowLeftOut(leftOut);
    switch (written) {
        case JobFileWrite::Written: return true;
        case JobFileWrite::RefusedPartOfLongJob: ShowMessage(Translate(kPartOfLongJob)); return false;
        case JobFileWrite::Failed: break;
    }
    ShowMessage(Translate(kUnableToCreateFile));
    return false;
}

bool ConversionJobCommands::ConversionJobOpen(std::string sFile) {
    if (!sFile.empty()) {
        sFile = foundation::ExpandPathTokens(sFile);
        if (!foundation::IsExistingFile(sFile)) {
            ShowDoesNotExist(sFile);
            return false;
        }
    }
    if (!CheckToSaveFileBeforeErasing()) return false;
    if (p_.window.bRunning()) {
        p_.window.ConversionJobPause();
        // A run still finishing its file says it is stopping until it has returned.
        if (!p_.window.bRunInProgress()) {
            p_.window.ClearStatusPanelPicture(StatusPanelProgress);
            p_.window.SetStatusPanelText(StatusPanelProgress, "");
        }
    }
    if (sFile.empty()) {
        const std::string title = Translate("Open Conversion Job");
        const std::string filter = Translate(kJobFilter);
        int filterIndex = 1;
        if (!bOpenDialogShown_) {
            const std::string start = foundation::GetSpecialFolderByCsidl(kCsidlAppData) + "/Brimwell, Inc/Loomfold/";
            sFile = p_.window.PickFileInFolder(title, filter, filterIndex, start);
        } else if (!IsUntitled()) {
            sFile = p_.window.PickFileInFolder(title, filter, filterIndex, sConversionJobFile);
        } else {
            sFile = p_.window.PickFile(title, filter, filterIndex);
        }
        bOpenDialogShown_ = true;
        // A cancelled dialog changes nothing: the job keeps its file, so a later save or close
        // still knows where it belongs.
        if (sFile.empty()) return false;
    }
    // The paused run still writes the pass mark and log rows of the file it finishes into the
    // grids: the job it ran stays there until the run has returned, and this one follows then.
    if (p_.window.bRunInProgress()) {
        jobChosenDuringRun_ = sFile;
        return false;
    }
    return LoadJob(sFile);
}

bool ConversionJobCommands::OpenJobChosenDuringRun() {
    if (jobChosenDuringRun_.empty() || p_.window.bRunInProgress()) return false;
    return LoadJob(std::exchange(jobChosenDuringRun_, {}));
}

bool ConversionJobCommands::LoadJob(const std::string& sFile) {
    const JobFileLoad load = ReadJobFileIntoGrid(sFile, 1, p_.fgToDo, p_.window);
    if (load == JobFileLoad::Missing) {
        ShowDoesNotExist(sFile);
        return false;
    }
    // A job only partly read must not carry the file's name: saving it would overwrite the whole
    // file with the part.
    const bool whole = load == JobFileLoad::Loaded;
    sConversionJobFile = whole ? sFile : "*";
    SetUpLogGrid(p_.fgLog);
    p_.window.UpdateMenuToolbar();
    p_.fgToDo.SetRow(1);
    p_.window.ClearCurrentActionItemDirty();
    if (!p_.window.IsCommandLineMode()) {
        SelectWholeRow(p_.fgToDo);
        if (whole) {
            p_.mruFileOpen.AddUniqueItemToCollection(sFile);
            p_.window.FillRecentJobMenu();
            p_.window.SetCaption(foundation::GetFileNameOfPath(sFile));
        } else {
            p_.window.SetCaption("*");
        }
    }
    bAskToSaveZQWFileBeforeExit = false;
    return whole;
}

bool ConversionJobCommands::ConversionJobSave() {
    if (IsUntitled()) return ConversionJobSaveAs();
    if (RefusePartOfLongJob() || !WriteJob(sConversionJobFile)) return false;
    bAskToSaveZQWFileBeforeExit = false;
    return true;
}

std::string ConversionJobCommands::PickJobFileToSave(const std::string& title, const std::string& filter,
                                                     const std::string& startPath) {
    for (;;) {
        int filterIndex = 1;
        std::string chosen = startPath.size() < 2 ? p_.window.PickFile(title, filter, filterIndex)
                                                  : p_.window.PickFileInFolder(title, filter, filterIndex, startPath);
        if (chosen.empty()) return chosen;
        // Open lists only .ZQW files: a name typed without that extension is a job all the same,
        // also one holding a dot of its own ("report.v2").
        if (platform::text::AsciiLower(std::filesystem::path(chosen).extension().string()) != ".zqw") chosen += ".ZQW";
        if (!foundation::IsExistingFile(chosen)) return chosen;
        const BoxAnswer replace =
            p_.window.ShowMessageBox(std::filesystem::path(chosen).filename().string() + Translate(" already exists.") +
                                         "\n" + Translate("Do you want to replace it?"),
                                     title, BoxButtons::YesNo, BoxIcon::Exclamation);
        if (replace == BoxAnswer::Yes) return chosen;
    }
}

bool ConversionJobCommands::ConversionJobSaveAs() {
    if (RefusePartOfLongJob()) return false;
    const std::string chosen =
        PickJobFileToSave(Translate("Save Conversion Job As"), Translate(kJobFilter), sConversionJobFile);
    if (chosen.empty()) return false;
    if (!foundation::IsFolderWriteable(chosen)) {
        ShowMessage(Translate(kUnableToCreateFile));
        return false;
    }
    if (!WriteJob(chosen)) return false;
    sConversionJobFile = chosen;
    p_.window.SetCaption(foundation::GetFileNameOfPath(chosen));
    p_.mruFileOpen.AddUniqueItemToCollection(chosen);
    p_.window.FillRecentJobMenu();
    bAskToSaveZQWFileBeforeExit = false;
    return true;
}

bool ConversionJobCommands::ConversionJobNew() {
    if (!CheckToSaveFileBeforeErasing()) return false;
    bAskToSaveZQWFileBeforeExit = false;
    SetUpToDoGrid(p_.fgToDo);
    SetUpLogGrid(p_.fgLog);
    sConversionJobFile = "*";
    p_.window.SetCaption("*");
    p_.window.UpdateMenuToolbar();
    return true;
}

bool ConversionJobCommands::ConversionJobSaveLogAs() {
    const std::string path = PickJobFileToSave(Translate("Save"), Translate("Loomfold (*.ZQW)|*.ZQW"), "");
    if (path.empty()) return false;
    std::vector<std::string> leftOut;
    const JobFileWrite written = WriteLogGridAsJobFile(path, p_.fgLog, &leftOut);
    ShowLeftOut(leftOut);
    if (written == JobFileWrite::Written) return true;
    ShowMessage(Translate(kUnableToCreateFile));
    return false;
}

bool ConversionJobCommands::CheckToSaveFileBeforeErasing() {
    if (p_.window.IsCommandLineMode() || !bAskToSaveZQWFileBeforeExit) return true;
    if (IsUntitled() && p_.fgToDo.Rows() - 2 <= 1) return true;
    // Cancel (Escape, the close box) keeps the job and stops the command that asked: with Yes and
    // No alone, a key meant to back out would throw the changes away.
    const BoxAnswer answer = p_.window.ShowMessageBox(Translate("Save Conversion Job") + "?", Translate("Save"),
                                                      BoxButtons::YesNoCancel, BoxIcon::None);
    if (answer == BoxAnswer::Cancel) return false;
    return answer != BoxAnswer::Yes || ConversionJobSave();
}

bool ConversionJobCommands::AddFileToConvertGUI() {
    std::string description;
    try {
        clsConversionOptions item;
        p_.editor.GetConversionOptionsFromGUI(item);
        // A panel that makes no item says why in sErr; there is nothing to validate.
        if (!item.sErr.empty()) return RefuseToAdd(item.sErr);
        p_.editor.ValidateConversionOptions(item);
        if (item.lErr != 0 && !p_.editor.ReportValidationErrorGUI(item) && item.lErr != 0) return false;
        switch (AddItemToGrid(item, p_.fgToDo)) {
            case AddItemResult::Added:
                // Only a row that was added changes the job: a refused item would otherwise ask to
                // save a job nobody changed.
                bAskToSaveZQWFileBeforeExit = true;
                p_.window.ClearCurrentActionItemDirty();
                p_.window.FocusJobGrid();
                p_.window.UpdateMRUs();
                p_.window.UpdateMenuToolbar();
                p_.window.SelectFirstEditorTab();
                return true;
            case AddItemResult::RefusedCellText: description = Translate(kItemTextHoldsLineBreak); break;
            case AddItemResult::RefusedPlaceholderLike: description = Translate(kItemReadsAsPlaceholder); break;
            case AddItemResult::RefusedRowTooLong: description = Translate(kItemRowTooLong); break;
        }
    } catch (const std::exception& e) {
        description = e.what();
    }
    return RefuseToAdd(description);
}

bool ConversionJobCommands::RefuseToAdd(const std::string& description) {
    p_.window.SelectFirstEditorTab();
    p_.window.ShowMessageBox(Translate("AddFileToConvertGUIErr: Unable to add") + "\r\r" + description,
                             Translate("Error"), BoxButtons::Ok, BoxIcon::Information);
    return false;
}

void ConversionJobCommands::RemoveActionItem() {
    bAskToSaveZQWFileBeforeExit = true;
    Grid& grid = p_.fgToDo;
    if (!IsJobGridSetUp(grid)) {
        SetUpToDoGrid(grid);
        return;
    }
    if (grid.Row() == 1 && grid.Rows() == 2) return;
    if (grid.TextMatrix(grid.Row(), TaskColumnNumber) != "*") RemoveAllFilesWithJobNumber(grid, grid.Row());
    p_.window.EnterJobGridCell();
}

void ConversionJobCommands::MoveJobRow(JobRowMove move) {
    Grid& grid = p_.fgToDo;
    long target = 1;
    switch (move) {
        case JobRowMove::Up: target = grid.RowSel() - 1; break;
        case JobRowMove::Down: target = grid.RowSel() + 1; break;
        case JobRowMove::First: target = 1; break;
        case JobRowMove::Last: target = grid.Rows() - 2; break;
    }
    grid.IgnoreControlEvents() = true;
    if (MoveGridRow(grid, target)) {
        p_.window.FocusJobGrid();
        p_.window.UpdateMenuToolbar();
        bAskToSaveZQWFileBeforeExit = true;
    }
    grid.IgnoreControlEvents() = false;
}

void ConversionJobCommands::JobGridKeyUp(int keyCode, int shift) {
    if (shift != kCtrlMask) return;
    if (keyCode == kKeyU) MoveJobRow(JobRowMove::Up);
    if (keyCode == kKeyD) MoveJobRow(JobRowMove::Down);
}

void ConversionJobCommands::mnuMRU_Click(int index) {
    const std::string path = p_.mruFileOpen.Item(p_.mruFileOpen.Count() - index + 1);
    if (foundation::IsExistingFile(path)) {
        ConversionJobOpen(path);
    } else {
        ShowDoesNotExist(path);
    }
}

}  // namespace jobs

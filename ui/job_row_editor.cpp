/*
 * Ties the item editor's panels to the job grid's current row. Entering a task row loads it into
 * the Convert or Special panel, and shown_ keeps that row's item texts. An update first checks
 * that the current row is still that item, then validates the panels and writes them into the row.
 * A successful write adopts the row as shown again. The grid and button handlers forward to hooks
 * the window sets, so each hook is tested before it is called.
 */
#include "ui/job_row_editor.h"

#include <exception>

#include "jobs/editor_mapping.h"
#include "jobs/job_commands.h"

namespace ui {

namespace {

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The same refusals as adding a row: a cell text that would shift cells or split the row, a row
// that would read back as the placeholder or not read back whole. The refusal's text, "" for a row
// that may be stored.
std::string UnstorableRowText(const jobs::JobRowCells& cells, foundation::Host& host) {
    // Each cell counts its bytes plus one separator; for cells of 3 and 4 bytes the sum is 9.
    std::size_t length = 0;
    for (const std::string& cell : cells) {
        // The first cell that fails stops the check, so only one refusal is reported.
        if (!jobs::FitsInJobCell(cell)) return host.Translate(jobs::kItemTextHoldsLineBreak);
        length += cell.size() + 1;
    }
    if (length + 20 > jobs::kMaxJobLineBytes) return host.Translate(jobs::kItemRowTooLong);
    // The options and letters cells are joined with tabs and a trailing "1", and that line is
    // tested as the job file would read it back.
    if (jobs::ReadsAsPlaceholderLine(cells[jobs::TaskColumnOptions] + "\t" + cells[jobs::TaskColumnLetters] + "\t1")) {
        return host.Translate(jobs::kItemReadsAsPlaceholder);
    }
    return {};
}

// The row's texts that make its item: its number and pass mark change as rows move and runs pass.
jobs::JobRowCells ItemCells(const jobs::Grid& grid, long row) {
    // Number and pass cells stay default-constructed, so a row that only moved or was run still
    // compares equal to the item shown.
    jobs::JobRowCells cells;
    for (int col = 0; col < jobs::kJobGridColumns; ++col) {
        if (col != jobs::TaskColumnNumber && col != jobs::TaskColumnPass) cells[col] = grid.TextMatrix(row, col);
    }
    return cells;
}

}  // namespace

JobRowEditor::JobRowEditor(ItemEditor& editor, jobs::Grid& fgToDo, jobs::Grid& fgLog, bool& bAskToSaveZQWFileBeforeExit)
    : editor_(editor),
      context_(editor.Context()),
      fgToDo_(fgToDo),
      fgLog_(fgLog),
      bAskToSaveZQWFileBeforeExit_(bAskToSaveZQWFileBeforeExit) {
    // The panel's hook captures this, so the panel must not call it after this editor is gone.
    editor_.convertPanel->conversionJobUpdate = [this] { return ConversionJobUpdate(); };
}

bool JobRowEditor::ConversionJobUpdate() {
    // Writing into the placeholder would turn it into a task with no number that a saved job
    // carries as a phantom row; the edit stays in the editor, still marked changed.
    if (!jobs::IsTaskRow(fgToDo_, fgToDo_.Row())) return false;
    // The panels hold another row's item (or none): writing them here would replace this row with
    // an item the user never loaded into it.
    if (!ShowsCurrentRow()) return false;
    // This is set before validation, so a refused or failed update still marks the job changed.
    bAskToSaveZQWFileBeforeExit_ = true;
    std::string refusal;
    // Any std::exception from reading, validating or writing becomes the refusal text and is shown
    // in the box.
    try {
        jobs::clsConversionOptions item;
        editor_.GetConversionOptionsFromGUI(item);
        if (!item.sErr.empty()) {
            refusal = item.sErr;
        } else {
            editor_.ValidateConversionOptions(item);
            // A validation error ends with False and no box, unless ReportValidationErrorGUI
            // returns true, in which case the write goes ahead.
            if (item.lErr != 0 && !editor_.ReportValidationErrorGUI(item) && item.lErr != 0) return false;
            // 'C' is tested first, so an action holding both letters writes the Convert panel. An
            // action with neither writes nothing yet counts as success and clears the dirty flag.
            if (Contains(item.sActionToDo, 'C')) {
                refusal = UpdateGridFromGUI_ConversionItem();
            } else if (Contains(item.sActionToDo, 'S')) {
                refusal = UpdateGridFromGUI_SpecializedItem();
            }
        }
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    if (!refusal.empty()) {
        context_.window.ShowMessageBox(context_.Translate("ConversionJobUpdate: Unable to update") + "\r\r" + refusal,
                                       context_.Translate("Error"), foundation::BoxButtons::Ok,
                                       foundation::BoxIcon::Information);
        return false;
    }
    // Cleared only after a write or a no-op success, so a refused edit stays pending for the
    // leave-row offer.
    context_.bCurrentActionItemDirty = false;
    if (context_.updateMenuToolbar) context_.updateMenuToolbar();
    return true;
}

std::string JobRowEditor::UpdateGridFromGUI_ConversionItem() {
    if (focusJobGrid) focusJobGrid();
    const jobs::PanelRow row = jobs::ConversionRowCells(editor_.convertPanel->Values(), context_.settings);
    // Every refusal returns before WriteRowCells, so the row keeps its old texts.
    if (!row.sErr.empty()) return row.sErr;
    if (std::string refusal = UnstorableRowText(row.cells, context_.window); !refusal.empty()) return refusal;
    jobs::WriteRowCells(fgToDo_, fgToDo_.Row(), row.cells);
    // Without this, shown_ would still hold the old texts, the next update would be refused and
    // ShowCurrentRow would reload the row.
    AdoptCurrentRow();
    editor_.UpdateMRUs();
    return {};
}

std::string JobRowEditor::UpdateGridFromGUI_SpecializedItem() {
    if (focusJobGrid) focusJobGrid();
    // Same steps as the Convert write, built from the Special panel's values.
    const jobs::PanelRow row = jobs::SpecializedRowCells(editor_.specialPanel->Values(), context_.settings);
    if (!row.sErr.empty()) return row.sErr;
    if (std::string refusal = UnstorableRowText(row.cells, context_.window); !refusal.empty()) return refusal;
    jobs::WriteRowCells(fgToDo_, fgToDo_.Row(), row.cells);
    AdoptCurrentRow();
    editor_.UpdateMRUs();
    return {};
}

void JobRowEditor::UpdateGUI_ConversionItemViaCellContents() {
    jobs::clsConversionOptions rowItem;
    // An unreadable row leaves panels, settings and shown_ untouched.
    if (!jobs::GetConversionOptionsFromGridRow(rowItem, fgToDo_.Row(), fgToDo_)) return;
    // This stays set while the panel is filled, so panel change events and re-entry of
    // fgToDo_EnterCell are ignored.
    context_.bIgnoreControlEvents = true;
    editor_.ShowAction(0);
    context_.settings.sActionToDo = "C";
    const jobs::LoadedConversionRow loaded = jobs::ConversionRowToPanel(rowItem);
    context_.settings.sImageConversionOptions = loaded.sImageConversionOptions;
    context_.settings.bUserMSWordToConvert = loaded.bUserMSWordToConvert;
    // The conversion method follows the row's Word flag; no other method is set here.
    context_.settings.lConversionMethod =
        loaded.bUserMSWordToConvert ? jobs::ConversionMethodWord : jobs::ConversionMethodTextControl;
    editor_.convertPanel->ShowRow(loaded.panel);
    context_.bIgnoreControlEvents = false;
    // Adopt and clear the dirty flag only after the events are live again: the panels now hold
    // this row unchanged.
    AdoptCurrentRow();
    context_.bCurrentActionItemDirty = false;
}

void JobRowEditor::UpdateGUI_SpecializedToDOItemViaCellContents() {
    jobs::clsConversionOptions rowItem;
    const long row = fgToDo_.Row();
    if (!jobs::GetConversionOptionsFromGridRow(rowItem, row, fgToDo_)) return;
    context_.bIgnoreControlEvents = true;
    editor_.ShowAction(1);
    context_.settings.sActionToDo = "S";
    editor_.specialPanel->ShowRow(
        jobs::SpecializedRowToPanel(rowItem, fgToDo_.TextMatrix(row, jobs::TaskColumnLetters)));
    context_.bIgnoreControlEvents = false;
    AdoptCurrentRow();
    context_.bCurrentActionItemDirty = false;
}

bool JobRowEditor::ShowsCurrentRow() const {
    const long row = fgToDo_.Row();
    // With nothing shown yet (shown_ empty) this is false, so the first load always happens.
    return jobs::IsTaskRow(fgToDo_, row) && shown_ && *shown_ == ItemCells(fgToDo_, row);
}

void JobRowEditor::AdoptCurrentRow() {
    // On the header or placeholder shown_ keeps its previous item rather than being cleared.
    if (jobs::IsTaskRow(fgToDo_, fgToDo_.Row())) shown_ = ItemCells(fgToDo_, fgToDo_.Row());
}

void JobRowEditor::ShowCurrentRow() {
    // The load refreshes the command state, which asks again: one load at a time.
    if (showingCurrentRow_ || context_.window.bRunning() || context_.bIgnoreControlEvents) return;
    // Only a task row that differs from shown_ is loaded; an unchanged row keeps any pending edit
    // in the panels.
    if (!jobs::IsTaskRow(fgToDo_, fgToDo_.Row()) || ShowsCurrentRow()) return;
    showingCurrentRow_ = true;
    fgToDo_EnterCell();
    showingCurrentRow_ = false;
}

void JobRowEditor::fgToDo_EnterCell() {
    if (context_.window.bRunning() || context_.bIgnoreControlEvents) return;
    jobs::SelectWholeRow(fgToDo_);
    const long row = fgToDo_.Row();
    // Rows 1 to Rows()-2 with a number are loaded. In a 5-row grid that is rows 1 to 3: row 0 is
    // the header and row 4 is the placeholder.
    if (!fgToDo_.TextMatrix(row, jobs::TaskColumnNumber).empty() && row >= 1 && row <= fgToDo_.Rows() - 2) {
        const std::string& action = fgToDo_.TextMatrix(row, jobs::TaskColumnAction);
        if (Contains(action, 'C')) {
            UpdateGUI_ConversionItemViaCellContents();
        } else if (Contains(action, 'S')) {
            UpdateGUI_SpecializedToDOItemViaCellContents();
        }
    }
    // Refreshes the toolbar even when nothing was loaded, so the command state follows the new
    // row.
    if (context_.updateMenuToolbar) context_.updateMenuToolbar();
    jobs::SelectWholeRow(fgToDo_);
}

bool JobRowEditor::fgToDo_ChangeRow(long row) {
    // Re-entering the same row neither offers the edit nor reloads.
    if (row == fgToDo_.Row()) return true;
    // Leaving runs while the old row is still current, because the offer writes into the current
    // row.
    if (!fgToDo_LeaveCell()) return false;
    fgToDo_.SetRow(row);
    fgToDo_EnterCell();
    return true;
}

bool JobRowEditor::fgToDo_LeaveCell() {
    if (context_.window.bRunning() || context_.bIgnoreControlEvents) return true;
    // With no hook set, leaving is always allowed.
    return !checkToUpdateDirtyConversionItem || checkToUpdateDirtyConversionItem();
}

// Opens the Convert panel's advanced options whatever the row's action is.
void JobRowEditor::fgToDo_DblClick() { editor_.convertPanel->cmdAdvancedOptions_Click(); }

void JobRowEditor::fgToDo_KeyUp(int keyCode, int shift) {
    if (jobGridKeyUp) jobGridKeyUp(keyCode, shift);
}

void JobRowEditor::fgToDo_MouseDown(bool rightButton) {
    if (focusJobGrid) focusJobGrid();
    if (rightButton && showJobGridPopupMenu) showJobGridPopupMenu();
}

// Selects the whole row again after a click that may have selected a single cell.
void JobRowEditor::fgToDo_MouseUp() { jobs::SelectWholeRow(fgToDo_); }

void JobRowEditor::fgLog_EnterCell() {
    if (context_.window.bRunning() || context_.bIgnoreControlEvents) return;
    jobs::SelectWholeRow(fgLog_);
}

void JobRowEditor::cmdPause_Click() {
    if (conversionJobPause) conversionJobPause();
}

// The result is discarded; any refusal has already been shown in a box.
void JobRowEditor::cmdUpdate_Click() { ConversionJobUpdate(); }

}  // namespace ui

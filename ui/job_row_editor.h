#pragma once
// The item editor and the job grid together: loading the row the user enters into its panel,
// offering to store an edited item before a row is left, writing the panels into the current row
// ("&Update", ConversionJobUpdate), and the small handlers of the two grids and of the "&Pause"
// and "&Update" buttons.
//
// Seam with the main window: construct it with the item editor, the two grid models and the job
// commands' changed flag (ConversionJobCommands::bAskToSaveZQWFileBeforeExit); connect the job
// grid view's cell entry and exit, its double click and key release, the log grid's cell entry,
// and the two buttons to the handlers below; set the hooks to the window's guard of the pending
// edit (frmMain::OfferPendingEdit), the run loop's ConversionJobPause and the job commands
// (JobGridKeyUp). The
// constructor connects the Convert panel's image-options button to ConversionJobUpdate.
// fgToDo_LeaveCell must run while the grid model's current row is still the row being left (the
// offer to store the edit writes into the current row): fgToDo_ChangeRow keeps that order.
//
// The editor remembers the row texts of the item it shows (the row it loaded, wrote or added), so
// it knows whether the current row is that item wherever the row has moved. ShowCurrentRow loads
// the current row whenever it is another item; an update writes only while the current row is the
// item shown, so an edit never lands in a row the user did not load. Loading a row clears
// bCurrentActionItemDirty: the panels then hold that row unchanged.
//
// No row writer writes into the header or the placeholder row: an update while the placeholder
// is current keeps the edit in the editor (still marked changed) and returns False. During a run
// (the host's bRunning) and while bIgnoreControlEvents is set the grid handlers do nothing. Main
// thread only; nothing throws.
#include <functional>
#include <optional>

#include "jobs/editor_mapping.h"
#include "jobs/job_grid.h"
#include "ui/item_editor.h"

namespace ui {

class JobRowEditor {
public:
    JobRowEditor(ItemEditor& editor, jobs::Grid& fgToDo, jobs::Grid& fgLog, bool& bAskToSaveZQWFileBeforeExit);

    // Offers to store the edited item before the row is left (the window's one guard of the
    // pending edit); False keeps the row: Cancel, or an update that failed.
    std::function<bool()> checkToUpdateDirtyConversionItem;
    // The run loop's ConversionJobPause.
    std::function<void()> conversionJobPause;
    // The job commands' key handler (Ctrl+U, Ctrl+D move the row); shift as 1 Shift, 2 Ctrl, 4 Alt.
    std::function<void(int keyCode, int shift)> jobGridKeyUp;
    // Gives the job grid's view the focus.
    std::function<void()> focusJobGrid;
    // Opens the job grid's context menu mnuPopup (Move Up, Move Down, Move to First, Move To
    // Last, "&Delete") at the mouse.
    std::function<void()> showJobGridPopupMenu;

    // Validates the panels' item and writes the panels into the current row. True when written;
    // False when validation refused the item, the panels could not make an item (reported in the
    // box "ConversionJobUpdate: Unable to update"), or the current row is not an item row or not
    // the item the panels show. Marks the job changed whenever it gets as far as validating, even
    // when refused.
    bool ConversionJobUpdate();
    // Write the Convert or the Special panel into the current row; "" when written, else why not
    // (a panel that makes no row, a row that could not be stored), the row then left as it was.
    std::string UpdateGridFromGUI_ConversionItem();
    std::string UpdateGridFromGUI_SpecializedItem();

    // Load the current row into the Convert or the Special panel, with bIgnoreControlEvents held,
    // and take over the settings the row mirrors.
    void UpdateGUI_ConversionItemViaCellContents();
    void UpdateGUI_SpecializedToDOItemViaCellContents();

    // The user moves to another row of the job grid: the row left is offered the edit first, then
    // the new row becomes current and is loaded. A view that follows the user's clicks calls this
    // instead of setting the grid's row itself, so the offer never writes into the row entered.
    // False when the row left keeps the edit and stays current (Cancel, or a refused update).
    bool fgToDo_ChangeRow(long row);

    // Loads the current row when it is an item other than the one the panels show (a job opened,
    // a row removed, a run ended); nothing during a run or while bIgnoreControlEvents is set.
    void ShowCurrentRow();
    // The current row has just been made from the panels (a row added): it is the item shown.
    void AdoptCurrentRow();
    // True when the current row is an item row and the one the panels show.
    bool ShowsCurrentRow() const;

    // Grid and button handlers.
    void fgToDo_EnterCell();
    // False: the row must not be left (see checkToUpdateDirtyConversionItem).
    bool fgToDo_LeaveCell();
    void fgToDo_DblClick();
    void fgToDo_KeyUp(int keyCode, int shift);
    // The grid takes the focus; the right button opens the context menu. The current row stays.
    void fgToDo_MouseDown(bool rightButton);
    void fgToDo_MouseUp();
    void fgLog_EnterCell();
    void cmdPause_Click();
    void cmdUpdate_Click();

private:
    ItemEditor& editor_;
    EditorContext& context_;
    jobs::Grid& fgToDo_;
    jobs::Grid& fgLog_;
    bool& bAskToSaveZQWFileBeforeExit_;
    // The texts of the item shown, without its number and pass mark (which change as rows move
    // and runs pass); empty while the panels show no row's item.
    std::optional<jobs::JobRowCells> shown_;
    bool showingCurrentRow_ = false;
};

}  // namespace ui

/*
 * Works out the main window's command state in three steps. SnapshotOfGrids reads the grid facts,
 * ComputeCommandState derives a CommandState without touching any widget, and ApplyCommandState
 * writes that state to whichever widgets are set. The job grid is read as row 0 for the header,
 * then the items, then a last placeholder row. So Rows 2 means no items, and Rows 3 means exactly
 * one item.
 */
#include "ui/command_state.h"

#include <QAbstractButton>
#include <QAction>

#include "jobs/job_grid.h"

namespace ui {

CommandStateSnapshot SnapshotOfGrids(const jobs::Grid& fgToDo, const jobs::Grid& fgLog) {
    CommandStateSnapshot s;
    s.Rows = fgToDo.Rows();
    s.Row = fgToDo.Row();
    // The current row counts as an item only if its number column holds text, checked together
    // with the row range in ComputeCommandState.
    s.bRowHasNumber = !fgToDo.TextMatrix(s.Row, jobs::TaskColumnNumber).empty();
    s.bRow1HasPassMark = !fgToDo.TextMatrix(1, jobs::TaskColumnPass).empty();
    s.LogRows = fgLog.Rows();
    return s;
}

CommandState ComputeCommandState(const CommandStateSnapshot& s) {
    CommandState c;
    // A running job or an armed scheduler both count as busy. While busy, only Pause is turned on;
    // Save and the log save still follow the row counts.
    const bool busy = s.bRunning || s.bSchedularEnabled;
    // Leaves out the header row 0 and the last row, Rows - 1. For example, with Rows 4 only rows 1
    // and 2 can be items.
    const bool rowIsItem = s.bRowHasNumber && s.Row > 0 && s.Row < s.Rows - 1;
    if (busy) {
        c.keyPause = true;
    } else {
        c.keyOpen = c.keyNew = c.keyConvert = c.keyAdd = true;
        c.keyRewind = s.bRow1HasPassMark || s.lResumeRow != 0;
        c.keyRemove = rowIsItem;
        c.keyUpdate = rowIsItem && s.bCurrentActionItemDirty;
        // On the Log tab the row commands stay off even when the job grid has a current item.
        if (s.iSelectedTab == 2) c.keyRemove = c.keyUpdate = c.keyAdd = false;
    }
    // True for every snapshot with Rows above 1, including an empty job of header plus
    // placeholder, and also while busy.
    c.KeySave = c.KeySaveAs = s.Rows > 1;
    // A single item has nothing to rewind past and nothing to fall back on when deleted.
    if (s.Rows == 3) c.keyRewind = c.keyRemove = false;
    // moves stays empty here, so ApplyCommandState leaves the move entries' visibility as it was.
    if (!busy && !s.bIgnoreControlEvents) {
        MoveEntries m;
        // Moving needs at least two items and a current row other than the placeholder. For
        // example, Rows 5 and Row 2 gives up/first (Row is not 1) and down/last (2 < 3).
        if (s.Rows > 3 && s.Row != s.Rows - 1) {
            m.mnuMoveConversionTask = true;
            m.bUpAndFirst = s.Row != 1;
            m.bDownAndLast = s.Row < s.Rows - 2;
        }
        c.moves = m;
    }
    // Above 2 means at least one logged item between the header and the empty last row.
    c.KeySaveLogAsConversionJob = s.LogRows > 2;
    return c;
}

namespace {

// Skipping null pointers lets a caller fill in only the widgets it has.
void Enable(QAction* action, bool on) {
    if (action) action->setEnabled(on);
}
void Enable(QAbstractButton* button, bool on) {
    if (button) button->setEnabled(on);
}
void Show(QAction* action, bool on) {
    if (action) action->setVisible(on);
}

}  // namespace

void ApplyCommandState(const CommandState& c, const CommandWidgets& w) {
    Enable(w.keyNew, c.keyNew);
    Enable(w.keyOpen, c.keyOpen);
    Enable(w.keyAdd, c.keyAdd);
    Enable(w.keyRemove, c.keyRemove);
    Enable(w.keyUpdate, c.keyUpdate);
    Enable(w.keyRewind, c.keyRewind);
    Enable(w.keyConvert, c.keyConvert);
    Enable(w.keyPause, c.keyPause);
    Enable(w.KeySave, c.KeySave);
    Enable(w.KeySaveAs, c.KeySaveAs);
    Enable(w.KeySaveLogAsConversionJob, c.KeySaveLogAsConversionJob);
    // Visibility changes only when moves holds a value; otherwise the menus keep their current
    // state.
    if (c.moves) {
        Show(w.mnuMoveConversionTask, c.moves->mnuMoveConversionTask);
        for (QAction* a : {w.mnuMoveUp, w.mnuMoveFirst, w.mnuPopupMoveUp, w.mnuPopupMoveFirst})
            Show(a, c.moves->bUpAndFirst);
        for (QAction* a : {w.mnuMoveDown, w.mnuMoveLast, w.mnuPopupMoveDown, w.mnuPopupMoveLast})
            Show(a, c.moves->bDownAndLast);
    }
    // The menu entries and command buttons copy the key flags they pair with.
    Enable(w.mnuPopupDelete, c.keyRemove);
    Enable(w.mnuSaveLogAsConversionJob, c.KeySaveLogAsConversionJob);
    Enable(w.mnuSaveConversionJob, c.KeySave);
    Enable(w.mnuSaveConversionJobAs, c.KeySaveAs);
    Enable(w.mnuNewConversionJob, c.keyNew);
    Enable(w.mnuBeginConversionJob, c.keyConvert);
    Enable(w.mnuAddConversionJob, c.keyAdd);
    Enable(w.mnuRemoveConversionJob, c.keyRemove);
    Enable(w.mnuUpdateConversionJob, c.keyUpdate);
    Enable(w.mnuPause, c.keyPause);
    Enable(w.mnuRewindConversionJob, c.keyRewind);
    Enable(w.cmdUpdate, c.keyUpdate);
    Enable(w.cmdRemove, c.keyRemove);
    Enable(w.cmdAdd, c.keyAdd);
    Enable(w.cmdPause, c.keyPause);
}

}  // namespace ui

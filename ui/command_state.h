#pragma once
// The enabled and visible state of every job command of the main window (toolbar, Open drop-down,
// menus, pop-up menu, command buttons), worked out from a snapshot of what it depends on. The rule
// is a pure function so it can be checked case by case without a window; ApplyCommandState then
// puts one result onto the widgets. UpdateMenuToolbar of the main window is Snapshot, Compute, Apply.
//
// Commands not listed here ("&Open Conversion Job", "Lan&guage", "Options", the recent files,
// "E&xit", "Schedule a Conversion Job", the Help menu) stay available in every state.
#include <optional>

namespace jobs {
class Grid;
}
class QAction;
class QAbstractButton;

namespace ui {

// What the command state depends on.
struct CommandStateSnapshot {
    bool bRunning = false;              // a run is in progress
    bool bSchedularEnabled = false;     // the scheduler's timer is armed
    bool bIgnoreControlEvents = false;  // code is filling the editor or the grids
    bool bCurrentActionItemDirty = false;
    long lResumeRow = 0;            // a paused run is held
    long Rows = 2;                  // job grid rows: header, items, placeholder
    long Row = 1;                   // the job grid's current row
    bool bRowHasNumber = false;     // cell 2 of the current row is not empty
    bool bRow1HasPassMark = false;  // cell 10 of row 1 is not empty
    long LogRows = 2;               // log grid rows: header, logged items, empty last row
    int iSelectedTab = 1;           // 1 "Select Files/Folders", 2 "Log"
};

// The grids' part of a snapshot; the run and editor flags are the caller's.
CommandStateSnapshot SnapshotOfGrids(const jobs::Grid& fgToDo, const jobs::Grid& fgLog);

// Visibility of the move entries of the menu bar and of the pop-up menu.
struct MoveEntries {
    bool mnuMoveConversionTask = false;
    bool bUpAndFirst = false;   // mnuMoveUp, mnuMoveFirst, mnuPopupMoveUp, mnuPopupMoveFirst
    bool bDownAndLast = false;  // mnuMoveDown, mnuMoveLast, mnuPopupMoveDown, mnuPopupMoveLast
    bool operator==(const MoveEntries&) const = default;
};

// Enabled state of the toolbar buttons and the Open drop-down by key; the menu entries and command
// buttons copy their twins (keyRemove also gives mnuPopupDelete).
struct CommandState {
    bool keyNew = false;
    bool keyOpen = false;
    bool keyAdd = false;
    bool keyRemove = false;
    bool keyUpdate = false;
    bool keyRewind = false;
    bool keyConvert = false;
    bool keyPause = false;
    bool KeySave = false;
    bool KeySaveAs = false;
    bool KeySaveLogAsConversionJob = false;
    // Empty while busy or while code fills the editor: the move entries keep their visibility.
    std::optional<MoveEntries> moves;
    bool operator==(const CommandState&) const = default;
};

CommandState ComputeCommandState(const CommandStateSnapshot& s);

// The widgets the command state reaches. A null pointer is skipped.
struct CommandWidgets {
    QAction* keyNew = nullptr;
    QAction* keyOpen = nullptr;
    QAction* keyAdd = nullptr;
    QAction* keyRemove = nullptr;
    QAction* keyUpdate = nullptr;
    QAction* keyRewind = nullptr;
    QAction* keyConvert = nullptr;
    QAction* keyPause = nullptr;
    QAction* KeySave = nullptr;
    QAction* KeySaveAs = nullptr;
    QAction* KeySaveLogAsConversionJob = nullptr;
    QAction* mnuSaveLogAsConversionJob = nullptr;
    QAction* mnuSaveConversionJob = nullptr;
    QAction* mnuSaveConversionJobAs = nullptr;
    QAction* mnuNewConversionJob = nullptr;
    QAction* mnuBeginConversionJob = nullptr;
    QAction* mnuAddConversionJob = nullptr;
    QAction* mnuRemoveConversionJob = nullptr;
    QAction* mnuUpdateConversionJob = nullptr;
    QAction* mnuPause = nullptr;
    QAction* mnuRewindConversionJob = nullptr;
    QAction* mnuMoveConversionTask = nullptr;  // the submenu's action
    QAction* mnuMoveUp = nullptr;
    QAction* mnuMoveDown = nullptr;
    QAction* mnuMoveFirst = nullptr;
    QAction* mnuMoveLast = nullptr;
    QAction* mnuPopupMoveUp = nullptr;
    QAction* mnuPopupMoveDown = nullptr;
    QAction* mnuPopupMoveFirst = nullptr;
    QAction* mnuPopupMoveLast = nullptr;
    QAction* mnuPopupDelete = nullptr;
    QAbstractButton* cmdAdd = nullptr;
    QAbstractButton* cmdRemove = nullptr;
    QAbstractButton* cmdUpdate = nullptr;
    QAbstractButton* cmdPause = nullptr;
};

void ApplyCommandState(const CommandState& state, const CommandWidgets& w);

}  // namespace ui

/*
 * Checks ComputeCommandState case by case from hand-built snapshots, with no grid or window
 * involved. It also checks one ApplyCommandState case using standalone QAction and QPushButton
 * objects. Idle builds a snapshot that is not busy, is on tab 1, and has no pass mark, no paused
 * run and no dirty item. Each test then changes only the fields the case is about, so a failure
 * points at the rule that produced it.
 */
#include "ui/command_state.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

namespace {

// rowHasNumber defaults to true, so only the row range decides whether the current row is an item.
ui::CommandStateSnapshot Idle(long rows, long row, bool rowHasNumber = true) {
    ui::CommandStateSnapshot s;
    s.Rows = rows;
    s.Row = row;
    s.bRowHasNumber = rowHasNumber;
    return s;
}

}  // namespace

class CommandStateTest : public QObject {
    Q_OBJECT

private slots:
    void emptyJob() {
        // Rows 2 is the header plus the placeholder. Row 1 fails rowIsItem because 1 < Rows - 1 is
        // false, so Remove and Update stay off.
        const ui::CommandState c = ui::ComputeCommandState(Idle(2, 1, /*placeholder "*"*/ true));
        QVERIFY(c.keyAdd && c.keyNew && c.keyOpen && c.keyConvert);
        QVERIFY(!c.keyRemove && !c.keyUpdate && !c.keyRewind && !c.keyPause);
        QVERIFY(c.KeySave && c.KeySaveAs);
        QVERIFY(c.moves && !c.moves->mnuMoveConversionTask);
    }

    // Rows 3 is exactly one item. The single-item rule switches off Rewind and Remove after the
    // pass mark turned Rewind on. Update stays on because row 1 is an item (1 < 2) and it is
    // dirty.
    void oneItemKeepsDeleteAndRewindOffEvenWithAPassMark() {
        ui::CommandStateSnapshot s = Idle(3, 1);
        s.bRow1HasPassMark = true;
        s.bCurrentActionItemDirty = true;
        const ui::CommandState c = ui::ComputeCommandState(s);
        QVERIFY(!c.keyRemove);
        QVERIFY(!c.keyRewind);
        QVERIFY(c.keyUpdate);
        QVERIFY(c.moves && !c.moves->mnuMoveConversionTask);
    }

    void movesFollowTheCurrentRow() {
        struct Case {
            long rows, row;
            ui::MoveEntries want;
        };
        // Traces: {4,1} shows the menu, gives no up/first because Row is 1, and gives down/last
        // because 1 < 2. {4,3} is the last row, so every entry is false, but moves still holds a
        // value.
        const Case cases[] = {
            {4, 1, {true, false, true}},    // two items, first current
            {4, 2, {true, true, false}},    // two items, last current
            {5, 2, {true, true, true}},     // middle of three
            {4, 3, {false, false, false}},  // the placeholder row
        };
        for (const Case& k : cases) {
            const ui::CommandState c = ui::ComputeCommandState(Idle(k.rows, k.row));
            QVERIFY(c.moves.has_value());
            QCOMPARE(c.moves->mnuMoveConversionTask, k.want.mnuMoveConversionTask);
            QCOMPARE(c.moves->bUpAndFirst, k.want.bUpAndFirst);
            QCOMPARE(c.moves->bDownAndLast, k.want.bDownAndLast);
        }
    }

    void placeholderRowIsNoItem() {
        // Row 3 of 4 is the placeholder, so a dirty flag cannot turn Update on.
        ui::CommandStateSnapshot s = Idle(4, 3);
        s.bCurrentActionItemDirty = true;
        const ui::CommandState c = ui::ComputeCommandState(s);
        QVERIFY(!c.keyRemove);
        QVERIFY(!c.keyUpdate);
        // A row whose number cell is empty is not an item either.
        QVERIFY(!ui::ComputeCommandState(Idle(4, 1, false)).keyRemove);
    }

    void logTabTurnsOffTheRowCommands() {
        ui::CommandStateSnapshot s = Idle(4, 1);
        s.bCurrentActionItemDirty = true;
        // Checked on tab 1 first, so the later false values come from switching the tab and
        // nothing else.
        QVERIFY(ui::ComputeCommandState(s).keyRemove);
        s.iSelectedTab = 2;
        const ui::CommandState c = ui::ComputeCommandState(s);
        QVERIFY(!c.keyAdd && !c.keyRemove && !c.keyUpdate);
        // The commands that are not about a row stay on while the Log tab is shown.
        QVERIFY(c.keyConvert && c.keyNew);
    }

    void runOrArmedSchedulerLeavesOnlyPause() {
        for (int which = 0; which < 2; ++which) {
            ui::CommandStateSnapshot s = Idle(5, 2);
            s.bRow1HasPassMark = true;
            s.bCurrentActionItemDirty = true;
            (which == 0 ? s.bRunning : s.bSchedularEnabled) = true;
            const ui::CommandState c = ui::ComputeCommandState(s);
            QVERIFY(c.keyPause);
            QVERIFY(!c.keyNew && !c.keyOpen && !c.keyAdd && !c.keyRemove && !c.keyUpdate && !c.keyRewind &&
                    !c.keyConvert);
            QVERIFY(!c.moves.has_value());  // their visibility stays as it was
        }
    }

    void codeFillingTheEditorLeavesTheMovesAlone() {
        ui::CommandStateSnapshot s = Idle(5, 2);
        s.bIgnoreControlEvents = true;
        QVERIFY(!ui::ComputeCommandState(s).moves.has_value());
    }

    void rewindFollowsPassMarkOrPausedRun() {
        // With no pass mark and no paused run there is nothing to rewind.
        QVERIFY(!ui::ComputeCommandState(Idle(4, 1)).keyRewind);
        ui::CommandStateSnapshot s = Idle(4, 1);
        // Any lResumeRow other than 0 is enough.
        s.lResumeRow = 2;
        QVERIFY(ui::ComputeCommandState(s).keyRewind);
        s.lResumeRow = 0;
        s.bRow1HasPassMark = true;
        QVERIFY(ui::ComputeCommandState(s).keyRewind);
    }

    void saveLogNeedsALoggedItem() {
        ui::CommandStateSnapshot s = Idle(2, 1);
        QVERIFY(!ui::ComputeCommandState(s).KeySaveLogAsConversionJob);
        // LogRows 3 is the header, one logged item and the empty last row.
        s.LogRows = 3;
        QVERIFY(ui::ComputeCommandState(s).KeySaveLogAsConversionJob);
    }

    void applierCopiesTwinsAndKeepsMovesWhenUnset() {
        // The actions have no parent and start visible. After applying with bUpAndFirst false,
        // moveUp is hidden.
        QAction keyRemove, mnuRemove, popupDelete, keyPause, mnuPause, moveUp;
        QPushButton cmdPause;
        ui::CommandWidgets w;
        w.keyRemove = &keyRemove;
        w.mnuRemoveConversionJob = &mnuRemove;
        w.mnuPopupDelete = &popupDelete;
        w.keyPause = &keyPause;
        w.mnuPause = &mnuPause;
        w.cmdPause = &cmdPause;
        w.mnuMoveUp = &moveUp;
        ui::CommandState c;
        c.keyRemove = true;
        c.keyPause = false;
        c.moves = ui::MoveEntries{true, false, true};
        ui::ApplyCommandState(c, w);
        QVERIFY(mnuRemove.isEnabled() && popupDelete.isEnabled());
        // The button goes through the QAbstractButton overload and follows keyPause just like the
        // menu entry.
        QVERIFY(!mnuPause.isEnabled() && !cmdPause.isEnabled());
        QVERIFY(!moveUp.isVisible());
        c.moves.reset();
        c.keyPause = true;
        ui::ApplyCommandState(c, w);
        // With moves reset, Apply leaves moveUp hidden instead of resetting its visibility, while
        // the enable flags still update.
        QVERIFY(!moveUp.isVisible());
        QVERIFY(cmdPause.isEnabled() && mnuPause.isEnabled());
    }
};

QTEST_MAIN(CommandStateTest)
#include "command_state_test.moc"

#include "ui/frame_window.h"

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <vector>

#include "jobs/file_type_codes.h"
#include "jobs/job_files.h"
#include "jobs/type_catalogues.h"
#include "platform/ini/ini.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/box_watcher.h"
#include "testsupport/test_support.h"
#include "ui/grid_table_model.h"
#include "ui/options_dialog.h"

namespace {

std::string Key(const std::string& ini, const char* section, const char* key) {
    return platform::ini::GetProfileString(ini, section, key, "<none>");
}

using testsupport::BoxWatcher;

jobs::clsConversionOptions PdfToJpeg(const std::string& input, const std::string& output) {
    jobs::clsConversionOptions item;
    item.sActionToDo = "C";
    item.sOriginalFile = input;
    item.lOriginalFileType = jobs::FileTypePdf;
    item.sTargetFile = output;
    item.lTargetFileType = jobs::ImageTypeJpeg;
    return item;
}

QAction* Action(ui::frmMain& main, const char* name) { return main.window()->findChild<QAction*>(name); }

}  // namespace

class FrameWindowTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    std::string ini;
    foundation::HeadlessHost host;
    bool ignore = false;
    int round = 0;

    std::string Pdf(const std::string& name, int pages = 1) {
        const std::string path = folder / name;
        testsupport::WriteFile(path, pdfraster_testing::MakePdf(pages));
        return path;
    }

private slots:
    void init() { ini = folder / ("settings" + std::to_string(++round) + ".INI"); }

    void firstStartOpensAtTheDefaultsAndCloseWritesThem() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        QVERIFY(!frame.isMaximized() && !frame.isMinimized());
        QCOMPARE(frame.width(), 13000 / 15);
        QCOMPARE(frame.height(), 9225 / 15);
        QCOMPARE(frame.windowTitle(), QString("'Loomfold'"));
        QVERIFY(frame.close());
        QCOMPARE(Key(ini, "frmMainMDI", "WindowState"), std::string("0"));
        QCOMPARE(Key(ini, "frmMainMDI", "Left"), std::string("150"));
        QCOMPARE(Key(ini, "frmMainMDI", "Top"), std::string("150"));
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), std::string("13000"));
        QCOMPARE(Key(ini, "frmMainMDI", "Height"), std::string("9225"));
    }

    void aResizedWindowIsStoredAndComesBack() {
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            frame.resize(700, 500);
            QVERIFY(frame.close());
        }
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), std::string("10500"));
        QCOMPARE(Key(ini, "frmMainMDI", "Height"), std::string("7500"));
        ui::FrameWindow again({ini, false});
        again.ShowFromSettings();
        QCOMPARE(again.size(), QSize(700, 500));
        again.close();
    }

    void closingMaximisedWritesTwoAndLeavesTheGeometry() {
        platform::ini::WriteProfileString(ini, "frmMainMDI", "Width", "9000");
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            frame.showMaximized();
            QVERIFY(frame.isMaximized());
            QVERIFY(frame.close());
        }
        QCOMPARE(Key(ini, "frmMainMDI", "WindowState"), std::string("2"));
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), std::string("9000"));
        QCOMPARE(Key(ini, "frmMainMDI", "Left"), std::string("<none>"));
        ui::FrameWindow again({ini, false});
        again.ShowFromSettings();
        QVERIFY(again.isMaximized());
        again.close();
    }

    void closingMinimisedWritesOne() {
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            frame.showMinimized();
            QVERIFY(frame.isMinimized());
            QVERIFY(frame.close());
        }
        QCOMPARE(Key(ini, "frmMainMDI", "WindowState"), std::string("1"));
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), std::string("<none>"));
    }

    void recentJobFilesFillTheFileMenuNewestFirst() {
        const std::string older = folder / "older.ZQW";
        const std::string newer = folder / "newer.ZQW";
        jobs::Grid staging(jobs::GridKind::JobGrid, ignore, host);
        jobs::SetUpToDoGrid(staging);
        jobs::AddItemToGrid(PdfToJpeg(Pdf("m.pdf"), folder / "out/m.jpg"), staging);
        QVERIFY(jobs::WriteJobGridToFile(newer, staging) == jobs::JobFileWrite::Written);
        const char* items[] = {"/gone/1.ZQW", "/gone/2.ZQW", "/gone/3.ZQW"};
        int n = 0;
        for (const char* item : items)
            platform::ini::WriteProfileString(ini, "mruFileOpen", "mruFileOpen" + std::to_string(++n), item);
        platform::ini::WriteProfileString(ini, "mruFileOpen", "mruFileOpen4", older);
        platform::ini::WriteProfileString(ini, "mruFileOpen", "mruFileOpen5", newer);
        platform::ini::WriteProfileString(ini, "mruFileOpen", "mruFileOpen6", "MRU_DONE");
        ui::FrameWindow frame({ini, false});
        ui::frmMain& main = frame.Main();
        QStringList shown;
        QAction* newest = nullptr;
        for (QAction* action : main.mnuFile->actions())
            if (action->parent() == main.mnuMRU && action->isVisible()) {
                shown << action->text();
                if (!newest) newest = action;
            }
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown.first(), QString::fromStdString("&1 " + newer));
        QCOMPARE(shown.at(1), QString::fromStdString("&2 " + older));
        QCOMPARE(shown.last(), QString("&5 /gone/1.ZQW"));
        newest->trigger();
        QCOMPARE(main.Commands().sConversionJobFile, newer);
        QCOMPARE(main.workbench.fgToDo.Rows(), 3L);
        frame.close();
    }

    void aCommandLineProcessLeavesTheWindowsSettingsAlone() {
        platform::ini::WriteProfileString(ini, "frmMain", "sActionToDo", "S");
        const std::string before = testsupport::ReadFile(ini);
        {
            ui::FrameWindow frame({ini, true});
            frame.Main().workbench.fgToDo.SetColWidth(jobs::TaskColumnNumber, 3000);
            QVERIFY(frame.close());
            QVERIFY(frame.IsClosed());
        }
        QCOMPARE(testsupport::ReadFile(ini), before);
        QCOMPARE(Key(ini, "frmMainMDI", "WindowState"), std::string("<none>"));
    }

    void aChangedTitledJobAsksOnceAtClose() {
        const std::string job = folder / "job.ZQW";
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        jobs::AddItemToGrid(PdfToJpeg(Pdf("q.pdf"), folder / "out/q.jpg"), main.workbench.fgToDo);
        main.Commands().sConversionJobFile = job;
        main.Commands().bAskToSaveZQWFileBeforeExit = true;
        BoxWatcher watcher(QMessageBox::Yes);
        QVERIFY(frame.close());
        QCOMPARE(watcher.texts.size(), std::size_t{1});
        QCOMPARE(watcher.texts[0], std::string("Save Conversion Job?"));
        QVERIFY(std::filesystem::exists(job));
        // The window's settings were written after the question.
        QCOMPARE(Key(ini, "frmMain", "sActionToDo"), std::string("C"));
    }

    void ctrlTabWrapsAroundTheTabs() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        ui::frmMain& main = frame.Main();
        main.fgToDoView->setFocus();
        QCOMPARE(main.SelectedTab(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(main.SelectedTab(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(main.SelectedTab(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(main.SelectedTab(), 2);
        // Tab alone moves the focus, never the tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(main.SelectedTab(), 2);
        frame.close();
    }

    // The window's load reads the extra Word save formats from its settings file.
    void theLoadReadsTheExtraWordFormats() {
        platform::ini::WriteProfileString(ini, jobs::kWordConvertTypeExtensionsSection, "23", "ODT");
        ui::FrameWindow frame({ini, false});
        QCOMPARE(jobs::GetExtensionForWordFormat(23, true), std::string("*.ODT"));
        frame.close();
        const std::string other = folder / "other.INI";
        ui::FrameWindow second({other, false});
        QCOMPARE(jobs::GetExtensionForWordFormat(23, true), std::string());
        second.close();
    }

    // The grids keep no key of the window's own: Tab leaves a grid for the next control without
    // moving its current row, and Ctrl+Shift+Tab (as Backtab or as Tab, whichever a keyboard
    // sends) selects the previous tab from either grid.
    void gridsLetTabLeaveAndCtrlShiftTabSelectThePreviousTab() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        ui::frmMain& main = frame.Main();
        for (const char* name : {"a", "b", "c"})
            jobs::AddItemToGrid(
                PdfToJpeg(Pdf(std::string(name) + ".pdf"), folder / ("out/" + std::string(name) + ".jpg")),
                main.workbench.fgToDo);
        main.fgToDoView->setFocus();
        main.fgToDoView->setCurrentIndex(main.fgToDoModel->index(1, jobs::TaskColumnInput));
        QCOMPARE(main.workbench.fgToDo.Row(), 2L);

        for (const Qt::Key key : {Qt::Key_Backtab, Qt::Key_Tab}) {
            main.SelectTab(1);
            main.fgToDoView->setFocus();
            QTest::keyClick(main.fgToDoView, key, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(main.SelectedTab(), 2);
            main.fgLogView->setFocus();
            QVERIFY(main.fgLogView->hasFocus());
            QTest::keyClick(main.fgLogView, key, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(main.SelectedTab(), 1);
            QCOMPARE(main.workbench.fgToDo.Row(), 2L);
        }
        main.fgToDoView->setFocus();
        QTest::keyClick(main.fgToDoView, Qt::Key_Tab);
        QVERIFY(!main.fgToDoView->hasFocus());
        QCOMPARE(main.workbench.fgToDo.Row(), 2L);
        QCOMPARE(main.fgToDoView->currentIndex().row(), 1);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // The pass mark's picture sits in the middle of its cell.
    void passMarkIsCentredInItsCell() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        ui::frmMain& main = frame.Main();
        jobs::AddItemToGrid(PdfToJpeg(Pdf("m.pdf"), folder / "out/m.jpg"), main.workbench.fgToDo);
        main.workbench.fgToDo.SetTextMatrix(1, jobs::TaskColumnPass, "+");
        main.fgToDoView->horizontalHeader()->resizeSection(jobs::TaskColumnPass, 90);
        main.fgToDoView->clearSelection();
        QApplication::processEvents();
        const QRect cell = main.fgToDoView->visualRect(main.fgToDoModel->index(0, jobs::TaskColumnPass));
        QVERIFY(cell.width() >= 80);
        const QImage shot = main.fgToDoView->viewport()->grab().toImage();
        // Inside the grid lines, whatever differs from the cell's background belongs to the picture.
        const QRect inner = cell.adjusted(2, 2, -3, -3);
        const QRgb background = shot.pixel(inner.topLeft());
        int left = inner.right(), right = inner.left(), top = inner.bottom(), bottom = inner.top();
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                if (shot.pixel(x, y) == background) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        QVERIFY2(left <= right, "no picture drawn");
        QVERIFY2(std::abs((left + right) - (cell.left() + cell.right())) <= 3,
                 qPrintable(
                     QString("picture %1..%2 in cell %3..%4").arg(left).arg(right).arg(cell.left()).arg(cell.right())));
        QVERIFY2(std::abs((top + bottom) - (cell.top() + cell.bottom())) <= 3,
                 qPrintable(
                     QString("picture %1..%2 in cell %3..%4").arg(top).arg(bottom).arg(cell.top()).arg(cell.bottom())));
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void menusToolbarAndTabsFollowTheState() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        // Every command carries its name, caption and shortcut.
        struct Named {
            const char* name;
            const char* caption;
            const char* keys;
        };
        const Named named[] = {
            {"mnuNewConversionJob", "&New Conversion Job", "Ctrl+N"},
            {"mnuOpenConversionJob", "&Open Conversion Job", "Ctrl+O"},
            {"mnuSaveConversionJob", "Save Conversion Job", "Ctrl+S"},
            {"mnuBeginConversionJob", "&Begin Conversion Job", "F5"},
            {"mnuPause", "&Pause Conversion Job", "F9"},
            {"mnuRewindConversionJob", "&Rewind Conversion Job", "F4"},
            {"mnuScheduleConversionJob", "Schedule a Conversion Job", "F8"},
            {"mnuLaunchHelpFile", "&Help File", "F1"},
            {"keyConvert", "Convert", ""},
            {"KeySaveLogAsConversionJob", "Save &Log as a Conversion Job", ""},
        };
        for (const Named& n : named) {
            QAction* action = Action(main, n.name);
            QVERIFY2(action, n.name);
            QCOMPARE(action->text(), QString(n.caption));
            QCOMPARE(action->shortcut(), QKeySequence(n.keys));
        }
        QCOMPARE(Action(main, "keyConvert")->toolTip(), QString("Begin Conversion (F5)"));
        QCOMPARE(main.tbMain->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QStringList order;
        for (QAction* action : main.tbMain->actions()) order << (action->isSeparator() ? "|" : action->objectName());
        QCOMPARE(order.join(' '),
                 QString("keyNew keyOpen | keyAdd keyRemove keyUpdate | keyRewind keyConvert keyPause"));
        QStringList dropDown;
        for (QAction* action : Action(main, "keyOpen")->menu()->actions()) dropDown << action->objectName();
        QCOMPARE(dropDown.join(' '), QString("KeySave KeySaveAs KeyOpen KeySaveLogAsConversionJob"));

        // Empty job: Add on, Delete off, Save on, Save Log off, moves hidden.
        QVERIFY(Action(main, "keyAdd")->isEnabled());
        QVERIFY(!Action(main, "keyRemove")->isEnabled());
        QVERIFY(Action(main, "KeySave")->isEnabled());
        QVERIFY(!Action(main, "mnuSaveLogAsConversionJob")->isEnabled());
        QVERIFY(!Action(main, "mnuMoveConversionTask")->isVisible());

        // Two items, the first current: Delete on, Move Down shown, Move Up hidden.
        jobs::AddItemToGrid(PdfToJpeg(Pdf("a.pdf"), folder / "out/a.jpg"), main.workbench.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg(Pdf("b.pdf"), folder / "out/b.jpg"), main.workbench.fgToDo);
        main.workbench.fgToDo.SetRow(1);
        main.UpdateMenuToolbar();
        QVERIFY(Action(main, "keyRemove")->isEnabled() && main.cmdRemove->isEnabled());
        QVERIFY(Action(main, "mnuMoveConversionTask")->isVisible());
        QVERIFY(Action(main, "mnuMoveDown")->isVisible() && !Action(main, "mnuMoveUp")->isVisible());
        // The view follows the grid's current row.
        QCOMPARE(main.fgToDoView->currentIndex().row(), 0);

        // The Log tab turns off the row commands; back on the first tab they return.
        main.SelectTab(2);
        QVERIFY(!Action(main, "keyAdd")->isEnabled() && !Action(main, "mnuRemoveConversionJob")->isEnabled());
        main.SelectTab(1);
        QVERIFY(Action(main, "keyAdd")->isEnabled() && Action(main, "keyRemove")->isEnabled());

        // The special choice marks the item changed; Update follows.
        QVERIFY(!main.cmdUpdate->isEnabled());
        main.rbActionToDo_Click(1);
        QCOMPARE(main.workbench.settings.sActionToDo, std::string("S"));
        QVERIFY(main.cmdUpdate->isEnabled());
        // While code fills the editor the choice only sets the action.
        main.ClearCurrentActionItemDirty();
        main.UpdateMenuToolbar();
        main.workbench.bIgnoreControlEvents = true;
        main.rbActionToDo_Click(0);
        main.workbench.bIgnoreControlEvents = false;
        QCOMPARE(main.workbench.settings.sActionToDo, std::string("C"));
        QVERIFY(!main.bCurrentActionItemDirty());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void aJobRunsFromTheWindowWithPassMarksAndLog() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        jobs::AddItemToGrid(PdfToJpeg(Pdf("a.pdf"), folder / "run/a.jpg"), main.workbench.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg(folder / "missing.pdf", folder / "run/m.jpg"), main.workbench.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg(Pdf("c.pdf"), folder / "run/c.jpg"), main.workbench.fgToDo);
        main.UpdateMenuToolbar();
        QVERIFY(!Action(main, "KeySaveLogAsConversionJob")->isEnabled());

        Action(main, "keyConvert")->trigger();

        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string("+"));
        QCOMPARE(main.workbench.fgToDo.TextMatrix(2, jobs::TaskColumnPass), std::string("-"));
        QCOMPARE(main.workbench.fgToDo.TextMatrix(3, jobs::TaskColumnPass), std::string("+"));
        QVERIFY(std::filesystem::exists(folder / "run/a.jpg"));
        // The view shows pictures for the marks, not the text.
        const QModelIndex pass = main.fgToDoModel->index(0, jobs::TaskColumnPass);
        QVERIFY(main.fgToDoModel->data(pass, Qt::DisplayRole).toString().isEmpty());
        QVERIFY(!main.fgToDoModel->data(pass, Qt::DecorationRole).value<QIcon>().isNull());
        // The status panels and the command state after the run.
        QCOMPARE(frame.sbMain[5]->text(), QString(" 100 Percent Complete "));
        QCOMPARE(frame.sbMain[2]->text(), QString("-"));
        QCOMPARE(frame.sbMain[1]->text(), QString("#"));
        QCOMPARE(main.workbench.fgLog.Rows(), 3L);
        QVERIFY(Action(main, "KeySaveLogAsConversionJob")->isEnabled());
        QVERIFY(Action(main, "keyRewind")->isEnabled() && Action(main, "keyConvert")->isEnabled());
        QVERIFY(!Action(main, "keyPause")->isEnabled());

        // Rewind clears the marks and the log.
        Action(main, "keyRewind")->trigger();
        QVERIFY(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass).empty());
        QVERIFY(!Action(main, "KeySaveLogAsConversionJob")->isEnabled());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void pauseStopsTheRunAndBeginGoesOnWhereItStopped() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        for (const char* name : {"p1", "p2", "p3"})
            jobs::AddItemToGrid(
                PdfToJpeg(Pdf(std::string(name) + ".pdf"), folder / ("pause/" + std::string(name) + ".jpg")),
                main.workbench.fgToDo);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // F9 while the run lets window events run.
        QTimer::singleShot(0, &frame, [&] { QTest::keyClick(&frame, Qt::Key_F9); });
        QTest::keyClick(&frame, Qt::Key_F5);
        QVERIFY(main.workbench.fgToDo.TextMatrix(3, jobs::TaskColumnPass).empty());
        QVERIFY(!main.workbench.loop.bRunInProgress());
        QVERIFY(Action(main, "keyConvert")->isEnabled() && !Action(main, "keyPause")->isEnabled());

        QTest::keyClick(&frame, Qt::Key_F5);
        for (long row = 1; row <= 3; ++row)
            QCOMPARE(main.workbench.fgToDo.TextMatrix(row, jobs::TaskColumnPass), std::string("+"));
        QVERIFY(std::filesystem::exists(folder / "pause/p3.jpg"));
        frame.close();
    }

    void closingDuringARunPausesAndClosesAfterTheStep() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        for (const char* name : {"a", "b", "c", "d"})
            jobs::AddItemToGrid(
                PdfToJpeg(Pdf(std::string(name) + ".pdf", 3), folder / ("close/" + std::string(name) + ".jpg")),
                main.workbench.fgToDo);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        bool sawPauseOnly = false;
        // The close box is pressed while the run lets window events run.
        QTimer::singleShot(0, &frame, [&] {
            sawPauseOnly = Action(main, "keyPause")->isEnabled() && !Action(main, "keyConvert")->isEnabled();
            frame.close();
        });
        Action(main, "keyConvert")->trigger();
        QVERIFY(sawPauseOnly);
        QTRY_VERIFY(frame.IsClosed());
        // The run stopped at the pause: the last row never ran, and nothing ran after the close.
        QVERIFY(main.workbench.fgToDo.TextMatrix(4, jobs::TaskColumnPass).empty());
        QVERIFY(!std::filesystem::exists(folder / "close/d.jpg"));
        QCOMPARE(Key(ini, "frmMainMDI", "WindowState"), std::string("0"));
    }

    void theSchedulerIsArmedAtLoadOnlyInTheWindowedProgram() {
        platform::ini::WriteProfileString(ini, "frmScheduler", "chkPersistRunning", "1");
        for (const bool commandLine : {false, true}) {
            int armed = 0;
            ui::FrameWindow frame({ini, commandLine}, /*bLoadNow=*/false);
            ui::MainWindowHooks hooks;
            hooks.armScheduler = [&armed](ui::frmMain&) { ++armed; };
            frame.Main().SetHooks(hooks);
            frame.Load();
            QCOMPARE(armed, commandLine ? 0 : 1);
            frame.close();
        }
    }

    void aUsersColumnWidthIsKeptAndTheStretchingColumnsGiveWay() {
        const std::string key = foundation::ColumnWidthKey(foundation::SettingsGrid::fgToDo, jobs::TaskColumnNumber);
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            ui::frmMain& main = frame.Main();
            QHeaderView* header = main.fgToDoView->horizontalHeader();
            const int input = header->sectionSize(jobs::TaskColumnInput);
            const int number = header->sectionSize(jobs::TaskColumnNumber);
            header->resizeSection(jobs::TaskColumnNumber, number + 40);
            QCOMPARE(main.workbench.fgToDo.ColWidth(jobs::TaskColumnNumber), long(number + 40) * 15);
            // The input and output columns share the 40 pixels taken (a pixel of rounding aside).
            QVERIFY(std::abs(header->sectionSize(jobs::TaskColumnInput) - (input - 20)) <= 1);
            QVERIFY(header->isSectionHidden(jobs::TaskColumnOptions));
            frame.close();
        }
        const std::string stored = Key(ini, "frmMain", key.c_str());
        ui::FrameWindow again({ini, false});
        QCOMPARE(std::to_string(again.Main().workbench.fgToDo.ColWidth(jobs::TaskColumnNumber)), stored);
        again.close();
    }

    void optionsRefreshTheCommandsAndAnyWindowSizeHolds() {
        ui::FrameWindow frame({ini, false}, /*bLoadNow=*/false);
        ui::MainWindowHooks hooks;
        // The options dialog changes the conversion method, which marks the edited item changed.
        hooks.showOptions = [](ui::frmMain& main) { main.bCurrentActionItemDirtyFlag = true; };
        frame.Main().SetHooks(hooks);
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        jobs::AddItemToGrid(PdfToJpeg(Pdf("o.pdf"), folder / "out/o.jpg"), main.workbench.fgToDo);
        main.UpdateMenuToolbar();
        QVERIFY(!main.cmdUpdate->isEnabled());
        Action(main, "mnuVelmoraOptions")->trigger();
        QVERIFY(main.cmdUpdate->isEnabled());

        for (const QSize size : {QSize(1, 1), QSize(40, 30), QSize(3000, 2000), QSize(300, 200)}) {
            frame.resize(size);
            QApplication::processEvents();
        }
        main.SelectTab(2);
        frame.resize(5, 5);
        QApplication::processEvents();
        QVERIFY(main.workbench.fgToDo.ColWidth(jobs::TaskColumnInput) >= 0);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void optionsOpenTheProgramOptionsOverTheMainWindow() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* options = qobject_cast<ui::frmOptions*>(QApplication::activeModalWidget());
            opened = options != nullptr && &options->frmMother == &main.frmMother;
            if (options) options->cmdCancel->click();
        });
        Action(main, "mnuVelmoraOptions")->trigger();
        QVERIFY(opened);
        frame.close();
    }

    void thirtyThousandRowsLoadInOneReset() {
        const std::string job = folder / "long.ZQW";
        std::string text;
        for (int i = 0; i < 29000; ++i)
            text += "\t\t\tC\t/in/" + std::to_string(i) + ".pdf\t12\tPDF\t/out/x.jpg\t1\tJPEG\t\r\n";
        testsupport::WriteFile(job, text);
        ui::FrameWindow frame({ini, false});
        ui::frmMain& main = frame.Main();
        QSignalSpy resets(main.fgToDoModel, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(main.fgToDoModel, &QAbstractItemModel::rowsInserted);
        QVERIFY(main.Commands().ConversionJobOpen(job));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(main.fgToDoModel->rowCount(), 29001);
        QCOMPARE(main.fgToDoView->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }
};

QTEST_MAIN(FrameWindowTest)
#include "frame_window_test.moc"

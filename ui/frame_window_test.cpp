/*
 * Qt Test suite for the frame window and the main window it hosts, run against a fresh settings
 * INI for each test. init gives each test its own INI path and round number, and cleanup restores
 * the translator and the application font afterwards. A typical test builds a FrameWindow on that
 * INI, shows it with ShowFromSettings as an interactive start would, and acts through named
 * actions, key clicks, grid calls or window resizes. It then closes the frame and reads the INI
 * keys back. Modal questions are answered by a BoxWatcher or by a zero-delay timer that fires
 * while the code under test runs its own event loop. The anonymous-namespace helpers build
 * PDF-to-JPEG job items, find actions by object name and list toolbar buttons or editor controls
 * that are cut or crushed.
 */
#include "ui/frame_window.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <vector>

#include "foundation/translator.h"
#include "jobs/file_type_codes.h"
#include "jobs/job_files.h"
#include "jobs/type_catalogues.h"
#include "platform/ini/ini.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/box_watcher.h"
#include "testsupport/test_support.h"
#include "ui/grid_table_model.h"
#include "ui/item_editor.h"
#include "ui/main_window_editor.h"
#include "ui/options_dialog.h"
#include "ui/special_panel.h"

namespace {

std::string Key(const std::string& ini, const char* section, const char* key) {
    return platform::ini::GetProfileString(ini, section, key, "<none>");
}

using testsupport::BoxWatcher;

// Builds one job item with action "C" that converts a PDF into a JPEG. Tests add these items
// straight into a grid with jobs::AddItemToGrid.
jobs::clsConversionOptions PdfToJpeg(const std::string& input, const std::string& output) {
    jobs::clsConversionOptions item;
    item.sActionToDo = "C";
    item.sOriginalFile = input;
    item.lOriginalFileType = jobs::FileTypePdf;
    item.sTargetFile = output;
    item.lTargetFileType = jobs::ImageTypeJpeg;
    return item;
}

// Looks the action up by object name under the main window's top-level window, so toolbar, menu
// and drop-down actions are all found. findChild gives nullptr when no action has that name, and
// the tests check for that before using it.
QAction* Action(ui::frmMain& main, const char* name) { return main.window()->findChild<QAction*>(name); }

// Five rounds of event processing, so that layout and resize events posted by an earlier pass are
// also handled before a test measures widgets.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The screen of the test's screen configuration that scales the windows by 150%, if any.
QScreen* SmallScreen() {
    // The first screen whose device pixel ratio is above 1. This is nullptr when the screen
    // configuration has no scaled screen, and the small-screen tests fail on that.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() > 1.0) return screen;
    return nullptr;
}

// Formats a frame rectangle and a work area into one failure message for QVERIFY2.
QString Describe(const QRect& frame, const QRect& area) {
    return QString("frame at %1,%2 %3x%4 in %5,%6 %7x%8")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

// The toolbar's buttons that are cut: lower than their icon over a whole line of their font
// (accents above, descenders below), or not wholly inside a toolbar that is itself wholly shown.
QStringList CutToolbarButtons(ui::frmMain& main) {
    // Each entry names what is cut and its height, so one failure lists every offending button.
    QStringList cut;
    QToolBar& bar = *main.tbMain;
    // A toolbar lower than its own size hint is reported before its buttons, since then every
    // button in it may be clipped.
    if (bar.height() < bar.sizeHint().height()) cut << QString("the toolbar, %1 high").arg(bar.height());
    for (QToolButton* button : bar.findChildren<QToolButton*>()) {
        // Hidden buttons and buttons without text are skipped, because there is no caption line to
        // fit under the icon.
        if (!button->isVisible() || button->text().isEmpty()) continue;
        const QFontMetrics metrics = button->fontMetrics();
        // The height needed is the icon plus one full text line. For example, a 24-pixel icon with
        // a font of ascent 13 and descent 4 needs 41 pixels.
        const int needed = button->iconSize().height() + metrics.ascent() + metrics.descent();
        // Both rectangles are in the toolbar's own coordinates, so containment shows whether the
        // button lies wholly inside the bar.
        if (button->height() < needed || !bar.rect().contains(button->geometry()))
            cut << QString("%1 (%2 high, needs %3)").arg(button->text()).arg(button->height()).arg(needed);
    }
    return cut;
}

// The controls of the page "Select Files/Folders" above the job grid, and the grid, that are
// lower than they ask to be or lie over another of them.
QStringList CrushedEditorRows(ui::frmMain& main) {
    // Page 0 of the tab widget ts holds the item editor and the job grid.
    QWidget* page = main.ts->widget(0);
    std::vector<std::pair<QWidget*, QRect>> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Children of a combo box are its own internal parts, which lie over the combo by design,
        // so they are left out.
        if (!w->isVisible() || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        // Only leaf controls (labels, combos, buttons, line edits) and the job view are compared.
        // Container widgets are not, since they always overlap their children.
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || w == main.fgToDoView;
        // Every position is mapped into page coordinates, so controls in different nested layouts
        // can be compared for overlap.
        if (control) controls.emplace_back(w, QRect(w->mapTo(page, QPoint()), w->size()));
    }
    // A frame the editor raises over others (a process's own rows) covers them on purpose: only
    // what is seen is checked for overlaps.
    const auto seen = [page](QWidget* w, const QRect& at) {
        // childAt gives the topmost widget at the centre point. A control counts as seen when that
        // widget is the control itself or lies inside it.
        QWidget* top = page->childAt(at.center());
        return top == w || w->isAncestorOf(top);
    };
    QStringList crushed;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& [w, at] = controls[i];
        // The job view is judged by its minimum size hint because it can shrink and scroll. Every
        // other control must get its full size hint.
        const int wanted = w == main.fgToDoView ? w->minimumSizeHint().height() : w->sizeHint().height();
        if (w->height() < wanted)
            crushed << QString("%1 %2 high, asks %3").arg(w->objectName()).arg(w->height()).arg(wanted);
        // j starts after i, so each pair of controls is checked once and a control is never
        // compared with itself.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const auto& [other, otherAt] = controls[j];
            if (at.intersects(otherAt) && seen(w, at) && seen(other, otherAt))
                crushed << w->objectName() + " over " + other->objectName();
        }
    }
    return crushed;
}

}  // namespace

// One object holds the state for all test slots. The temporary folder and the headless host live
// for the whole run, while the INI path and the round number change per test in init.
class FrameWindowTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    std::string ini;
    foundation::HeadlessHost host;
    // Passed by reference to the staging grid that writes a job file, and not read by the tests.
    bool ignore = false;
    int round = 0;
    // Captured when the test object is built, before any test scales the font, so cleanup can put
    // the original back.
    const QFont defaultFont = QApplication::font();

    // Writes a generated PDF with the given number of pages into the temporary folder and returns
    // its path. Multi-page files make a conversion take several steps.
    std::string Pdf(const std::string& name, int pages = 1) {
        const std::string path = folder / name;
        testsupport::WriteFile(path, pdfraster_testing::MakePdf(pages));
        return path;
    }

    // The next window speaks language, read from this round's copy of the shipped language files.
    void UseLanguage(const QString& language) {
        // Each round copies the language files into its own data folder, so no test reads files
        // left over from another test.
        const std::string data = folder / ("data" + std::to_string(round));
        std::filesystem::create_directories(data);
        std::filesystem::copy(std::string(LOOMFOLD_DATA_DIR) + "/Languages", data + "/Languages");
        // The language code is written to the INI before InitializeTranslator runs, because the
        // translator reads it from the INI named in the environment set just before.
        platform::ini::WriteProfileString(ini, "Language", "Language_Code", language.toStdString());
        foundation::ResetTranslatorForTesting();
        foundation::SetTranslatorEnvironment({ini, data, false, false});
        foundation::InitializeTranslator();
    }

private slots:
    // Qt Test runs init before every test, and before every data row of a data-driven test. Each
    // run gets a new settings file, so no stored geometry, recent-file list or column width
    // carries over. round is bumped here and shared with UseLanguage's data folder.
    void init() { ini = folder / ("settings" + std::to_string(++round) + ".INI"); }
    // A test that changes the language or the font gives them back even when it fails.
    void cleanup() {
        // Qt Test calls cleanup after each test, including one that failed, so a changed language
        // or font never leaks into the next test.
        foundation::ResetTranslatorForTesting();
        QApplication::setFont(defaultFont);
    }

    void firstStartOpensAtTheDefaultsAndCloseWritesThem() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        QVERIFY(!frame.isMaximized() && !frame.isMinimized());
        // The default size of 13000 x 9225 twips is 866 x 615 pixels at 15 twips per pixel. The
        // division truncates: 13000/15 is 866.67.
        QCOMPARE(frame.width(), 13000 / 15);
        QCOMPARE(frame.height(), 9225 / 15);
        QCOMPARE(frame.windowTitle(), QString("'Loomfold'"));
        QVERIFY(frame.close());
        QCOMPARE(Key(ini, "frmMainMDI", "WindowState"), std::string("0"));
        QCOMPARE(Key(ini, "frmMainMDI", "Left"), std::string("150"));
        QCOMPARE(Key(ini, "frmMainMDI", "Top"), std::string("150"));
        // 866 pixels times 15 would be 12990. Writing 13000 shows that an untouched size writes
        // back the twips it read, not a value rounded from pixels.
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), std::string("13000"));
        QCOMPARE(Key(ini, "frmMainMDI", "Height"), std::string("9225"));
    }

    void aResizedWindowIsStoredAndComesBack() {
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            frame.resize(700, 640);
            QVERIFY(frame.close());
        }
        // 700 pixels times 15 is 10500 twips, and 640 times 15 is 9600. A changed size is stored
        // from its pixels.
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), std::string("10500"));
        QCOMPARE(Key(ini, "frmMainMDI", "Height"), std::string("9600"));
        ui::FrameWindow again({ini, false});
        again.ShowFromSettings();
        QCOMPARE(again.size(), QSize(700, 640));
        again.close();
    }

    void closingMaximisedWritesTwoAndLeavesTheGeometry() {
        // A width written beforehand shows that a maximised close leaves the normal-state geometry
        // keys alone.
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
        // Left was never written, and a maximised close does not add it.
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
        // A minimised close writes only WindowState, with no geometry keys.
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), std::string("<none>"));
    }

    void recentJobFilesFillTheFileMenuNewestFirst() {
        const std::string older = folder / "older.ZQW";
        const std::string newer = folder / "newer.ZQW";
        jobs::Grid staging(jobs::GridKind::JobGrid, ignore, host);
        jobs::SetUpToDoGrid(staging);
        jobs::AddItemToGrid(PdfToJpeg(Pdf("m.pdf"), folder / "out/m.jpg"), staging);
        // A real job file with one item, so that opening it from the menu can be checked.
        QVERIFY(jobs::WriteJobGridToFile(newer, staging) == jobs::JobFileWrite::Written);
        // Keys 1 to 5 are filled and key 6 holds MRU_DONE. Three entries point at files that do
        // not exist and are still listed.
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
        // The recent-file actions are owned by mnuMRU but appear in the File menu, so they are
        // picked out by parent and visibility.
        for (QAction* action : main.mnuFile->actions())
            if (action->parent() == main.mnuMRU && action->isVisible()) {
                shown << action->text();
                if (!newest) newest = action;
            }
        QCOMPARE(shown.size(), 5);
        // The last key written, mruFileOpen5, is shown first as "&1", and mruFileOpen1 is shown
        // last as "&5". The menu lists the keys in reverse order.
        QCOMPARE(shown.first(), QString::fromStdString("&1 " + newer));
        QCOMPARE(shown.at(1), QString::fromStdString("&2 " + older));
        QCOMPARE(shown.last(), QString("&5 /gone/1.ZQW"));
        // Triggering the first entry opens that job: the job file name is set and the grid is
        // reloaded from it.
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
            // A change that a windowed close would store as a column-width setting.
            frame.Main().workbench.fgToDo.SetColWidth(jobs::TaskColumnNumber, 3000);
            QVERIFY(frame.close());
            QVERIFY(frame.IsClosed());
        }
        // The INI is byte-for-byte as before, so neither the frame's keys nor the main window's
        // settings were written, even though IsClosed reports that the close sequence ran.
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
        // The watcher answers any message box with Yes and records its text. One recorded text
        // proves the changed job was asked about exactly once.
        BoxWatcher watcher(QMessageBox::Yes);
        QVERIFY(frame.close());
        QCOMPARE(watcher.texts.size(), std::size_t{1});
        QCOMPARE(watcher.texts[0], std::string("Save Conversion Job?"));
        // The Yes answer saved the job to the file name set on the commands.
        QVERIFY(std::filesystem::exists(job));
        // The window's settings were written after the question.
        QCOMPARE(Key(ini, "frmMain", "sActionToDo"), std::string("C"));
    }

    void ctrlTabWrapsAroundTheTabs() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        ui::frmMain& main = frame.Main();
        // Ctrl+Tab is sent to the focused grid, so it must work from inside the job grid.
        // SelectedTab counts from 1.
        main.fgToDoView->setFocus();
        QCOMPARE(main.SelectedTab(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        // With two tabs, Ctrl+Tab goes from 1 to 2 and then wraps back to 1.
        QCOMPARE(main.SelectedTab(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(main.SelectedTab(), 1);
        // Ctrl+Shift+Tab arrives as Backtab and steps back, wrapping from tab 1 to tab 2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(main.SelectedTab(), 2);
        // Tab alone moves the focus, never the tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(main.SelectedTab(), 2);
        frame.close();
    }

    // The window's load reads the extra Word save formats from its settings file.
    void theLoadReadsTheExtraWordFormats() {
        // A settings entry mapping Word format 23 to ODT. Loading the window reads it into what
        // GetExtensionForWordFormat returns.
        platform::ini::WriteProfileString(ini, jobs::kWordConvertTypeExtensionsSection, "23", "ODT");
        ui::FrameWindow frame({ini, false});
        QCOMPARE(jobs::GetExtensionForWordFormat(23, true), std::string("*.ODT"));
        frame.close();
        const std::string other = folder / "other.INI";
        ui::FrameWindow second({other, false});
        // A second load from an INI without the entry gives no extension. The second load replaced
        // what the first had read rather than adding to it.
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
        // Model row 1 is grid row 2, because the grid keeps its heading in row 0 and counts items
        // from 1.
        main.fgToDoView->setCurrentIndex(main.fgToDoModel->index(1, jobs::TaskColumnInput));
        QCOMPARE(main.workbench.fgToDo.Row(), 2L);

        // The same checks run for both key codes. Tab 1 is selected again at the start of each
        // pass, so each pass starts from the job grid.
        for (const Qt::Key key : {Qt::Key_Backtab, Qt::Key_Tab}) {
            main.SelectTab(1);
            main.fgToDoView->setFocus();
            QTest::keyClick(main.fgToDoView, key, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(main.SelectedTab(), 2);
            main.fgLogView->setFocus();
            QVERIFY(main.fgLogView->hasFocus());
            QTest::keyClick(main.fgLogView, key, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(main.SelectedTab(), 1);
            // Switching tabs from either grid leaves the job grid's current row where it was.
            QCOMPARE(main.workbench.fgToDo.Row(), 2L);
        }
        main.fgToDoView->setFocus();
        QTest::keyClick(main.fgToDoView, Qt::Key_Tab);
        // Plain Tab moves the focus out of the grid. The grid's current row and the view's current
        // index both stay put.
        QVERIFY(!main.fgToDoView->hasFocus());
        QCOMPARE(main.workbench.fgToDo.Row(), 2L);
        QCOMPARE(main.fgToDoView->currentIndex().row(), 1);
        // The job was changed and no watcher is set, so the question at close is turned off to
        // keep close from blocking.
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
        // Widens the pass column to 90 pixels so that centring can be measured. A narrow cell
        // would hide any offset.
        main.fgToDoView->horizontalHeader()->resizeSection(jobs::TaskColumnPass, 90);
        // With no selection the cell is drawn on the plain background, so the corner pixel of the
        // inner rectangle gives the background colour.
        main.fgToDoView->clearSelection();
        QApplication::processEvents();
        const QRect cell = main.fgToDoView->visualRect(main.fgToDoModel->index(0, jobs::TaskColumnPass));
        QVERIFY(cell.width() >= 80);
        const QImage shot = main.fgToDoView->viewport()->grab().toImage();
        // Inside the grid lines, whatever differs from the cell's background belongs to the picture.
        const QRect inner = cell.adjusted(2, 2, -3, -3);
        const QRgb background = shot.pixel(inner.topLeft());
        // The bounds start inverted, left at the right edge and right at the left edge. If no
        // pixel differs from the background they stay inverted, and the next check reports that no
        // picture was drawn.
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
        // Sums of edges are compared rather than centres, to avoid halves. A cell spanning 10..99
        // sums to 109, and a picture spanning 47..62 also sums to 109. The tolerance of 3 allows
        // 1.5 pixels of offset.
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
        // An empty keys string gives an empty QKeySequence, so actions with "" must have no
        // shortcut.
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
        // Separators are recorded as "|", so the comparison checks both which buttons appear and
        // where the groups break.
        for (QAction* action : main.tbMain->actions()) order << (action->isSeparator() ? "|" : action->objectName());
        QCOMPARE(order.join(' '),
                 QString("keyNew keyOpen | keyAdd keyRemove keyUpdate | keyRewind keyConvert keyPause"));
        QStringList dropDown;
        // keyOpen carries a drop-down menu, and its actions are compared in order.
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
        // SetRow(1) makes the first item current. UpdateMenuToolbar then recomputes which commands
        // are enabled and shown.
        main.workbench.fgToDo.SetRow(1);
        main.UpdateMenuToolbar();
        QVERIFY(Action(main, "keyRemove")->isEnabled() && main.cmdRemove->isEnabled());
        QVERIFY(Action(main, "mnuMoveConversionTask")->isVisible());
        // On the first of two rows only a downward move is possible, so Move Down is shown and
        // Move Up is hidden.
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
        // Choice 1 sets the action to "S" and marks the edited item changed, which enables the
        // Update button.
        main.rbActionToDo_Click(1);
        QCOMPARE(main.workbench.settings.sActionToDo, std::string("S"));
        QVERIFY(main.cmdUpdate->isEnabled());
        // While code fills the editor the choice only sets the action.
        main.ClearCurrentActionItemDirty();
        main.UpdateMenuToolbar();
        // While bIgnoreControlEvents is true, the choice sets only the action and leaves the dirty
        // flag clear. The flag is reset afterwards so later user clicks are handled again.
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
        // The middle item's input does not exist, so its conversion fails and it gets a "-" mark.
        jobs::AddItemToGrid(PdfToJpeg(folder / "missing.pdf", folder / "run/m.jpg"), main.workbench.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg(Pdf("c.pdf"), folder / "run/c.jpg"), main.workbench.fgToDo);
        main.UpdateMenuToolbar();
        QVERIFY(!Action(main, "KeySaveLogAsConversionJob")->isEnabled());

        // Triggering keyConvert runs the whole job before it returns, so the marks and output
        // files can be checked straight after.
        Action(main, "keyConvert")->trigger();

        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string("+"));
        QCOMPARE(main.workbench.fgToDo.TextMatrix(2, jobs::TaskColumnPass), std::string("-"));
        QCOMPARE(main.workbench.fgToDo.TextMatrix(3, jobs::TaskColumnPass), std::string("+"));
        QVERIFY(std::filesystem::exists(folder / "run/a.jpg"));
        // The view shows pictures for the marks, not the text.
        const QModelIndex pass = main.fgToDoModel->index(0, jobs::TaskColumnPass);
        // The model returns no display text for a mark and an icon in the decoration role instead.
        QVERIFY(main.fgToDoModel->data(pass, Qt::DisplayRole).toString().isEmpty());
        QVERIFY(!main.fgToDoModel->data(pass, Qt::DecorationRole).value<QIcon>().isNull());
        // The status panels and the command state after the run: a run with a failed row shows
        // it, under a red picture, not a green one.
        QCOMPARE(frame.sbMain[5]->text(), QString(" 1 of 3 Failed "));
        // A pixel inside the progress picture must be mostly red, because one row failed.
        const QColor middle = frame.sbMainPicture->pixmap().toImage().pixelColor(8, 3);
        QVERIFY2(middle.red() > 150 && middle.green() < 100, qPrintable(middle.name()));
        QCOMPARE(frame.sbMain[2]->text(), QString("-"));
        QCOMPARE(frame.sbMain[1]->text(), QString("#"));
        QCOMPARE(main.workbench.fgLog.Rows(), 3L);
        QVERIFY(Action(main, "KeySaveLogAsConversionJob")->isEnabled());
        // After the run, Rewind and Convert are enabled again and Pause is disabled.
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
        // The frame must be the active window so that the window shortcuts F5 and F9 sent by key
        // clicks reach their actions.
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // F9 while the run lets window events run.
        QTimer::singleShot(0, &frame, [&] { QTest::keyClick(&frame, Qt::Key_F9); });
        QTest::keyClick(&frame, Qt::Key_F5);
        // When F5 returns, the run has stopped: the last row has no mark and no run is in
        // progress.
        QVERIFY(main.workbench.fgToDo.TextMatrix(3, jobs::TaskColumnPass).empty());
        QVERIFY(!main.workbench.loop.bRunInProgress());
        QVERIFY(Action(main, "keyConvert")->isEnabled() && !Action(main, "keyPause")->isEnabled());

        // A second F5 carries on from where the run stopped, and in the end every row is marked
        // "+".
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
            // While the run is going, only Pause is enabled and Convert is not. The close request
            // is then made from inside the run.
            sawPauseOnly = Action(main, "keyPause")->isEnabled() && !Action(main, "keyConvert")->isEnabled();
            frame.close();
        });
        Action(main, "keyConvert")->trigger();
        QVERIFY(sawPauseOnly);
        // The close waits for the current step to finish, so IsClosed is polled until the close
        // sequence has run.
        QTRY_VERIFY(frame.IsClosed());
        // The run stopped at the pause: the last row never ran, and nothing ran after the close.
        QVERIFY(main.workbench.fgToDo.TextMatrix(4, jobs::TaskColumnPass).empty());
        QVERIFY(!std::filesystem::exists(folder / "close/d.jpg"));
        // The frame's settings were still written once the paused run had returned.
        QCOMPARE(Key(ini, "frmMainMDI", "WindowState"), std::string("0"));
    }

    void theSchedulerIsArmedAtLoadOnlyInTheWindowedProgram() {
        // Stored as set, so the load would arm the scheduler if the program allowed it.
        platform::ini::WriteProfileString(ini, "frmScheduler", "chkPersistRunning", "1");
        for (const bool commandLine : {false, true}) {
            int armed = 0;
            // bLoadNow false delays the load, so the counting hook is in place before Load calls
            // it.
            ui::FrameWindow frame({ini, commandLine}, /*bLoadNow=*/false);
            ui::MainWindowHooks hooks;
            hooks.armScheduler = [&armed](ui::frmMain&) { ++armed; };
            frame.Main().SetHooks(hooks);
            frame.Load();
            // The hook is called once in the windowed program and never in command-line mode.
            QCOMPARE(armed, commandLine ? 0 : 1);
            frame.close();
        }
    }

    void theCaptionKeepsTheJobsNameAcrossTheSchedulerWindow() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        const std::string job = folder / "weekly.ZQW";
        jobs::AddItemToGrid(PdfToJpeg(Pdf("w.pdf"), folder / "w.jpg"), main.workbench.fgToDo);
        main.Commands().sConversionJobFile = job;
        QVERIFY(main.Commands().ConversionJobSave());
        // Saving and reopening the job sets the caption to the job file's name.
        QVERIFY(main.Commands().ConversionJobOpen(job));
        QCOMPARE(frame.windowTitle(), QString("weekly.ZQW"));
        // Opened and closed without arming a schedule.
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        Action(main, "mnuScheduleConversionJob")->trigger();
        QCOMPARE(frame.windowTitle(), QString("weekly.ZQW"));
        // The countdown shows over it while a schedule is armed, and gives way to it at the end.
        main.workbench.loop.frmSched_DisplayTimeRemainingEvent(0, 0, 1, 5);
        QVERIFY(frame.windowTitle() != QString("weekly.ZQW"));
        main.workbench.loop.RestoreCaptionUnlessScheduled();
        QCOMPARE(frame.windowTitle(), QString("weekly.ZQW"));
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // The task numbers show whole at the end of a long job, not cut to "1...", and a narrow column's
    // longer heading (German "Aktion" for "Do") shows whole in its bold face.
    void theNumberColumnAndTheHeadingsShowWhole() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        ui::frmMain& main = frame.Main();
        // Row 0 is the heading row. A longer heading placed in the narrow action column must still
        // fit in bold.
        main.workbench.fgToDo.SetTextMatrix(0, jobs::TaskColumnAction, "Aktion");
        for (int n = 1; n <= 1000; ++n)
            jobs::AddItemToGrid(PdfToJpeg("/in/" + std::to_string(n) + ".pdf", "/out/*.jpg"), main.workbench.fgToDo);
        main.workbench.fgToDo.SetRow(1);
        frame.resize(frame.size() + QSize(1, 0));  // the columns are laid out again
        Settle();
        QTableView* view = main.fgToDoView;
        // The view scrolls to the last rows before the widths are compared, so the four-digit task
        // numbers are on screen when the column's size hint is read.
        view->scrollToBottom();
        Settle();
        const QAbstractItemView* items = view;
        QHeaderView* header = view->horizontalHeader();
        QVERIFY(header->sectionSize(jobs::TaskColumnNumber) >= items->sizeHintForColumn(jobs::TaskColumnNumber));
        QVERIFY(header->sectionSize(jobs::TaskColumnAction) >= header->sectionSizeHint(jobs::TaskColumnAction));
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void aUsersColumnWidthIsKeptAndTheStretchingColumnsGiveWay() {
        // The INI key under which the number column's width is stored for the job grid.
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
            // The grid keeps widths in twips at 15 per pixel. A 30-pixel column widened by 40 is
            // stored as 70 × 15 = 1050.
            QCOMPARE(main.workbench.fgToDo.ColWidth(jobs::TaskColumnNumber), long(number + 40) * 15);
            // The input and output columns share the 40 pixels taken (a pixel of rounding aside).
            QVERIFY(std::abs(header->sectionSize(jobs::TaskColumnInput) - (input - 20)) <= 1);
            QVERIFY(header->isSectionHidden(jobs::TaskColumnOptions));
            frame.close();
        }
        const std::string stored = Key(ini, "frmMain", key.c_str());
        ui::FrameWindow again({ini, false});
        // The next load takes the stored value as the column's width.
        QCOMPARE(std::to_string(again.Main().workbench.fgToDo.ColWidth(jobs::TaskColumnNumber)), stored);
        again.close();
    }

    void optionsRefreshTheCommandsAndAnyWindowSizeHolds() {
        // bLoadNow false again, so the options hook is set before ShowFromSettings runs the load.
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
        // Triggering the options command runs the hook and refreshes the commands, so Update
        // becomes enabled.
        Action(main, "mnuVelmoraOptions")->trigger();
        QVERIFY(main.cmdUpdate->isEnabled());

        // Sizes far below the minimum and far above the screen are applied in turn. The frame's
        // limits and the layout must absorb each one.
        for (const QSize size : {QSize(1, 1), QSize(40, 30), QSize(3000, 2000), QSize(300, 200)}) {
            frame.resize(size);
            QApplication::processEvents();
        }
        main.SelectTab(2);
        frame.resize(5, 5);
        QApplication::processEvents();
        // Even at 5 × 5 pixels with the Log tab showing, no column of the job grid gets a negative
        // width.
        QVERIFY(main.workbench.fgToDo.ColWidth(jobs::TaskColumnInput) >= 0);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void optionsOpenTheProgramOptionsOverTheMainWindow() {
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        bool opened = false;
        // The options dialog is modal, so it is found and cancelled from a timer. The test checks
        // that it was built on the same frmMother as the main window.
        QTimer::singleShot(0, [&] {
            auto* options = qobject_cast<ui::frmOptions*>(QApplication::activeModalWidget());
            opened = options != nullptr && &options->frmMother == &main.frmMother;
            if (options) options->cmdCancel->click();
        });
        Action(main, "mnuVelmoraOptions")->trigger();
        QVERIFY(opened);
        frame.close();
    }

    void theSmallestFrameShowsTheToolbarAndEveryEditorRowWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("fontScale");
        QTest::addColumn<bool>("smallScreen");
        QTest::newRow("English") << QString("English") << 1.0 << false;
        QTest::newRow("German") << QString("German") << 1.0 << false;
        // A 150% desktop gives the windows larger fonts.
        QTest::newRow("English, large font") << QString("English") << 1.5 << false;
        QTest::newRow("German, large font") << QString("German") << 1.5 << false;
        // A laptop's 1280x800 at 150%: the frame fits it, caption included, and the editor scrolls.
        QTest::newRow("English, 1280x800 at 150%") << QString("English") << 1.0 << true;
        QTest::newRow("German, 1280x800 at 150%") << QString("German") << 1.0 << true;
    }

    void theSmallestFrameShowsTheToolbarAndEveryEditorRowWhole() {
        QFETCH(QString, language);
        QFETCH(double, fontScale);
        QFETCH(bool, smallScreen);
        if (smallScreen) {
            QScreen* small = SmallScreen();
            QVERIFY(small != nullptr);
            // Setting Left to 20 pixels inside the scaled screen's left edge, converted to twips,
            // places the frame on that screen.
            platform::ini::WriteProfileString(ini, "frmMainMDI", "Left",
                                              std::to_string((small->geometry().x() + 20) * 15));
        }
        QFont larger = defaultFont;
        larger.setPointSizeF(defaultFont.pointSizeF() * fontScale);
        QApplication::setFont(larger);
        UseLanguage(language);
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            ui::frmMain& main = frame.Main();
            // The German caption shows that the translation was loaded before the frame was built.
            if (language == "German") QCOMPARE(main.commands.keyOpen->text(), QString("Öffnen"));
            // A 1 × 1 request is raised to the frame's minimum size. The test then checks that the
            // minimum still shows everything and fits the work area.
            frame.resize(1, 1);
            Settle();
            QCOMPARE(frame.size(), frame.minimumSize());
            // The frame must be on the scaled screen exactly when this data row asks for it.
            QCOMPARE(frame.screen() == SmallScreen(), smallScreen);
            const QRect area = frame.screen()->availableGeometry();
            // frameGeometry includes the caption and the border, so the whole window must fit
            // inside the work area.
            QVERIFY2(area.contains(frame.frameGeometry()), qPrintable(Describe(frame.frameGeometry(), area)));
            const QStringList toolbar = CutToolbarButtons(main);
            QVERIFY2(toolbar.isEmpty(), qPrintable("cut: " + toolbar.join("; ")));
            QVERIFY(frame.statusBar()->geometry().bottom() < frame.height());
            // Every view of the editor: the Convert panel, and the Special panel with each process
            // (the request entry at the list's end asks a question instead).
            QComboBox* processes = main.ItemEditorPanels().Editor().specialPanel->cbSpecialProcesses;
            // View -1 checks the editor as it first appears. Each following index selects action
            // choice 1 and one process in the list.
            for (int view = -1; view < processes->count(); ++view) {
                if (view >= 0) {
                    // The entry with SpecialProcessNotListed asks a question instead of showing
                    // rows, so it is skipped.
                    if (processes->itemData(view).toInt() == jobs::SpecialProcessNotListed) continue;
                    main.rbActionToDo[1]->click();
                    processes->setCurrentIndex(view);
                }
                Settle();
                const QStringList crushed = CrushedEditorRows(main);
                QVERIFY2(crushed.isEmpty(), qPrintable(QString("view %1: ").arg(view) + crushed.join("; ")));
            }
            main.Commands().bAskToSaveZQWFileBeforeExit = false;
            frame.close();
        }
    }

    // On a small screen at 150% the job grid keeps three whole rows in sight, at the frame's
    // first size and at its smallest, and takes the height the frame gains; the editor above it
    // takes no more height than it needs and scrolls, upright only.
    void theJobGridKeepsItsRowsInSightOnASmallScaledScreen_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screenName");
        // Two languages times two named screens give four data rows.
        for (const char* language : {"English", "German"})
            for (const char* screen : {"small at 150%", "smaller at 150%"})
                QTest::addRow("%s, %s", language, screen) << QString(language) << QString(screen);
    }

    void theJobGridKeepsItsRowsInSightOnASmallScaledScreen() {
        QFETCH(QString, language);
        QFETCH(QString, screenName);
        QScreen* small = nullptr;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == screenName) small = screen;
        QVERIFY(small != nullptr);
        platform::ini::WriteProfileString(ini, "frmMainMDI", "Left", std::to_string((small->geometry().x() + 20) * 15));
        UseLanguage(language);
        std::string text;
        // Ten identical job lines followed by a closing line make a job with more rows than fit on
        // a small screen.
        for (int n = 1; n <= 10; ++n)
            text += "*^0^FALSE^75^100^0^0^0^\t\t1\tC\t" + folder / "in/*.docx" + "\t13\tDOCX\t" + folder / "out/*.jpg" +
                    "\t1\tjpg\t\t\r\n";
        const std::string job = folder / ("job" + std::to_string(round) + ".ZQW");
        testsupport::WriteFile(job, text + "\t\t*\t\t\t\t\t\t\t\t\r\n");

        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        main.OpenJob(job);
        Settle();
        QCOMPARE(frame.screen(), small);
        const QTableView& view = *main.fgToDoView;
        // Counts the rows whose input cell lies wholly inside the viewport. A row cut at the top
        // or bottom does not count.
        const auto wholeRows = [&view] {
            int whole = 0;
            for (int row = 0; row < view.model()->rowCount(); ++row) {
                const QRect at = view.visualRect(view.model()->index(row, jobs::TaskColumnInput));
                if (at.top() >= 0 && at.bottom() < view.viewport()->height()) ++whole;
            }
            return whole;
        };
        const QScrollArea& editor = *main.editorScroll;
        // The frame is checked at its first size and again after being forced to its minimum. Each
        // time the grid must show at least three whole rows, and the editor must have no
        // horizontal scroll bar and be no taller than its content asks.
        for (const char* size : {"first", "smallest"}) {
            if (std::string(size) == "smallest") {
                frame.resize(1, 1);
                Settle();
            }
            QVERIFY2(wholeRows() >= 3, qPrintable(QString("%1 size: %2 rows").arg(size).arg(wholeRows())));
            QVERIFY2(!editor.horizontalScrollBar()->isVisible(), size);
            QVERIFY2(editor.height() <= editor.widget()->sizeHint().height(), size);
        }
        const int gridHeight = view.height();
        const int editorHeight = editor.height();
        // The frame grows by twice the editor content's size hint, which is more than the editor
        // can use.
        frame.resize(frame.width(), frame.height() + 2 * editor.widget()->sizeHint().height());
        Settle();
        QCOMPARE(editor.height(), editor.widget()->sizeHint().height());
        QVERIFY(!editor.verticalScrollBar()->isVisible());
        // The editor takes only up to its hint and the grid takes the rest. With a hint of 300, an
        // editor that was 200 and a grid that was 150, growing by 600 gives the editor 300 and the
        // grid 150 + 600 − 100 = 650.
        QCOMPARE(view.height(),
                 gridHeight + 2 * editor.widget()->sizeHint().height() - (editor.height() - editorHeight));
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void aStoredFrameComesBackWholeOnItsScreen_data() {
        // Left, Top, Width, Height in twips.
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("fits") << QRect(150, 150, 13000, 9225) << true;
        QTest::newRow("larger than the screen") << QRect(150, 150, 30000, 22500) << false;
        QTest::newRow("past the right and bottom edges") << QRect(15000, 10500, 13000, 9225) << false;
        QTest::newRow("above and left of the screen") << QRect(-6000, -4500, 13000, 9225) << false;
        QTest::newRow("on a screen no longer there") << QRect(150000, 150, 13000, 9225) << false;
        // 1500 × 1200 twips is 100 × 80 pixels, below the frame's minimum size, so the minimum
        // wins.
        QTest::newRow("smaller than the frame can be") << QRect(150, 150, 1500, 1200) << false;
        // The default size, on a laptop's 1280x800 at 150% (853x533 in the windows' pixels).
        QTest::newRow("on a 1280x800 screen at 150%") << QRect(46000, 150, 13000, 9225) << false;
    }

    void aStoredFrameComesBackWholeOnItsScreen() {
        QFETCH(QRect, stored);
        QFETCH(bool, kept);
        // All four geometry keys are written from the data row before the frame reads them.
        for (const auto& [key, value] : {std::pair{"Left", stored.x()},
                                         {"Top", stored.y()},
                                         {"Width", stored.width()},
                                         {"Height", stored.height()}})
            platform::ini::WriteProfileString(ini, "frmMainMDI", key, std::to_string(value));
        QRect shown;
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            Settle();
            shown = frame.geometry();
            const QRect area = frame.screen()->availableGeometry();
            QVERIFY2(area.contains(frame.frameGeometry()), qPrintable(Describe(frame.frameGeometry(), area)));
            QVERIFY(frame.width() >= frame.minimumWidth() && frame.height() >= frame.minimumHeight());
            // A geometry that fits is kept exactly: its size is the twips divided by 15.
            if (kept) QCOMPARE(frame.size(), QSize(stored.width() / 15, stored.height() / 15));
            QVERIFY(frame.close());
        }
        // A size that was cut is saved as it stood; a size that fitted keeps its twips.
        const auto saved = [](int pixels, int twips) {
            // A size that was not changed writes back the twips read, so 13000 stays 13000. A size
            // that was cut or raised is written from its pixels, so a width cut to 800 pixels is
            // saved as 12000.
            return std::to_string(pixels == twips / 15 ? twips : pixels * 15);
        };
        QCOMPARE(Key(ini, "frmMainMDI", "Width"), saved(shown.width(), stored.width()));
        QCOMPARE(Key(ini, "frmMainMDI", "Height"), saved(shown.height(), stored.height()));
    }

    void thirtyThousandRowsLoadInOneReset() {
        const std::string job = folder / "long.ZQW";
        std::string text;
        // 29000 item lines make the job. The model reports one more row than that.
        for (int i = 0; i < 29000; ++i)
            text += "\t\t\tC\t/in/" + std::to_string(i) + ".pdf\t12\tPDF\t/out/x.jpg\t1\tJPEG\t\r\n";
        testsupport::WriteFile(job, text);
        ui::FrameWindow frame({ini, false});
        ui::frmMain& main = frame.Main();
        // The spies count the model's signals while the job loads.
        QSignalSpy resets(main.fgToDoModel, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(main.fgToDoModel, &QAbstractItemModel::rowsInserted);
        QVERIFY(main.Commands().ConversionJobOpen(job));
        // One reset and no row insertions: the whole file reaches the view in a single model
        // reset.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(main.fgToDoModel->rowCount(), 29001);
        // Rows have a fixed height, so the header sizes no row from its contents.
        QCOMPARE(main.fgToDoView->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot with its init and cleanup. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(FrameWindowTest)
#include "frame_window_test.moc"

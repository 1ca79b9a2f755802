// The windows hold still and read well: the main window keeps its size and its job grid's place
// on every row of every kind, its combo boxes never widen it, paths show their file names, every
// option dialog shows its texts whole at a size it keeps, boxes and dialogs are centred on the
// window they belong to, and a frame's larger caption stays on the caption.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/job_grid.h"
#include "platform/ini/ini.h"
#include "testsupport/box_watcher.h"
#include "testsupport/options_mother.h"
#include "testsupport/test_support.h"
#include "ui/about_box.h"
#include "ui/conversion_options_dialog.h"
#include "ui/fenmoor_options_dialog.h"
#include "ui/font_paragraph_dialogs.h"
#include "ui/formatting_options_dialog.h"
#include "ui/frame_window.h"
#include "ui/grid_table_model.h"
#include "ui/item_editor.h"
#include "ui/language_window.h"
#include "ui/main_window_editor.h"
#include "ui/options_dialog.h"
#include "ui/page_setup_dialog.h"
#include "ui/path_label.h"
#include "ui/pdf_options_dialog.h"
#include "ui/scheduler_window.h"

namespace {

// Runs the event loop five times because handling one batch of layout and resize events can post
// more. Sizes and positions are read only after this.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Drops every '&' so the measured width is that of the drawn caption, not of its mnemonic markers.
QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

// Falls back to the class name for widgets with no object name, so a failure message still says
// what kind of control it was.
QString NameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The visible controls of window whose text does not fit the place the layout gave them: a label
// narrower or lower than its text (a word-wrapped one lower than its lines at its width), a check
// or option box narrower than its box and text, a button or frame caption narrower than its text,
// a tab narrower than its caption or beyond the strip's end.
QStringList ClippedControls(QWidget& window) {
    QStringList clipped;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Hidden widgets are skipped because their geometry says nothing about the layout. A child
        // that is its own top-level window is skipped too, because its window() is not this one.
        if (!w->isVisible() || w->window() != &window) continue;
        const QString name = NameOf(w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Empty labels cannot be cut off. A PathLabel shortens its own text to fit, so its
            // full text is expected to be wider than it is.
            if (label->text().isEmpty() || qobject_cast<ui::PathLabel*>(label)) continue;
            // A word-wrapped label can take any width, so only the height its lines need at its
            // current width is compared. An unwrapped label is compared on both height and width
            // through its size hint.
            const bool low = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                               : label->sizeHint().height() > label->height();
            const bool narrow = !label->wordWrap() && label->sizeHint().width() > label->width();
            if (low || narrow) clipped << name + ": \"" + label->text().left(40) + "\"";
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            // Both types checked just above derive from QAbstractButton, so the static cast is
            // sound.
            auto* box = static_cast<QAbstractButton*>(w);
            // The size hint covers the indicator and the text together, so a box smaller than it
            // in either direction loses part of one of them.
            if (box->sizeHint().width() > box->width() || box->sizeHint().height() > box->height())
                clipped << name + ": \"" + box->text() + "\"";
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Only the caption's advance, without '&', plus a 6-pixel allowance is compared with
            // the width. A button narrower than its size hint but wide enough for its text passes.
            if (button->fontMetrics().horizontalAdvance(Plain(button->text())) + 6 > button->width())
                clipped << name + ": \"" + button->text() + "\"";
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            // The title's advance plus 12 pixels for the caption's inset is compared with the
            // frame's width. The title is measured as it stands, without Plain.
            if (frame->fontMetrics().horizontalAdvance(frame->title()) + 12 > frame->width())
                clipped << name + ": \"" + frame->title() + "\"";
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // Each tab is tested twice: its caption plus 8 pixels against the tab's own width, and
            // the tab's right edge against the strip. For example, a last tab ending at x 305 on a
            // strip 300 wide is reported.
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect at = tabs->tabRect(i);
                if (tabs->fontMetrics().horizontalAdvance(Plain(tabs->tabText(i))) + 8 > at.width() ||
                    at.right() >= tabs->width())
                    clipped << name + ": tab \"" + tabs->tabText(i) + "\"";
            }
        }
    }
    // One entry per cut-off control, as "name: text", with label texts shortened to 40 characters.
    // An empty list means everything fits.
    return clipped;
}

// Shows every page of every tab strip of the dialog in turn, with every check box ticked, and
// checks that nothing is cut off and that the dialog keeps the size it opened with, which the
// user cannot change.
void CheckDialogFits(QDialog& dialog) {
    // The dialog is shown first, because its layout gives controls their real geometry only once
    // it is visible.
    dialog.show();
    Settle();
    // The baseline is taken after settling, so any growth caused later by ticked boxes or changed
    // pages shows up as a size difference.
    const QSize opened = dialog.size();
    // Equal minimum and maximum sizes mean a fixed size. A failure here returns from
    // CheckDialogFits before any page is looked at.
    QVERIFY2(dialog.minimumSize() == dialog.maximumSize(), qPrintable(NameOf(&dialog) + " can be resized"));
    // A QVERIFY2 failing inside this lambda returns only from the lambda, so the later checks
    // still run. The caller learns of the failure through QTest::currentTestFailed.
    const auto check = [&](const QString& where) {
        Settle();
        const QStringList clipped = ClippedControls(dialog);
        QVERIFY2(clipped.isEmpty(), qPrintable(NameOf(&dialog) + " " + where + ": " + clipped.join("; ")));
        QVERIFY2(dialog.size() == opened, qPrintable(NameOf(&dialog) + " " + where + ": resized"));
    };
    check("as opened");
    // Ticking every box reveals the controls that show only when their box is on; these may need
    // more room than the dialog opened with.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->setChecked(true);
    check("with every box ticked");
    for (QTabWidget* strip : dialog.findChildren<QTabWidget*>()) {
        for (int page = 0; page < strip->count(); ++page) {
            strip->setCurrentIndex(page);
            // Ticking is a no-op for boxes that are still ticked. It catches any box a handler
            // cleared when another box or page changed.
            for (QCheckBox* box : strip->widget(page)->findChildren<QCheckBox*>()) box->setChecked(true);
            check("on tab " + strip->tabText(page));
        }
    }
}

using testsupport::BoxWatcher;

// Builds a conversion item from an action code and the two paths with their type numbers. Every
// other field keeps its default.
jobs::clsConversionOptions Item(const std::string& action, const std::string& input, std::int32_t inputType,
                                const std::string& output, std::int32_t outputType) {
    jobs::clsConversionOptions item;
    item.sActionToDo = action;
    item.sOriginalFile = input;
    item.lOriginalFileType = inputType;
    item.sTargetFile = output;
    item.lTargetFileType = outputType;
    return item;
}

// Where the things that must not move stand, in the frame's coordinates.
struct Places {
    // The frame's outer size, which must not change.
    QSize frame;
    // The y of the job grid view's top-left corner, mapped into the frame, so a move of any widget
    // between them shows up.
    int gridTop = 0;
    // The height of the editor area below the grid.
    int editorHeight = 0;
};

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder folder;
    // Counts NewIni calls so each one names a fresh file, and no test reads settings another test
    // saved.
    int round = 0;

    // Gives "settings1.INI" on the first call, then "settings2.INI", and so on, all in the
    // temporary folder.
    std::string NewIni() { return folder / ("settings" + std::to_string(++round) + ".INI"); }

    static Places PlacesOf(ui::FrameWindow& frame) {
        ui::frmMain& main = frame.Main();
        return {frame.size(), main.fgToDoView->mapTo(&frame, QPoint()).y(), main.EditorHost()->height()};
    }

    // A job with a row of every kind: a file and a folder conversion (the second saving beside its
    // inputs), and each special process, with long paths.
    void AddEveryKindOfRow(ui::frmMain& main) {
        // A long, nested folder, so that every path in the grid and editor is long enough to press
        // on the layout.
        const std::string deep = folder / "a folder with a rather long name/and another one below it";
        // A lambda called on the spot, so the row list can be const.
        const std::vector<jobs::clsConversionOptions> rows = [&] {
            std::vector<jobs::clsConversionOptions> r;
            r.push_back(Item("C", deep + "/Quarterly Report.docx", 13, deep + "/Quarterly Report.jpg", 1));
            // A wildcard row that saves beside its inputs and walks subfolders. It shows the
            // editor's other controls from the plain file row above.
            jobs::clsConversionOptions wildcard = Item("C", deep + "/*.docx", 13, deep + "/*.png", 8);
            wildcard.bSaveInOriginalFolder = true;
            wildcard.bDoSubFolders = true;
            r.push_back(wildcard);
            // One row per special process code, each with find and replace texts filled in, so the
            // fields of each process are shown.
            for (const char* process : {"S50", "S55", "S56", "S60"}) {
                jobs::clsConversionOptions special = Item(process, deep + "/*.txt", 1, deep + "/out/", 1);
                special.sFindString = "find me";
                special.sReplaceString = "replaced";
                r.push_back(special);
            }
            // A single-file row for a process already listed with a wildcard input, so the same
            // panel is seen with a file input too.
            r.push_back(Item("S56", deep + "/Notes.txt", 1, deep + "/Notes out.txt", 1));
            return r;
        }();
        // The rows are appended to the job grid in this order.
        for (const auto& row : rows) jobs::AddItemToGrid(row, main.workbench.fgToDo);
    }

private slots:
    // An empty job path stands for the job built by AddEveryKindOfRow. The other two rows open the
    // demo jobs from the data folder.
    void theWindowHoldsStillOnEveryRowOfEveryJob_data() {
        QTest::addColumn<QString>("job");
        QTest::newRow("Documents to Images")
            << QString(LOOMFOLD_DATA_DIR "/Demo Conversion Jobs/Documents to Images.ZQW");
        QTest::newRow("Special Processes") << QString(LOOMFOLD_DATA_DIR "/Demo Conversion Jobs/Special Processes.ZQW");
        QTest::newRow("every kind of row") << QString();
    }

    void theWindowHoldsStillOnEveryRowOfEveryJob() {
        QFETCH(QString, job);
        const std::string ini = NewIni();
        BoxWatcher boxes;
        {
            ui::FrameWindow frame({ini, false});
            frame.ShowFromSettings();
            ui::frmMain& main = frame.Main();
            if (job.isEmpty()) {
                AddEveryKindOfRow(main);
            } else {
                QVERIFY(main.Commands().ConversionJobOpen(job.toStdString()));
            }
            // Starts on the first item row, so the baseline places are taken with an item in the
            // editor.
            main.workbench.fgToDo.SetRow(1);
            Settle();
            const Places before = PlacesOf(frame);
            // The stored size in the ini's units, divided by 15 for pixels: 13000 / 15 = 866 and
            // 9225 / 15 = 615, with integer division.
            QCOMPARE(before.frame, QSize(13000 / 15, 9225 / 15));
            QTableView* view = main.fgToDoView;
            const int rows = view->model()->rowCount();
            // At least three rows, so moving between rows really changes what the editor shows.
            QVERIFY(rows >= 3);
            // Every Folder button keeps the place it first showed at, whichever File button hides.
            std::map<QWidget*, QPoint> folderButtons;
            // The first pass records where each Folder button first shows. The second pass comes
            // back to every row, including the jump from the last row to the first, and checks
            // those places again.
            for (int pass = 0; pass < 2; ++pass) {
                for (int row = 0; row < rows; ++row) {
                    // Sets the view's current index as a click on the task column would.
                    view->setCurrentIndex(view->model()->index(row, jobs::TaskColumnNumber));
                    Settle();
                    const QString at = QString("row %1").arg(row + 1);
                    const Places now = PlacesOf(frame);
                    QVERIFY2(now.frame == before.frame, qPrintable(at + ": the frame resized itself"));
                    QVERIFY2(now.gridTop == before.gridTop, qPrintable(at + ": the job grid moved"));
                    QVERIFY2(now.editorHeight == before.editorHeight, qPrintable(at + ": the editor changed height"));
                    const QRect current = view->visualRect(view->currentIndex());
                    // The current row must lie wholly inside the viewport, so the grid has
                    // scrolled to keep it in sight.
                    QVERIFY2(view->viewport()->rect().contains(current), qPrintable(at + ": current row out of sight"));
                    for (QPushButton* button : main.EditorHost()->findChildren<QPushButton*>()) {
                        if (!button->objectName().contains("Folder") || !button->isVisible()) continue;
                        const QPoint place = button->mapTo(&frame, QPoint());
                        // emplace stores only a button's first place. On later rows `first` is
                        // false, and `seen` holds the recorded place for the comparison.
                        const auto [seen, first] = folderButtons.emplace(button, place);
                        QVERIFY2(first || seen->second == place,
                                 qPrintable(at + ": " + button->objectName() + " moved"));
                    }
                }
            }
            // Turned off so closing the frame asks nothing about saving the job.
            main.Commands().bAskToSaveZQWFileBeforeExit = false;
            frame.close();
        }
        // The size saved at exit is the size the window opened with.
        QCOMPARE(platform::ini::GetProfileString(ini, "frmMainMDI", "Width", ""), std::string("13000"));
        QCOMPARE(platform::ini::GetProfileString(ini, "frmMainMDI", "Height", ""), std::string("9225"));
    }

    void longComboEntriesDoNotWidenTheirWindows() {
        // The scheduler with long recent job files opens as wide as without them.
        const std::string plain = NewIni();
        const std::string withList = NewIni();
        // A path with a 200-character folder and a 120-character file name, far wider than any
        // window.
        const std::string longPath = folder / (std::string(200, 'x') + "/" + std::string(120, 'y') + ".ZQW");
        platform::ini::WriteProfileString(withList, "mruScheduleSource", "mruScheduleSource1", longPath);
        platform::ini::WriteProfileString(withList, "mruScheduleSource", "mruScheduleSource2", "MRU_DONE");
        foundation::HeadlessHost host;
        // The same scheduler built twice: once with no recent list and once with the long path in
        // it.
        ui::frmScheduler empty(host, plain);
        empty.SetUpScheduler(plain);
        ui::frmScheduler listed(host, withList);
        listed.SetUpScheduler(withList);
        // The long path must really be in the combo's text, or the width comparison below proves
        // nothing.
        QCOMPARE(listed.cbScheduledJobFile->currentText().toStdString(), longPath);
        empty.show();
        listed.show();
        Settle();
        QCOMPARE(listed.size(), empty.size());
        // Besides matching the plain scheduler, the width must be exactly 454 pixels.
        QCOMPARE(listed.width(), 454);

        // The editor's long catalogue entries and recent paths leave the frame's minimum width alone.
        ui::FrameWindow frame({NewIni(), false});
        frame.ShowFromSettings();
        Settle();
        // The editor's minimum width before any combo gets a long entry.
        const int narrowest = frame.Main().EditorHost()->minimumSizeHint().width();
        ui::ItemEditor& editor = frame.Main().ItemEditorPanels().Editor();
        // Adds the long path to every combo in the editor, on both panels.
        for (QComboBox* combo : editor.findChildren<QComboBox*>()) combo->addItem(QString::fromStdString(longPath));
        // A special process is chosen and the Special panel is shown, so its combos are laid out
        // and counted in the minimum width.
        editor.specialPanel->cbSpecialProcesses->setCurrentIndex(0);
        frame.Main().rbActionToDo[1]->click();
        Settle();
        QCOMPARE(frame.Main().EditorHost()->minimumSizeHint().width(), narrowest);
        QCOMPARE(frame.size(), QSize(13000 / 15, 9225 / 15));
        frame.Main().Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void pathsShowTheirFileNames() {
        ui::FrameWindow frame({NewIni(), false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        // A long path that starts with a literal placeholder folder. It is shown as written, not
        // expanded.
        const std::string path =
            "%APPDATA%/Brimwell, Inc/Loomfold/Demo Data/Word Documents/Sub Folder/"
            "Deeper Still/Quarterly Report for the Board.docx";
        jobs::AddItemToGrid(Item("C", path, 13, "/tmp/out/Quarterly Report for the Board.jpg", 1),
                            main.workbench.fgToDo);
        Settle();
        // The grid cuts in the middle and keeps the whole path as the tool tip.
        QCOMPARE(main.fgToDoView->textElideMode(), Qt::ElideMiddle);
        const QModelIndex input = main.fgToDoModel->index(0, jobs::TaskColumnInput);
        QCOMPARE(input.data(Qt::ToolTipRole).toString().toStdString(), path);
        // So does the status bar's current-file panel.
        main.SetStatusPanelText(foundation::StatusPanelCurrentFile, path);
        // The status bar's current-file panel. The cast fails, and the check below fails with it,
        // if that panel is not a PathLabel.
        auto* panel = qobject_cast<ui::PathLabel*>(frame.sbMain[7]);
        QVERIFY(panel != nullptr);
        Settle();
        // text() keeps the whole path, while ShownText is what fits the panel.
        QCOMPARE(panel->text().toStdString(), path);
        const QString shown = panel->ShownText();
        // U+2026 is the ellipsis character, which marks where the middle of the path was cut.
        QVERIFY2(shown.contains(QChar(0x2026)) && shown.endsWith("Board.docx") && shown.startsWith("%APPDATA%"),
                 qPrintable(shown));
        // The shortened text must fit inside the panel's contents rectangle.
        QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width());

        // A reason ahead of its path stays whole where the panel holds it: the path gives way.
        frame.resize(1250, frame.height());
        const std::string skipped = std::string(ui::kScheduledRunSkippedForUnsavedJob) + ": /home/ann/" +
                                    std::string(80, 'j') + "/jobs/sched.ZQW";
        main.SetStatusPanelText(foundation::StatusPanelCurrentFile, skipped);
        Settle();
        const QString reasonFirst = panel->ShownText();
        // The reason and the start of the path stay, the 80-character folder gives way to the
        // ellipsis, and the file name ends the text.
        QVERIFY2(reasonFirst.startsWith(QString(ui::kScheduledRunSkippedForUnsavedJob) + ": /home/") &&
                     reasonFirst.contains(QChar(0x2026)) && reasonFirst.endsWith("sched.ZQW"),
                 qPrintable(reasonFirst));
        QVERIFY(panel->fontMetrics().horizontalAdvance(reasonFirst) <= panel->contentsRect().width());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void optionDialogsShowEveryTextWholeAtASizeTheyKeep() {
        testsupport::OptionsMotherFixture f;
        // A text item shows every box of the search-and-replace options.
        f.mother.SpecializedInputType = [] { return 1; };
        const std::string ini = NewIni();
        // Factories, so that each dialog is built only when it is checked and destroyed before the
        // next is built. The name labels the failure.
        std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> dialogs{
            {"frmOptions", [&] { return std::make_unique<ui::frmOptions>(f.mother); }},
            {"frmConversionOptions",
             [&] {
                 auto d = std::make_unique<ui::frmConversionOptions>(f.mother);
                 // Unlike the other dialogs, frmConversionOptions gets its Setup call before it is
                 // checked.
                 d->Setup();
                 return d;
             }},
            {"frmFenmoorAdvancedOptions", [&] { return std::make_unique<ui::frmFenmoorAdvancedOptions>(f.mother); }},
            {"frmQDLAdvancedOptions", [&] { return std::make_unique<ui::frmQDLAdvancedOptions>(f.mother); }},
            {"frmQDLPageDlg", [&] { return std::make_unique<ui::frmQDLPageDlg>(f.mother); }},
            {"frmQDLPDFOptions", [&] { return std::make_unique<ui::frmQDLPDFOptions>(f.mother); }},
            {"frmParagraph", [&] { return std::make_unique<ui::frmParagraph>(f.formatting, 1); }},
            {"frmScheduler", [&] { return std::make_unique<ui::frmScheduler>(f.host, ini); }},
            {"frmAbout", [&] { return std::make_unique<ui::frmAbout>(ini); }},
        };
        for (auto& [name, make] : dialogs) {
            std::unique_ptr<QDialog> dialog = make();
            // CheckDialogFits cannot stop this loop by itself, so the failure is checked after
            // each dialog. QFAIL then names the first dialog that failed and ends the test.
            CheckDialogFits(*dialog);
            if (QTest::currentTestFailed()) QFAIL(name);
        }
    }

    void documentFormattingShowsItsFiveTabsAndItsImageTexts() {
        testsupport::OptionsMotherFixture f;
        // Overriding the image settings makes the image-quality frame on the last tab show.
        f.settings.bOverrideImageSettings = true;
        ui::frmQDLAdvancedOptions dialog(f.mother);
        dialog.show();
        Settle();
        const QSize opened = dialog.size();
        QTabBar* tabs = dialog.tsDisplay->tabBar();
        // With no scroll buttons, all five tabs have to share the strip's width.
        QVERIFY(!dialog.tsDisplay->usesScrollButtons());
        // The last tab's right edge must fall inside the strip.
        QVERIFY(tabs->tabRect(tabs->count() - 1).right() < tabs->width());
        // Index 4 is the fifth tab, the one holding the image texts.
        dialog.tsDisplay->setCurrentIndex(4);
        Settle();
        QVERIFY(dialog.frameImageQuality->isVisible());
        QCOMPARE(ClippedControls(dialog), QStringList());
        // Unticking and ticking again hides and shows in the same place, at the same size.
        const QPoint place = dialog.frameImageQuality->pos();
        dialog.cbChangeImageQuality->setChecked(false);
        Settle();
        QCOMPARE(dialog.size(), opened);
        dialog.cbChangeImageQuality->setChecked(true);
        Settle();
        QCOMPARE(dialog.frameImageQuality->pos(), place);
        QCOMPARE(dialog.size(), opened);
    }

    void aFramesLargerCaptionStaysOnTheCaption() {
        testsupport::OptionsMotherFixture f;
        ui::frmOptions options(f.mother);
        auto* optimization = options.findChild<QGroupBox*>("frameOptimization");
        QVERIFY(optimization != nullptr);
        // The frame's caption uses 11.25 points, while the options inside it keep the dialog's own
        // font rather than taking the larger one.
        QCOMPARE(optimization->font().pointSizeF(), 11.25);
        QCOMPARE(options.rbOptimizeForSpeed->font().pointSizeF(), options.font().pointSizeF());
        QCOMPARE(options.rbOptimizeForMemory->font().pointSizeF(), options.font().pointSizeF());

        ui::frmQDLPDFOptions pdf(f.mother);
        auto* permissions = pdf.findChild<QGroupBox*>("Frame1");
        QVERIFY(permissions != nullptr);
        QCOMPARE(permissions->font().pointSizeF(), 11.25);
        QCOMPARE(pdf.chkMasterPassword->font().pointSizeF(), pdf.font().pointSizeF());
        QCOMPARE(pdf.cboPrinting->font().pointSizeF(), pdf.font().pointSizeF());

        ui::frmQDLPageDlg page(f.mother);
        auto* paper = page.findChild<QGroupBox*>("frm3D_0");
        QVERIFY(paper != nullptr);
        QCOMPARE(paper->font().pointSizeF(), 11.25);
        // Every label inside the paper frame is checked, not just one of them.
        for (QLabel* label : paper->findChildren<QLabel*>())
            QCOMPARE(label->font().pointSizeF(), page.font().pointSizeF());
        QCOMPARE(page.rbPortrait->font().pointSizeF(), page.font().pointSizeF());
    }

    // No icon is drawn on these buttons, so a blank kept in front of a caption only pushes it off
    // the button's centre.
    void buttonCaptionsStartWithTheirText() {
        testsupport::OptionsMotherFixture f;
        const std::string ini = NewIni();
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmScheduler scheduler(f.host, ini);
        ui::frmFenmoorAdvancedOptions searchAndReplace(f.mother);
        int buttons = 0;
        // The frame, the scheduler and the search-and-replace dialog are walked together, and
        // their buttons counted.
        for (QWidget* window : std::initializer_list<QWidget*>{&frame, &scheduler, &searchAndReplace}) {
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                ++buttons;
                // A leading blank is allowed only on a button that draws an icon.
                QVERIFY2(!button->text().startsWith(QLatin1Char(' ')) || !button->icon().isNull(),
                         qPrintable(NameOf(button) + ": \"" + button->text() + "\""));
            }
        }
        // More than 15 buttons must have been seen, so the test cannot pass on windows that hold
        // none.
        QVERIFY(buttons > 15);
        frame.Main().Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void boxesAndDialogsAreCentredOnTheirWindow() {
        const std::string ini = NewIni();
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        // The frame is moved away from the screen's centre, so centring on the frame can be told
        // apart from centring on the screen.
        frame.move(40, 30);
        Settle();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes;
        // A box that names no title carries the program's title, over the frame.
        main.ShowMessageBox("Something to say", "", foundation::BoxButtons::Ok, foundation::BoxIcon::Information);
        QCOMPARE(boxes.titles.size(), std::size_t(1));
        QCOMPARE(boxes.titles[0], QString("'Loomfold'"));
        QCOMPARE(boxes.owners[0], static_cast<QWidget*>(&frame));

        // A box raised while a dialog is open belongs to the dialog: the scheduler's.
        ui::frmScheduler scheduler(main, ini, &frame);
        scheduler.show();
        Settle();
        // With an empty job file, Start raises a box, the second one seen, whose owner must be the
        // scheduler.
        scheduler.cbScheduledJobFile->setEditText("");
        scheduler.cmdStartTimer_Click();
        QCOMPARE(boxes.titles.size(), std::size_t(2));
        QCOMPARE(boxes.owners[1], static_cast<QWidget*>(&scheduler));
        QCOMPARE(boxes.titles[1], QString("'Loomfold'"));
        scheduler.hide();

        // The language window opened from the frame is centred on it.
        bool seen = false;
        // This fires inside the modal loop that ShowLanguageWindow runs. A failing QVERIFY returns
        // only from the lambda, so `seen` is set only once the window was found.
        QTimer::singleShot(50, [&] {
            auto* language = qobject_cast<ui::frmLanguage*>(QApplication::activeModalWidget());
            QVERIFY(language != nullptr);
            seen = true;
            QCOMPARE(language->parentWidget(), static_cast<QWidget*>(&frame));
            // Up to 4 pixels of combined offset is allowed for rounding when the centre of an
            // odd-sized window is taken.
            const QPoint offset = language->geometry().center() - frame.geometry().center();
            QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
            // Rejecting ends the modal loop, so ShowLanguageWindow returns.
            language->reject();
        });
        ui::LanguageWindows windows;
        windows.ShowLanguageWindow();
        QVERIFY(seen);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"

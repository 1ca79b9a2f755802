// The whole window as a person uses it: items built in the panels and added, the job saved,
// reopened and run, rows entered from the job grid, grid keys, and option dialogs opened from the
// window whose settings the next conversion follows.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "jobs/file_type_codes.h"
#include "jobs/job_grid.h"
#include "platform/ini/ini.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/box_watcher.h"
#include "testsupport/refused_threads.h"
#include "testsupport/test_support.h"
#include "ui/conversion_options_dialog.h"
#include "ui/frame_window.h"
#include "ui/grid_table_model.h"
#include "ui/main_window_editor.h"
#include "ui/options_dialog.h"
#include "ui/scheduler_window.h"

namespace {

// How long a wait for a window event may last before the test gives up: a bound for a run that
// can no longer finish, far beyond what a busy machine needs.
constexpr int kEventWait = 120000;

QString Q(const std::string& text) { return QString::fromStdString(text); }

void Type(QComboBox& combo, const QString& text) {
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), text);
}

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// No picker is expected to show; one that does cancels.
class NoPickers : public ui::EditorPickers {
public:
    int shown = 0;
    std::string PickFileInFolder(QWidget*, const std::string&, const std::string&, int&, const std::string&) override {
        ++shown;
        return {};
    }
    std::string PickFolder(QWidget*, const std::string&) override {
        ++shown;
        return {};
    }
};

// Acts on the next modal widget of type T once it shows; act must close it.
template <typename T>
void WhenShown(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
        if (shown == nullptr || !shown->isVisible()) {
            WhenShown<T>(act);
            return;
        }
        act(*shown);
    });
}

void ChooseFile(const std::string& path) {
    WhenShown<QFileDialog>([path](QFileDialog& dialog) {
        // Typed into the name box as a person does: the window keeps its dialog, which takes a
        // second file in the folder it shows from the name box only.
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(path));
        static_cast<QDialog&>(dialog).accept();
    });
}

using testsupport::BoxWatcher;

// The first value of a JPEG's first quantisation table: 1 throughout at quality 100, large at low
// qualities.
int FirstQuantValue(const std::string& jpeg) {
    const std::size_t at = jpeg.find("\xFF\xDB");
    if (at == std::string::npos || at + 5 >= jpeg.size()) return -1;
    return static_cast<unsigned char>(jpeg[at + 5]);
}

}  // namespace

class WorkingWindowTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    NoPickers pickers;
    int round = 0;
    std::string ini;

    std::string Pdf(const std::string& name, int pages = 1) {
        const std::string path = folder / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::WriteFile(path, pdfraster_testing::MakePdf(pages));
        return path;
    }
    std::string Text(const std::string& name, const std::string& text) {
        const std::string path = folder / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::WriteFile(path, text);
        return path;
    }
    static QAction* Action(ui::frmMain& main, const char* name) { return main.window()->findChild<QAction*>(name); }
    static ui::ItemEditor& Editor(ui::frmMain& main) { return main.ItemEditorPanels().Editor(); }

    // A Convert item as a person enters it: the action, the output type, the input typed, the
    // output path, then Add.
    static void AddConvertItem(ui::frmMain& main, const std::string& input, std::int32_t outputType,
                               const std::string& output) {
        main.rbActionToDo[0]->click();
        ui::ConvertPanel& p = *Editor(main).convertPanel;
        ui::SelectByData(*p.cbFileTypeTarget, outputType);
        Type(*p.cbOriginalFile, Q(input));
        p.cbTargetFile->setEditText(Q(output));
        main.cmdAdd->click();
    }
    static ui::SpecialPanel& Special(ui::frmMain& main, std::int32_t process) {
        main.rbActionToDo[1]->click();
        ui::SpecialPanel& s = *Editor(main).specialPanel;
        ui::SelectByData(*s.cbSpecialProcesses, process);
        return s;
    }
    static std::vector<std::vector<std::string>> Rows(const jobs::Grid& grid) {
        std::vector<std::vector<std::string>> rows;
        for (long row = 1; row < grid.Rows() - 1; ++row) {
            rows.emplace_back();
            for (int col = 0; col < jobs::kJobGridColumns; ++col) {
                if (col != jobs::TaskColumnPass) rows.back().push_back(grid.TextMatrix(row, col));
            }
        }
        return rows;
    }
    // The user clicks row (1-based) of the job grid view.
    static void ClickJobRow(ui::frmMain& main, long row) {
        main.fgToDoView->setCurrentIndex(main.fgToDoModel->index(static_cast<int>(row - 1), jobs::TaskColumnOutput));
    }

    // Conversion > "Schedule a Conversion Job": a time-based schedule of job every seconds, begun,
    // and the window closed with "&Done".
    static void ArmTimeBased(ui::frmMain& main, const std::string& job, const char* seconds) {
        WhenShown<ui::frmScheduler>([job, seconds](ui::frmScheduler& scheduler) {
            scheduler.optTimeBased->click();
            scheduler.cbScheduledJobFile->setEditText(Q(job));
            scheduler.txtHours->setText(QStringLiteral("0"));
            scheduler.txtMinutes->setText(QStringLiteral("0"));
            scheduler.txtSeconds->setText(QString::fromLatin1(seconds));
            scheduler.cmdStartTimer->click();
            scheduler.cmdDone->click();
        });
        Action(main, "mnuScheduleConversionJob")->trigger();
    }

private slots:
    void init() { ini = folder / ("settings" + std::to_string(++round) + ".INI"); }

    void aJobOfEveryKindIsBuiltSavedReopenedAndRun() {
        const std::string out = folder / "every/out";
        const std::string in = folder / "every/in";
        const std::string single = Pdf("every/in/a.pdf");
        Pdf("every/in/pdfs/p.pdf", 2);
        Pdf("every/in/pdfs/q.pdf");
        const std::string replaceIn = Text("every/in/r/b.txt", "old text, old line\n");
        Text("every/in/t/one.txt", "first\n");
        Text("every/in/t/two.txt", "second\n");
        const std::string emptyLines = Text("every/in/e/e.txt", "x\n\n\ny\n");
        const std::string launched = out + "/launched";
        const std::string job = folder / "every/job.ZQW";
        std::filesystem::create_directories(out);

        std::vector<std::vector<std::string>> built;
        {
            ui::FrameWindow frame({ini, false, &pickers});
            frame.ShowFromSettings();
            ui::frmMain& main = frame.Main();
            BoxWatcher boxes(QMessageBox::Ok);

            AddConvertItem(main, single, jobs::ImageTypeJpeg, out + "/a.jpg");
            AddConvertItem(main, in + "/pdfs/*.pdf", jobs::ImageTypePng, out + "/png/*.png");
            ui::SpecialPanel& s = Special(main, 56);
            Type(*s.cbOriginalFileSpecialized, Q(replaceIn));
            s.cbTargetFileSpecialized->setEditText(Q(out + "/b.txt"));
            s.cbFindString->setEditText(QStringLiteral("old"));
            s.cbReplacementString->setEditText(QStringLiteral("new"));
            main.cmdAdd->click();
            Special(main, 50);
            Type(*s.cbOriginalFileSpecialized, Q(in + "/t/*.txt"));
            s.cbTargetFileSpecialized->setEditText(Q(out + "/all.txt"));
            main.cmdAdd->click();
            Special(main, 55);
            Type(*s.cbOriginalFileSpecialized, Q(in + "/e/*.txt"));
            s.cbSaveToOriginalFolderSpecialized->setChecked(true);
            main.cmdAdd->click();
            Special(main, 60);
            s.cbCommandLine->setEditText(QStringLiteral("/bin/sh"));
            s.cbCommandLineArguments->setEditText(Q("-c \"echo ran > '" + launched + "'\""));
            s.txtCommandLineWaitTimeInSeconds->setText(QStringLiteral("10"));
            main.cmdAdd->click();
            QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());
            QCOMPARE(main.workbench.fgToDo.Rows(), 8L);
            QCOMPARE(main.workbench.fgToDo.TextMatrix(2, jobs::TaskColumnAction), std::string("C"));
            QCOMPARE(main.workbench.fgToDo.TextMatrix(6, jobs::TaskColumnAction).substr(0, 1), std::string("S"));
            built = Rows(main.workbench.fgToDo);

            ChooseFile(job);
            Action(main, "mnuSaveConversionJobAs")->trigger();
            QVERIFY(std::filesystem::exists(job));
            QCOMPARE(main.Commands().sConversionJobFile, job);
            QVERIFY(frame.close());
            QCOMPARE(pickers.shown, 0);
        }

        // The next start opens the job from the File menu, shows each row in its panel, and runs it.
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        ChooseFile(job);
        Action(main, "mnuOpenConversionJob")->trigger();
        QCOMPARE(main.workbench.fgToDo.Rows(), 8L);
        QVERIFY(Rows(main.workbench.fgToDo) == built);

        ClickJobRow(main, 3);
        QVERIFY(main.rbActionToDo[1]->isChecked());
        QCOMPARE(Editor(main).specialPanel->cbFindString->currentText(), QStringLiteral("old"));
        QCOMPARE(Editor(main).specialPanel->cbOriginalFileSpecialized->currentText(), Q(replaceIn));
        ClickJobRow(main, 2);
        QVERIFY(main.rbActionToDo[0]->isChecked());
        QCOMPARE(Editor(main).convertPanel->cbOriginalFile->currentText(), Q(in + "/pdfs/*.pdf"));
        QVERIFY(!main.bCurrentActionItemDirty());

        BoxWatcher boxes(QMessageBox::Ok);
        Action(main, "keyConvert")->trigger();
        for (long row = 1; row <= 6; ++row) {
            QVERIFY2(main.workbench.fgToDo.TextMatrix(row, jobs::TaskColumnPass) == "+", std::to_string(row).c_str());
        }
        QVERIFY(std::filesystem::file_size(out + "/a.jpg") > 0);
        QVERIFY(std::filesystem::exists(out + "/png/q.png"));
        // Two pages of p and one of q.
        QCOMPARE(
            std::distance(std::filesystem::directory_iterator(out + "/png"), std::filesystem::directory_iterator()),
            3L);
        QCOMPARE(Read(out + "/b.txt"), std::string("new text, new line\n"));
        const std::string all = Read(out + "/all.txt");
        QVERIFY(all.find("first") != std::string::npos && all.find("second") != std::string::npos);
        // The output beside the input takes the process's extension.
        std::string stripped;
        for (const auto& entry : std::filesystem::directory_iterator(in + "/e"))
            if (entry.path() != emptyLines) stripped += Read(entry.path());
        QVERIFY2(stripped.find('x') != std::string::npos && stripped.find("\n\n") == std::string::npos,
                 stripped.c_str());
        QCOMPARE(Read(launched), std::string("ran\n"));
        frame.close();
    }

    // A row whose step throws (the system refuses the offices that would render ahead their
    // threads, then the main thread's rendering throws, as on running out of memory) fails with
    // the reason in its log row, and the window goes on: nothing reaches Qt's event loop.
    void aRowWhoseStepThrowsFailsAndTheWindowSaysWhy() {
        const testsupport::ScopedEnv offices("LOOMFOLD_OFFICE_PROCESSES", "2");
        for (const char* name : {"a", "b", "c"}) Text(std::string("throws/in/") + name + ".docx", "not one");
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        ui::ConvertPanel& p = *Editor(main).convertPanel;
        main.rbActionToDo[0]->click();
        ui::SelectByData(*p.cbFileTypeOriginal, jobs::FileTypeDocx);
        AddConvertItem(main, folder / "throws/in/*.docx", jobs::ImageTypeJpeg, folder / "throws/out/*.jpg");
        main.workbench.session.beforeRendering = [](const std::string& input, platform::office::Office&) {
            throw std::runtime_error("no memory left for " + input);
        };
        {
            // Qt's own threads start as ever: only the offices' (std::thread) are refused.
            const testsupport::RefusedThreads refused(0, true);
            Action(main, "keyConvert")->trigger();
        }
        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string("-"));
        const std::string message = main.workbench.fgLog.TextMatrix(1, jobs::LogColumnMessage);
        QCOMPARE(message,
                 "The run stopped on an unexpected failure: no memory left for " + folder / "throws/in/a.docx");
        QVERIFY(Action(main, "keyConvert")->isEnabled());
        main.workbench.session.beforeRendering = nullptr;
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // The append reads its two boxes as they stand when it runs: both on from the settings first,
    // then both unticked by the person before the next row runs.
    void theAppendFollowsItsTwoBoxesAsTheyStandWhenItRuns() {
        testsupport::WriteFile(ini, "[frmMain]\r\ncbAddPageBrake=TRUE\r\ncbPlacePathAtTopOfEachFile=TRUE\r\n");
        const std::string one = Text("boxes/in/one.txt", "first\r\n");
        const std::string two = Text("boxes/in/two.txt", "second\r\n");
        const std::string headed = folder / "boxes/headed.txt";
        const std::string plain = folder / "boxes/plain.txt";
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        ui::SpecialPanel& s = Special(main, 50);
        QVERIFY(s.cbAddPageBrake->isChecked() && s.cbPlacePathAtTopOfEachFile->isChecked());
        Type(*s.cbOriginalFileSpecialized, Q(folder / "boxes/in/*.txt"));
        s.cbTargetFileSpecialized->setEditText(Q(headed));
        main.cmdAdd->click();
        Action(main, "keyConvert")->trigger();
        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string("+"));
        QCOMPARE(Read(headed), headed + "\r\n\f" + one + "\r\nfirst\r\n\f" + two + "\r\nsecond\r\n");

        s.cbAddPageBrake->click();
        s.cbPlacePathAtTopOfEachFile->click();
        s.cbTargetFileSpecialized->setEditText(Q(plain));
        main.cmdAdd->click();
        Action(main, "keyConvert")->trigger();
        QCOMPARE(main.workbench.fgToDo.TextMatrix(2, jobs::TaskColumnPass), std::string("+"));
        QCOMPARE(Read(plain), std::string("first\r\nsecond\r\n"));
        QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void leavingAnEditedRowOffersTheEditToThatRowBeforeTheNextLoads() {
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        AddConvertItem(main, Pdf("leave/a.pdf"), jobs::ImageTypeJpeg, folder / "leave/a.jpg");
        AddConvertItem(main, Pdf("leave/b.pdf"), jobs::ImageTypeJpeg, folder / "leave/b.jpg");
        ClickJobRow(main, 1);
        ui::ConvertPanel& p = *Editor(main).convertPanel;
        QCOMPARE(p.cbTargetFile->currentText(), Q(folder / "leave/a.jpg"));
        p.cbTargetFile->setEditText(Q(folder / "leave/edited.jpg"));
        QVERIFY(main.bCurrentActionItemDirty());

        BoxWatcher yes(QMessageBox::Yes);
        ClickJobRow(main, 2);
        QCOMPARE(yes.texts.size(), std::size_t(1));
        QVERIFY(yes.texts[0].find("#1") != std::string::npos);
        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnOutput), folder / "leave/edited.jpg");
        QCOMPARE(main.workbench.fgToDo.TextMatrix(2, jobs::TaskColumnOutput), folder / "leave/b.jpg");
        QCOMPARE(main.workbench.fgToDo.Row(), 2L);
        QCOMPARE(p.cbTargetFile->currentText(), Q(folder / "leave/b.jpg"));
        QVERIFY(!main.bCurrentActionItemDirty());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // One Convert item per name, a PDF each, converted to JPEG beside the others.
    void AddPdfItems(ui::frmMain& main, const std::string& dir, std::initializer_list<const char*> names) {
        for (const char* name : names)
            AddConvertItem(main, Pdf(dir + "/" + name + ".pdf"), jobs::ImageTypeJpeg,
                           folder / (dir + "/" + name + ".jpg"));
    }
    // The editor holds the current row's item: its panel, input and output.
    static bool EditorShowsCurrentRow(ui::frmMain& main) {
        const jobs::Grid& grid = main.workbench.fgToDo;
        const long row = grid.Row();
        const bool special = grid.TextMatrix(row, jobs::TaskColumnAction).rfind('S', 0) == 0;
        if (main.rbActionToDo[special ? 1 : 0]->isChecked() == false) return false;
        const ui::ItemEditor& e = Editor(main);
        const QComboBox& input = special ? *e.specialPanel->cbOriginalFileSpecialized : *e.convertPanel->cbOriginalFile;
        const QComboBox& output = special ? *e.specialPanel->cbTargetFileSpecialized : *e.convertPanel->cbTargetFile;
        return input.currentText().toStdString() == grid.TextMatrix(row, jobs::TaskColumnInput) &&
               output.currentText().toStdString() == grid.TextMatrix(row, jobs::TaskColumnOutput);
    }

    // Whichever way a row becomes current (a job opened, a run ended, a row entered), the editor
    // shows that row's item, and "&Update" writes it back into that row only.
    void theEditorFollowsTheCurrentRowAndUpdatesOnlyThatRow() {
        const std::string jobA = folder / "follow/a.ZQW";
        const std::string jobB = folder / "follow/b.ZQW";
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        AddPdfItems(main, "follow/a", {"one", "two", "three"});
        ChooseFile(jobA);
        Action(main, "mnuSaveConversionJobAs")->trigger();
        Action(main, "mnuNewConversionJob")->trigger();
        ui::SpecialPanel& s = Special(main, 55);
        Type(*s.cbOriginalFileSpecialized, Q(Text("follow/b/e/e.txt", "x\n\ny\n")));
        s.cbTargetFileSpecialized->setEditText(Q(folder / "follow/b/out.txt"));
        main.cmdAdd->click();
        AddPdfItems(main, "follow/b", {"four"});
        ChooseFile(jobB);
        Action(main, "mnuSaveConversionJobAs")->trigger();
        QVERIFY(std::filesystem::exists(jobA) && std::filesystem::exists(jobB));

        // A job opened (here as from the recent files) shows its first row; a row entered shows
        // that row.
        main.OpenJob(jobA);
        QCOMPARE(main.workbench.fgToDo.Row(), 1L);
        QVERIFY(EditorShowsCurrentRow(main));
        ClickJobRow(main, 3);
        QVERIFY(EditorShowsCurrentRow(main));

        // The next job's first row replaces the row of the job before; an update of it keeps its
        // own item with the one box ticked.
        main.OpenJob(jobB);
        QVERIFY(EditorShowsCurrentRow(main));
        const std::vector<std::vector<std::string>> before = Rows(main.workbench.fgToDo);
        s.cbDoSubfoldersSpecialized->click();
        QVERIFY(main.bCurrentActionItemDirty());
        main.cmdUpdate->click();
        const std::vector<std::vector<std::string>> after = Rows(main.workbench.fgToDo);
        QCOMPARE(after.size(), before.size());
        QVERIFY(after[1] == before[1]);
        for (int col : {jobs::TaskColumnInput, jobs::TaskColumnOutput, jobs::TaskColumnInputType})
            QCOMPARE(after[0][col], before[0][col]);
        QVERIFY(after[0][jobs::TaskColumnAction].rfind('S', 0) == 0);
        QVERIFY(after[0] != before[0]);

        // A run ends on its last row, which the editor then shows.
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        main.OpenJob(jobA);
        QCOMPARE(main.workbench.fgToDo.Row(), 1L);
        Action(main, "keyConvert")->trigger();
        QCOMPARE(main.workbench.fgToDo.TextMatrix(3, jobs::TaskColumnPass), std::string("+"));
        QCOMPARE(main.workbench.fgToDo.Row(), 3L);
        QVERIFY(EditorShowsCurrentRow(main));
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // "&Delete" removes the current row and loads the row that moved up into its place, so
    // deleting twice removes two neighbours.
    void deletingARowLoadsTheRowThatTakesItsPlace() {
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        AddPdfItems(main, "delete", {"a", "b", "c", "d"});
        const jobs::Grid& grid = main.workbench.fgToDo;
        const std::string c = grid.TextMatrix(3, jobs::TaskColumnInput);
        const std::string d = grid.TextMatrix(4, jobs::TaskColumnInput);
        ClickJobRow(main, 2);
        main.cmdRemove->click();
        QCOMPARE(grid.Row(), 2L);
        QCOMPARE(grid.TextMatrix(2, jobs::TaskColumnInput), c);
        QCOMPARE(main.fgToDoView->currentIndex().row(), 1);
        QVERIFY(EditorShowsCurrentRow(main));
        main.cmdRemove->click();
        QCOMPARE(grid.Rows(), 4L);
        QCOMPARE(grid.Row(), 2L);
        QCOMPARE(grid.TextMatrix(2, jobs::TaskColumnInput), d);
        QVERIFY(EditorShowsCurrentRow(main));
        QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // An edit stays in the editor until the user lets it go: a look at the Log tab and back keeps
    // it, Cancel in "Update Conversion Item" keeps it on its row (grid, view and highlight alike),
    // No lets the next row load without writing it, and a refused Add leaves the editor as it was.
    void theEditorKeepsAnEditUntilTheUserLetsItGo() {
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        AddPdfItems(main, "question", {"a", "b", "c", "d"});
        const jobs::Grid& grid = main.workbench.fgToDo;
        ClickJobRow(main, 2);
        ui::ConvertPanel& p = *Editor(main).convertPanel;
        const QString edited = Q(folder / "question/edited.jpg");
        p.cbTargetFile->setEditText(edited);

        main.SelectTab(2);
        main.SelectTab(1);
        QCOMPARE(p.cbTargetFile->currentText(), edited);
        QVERIFY(main.bCurrentActionItemDirty());

        {
            BoxWatcher cancel(QMessageBox::Cancel);
            ClickJobRow(main, 3);
            QCOMPARE(cancel.texts.size(), std::size_t(1));
            QVERIFY(cancel.texts[0].find("#2") != std::string::npos);
        }
        QCoreApplication::processEvents();
        QCOMPARE(grid.Row(), 2L);
        QCOMPARE(main.fgToDoView->currentIndex().row(), 1);
        QCOMPARE(main.fgToDoView->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(main.fgToDoView->selectionModel()->selectedRows().at(0).row(), 1);
        QCOMPARE(p.cbTargetFile->currentText(), edited);
        QVERIFY(main.bCurrentActionItemDirty());
        QCOMPARE(grid.TextMatrix(2, jobs::TaskColumnOutput), folder / "question/b.jpg");

        {
            BoxWatcher no(QMessageBox::No);
            ClickJobRow(main, 3);
            QCOMPARE(no.texts.size(), std::size_t(1));
        }
        QCOMPARE(grid.Row(), 3L);
        QCOMPARE(grid.TextMatrix(2, jobs::TaskColumnOutput), folder / "question/b.jpg");
        QVERIFY(EditorShowsCurrentRow(main));
        QVERIFY(!main.bCurrentActionItemDirty());

        // A launch item whose wait is no number is refused; the box names the wait as the user
        // reads it, and the editor still shows the item as typed.
        ui::SpecialPanel& s = Special(main, 60);
        s.cbCommandLine->setEditText(QStringLiteral("/usr/bin/true"));
        s.txtCommandLineWaitTimeInSeconds->setText(QStringLiteral("abc"));
        ui::SelectByData(*s.cbCommandLineThreadPriority, 32);
        ui::SelectByData(*s.cbCommandLineWindowState, 1);
        {
            BoxWatcher ok(QMessageBox::Ok);
            main.cmdAdd->click();
            QCOMPARE(ok.texts.size(), std::size_t(1));
            QVERIFY2(
                ok.texts[0].find("Time to wait for completion before doing next task: \"abc\"") != std::string::npos,
                ok.texts[0].c_str());
            QVERIFY2(ok.texts[0].find("txtCommandLineWaitTimeInSeconds") == std::string::npos, ok.texts[0].c_str());
        }
        QCOMPARE(grid.Rows(), 6L);
        QVERIFY(main.rbActionToDo[1]->isChecked());
        QCOMPARE(s.txtCommandLineWaitTimeInSeconds->text(), QStringLiteral("abc"));
        QCOMPARE(ui::SelectedData(*s.cbSpecialProcesses).value_or(0), 60);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        main.bCurrentActionItemDirtyFlag = false;
        frame.close();
    }

    // A click on the last row, cut by the grid's bottom edge: that row is current, highlighted and
    // in the editor, and Delete removes it.
    void aClickOnAPartlyShownRowActsOnThatRow() {
        const int items = 40;
        std::string text;
        for (int n = 1; n <= items; ++n) {
            const std::string name = std::to_string(n);
            text += "*^0^FALSE^75^100^0^0^0^\t\t" + name + "\tC\t" + folder / ("cut/" + name + ".pdf") + "\t12\tPDF\t" +
                    folder / ("cut/" + name + ".jpg") + "\t1\tjpg\t\t\r\n";
        }
        const std::string job = Text("cut/job.ZQW", text + "\t\t*\t\t\t\t\t\t\t\t\r\n");
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        main.OpenJob(job);
        QTableView& view = *main.fgToDoView;
        // The smallest frame, made half a row taller where its grid would end on a row's edge.
        frame.resize(1, 1);
        QCoreApplication::processEvents();
        const int rowHeight = view.rowHeight(0);
        if (const int rest = view.viewport()->height() % rowHeight; rest < rowHeight / 4 || rest > rowHeight * 3 / 4) {
            frame.resize(frame.width(), frame.height() + rowHeight / 2);
            QCoreApplication::processEvents();
        }
        const int cut = view.rowAt(view.viewport()->height() - 1);
        QVERIFY(cut > 0 && cut < items - 1);
        const QRect cutRect = view.visualRect(view.model()->index(cut, jobs::TaskColumnInput));
        QVERIFY(cutRect.bottom() >= view.viewport()->height());

        const jobs::Grid& grid = main.workbench.fgToDo;
        const std::string clicked = grid.TextMatrix(cut + 1, jobs::TaskColumnInput);
        const std::string next = grid.TextMatrix(cut + 2, jobs::TaskColumnInput);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cutRect.center().x(), cutRect.top() + 2));
        QCoreApplication::processEvents();
        QCOMPARE(grid.Row(), long(cut + 1));
        QCOMPARE(view.currentIndex().row(), cut);
        const QModelIndexList highlighted = view.selectionModel()->selectedRows();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.at(0).row(), cut);
        QVERIFY(EditorShowsCurrentRow(main));

        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(grid.Rows(), long(items + 1));
        QCOMPARE(grid.TextMatrix(cut + 1, jobs::TaskColumnInput), next);
        for (long row = 1; row <= items - 1; ++row) QVERIFY(grid.TextMatrix(row, jobs::TaskColumnInput) != clicked);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // A close stops where the user says so: Cancel in "Update Conversion Item", or a Save As
    // cancelled after Yes to "Save Conversion Job?". The window stays with the job and the edit.
    void aCloseTheUserStopsKeepsTheWindowTheJobAndTheEdit() {
        const std::string job = folder / "close/job.ZQW";
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        AddPdfItems(main, "close", {"a", "b"});

        WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        {
            BoxWatcher yes(QMessageBox::Yes);
            QVERIFY(!frame.close());
            QCOMPARE(yes.texts, std::vector<std::string>{"Save Conversion Job?"});
        }
        QVERIFY(frame.isVisible() && !frame.IsClosed());
        QVERIFY(!std::filesystem::exists(job));

        ClickJobRow(main, 1);
        ui::ConvertPanel& p = *Editor(main).convertPanel;
        const std::string edited = folder / "close/edited.jpg";
        p.cbTargetFile->setEditText(Q(edited));
        {
            BoxWatcher cancel(QMessageBox::Cancel);
            QVERIFY(!frame.close());
            QCOMPARE(cancel.texts.size(), std::size_t(1));
            QVERIFY(cancel.texts[0].find("#1") != std::string::npos);
        }
        QVERIFY(frame.isVisible() && !frame.IsClosed());
        QCOMPARE(p.cbTargetFile->currentText(), Q(edited));

        // Yes to both: the edit reaches its row and the saved job.
        ChooseFile(job);
        BoxWatcher yes(QMessageBox::Yes);
        QVERIFY(frame.close());
        QCOMPARE(yes.texts.size(), std::size_t(2));
        QVERIFY(Read(job).find(edited) != std::string::npos);
    }

    // What each panel shows: its input and output texts beside the type and process choices that
    // belong to them.
    static QStringList PanelFields(ui::frmMain& main) {
        const ui::ItemEditor& e = Editor(main);
        const auto data = [](const QComboBox& combo) { return QString::number(ui::SelectedData(combo).value_or(-1)); };
        const ui::ConvertPanel& c = *e.convertPanel;
        const ui::SpecialPanel& s = *e.specialPanel;
        return {c.cbOriginalFile->currentText(),
                data(*c.cbFileTypeOriginal),
                c.cbTargetFile->currentText(),
                data(*c.cbFileTypeTarget),
                s.cbOriginalFileSpecialized->currentText(),
                data(*s.cbFileTypeOriginalSpecialized),
                data(*s.cbSpecialProcesses),
                s.cbTargetFileSpecialized->currentText()};
    }

    // The next start shows in each panel the item it showed at the close, not its type beside
    // the input and output of the item added last.
    void aRestartShowsTheItemsShownAtTheCloseWhole() {
        QStringList shown;
        {
            ui::FrameWindow frame({ini, false, &pickers});
            frame.ShowFromSettings();
            ui::frmMain& main = frame.Main();
            BoxWatcher boxes(QMessageBox::Ok);
            for (const char* name : {"one", "two"}) {
                ui::SpecialPanel& s = Special(main, 55);
                Type(*s.cbOriginalFileSpecialized, Q(Text(std::string("restart/") + name + ".txt", "x\n\ny\n")));
                s.cbTargetFileSpecialized->setEditText(Q(folder / ("restart/" + std::string(name) + ".out.txt")));
                main.cmdAdd->click();
            }
            AddConvertItem(main, Pdf("restart/a.pdf"), jobs::ImageTypeJpeg, folder / "restart/a.jpg");
            AddConvertItem(main, Text("restart/b.rtf", "{\\rtf1 b}"), jobs::ImageTypePng, folder / "restart/b.png");
            QCOMPARE(main.workbench.fgToDo.Rows(), 6L);
            ClickJobRow(main, 1);
            ClickJobRow(main, 3);
            QVERIFY(EditorShowsCurrentRow(main));
            shown = PanelFields(main);
            QCOMPARE(shown[0], Q(folder / "restart/a.pdf"));
            QCOMPARE(shown[4], Q(folder / "restart/one.txt"));
            QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());
            main.Commands().bAskToSaveZQWFileBeforeExit = false;
            QVERIFY(frame.close());
        }
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        QCOMPARE(PanelFields(frame.Main()), shown);
        QVERIFY(!frame.Main().bCurrentActionItemDirty());
        frame.close();
    }

    void gridKeysMoveAndRemoveTheCurrentRow() {
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        for (const char* name : {"a", "b", "c"})
            AddConvertItem(main, Pdf(std::string("keys/") + name + ".pdf"), jobs::ImageTypeJpeg, folder / "keys/x.jpg");
        ClickJobRow(main, 1);
        const std::string first = main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnInput);
        QTest::keyClick(main.fgToDoView, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(main.workbench.fgToDo.TextMatrix(2, jobs::TaskColumnInput), first);
        QCOMPARE(main.workbench.fgToDo.Row(), 2L);
        QTest::keyClick(main.fgToDoView, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnInput), first);
        // Del removes the current row as "&Delete" does.
        BoxWatcher yes(QMessageBox::Yes);
        QTest::keyClick(main.fgToDoView, Qt::Key_Delete);
        QCOMPARE(main.workbench.fgToDo.Rows(), 4L);
        QVERIFY(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnInput) != first);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void anImageQualitySetInTheImageOptionsReachesTheNextConversion() {
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        AddConvertItem(main, Pdf("quality/best.pdf"), jobs::ImageTypeJpeg, folder / "quality/best.jpg");
        // The second item, entered on the placeholder row, gets its quality in the image options,
        // opened from the panel.
        ClickJobRow(main, main.workbench.fgToDo.Rows() - 1);
        main.rbActionToDo[0]->click();
        ui::ConvertPanel& p = *Editor(main).convertPanel;
        Type(*p.cbOriginalFile, Q(Pdf("quality/low.pdf")));
        p.cbTargetFile->setEditText(Q(folder / "quality/low.jpg"));
        WhenShown<ui::frmConversionOptions>([](ui::frmConversionOptions& dialog) {
            dialog.HScrollValue->setValue(10);
            dialog.cmdDone->click();
        });
        p.cmdAdvancedOptions->click();
        main.cmdAdd->click();
        QCOMPARE(main.workbench.fgToDo.Rows(), 4L);
        Action(main, "keyConvert")->trigger();
        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string("+"));
        QCOMPARE(main.workbench.fgToDo.TextMatrix(2, jobs::TaskColumnPass), std::string("+"));
        // Coarser quantisation for the lower quality (the default is 75).
        const int best = FirstQuantValue(Read(folder / "quality/best.jpg"));
        QVERIFY(best > 0);
        QVERIFY(FirstQuantValue(Read(folder / "quality/low.jpg")) > 3 * best);
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void theProgramOptionsFromTheFileMenuReachTheNextRun() {
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        const std::string input = Pdf("options/a.pdf");
        AddConvertItem(main, input, jobs::ImageTypeJpeg, folder / "options/a.jpg");
        WhenShown<ui::frmOptions>([](ui::frmOptions& dialog) {
            dialog.cbDeleteAfterProcessing->click();
            dialog.cmdApply->click();
        });
        Action(main, "mnuVelmoraOptions")->trigger();
        QVERIFY(main.workbench.settings.bDeleteOriginalFileAfterProcessing);
        BoxWatcher boxes(QMessageBox::Ok);
        Action(main, "keyConvert")->trigger();
        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string("+"));
        QVERIFY(std::filesystem::exists(folder / "options/a.jpg"));
        QVERIFY(!std::filesystem::exists(input));
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // File > "Options" opens at once: Word's version, which takes an office start to learn, is
    // asked only when the Word rendering is turned on, where the answer decides.
    void theOptionsOpenWithoutAskingWordItsVersion() {
        struct CountingWord : engine::UninstalledWord {
            int versionAsked = 0;
            double WordVersion() override {
                ++versionAsked;
                return 16;
            }
        } word;
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        main.SetWordControl(&word);
        int askedWhileOpen = -1;
        WhenShown<ui::frmOptions>([&](ui::frmOptions& dialog) {
            askedWhileOpen = word.versionAsked;
            dialog.cmdCancel->click();
        });
        Action(main, "mnuVelmoraOptions")->trigger();
        QCOMPARE(askedWhileOpen, 0);

        BoxWatcher boxes(QMessageBox::No);
        WhenShown<ui::frmOptions>([&](ui::frmOptions& dialog) {
            dialog.cbUseMSWordToRender->click();
            askedWhileOpen = word.versionAsked;
            dialog.cmdCancel->click();
        });
        Action(main, "mnuVelmoraOptions")->trigger();
        QCOMPARE(askedWhileOpen, 1);
        main.SetWordControl(nullptr);
        frame.close();
    }

    void theScheduleEntryOpensTheSchedulerWhichTheCloseSaves() {
        {
            ui::FrameWindow frame({ini, false, &pickers});
            frame.ShowFromSettings();
            ui::frmMain& main = frame.Main();
            bool shown = false;
            WhenShown<ui::frmScheduler>([&shown](ui::frmScheduler& scheduler) {
                shown = true;
                scheduler.reject();
            });
            Action(main, "mnuScheduleConversionJob")->trigger();
            QVERIFY(shown);
            QVERIFY(!main.IsSchedulerArmed());
            QVERIFY(frame.close());
        }
        QCOMPARE(platform::ini::GetProfileString(ini, "frmScheduler", "chkPersistRunning", "<none>"), std::string("0"));
    }

    // A job of PDFs saved, then a two-second schedule armed from the window: the caption counts
    // down, the job runs on time with its images and pass marks, and the countdown comes back.
    void aScheduledJobRunsFromTheWindowOnTime() {
        const std::string in = folder / "sched/in";
        const std::string out = folder / "sched/out";
        Pdf("sched/in/a.pdf");
        Pdf("sched/in/b.pdf", 2);
        std::filesystem::create_directories(out);
        const std::string job = folder / "sched/job.ZQW";

        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        AddConvertItem(main, in + "/*.pdf", jobs::ImageTypeJpeg, out + "/*.jpg");
        ChooseFile(job);
        Action(main, "mnuSaveConversionJobAs")->trigger();
        QVERIFY(std::filesystem::exists(job));

        std::vector<std::string> captions;
        QObject::connect(&frame, &QWidget::windowTitleChanged,
                         [&captions](const QString& title) { captions.push_back(title.toStdString()); });
        const auto countdownShown = [&captions](std::size_t from) {
            for (std::size_t i = from; i < captions.size(); ++i)
                if (captions[i].find("before next run.") != std::string::npos) return true;
            return false;
        };
        ArmTimeBased(main, job, "2");
        QVERIFY(main.IsSchedulerArmed());
        QVERIFY(!std::filesystem::exists(out + "/a.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(countdownShown(0), kEventWait);

        QTRY_VERIFY_WITH_TIMEOUT(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass) == "+", kEventWait);
        QVERIFY(std::filesystem::file_size(out + "/a.jpg") > 0);
        // One page of a and two of b.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 3L);
        const auto running = std::find(captions.begin(), captions.end(), "Job is Running");
        QVERIFY(running != captions.end());
        // The schedule stays armed and counts down to the next run.
        QVERIFY(main.IsSchedulerArmed());
        const std::size_t afterRun = static_cast<std::size_t>(running - captions.begin()) + 1;
        QTRY_VERIFY_WITH_TIMEOUT(countdownShown(afterRun), kEventWait);
        QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());

        main.StopScheduler();
        QVERIFY(!main.IsSchedulerArmed());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // A schedule ended in its own window ("&End", then "&Done"): the countdown leaves the caption
    // at once, and a caption still counting when the window closes over no schedule goes too.
    void endingTheScheduleInItsWindowGivesTheCaptionBack() {
        const std::string job = Text("end/job.ZQW", "");
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        ArmTimeBased(main, job, "3600");
        QVERIFY(main.IsSchedulerArmed());
        QTRY_VERIFY_WITH_TIMEOUT(frame.windowTitle().endsWith("before next run."), kEventWait);

        QString captionAfterEnd;
        WhenShown<ui::frmScheduler>([&frame, &captionAfterEnd](ui::frmScheduler& scheduler) {
            scheduler.cmdEndTimer->click();
            captionAfterEnd = frame.windowTitle();
            scheduler.cmdDone->click();
        });
        Action(main, "mnuScheduleConversionJob")->trigger();
        QVERIFY(!main.IsSchedulerArmed());
        QCOMPARE(captionAfterEnd, QString("'Loomfold'"));
        QCOMPARE(frame.windowTitle(), QString("'Loomfold'"));
        QVERIFY(main.commands.keyConvert->isEnabled());

        main.workbench.loop.frmSched_DisplayTimeRemainingEvent(0, 0, 0, 1);
        QCOMPARE(frame.windowTitle(), QString("1 seconds before next run."));
        WhenShown<ui::frmScheduler>([](ui::frmScheduler& scheduler) { scheduler.reject(); });
        Action(main, "mnuScheduleConversionJob")->trigger();
        QCOMPARE(frame.windowTitle(), QString("'Loomfold'"));
        QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());
        frame.close();
    }

    // A scheduled job file gone by the time its run falls due: the run is skipped with a status
    // text, the loaded job is not run in its place, and the schedule goes on.
    void aMissingScheduledJobSkipsItsRunWithAStatusText() {
        const std::string job = Text("gone/job.ZQW", "job\r\n");
        const std::string out = folder / "gone/out";
        std::filesystem::create_directories(out);

        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        AddConvertItem(main, Pdf("gone/in/a.pdf"), jobs::ImageTypeJpeg, out + "/a.jpg");
        ArmTimeBased(main, job, "1");
        QVERIFY(main.IsSchedulerArmed());
        std::filesystem::remove(job);

        QTRY_VERIFY_WITH_TIMEOUT(
            main.StatusPanelText(foundation::StatusPanelCurrentFile).find(job) != std::string::npos, kEventWait);
        QCOMPARE(main.StatusPanelText(foundation::StatusPanelCurrentFile), "Job file does not exist: " + job);
        QVERIFY(!std::filesystem::exists(out + "/a.jpg"));
        QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string());
        QVERIFY(main.IsSchedulerArmed());

        main.StopScheduler();
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // A schedule falling due while the job shown holds unsaved work (a changed job, or an edit not
    // yet in its row) skips its run with a status text: the job shown stays, nothing is converted.
    void aScheduledRunNeverReplacesUnsavedWork() {
        const std::string out = folder / "unsaved/out";
        std::filesystem::create_directories(out);
        const std::string job =
            Text("unsaved/job.ZQW", "*^0^FALSE^75^100^0^0^0^\t\t1\tC\t" + Pdf("unsaved/s.pdf") + "\t12\tPDF\t" + out +
                                        "/s.jpg\t1\tjpg\t\t\r\n" + "\t\t*\t\t\t\t\t\t\t\t\r\n");
        ui::FrameWindow frame({ini, false, &pickers});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        AddPdfItems(main, "unsaved", {"a", "b"});
        const auto shownJob = Rows(main.workbench.fgToDo);
        const std::string skipped =
            "The scheduled job did not run because the job shown has changes that are not saved: " + job;

        ArmTimeBased(main, job, "1");
        QVERIFY(main.IsSchedulerArmed());
        QTRY_COMPARE_WITH_TIMEOUT(main.StatusPanelText(foundation::StatusPanelCurrentFile), skipped, kEventWait);
        QVERIFY(Rows(main.workbench.fgToDo) == shownJob);
        // The tick that skipped the run shows the countdown again, not a job that runs.
        QVERIFY2(!frame.windowTitle().contains("Job is Running"), qPrintable(frame.windowTitle()));

        // Saved, the job is safe; an edit left in the editor still holds the run back.
        ChooseFile(folder / "unsaved/shown.ZQW");
        Action(main, "mnuSaveConversionJobAs")->trigger();
        QVERIFY(!main.Commands().bAskToSaveZQWFileBeforeExit);
        Editor(main).convertPanel->cbTargetFile->setEditText(Q(out + "/edited.jpg"));
        QVERIFY(main.bCurrentActionItemDirty());
        main.SetStatusPanelText(foundation::StatusPanelCurrentFile, "");
        QTRY_COMPARE_WITH_TIMEOUT(main.StatusPanelText(foundation::StatusPanelCurrentFile), skipped, kEventWait);
        QVERIFY(Rows(main.workbench.fgToDo) == shownJob);
        QCOMPARE(Editor(main).convertPanel->cbTargetFile->currentText(), Q(out + "/edited.jpg"));
        QVERIFY(!std::filesystem::exists(out + "/s.jpg"));
        QVERIFY(main.IsSchedulerArmed());
        QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());

        main.StopScheduler();
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        main.bCurrentActionItemDirtyFlag = false;
        frame.close();
    }

    // Another job opened while a run goes on (File > Open, a recent job) or falling due for the
    // scheduler, with the run going or paused and still finishing its file: whatever the run
    // writes (pass marks, log rows) stays with the job that ran, the job chosen is loaded only once
    // the run has returned, and nothing of the run lands in it: saved, it is the file opened.
    void anotherJobOpenedDuringARunTakesNothingOfTheRun() {
        enum class Opener { Menu, Recent, Scheduled };
        struct Case {
            const char* name;
            Opener opener;
            bool pausedFirst;
        };
        const Case cases[] = {
            {"menu-running", Opener::Menu, false},           {"menu-paused", Opener::Menu, true},
            {"recent-running", Opener::Recent, false},       {"recent-paused", Opener::Recent, true},
            {"scheduled-running", Opener::Scheduled, false}, {"scheduled-paused", Opener::Scheduled, true},
        };
        for (const Case& c : cases) {
            const std::string dir = std::string("during/") + c.name;
            const std::string other = folder / (dir + "/other.ZQW");
            const std::string ran = folder / (dir + "/ran.ZQW");
            const std::string otherOut = folder / (dir + "/other-out");
            const std::string runOut = folder / (dir + "/run-out");
            for (const char* name : {"a", "b", "c", "d", "e", "f"}) Pdf(dir + "/in/" + name + ".pdf", 4);
            std::filesystem::create_directories(otherOut);

            ui::FrameWindow frame({ini, false, &pickers});
            frame.ShowFromSettings();
            ui::frmMain& main = frame.Main();
            BoxWatcher boxes(QMessageBox::Ok);
            // other.ZQW: a job that never runs here.
            AddConvertItem(main, Pdf(dir + "/other.pdf"), jobs::ImageTypeJpeg, otherOut + "/other.jpg");
            ChooseFile(other);
            Action(main, "mnuSaveConversionJobAs")->trigger();
            const std::string opened = Read(other);
            const auto otherRows = Rows(main.workbench.fgToDo);
            Action(main, "mnuNewConversionJob")->trigger();
            // The job that runs: a mask of PDFs.
            AddConvertItem(main, folder / (dir + "/in/*.pdf"), jobs::ImageTypeJpeg, runOut + "/*.jpg");
            ChooseFile(ran);
            Action(main, "mnuSaveConversionJobAs")->trigger();
            QVERIFY2(!opened.empty() && std::filesystem::exists(ran), c.name);
            const auto ranRows = Rows(main.workbench.fgToDo);

            // The opener comes once the run is at its first file, from the events the run lets in.
            bool acted = false;
            bool ranJobShownAfterOpen = false;
            bool scheduledRan = false;
            QTimer during;
            during.setInterval(1);
            QObject::connect(&during, &QTimer::timeout, [&] {
                if (acted || !main.workbench.loop.bRunInProgress() ||
                    main.StatusPanelText(foundation::StatusPanelCurrentFile).find("/in/") == std::string::npos)
                    return;
                acted = true;
                if (c.pausedFirst) Action(main, "keyPause")->trigger();
                switch (c.opener) {
                    case Opener::Menu:
                        ChooseFile(other);
                        Action(main, "mnuOpenConversionJob")->trigger();
                        break;
                    case Opener::Recent:
                        for (QAction* recent : main.mnuFile->actions())
                            if (recent->parent() == main.mnuMRU && recent->data().toString() == Q(other))
                                recent->trigger();
                        break;
                    case Opener::Scheduled:
                        scheduledRan = main.findChild<ui::frmScheduler*>()->RunTheJobEvent(other);
                        break;
                }
                ranJobShownAfterOpen = Rows(main.workbench.fgToDo) == ranRows;
            });
            during.start();
            Action(main, "keyConvert")->trigger();
            during.stop();
            QVERIFY2(acted, c.name);
            QVERIFY2(!scheduledRan, c.name);
            if (c.opener == Opener::Scheduled) {
                // A run going on refuses the scheduler's: the job that ran stays shown.
                QCOMPARE(main.Commands().sConversionJobFile, ran);
                QVERIFY2(Rows(main.workbench.fgToDo) == ranRows, c.name);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(main.Commands().sConversionJobFile, other, kEventWait);
                QVERIFY2(Rows(main.workbench.fgToDo) == otherRows, c.name);
            }
            if (main.Commands().sConversionJobFile == other) {
                QCOMPARE(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass), std::string());
                QCOMPARE(main.workbench.fgLog.Rows(), 2L);
                Action(main, "mnuSaveConversionJob")->trigger();
            }
            QVERIFY2(Read(other) == opened, c.name);
            QVERIFY2(testsupport::FolderNames(otherOut).empty(), c.name);
            // The job that ran was shown until the run had returned.
            QVERIFY2(ranJobShownAfterOpen, c.name);
            QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? c.name : boxes.texts.front().c_str());
            main.Commands().bAskToSaveZQWFileBeforeExit = false;
            frame.close();
        }
    }
};

QTEST_MAIN(WorkingWindowTest)
#include "working_window_test.moc"

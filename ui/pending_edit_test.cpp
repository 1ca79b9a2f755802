// The user's edit in the item editor against every command that would replace or reload it: each
// one asks "Update Conversion Item" first and follows the answer (Yes stores the edit, No lets it
// go, Cancel keeps it and the command does nothing); a changed job's "Save Conversion Job?" can
// be backed out of; the editor takes no edit during a run.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "jobs/job_grid.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/box_watcher.h"
#include "testsupport/test_support.h"
#include "ui/frame_window.h"
#include "ui/grid_table_model.h"
#include "ui/main_window_editor.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The commands that replace or reload the editor's content.
enum class Command {
    New,
    Open,
    OpenRecent,
    OpenNamedAtStart,
    ClickRow,
    KeyToRow,
    ContextMenuOnRow,
    Begin,
    RewindMenu,
    RewindToolbar,
    RewindKey,
    Close
};

// Chooses path in the next Open dialog.
void ChooseFile(const std::string& path) {
    // Keeps re-posting itself until a visible file dialog is the active modal window, then types
    // path into it and accepts. It has to be armed before the command that opens the dialog,
    // because that dialog's exec blocks. If no dialog ever appears, it goes on polling, which is
    // why the Open case arms it only when the answer lets Open go ahead.
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            ChooseFile(path);
            return;
        }
        // Uses the widget-based dialog's file-name field, found by its object name.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Q(path));
        static_cast<QDialog*>(dialog)->accept();
    });
}

}  // namespace

// Needed so the two custom column types can go through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class PendingEditTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    // Incremented by every row that builds a window, so each row gets its own settings and job
    // files and no recent-files list carries over from an earlier row.
    int round = 0;

    // A saved job of three PDF items converted to JPEG in out/.
    std::string Job(const std::string& name) {
        // Three one-page PDFs a, b and c, each with its own line naming the PDF and its JPEG under
        // out/. The file ends with a closing line after the three items. Opened, the job shows
        // five grid rows, and the item under edit is grid row 2 (b).
        std::filesystem::create_directories(folder / "out");
        std::string text;
        for (const char* item : {"a", "b", "c"}) {
            const std::string pdf = folder / (std::string(item) + ".pdf");
            testsupport::WriteFile(pdf, pdfraster_testing::MakePdf(1));
            // Fields are tab-separated and each line ends with CRLF, as the job reader expects.
            text += std::string("*^0^FALSE^75^100^0^0^0^\t\t1\tC\t") + pdf + "\t12\tPDF\t" + folder / "out" + "/" +
                    item + ".jpg\t1\tjpg\t\t\r\n";
        }
        const std::string path = folder / name;
        testsupport::WriteFile(path, text + "\t\t*\t\t\t\t\t\t\t\t\r\n");
        return path;
    }
    // Finds an action under the main window by its object name; gives null when none has that
    // name.
    static QAction* Action(ui::frmMain& main, const char* name) { return main.window()->findChild<QAction*>(name); }
    // The combo box whose edit text is the pending edit to the current item's output.
    static QComboBox& Output(ui::frmMain& main) { return *main.ItemEditorPanels().Editor().convertPanel->cbTargetFile; }
    // Grid rows count from 1 and model rows from 0, so grid row 1 is model row 0; the point is the
    // centre of that row's input cell in the view.
    static QPoint RowCentre(ui::frmMain& main, int row) {
        return main.fgToDoView->visualRect(main.fgToDoModel->index(row - 1, jobs::TaskColumnInput)).center();
    }

private slots:
    // Every command crossed with every answer: 12 commands times 3 answers make 36 rows, named
    // like "row click, No".
    void everyCommandThatReplacesTheEditAsksFirst_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        const std::pair<const char*, Command> commands[] = {
            {"New", Command::New},
            {"Open", Command::Open},
            {"Open Recent", Command::OpenRecent},
            {"job named at the start", Command::OpenNamedAtStart},
            {"row click", Command::ClickRow},
            {"row key", Command::KeyToRow},
            {"context menu", Command::ContextMenuOnRow},
            {"Begin", Command::Begin},
            {"Rewind menu", Command::RewindMenu},
            {"Rewind button", Command::RewindToolbar},
            {"Rewind key", Command::RewindKey},
            {"close", Command::Close},
        };
        const std::pair<const char*, QMessageBox::StandardButton> answers[] = {
            {"Yes", QMessageBox::Yes}, {"No", QMessageBox::No}, {"Cancel", QMessageBox::Cancel}};
        for (const auto& [commandName, command] : commands)
            for (const auto& [answerName, answer] : answers)
                QTest::addRow("%s, %s", commandName, answerName) << command << answer;
    }

    void everyCommandThatReplacesTheEditAsksFirst() {
        QFETCH(Command, command);
        QFETCH(QMessageBox::StandardButton, answer);
        // round goes up once per row and names this row's settings and both job files.
        const std::string ini = folder / ("settings" + std::to_string(++round) + ".INI");
        const std::string job = Job("job" + std::to_string(round) + ".ZQW");
        const std::string other = Job("other" + std::to_string(round) + ".ZQW");
        const std::string edited = folder / ("out/edited" + std::to_string(round) + ".jpg");
        ui::FrameWindow frame({ini, false, nullptr});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        const jobs::Grid& grid = main.workbench.fgToDo;
        // Both jobs in the recent files, the one to edit shown.
        main.OpenJob(other);
        main.OpenJob(job);
        // Model row 1 is grid row 2, item b.
        main.fgToDoView->setCurrentIndex(main.fgToDoModel->index(1, jobs::TaskColumnOutput));
        QCOMPARE(grid.Row(), 2L);
        const bool rewinds =
            command == Command::RewindMenu || command == Command::RewindToolbar || command == Command::RewindKey;
        // Rewind is offered once a run has passed row 1.
        if (rewinds) {
            // A pass mark on row 1 makes Rewind available; UpdateMenuToolbar re-reads the grid to
            // set the actions' enabled state.
            main.workbench.fgToDo.SetTextMatrix(1, jobs::TaskColumnPass, "+");
            main.UpdateMenuToolbar();
            QVERIFY(Action(main, "keyRewind")->isEnabled());
        }
        // Changing the output text, to a path different from b.jpg, marks the current item as
        // edited.
        Output(main).setEditText(Q(edited));
        QVERIFY(main.bCurrentActionItemDirty());

        // Every box shown from here on is answered with answer and recorded; the checks below read
        // the recorded titles and texts.
        testsupport::BoxWatcher boxes(answer);
        bool closed = false;
        // Mouse and context-menu events for rows go to the view's viewport, not to the view
        // itself.
        QWidget& rows = *main.fgToDoView->viewport();
        switch (command) {
            case Command::New: Action(main, "mnuNewConversionJob")->trigger(); break;
            case Command::Open:
                // With Cancel the Open dialog never appears, and an armed chooser would keep
                // polling into later rows.
                if (answer != QMessageBox::Cancel) ChooseFile(other);
                Action(main, "mnuOpenConversionJob")->trigger();
                break;
            case Command::OpenRecent:
                // The recent-file entries sit in the File menu with mnuMRU as their parent; the
                // one whose text holds other's file name is triggered.
                for (QAction* recent : main.mnuFile->actions())
                    if (recent->parent() == main.mnuMRU &&
                        recent->text().contains(Q(std::filesystem::path(other).filename())))
                        recent->trigger();
                break;
            case Command::OpenNamedAtStart: main.OpenJob(other); break;
            case Command::ClickRow: QTest::mouseClick(&rows, Qt::LeftButton, {}, RowCentre(main, 1)); break;
            // Up from grid row 2 moves to row 1.
            case Command::KeyToRow: QTest::keyClick(main.fgToDoView, Qt::Key_Up); break;
            case Command::ContextMenuOnRow: {
                // QTest has no context-menu helper, so the press that selects the row is followed
                // by a synthetic context-menu event at the same point, then the release.
                QTest::mousePress(&rows, Qt::RightButton, {}, RowCentre(main, 1));
                QContextMenuEvent menu(QContextMenuEvent::Mouse, RowCentre(main, 1),
                                       rows.mapToGlobal(RowCentre(main, 1)));
                QApplication::sendEvent(&rows, &menu);
                QTest::mouseRelease(&rows, Qt::RightButton, {}, RowCentre(main, 1));
                break;
            }
            case Command::Begin: Action(main, "keyConvert")->trigger(); break;
            case Command::RewindMenu: Action(main, "mnuRewindConversionJob")->trigger(); break;
            case Command::RewindToolbar:
                QTest::mouseClick(main.tbMain->widgetForAction(Action(main, "keyRewind")), Qt::LeftButton);
                break;
            case Command::RewindKey:
                // The rewind key works only in the active window, so the window is activated and
                // the wait confirms it before F4 is sent.
                frame.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&frame));
                QTest::keyClick(&frame, Qt::Key_F4);
                break;
            // close returns false when the window refuses to close, as after Cancel.
            case Command::Close: closed = frame.close(); break;
        }
        // Lets posted work finish before the checks.
        QCoreApplication::processEvents();

        QVERIFY(!boxes.texts.empty());
        QCOMPARE(boxes.titles[0], QStringLiteral("Update Conversion Item"));
        // Item #2 is the row being edited, grid row 2.
        QCOMPARE(boxes.texts[0],
                 std::string("You've changed the current conversion item #2\n\nDo you want to update your changes?"));
        const bool replacesJob = command == Command::New || command == Command::Open ||
                                 command == Command::OpenRecent || command == Command::OpenNamedAtStart ||
                                 command == Command::Close;
        // Yes changed the job, which is then offered a save (answered Yes: written to its file).
        const std::size_t questions = answer == QMessageBox::Yes && replacesJob ? 2 : 1;
        // Only commands that replace the whole job ask the save question after a Yes; commands
        // that stay within the job ask one question.
        QCOMPARE(boxes.texts.size(), questions);
        if (questions == 2) QCOMPARE(boxes.texts[1], std::string("Save Conversion Job?"));

        if (answer == QMessageBox::Cancel) {
            // Nothing happened: the job, its row and the edit are all where they were.
            QCOMPARE(main.Commands().sConversionJobFile, job);
            // Five rows means the three items and the job's other rows are all still there.
            QCOMPARE(grid.Rows(), 5L);
            QCOMPARE(grid.Row(), 2L);
            // After Cancel the grid still holds b.jpg, and the edit exists only in the combo.
            QCOMPARE(grid.TextMatrix(2, jobs::TaskColumnOutput), folder / "out/b.jpg");
            QCOMPARE(Output(main).currentText(), Q(edited));
            QVERIFY(main.bCurrentActionItemDirty());
            QVERIFY(!closed && frame.isVisible());
            // A cancelled context menu must not open.
            QVERIFY(!main.mnuPopup->isVisible());
            QCOMPARE(grid.TextMatrix(1, jobs::TaskColumnPass), std::string(rewinds ? "+" : ""));
            // Cleared so the closing below asks nothing; the watcher is still answering Cancel and
            // would keep the window open.
            main.bCurrentActionItemDirtyFlag = false;
            frame.close();
            return;
        }
        // The command went on.
        switch (command) {
            // New leaves the empty job's two rows.
            case Command::New: QCOMPARE(grid.Rows(), 2L); break;
            case Command::Open:
            case Command::OpenRecent:
            case Command::OpenNamedAtStart: QCOMPARE(main.Commands().sConversionJobFile, other); break;
            case Command::ClickRow:
            case Command::KeyToRow: QCOMPARE(grid.Row(), 1L); break;
            case Command::ContextMenuOnRow:
                QCOMPARE(grid.Row(), 1L);
                // The menu opens only after the question is answered; it is hidden so it does not
                // stay up after the row ends.
                QVERIFY(main.mnuPopup->isVisible());
                main.mnuPopup->hide();
                break;
            // The run reached item c, grid row 3, and marked it passed.
            case Command::Begin: QCOMPARE(grid.TextMatrix(3, jobs::TaskColumnPass), std::string("+")); break;
            case Command::RewindMenu:
            case Command::RewindToolbar:
            case Command::RewindKey:
                QCOMPARE(grid.Row(), 1L);
                // Rewind removes row 1's pass mark, goes back to row 1 and loads that row's output
                // into the editor, with no edit pending.
                QVERIFY(grid.TextMatrix(1, jobs::TaskColumnPass).empty());
                QCOMPARE(Output(main).currentText(), Q(grid.TextMatrix(1, jobs::TaskColumnOutput)));
                QVERIFY(!main.bCurrentActionItemDirty());
                break;
            case Command::Close: QVERIFY(closed); break;
        }
        // Yes stored the edit in its row (and the saved job); No dropped it.
        const bool stored = answer == QMessageBox::Yes;
        // A replaced job leaves the grid, so the stored edit is looked for in the job file that
        // the Yes to the save question wrote.
        if (replacesJob) {
            QCOMPARE(Read(job).find(edited) != std::string::npos, stored);
        } else {
            QCOMPARE(grid.TextMatrix(2, jobs::TaskColumnOutput), stored ? edited : folder / "out/b.jpg");
        }
        // Only a stored edit makes the run write item b to the edited path; after No it writes
        // b.jpg.
        if (command == Command::Begin) QCOMPARE(std::filesystem::exists(edited), stored);
        // Both flags are cleared so the closing below asks nothing and the row ends cleanly.
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        main.bCurrentActionItemDirtyFlag = false;
        frame.close();
    }

    // "Save Conversion Job?" backed out of, by its Cancel button or by Escape (the close box
    // rejects it the same way): the changed job stays, with its file and its rows.
    void aCancelledSaveQuestionLeavesTheJobAsItWas_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        for (const auto& [name, command] :
             {std::pair{"New", Command::New}, {"Open", Command::OpenNamedAtStart}, {"close", Command::Close}}) {
            // Each command is tried with both ways of backing out, so 3 commands give 6 rows.
            QTest::addRow("%s, Cancel", name) << command << QMessageBox::Cancel;
            QTest::addRow("%s, Escape", name) << command << QMessageBox::NoButton;
        }
    }

    void aCancelledSaveQuestionLeavesTheJobAsItWas() {
        QFETCH(Command, command);
        QFETCH(QMessageBox::StandardButton, answer);
        const std::string ini = folder / ("settings" + std::to_string(++round) + ".INI");
        const std::string job = Job("job" + std::to_string(round) + ".ZQW");
        const std::string other = Job("other" + std::to_string(round) + ".ZQW");
        // The file as it was written, compared with the file at the end to show that nothing was
        // saved.
        const std::string saved = Read(job);
        ui::FrameWindow frame({ini, false, nullptr});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        main.OpenJob(job);
        main.fgToDoView->setCurrentIndex(main.fgToDoModel->index(1, jobs::TaskColumnOutput));
        // Removing item b changes the job without editing any item, so only the save question can
        // appear.
        main.cmdRemove->click();
        QCOMPARE(main.workbench.fgToDo.Rows(), 4L);

        bool closed = false;
        {
            testsupport::BoxWatcher boxes(answer);
            switch (command) {
                case Command::New: main.NewJob(); break;
                case Command::OpenNamedAtStart: main.OpenJob(other); break;
                default: closed = frame.close(); break;
            }
            // Exactly one box, the save question; no item edit means no update question.
            QCOMPARE(boxes.texts, std::vector<std::string>{"Save Conversion Job?"});
        }
        QVERIFY(!closed && frame.isVisible());
        QCOMPARE(main.workbench.fgToDo.Rows(), 4L);
        QCOMPARE(main.Commands().sConversionJobFile, job);
        QVERIFY(main.Commands().bAskToSaveZQWFileBeforeExit);
        // The file on disk is unchanged, byte for byte.
        QCOMPARE(Read(job), saved);
        // Cleared so the closing below asks nothing.
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    // During a run the editor and the action choice take no input; afterwards they do again.
    void theEditorTakesNoEditDuringARun() {
        const std::string ini = folder / ("settings" + std::to_string(++round) + ".INI");
        ui::FrameWindow frame({ini, false, nullptr});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        main.OpenJob(Job("run.ZQW"));
        // Both start true, so the check fails if the timer never fired during the run.
        bool editorTookInput = true;
        bool actionTookInput = true;
        // A zero-delay timer armed before Begin. It fires while the run is still processing
        // events, so it samples the controls mid-run.
        QTimer::singleShot(0, &main, [&] {
            QVERIFY(main.bRunning());
            editorTookInput = main.EditorHost()->isEnabled() && Output(main).isEnabled();
            actionTookInput = main.rbActionToDo[1]->isEnabled();
        });
        Action(main, "keyConvert")->trigger();
        // The run finished through item c, grid row 3.
        QCOMPARE(main.workbench.fgToDo.TextMatrix(3, jobs::TaskColumnPass), std::string("+"));
        QVERIFY(!editorTookInput);
        QVERIFY(!actionTookInput);
        // After the run both controls take input again.
        QVERIFY(Output(main).isEnabled() && main.rbActionToDo[1]->isEnabled());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }
};

QTEST_MAIN(PendingEditTest)
#include "pending_edit_test.moc"

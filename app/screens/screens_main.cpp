// loomfold_screens: shows the windows on the display it is given and saves a picture of each, for
// people to look at (scripts/screens.sh runs it on a virtual display). Not a test.
//
//   loomfold_screens <picture folder> [job file] [second job file]
// The main window with the job (else a small job of its own: three PDFs to JPEG, one of them
// missing), the same at the smallest size it can be given, each menu, the editor on every row of the job and of the
// second job (the special processes), a run and its log, every dialog, a box over its window, the scheduler armed, and
// the PDF-to-text control's two dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "foundation/translator.h"
#include "jobs/file_type_codes.h"
#include "jobs/job_files.h"
#include "pdftextctl/advanced_dialog.h"
#include "pdftextctl/convert_dialog.h"
#include "pdftextctl/dialog_host.h"
#include "pdftextctl/siftx.h"
#include "platform/ini/ini.h"
#include "platform/pdfraster/test_pdf.h"
#include "platform/shell/shell.h"
#include "ui/about_box.h"
#include "ui/conversion_options_dialog.h"
#include "ui/fenmoor_options_dialog.h"
#include "ui/font_paragraph_dialogs.h"
#include "ui/formatting_options_dialog.h"
#include "ui/frame_window.h"
#include "ui/language_window.h"
#include "ui/options_dialog.h"
#include "ui/page_setup_dialog.h"
#include "ui/pdf_options_dialog.h"
#include "ui/prompt_with_disable_option.h"
#include "ui/scheduler_window.h"

namespace {

QString gOut;
int gNumber = 0;
bool gFailed = false;

void Settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

// Each picture written is named on stdout, one a line; a picture not written fails the run.
void Written(const QString& path, bool saved) {
    if (saved) {
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
        return;
    }
    std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
    gFailed = true;
}

// Pictures are numbered in the order they are taken.
void Save(QWidget& window, const QString& name) {
    Settle();
    const QString path = gOut + QString("/%1-%2.png").arg(++gNumber, 2, 10, QChar('0')).arg(name);
    Written(path, window.grab().save(path));
}

// A picture of the whole screen: a box or dialog over its window, where it stands.
void SaveScreen(const QString& name) {
    Settle();
    const QString path = gOut + QString("/%1-%2.png").arg(++gNumber, 2, 10, QChar('0')).arg(name);
    QScreen* screen = QApplication::primaryScreen();
    Written(path, screen->grabWindow(0).save(path));
}

// Shows a dialog without waiting for it, saves its picture (and each of its tab pages), closes it.
void SaveDialog(QDialog& dialog, const QString& name, const std::function<void()>& before = {}) {
    dialog.setModal(false);
    dialog.show();
    if (before) before();
    const QList<QTabWidget*> strips = dialog.findChildren<QTabWidget*>();
    if (strips.isEmpty()) {
        Save(dialog, name);
    } else {
        QTabWidget* strip = strips.first();
        for (int page = 0; page < strip->count(); ++page) {
            strip->setCurrentIndex(page);
            Save(dialog, name + QString("-tab%1").arg(page + 1));
        }
    }
    dialog.close();
}

// Runs show (which waits in a modal loop) and takes a picture of the screen while it waits.
void SaveModal(const QString& name, const std::function<void()>& show) {
    QTimer::singleShot(300, [name] {
        SaveScreen(name);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        }
    });
    show();
}

void SaveMenu(QMenu& menu, const QPoint& at, const QString& name) {
    menu.popup(at);
    Save(menu, name);
    menu.hide();
}

jobs::clsConversionOptions PdfToJpeg(const std::string& input, const std::string& output) {
    jobs::clsConversionOptions item;
    item.sActionToDo = "C";
    item.sOriginalFile = input;
    item.lOriginalFileType = jobs::FileTypePdf;
    item.sTargetFile = output;
    item.lTargetFileType = jobs::ImageTypeJpeg;
    return item;
}

// The editor on every row of the job open.
void SaveEveryRow(ui::FrameWindow& frame, const QString& prefix) {
    ui::frmMain& main = frame.Main();
    QTableView* view = main.fgToDoView;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        view->setCurrentIndex(view->model()->index(row, jobs::TaskColumnNumber));
        Save(frame, prefix + QString("-row%1").arg(row + 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Loomfold");
    if (argc < 2) {
        std::fprintf(stderr, "usage: loomfold_screens <picture folder> [job file] [second job file]\n");
        return 2;
    }
    gOut = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(gOut);
    const std::filesystem::path work = std::filesystem::path(argv[1]) / "work";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "in");
    const std::string ini = (work / "Lomf_SearchHistory.INI").string();
    // SCREENS_LANGUAGE names a shipped language file to show the windows in.
    if (const char* language = std::getenv("SCREENS_LANGUAGE"); language != nullptr && *language != '\0') {
        std::filesystem::create_directories(work / "data");
        std::filesystem::copy(platform::shell::ProgramDataFolder() + "/Languages", work / "data/Languages");
        platform::ini::WriteProfileString(ini, "Language", "Language_Code", language);
        foundation::SetTranslatorEnvironment({ini, (work / "data").string(), false, false});
        foundation::InitializeTranslator();
    }

    ui::FrameWindow frame({ini, false});
    frame.ShowFromSettings();
    ui::frmMain& main = frame.Main();
    if (argc > 2) {
        main.Commands().ConversionJobOpen(argv[2]);
    } else {
        for (const char* name : {"Report", "Brochure"}) {
            std::ofstream(work / "in" / (std::string(name) + ".pdf"), std::ios::binary)
                << pdfraster_testing::MakePdf(2);
        }
        jobs::AddItemToGrid(PdfToJpeg((work / "in/Report.pdf").string(), (work / "out/Report.jpg").string()),
                            main.workbench.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg((work / "in/Missing.pdf").string(), (work / "out/Missing.jpg").string()),
                            main.workbench.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg((work / "in/Brochure.pdf").string(), (work / "out/Brochure.jpg").string()),
                            main.workbench.fgToDo);
    }
    main.workbench.fgToDo.SetRow(1);
    jobs::SelectWholeRow(main.workbench.fgToDo);
    main.UpdateMenuToolbar();
    Save(frame, "main-window");
    // As small as the frame can be made: the toolbar and every row of the editor still whole.
    const QSize opened = frame.size();
    frame.resize(frame.minimumSize());
    Save(frame, "main-window-smallest");
    frame.resize(opened);

    // The menus, the Open button's drop-down and the job grid's pop-up.
    for (QMenu* menu : {main.mnuFile, main.mnuConversion, main.mnuHelp}) {
        const QRect at = frame.menuBar()->actionGeometry(menu->menuAction());
        SaveMenu(*menu, frame.menuBar()->mapToGlobal(at.bottomLeft()), "menu-" + menu->objectName());
    }
    if (auto* open = qobject_cast<QToolButton*>(main.tbMain->widgetForAction(main.commands.keyOpen)))
        SaveMenu(*main.mnuOpenDropDown, open->mapToGlobal(open->rect().bottomLeft()), "menu-open-drop-down");
    SaveMenu(*main.mnuPopup, main.fgToDoView->viewport()->mapToGlobal(QPoint(40, 30)), "menu-job-grid-pop-up");

    // The editor on every row of the job, and of the second job.
    SaveEveryRow(frame, "editor-job1");
    if (argc > 3) {
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        main.Commands().ConversionJobOpen(argv[3]);
        SaveEveryRow(frame, "editor-job2");
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        if (argc > 2) main.Commands().ConversionJobOpen(argv[2]);
    }
    main.workbench.fgToDo.SetRow(1);
    jobs::SelectWholeRow(main.workbench.fgToDo);
    main.UpdateMenuToolbar();

    // A box over its window.
    SaveModal("box-over-the-frame", [&main] {
        main.ShowMessageBox("Save Conversion Job?", "Save", foundation::BoxButtons::YesNo,
                            foundation::BoxIcon::Question);
    });

    // The run, its pass marks and its log.
    main.StartConversionJob();
    Save(frame, "after-run");
    main.SelectTab(2);
    Save(frame, "log");
    main.SelectTab(1);

    // The Special view over the same rows.
    main.rbActionToDo[1]->click();
    Save(frame, "special-view");
    main.rbActionToDo[0]->click();

    // The Open dialog over the frame.
    main.Commands().bAskToSaveZQWFileBeforeExit = false;
    SaveModal("open-dialog", [&main] { main.Commands().ConversionJobOpen(""); });
    main.UpdateMenuToolbar();

    // Every dialog.
    ui::OptionsMother& mother = main.frmMother;
    {
        ui::frmOptions d(mother, &frame);
        SaveDialog(d, "program-options");
    }
    {
        ui::frmConversionOptions d(mother, &frame);
        d.sDataTransfer = main.workbench.settings.sImageConversionOptions;
        d.Setup();
        SaveDialog(d, "image-conversion-options");
    }
    {
        ui::frmFenmoorAdvancedOptions d(mother, &frame);
        SaveDialog(d, "search-and-replace-options");
    }
    {
        ui::frmQDLAdvancedOptions d(mother, &frame);
        SaveDialog(d, "document-formatting", [&d] {
            for (QCheckBox* box : d.findChildren<QCheckBox*>()) box->setChecked(true);
        });
    }
    {
        ui::frmQDLPageDlg d(mother, &frame);
        SaveDialog(d, "page-setup");
    }
    {
        ui::frmQDLPDFOptions d(mother, &frame);
        SaveDialog(d, "pdf-security");
    }
    {
        ui::frmParagraph d(mother.formatting, mother.settings.glnMeasurement, &frame);
        SaveDialog(d, "paragraph");
    }
    {
        ui::frmFont d(mother.formatting, &frame);
        SaveDialog(d, "font");
    }
    {
        ui::frmAbout d(ini, &frame);
        SaveDialog(d, "about");
    }
    SaveModal("prompt-with-never-again", [&frame] {
        ui::PromptWithDisableOption(&frame, "Conversion Finished",
                                    "The conversion job has finished. The output files are in the output folders "
                                    "you chose.");
    });
    SaveModal("language-over-the-frame", [] {
        ui::LanguageWindows windows;
        windows.ShowLanguageWindow();
    });

    // The scheduler, then armed with the job file, then a message of its own over it.
    {
        // Without a job file of the caller's the small job is stored for the schedule: with no
        // file named, arming would stop at a box no one answers.
        std::string jobFile = argc > 2 ? argv[2] : "";
        if (jobFile.empty()) {
            jobFile = (work / "screens.ZQW").string();
            jobs::WriteJobGridToFile(jobFile, main.workbench.fgToDo);
        }
        ui::frmScheduler scheduler(main, ini, &frame);
        scheduler.SetUpScheduler(ini);
        SaveDialog(scheduler, "scheduler");
        scheduler.show();
        scheduler.cbScheduledJobFile->setEditText(QString::fromStdString(jobFile));
        scheduler.txtHours->setText("1");
        scheduler.optTimeBased->click();
        scheduler.cmdStartTimer_Click();
        Save(scheduler, "scheduler-armed");
        scheduler.StopScheduler();
        scheduler.cbScheduledJobFile->setEditText("");
        SaveModal("scheduler-message-over-it", [&scheduler] { scheduler.cmdStartTimer_Click(); });
        scheduler.close();
    }

    // The PDF-to-text control's dialogs.
    {
        pdftextctl::Siftx control;
        pdftextctl::WidgetDialogHost host(&frame);
        pdftextctl::frmConvertPDFDialog convert(control, host, &frame);
        SaveDialog(convert, "pdf-to-text");
        pdftextctl::frmConvertPDFAdvancedDialog advanced(control, host, &frame);
        SaveDialog(advanced, "pdf-to-text-advanced");
    }

    // Nobody answers the close's questions here.
    main.Commands().bAskToSaveZQWFileBeforeExit = false;
    main.bCurrentActionItemDirtyFlag = false;
    frame.close();
    return gFailed ? 1 : 0;
}

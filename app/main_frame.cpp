#include "app/main_frame.h"

#include <QApplication>
#include <QFont>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/program_state.h"
#include "app/quillfast1.h"
#include "engine/render_ahead.h"
#include "foundation/help_file.h"
#include "foundation/translator.h"
#include "ui/frame_window.h"
#include "ui/language_window.h"
#include "ui/please_wait.h"

namespace app {
namespace {

int* appArgc = nullptr;
char** appArgv = nullptr;
std::unique_ptr<QApplication> ownApplication;
// The language window of a start that began as a command line (main installs its own otherwise).
std::unique_ptr<ui::LanguageWindows> ownLanguageWindows;
std::unique_ptr<ui::FrameWindow> frame;

QString Tr(const char* text) { return QString::fromStdString(foundation::Translate(text)); }

}  // namespace

void SetApplicationArguments(int& argc, char** argv) {
    appArgc = &argc;
    appArgv = argv;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

QString SplashVersionLine() { return QStringLiteral("V") + QString::fromStdString(VersionText()); }

void ShowMainWindow(const std::string& jobToOpen) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        if (QCoreApplication::instance() != nullptr || !HasDisplay() || appArgc == nullptr) {
            std::fprintf(stderr, "%s\n",
                         foundation::Translate("No display: the window cannot be shown. Run lomf with switches "
                                               "for a command-line run (lomf /? names the help page).")
                             .c_str());
            return;
        }
        ownApplication = std::make_unique<QApplication>(*appArgc, appArgv);
        ownLanguageWindows = std::make_unique<ui::LanguageWindows>();
        foundation::SetTranslatorWindows(ownLanguageWindows.get());
    }
    // A command line that opens a job shows the window: its first start asks for the language as a
    // start without arguments does, before any window is translated.
    if (foundation::AskForLanguageIfNobodyWasAsked()) foundation::InitHelpFile();

    ui::frmPleaseWait splash;
    splash.lblHeader->setText(Tr("Loomfold"));
    QFont font = splash.lblHeader->font();
    font.setPointSize(16);
    splash.lblHeader->setFont(font);
    splash.lblLine1->setText(SplashVersionLine());
    splash.lblLine2->setText(QStringLiteral("Brimwell, Inc."));
    splash.show();
    QCoreApplication::processEvents();

    frame =
        std::make_unique<ui::FrameWindow>(ui::FrameOptions{sIniFile, bCommandLineMode, nullptr, ui::CreateQuillfast1});
    // Opened as File > Open opens it, so the commands and the editor follow the job's first row.
    if (!jobToOpen.empty()) frame->Main().OpenJob(jobToOpen);
    frame->ShowFromSettings();
    splash.hide();
}

bool IsFrameShown() { return frame != nullptr && frame->isVisible(); }

QMainWindow* Frame() { return frame.get(); }

void CloseMainWindow() {
    // The window's offices, the main one and those that rendered ahead, are asked to end together.
    if (frame) engine::StopOffices(frame->Main().workbench.session);
    frame.reset();
    if (ownLanguageWindows) {
        foundation::SetTranslatorWindows(nullptr);
        ownLanguageWindows.reset();
    }
    ownApplication.reset();
}

}  // namespace app

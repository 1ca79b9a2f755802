// lomf: the windowed program, a command-line run or the automation service, decided by start-up.
#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include "app/automation_service.h"
#include "app/command_line.h"
#include "app/interruption.h"
#include "app/main_frame.h"
#include "app/main_window_state.h"
#include "app/start_up.h"
#include "foundation/translator.h"
#include "platform/pdfraster/pdfraster.h"
#include "ui/language_window.h"

namespace {

// The rasteriser is the program's: the hidden main window's and the frame's workbenches both use
// it (a command line that also shows the window keeps both), so it ends with the program, after
// every window, and never with one of them.
struct RasteriserEndsWithTheProgram {
    ~RasteriserEndsWithTheProgram() { platform::pdfraster::pdf_done(); }
};

int RunTheProgram(int argc, char** argv) {
    const RasteriserEndsWithTheProgram rasteriser;
    app::SetProcessArguments(argc, argv);
    app::SetApplicationArguments(argc, argv);
    app::SetShowMainWindow(&app::ShowMainWindow);

    // A windowed start may ask for the language at the first start: its application object and the
    // translator's windows are there before start-up runs. Command lines never get either.
    std::unique_ptr<QApplication> windowed;
    ui::LanguageWindows languageWindows;
    if (app::ProcessArguments().empty() && app::HasDisplay()) {
        windowed = std::make_unique<QApplication>(argc, argv);
        foundation::SetTranslatorWindows(&languageWindows);
    }

    const app::StartUpResult start = app::Main();
    switch (start.outcome) {
        case app::StartUpOutcome::AutomationStart: {
            // Only a start by the bus has anything to serve; anything else ends here untouched.
            if (!app::IsStartedByBus()) return 0;
            std::unique_ptr<QCoreApplication> application;
            if (app::HasDisplay()) {
                application = std::make_unique<QApplication>(argc, argv);
            } else {
                application = std::make_unique<QCoreApplication>(argc, argv);
            }
            const int code = app::RunAutomationService();
            app::CloseMainWindow();
            app::UnloadMainWindow();
            return code;
        }
        case app::StartUpOutcome::WindowShown: {
            if (!app::IsFrameShown()) {
                app::UnloadMainWindow();
                return 0;
            }
            const int code = QApplication::exec();
            app::CloseMainWindow();
            app::UnloadMainWindow();
            foundation::SetTranslatorWindows(nullptr);
            return code;
        }
        case app::StartUpOutcome::Ended: break;
    }
    app::UnloadMainWindow();
    return start.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    app::EndOnInterruption();
    const int code = RunTheProgram(argc, argv);
    // Everything the program ran has ended; only the exit's own clean-up is left.
    return app::ClaimProgramExit(code);
}

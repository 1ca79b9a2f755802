// The windowed program started by a command line that opens a job (/O): on a first start the
// language is asked for before the frame is made, as a start without arguments asks, and the frame
// comes up in the language chosen.
#include "app/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <filesystem>

#include "app/program_state.h"
#include "foundation/translator.h"
#include "platform/ini/ini.h"
#include "testsupport/test_support.h"

namespace app {
namespace {

// Answers the language window with German, noting whether the frame was already there.
class ChoosesGerman : public foundation::TranslatorWindows, public foundation::HeadlessHost {
public:
    foundation::LanguageChoice ShowLanguageWindow() override {
        ++shown;
        frameAlready = Frame() != nullptr;
        return {"German", ""};
    }
    bool HasPerson() const override { return true; }

    int shown = 0;
    bool frameAlready = false;
};

TEST(MainFrame, AFirstStartThatOpensAJobAsksForTheLanguageBeforeTheWindowComes) {
    const testsupport::TempFolder folder;
    const testsupport::ScopedEnv lcAll("LC_ALL", std::nullopt);
    const testsupport::ScopedEnv lcMessages("LC_MESSAGES", std::nullopt);
    const testsupport::ScopedEnv lang("LANG", "de_DE.UTF-8");
    std::filesystem::create_directories(folder / "data/Languages");
    std::filesystem::copy(LOOMFOLD_DATA_DIR "/Languages", folder / "data/Languages");
    sIniFile = folder / "Lomf_SearchHistory.INI";
    sUserDataFolder = folder / "data/";
    // Start-up: a command line, with nobody there to ask.
    bCommandLineMode = true;
    PublishTranslatorEnvironment();
    foundation::InitializeTranslator();
    ASSERT_EQ(foundation::sLanguageName, "English");
    // "/J<job> /O": the command line hands the job to the window.
    bCommandLineMode = false;
    PublishTranslatorEnvironment();
    int argc = 1;
    char name[] = "lomf";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ChoosesGerman windows;
    foundation::SetTranslatorWindows(&windows);

    ShowMainWindow("");
    EXPECT_EQ(windows.shown, 1);
    EXPECT_FALSE(windows.frameAlready);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(Frame()->menuBar()->actions().front()->text(), QStringLiteral("&Datei"));
    EXPECT_EQ(platform::ini::GetProfileString(sIniFile, "Language", "Language_Code", "", 128), "German");

    CloseMainWindow();
    foundation::SetTranslatorWindows(nullptr);
    foundation::ResetTranslatorForTesting();
    ResetProgramStateForTesting();
}

}  // namespace
}  // namespace app

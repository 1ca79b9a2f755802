// The grammar in the process: tokens, the switch table, the image-options record, /G and the modes.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QWidget>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "ui/frame_window.h"
#include "app/main_window_state.h"
#include "app/program_state.h"
#include "app/start_up.h"
#include "testsupport/test_support.h"

namespace {

// Each test starts from reset program state, with a settings file in a fresh temporary folder that
// is also made the current folder. It holds three inputs: a.DOCX, notes.txt opening with the bytes
// FF FE so that it counts as UTF-16, and plain.txt without them.
class CommandLineGrammar : public ::testing::Test {
protected:
    void SetUp() override {
        app::ResetProgramStateForTesting();
        app::sIniFile = dir / "settings.INI";
        // Relative values such as in/a.DOCX resolve against the current folder, so the expected
        // paths are all built from dir.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        testsupport::WriteFile(dir / "in/a.DOCX", "not read");
        // The explicit length 6 keeps the embedded NUL bytes; a string built from the literal
        // alone would stop at the first one.
        testsupport::WriteFile(dir / "in/notes.txt", std::string("\xff\xfe"
                                                                 "a\0b\0",
                                                                 6));
        testsupport::WriteFile(dir / "in/plain.txt", "plain");
    }
    void TearDown() override {
        // ParseCommandLine loads the hidden main window, so each test unloads it and leaves the
        // temporary folder as the current one.
        app::UnloadMainWindow();
        ASSERT_EQ(::chdir("/"), 0);
    }
    testsupport::TempFolder dir;
};

// Token 1 is "lomf"; six slashes start switches, giving 7. The slash inside "/S/home" follows a
// letter and stays in the value. Tokens 5 and 6 are bare slashes followed by a blank, so they give
// no letter and no value.
TEST(CommandLineTokens, SlashStartsASwitchOnlyAtTheStartOrAfterBlanks) {
    const std::string text = "lomf /S/home/ann/in/*.docx  /T out/x.jpg /C1 / /  /?";
    EXPECT_EQ(app::CountCommandLineTokens(text), 7);
    struct Case {
        int n;
        const char* letter;
        const char* value;
    } cases[] = {
        {2, "S", "/home/ann/in/*.docx"}, {3, "T", "out/x.jpg"}, {4, "C", "1"}, {5, "", ""}, {6, "", ""}, {7, "?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The letter starts as "old" to show that every call clears it, even for a token without a
        // letter.
        std::string letter = "old";
        EXPECT_EQ(app::GetCommandLineToken(c.n, text, letter), c.value);
        EXPECT_EQ(letter, c.letter);
    }
}

// The return value is not checked, so these cases show the types parsing sets whether or not
// validation accepts the item (as with /C abc and /C 2.6). /F overrides the extension's input
// type, as 5 against docx's 13 shows. notes.txt gives 6 and plain.txt gives 1.
TEST_F(CommandLineGrammar, LowerCaseSwitchesAndTypesFromExtensionsOrNumbers) {
    struct Case {
        const char* text;
        std::int32_t input;
        std::int32_t output;
    } cases[] = {
        {"/s in/a.DOCX /c 3 /t out/*.tif", 13, 3},        {"/F 5 /S in/a.DOCX /T out/*.png", 5, 8},
        {"/S in/a.DOCX /F 5 /T out/*.jpeg /C abc", 5, 1}, {"/S in/notes.txt /T out/*.j2k", 6, 6},
        {"/S in/plain.txt /T out/*.wmf", 1, 11},          {"/S in/*.txt /T out/*.pdf", 1, 12},
        {"/S in/a.DOCX /T out/*.xyz /C 2.6", 13, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        jobs::clsConversionOptions item;
        app::ParseCommandLine(c.text, item);
        EXPECT_EQ(item.lOriginalFileType, c.input);
        EXPECT_EQ(item.lTargetFileType, c.output);
        // None of these texts is empty or holds the automation switch or "/?", so each one turns
        // command-line mode on.
        EXPECT_TRUE(app::bCommandLineMode);
    }
}

TEST_F(CommandLineGrammar, ImageOptionsRecordDefaultsAndFields) {
    jobs::clsConversionOptions item;
    app::ParseCommandLine("/S in/a.DOCX /T out/*.jpg", item);
    // With no /1 to /9, the record is exactly kDefaultCommandLineImageOptions.
    EXPECT_EQ(item.sExtraParams, "*^0^FALSE^75^100^0^0^0^^^^^^^^^^^^^");
    EXPECT_EQ(item.sOriginalFile, dir / "in/a.DOCX");
    EXPECT_EQ(item.sTargetFile, dir / "out/*.jpg");

    jobs::clsConversionOptions fields;
    app::ParseCommandLine("/S in/a.DOCX /T out/*.tif /1 2-3 /2 1 /3 TRUE /4 90 /5 150 /6 800 /7 600 /8 1 /9 x", fields);
    // /1 to /9 replace the first nine "^"-separated fields in order; for example, /3 TRUE replaces
    // the default FALSE, and the trailing empty fields stay as they were.
    EXPECT_EQ(fields.sExtraParams, "2-3^1^TRUE^90^150^800^600^1^x^^^^^^^^^^^^");
}

TEST_F(CommandLineGrammar, SaveBesideTheInputBuildsAnImagePattern) {
    // The output type comes from /T first; the pattern then takes the image table's extension.
    jobs::clsConversionOptions item;
    // /G keeps the type from /T (jpg, 1) but drops its folder and name, leaving a wildcard pattern
    // in the input's folder.
    app::ParseCommandLine("/S in/*.DOCX /T elsewhere/x.jpg /G", item);
    EXPECT_TRUE(item.bSaveInOriginalFolder);
    EXPECT_EQ(item.lTargetFileType, 1);
    EXPECT_EQ(item.sTargetFile, dir / "in/*.jpg");

    jobs::clsConversionOptions png;
    // With no /T, /C8 supplies the output type, and the pattern takes png, the extension of type
    // 8.
    app::ParseCommandLine("/G /C8 /S in/*.DOCX", png);
    EXPECT_EQ(png.sTargetFile, dir / "in/*.png");

    // One input file: one output named after it (a pattern would be refused for a single file).
    jobs::clsConversionOptions single;
    EXPECT_TRUE(app::ParseCommandLine("/G /C8 /S in/a.DOCX", single));
    EXPECT_EQ(single.sTargetFile, dir / "in/a.png");
}

TEST_F(CommandLineGrammar, ModesOfEmptyEmbedOpenAndHelp) {
    struct Case {
        const char* text;
        bool answer;
        bool commandLineMode;
        bool openButDoNotRun;
    } cases[] = {
        {"", false, false, false},
        {"-embedding", false, false, false},
        {"/S in/a.DOCX /T out/*.jpg -Embedding", false, false, false},
        // A path holding "-embed" is a path: the item runs.
        {"/S in/non-embedded/*.DOCX /T out/*.jpg", true, true, false},
        {"/S in/*.DOCX /T out/*.jpg /O", true, true, false},
        {"/J jobs/Nightly#OPEN.ZQW /O", true, false, true},
        {"/J jobs/Nightly#OPEN.ZQW", true, false, true},
        {"/S in/a.DOCX /? /T out/*.jpg", false, false, false},
    };
    // The job file's name holds the open marker, which alone turns command-line mode off and sets
    // bOpenButDoNotRun, with or without /O.
    testsupport::WriteFile(dir / "jobs/Nightly#OPEN.ZQW", "\t\t*\t\t\t\t\t\t\t\t\r\n");
    testsupport::WriteFile(dir / "in/non-embedded/a.DOCX", "not read");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Command-line mode is set on before each case, so a case that expects it off proves that
        // ParseCommandLine turned it off.
        app::bCommandLineMode = true;
        jobs::clsConversionOptions item;
        EXPECT_EQ(app::ParseCommandLine(c.text, item), c.answer);
        EXPECT_EQ(app::bCommandLineMode, c.commandLineMode);
        EXPECT_EQ(item.bOpenButDoNotRun, c.openButDoNotRun);
    }
    // "/?" reads nothing after it.
    jobs::clsConversionOptions help;
    // The /S before "/?" was applied, but the /T after it was never read.
    app::ParseCommandLine("/S in/a.DOCX /? /T out/*.jpg", help);
    EXPECT_EQ(help.sOriginalFile, dir / "in/a.DOCX");
    EXPECT_TRUE(help.sTargetFile.empty());
}

TEST_F(CommandLineGrammar, BareNamesAndPathTokens) {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::filesystem::create_directories(dir / "config");
    testsupport::WriteFile(dir / "here.doc", "x");
    jobs::clsConversionOptions item;
    app::ParseCommandLine("/S here.doc /T b.jpg /L \"%APPDATA%/logs/run.log\" /B failed.zqw", item);
    EXPECT_EQ(item.sOriginalFile, dir / "here.doc");
    // Outputs named bare land in the current folder.
    EXPECT_EQ(item.sTargetFile, dir / "b.jpg");
    EXPECT_EQ(item.sLogFile, dir / "config/logs/run.log");
    EXPECT_EQ(item.sLogAsConversionJobFile, dir / "failed.zqw");
    ::unsetenv("XDG_CONFIG_HOME");

    // A path switch without a value names nothing.
    jobs::clsConversionOptions empty;
    // /S with no value gives an empty input path, and the item is refused.
    EXPECT_FALSE(app::ParseCommandLine("/S /T b.jpg", empty));
    EXPECT_EQ(empty.sOriginalFile, "");

    // Date and time tokens of the log's name are replaced once, while parsing; the header goes there.
    std::filesystem::create_directories(dir / "logs");
    jobs::clsConversionOptions dated;
    app::ParseCommandLine("/S here.doc /T b.jpg /L logs/run_[YMD]_[HIS].log", dated);
    const std::string name = dated.sLogFile.substr(dated.sLogFile.rfind('/') + 1);
    // The date and time tokens are replaced while parsing, so the name has the length of a sample
    // such as run_20261214_185959.log. The first non-digit after "run_" is at 12, so exactly eight
    // digits come first.
    ASSERT_EQ(name.size(), std::string("run_20261214_185959.log").size()) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789", 4), 12u) << name;
    // The log file already exists because the header is written to it during parsing.
    EXPECT_TRUE(std::filesystem::exists(dated.sLogFile));
}

// With /P, a negative result reaches the shell as its low byte (-3 gives 253, -4 gives 252).
// Without /P, every case here exits with 0.
TEST(CommandLineExitCodes, ResultsReachTheShellOnlyWithP) {
    struct Case {
        std::int32_t result;
        bool post;
        int code;
    } cases[] = {{0, true, 0}, {-3, true, 253}, {-4, true, 252}, {-3, false, 0}, {-4, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(app::CommandLineExitCode(c.result, c.post), c.code);
    }
}

TEST(StartUp, SplashShowsTheVersionWithMinorAndRevisionTogether) {
    EXPECT_EQ(app::SplashVersionLine(), QStringLiteral("V14.01"));
}

TEST(StartUp, WindowedStartShowsTheFrameWithTheJobToOpen) {
    // The offscreen platform lets the frame be created and shown without a display.
    testsupport::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    testsupport::TempFolder dir;
    app::sIniFile = dir / "settings.INI";
    const std::string job = dir / "a.zqw";
    testsupport::WriteFile(job,
                           "*^0^FALSE^75^100^0^0^0^\t\t1\tC\t/in/*.pdf\t12\tPDF\t/out/*.jpg\t1\tjpg\t\t\r\n"
                           "*^0^FALSE^75^100^0^0^0^\t\t2\tC\t/in/*.rtf\t12\tPDF\t/out/*.png\t1\tpng\t\t\r\n"
                           "\t\t*\t\t\t\t\t\t\t\t\r\n");
    static int argc = 1;
    static char name[] = "lomf";
    static char* argv[] = {name, nullptr};
    app::SetApplicationArguments(argc, argv);
    app::ShowMainWindow(job);
    ASSERT_TRUE(app::IsFrameShown());
    auto* frame = qobject_cast<ui::FrameWindow*>(app::Frame());
    ASSERT_NE(frame, nullptr);
    // The grid row count and the first task's input show that the job passed to ShowMainWindow was
    // loaded into the to-do grid.
    EXPECT_EQ(frame->Main().workbench.fgToDo.Rows(), 4);
    EXPECT_EQ(frame->Main().workbench.fgToDo.TextMatrix(1, jobs::TaskColumnInput), "/in/*.pdf");
    // The job opened at the start leaves every command as File > Open leaves it: Delete works on
    // row 1 at once.
    // (The recent-file entries the open adds to the File menu have no names.)
    const auto commandStates = [frame] {
        QStringList states;
        for (const QAction* action : frame->findChildren<QAction*>(QRegularExpression(".")))
            states << action->objectName() + (action->isEnabled() ? "+" : "-");
        for (const QAbstractButton* button : frame->findChildren<QAbstractButton*>(QRegularExpression(".")))
            states << button->objectName() + (button->isEnabled() ? "+" : "-");
        states.sort();
        return states.join(' ').toStdString();
    };
    EXPECT_TRUE(frame->Main().commands.keyRemove->isEnabled());
    const std::string atStart = commandStates();
    frame->Main().OpenJob(job);
    EXPECT_EQ(atStart, commandStates());
    // The splash is gone once the frame is up.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The splash may still exist as a widget, but it must no longer be visible.
        if (widget->inherits("ui::frmPleaseWait")) {
            EXPECT_FALSE(widget->isVisible());
        }
    }
    // Closing the window and clearing sIniFile keeps later tests from using this test's settings
    // file.
    app::CloseMainWindow();
    app::sIniFile.clear();
}

TEST(StartUp, OnlyTheAutomationSwitchItselfMeansAnAutomationStart) {
    using Arguments = std::vector<std::string>;
    // Letter case does not matter, but the argument must equal the switch exactly.
    EXPECT_TRUE(app::IsAutomationStart(Arguments{"-Embedding"}));
    EXPECT_TRUE(app::IsAutomationStart(Arguments{"-EMBEDDING"}));
    // A path that holds the word is an input like any other.
    EXPECT_FALSE(app::IsAutomationStart(Arguments{"/S/home/ann/x-embedded/a.pdf", "/T/out/*.png"}));
    EXPECT_FALSE(app::IsAutomationStart(Arguments{"/S", "/in/non-EMBEDDED.doc"}));
    // Each argument is judged whole, so a blank inside one argument does not split "-Embedding"
    // out as a word of its own.
    EXPECT_FALSE(app::IsAutomationStart(Arguments{"/S/in/my -Embedding/a.pdf"}));
    EXPECT_FALSE(app::IsAutomationStart(Arguments{"-Embed"}));
    EXPECT_FALSE(app::IsAutomationStart(Arguments{}));
}

}  // namespace

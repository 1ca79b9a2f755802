// The special processes on text files, the launch and the reload, with the real libraries and
// real programs in a temporary folder. Documents go through the office: see
// special_processes_office_test.cpp.
#include "engine/special_processes.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/file_operations.h"
#include "engine/workbench.h"
#include "foundation/folders.h"
#include "jobs/job_grid.h"
#include "platform/text/encoding.h"
#include "testsupport/engine_host.h"
#include "testsupport/test_support.h"

namespace engine {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// Each test gets a fresh temporary folder, a recording host and a Workbench built over that host.
// PerformSpecializedItem always runs against workbench.session, and settings changed on
// workbench.settings reach it through that session.
class SpecialProcessesTest : public ::testing::Test {
protected:
    // Builds one row of the job. The action text is "S" followed by the process number, so process
    // 56 gives "S56". Input and target share one file type, and lErr starts at 0, so the row does
    // not arrive already marked as failed. The unknown-process test shows that a preset lErr
    // becomes the result.
    jobs::clsConversionOptions Item(std::int32_t process, const std::string& input, const std::string& target,
                                    std::int32_t type = 1) {
        // The row travels by value, and the tests pass it to PerformSpecializedItem as an lvalue
        // so they can read back sErr, the exit code and a rewritten target afterwards.
        jobs::clsConversionOptions item;
        item.sActionToDo = "S" + std::to_string(process);
        item.lSpecialProcess = process;
        item.sOriginalFile = input;
        item.lOriginalFileType = type;
        item.sTargetFile = target;
        item.lTargetFileType = type;
        item.lErr = 0;
        return item;
    }

    // A shell script as the launched program.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = folder / name;
        WriteFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Members are initialised in the order they are declared, so the folder and the recording host
    // exist before the Workbench that takes the host.
    testsupport::TempFolder folder;
    testsupport::RecordingEngineHost host;
    // The run state as every face holds it, over the recording host.
    Workbench workbench{host};
};

// True while pid names a process that has not ended (a zombie has ended).
bool IsAlive(pid_t pid) {
    // The state letter sits two characters after the last ')' in the stat line. The command name
    // in parentheses may itself hold ')' or spaces, which is why the search runs from the end.
    // Example: "123 (sleep) S 1 ..." puts 'S' at close + 2.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    // With no ')' found, or a line too short to hold a state, the process counts as not alive.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Polls up to 200 times, 50 ms apart, so about ten seconds in all. The /proc entry lasts while a
// zombie waits to be reaped, so it vanishes only once the parent has collected the ended child.
bool VanishesSoon(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (!fs::exists("/proc/" + std::to_string(pid))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// ---- Launch (60) ------------------------------------------------------------------------------

TEST_F(SpecialProcessesTest, LaunchPassesTheParametersAsAnArgumentVectorAndKeepsTheExitCode) {
    // The script writes each argument it received, one per line and in brackets, to this file.
    // That shows how the parameter text was split into arguments.
    const std::string out = folder / "args.txt";
    // If any shell interpreted the parameter text, the "touch" inside it would create this file.
    const std::string canary = folder / "canary";
    // The script exits with 3, so the test can check that a nonzero exit code is recorded without
    // turning the row into a failure.
    auto item = Item(60, Script("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out + "'\nexit 3"),
                     "plain \"; rm -rf " + folder.path() + "\" x;touch " + canary + " %USERPROFILE%/y");
    // A wait time of -1 makes the launch wait for the program; in the pause test below, such a
    // wait ends only when the run is paused.
    item.lCommandLineWaitTime = -1;
    // A result of 0 alongside exit code 3 shows that the program's own code is kept apart from the
    // row's result.
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0);
    EXPECT_EQ(item.sErr, "Successfully Processed.");
    EXPECT_EQ(item.lCommandLineExitCode, 3);
    const std::string home = foundation::ExpandPathTokens("%USERPROFILE%");
    ASSERT_NE(home, "%USERPROFILE%");
    // Words split on blanks, and double quotes group "; rm -rf <folder>" into one argument.
    // "x;touch" stays one word because no shell sees the semicolon, and %USERPROFILE% arrives
    // expanded to the home folder.
    EXPECT_EQ(ReadFile(out),
              "[plain]\n[; rm -rf " + folder.path() + "]\n[x;touch]\n[" + canary + "]\n[" + home + "/y]\n");
    // The canary is absent and the folder still exists, so neither the rm nor the touch in the
    // parameter text ever ran.
    EXPECT_FALSE(fs::exists(canary));
    EXPECT_TRUE(fs::exists(folder.path()));
    // The row's target text is handed back with the token expanded. Its last home.size() + 2
    // characters are the home folder followed by "/y".
    EXPECT_EQ(item.sTargetFile.substr(item.sTargetFile.size() - home.size() - 2), home + "/y") << "given back expanded";
}

TEST_F(SpecialProcessesTest, LaunchOfAMissingProgramFails) {
    // Both a path with no file behind it and a path naming a folder must fail to launch, each with
    // -10 and the same message.
    for (const std::string& program : {folder / "no-such-program", folder.path()}) {
        SCOPED_TRACE(program);
        auto item = Item(60, program, "/x");
        EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -10);
        EXPECT_EQ(item.lErr, -10);
        EXPECT_EQ(item.sErr, "Unable to launch application.");
    }
}

// The launch runs for 5 seconds, then times out with -11 and does not kill the program.
TEST_F(SpecialProcessesTest, LaunchTimesOutAndLeavesTheProgramRunning) {
    const std::string pidFile = folder / "pid";
    // The script uses exec, so sleep replaces the shell and keeps the pid the script wrote. The
    // test can then check and signal that very process.
    auto item = Item(60, Script("long.sh", "echo $$ > '" + pidFile + "'\nexec sleep 60"), "  ");
    item.lCommandLineWaitTime = 5;
    // Gives the run a start time, so the elapsed-time panel that the wait updates has something to
    // show.
    workbench.session.lTotalTimeStart = TickCount();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -11);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(item.sErr, "Process did not complete in the specified time (Timeout)");
    // The program had not ended when the wait gave up, so no exit code was collected and the field
    // stays 0.
    EXPECT_EQ(item.lCommandLineExitCode, 0);
    // The wait honours the whole 5 seconds but stays well short of the program's 60, which shows
    // it gave up rather than waiting for the exit.
    EXPECT_GE(waited, std::chrono::seconds(5));
    EXPECT_LT(waited, std::chrono::seconds(30));
    // The wait showed the run's time and let the window breathe, sleeping between rounds.
    EXPECT_FALSE(host.Panel(StatusPanelElapsed).empty());
    // Over about 5 seconds the host's pending events ran more than 10 times but fewer than 500.
    // The wait yields to the window regularly but sleeps between rounds rather than spinning.
    EXPECT_GT(host.pendingEventRuns, 10);
    EXPECT_LT(host.pendingEventRuns, 500);

    // The script wrote this pid before its exec, so it names the sleeping program.
    const pid_t pid = std::stoi(ReadFile(pidFile));
    EXPECT_TRUE(IsAlive(pid)) << "a program that timed out keeps running";
    ::kill(pid, SIGTERM);
    // The launcher must still reap the program after it ends later on; otherwise the /proc entry
    // would stay as a zombie and this check would fail.
    EXPECT_TRUE(VanishesSoon(pid)) << "once it ends it is collected, never left a zombie";
}

TEST_F(SpecialProcessesTest, APauseEndsTheLaunchWait) {
    const std::string pidFile = folder / "pid";
    auto item = Item(60, Script("long.sh", "echo $$ > '" + pidFile + "'\nexec sleep 60"), "");
    item.lCommandLineWaitTime = -1;
    // The host runs this callback on every pending-events round. On the third round it clears the
    // running flag, as a pause does.
    host.onPendingEvents = [&] {
        if (host.pendingEventRuns == 3) host.SetRunning(false);  // Pause
    };
    // A pause ends the wait with the same -11 as a timeout, even though the wait time had no
    // limit.
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -11);
    // Exactly three rounds ran, so the wait checks the running flag right after each round and
    // stops at once.
    EXPECT_EQ(host.pendingEventRuns, 3);
    const pid_t pid = std::stoi(ReadFile(pidFile));
    // Pausing leaves the launched program running, as a timeout does.
    EXPECT_TRUE(IsAlive(pid));
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(VanishesSoon(pid));
}

// ---- Search and replace (56) on text files -----------------------------------------------------

TEST_F(SpecialProcessesTest, ACharacterCodeFindsATab) {
    // The input holds two tabs and a CR LF line end. Only the tabs may change.
    WriteFile(folder / "in.txt", "a\tb\tc\r\n");
    auto item = Item(56, folder / "in.txt", folder / "out.txt");
    // Paired signs around a decimal code form one character; code 9 decodes to a tab, as the
    // DecodeCharacterCodes table below shows.
    item.sFindString =
        "\xC2\xA9"
        "9"
        "\xC2\xA9";
    item.sReplaceString = ",";
    // Without regular expressions the decoded tab is searched for as plain text.
    item.bUseRegularExpression = false;
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(item.sErr, "");
    EXPECT_EQ(ReadFile(folder / "out.txt"), "a,b,c\r\n");
    // The output is a separate file, so the input stays untouched.
    EXPECT_EQ(ReadFile(folder / "in.txt"), "a\tb\tc\r\n") << "the input stays as it was";
}

TEST_F(SpecialProcessesTest, TheReportListsEveryMatchOrSaysThereIsNone) {
    // The report goes to the path named in the settings, not beside the output.
    workbench.settings.sFenmReportFileName = folder / "report.tsv";
    const std::string out = folder / "out.txt";
    WriteFile(folder / "in.txt", "cat\ncat dog\n cat\n");
    auto item = Item(56, folder / "in.txt", out);
    item.sFindString = "cat";
    item.sReplaceString = "cow";
    item.bFenmGenerateReportWhenDone = true;
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    // Every occurrence is replaced, not only the first one on a line.
    EXPECT_EQ(ReadFile(out), "cow\ncow dog\n cow\n");
    EXPECT_EQ(ReadFile(folder / "report.tsv"),
              "Record\tLine\tColumn\tText Found\tFile\r\n"
              "0\t0\t0\tcat\t" +
                  out +
                  "\r\n"
                  "1\t1\t0\tcat\t" +
                  out +
                  "\r\n"
                  "2\t2\t1\tcat\t" +
                  out + "\r\n");

    // The row is rebuilt, so the report flag and a fresh find text are the only changes from the
    // defaults.
    item = Item(56, folder / "in.txt", out);
    item.sFindString = "zebra";
    item.bFenmGenerateReportWhenDone = true;
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    // Even with no match, the output is written, as an unchanged copy of the input.
    EXPECT_EQ(ReadFile(out), "cat\ncat dog\n cat\n") << "an unchanged copy";
    // The report is overwritten rather than appended to, and says there was no match.
    EXPECT_EQ(ReadFile(folder / "report.tsv"), "No matches found.\r\n");
}

TEST_F(SpecialProcessesTest, SearchAndReplaceFailuresAreThisFilesOwn) {
    WriteFile(folder / "in.txt", "text\n");
    WriteFile(folder / "plain", "a file, not a folder");
    // The target's parent is a regular file, so the output cannot be created.
    auto item = Item(56, folder / "in.txt", folder / "plain/out.txt");
    item.sFindString = "text";
    // The copy cannot be made: the library's -1 would read as "stop the run".
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -2);
    // The message ends with the system's error text for the failed path.
    EXPECT_EQ(item.sErr,
              "Unable to open or save to output file.  Could be a sharing violation, or invalid file type: (" +
                  folder / "plain/out.txt" + ") Not a directory.");

    item = Item(56, folder / "in.txt", folder / "out.txt");
    // An unbalanced parenthesis is an invalid regular expression. Its library code 11 is passed
    // through with the library's own message.
    item.sFindString = "(";
    item.bUseRegularExpression = true;
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 11);
    EXPECT_EQ(item.sErr, "unbalanced ()");
}

// UTF-16LE bytes of a short Latin-1 text (ASCII included) behind a byte-order mark.
std::string Utf16(const std::string& latin1) {
    std::string bytes("\xFF\xFE", 2);
    for (char c : latin1) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// The find and replacement texts meet each text file in its own code page: "é" is written as the
// file writes it, and "Jörg" in the file is found.
TEST_F(SpecialProcessesTest, NonAsciiFindAndReplacementTextsMeetTheFileInItsOwnCodePage) {
    // Each case runs twice: first "Debian" gets an accented replacement, then a word with an
    // umlaut is searched for in that first output. The find and replacement texts are given in
    // UTF-8, whatever the file's encoding.
    struct Case {
        const char* name;
        std::int32_t type;
        std::string text;
        std::string replaced;
    };
    // Type 1 stands for 8-bit text and 6 for UTF-16; the expected bytes are in each file's own
    // encoding.
    const Case cases[] = {
        {"Windows-1252", 1, "Debian, J\xF6rg, J\xF6rg\r\n",
         "D\xE9"
         "bian, Joerg, Joerg\r\n"},
        {"UTF-8", 1, "Debian, J\xC3\xB6rg, J\xC3\xB6rg\r\n",
         "D\xC3\xA9"
         "bian, Joerg, Joerg\r\n"},
        {"UTF-16LE", 6, Utf16("Debian, J\xF6rg, J\xF6rg\r\n"),
         Utf16("D\xE9"
               "bian, Joerg, Joerg\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "in.txt", c.text);
        auto item = Item(56, folder / "in.txt", folder / "mid.txt", c.type);
        item.sFindString = "Debian";
        item.sReplaceString =
            "D\xC3\xA9"
            "bian";
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        // The second step reads the first step's output, so the accented letter must have been
        // written in a form that the same encoding reads back.
        item = Item(56, folder / "mid.txt", folder / "out.txt", c.type);
        item.sFindString = "J\xC3\xB6rg";
        item.sReplaceString = "Joerg";
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(ReadFile(folder / "out.txt"), c.replaced);
    }

    // A character the file's code page has no code for is refused, never written as another one, and
    // the refused row writes nothing.
    WriteFile(folder / "in.txt", "Debian, J\xF6rg\r\n");
    // The output already exists with other text, so the test can show that a refused row leaves it
    // as it was.
    WriteFile(folder / "out.txt", "earlier");
    auto item = Item(56, folder / "in.txt", folder / "out.txt");
    item.sFindString = "Debian";
    item.sReplaceString = "\xCE\xA9";
    // The replacement has no code in Windows-1252, so the row fails with 16, "bad argument", and
    // writes nothing.
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 16);
    EXPECT_EQ(item.sErr, "bad argument");
    EXPECT_EQ(ReadFile(folder / "out.txt"), "earlier");
}

// UTF-16LE bytes of text behind a byte-order mark.
std::string Utf16(std::u16string_view text) {
    std::string bytes("\xFF\xFE", 2);
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// In UTF-16 text a character is found whole or not at all, and any character may be written there.
TEST_F(SpecialProcessesTest, SearchAndReplaceInUtf16TextMatchesAndWritesWholeCharacters) {
    // The line mixes characters above 0xFF, some of whose UTF-16 units hold bytes that equal short
    // ASCII or Latin-1 texts. It also holds one character that needs a surrogate pair.
    const std::string text = Utf16(u"• a … b € c 😀\r\n");
    struct Case {
        const char* find;  // UTF-8
        const char* replace;
        std::string replaced;
    } cases[] = {
        {"\"", "Q", text},        // the low byte of "•"
        {"&", "Q", text},         // of "…"
        {"\xC2\xAC", "Q", text},  // "¬", of "€"
        {"\xE2\x82\xAC", "EUR \xE2\x80\x94 \xCE\xA9", Utf16(u"• a … b EUR — Ω c 😀\r\n")},
        {"\xF0\x9F\x98\x80", "\xE2\x80\xA2", Utf16(u"• a … b € c •\r\n")},
    };
    // The first three cases search for a text equal to only one byte of a unit and must leave the
    // file unchanged. The last two replace a whole character with several characters, and a
    // surrogate pair with one unit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        WriteFile(folder / "u16.txt", text);
        // Input and output are the same path, so each case rewrites the file in place. The file is
        // written anew for every case.
        auto item = Item(56, folder / "u16.txt", folder / "u16.txt", 6);
        item.sFindString = c.find;
        item.sReplaceString = c.replace;
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(ReadFile(folder / "u16.txt"), c.replaced);
    }
}

// A search that ignores case does so for the letters beyond ASCII too, in every encoding of text.
TEST_F(SpecialProcessesTest, CaseInsensitiveSearchInTextFoldsEveryLetter) {
    // The find text is in upper case, in UTF-8. It must match the mixed-case word in each file's
    // own encoding, including the letter beyond ASCII.
    struct Case {
        const char* name;
        std::int32_t type;
        std::string text;
        std::string replaced;
    } cases[] = {
        {"Windows-1252", 1, "Hallo J\xF6rg\r\n", "Hallo J\xFCrgen\r\n"},
        {"UTF-8", 1, "Hallo J\xC3\xB6rg\r\n", "Hallo J\xC3\xBCrgen\r\n"},
        {"UTF-16LE", 6, Utf16(u"Hallo Jörg\r\n"), Utf16(u"Hallo Jürgen\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "in.txt", c.text);
        auto item = Item(56, folder / "in.txt", folder / "out.txt", c.type);
        item.sFindString = "J\xC3\x96RG";
        item.sReplaceString = "J\xC3\xBCrgen";
        // With case ignored, the replacement is still written exactly as given, in lower case.
        item.bCaseSensitive = false;
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(ReadFile(folder / "out.txt"), c.replaced);
    }
}

// The output is a symbolic link to the input, so the two are one file under two names.
TEST_F(SpecialProcessesTest, SearchAndReplaceInPlaceWhenTheOutputIsTheInputByAnotherName) {
    WriteFile(folder / "in.txt", "old text\n");
    fs::create_symlink(folder / "in.txt", folder / "link.txt");
    auto item = Item(56, folder / "in.txt", folder / "link.txt");
    item.sFindString = "old";
    item.sReplaceString = "new";
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(ReadFile(folder / "in.txt"), "new text\n");
    // The file behind the link is changed, and the link itself is not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt")) << "changed in place, not replaced by a copy";
}

// Library codes above zero and the program's own negative codes map to texts. An unknown code such
// as 99 gives an empty text rather than a failure.
TEST(clsFenmoor, ResultTextsAndANewObjectsSwitches) {
    testsupport::RecordingEngineHost host;
    clsFenmoor fenmoor;
    const struct {
        std::int32_t code;
        const char* text;
    } cases[] = {{0, ""},
                 {1, "internal error"},
                 {11, "unbalanced ()"},
                 {17, "match failed"},
                 {-1, "FILE_RENAME_ERROR"},
                 {-2, "THREAD_NOT_ACTIVE"},
                 {99, ""},
                 {-4, "INPUT_FILE_ERROR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(fenmoor.SearchAndReplaceErrorString(host, c.code), c.text);
    }
    // A newly made object starts with every search switch off.
    EXPECT_FALSE(fenmoor.bUseRegularExpressions || fenmoor.bRunOnSeparateThread || fenmoor.bByteOffsetsOnly ||
                 fenmoor.bDoSubFolders || fenmoor.bWholeWordOnly || fenmoor.bCaseSensitive || fenmoor.bMultiLine ||
                 fenmoor.bBeginningOfLine || fenmoor.bEndOfLine);
}

// A code between two signs decodes to its character. The number must be written in decimal and lie
// from 1 to 255.
TEST(DecodeCharacterCodes, DecodesPairedCodesAndLeavesTheRestAsWritten) {
    // The sign that pairs around a code; it is two bytes long in this UTF-8 text.
    const std::string c = "\xC2\xA9";
    const struct {
        std::string text;
        std::string decoded;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {c + "9" + c, "\t"},
        {"a" + c + "13" + c + "b", "a\rb"},
        {"x" + c + "169" + c + "y", "x" + c + "y"},
        {c + "13" + c + c + "10" + c, "\r\n"},
        {"a" + c + "b", "a" + c + "b"},        // a single sign
        {c + "x" + c, c + "x" + c},            // not a number
        {c + "256" + c, c + "256" + c},        // out of range
        {c + "0" + c, c + "0" + c},            // NUL cannot travel
        {c + c, c + c},                        // no number at all
        {c + "65" + c + c, c + "65" + c + c},  // odd count
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(DecodeCharacterCodes(k.text), k.decoded);
    }
}

// ---- Append (50) and empty lines (55) on text files --------------------------------------------

TEST_F(SpecialProcessesTest, TextAppendWithPathHeadersAndPageBreaks) {
    // Two inputs are appended one after the other to one target that does not yet exist.
    const std::string target = folder / "all.txt";
    WriteFile(folder / "one.txt", "first\r\n");
    WriteFile(folder / "two.txt", "second\r\n");
    // Both switches live on the session, so they hold for every row run through it.
    workbench.session.cbAddPageBrake = 1;
    workbench.session.cbPlacePathAtTopOfEachFile = 1;
    // The first append creates the target, so the target's own path heads it; the second append
    // adds onto it.
    for (const char* name : {"one.txt", "two.txt"}) {
        auto item = Item(50, folder / name, target);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(item.sErr, "Successfully Processed.");
    }
    // The target's own path heads it once; every input follows a page break and its own path.
    EXPECT_EQ(ReadFile(target),
              target + "\r\n\f" + folder / "one.txt" + "\r\nfirst\r\n\f" + folder / "two.txt" + "\r\nsecond\r\n");
}

// An append whose target is the input under another name must be refused, whether the other name
// goes through "sub/.." or is a hard link.
TEST_F(SpecialProcessesTest, AppendOntoTheSameFileByAnotherNameIsRefused) {
    WriteFile(folder / "x.txt", "x\r\n");
    fs::create_directory(folder / "sub");
    // A hard link is a second name for the same file.
    fs::create_hard_link(folder / "x.txt", folder / "hard.txt");
    for (const std::string& other : {folder / "sub/../x.txt", folder / "hard.txt"}) {
        SCOPED_TRACE(other);
        auto item = Item(50, folder / "x.txt", other);
        EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -6);
        EXPECT_EQ(item.sErr, "Source and output File are the same.");
    }
    // Neither refused row changed the file.
    EXPECT_EQ(ReadFile(folder / "x.txt"), "x\r\n");

    // Names differing in letter case are two files here.
    WriteFile(folder / "X.txt", "X\r\n");
    // Names that differ only in case are two separate files on this file system, so the append
    // goes ahead.
    auto item = Item(50, folder / "X.txt", folder / "x.txt");
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(ReadFile(folder / "x.txt"), "x\r\nX\r\n");
}

TEST_F(SpecialProcessesTest, RemoveEmptyLinesFromATextFile) {
    // Lines that are empty or hold only blanks (spaces or tabs) go. A line that starts with a tab
    // but holds text stays.
    WriteFile(folder / "in.txt", "one\r\n\r\n   \r\n\ttwo\r\n\t\r\n");
    auto item = Item(55, folder / "in.txt", folder / "out.txt");
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(ReadFile(folder / "out.txt"), "one\r\n\ttwo\r\n");
}

TEST_F(SpecialProcessesTest, TextOutputsKeepTheLineEndsOfTheirInput) {
    struct Case {
        const char* what;
        std::int32_t process;
        std::int32_t type;
        std::optional<std::string> target;  // nullopt: no output yet
        std::string input;
        std::string expected;
    };
    // Calls the Latin-1 overload of Utf16; the tables pass plain ASCII.
    const auto u = [](const std::string& ascii) { return Utf16(ascii); };
    // Onto an existing target, appended lines take the target's line end. A new output keeps the
    // input's line ends. Cutting 2 bytes off the front removes the byte-order mark, which gives
    // UTF-16 without a mark.
    const Case cases[] = {
        {"LF text, empty lines removed", 55, 1, std::nullopt, "one\n\n \ntwo\n", "one\ntwo\n"},
        {"LF text appended to a new output", 50, 1, std::nullopt, "a\nb\n", "a\nb\n"},
        {"LF text appended onto CR LF", 50, 1, "x\r\n", "a\nb\n", "x\r\na\r\nb\r\n"},
        {"CR LF text appended onto LF", 50, 1, "x\n", "a\r\nb\r\n", "x\na\nb\n"},
        {"UTF-16 CR LF, empty lines removed", 55, 6, std::nullopt, u("one\r\n\r\n\t\r\ntwo\r\n"), u("one\r\ntwo\r\n")},
        // Every line kept ends with a line end, in UTF-16 as in 8-bit text.
        {"UTF-16 LF, empty lines removed", 55, 6, std::nullopt, u("one\n\ntwo"), u("one\ntwo\n")},
        {"UTF-16 appended to a new output", 50, 6, std::nullopt, u("a\nb\n"), u("a\nb\n")},
        {"UTF-16 LF appended onto UTF-16 CR LF", 50, 6, u("x\r\ny"), u("a\nb\n"), u("x\r\ny\r\na\r\nb\r\n")},
        // A UTF-16 file keeps its own form: without a byte-order mark it gains none.
        {"UTF-16 without a mark, empty lines removed", 55, 6, std::nullopt, u("one\r\n\r\ntwo\r\n").substr(2),
         u("one\r\ntwo\r\n").substr(2)},
        {"UTF-16 without a mark appended to a new output", 50, 6, std::nullopt, u("a\r\n").substr(2),
         u("a\r\n").substr(2)},
        {"UTF-16 appended onto UTF-16 without a mark", 50, 6, u("x\r\n").substr(2), u("a\r\n"),
         u("x\r\na\r\n").substr(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = folder / "in.txt", output = folder / "out.txt";
        // The output is removed before each case, so nullopt really means no output file exists.
        fs::remove(output);
        WriteFile(input, c.input);
        if (c.target) WriteFile(output, *c.target);
        auto item = Item(c.process, input, output, c.type);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(ReadFile(output), c.expected);
    }
}

// The row's type may be wrong for the bytes. The output must come out as if the right type had
// been given, so the encoding is judged from the file's bytes.
TEST_F(SpecialProcessesTest, ATextFileIsReadInTheEncodingItHoldsWhateverTheRowsType) {
    struct Encoding {
        const char* what;
        std::string bytes;  // with empty lines
        std::int32_t given;
        std::int32_t right;
    };
    const Encoding encodings[] = {
        {"UTF-16LE given as text", "\xFF\xFE" + *platform::text::Utf8ToUtf16Le("Jörg\r\n\r\nMüller\r\n \r\nend"), 1, 6},
        {"UTF-8 given as Unicode text", "Jörg\n\nMüller €\n \nend", 6, 1},
        {"Windows-1252 given as Unicode text", "J\xF6rg\r\n\r\nM\xFCller \x80\r\n \r\nend", 6, 1},
    };
    // The output of each process made with the given type, then with the right one.
    const auto outputOf = [&](std::int32_t process, std::int32_t type, const std::string& input) {
        // Each type writes to its own output name, out1.txt or out6.txt, so the two runs never
        // overwrite each other.
        const std::string output = folder / ("out" + std::to_string(type) + ".txt");
        fs::remove(output);
        // An append runs twice: the second copy goes onto a text of the file's own kind.
        for (int round = process == 50 ? 2 : 1; round > 0; --round) {
            auto item = Item(process, input, output, type);
            EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        }
        return ReadFile(output);
    };
    for (const Encoding& e : encodings) {
        for (const std::int32_t process : {55, 50}) {
            SCOPED_TRACE(std::string(e.what) + ", process " + std::to_string(process));
            const std::string input = folder / "in.txt";
            WriteFile(input, e.bytes);
            // The output made with the correct type is the reference, and the output made with the
            // wrong type must match it byte for byte.
            const std::string right = outputOf(process, e.right, input);
            EXPECT_EQ(outputOf(process, e.given, input), right);
            EXPECT_EQ(ReadFile(input), e.bytes) << "the input stays as it was";
        }
    }
}

// UTF-16 appended onto an 8-bit file makes it UTF-16, which holds every character of both: it then
// starts with the byte-order mark that says so. A UTF-16 file without one keeps its own form.
TEST_F(SpecialProcessesTest, AnAppendThatMakesATextUtf16MarksItAndKeepsAMarklessOneMarkless) {
    // UTF-16LE bytes without a mark, as the converter returns them.
    const std::string utf16 = *platform::text::Utf8ToUtf16Le("Müller\r\n");
    struct Case {
        const char* what;
        std::string target;
        std::string input;
        std::string expected;
    };
    // UTF-16 onto UTF-8 turns the whole target into UTF-16 with a mark. UTF-8 onto markless UTF-16
    // stays markless UTF-16.
    const Case cases[] = {
        {"UTF-16 onto UTF-8", "Jörg\r\n", "\xFF\xFE" + utf16,
         "\xFF\xFE" + *platform::text::Utf8ToUtf16Le("Jörg\r\nMüller\r\n")},
        {"UTF-8 onto UTF-16 without a mark", *platform::text::Utf8ToUtf16Le("Jörg\r\n"), "Müller\r\n",
         *platform::text::Utf8ToUtf16Le("Jörg\r\nMüller\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder / "target.txt", c.target);
        WriteFile(folder / "in.txt", c.input);
        // The row says type 1, but the UTF-16 input is still recognised from its bytes.
        auto item = Item(50, folder / "in.txt", folder / "target.txt", 1);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(ReadFile(folder / "target.txt"), c.expected);
    }
}

TEST_F(SpecialProcessesTest, UnicodeTextAppendsWithPathHeadersAndPageBreaks) {
    const std::string target = folder / "all.txt";
    // A name that is no UTF-8, as a Latin-1 system writes "Grüße.txt".
    const std::string latin1Name =
        "Gr\xFC\xDF"
        "e.txt";
    WriteFile(folder / "one.txt", Utf16("first\n"));
    // This second input has no final line end, and its lines are kept as they are.
    WriteFile(folder / latin1Name, Utf16("second"));
    workbench.session.cbAddPageBrake = 1;
    workbench.session.cbPlacePathAtTopOfEachFile = 1;
    for (const std::string& name : {std::string("one.txt"), latin1Name}) {
        auto item = Item(50, folder / name, target, 6);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    }
    // One byte-order mark, the output's own path once, a page break before every input; the
    // Latin-1 name whole, as the characters it names.
    EXPECT_EQ(ReadFile(target),
              Utf16(target + "\n\f" + folder / "one.txt" + "\nfirst\n\f" + folder / latin1Name + "\nsecond"));
    // An input that is missing makes the append fail with -3.
    auto missing = Item(50, folder / "missing.txt", target, 6);
    EXPECT_EQ(PerformSpecializedItem(workbench.session, missing), -3);
}

// A text file's bytes read back by the codec, as UTF-8 text, and its encoding.
std::pair<std::string, platform::text::TextEncoding> ReadBack(const std::string& path) {
    std::string bytes = ReadFile(path);
    const platform::text::TextForm form = platform::text::DetectTextEncoding(bytes);
    bytes.erase(0, form.markLength);
    switch (form.encoding) {
        case platform::text::TextEncoding::Utf16Le: return {platform::text::Utf16ToUtf8(bytes), form.encoding};
        case platform::text::TextEncoding::Windows1252:
            return {platform::text::Windows1252ToUtf8(bytes), form.encoding};
        case platform::text::TextEncoding::Utf8: break;
    }
    // UTF-8 text, after any mark is removed, is returned as it stands.
    return {bytes, form.encoding};
}

// An append adds to the file the target's path names, in place, whatever the encodings: our own
// link stays a link and its file gets the text, a second name sees it, the file keeps its inode,
// mode and owner; a read-only file is refused and a writable one in a folder the user may not write
// is appended to.
TEST_F(SpecialProcessesTest, AnAppendAddsToTheFileItsTargetNamesInPlace) {
    // Changing owners and running a part as the user nobody both need root.
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;
    struct Texts {
        const char* what;
        std::string old, input;
        std::string whole;  // what the target then reads as
    };
    // Each text pair runs against every layout: matching 8-bit, matching UTF-16, and Windows-1252
    // input onto a UTF-8 target, where the target's encoding wins.
    const Texts texts[] = {
        {"8-bit onto 8-bit", "old\r\n", "new\r\n", "old\r\nnew\r\n"},
        {"UTF-16 onto UTF-16", Utf16("old\r\n"), Utf16("new\r\n"), "old\r\nnew\r\n"},
        {"Windows-1252 onto UTF-8", "J\xC3\xB6rg\r\n", "M\xFCller\r\n", "J\xC3\xB6rg\r\nM\xC3\xBCller\r\n"},
    };
    struct Case {
        const char* what;
        // Lays the target out below dir: the name the row is given and the file looked at.
        std::function<std::pair<std::string, std::string>(const std::string& old)> lay;
        bool asNobody;
        std::int32_t expected;
    };
    // Each layout returns the name given to the row and the file whose contents and metadata are
    // checked afterwards. The two differ for the link and the hard link.
    const Case cases[] = {
        {"our own link",
         [&](const std::string& old) {
             WriteFile(folder / "keep/real.txt", old);
             // The link target is relative, so the link is resolved from the folder that holds it.
             fs::create_symlink("keep/real.txt", folder / "link.txt");
             return std::pair{folder / "link.txt", folder / "keep/real.txt"};
         },
         false, 0},
        {"a second name",
         [&](const std::string& old) {
             WriteFile(folder / "one.txt", old);
             fs::create_hard_link(folder / "one.txt", folder / "two.txt");
             return std::pair{folder / "one.txt", folder / "two.txt"};
         },
         false, 0},
        {"a private file",
         [&](const std::string& old) {
             WriteFile(folder / "private.txt", old);
             ::chmod((folder / "private.txt").c_str(), 0600);
             return std::pair{folder / "private.txt", folder / "private.txt"};
         },
         false, 0},
        {"a read-only file, as another user",
         [&](const std::string& old) {
             // nobody owns both the folder and the read-only file. Run as nobody, the append is
             // refused and the file must stay as it was.
             WriteFile(folder / "open/ro.txt", old);
             ::chown((folder / "open").c_str(), nobodyUid, nobodyGid);
             ::chown((folder / "open/ro.txt").c_str(), nobodyUid, nobodyGid);
             ::chmod((folder / "open/ro.txt").c_str(), 0444);
             return std::pair{folder / "open/ro.txt", folder / "open/ro.txt"};
         },
         true, SpecialProcessOutputFailed},
        {"a writable file in a folder that user may not write",
         [&](const std::string& old) {
             // The file is nobody's and writable, while its folder is not. An append that wrote a
             // new copy and renamed it would fail here, but an in-place append succeeds.
             WriteFile(folder / "closed/rw.txt", old);
             ::chown((folder / "closed/rw.txt").c_str(), nobodyUid, nobodyGid);
             return std::pair{folder / "closed/rw.txt", folder / "closed/rw.txt"};
         },
         true, 0},
        {"another user's file, appended to by root",
         [&](const std::string& old) {
             WriteFile(folder / "theirs.txt", old);
             ::chown((folder / "theirs.txt").c_str(), nobodyUid, nobodyGid);
             ::chmod((folder / "theirs.txt").c_str(), 0640);
             return std::pair{folder / "theirs.txt", folder / "theirs.txt"};
         },
         false, 0},
    };
    // Done before any case, so that the row run as nobody can reach the temp folder.
    folder.OpenToNobody();
    for (const Texts& t : texts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.what) + ": " + c.what);
            // The folder is emptied before each combination, so no file or link from an earlier
            // case remains.
            for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
            WriteFile(folder / "in.txt", t.input);
            ::chmod((folder / "in.txt").c_str(), 0644);
            const auto [named, looked] = c.lay(t.old);
            const std::string before = ReadFile(looked);
            // The target's inode, mode and owner are recorded before the append and compared
            // afterwards, to prove the file was changed in place.
            struct stat old {};
            ASSERT_EQ(::stat(looked.c_str(), &old), 0);
            const auto append = [&] {
                auto item = Item(50, folder / "in.txt", named);
                return PerformSpecializedItem(workbench.session, item);
            };
            // The result passes through the child's exit status, which is kept within 0 to 125.
            // Adding 64 before the exit and taking it off afterwards lets small negative results
            // survive. For example, a result of 0 leaves the child as 64.
            constexpr int kShift = 64;  // results travel in the probe's exit status, 0-125
            const std::int32_t result =
                c.asNobody ? testsupport::RunAsNobody([&] { return append() + kShift; }) - kShift : append();
            EXPECT_EQ(result, c.expected);
            if (c.expected == 0)
                EXPECT_EQ(ReadBack(looked).first, t.whole);
            else
                EXPECT_EQ(ReadFile(looked), before);
            struct stat now {};
            ASSERT_EQ(::stat(looked.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, old.st_ino);
            EXPECT_EQ(now.st_mode, old.st_mode);
            EXPECT_EQ(now.st_uid, old.st_uid);
            EXPECT_EQ(now.st_gid, old.st_gid);
            // Only the first layout creates link.txt. Where it exists, it must still be a link.
            EXPECT_TRUE(fs::is_symlink(folder / "link.txt") || !fs::exists(fs::symlink_status(folder / "link.txt")));
        }
    }
}

// 8-bit text appended onto 8-bit text of the other encoding is written in the target's, as UTF-16
// is; a character the target's encoding lacks fails the row and leaves the target as it was.
TEST_F(SpecialProcessesTest, AnAppendWritesTheInputInTheTargetsEncoding) {
    using platform::text::TextEncoding;
    struct Case {
        const char* what;
        std::string target, input;
        std::int32_t pathLines;
        std::int32_t expected;
        std::string text;  // read back, for a success
        TextEncoding encoding;
    };
    // The same report line in UTF-8; "Bericht f\xC3\xBCr " takes the first 13 bytes.
    const std::string jorg = "Bericht f\xC3\xBCr J\xC3\xB6rg\r\n";  // UTF-8
    // The input is converted into the target's encoding, which is confirmed when the file is read
    // back. A character the target cannot hold fails the row.
    const Case cases[] = {
        {"Windows-1252 onto UTF-8", jorg, "M\xFCller \x80\r\n", 0, 0, jorg + "M\xC3\xBCller \xE2\x82\xAC\r\n",
         TextEncoding::Utf8},
        {"UTF-8 onto Windows-1252", "Bericht f\xFCr J\xF6rg\r\n", "M\xC3\xBCller \xE2\x82\xAC\r\n", 0, 0,
         jorg + "M\xC3\xBCller \xE2\x82\xAC\r\n", TextEncoding::Windows1252},
        {"UTF-8 onto Windows-1252 with path lines", "Bericht f\xFCr J\xF6rg\r\n", "M\xC3\xBCller\r\n", 1, 0,
         folder / "target.txt" + "\r\n" + jorg + folder / "in.txt" + "\r\nM\xC3\xBCller\r\n",
         TextEncoding::Windows1252},
        {"a character Windows-1252 lacks", "Bericht f\xFCr J\xF6rg\r\n", "\xCE\xA9 \xE4\xB8\xAD\r\n", 0,
         SpecialProcessOutputFailed, "", TextEncoding::Windows1252},
        {"UTF-8 onto UTF-16", Utf16("J\xF6rg\r\n"), "M\xC3\xBCller\r\n", 0, 0, jorg.substr(13) + "M\xC3\xBCller\r\n",
         TextEncoding::Utf16Le},
        {"ASCII onto Windows-1252 as it is", "J\xF6rg\r\n", "plain\r\n", 0, 0, "J\xC3\xB6rg\r\nplain\r\n",
         TextEncoding::Windows1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = folder / "target.txt";
        WriteFile(target, c.target);
        WriteFile(folder / "in.txt", c.input);
        // The path lines are written in the target's encoding, too. For a new target, the target's
        // own path comes first.
        workbench.session.cbPlacePathAtTopOfEachFile = c.pathLines;
        auto item = Item(50, folder / "in.txt", target);
        EXPECT_EQ(PerformSpecializedItem(workbench.session, item), c.expected) << item.sErr;
        if (c.expected == 0) {
            EXPECT_EQ(ReadBack(target), std::pair(c.text, c.encoding));
        } else {
            EXPECT_EQ(ReadFile(target), c.target);
            // The failure carries the converter's "bad argument" inside its message.
            EXPECT_NE(item.sErr.find("bad argument"), std::string::npos) << item.sErr;
        }
    }
}

// 8-bit and UTF-16 text lose their empty lines by one rule and keep everything else: every line
// whole however long, its trailing blanks, a form feed alone, and what follows a 0x1A.
TEST_F(SpecialProcessesTest, EmptyLinesGoAlikeInEveryEncodingAndNothingElse) {
    struct Case {
        const char* what;
        std::string text;  // Latin-1
        std::string kept;
    };
    // A line far longer than any usual read buffer, to show that lines are not cut into pieces.
    const std::string longLine(40000, 'w');
    const Case cases[] = {
        {"trailing blanks stay", "a  \r\n \t\r\nb\t\r\n", "a  \r\nb\t\r\n"},
        {"a form feed alone stays", "a\r\n\f\r\n\r\nb\r\n", "a\r\n\f\r\nb\r\n"},
        {"a line of 40000 characters stays whole", longLine + "\r\n\r\nb\r\n", longLine + "\r\nb\r\n"},
        {"what follows a 0x1A stays", "a\r\n\x1A\r\nb\r\n\r\n", "a\r\n\x1A\r\nb\r\n"},
        {"a last line without a line end gets one", "a\r\n\r\nb", "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        // Every case runs as 8-bit text and again as UTF-16 with a mark, so both encodings must
        // follow the same rule.
        for (const bool utf16 : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (utf16 ? ", UTF-16" : ", 8-bit"));
            const std::string output = folder / "out.txt";
            fs::remove(output);
            WriteFile(folder / "in.txt", utf16 ? Utf16(c.text) : c.text);
            auto item = Item(55, folder / "in.txt", output, utf16 ? 6 : 1);
            ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
            EXPECT_EQ(ReadFile(output), utf16 ? Utf16(c.kept) : c.kept);
        }
    }
    // An append keeps all of its input too.
    WriteFile(folder / "in.txt",
              "a\x1A"
              "b\r\n");
    auto item = Item(50, folder / "in.txt", folder / "all.txt");
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(ReadFile(folder / "all.txt"),
              "a\x1A"
              "b\r\n");
}

// A text edited in place stays the file it was to its readers: a private one stays private, and one
// of another user edited by root stays theirs, in 8-bit text as in UTF-16.
TEST_F(SpecialProcessesTest, ATextRewrittenInPlaceKeepsItsModeAndOwner) {
    // Only root can hand the file to nobody. Without root the file stays the user's own, and the
    // test still checks its mode.
    const passwd* nobody = testsupport::RunningAsRoot() ? ::getpwnam("nobody") : nullptr;
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "8-bit");
        const std::string file = folder / "private.txt";
        WriteFile(file, utf16 ? Utf16("a\r\n\r\nb\r\n") : "a\r\n\r\nb\r\n");
        ::chmod(file.c_str(), 0600);
        if (nobody != nullptr) {
            ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        // Input and output are the same file, so empty lines are removed in place.
        auto item = Item(55, file, file, utf16 ? 6 : 1);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(ReadFile(file), utf16 ? Utf16("a\r\nb\r\n") : "a\r\nb\r\n");
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        // Only the permission bits are compared; the file type bits are masked off.
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
}

// A text of gigabytes (sparse, so it costs the disk nothing) fails alone, naming its size, and the
// small texts beside it are done. Run in a child whose memory and file sizes are bounded, so that a
// process reading or writing it whole fails there instead of filling the machine.
TEST_F(SpecialProcessesTest, AHugeTextFailsAloneNamingItsSize) {
    WriteFile(folder / "a.txt", "a\r\n\r\nFind\r\n");
    WriteFile(folder / "c.txt", "c\r\n\r\nFind\r\n");
    const std::string big = folder / "big.txt";
    // The file is small until it is extended past its end. The gap reads back as zeros and takes
    // no disk space.
    WriteFile(big, "big\r\n\r\nFind\r\n");
    // 8 << 30 is 8589934592 bytes, 8 GiB, which the expected message names.
    ASSERT_EQ(::truncate(big.c_str(), std::int64_t{8} << 30), 0);
    for (const std::int32_t process : {50, 55, 56}) {
        SCOPED_TRACE(process);
        fs::remove_all(folder / "out");
        fs::create_directory(folder / "out");
        const std::string report = folder / "out/report.txt";
        // The limits apply only inside the child, so the test process itself is never bounded.
        const int status = testsupport::RunInChild([&] {
            // The address space is capped at 2 GiB, so reading 8 GiB into memory would fail in the
            // child.
            rlimit memory{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
            // Files written in the child are capped at 64 MiB.
            rlimit written{std::uint64_t{64} << 20, std::uint64_t{64} << 20};
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past the size limit fails with an error instead of
            // killing the child. If the limits cannot be set, the child returns 100 and the status
            // check fails.
            if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_FSIZE, &written) != 0) return 100;
            std::string lines;
            try {
                // The huge file sits between two small ones, so the third file shows that the run
                // goes on after the failure.
                for (const char* name : {"a.txt", "big.txt", "c.txt"}) {
                    const std::string target =
                        process == 50 ? folder / "out/all.txt" : folder / "out/" + std::string(name);
                    auto item = Item(process, folder / name, target);
                    item.sFindString = "Find";
                    item.sReplaceString = "Found";
                    const std::int32_t result = PerformSpecializedItem(workbench.session, item);
                    // One line per input: its name, its result and its message. The parent
                    // searches these lines.
                    lines += std::string(name) + " " + std::to_string(result) + " " + item.sErr + "\n";
                }
            } catch (...) {
                // An exception is written to the report rather than lost with the child.
                lines += "threw\n";
            }
            WriteFile(report, lines);
            return 0;
        });
        ASSERT_EQ(status, 0);
        const std::string lines = ReadFile(report);
        EXPECT_NE(lines.find("a.txt 0 "), std::string::npos) << lines;
        EXPECT_NE(lines.find("c.txt 0 "), std::string::npos) << lines;
        // The huge file's result is negative.
        EXPECT_NE(lines.find("big.txt -"), std::string::npos) << lines;
        // The message gives the size both rounded and in bytes, and names the 256 MiB bound.
        EXPECT_NE(lines.find("8 GiB (8589934592 bytes), more than the 256 MiB"), std::string::npos) << lines;
        // No partial output of the huge file remains.
        EXPECT_FALSE(fs::exists(folder / "out/big.txt")) << lines;
    }
}

TEST_F(SpecialProcessesTest, AFailureThatLeavesNoOutputSaysSo) {
    WriteFile(folder / "in.txt", "text\r\n");
    // An empty regular file, used where a folder is needed below it.
    WriteFile(folder / "file", "");
    const std::string outputFailed =
        "Unable to create output File. Unable to open or save to output file.  Could be a sharing violation, or "
        "invalid file type: (";
    struct Case {
        const char* what;
        std::int32_t process;
        std::int32_t pathLines;  // "Add the file name and path at top of each file appended"
        std::string input;
        std::string target;
        std::string expected;  // then why
    };
    // Each failure adds the reason after the shared "Unable to create output File." text. The
    // reason ends in the system's error text for the path that could not be opened.
    const Case cases[] = {
        {"input missing", 55, 0, folder / "missing.txt", folder / "out.txt",
         "Unable to create output File. Unable to open input file. Check file format. Could be a sharing "
         "violation: (" +
             folder / "missing.txt" + ")"},
        {"append below a file", 50, 0, folder / "in.txt", folder / "file/all.txt",
         outputFailed + folder / "file/all.txt) Not a directory."},
        {"append with path lines below a file", 50, 1, folder / "in.txt", folder / "file/all.txt",
         outputFailed + folder / "file/all.txt) Not a directory."},
        {"append with path lines into a missing folder", 50, 1, folder / "in.txt", folder / "none/all.txt",
         outputFailed + folder / "none/all.txt) No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workbench.session.cbPlacePathAtTopOfEachFile = c.pathLines;
        auto item = Item(c.process, c.input, c.target);
        // Each of these failures leaves no output and returns -7.
        EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -7);
        EXPECT_EQ(item.sErr, c.expected);
    }
}

// ---- Around the operations: moves, deletes, time stamps -----------------------------------------

TEST_F(SpecialProcessesTest, TheInputMovesBelowTheMoveFolderKeepingItsSubFolder) {
    workbench.settings.bMoveOriginalFileAfterProcessing = true;
    // Given without a trailing slash; the session gives one back.
    workbench.settings.sMoveFileToFolder = folder / "done";
    WriteFile(folder / "in/2019/a.txt", "a\r\n\r\nb\r\n");
    auto item = Item(55, folder / "in/2019/a.txt", folder / "out/a.txt");
    // The input's subfolder below its root; the move keeps it below the move folder.
    item.sSubFolder = "2019/";
    // The output folder must exist; the process removing empty lines does not create it.
    fs::create_directories(folder / "out");
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(ReadFile(folder / "done/2019/a.txt"), "a\r\n\r\nb\r\n");
    EXPECT_FALSE(fs::exists(folder / "in/2019/a.txt"));
    // The move folder setting is rewritten with a trailing slash.
    EXPECT_EQ(workbench.settings.sMoveFileToFolder, folder / "done/");

    // A search and replace moves its input too.
    WriteFile(folder / "in/b.txt", "b\n");
    item = Item(56, folder / "in/b.txt", folder / "out/b.txt");
    item.sFindString = "b";
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_TRUE(fs::exists(folder / "done/b.txt"));
}

// A failed row neither moves nor deletes its input, and does not create the move folder.
TEST_F(SpecialProcessesTest, NothingMovesWithoutAMoveFolderOrAfterAFailure) {
    workbench.settings.bMoveOriginalFileAfterProcessing = true;
    workbench.settings.bDeleteOriginalFileAfterProcessing = true;
    WriteFile(folder / "plain", "a file, not a folder");
    WriteFile(folder / "in.txt", "a\r\n");

    workbench.settings.sMoveFileToFolder = folder / "done";
    auto failing = Item(55, folder / "in.txt", folder / "plain/out.txt");
    EXPECT_NE(PerformSpecializedItem(workbench.session, failing), 0);
    EXPECT_TRUE(fs::exists(folder / "in.txt"));
    EXPECT_FALSE(fs::exists(folder / "done"));

    // An empty move folder means no move, and stays empty rather than turning into the root
    // folder.
    workbench.settings.sMoveFileToFolder.clear();
    workbench.settings.bDeleteOriginalFileAfterProcessing = false;
    auto item = Item(55, folder / "in.txt", folder / "out.txt");
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_TRUE(fs::exists(folder / "in.txt")) << "an empty move folder is no move, not the root";
    EXPECT_EQ(workbench.settings.sMoveFileToFolder, "");
}

TEST_F(SpecialProcessesTest, DeleteAfterAppendButNeverAfterSearchAndReplace) {
    // With delete on, the input goes after an append but not after a search and replace.
    workbench.settings.bDeleteOriginalFileAfterProcessing = true;
    WriteFile(folder / "a.txt", "a\r\n");
    auto append = Item(50, folder / "a.txt", folder / "all.txt");
    ASSERT_EQ(PerformSpecializedItem(workbench.session, append), 0) << append.sErr;
    EXPECT_FALSE(fs::exists(folder / "a.txt"));
    EXPECT_EQ(ReadFile(folder / "all.txt"), "a\r\n");

    WriteFile(folder / "b.txt", "b\n");
    auto replace = Item(56, folder / "b.txt", folder / "b-out.txt");
    replace.sFindString = "b";
    ASSERT_EQ(PerformSpecializedItem(workbench.session, replace), 0) << replace.sErr;
    EXPECT_TRUE(fs::exists(folder / "b.txt"));

    // Empty lines removed in place: the input is the output and stays.
    WriteFile(folder / "c.txt", "c\r\n\r\n");
    // Removing empty lines in place leaves the file where it was, because the input is also the
    // output.
    auto inPlace = Item(55, folder / "c.txt", folder / "c.txt");
    ASSERT_EQ(PerformSpecializedItem(workbench.session, inPlace), 0) << inPlace.sErr;
    EXPECT_EQ(ReadFile(folder / "c.txt"), "c\r\n");
}

TEST_F(SpecialProcessesTest, TheInputsTimesGoOntoTheOutput) {
    workbench.settings.bRetainInputFileTimeStamp = true;
    WriteFile(folder / "in.txt", "x\n\n");
    // Whole seconds: that is what the times keep.
    const auto then =
        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    fs::last_write_time(folder / "in.txt", then);
    // Both the process removing empty lines and the search and replace copy the input's
    // modification time onto their output.
    for (std::int32_t process : {55, 56}) {
        SCOPED_TRACE(process);
        const std::string out = folder / ("out" + std::to_string(process) + ".txt");
        auto item = Item(process, folder / "in.txt", out);
        item.sFindString = "x";
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        // The comparison is made in seconds since the clock's epoch.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(out).time_since_epoch()),
                  std::chrono::duration_cast<std::chrono::seconds>(then.time_since_epoch()));
    }
}

// ---- Reload (1), other numbers, the message table -----------------------------------------------

TEST_F(SpecialProcessesTest, ReloadLoadsTheNextChunkOrStopsTheRun) {
    std::string job;
    // Five tab-separated job lines, each ending in CR LF. Each holds a line number, an input PDF,
    // its type code, an output pattern and its type.
    for (int n = 1; n <= 5; ++n)
        job += "1\tD\t" + std::to_string(n) + "\tC\t/in/" + std::to_string(n) +
               ".pdf\t12\tPDF\t/out/*.jpg\t1\tjpg\t\t\r\n";
    WriteFile(folder / "job.ZQW", job);
    // Reload takes no input; the target names the job file, and target type 3 is set on the row.
    auto item = Item(1, "", folder / "job.ZQW");
    item.lTargetFileType = 3;
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(item.sErr, "Successfully Processed.");
    // After the reload, the first task row in the grid holds the third job line's input.
    EXPECT_EQ(workbench.fgToDo.TextMatrix(1, jobs::TaskColumnInput), "/in/3.pdf");
    // The run stays on after a chunk is loaded.
    EXPECT_TRUE(host.bRunning()) << "the run goes on";

    auto again = Item(1, "", folder / "job.ZQW");
    again.lTargetFileType = 3;
    // The second reload returns -1, which stops the run. Its message names the job file.
    EXPECT_EQ(PerformSpecializedItem(workbench.session, again), -1);
    EXPECT_NE(again.sErr.find(folder / "job.ZQW"), std::string::npos);
}

// An unknown process writes nothing and returns the row's own lErr. The message is the one the
// table gives for that code.
TEST_F(SpecialProcessesTest, AnUnknownProcessDoesNothingAndReportsTheItemsCode) {
    auto item = Item(77, folder / "in.txt", folder / "out.txt");
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0);
    EXPECT_EQ(item.sErr, "Successfully Processed.");
    item.lErr = -7;
    // A preset lErr of -7 becomes both the result and the output-failure message.
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -7);
    EXPECT_EQ(item.sErr, "Unable to create output File.");
    EXPECT_FALSE(fs::exists(folder / "out.txt"));
}

// Every number except 1 (reload) and 60 (launch) counts as a process on files, and that includes 0
// and an unknown 77.
TEST(IsFileProcess, OnlyLaunchAndReloadWorkOnNoFile) {
    for (std::int32_t process : {50, 55, 56, 0, 77}) EXPECT_TRUE(IsFileProcess(process)) << process;
    for (std::int32_t process : {1, 60}) EXPECT_FALSE(IsFileProcess(process)) << process;
}

}  // namespace
}  // namespace engine

// The run loop, the row steps and the per-file step on PDF inputs (real MuPDF, real files): marks,
// log rows, pause and resume, target naming, the file options after a conversion.
#include "engine/run_loop.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/item_routing.h"
#include "engine/row_steps.h"
#include "foundation/utilities.h"
#include "jobs/file_type_codes.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/run_fixture.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;
using testsupport::ConversionItem;

namespace {

// Fixture for whole runs on PDF inputs: RunFixture supplies the workbench, the fake host and the
// grid helpers used below, and each test gets its own temporary folder. Marks() gives one
// character per grid row, '+' for passed, '-' for failed and '.' for a row not marked, as the
// rewind and pause tests show.
class RunLoopTest : public ::testing::Test, public testsupport::RunFixture {
protected:
    // A one-page PDF at name below the test folder; its path.
    std::string Pdf(const std::string& name, int pages = 1) {
        // The pages argument sets the page count. A one-page input becomes a target of the plain
        // name, such as a.jpg, while a multi-page input gets one target per page with a five-digit
        // suffix, such as x-00001.jpg, as later tests expect.
        const std::string path = dir / name;
        testsupport::WriteFile(path, pdfraster_testing::MakePdf(pages));
        return path;
    }
    // Starts with a PDF header so a *.pdf mask lists it and the row treats it as a PDF, but MuPDF
    // cannot open it, so each such file fails with PdfPageCannotOpenInput.
    std::string Broken(const std::string& name) {
        const std::string path = dir / name;
        testsupport::WriteFile(path, "%PDF-1.4 this is no PDF at all");
        return path;
    }

    // Built before each test and used through its / operator, which yields string paths below the
    // folder.
    testsupport::TempFolder dir;
};

// Rows 1 and 3 exist and row 2 does not, so the marks read "+-+". The one log row carries the
// grid's 1-based row number, "2", not a file count.
TEST_F(RunLoopTest, AMissingInputFailsItsRowAloneWithOneLogRow) {
    AddRow(ConversionItem(Pdf("a.pdf"), jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg));
    AddRow(ConversionItem(dir / "missing.pdf", jobs::FileTypePdf, dir / "out/m.jpg", jobs::ImageTypeJpeg));
    AddRow(ConversionItem(Pdf("c.pdf"), jobs::FileTypePdf, dir / "out/c.jpg", jobs::ImageTypeJpeg));

    // Begin returns true whenever a run took place, even with failed rows; failures show only in
    // the marks and the log.
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+-+");
    ASSERT_EQ(LogRows(), 1);
    EXPECT_EQ(LogCell(1, jobs::TaskColumnNumber), "2");
    EXPECT_EQ(LogCell(1, jobs::TaskColumnPass), "-");
    EXPECT_FALSE(LogCell(1, jobs::LogColumnMessage).empty());
    EXPECT_TRUE(fs::exists(dir / "out/a.jpg"));
    EXPECT_TRUE(fs::exists(dir / "out/c.jpg"));
    // A finished interactive run shows its end, with the failed rows and no tick of success, and
    // starts the blink; nothing is left running.
    EXPECT_EQ(host.LastPanel(engine::StatusPanelProgress), " 1 of 3 Failed ");
    EXPECT_EQ(host.LastPanel(engine::StatusPanelJobNumber), "-");
    EXPECT_EQ(host.picture, 11);
    EXPECT_TRUE(host.timerEnabled);
    // All three flags must be cleared at the end, otherwise a later Begin would see a run still
    // going and refuse to start.
    EXPECT_FALSE(host.bRunning());
    EXPECT_FALSE(workbench.bIgnoreControlEvents);
    EXPECT_FALSE(workbench.loop.bRunInProgress());
}

// The first run leaves every row marked, so the second Begin rewinds instead of skipping
// everything. a.jpg was removed between the runs and comes back, which proves row 1 ran again.
TEST_F(RunLoopTest, BeginWithEveryRowMarkedRewindsAndRunsFromRowOne) {
    AddRow(ConversionItem(Pdf("a.pdf"), jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg));
    AddRow(ConversionItem(dir / "missing.pdf", jobs::FileTypePdf, dir / "out/m.jpg", jobs::ImageTypeJpeg));
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    ASSERT_EQ(Marks(), "+-");
    fs::remove(dir / "out/a.jpg");

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+-");
    EXPECT_EQ(LogRows(), 1);  // the earlier run's log went with the rewind
    EXPECT_TRUE(fs::exists(dir / "out/a.jpg"));
}

// Eight one-page rows. The pause is asked for while row 5 is running, yet row 5 still finishes and
// gets its '+', so the marks read "+++++..." and p6.jpg is not written.
TEST_F(RunLoopTest, PauseInRowFiveOfEightMarksItAndTheNextBeginGoesOnAtRowSix) {
    for (int row = 1; row <= 8; ++row) {
        const std::string name = "p" + std::to_string(row);
        AddRow(
            ConversionItem(Pdf(name + ".pdf"), jobs::FileTypePdf, dir / ("out/" + name + ".jpg"), jobs::ImageTypeJpeg));
    }
    // onPendingEvents is called by the host while the run hands over pending events, so it stands
    // in for a user pressing Pause in the middle of the run.
    host.onPendingEvents = [&] {
        if (host.LastPanel(engine::StatusPanelJobNumber) == "5") workbench.loop.ConversionJobPause();
    };

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+++++...");
    EXPECT_EQ(host.LastPanel(engine::StatusPanelProgress), "Pause");
    EXPECT_FALSE(host.timerEnabled);
    EXPECT_FALSE(fs::exists(dir / "out/p6.jpg"));

    // The hook is replaced, not reused, because the old one would pause again on row 5's panel
    // text. rowsRun keeps each distinct job number in order, so front() is the first row the
    // resumed run touched.
    host.onPendingEvents = nullptr;
    std::vector<std::string> rowsRun;
    host.onPendingEvents = [&] {
        const std::string row = host.LastPanel(engine::StatusPanelJobNumber);
        if (rowsRun.empty() || rowsRun.back() != row) rowsRun.push_back(row);
    };
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(rowsRun.front(), "6");
    EXPECT_EQ(Marks(), "++++++++");
    EXPECT_TRUE(fs::exists(dir / "out/p8.jpg"));
}

// Row 1 is marked as passed beforehand, yet both targets are written: a command-line run ignores
// the marks. It also skips the final progress text and the blink timer.
TEST_F(RunLoopTest, ACommandLineRunStartsAtRowOneWhateverTheMarks) {
    AddRow(ConversionItem(Pdf("a.pdf"), jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg));
    AddRow(ConversionItem(Pdf("b.pdf"), jobs::FileTypePdf, dir / "out/b.jpg", jobs::ImageTypeJpeg));
    workbench.fgToDo.SetTextMatrix(1, jobs::TaskColumnPass, "+");
    workbench.session.bCommandLineMode = true;

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_TRUE(fs::exists(dir / "out/a.jpg"));
    EXPECT_TRUE(fs::exists(dir / "out/b.jpg"));
    // No final display in a command-line run.
    EXPECT_NE(host.LastPanel(engine::StatusPanelProgress), " 100 Percent Complete ");
    EXPECT_FALSE(host.timerEnabled);
}

// An action column of "X" neither converts nor runs a special process. The row passes with no log
// row, and not even the output folder is made.
TEST_F(RunLoopTest, ARowWithNeitherConvertNorSpecialPassesDoingNothing) {
    auto item = ConversionItem(Pdf("a.pdf"), jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg);
    AddRow(item);
    workbench.fgToDo.SetTextMatrix(1, jobs::TaskColumnAction, "X");

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+");
    EXPECT_EQ(LogRows(), 0);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The mask lists a, b, c and d in name order. The three broken files each give a log row naming
// their own input and target, the good one is converted, and the row's mark is '-' because any
// failed file fails the row.
TEST_F(RunLoopTest, ThreeFailingFilesGiveThreeLogRowsAndTheLastFailuresCode) {
    Broken("in/a.pdf");
    Broken("in/b.pdf");
    Pdf("in/c.pdf");
    Broken("in/d.pdf");
    AddRow(ConversionItem(dir / "in/*.pdf", jobs::FileTypePdf, dir / "out/*.jpg", jobs::ImageTypeJpeg));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "-");
    ASSERT_EQ(LogRows(), 3);
    EXPECT_EQ(LogCell(1, jobs::TaskColumnInput), dir / "in/a.pdf");
    EXPECT_EQ(LogCell(2, jobs::TaskColumnInput), dir / "in/b.pdf");
    EXPECT_EQ(LogCell(3, jobs::TaskColumnInput), dir / "in/d.pdf");
    EXPECT_EQ(LogCell(3, jobs::TaskColumnOutput), dir / "out/d.jpg");
    // LastItem() keeps the item of the last file handled, so its error code is d.pdf's.
    EXPECT_EQ(workbench.loop.LastItem().lErr, engine::PdfPageCannotOpenInput);
    EXPECT_TRUE(fs::exists(dir / "out/c.jpg"));
    // The progress of the third of four files.
    const auto progress = host.Panel(engine::StatusPanelProgress);
    EXPECT_NE(std::find(progress.begin(), progress.end(), " 75.0 Percent Complete "), progress.end());
}

// A signal ends the program while the run goes on: what the ending refuses is no failure of a file.
TEST_F(RunLoopTest, OnceTheProgramIsEndingNoFileStartsAndNothingMoreIsLogged) {
    Broken("in/a.pdf");
    Pdf("in/b.pdf");
    Pdf("in/c.pdf");
    AddRow(ConversionItem(dir / "in/*.pdf", jobs::FileTypePdf, dir / "out/*.jpg", jobs::ImageTypeJpeg));
    AddRow(ConversionItem(Pdf("d.pdf"), jobs::FileTypePdf, dir / "out/d.jpg", jobs::ImageTypeJpeg));
    const std::string log = dir / "run.log";
    // Sets the file the run's log goes to and the line written there when the program ends during
    // a run.
    foundation::SetInterruptedRunLog(log, "The run was interrupted");
    // The signal comes once the first file of the mask has failed.
    host.onPendingEvents = [&] {
        // LogRows() reaches 1 once a.pdf's failure is logged, which is before b.pdf starts, so the
        // ending arrives between two files of the same mask.
        if (LogRows() == 1) foundation::EndLogsForExit();
    };

    // The result is not checked, because the ending stops the run wherever it is.
    workbench.loop.ConversionJobBegin();

    ASSERT_EQ(LogRows(), 1);
    EXPECT_EQ(LogCell(1, jobs::TaskColumnInput), dir / "in/a.pdf");
    // Neither b.pdf, c.pdf nor the second row's d.pdf produced a file once the ending had come.
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{});
    // A failure line written after the ending is not written: the interruption's line stays last.
    foundation::LogMessage(host, "Job # 1  Could not open the file", log, false);
    // The line ends in CRLF. The failure line logged just before this check was dropped, so the
    // interruption line stays the only one.
    EXPECT_EQ(testsupport::ReadFile(log), "The run was interrupted\r\n");
    // Clears the ending state set by EndLogsForExit, so later tests in the same binary can run and
    // log again.
    foundation::ForgetProgramEndingForTests();
}

// A mask's folder renamed, removed or swapped for another while the run works through it: the
// files it can no longer read fail with the cause named, not a bare "Unable to open".
TEST_F(RunLoopTest, AFileWhoseFolderWentAwayAfterTheListingSaysWhy) {
    // change alters the mask's folder in the middle of the run; cause is the system error text
    // expected in the message, or null for the swap, which has its own refusal text.
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> change;
        const char* cause;
    } cases[] = {
        {"renamed", [](const std::string& f) { fs::rename(f, f + "-moved"); }, "No such file or directory"},
        {"removed", [](const std::string& f) { fs::remove_all(f); }, "No such file or directory"},
        {"swapped",
         [](const std::string& f) {
             // The folder is moved away and a new one made at the same path holding a copy of
             // b.pdf, so the name still resolves, but to a different folder and file than the
             // listing found.
             fs::rename(f, f + "-moved");
             fs::create_directories(f);
             fs::copy_file(f + "-moved/b.pdf", f + "/b.pdf");
         },
         nullptr},
    };
    // Each case gets its own in1, in2 or in3 folder and matching out folder, since an earlier case
    // may have moved or deleted its folder.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = "in" + std::to_string(++n);
        Pdf(in + "/a.pdf");
        Pdf(in + "/b.pdf");
        // Resetting the grid leaves only this case's row. The Rewind below clears the earlier
        // case's marks and log, so LogRows() counts this case alone.
        jobs::SetUpToDoGrid(workbench.fgToDo);
        AddRow(ConversionItem(dir / (in + "/*.pdf"), jobs::FileTypePdf, dir / ("out" + in + "/*.jpg"),
                              jobs::ImageTypeJpeg));
        bool changed = false;
        // a.jpg existing means a.pdf is done and b.pdf not yet opened; changed makes the folder
        // change happen exactly once.
        host.onPendingEvents = [&] {
            if (!changed && fs::exists(dir / ("out" + in + "/a.jpg"))) {
                changed = true;
                c.change(dir / in);
            }
        };
        workbench.loop.ConversionJobRewind();
        workbench.loop.ConversionJobBegin();
        host.onPendingEvents = nullptr;
        // Checking changed makes sure the folder really changed during the run, otherwise the log
        // checks below would prove nothing.
        ASSERT_TRUE(changed);
        ASSERT_EQ(LogRows(), 1);
        EXPECT_EQ(LogCell(1, jobs::TaskColumnInput), dir / (in + "/b.pdf"));
        // A swap is a refusal that the step reading the PDF tells itself; a folder gone is told once.
        EXPECT_EQ(
            LogCell(1, jobs::LogColumnMessage),
            c.cause != nullptr
                ? std::string("Unable to open the input file. The input is no longer where the search found it: ") +
                      c.cause
                : std::string("Unable to open the input file. refused: another file or folder was put in its place "
                              "after it was found."));
    }
}

// The folder exists but is empty, so the mask lists no file; the row fails with kNoInputFileList
// and a message that quotes the mask.
TEST_F(RunLoopTest, AMaskMatchingNoFileFailsItsRowWithALogRow) {
    fs::create_directories(dir / "in");
    AddRow(ConversionItem(dir / "in/*.pdf", jobs::FileTypePdf, dir / "out/*.jpg", jobs::ImageTypeJpeg));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "-");
    EXPECT_EQ(workbench.loop.LastItem().lErr, engine::kNoInputFileList);
    ASSERT_EQ(LogRows(), 1);
    EXPECT_NE(LogCell(1, jobs::LogColumnMessage).find("No input file matches"), std::string::npos);
    EXPECT_NE(LogCell(1, jobs::LogColumnMessage).find(dir / "in/*.pdf"), std::string::npos);
}

// A file the listing leaves out as another user's is a log row, as the window and the scheduler
// show the run's log, and fails nothing: the row passes with what it could convert.
TEST_F(RunLoopTest, AFileSkippedAsAnotherUsersIsALogRowThatFailsNothing) {
    // Only root can give a link to another user with lchown, so the test is skipped otherwise.
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the link is nobody's, which only root can make";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    Pdf("in/good.pdf");
    const std::string secret = Pdf("secret/only.pdf");
    // 01777 makes the folder writable by everyone and sticky, as /tmp is, which is where the
    // listing treats a link owned by someone else as one to skip.
    fs::permissions(dir / "in", fs::perms(01777));
    const std::string link = dir / "in/link.pdf";
    fs::create_symlink(secret, link);
    // lchown changes the owner of the link itself and not of the file it points to.
    ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    AddRow(ConversionItem(dir / "in/*.pdf", jobs::FileTypePdf, dir / "out/*.jpg", jobs::ImageTypeJpeg));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+");
    ASSERT_EQ(LogRows(), 1);
    // An empty pass column marks the log row as a notice, not a failure, and the row's mark stays
    // '+'.
    EXPECT_EQ(LogCell(1, jobs::TaskColumnPass), "");
    EXPECT_EQ(LogCell(1, jobs::LogColumnMessage),
              "Skipped: a link another user may have left below a shared folder: " + link);
    // Only good.pdf was converted; the private file the link points to produced nothing.
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"good.jpg"});
}

TEST_F(RunLoopTest, TargetsAreNamedFromThePattern) {
    struct Case {
        const char* input;    // below the test folder
        const char* pattern;  // below the test folder, "" for none
        std::int32_t type;
        bool saveToInputFolder;
        const char* expected;  // below the test folder
    };
    const Case cases[] = {
        {"in/a/b/x.pdf", "out/*.jpg", jobs::ImageTypeJpeg, false, "out/a/b/x.jpg"},
        {"in/a/b/x.pdf", "out/*.jpg", jobs::ImageTypeJpeg, true, "in/a/b/x.jpg"},
        {"in/y.pdf", "out/*", jobs::ImageTypePng, false, "out/y.png"},
        {"in/z.pdf", "out/*_pages.bmp", 2, false, "out/z.bmp"},
        {"in/q.pdf", "out.d/*", jobs::ImageTypePng, false, "out.d/q.png"},
        // Text before the "*" prefixes the file's name, in a sub-folder too, never a folder's.
        {"in/p.pdf", "out/pre_*.jpg", jobs::ImageTypeJpeg, false, "out/pre_p.jpg"},
        {"in/a/b/x.pdf", "out/pre_*.jpg", jobs::ImageTypeJpeg, false, "out/a/b/pre_x.jpg"},
        {"in/a/x.pdf", "pre_*.jpg", jobs::ImageTypeJpeg, false, "a/pre_x.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.expected);
        // A fresh folder per case, so targets of earlier cases cannot satisfy a later check.
        testsupport::TempFolder folder;
        testsupport::WriteFile(folder / c.input, pdfraster_testing::MakePdf(1));
        // The grid's own folder is not used here: input and pattern both lie below the case's
        // folder.
        auto item = ConversionItem(folder / "in/*.pdf", jobs::FileTypePdf, folder / c.pattern, c.type);
        item.bDoSubFolders = true;
        item.bSaveInOriginalFolder = c.saveToInputFolder;
        jobs::SetUpToDoGrid(workbench.fgToDo);
        AddRow(item);

        ASSERT_TRUE(workbench.loop.ConversionJobBegin());

        EXPECT_EQ(Marks(), "+");
        EXPECT_TRUE(fs::is_regular_file(folder / c.expected));
    }
}

// Returns the path between the mask's folder and the file's name, with a trailing slash, or an
// empty string when the file lies directly in the mask's folder: "/in/" and "/in/a/b/x.docx" give
// "a/b/".
TEST_F(RunLoopTest, SubFolderOfAFileBelowItsMask) {
    EXPECT_EQ(engine::SubFolderBelowMask("/in/", "/in/a/b/x.docx"), "a/b/");
    EXPECT_EQ(engine::SubFolderBelowMask("/in/", "/in/x.docx"), "");
    EXPECT_EQ(engine::SubFolderBelowMask("/", "/sub/y.rtf"), "sub/");
}

// Each case sets the three file options after a conversion. A broken input fails its row and must
// stay, whatever is set. "-" stands for an empty move folder, which must move nothing, and the
// moved file keeps its sub-folder, so in/a/x.pdf goes to done/a/x.pdf.
TEST_F(RunLoopTest, InputsAreMovedOrDeletedOnlyAfterTheirOwnSuccess) {
    struct Case {
        const char* name;
        bool good;
        bool move;
        const char* moveFolder;  // below the test folder; "-" for an empty setting
        bool remove;
        bool inputStays;
        const char* movedTo;  // below the test folder, "" for nowhere
    };
    const Case cases[] = {
        {"moved with its sub-folder", true, true, "done", false, false, "done/a/x.pdf"},
        {"failed: not moved", false, true, "done", false, true, ""},
        {"empty move folder: no move", true, true, "-", false, true, ""},
        {"deleted", true, false, "", true, false, ""},
        {"failed: not deleted", false, false, "", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        const std::string input = folder / "in/a/x.pdf";
        testsupport::WriteFile(input, c.good ? pdfraster_testing::MakePdf(1) : "%PDF-1.4 broken");
        workbench.settings.bMoveOriginalFileAfterProcessing = c.move;
        // An empty folder setting must not be read as the root: the check at the end looks for
        // /a/x.pdf.
        workbench.settings.sMoveFileToFolder = std::string(c.moveFolder) == "-" ? "" : folder / c.moveFolder;
        workbench.settings.bDeleteOriginalFileAfterProcessing = c.remove;
        auto item = ConversionItem(folder / "in/*.pdf", jobs::FileTypePdf, folder / "out/*.jpg", jobs::ImageTypeJpeg);
        item.bDoSubFolders = true;
        jobs::SetUpToDoGrid(workbench.fgToDo);
        AddRow(item);

        ASSERT_TRUE(workbench.loop.ConversionJobBegin());

        EXPECT_EQ(Marks(), c.good ? "+" : "-");
        EXPECT_EQ(fs::exists(input), c.inputStays);
        // movedTo is checked only when non-empty; the cases that expect no move leave it "".
        if (*c.movedTo) {
            EXPECT_TRUE(fs::is_regular_file(folder / c.movedTo));
        }
        if (c.good && c.move && *c.moveFolder != '-') {
            // After a move the stored setting has a trailing slash, so the run writes the
            // normalised folder back into the settings.
            EXPECT_EQ(workbench.settings.sMoveFileToFolder, folder / c.moveFolder + "/");
        }
        // Nothing of the root's own folders was touched by an empty setting.
        EXPECT_FALSE(fs::exists("/a/x.pdf"));
    }
}

// A mask row paused while its second file is rasterised has not passed: no mark (which a save
// would keep and every later Begin skip), and the next Begin goes on with that file, the first
// file's failure still the row's.
TEST_F(RunLoopTest, AMaskRowLeftByAPauseKeepsNoMarkAndGoesOnFromTheFileInProgress) {
    // a.pdf fails, b.pdf has three pages and c.pdf one. The hook pauses once the current-file
    // panel starts with "[2]", which comes while b.pdf is being rasterised.
    Broken("in/a.pdf");
    Pdf("in/b.pdf", 3);
    Pdf("in/c.pdf");
    AddRow(ConversionItem(dir / "in/*.pdf", jobs::FileTypePdf, dir / "out/*.jpg", jobs::ImageTypeJpeg));
    host.onPendingEvents = [&] {
        if (host.LastPanel(engine::StatusPanelCurrentFile).rfind("[2]", 0) == 0) workbench.loop.ConversionJobPause();
    };

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), ".");
    EXPECT_EQ(LogRows(), 1);
    // b's third page, the last one, is not written yet, and c.pdf has not started.
    EXPECT_FALSE(fs::exists(dir / "out/b-00003.jpg"));
    EXPECT_FALSE(fs::exists(dir / "out/c.jpg"));
    EXPECT_EQ(host.LastPanel(engine::StatusPanelProgress), "Pause");

    host.onPendingEvents = nullptr;
    std::vector<std::string> filesRun;
    host.onPendingEvents = [&] {
        // sCurrentFile is the file being worked on; filesRun keeps each distinct name in order, so
        // front() shows where the resumed run started.
        const std::string file = fs::path(workbench.session.sCurrentFile).filename();
        if (!file.empty() && (filesRun.empty() || filesRun.back() != file)) filesRun.push_back(file);
    };
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(filesRun.front(), "b.pdf");
    // The resumed run ends with '-' because a.pdf's failure from before the pause still counts
    // against the row.
    EXPECT_EQ(Marks(), "-");
    EXPECT_TRUE(fs::exists(dir / "out/b-00003.jpg"));
    EXPECT_TRUE(fs::exists(dir / "out/c.jpg"));
}

// Deleting the input is turned on, but the pause comes after page 1 of 3, so the input has not
// been fully converted and must stay.
TEST_F(RunLoopTest, APauseInsideAMultiPageDocumentKeepsItsInput) {
    const std::string input = Pdf("in/x.pdf", 3);
    workbench.settings.bDeleteOriginalFileAfterProcessing = true;
    AddRow(ConversionItem(input, jobs::FileTypePdf, dir / "out/x.jpg", jobs::ImageTypeJpeg));
    int pages = 0;
    // pages counts the times the hook sees "[1]" so that the pause is asked for only once.
    host.onPendingEvents = [&] {
        if (host.LastPanel(engine::StatusPanelCurrentFile).rfind("[1]", 0) == 0 && ++pages == 1)
            workbench.loop.ConversionJobPause();
    };

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(host.LastPanel(engine::StatusPanelProgress), "Pause");
    EXPECT_TRUE(fs::exists(dir / "out/x-00001.jpg"));
    EXPECT_FALSE(fs::exists(dir / "out/x-00002.jpg"));
    EXPECT_TRUE(fs::exists(input));

    // Called with no run going on, the rasterising step writes nothing: the input stays too.
    host.onPendingEvents = nullptr;
    auto item = ConversionItem(input, jobs::FileTypePdf, dir / "out2/x.jpg", jobs::ImageTypeJpeg);
    EXPECT_EQ(engine::PerformConversionItem(workbench.session, item), 0);
    EXPECT_TRUE(fs::exists(input));
}

// The input's time is set 400 days back (24 × 400 hours). With retained time stamps, each page
// target must carry that time, within two seconds.
TEST_F(RunLoopTest, FileTimesGoOnEveryPageWritten) {
    const std::string input = Pdf("in/x.pdf", 2);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(input, old);
    workbench.settings.bRetainInputFileTimeStamp = true;
    AddRow(ConversionItem(input, jobs::FileTypePdf, dir / "out/x.png", jobs::ImageTypePng));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    ASSERT_EQ(Marks(), "+");
    for (const char* page : {"out/x-00001.png", "out/x-00002.png"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(fs::exists(dir / page));
        const auto difference = fs::last_write_time(dir / page) - old;
        EXPECT_LT(std::chrono::abs(difference), std::chrono::seconds(2));
    }
}

// The grids are reset each pass, so log row 1 is always this pass's row. In an interactive run
// each of the CR and LF becomes a space, so "first line\r\nsecond line" gives "first line  second
// line"; a command-line run keeps the text as it is.
TEST_F(RunLoopTest, ErrorTextsLoseTheirLineBreaksOnlyInInteractiveRuns) {
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "command line" : "interactive");
        workbench.session.bCommandLineMode = commandLine;
        jobs::SetUpLogGrid(workbench.fgLog);
        jobs::SetUpToDoGrid(workbench.fgToDo);
        AddRow(ConversionItem(dir / "in/x.pdf", jobs::FileTypePdf, dir / "out/x.jpg", jobs::ImageTypeJpeg));
        jobs::clsConversionOptions item;
        item.sErr = "first line\r\nsecond line";
        engine::LogConversionError(workbench.session, 1, item);
        EXPECT_EQ(LogCell(1, jobs::LogColumnMessage),
                  commandLine ? "first line\r\nsecond line" : "first line  second line");
    }
}

// During the outer run the hook tries a nested Begin, a nested block and a scheduled job.
// nestedScheduled starts true, so a false afterwards shows the call was made and refused.
TEST_F(RunLoopTest, OnlyOneRunAtATime) {
    AddRow(ConversionItem(Pdf("a.pdf"), jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg));
    AddRow(ConversionItem(Pdf("b.pdf"), jobs::FileTypePdf, dir / "out/b.jpg", jobs::ImageTypeJpeg));
    int nestedBegins = 0;
    std::int32_t nestedBlock = 0;
    bool nestedScheduled = true;
    host.onPendingEvents = [&] {
        if (workbench.loop.ConversionJobBegin()) ++nestedBegins;
        jobs::clsConversionOptions item =
            ConversionItem(dir / "a.pdf", jobs::FileTypePdf, dir / "out/n.jpg", jobs::ImageTypeJpeg);
        nestedBlock = workbench.loop.PerformBlock(1, item);
        nestedScheduled = workbench.loop.frmSched_RunTheJobEvent(dir / "job.ZQW");
    };

    // The outer run still passes both rows, so the refused calls did not upset it.
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(nestedBegins, 0);
    EXPECT_EQ(nestedBlock, engine::kRunAlreadyGoing);
    EXPECT_FALSE(nestedScheduled);
    EXPECT_FALSE(fs::exists(dir / "out/n.jpg"));
    EXPECT_EQ(Marks(), "++");
}

// host.visible makes this an interactive run with the editor in play. addFile is what an empty
// grid calls to take the editor's item as its first row; returning false refuses it.
TEST_F(RunLoopTest, TheChecksBeforeARun) {
    host.visible = true;
    // An empty grid takes the editor's item; when that is refused nothing starts.
    host.addFile = [] { return false; };
    EXPECT_FALSE(workbench.loop.ConversionJobBegin());
    host.addFile = [&] {
        AddRow(ConversionItem(Pdf("a.pdf"), jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg));
        return true;
    };
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+");

    // A single marked item runs again.
    fs::remove(dir / "out/a.jpg");
    // A grid whose only row is already marked still runs that row, so a.jpg comes back.
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_TRUE(fs::exists(dir / "out/a.jpg"));

    // Changed editor with two items: Cancel refuses, Yes stores the item first.
    AddRow(ConversionItem(Pdf("b.pdf"), jobs::FileTypePdf, dir / "out/b.jpg", jobs::ImageTypeJpeg));
    // dirty makes the editor report unsaved changes, which prompts before the run. Cancel stops
    // the run and shows one box; Yes first stores the item (host.updates) and then runs.
    host.dirty = true;
    host.answers = {foundation::BoxAnswer::Cancel};
    EXPECT_FALSE(workbench.loop.ConversionJobBegin());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Update Conversion Item");
    EXPECT_EQ(host.shown[0].text.rfind("You've changed the current conversion item #2", 0), 0u);
    host.answers = {foundation::BoxAnswer::Yes};
    EXPECT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(host.updates, 1);
}

// With Pause disabled the call does nothing. With it enabled the run stops, an armed scheduler is
// stopped once, and the caption is reset.
TEST_F(RunLoopTest, PauseRewindAndTheFinishedBlink) {
    host.pauseEnabled = false;
    host.SetRunning(true);
    workbench.loop.ConversionJobPause();
    EXPECT_TRUE(host.bRunning());  // "Pause" disabled: nothing happens

    host.pauseEnabled = true;
    host.schedulerArmed = true;
    workbench.loop.ConversionJobPause();
    EXPECT_FALSE(host.bRunning());
    EXPECT_EQ(host.schedulerStops, 1);
    ASSERT_FALSE(host.captions.empty());
    EXPECT_EQ(host.captions.back(), "'Loomfold'");

    AddRow(ConversionItem(dir / "a.pdf", jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg));
    workbench.fgToDo.SetTextMatrix(1, jobs::TaskColumnPass, "-");
    workbench.fgLog.AddItem("x", 1);
    // Rewind sets every mark back to "." and clears the log grid.
    workbench.loop.ConversionJobRewind();
    EXPECT_EQ(Marks(), ".");
    EXPECT_EQ(LogRows(), 0);

    // Each tick switches between two pictures and panel states; after the fourth tick the timer
    // turns itself off.
    host.timerEnabled = true;
    std::vector<std::pair<int, bool>> seen;
    for (int tick = 0; tick < 4; ++tick) {
        workbench.loop.Timer1_Timer();
        seen.push_back({host.picture, host.panelEnabled});
    }
    const std::vector<std::pair<int, bool>> expected = {{10, false}, {9, true}, {10, false}, {9, true}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(host.timerEnabled);

    // With the window minimised, a tick flashes the window.
    host.minimised = true;
    workbench.loop.Timer1_Timer();
    EXPECT_EQ(host.flashes, 1);
}

// With the scheduler armed, the run shows its final progress text but starts no blink timer.
TEST_F(RunLoopTest, ARunEndingWithTheSchedulerArmedDoesNotBlink) {
    AddRow(ConversionItem(Pdf("a.pdf"), jobs::FileTypePdf, dir / "out/a.jpg", jobs::ImageTypeJpeg));
    host.schedulerArmed = true;
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_FALSE(host.timerEnabled);
    EXPECT_EQ(host.LastPanel(engine::StatusPanelProgress), " 100 Percent Complete ");
    EXPECT_EQ(host.picture, 9);
}

// The arguments are days, hours, minutes and seconds. A zero part before the seconds is left out,
// and the seconds are always shown: (0, 2, 0, 5) gives "2 hours : 5 seconds", and (1, 0, 3, 0)
// gives "1 days : 3 minutes : 0 seconds". All zeros shows "Job is Running".
TEST_F(RunLoopTest, TheSchedulersEvents) {
    EXPECT_EQ(engine::TimeRemainingCaption(0, 2, 0, 5, host), "2 hours : 5 seconds before next run.");
    EXPECT_EQ(engine::TimeRemainingCaption(1, 0, 3, 0, host), "1 days : 3 minutes : 0 seconds before next run.");
    workbench.loop.frmSched_DisplayTimeRemainingEvent(0, 0, 0, 0);
    ASSERT_FALSE(host.captions.empty());
    EXPECT_EQ(host.captions.back(), "Job is Running");

    // A job that does not open is not replaced by whatever the grid held.
    AddRow(ConversionItem(Pdf("old.pdf"), jobs::FileTypePdf, dir / "out/old.jpg", jobs::ImageTypeJpeg));
    // A job that fails to open makes the event return false, and the grid's old row is not run.
    host.openJob = [](const std::string&) { return false; };
    EXPECT_FALSE(workbench.loop.frmSched_RunTheJobEvent(dir / "job.ZQW"));
    EXPECT_FALSE(fs::exists(dir / "out/old.jpg"));

    std::string opened;
    // The opened job replaces the grid; its row is marked passed, yet the scheduled run still
    // converts it.
    host.openJob = [&](const std::string& path) {
        opened = path;
        jobs::SetUpToDoGrid(workbench.fgToDo);
        AddRow(ConversionItem(Pdf("new.pdf"), jobs::FileTypePdf, dir / "out/new.jpg", jobs::ImageTypeJpeg));
        workbench.fgToDo.SetTextMatrix(1, jobs::TaskColumnPass, "+");
        return true;
    };
    EXPECT_TRUE(workbench.loop.frmSched_RunTheJobEvent(dir / "job.ZQW"));
    EXPECT_EQ(opened, dir / "job.ZQW");
    EXPECT_TRUE(fs::exists(dir / "out/new.jpg"));
}

// In command-line mode the version query returns 12, counts as 2007 or later and still reports
// Word as not installed; in an interactive run it returns 0.
TEST_F(RunLoopTest, WordQueriesAndTheWordPathWithoutWord) {
    workbench.session.bCommandLineMode = true;
    EXPECT_EQ(workbench.loop.dWordVersion(), 12);
    EXPECT_TRUE(workbench.loop.bWordVersionAtLeast2007());
    EXPECT_FALSE(workbench.loop.bIsWordInstalled());
    workbench.session.bCommandLineMode = false;
    EXPECT_EQ(workbench.loop.dWordVersion(), 0);
    EXPECT_FALSE(workbench.loop.bWordVersionAtLeast2007());

    testsupport::WriteFile(dir / "x.rtf", "{\\rtf1 x}");
    auto item = ConversionItem(dir / "x.rtf", 5, dir / "out/x.jpg", jobs::ImageTypeJpeg);
    item.lConversionMethod = jobs::ConversionMethodWord;
    fs::create_directories(dir / "out");
    // With no Word control the item fails with WordCannotStart. Its target name and type are left
    // unchanged and no file is written.
    EXPECT_EQ(engine::PerformConversionItem(workbench.session, item), engine::WordCannotStart);
    EXPECT_EQ(item.sErr, "Unable to create Word Application. Is it installed?");
    EXPECT_EQ(item.sTargetFile, dir / "out/x.jpg");
    EXPECT_EQ(item.lTargetFileType, jobs::ImageTypeJpeg);
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{});
}

// A Word control that answers with a fixed version and result.
class FixedWord : public engine::UninstalledWord {
public:
    // Returns version as set by the test, so each case can choose what the Word path reads.
    double WordVersion() override { return version; }
    // Records the target and type it was asked for and returns 0 without writing a file, so the
    // output check after it fails with WordNoOutputFile.
    std::int32_t OpenWordSaveAs(const std::string&, const std::string& target, std::int32_t type) override {
        lastTarget = target;
        lastType = type;
        return 0;
    }
    // lastTarget and lastType hold the arguments of the last OpenWordSaveAs call; an empty
    // lastTarget means Word was never asked to save.
    double version = 16;
    std::string lastTarget;
    std::int32_t lastType = 0;
};

TEST_F(RunLoopTest, TheWordPathChecksTheVersionAndTheOutput) {
    FixedWord word;
    // The session uses this Word control for the Word method; it is set back to nullptr at the end
    // because word lives on this test's stack.
    workbench.session.Quillfast1 = &word;
    auto item = ConversionItem(dir / "x.docx", 13, dir / "x.pdf", 14);
    item.lConversionMethod = jobs::ConversionMethodWord;

    word.version = 160;  // read as 16
    EXPECT_EQ(engine::PerformConversionItem(workbench.session, item), engine::WordNoOutputFile);
    EXPECT_EQ(item.sErr, "Unable to create output File.");
    EXPECT_EQ(word.lastTarget, dir / "x.pdf");  // a PDF/A target is written by Word as plain PDF
    EXPECT_EQ(word.lastType, 17);

    // An image target: Word writes the temporary PDF inside a private folder beside the target,
    // made with the target's missing folder, and gone afterwards.
    auto image = ConversionItem(dir / "x.docx", 13, dir / "new/x.jpg", jobs::ImageTypeJpeg);
    image.lConversionMethod = jobs::ConversionMethodWord;
    EXPECT_EQ(engine::PerformConversionItem(workbench.session, image), engine::WordNoOutputFile);
    // The temporary PDF is named after the target with ".tmppp123" added, inside a folder whose
    // parent is the target's folder.
    EXPECT_EQ(fs::path(word.lastTarget).filename(), "x.jpg.tmppp123");
    EXPECT_EQ(fs::path(word.lastTarget).parent_path().parent_path(), fs::path(dir / "new"));
    // dir/new was made for the temporary folder and is left empty: the temporary PDF and its
    // folder were removed.
    EXPECT_EQ(testsupport::FolderNames(dir / "new"), std::vector<std::string>{});

    // Version 17 is refused before saving with WordVersionTooNew, and the error text quotes the
    // version.
    word.version = 17;
    word.lastTarget.clear();
    EXPECT_EQ(engine::PerformConversionItem(workbench.session, item), engine::WordVersionTooNew);
    EXPECT_EQ(item.sErr, "Error 20: Version of MS Word: Version (17)");
    EXPECT_TRUE(word.lastTarget.empty());
    // Clearing the pointer keeps later tests from reaching this stack object once the test has
    // returned.
    workbench.session.Quillfast1 = nullptr;
}

}  // namespace

namespace {

// Builds a special-process row: the action is "S" followed by the process number, and input and
// target share one type, 1 by default. For a launch (60) the input is the program and the target
// field holds its arguments.
jobs::clsConversionOptions SpecialItem(std::int32_t process, const std::string& input, const std::string& target,
                                       std::int32_t type = 1) {
    jobs::clsConversionOptions item;
    item.sActionToDo = "S" + std::to_string(process);
    item.lSpecialProcess = process;
    item.lConversionMethod = jobs::ConversionMethodSpecialProcess;
    item.sOriginalFile = input;
    item.lOriginalFileType = type;
    item.sTargetFile = target;
    item.lTargetFileType = type;
    return item;
}

// The shell exits with 3. That is logged as a passing row with "Exit Code: 3", while the launch of
// a missing program fails the second row.
TEST_F(RunLoopTest, ALaunchRowLogsItsExitCodeAsAPass) {
    auto item = SpecialItem(60, "/bin/sh", "-c \"exit 3\"");
    // Gives the launch a wait time, so the run can collect the exit code that the log row reports.
    item.lCommandLineWaitTime = 30;
    AddRow(item);
    AddRow(SpecialItem(60, dir / "no such program", ""));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+-");
    ASSERT_EQ(LogRows(), 2);
    EXPECT_EQ(LogCell(1, jobs::TaskColumnPass), "+");
    EXPECT_EQ(LogCell(1, jobs::LogColumnMessage), "Exit Code: 3");
    // A launch that fails wrote no file: its log row names no output type.
    EXPECT_EQ(LogCell(2, jobs::TaskColumnPass), "-");
    EXPECT_EQ(LogCell(2, jobs::TaskColumnOutputTypeText), "");
}

// With processed files skipped, the first launch's argument names an existing file, so it is
// skipped without a log row. The second names a file that does not exist yet, so touch runs and
// makes it. Both rows pass.
TEST_F(RunLoopTest, SkippingProcessedFilesSkipsALaunchWhoseArgumentsNameAFile) {
    const std::string marker = dir / "ran";
    const std::string existing = Pdf("exists.pdf");
    workbench.settings.bSkipProcessedFiles = true;
    auto item = SpecialItem(60, "/usr/bin/touch", existing);
    AddRow(item);
    AddRow(SpecialItem(60, "/usr/bin/touch", marker));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "++");
    // Only the second launch ran and logged its exit code.
    ASSERT_EQ(LogRows(), 1);
    EXPECT_EQ(LogCell(1, jobs::TaskColumnNumber), "2");
    EXPECT_TRUE(fs::exists(marker));
}

TEST_F(RunLoopTest, AnAppendSkipsTheTargetAmongItsInputs) {
    testsupport::WriteFile(dir / "in/a.txt", "alpha\n");
    testsupport::WriteFile(dir / "in/all.txt", "start\n");
    testsupport::WriteFile(dir / "in/b.txt", "beta\n");
    AddRow(SpecialItem(50, dir / "in/*.txt", dir / "in/all.txt"));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+");
    EXPECT_EQ(LogRows(), 0);
    // The target keeps its own line ends; "start" is not there twice.
    EXPECT_EQ(testsupport::ReadFile(dir / "in/all.txt"), "start\nalpha\nbeta\n");
}

// Special process 55 removes empty lines: "one\n\n\ntwo\n" becomes "one\ntwo\n". The mask also
// lists Y.Txt, so *.txt matches regardless of case. Six rows, with only the second failing:
// "+-++++".
TEST_F(RunLoopTest, SpecialRowsNameTheirTargetsFromThePattern) {
    testsupport::WriteFile(dir / "in/a/x.txt", "one\n\n\ntwo\n");
    testsupport::WriteFile(dir / "in/a/Y.Txt", "three\n");
    auto item = SpecialItem(55, dir / "in/*.txt", dir / "out/*.txt");
    item.bDoSubFolders = true;
    AddRow(item);
    // A mask without a target pattern has nowhere to put its files.
    AddRow(SpecialItem(55, dir / "in/*.txt", dir / "out/single.txt"));
    // No dot in the pattern's name: the input's extension as the input spells it, whatever dots
    // the folders hold.
    item.sTargetFile = dir / "out.d/*";
    AddRow(item);
    // A name prefix goes on the file's name below its sub-folder.
    item.sTargetFile = dir / "pre/pre_*.txt";
    AddRow(item);
    // A missing output folder is made, as a conversion makes it.
    AddRow(SpecialItem(55, dir / "in/a/x.txt", dir / "new/deep/x.txt"));
    AddRow(SpecialItem(50, dir / "in/a/*.txt", dir / "joined/all.txt"));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+-++++");
    // The single-file row made both missing levels of new/deep before writing.
    EXPECT_EQ(testsupport::ReadFile(dir / "new/deep/x.txt"), "one\ntwo\n");
    EXPECT_TRUE(fs::is_regular_file(dir / "joined/all.txt"));
    EXPECT_EQ(testsupport::ReadFile(dir / "out/a/x.txt"), "one\ntwo\n");
    EXPECT_EQ(testsupport::ReadFile(dir / "out.d/a/x.txt"), "one\ntwo\n");
    EXPECT_EQ(testsupport::ReadFile(dir / "out.d/a/Y.Txt"), "three\n");
    EXPECT_EQ(testsupport::ReadFile(dir / "pre/a/pre_x.txt"), "one\ntwo\n");
    // The prefix goes on the file's name only, so pre holds the folder "a" and no prefixed folder.
    EXPECT_EQ(testsupport::FolderNames(dir / "pre"), std::vector<std::string>{"a"});
    ASSERT_EQ(LogRows(), 1);
    EXPECT_EQ(LogCell(1, jobs::TaskColumnNumber), "2");
    // The failed row's output type as the special processes name it, not as an image.
    EXPECT_EQ(LogCell(1, jobs::TaskColumnOutputTypeText), "TXT");
    EXPECT_FALSE(fs::exists(dir / "out/single.txt"));
}

}  // namespace

// After the input was read, another user swaps the folder it lies in (theirs, in a folder everyone
// may write) for their link to a private folder of ours holding a file of the same name. "Delete
// the original" leaves our file as it is, and the row fails saying the input was left in place.
TEST_F(RunLoopTest, AnInputWhoseFolderWasSwappedAfterReadingIsNotDeletedAndTheRowSaysSo) {
    // RunAsNobody plays the other user by switching to nobody, which needs root.
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    // Lets nobody reach the test folder, so they can work in the shared folder below it.
    dir.OpenToNobody();
    const std::string shared = dir / "shared";
    const std::string ours = dir / "private";
    fs::create_directories(shared);
    // 0777 without the sticky bit: nobody can rename entries in it, which the swap below needs.
    fs::permissions(shared, fs::perms(0777));
    testsupport::WriteFile(ours + "/x.pdf", "our file");
    // 0700 keeps the private folder to the test's own user; ours/x.pdf holds text that is not a
    // PDF.
    fs::permissions(ours, fs::perms(0700));
    const std::string theirBytes = pdfraster_testing::MakePdf(1);
    // As nobody: make theirs/x.pdf with a real one-page PDF, using O_EXCL so nothing already there
    // is reused, then a link named "link" to the private folder. The lambda returns 0 only if both
    // steps worked.
    ASSERT_EQ(testsupport::RunAsNobody([&] {
                  const std::string theirs = shared + "/theirs";
                  if (::mkdir(theirs.c_str(), 0755) != 0) return 1;
                  const int fd = ::open((theirs + "/x.pdf").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  const bool written = fd >= 0 && ::write(fd, theirBytes.data(), theirBytes.size()) ==
                                                      static_cast<ssize_t>(theirBytes.size());
                  if (fd >= 0) ::close(fd);
                  return written && ::symlink(ours.c_str(), (shared + "/link").c_str()) == 0 ? 0 : 2;
              }),
              0);
    workbench.settings.bDeleteOriginalFileAfterProcessing = true;
    AddRow(ConversionItem(shared + "/theirs/*.pdf", jobs::FileTypePdf, dir / "out/*.jpg", jobs::ImageTypeJpeg));
    bool swapped = false;
    // Once the panel shows the first file in progress, the swap is done once as nobody.
    host.onPendingEvents = [&] {
        if (swapped || host.LastPanel(engine::StatusPanelCurrentFile).rfind("[1]", 0) != 0) return;
        swapped = testsupport::RunAsNobody([&] {
                      // RENAME_EXCHANGE swaps the two names at once, so shared/theirs becomes the
                      // link to the private folder and theirs/x.pdf now names ours/x.pdf.
                      return ::renameat2(AT_FDCWD, (shared + "/theirs").c_str(), AT_FDCWD, (shared + "/link").c_str(),
                                         RENAME_EXCHANGE) == 0
                                 ? 0
                                 : 1;
                  }) == 0;
    };

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_TRUE(swapped);
    // Our file keeps its bytes: deleting the original did not follow the swapped path.
    EXPECT_EQ(testsupport::ReadFile(ours + "/x.pdf"), "our file");
    // Either target name is accepted, since one page may be written with or without the page
    // suffix.
    EXPECT_TRUE(fs::exists(dir / "out/x-00001.jpg") || fs::exists(dir / "out/x.jpg"));
    // The row fails although its output was written, because the input could not be handled as
    // asked; the message says it was left in place.
    EXPECT_EQ(Marks(), "-");
    ASSERT_EQ(LogRows(), 1);
    EXPECT_NE(LogCell(1, jobs::LogColumnMessage).find("left where it is"), std::string::npos)
        << LogCell(1, jobs::LogColumnMessage);
}

// "Move the original" into a move-to folder everyone may write (sticky, as /tmp), where another
// user already left a file or a link of the input's name: nothing of theirs is replaced, so the
// input stays where it is, and the row fails saying so (in the log's language, one sentence).
TEST_F(RunLoopTest, AMoveIntoASharedFolderThatHoldsTheNameLeavesTheInputAndTheRowSaysSo) {
    // Both loops give four rows: a conversion or an empty-line removal, each against a file or a
    // link of the input's name already in the move-to folder.
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    dir.OpenToNobody();
    // A conversion and a special process move their input alike.
    for (const bool special : {false, true}) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(std::string(special ? "removing empty lines, " : "a conversion, ") +
                         (link ? "their link" : "their file"));
            const std::string row = dir / ((special ? "s-" : "c-") + std::string(link ? "link" : "file"));
            const std::string name = special ? "x.txt" : "x.pdf";
            const std::string input = row + "/in/" + name;
            // The text input has an empty line between CRLF lines, so removing empty lines has
            // work to do.
            testsupport::WriteFile(input, special ? std::string("a\r\n\r\nb\r\n") : pdfraster_testing::MakePdf(1));
            const std::string moveTo = row + "/team";
            fs::create_directories(moveTo);
            // 01777, as /tmp: anyone may add names, but the sticky bit keeps others from removing
            // or replacing them.
            fs::permissions(moveTo, fs::perms(01777));
            ASSERT_EQ(testsupport::RunAsNobody([&] {
                          const std::string theirs = moveTo + "/" + name;
                          // As nobody, put either a link to /etc/hostname or a file holding
                          // "theirs" under the input's name in the move-to folder.
                          if (link) return ::symlink("/etc/hostname", theirs.c_str()) == 0 ? 0 : 1;
                          const int fd = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                          const bool written = fd >= 0 && ::write(fd, "theirs", 6) == 6;
                          if (fd >= 0) ::close(fd);
                          return written ? 0 : 2;
                      }),
                      0);
            workbench.settings.bMoveOriginalFileAfterProcessing = true;
            workbench.settings.sMoveFileToFolder = moveTo;
            // A fresh grid per combination, so the marks and the log describe this row alone.
            jobs::SetUpToDoGrid(workbench.fgToDo);
            const std::string output = row + (special ? "/out/x.txt" : "/out/x.jpg");
            AddRow(special ? SpecialItem(jobs::SpecialProcessRemoveEmptyLines, input, output)
                           : ConversionItem(input, jobs::FileTypePdf, output, jobs::ImageTypeJpeg));

            ASSERT_TRUE(workbench.loop.ConversionJobBegin());

            EXPECT_TRUE(fs::is_regular_file(output));
            // symlink_status does not follow links, so this proves the input is still a regular
            // file in place and was not turned into a link.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(input)));
            if (link) {
                // Their entry is untouched: the link is still a link and the file still holds
                // "theirs".
                EXPECT_TRUE(fs::is_symlink(moveTo + "/" + name));
            } else {
                EXPECT_EQ(testsupport::ReadFile(moveTo + "/" + name), "theirs");
            }
            EXPECT_EQ(Marks(), "-");
            ASSERT_EQ(LogRows(), 1);
            // The message names the move-to folder as the reason the input was left where it is.
            EXPECT_NE(LogCell(1, jobs::LogColumnMessage).find("left where it is: the move-to folder"),
                      std::string::npos)
                << LogCell(1, jobs::LogColumnMessage);
        }
    }
}

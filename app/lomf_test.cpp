// lomf run as a user runs it: exit codes, log files, outputs, the settings it leaves alone, the
// first start's demo folders, and the automation service on a private session bus. Inputs are
// PDFs (no office needed); documents that need the office are in lomf_office_test.cpp.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ini/ini.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/lomf_runner.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LomfRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kPdf = std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Price List.pdf";

class Lomf : public ::testing::Test {
protected:
    LomfRun Run(const std::vector<std::string>& args) { return testsupport::RunProgram(LOMF_PATH, args, home, work); }
    std::string Settings() const { return testsupport::LomfSettingsFolder(home); }

    testsupport::TempFolder dir;
    std::string home = dir / "home";
    std::string work = dir / "work";

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(work);
    }
};

// A job row of the log-as-job and job-file layout.
std::string JobLine(int n, const std::string& input, const std::string& output) {
    return "*^0^FALSE^75^72^0^0^0^\t\t" + std::to_string(n) + "\tC\t" + input + "\t12\tPDF\t" + output +
           "\t1\tjpg\t\t\r\n";
}

bool IsJpeg(const std::string& path) { return ReadFile(path).rfind("\xff\xd8\xff", 0) == 0; }
bool IsImage(const std::string& path) { return ReadFile(path).rfind("\x89PNG", 0) == 0; }

TEST_F(Lomf, APathHoldingEmbedConvertsAndOnlyTheSwitchItselfEndsAtOnce) {
    fs::create_directories(work + "/x-embedded");
    fs::copy_file(kPdf, work + "/x-embedded/a.pdf");
    const LomfRun run = Run({"/S" + work + "/x-embedded/a.pdf", "/T" + work + "/out/a.png", "/530", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsImage(work + "/out/a-00001.png"));

    // The automation switch outside a bus start ends at once, leaving nothing behind.
    const std::string untouched = dir / "untouched";
    fs::create_directories(untouched);
    const LomfRun embedding = testsupport::RunProgram(
        LOMF_PATH, {"-EMBEDDING", "/S", untouched + "/a.pdf", "/T", untouched + "/out/*.jpg", "/L", "run.log", "/P"},
        dir / "other-home", untouched);
    EXPECT_EQ(embedding.exitCode, 0);
    EXPECT_TRUE(testsupport::FolderNames(untouched).empty());
    EXPECT_FALSE(fs::exists(dir / "other-home/.config"));
    EXPECT_TRUE(testsupport::FolderNames(dir / "other-home/run").empty());
}

TEST_F(Lomf, RefusedCommandLineLogsWhyAndExits253OnlyWithP) {
    const LomfRun refused = Run({"/S", "x.doc", "/L", "log", "/P"});
    EXPECT_EQ(refused.exitCode, 253);
    const std::string log = ReadFile(work + "/log");
    EXPECT_EQ(log.rfind("---------- Lomf (v14.01) ----------\r\nDate: ", 0), 0u) << log;
    const std::size_t missing = log.find("Missing required or invalid command line argument(s)\r\n");
    ASSERT_NE(missing, std::string::npos) << log;
    // The validation message stands between the header and the runner's line.
    EXPECT_GT(missing, log.find("Date: ") + 40) << log;
    EXPECT_EQ(log.find("Time to complete job"), std::string::npos);

    EXPECT_EQ(Run({"/S", "x.doc", "/L", "log"}).exitCode, 0);
    EXPECT_EQ(Run({"no switches at all", "/P"}).exitCode, 253);

    // Without a log file the reasons go to stderr, naming the input where it was looked for first.
    const LomfRun unlogged = Run({"/Snonexistent.pdf", "/Tx.png", "/P"});
    EXPECT_EQ(unlogged.exitCode, 253);
    EXPECT_NE(unlogged.err.find(work + "/nonexistent.pdf"), std::string::npos) << unlogged.err;
    EXPECT_NE(unlogged.err.find("Missing required or invalid command line argument(s)"), std::string::npos)
        << unlogged.err;
}

TEST_F(Lomf, HelpEndsWithZeroAndLogsNothing) {
    const LomfRun run = Run({"/L", "help.log", "/?", "/P"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(fs::exists(work + "/help.log"));
    EXPECT_NE(run.out.find("command-line"), std::string::npos) << run.out;
}

TEST_F(Lomf, SingleItemConvertsEveryFileAndLogsSuccess) {
    fs::create_directories(work + "/in");
    fs::copy_file(kPdf, work + "/in/one.pdf");
    fs::copy_file(kPdf, work + "/in/two.pdf");
    const LomfRun run = Run({"/S", "in/*.pdf", "/T", "out/*.jpg", "/C", "1", "/5", "50", "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* page : {"one-00001.jpg", "one-00002.jpg", "two-00001.jpg", "two-00002.jpg"}) {
        EXPECT_TRUE(IsJpeg(work + "/out/" + page)) << page;
    }
    const std::string log = ReadFile(work + "/run.log");
    EXPECT_NE(log.find("\r\nConversion Successful\r\nTime to complete job: "), std::string::npos) << log;
}

TEST_F(Lomf, TargetNamePatternsNameFilesAndMakeNoFolderOfTheirText) {
    fs::create_directories(work + "/in/sub");
    fs::copy_file(kPdf, work + "/in/one.pdf");
    fs::copy_file(kPdf, work + "/in/sub/two.pdf");
    // A lone "*" is the input's name, with the extension of the output type.
    EXPECT_EQ(Run({"/S", "in/*.pdf", "/T", "lone/*", "/C8", "/530", "/P"}).exitCode, 0);
    EXPECT_EQ(testsupport::FolderNames(work + "/lone"), (std::vector<std::string>{"one-00001.png", "one-00002.png"}));
    // Text before the "*" goes before each file's name, in a sub-folder too, never before a folder's.
    EXPECT_EQ(Run({"/S", "in/*.pdf", "/T", "prefixed/pre_*.jpg", "/R", "/530", "/P"}).exitCode, 0);
    EXPECT_EQ(testsupport::FolderNames(work + "/prefixed"),
              (std::vector<std::string>{"pre_one-00001.jpg", "pre_one-00002.jpg", "sub"}));
    EXPECT_EQ(testsupport::FolderNames(work + "/prefixed/sub"),
              (std::vector<std::string>{"pre_two-00001.jpg", "pre_two-00002.jpg"}));
    // Text between the "*" and the extension is not part of the name.
    EXPECT_EQ(Run({"/S", "in/*.pdf", "/T", "suffixed/*_page.png", "/530", "/P"}).exitCode, 0);
    EXPECT_EQ(testsupport::FolderNames(work + "/suffixed"),
              (std::vector<std::string>{"one-00001.png", "one-00002.png"}));
}

TEST_F(Lomf, MyDocumentsWithoutADocumentsFolderWritesToHomeDocuments) {
    fs::copy_file(kPdf, work + "/a.pdf");
    const LomfRun run = Run({"/S", "a.pdf", "/T%MYDOCUMENTS%/out/a.png", "/530", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsImage(home + "/Documents/out/a-00001.png"));
    EXPECT_EQ(testsupport::FolderNames(work), std::vector<std::string>{"a.pdf"});
}

TEST_F(Lomf, RefusalsLogWhatHappened) {
    fs::copy_file(kPdf, work + "/a.pdf");
    // An output below a regular file can never be written: the writability test says so.
    WriteFile(work + "/blocker.txt", "a file, no folder");
    const LomfRun below = Run({"/S", "a.pdf", "/T", "blocker.txt/out/a.png", "/L", "below.log", "/P"});
    EXPECT_EQ(below.exitCode, 253);
    const std::string belowLog = ReadFile(work + "/below.log");
    EXPECT_NE(
        belowLog.find("\r\nOutput Folder: Output folder is not writeable.\r\n" + work + "/blocker.txt/out/a.png\r\n"),
        std::string::npos)
        << belowLog;
    EXPECT_EQ(belowLog.find("does not exist"), std::string::npos) << belowLog;

    // A document that cannot be loaded: the line names it once, after the text, with no line
    // breaks of a window's box shown as "\n".
    WriteFile(work + "/in/plain.docx", "nothing but plain text");
    const LomfRun load = Run({"/S", "in/*.docx", "/T", "out/*.jpg", "/L", "load.log", "/P"});
    EXPECT_EQ(load.exitCode, 252);
    const std::string loadLog = ReadFile(work + "/load.log");
    EXPECT_NE(loadLog.find("Job # 1  Invalid File Type or password specified for the Input File: - " + work +
                           "/in/plain.docx\r\n"),
              std::string::npos)
        << loadLog;

    // A page too large at the resolution asked for names the page and what would fit.
    WriteFile(work + "/huge.pdf", testsupport::AssemblePdf(
                                      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >>"}));
    const LomfRun huge = Run({"/S", "huge.pdf", "/T", "out/huge.png", "/51000", "/L", "huge.log", "/P"});
    EXPECT_EQ(huge.exitCode, 252);
    const std::string hugeLog = ReadFile(work + "/huge.log");
    EXPECT_NE(hugeLog.find("The page is too large at this resolution. Page 1: 1000 dpi. The largest resolution that "
                           "fits: 81 dpi."),
              std::string::npos)
        << hugeLog;
    EXPECT_EQ(hugeLog.find("Unable to save output file."), std::string::npos) << hugeLog;
}

TEST_F(Lomf, AnOutputThatNamesItsOwnInputIsRefusedAndTheInputKept) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> inputs;  // each refused, and as it was
        std::vector<std::string> others;  // converted
    } cases[] = {
        {"one file", {"/S" + work + "/one/a.pdf", "/T" + work + "/one/a.pdf", "/C1", "/11"}, {"one/a.pdf"}, {}},
        {"a mask: each file's own output",
         {"/S" + work + "/mask/*.pdf", "/T" + work + "/mask/*.pdf", "/C8", "/11"},
         {"mask/a.pdf", "mask/b.pdf"},
         {}},
        {"a mask into another folder goes on",
         {"/S" + work + "/both/*.pdf", "/T" + work + "/both/*.png", "/C8", "/11"},
         {},
         {"both/a.png"}},
        // Two pages asked for: the first page's file is named as the input.
        {"an input named as a page of its output",
         {"/S" + work + "/page/x-00001.pdf", "/T" + work + "/page/./x.pdf", "/C8", "/11-2"},
         {"page/x-00001.pdf"},
         {}},
    };
    const std::string pdf = pdfraster_testing::MakePdf(1, 200, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& input : c.inputs) {
            fs::create_directories(fs::path(work + "/" + input).parent_path());
            WriteFile(work + "/" + input, pdf);
        }
        if (!c.others.empty()) {
            fs::create_directories(work + "/both");
            WriteFile(work + "/both/a.pdf", pdf);
        }
        std::vector<std::string> args = c.args;
        for (const std::string& more : {std::string("/Lrun.log"), std::string("/P")}) args.push_back(more);
        const LomfRun run = Run(args);
        const std::string log = ReadFile(work + "/run.log");
        if (c.inputs.empty()) {
            EXPECT_EQ(run.exitCode, 0) << log;
        } else {
            EXPECT_EQ(run.exitCode, 252) << log;
        }
        for (const std::string& input : c.inputs) {
            EXPECT_EQ(ReadFile(work + "/" + input), pdf) << input;
            EXPECT_NE(log.find("Source and output File are the same."), std::string::npos) << log;
            EXPECT_NE(log.find(work + "/" + input), std::string::npos) << log;
        }
        for (const std::string& other : c.others) EXPECT_TRUE(IsImage(work + "/" + other)) << other;
        fs::remove(work + "/run.log");
    }
    // Nothing is written beside it, and the same row into another folder converts.
    EXPECT_EQ(testsupport::FolderNames(work + "/page"), std::vector<std::string>{"x-00001.pdf"});
    const LomfRun run = Run({"/S" + work + "/page/x-00001.pdf", "/T" + work + "/out/x.pdf", "/C8", "/11-2", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsImage(work + "/out/x-00001.pdf"));
    EXPECT_TRUE(ReadFile(work + "/page/x-00001.pdf") == pdf);
}

TEST_F(Lomf, SingleMaskFailsWhenAnyFileFailed) {
    // The failing file comes first: the last file's success must not hide it.
    fs::create_directories(work + "/in");
    WriteFile(work + "/in/a-broken.pdf", "%PDF-1.4 this is not a PDF");
    fs::copy_file(kPdf, work + "/in/b-good.pdf");
    const LomfRun run = Run({"/S", "in/*.pdf", "/T", "out/*.jpg", "/5", "50", "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 252);
    const std::string log = ReadFile(work + "/run.log");
    EXPECT_NE(log.find("Job # 1  "), std::string::npos) << log;
    EXPECT_NE(log.find(" - " + work + "/in/a-broken.pdf\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Conversion Successful"), std::string::npos) << log;
}

TEST_F(Lomf, JobWithOneFailureLogsItAndSavesItAsAJob) {
    WriteFile(work + "/broken.pdf", "not a PDF at all");
    WriteFile(work + "/three.zqw", JobLine(1, kPdf, work + "/out/a.jpg") +
                                       JobLine(2, work + "/broken.pdf", work + "/out/b.jpg") +
                                       JobLine(3, kPdf, work + "/out/c.jpg") + "\t\t*\t\t\t\t\t\t\t\t\r\n");
    const LomfRun run = Run({"/J", "three.zqw", "/L", "run.log", "/B", "failed.zqw", "/P"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = ReadFile(work + "/run.log");
    EXPECT_NE(log.find("\r\nJob # 2  "), std::string::npos) << log;
    EXPECT_NE(log.find(" - " + work + "/broken.pdf\r\nTime to complete job: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Job # 1"), std::string::npos) << log;
    EXPECT_TRUE(IsJpeg(work + "/out/a-00001.jpg") || IsJpeg(work + "/out/a.jpg"));

    const std::string failed = ReadFile(work + "/failed.zqw");
    EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << failed;
    EXPECT_NE(failed.find(work + "/broken.pdf"), std::string::npos) << failed;

    // The saved failures run again as a job of their own.
    EXPECT_EQ(Run({"/J", "failed.zqw", "/P"}).exitCode, 252);
}

// The append's two boxes stored in [frmMain] reach the append of a job run from the command line:
// the output's own path heads it, and every input follows a page break and its path.
TEST_F(Lomf, AJobsAppendFollowsTheStoredAppendBoxes) {
    WriteFile(Settings() + "/Lomf_SearchHistory.INI",
              "[frmMain]\r\ncbAddPageBrake=TRUE\r\ncbPlacePathAtTopOfEachFile=TRUE\r\n");
    WriteFile(work + "/in/one.txt", "first\r\n");
    WriteFile(work + "/in/two.txt", "second\r\n");
    const std::string all = work + "/all.txt";
    WriteFile(work + "/append.zqw",
              "\t\t1\tS50\t" + work + "/in/*.txt\t1\tTXT\t" + all + "\t1\tTXT\t\t\r\n\t\t*\t\t\t\t\t\t\t\t\r\n");
    const LomfRun run = Run({"/J", "append.zqw", "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(all), all + "\r\n\f" + work + "/in/one.txt\r\nfirst\r\n\f" + work + "/in/two.txt\r\nsecond\r\n");
    EXPECT_NE(ReadFile(work + "/run.log").find("Conversion Successful"), std::string::npos);
}

// A text appended by a job adds to the file its output names, in place: our own link stays a link
// and its file gets the text, a second name sees it, another user's file appended to by root stays
// theirs; each keeps its inode.
TEST_F(Lomf, AJobsTextAppendAddsToTheFileItsOutputNamesInPlace) {
    const passwd* nobody = testsupport::RunningAsRoot() ? ::getpwnam("nobody") : nullptr;
    WriteFile(work + "/in/new.txt", "new\r\n");
    WriteFile(work + "/keep/real.txt", "old\r\n");
    fs::create_symlink("keep/real.txt", work + "/link.txt");
    WriteFile(work + "/one.txt", "old\r\n");
    fs::create_hard_link(work + "/one.txt", work + "/two.txt");
    WriteFile(work + "/theirs.txt", "old\r\n");
    if (nobody != nullptr) {
        ASSERT_EQ(::chown((work + "/theirs.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const std::vector<std::pair<std::string, std::string>> targets = {
        {"link.txt", "keep/real.txt"}, {"one.txt", "two.txt"}, {"theirs.txt", "theirs.txt"}};
    std::string job;
    std::vector<struct stat> before;
    for (const auto& [named, looked] : targets) {
        job += "\t\t1\tS50\t" + work + "/in/new.txt\t1\tTXT\t" + work + "/" + named + "\t1\tTXT\t\t\r\n";
        struct stat info {};
        ASSERT_EQ(::stat((work + "/" + looked).c_str(), &info), 0);
        before.push_back(info);
    }
    WriteFile(work + "/append.zqw", job + "\t\t*\t\t\t\t\t\t\t\t\r\n");
    const LomfRun run = Run({"/J", "append.zqw", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i].first);
        const std::string looked = work + "/" + targets[i].second;
        EXPECT_EQ(ReadFile(looked), "old\r\nnew\r\n");
        struct stat after {};
        ASSERT_EQ(::stat(looked.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before[i].st_ino);
        EXPECT_EQ(after.st_uid, before[i].st_uid);
    }
    EXPECT_TRUE(fs::is_symlink(work + "/link.txt"));
}

// Waits (up to a generous bound) until holds() answers true.
template <typename Condition>
bool Eventually(Condition holds) {
    for (int i = 0; i < 1200; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool HasHiddenEntry(const std::string& folder) {
    if (!fs::is_directory(folder)) return false;
    for (const std::string& name : testsupport::FolderNames(folder)) {
        if (name.front() == '.') return true;
    }
    return false;
}

TEST_F(Lomf, ASignalEndsTheRunAtOnceLeavingOnlyWholeOutputs) {
    fs::create_directories(work + "/in");
    // Pages big enough that the run is still busy when the signal comes.
    WriteFile(work + "/in/long.pdf", pdfraster_testing::MakePdf(300, 612 * 3, 792 * 3));
    const std::string temp = dir / "tmp";
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        fs::create_directories(temp);
        const std::string outName = "out" + std::to_string(signalNumber);
        const std::string out = work + "/" + outName;
        auto started = testsupport::StartProgramInBackground(
            LOMF_PATH,
            {"/S", "in/*.pdf", "/T", outName + "/*.jpg", "/C", "1", "/5", "150", "/P", "/L", outName + ".log"}, home,
            work, {"LOOMFOLD_RASTER_WORKERS=3", "TMPDIR=" + temp});
        ASSERT_GT(started.pid, 0);
        // Pages are being written: their staging folder is there and some are in place.
        const bool busy = Eventually([&] { return HasHiddenEntry(out) && fs::exists(out + "/long-00002.jpg"); });
        ::kill(started.pid, signalNumber);
        const LomfRun run = testsupport::FinishProgram(started);
        ASSERT_TRUE(busy) << run.err;
        EXPECT_EQ(run.exitCode, 128 + signalNumber) << run.err;
        // The log ends saying so, with no failure for what the ending refused.
        const std::string logText = ReadFile(out + ".log");
        EXPECT_TRUE(logText.ends_with("\r\nThe run was interrupted\r\n")) << logText;
        EXPECT_EQ(logText.find("Job #"), std::string::npos) << logText;
        const std::vector<std::string> names = testsupport::FolderNames(out);
        EXPECT_LT(names.size(), 300u);
        for (const std::string& name : names) {
            EXPECT_NE(name.front(), '.') << name;
            // Whole: a JPEG ends with its end-of-image marker.
            const std::string jpeg = ReadFile(out + "/" + name);
            EXPECT_TRUE(IsJpeg(out + "/" + name) && jpeg.size() > 2 && jpeg.substr(jpeg.size() - 2) == "\xff\xd9")
                << name;
        }
        // Nor is anything left in the temporary folder (the rasteriser's own scratch folder).
        EXPECT_TRUE(testsupport::FolderNames(temp).empty());
    }
}

// A signal that comes as a run ends (sent by the run's last task, a program it waits for) ends lomf
// at once with 128 + the signal, or, once the run has ended, with the run's own code: never a crash,
// never a run that goes on. The moment varies over the tries, the exit's own clean-up among them.
TEST_F(Lomf, ASignalAsTheRunEndsNeverCrashesIt) {
    WriteFile(work + "/end.zqw",
              "\tT32 S1 W5\t1\tS60\t/bin/sh\t-12345678\t\t-c \"kill -TERM $PPID\"\t-12345678\t\t\r\n"
              "\t\t*\t\t\t\t\t\t\t\t\r\n");
    constexpr int kTries = 200;
    constexpr int kAtOnce = 4;
    std::map<int, int> codes;
    for (int first = 0; first < kTries; first += kAtOnce) {
        std::vector<testsupport::StartedProgram> started;
        for (int n = first; n < first + kAtOnce; ++n)
            started.push_back(testsupport::StartProgramInBackground(
                LOMF_PATH, {"/J", "end.zqw", "/L", "end" + std::to_string(n) + ".log"}, home, work));
        for (int i = 0; i < kAtOnce; ++i) {
            ASSERT_GT(started[static_cast<std::size_t>(i)].pid, 0);
            const LomfRun run = testsupport::FinishProgram(started[static_cast<std::size_t>(i)]);
            ++codes[run.exitCode];
            const std::string log = ReadFile(work + "/end" + std::to_string(first + i) + ".log");
            EXPECT_TRUE(run.exitCode == 128 + SIGTERM || run.exitCode == 0) << run.exitCode << run.err << log;
            // The log says how the run ended, or (the signal coming after it) is the finished run's.
            const std::size_t last = log.size() < 3 ? std::string::npos : log.rfind("\r\n", log.size() - 3);
            const std::string lastLine = last == std::string::npos ? log : log.substr(last + 2);
            EXPECT_TRUE(lastLine == "The run was interrupted\r\n" || lastLine.starts_with("Time to complete job: "))
                << log;
        }
    }
    for (const std::string& name : testsupport::FolderNames(work)) EXPECT_NE(name.front(), '.') << name;
    std::string seen;
    for (const auto& [code, count] : codes) seen += std::to_string(code) + ":" + std::to_string(count) + " ";
    std::printf("exit codes: %s\n", seen.c_str());
}

// A text of about size bytes in numbered CR LF lines, each holding "line".
std::string NumberedLines(std::size_t size) {
    std::string text;
    text.reserve(size + 64);
    for (int n = 0; text.size() < size; ++n) text += "line " + std::to_string(n) + " of a long text to work on\r\n";
    return text;
}

// A signal that comes while a special process writes its text output: the file it writes is as it
// was or whole, and nothing it staged is left beside it.
TEST_F(Lomf, ASignalDuringATextOutputLeavesItOldOrWholeAndNothingBesideIt) {
    fs::create_directories(work + "/in");
    const std::string input = work + "/in/big.txt";
    WriteFile(input, NumberedLines(48u << 20));
    struct Case {
        const char* what;
        std::string target;
        std::string before;
        std::string whole;  // the target once the process is done
        std::string row;
    } cases[] = {
        {"an append", work + "/append/all.txt", "old text\r\n", "",
         "\t\t1\tS50\t" + input + "\t1\tTXT\t" + work + "/append/all.txt\t1\tTXT\t\t\r\n"},
        {"a search and replace in place", work + "/edit/big.txt", NumberedLines(48u << 20), "",
         "\t          Find{{line}}Replace{{LINE}}\t1\tS56\t" + work + "/edit/big.txt\t1\tTXT\t" + work +
             "/edit/big.txt\t1\tTXT\t\t\r\n"},
    };
    cases[0].whole = cases[0].before + ReadFile(input);
    cases[1].whole = cases[1].before;
    for (std::size_t at = 0; (at = cases[1].whole.find("line", at)) != std::string::npos; at += 4)
        cases[1].whole.replace(at, 4, "LINE");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = fs::path(c.target).parent_path();
        fs::create_directories(folder);
        WriteFile(c.target, c.before);
        WriteFile(work + "/job.zqw", c.row + "\t\t*\t\t\t\t\t\t\t\t\r\n");
        auto started = testsupport::StartProgramInBackground(LOMF_PATH, {"/J", "job.zqw", "/P"}, home, work);
        ASSERT_GT(started.pid, 0);
        // The output is being written: something staged beside it, or the target itself growing.
        const auto writing = [&] {
            std::error_code error;
            return testsupport::FolderNames(folder).size() > 1 || fs::file_size(c.target, error) != c.before.size();
        };
        bool busy = false;
        for (int i = 0; i < 600000 && !busy; ++i) {
            busy = writing();
            if (!busy) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ::kill(started.pid, SIGTERM);
        const LomfRun run = testsupport::FinishProgram(started);
        ASSERT_TRUE(busy) << run.err;
        EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.err;
        const std::string after = ReadFile(c.target);
        EXPECT_TRUE(after == c.before || after == c.whole) << after.size() << " bytes of " << c.whole.size();
        EXPECT_EQ(testsupport::FolderNames(folder), std::vector<std::string>{fs::path(c.target).filename()});
        fs::remove_all(folder);
    }
}

TEST_F(Lomf, ALaunchedProgramLeftRunningDoesNotHoldOurOutput) {
    // Process 60 starts a program and waits 0 seconds for it; it goes on running after lomf ended,
    // and notes when it is done.
    const std::string pidFile = work + "/launched.pid";
    const std::string doneFile = work + "/launched.done";
    WriteFile(work + "/launch.zqw", "\tT32 S1 W0\t1\tS60\t/bin/sh\t-12345678\t\t-c \"echo $$ > " + pidFile +
                                        "; sleep 60; echo done > " + doneFile +
                                        "\"\t-12345678\t\t\r\n\t\t*\t\t\t\t\t\t\t\t\r\n");
    // The run's output is read to its end, as `$(lomf ...)` does: a program holding our pipes would
    // keep this waiting until it is done.
    const LomfRun run = Run({"/J", "launch.zqw", "/L", "run.log"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(doneFile)) << "the output was held until the launched program ended";
    // The wait's end is the item's failure; the program runs on.
    EXPECT_NE(ReadFile(work + "/run.log").find("(Timeout) - /bin/sh"), std::string::npos)
        << ReadFile(work + "/run.log");
    // The program may not have been scheduled before our 0-second wait ended: give it time to note
    // its pid, so that it can be ended here.
    std::string launched = ReadFile(pidFile);
    for (int i = 0; i < 200 && (launched.empty() || launched.back() != '\n'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        launched = ReadFile(pidFile);
    }
    ASSERT_FALSE(launched.empty()) << ReadFile(work + "/run.log");
    ::kill(std::stoi(launched), SIGKILL);
}

TEST_F(Lomf, NoArgumentsWithoutADisplaySaysSoAndEnds) {
    const LomfRun run = Run({});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("No display"), std::string::npos) << run.err;
}

TEST_F(Lomf, CommandLineOnADesktopNeverOpensAWindowOrAsksForALanguage) {
    // A first start under a German locale asks for a language in the window; a command line never
    // does, and touches no display at all (this one does not exist: any window would fail).
    const LomfRun run = testsupport::RunProgram(LOMF_PATH, {"/S", "x.doc", "/L", "log", "/P"}, home, work,
                                                {"DISPLAY=:987", "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(run.exitCode, 253) << run.err;
    EXPECT_NE(ReadFile(work + "/log").find("Missing required or invalid command line argument(s)"), std::string::npos);
}

TEST_F(Lomf, OpenWithoutRunRunsNothing) {
    WriteFile(work + "/a.zqw", JobLine(1, kPdf, work + "/out/a.jpg") + "\t\t*\t\t\t\t\t\t\t\t\r\n");
    const LomfRun run = Run({"/J", "a.zqw", "/O", "/L", "run.log"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(fs::exists(work + "/out"));
    const std::string log = ReadFile(work + "/run.log");
    EXPECT_EQ(log.find("Time to complete job"), std::string::npos) << log;
    EXPECT_EQ(log.find("Conversion"), std::string::npos) << log;

    // Without /J there is nothing to open: the single item runs as any command line.
    fs::create_directories(work + "/in");
    fs::copy_file(kPdf, work + "/in/p.pdf");
    EXPECT_EQ(Run({"/S", "in/*.pdf", "/T", "single/*.png", "/5", "30", "/O", "/P"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(work + "/single/p-00001.png"));
}

TEST_F(Lomf, CommandLineRunLeavesWindowSettingsAndKeepsPasswordsOut) {
    const std::string ini = Settings() + "/Lomf_SearchHistory.INI";
    const std::string windows =
        "[frmMainMDI]\r\nWindowState=0\r\nLeft=300\r\nTop=200\r\n[frmMain]\r\nbSkipProcessedFiles="
        "TRUE\r\nglnMeasurement=2\r\n";
    WriteFile(ini, windows);
    WriteFile(work + "/other.INI", "[frmMain]\r\nglnMeasurement=1\r\n");
    fs::create_directories(work + "/in");
    fs::copy_file(kPdf, work + "/in/p.pdf");
    const LomfRun run = Run({"/S", "in/*.pdf", "/T", "out/*.png", "/5", "30", "/I", "other.INI", "/Z\"open sesame\"",
                             "/Wtopsecret", "/L", "run.log", "/V", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string after = ReadFile(ini);
    EXPECT_NE(after.find(windows), std::string::npos) << after;
    EXPECT_EQ(ReadFile(work + "/other.INI"), "[frmMain]\r\nglnMeasurement=1\r\n");
    for (const std::string& text : {after, ReadFile(work + "/run.log"), run.out, run.err}) {
        EXPECT_EQ(text.find("sesame"), std::string::npos) << text;
        EXPECT_EQ(text.find("topsecret"), std::string::npos) << text;
    }
    // /V shows every log line on stderr, and the log still holds each line once.
    EXPECT_NE(run.err.find("Conversion Successful"), std::string::npos) << run.err;
    const std::string log = ReadFile(work + "/run.log");
    EXPECT_EQ(log.find("Conversion Successful"), log.rfind("Conversion Successful")) << log;
}

TEST_F(Lomf, FirstStartCopiesTheDemoFoldersOnce) {
    const std::vector<std::string> folders = {"Demo Batch Files", "Demo Conversion Jobs", "Demo Data", "Languages"};
    Run({"/S", "x.doc"});
    for (const std::string& name : folders) EXPECT_TRUE(fs::is_directory(Settings() + "/" + name)) << name;
    EXPECT_TRUE(fs::exists(Settings() + "/Demo Data/Letter.docx"));
    const std::string registry = Settings() + "/Lomf_Registry.INI";
    EXPECT_NE(ReadFile(registry).find("bDInstalled=TRUE"), std::string::npos);

    fs::remove_all(Settings() + "/Demo Data");
    Run({"/S", "x.doc"});
    EXPECT_FALSE(fs::exists(Settings() + "/Demo Data"));

    // "false" in any case means not installed; a "Demo" folder already there means nothing is copied.
    WriteFile(registry, "[Settings]\r\nbDInstalled=false\r\n");
    Run({"/S", "x.doc"});
    EXPECT_TRUE(fs::exists(Settings() + "/Demo Data/Letter.docx"));
    fs::remove_all(Settings() + "/Demo Data");
    fs::create_directories(Settings() + "/Demo");
    WriteFile(registry, "[Settings]\r\nbDInstalled=FALSE\r\n");
    Run({"/S", "x.doc"});
    EXPECT_FALSE(fs::exists(Settings() + "/Demo Data"));
    EXPECT_NE(ReadFile(registry).find("bDInstalled=TRUE"), std::string::npos);
}

TEST_F(Lomf, InstalledLomfTakesItsDataFromBesideItself) {
    const std::string prefix = dir / "prefix";
    const auto install =
        testsupport::RunTool("cmake --install '" LOOMFOLD_BINARY_DIR "' --prefix '" + prefix + "' 2>&1");
    ASSERT_EQ(install.exitCode, 0) << install.output;
    EXPECT_NE(ReadFile(prefix + "/share/dbus-1/services/com.brimwell.Loomfold.service")
                  .find("Exec=" + prefix + "/bin/lomf -Embedding\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(prefix + "/share/applications/loomfold.desktop"));
    EXPECT_TRUE(fs::exists(prefix + "/lib/libtabulane.so.1"));
    // A file only the installed data holds reaches the first start's copy.
    WriteFile(prefix + "/share/loomfold/Demo Data/installed.txt", "installed");
    const LomfRun run = testsupport::RunProgram(prefix + "/bin/lomf", {"/S", "x.doc", "/P"}, home, work);
    EXPECT_EQ(run.exitCode, 253) << run.err;
    EXPECT_EQ(ReadFile(Settings() + "/Demo Data/installed.txt"), "installed");
}

// Others must neither read the settings (recent paths, search texts) nor change them (where
// originals are moved after processing), whatever umask the user runs with.
TEST_F(Lomf, SettingsFolderAndFilesArePrivateWhateverTheUmask) {
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    for (const mode_t mask : {0000, 0022}) {
        SCOPED_TRACE(mask);
        fs::remove_all(home);
        fs::create_directories(home);
        const mode_t before = ::umask(mask);
        const LomfRun run = Run({"/S", "x.doc", "/P"});
        ::umask(before);
        EXPECT_EQ(run.exitCode, 253) << run.err;
        EXPECT_EQ(modeOf(home + "/.config/Brimwell, Inc"), 0700u);
        EXPECT_EQ(modeOf(Settings()), 0700u);
        for (const char* file : {"Lomf_SearchHistory.INI", "Lomf_Registry.INI"})
            EXPECT_EQ(modeOf(Settings() + "/" + file), 0600u) << file;
    }
}

// A FIFO named as the log must not hang this run, nor (through the lock) every other run of the
// user; the run goes on with its lines on stderr. timeout ends a run that hangs all the same.
TEST_F(Lomf, LogThatIsAFifoIsPassedOverAndTheLinesGoToStderr) {
    ASSERT_EQ(::mkfifo((work + "/run.log").c_str(), 0600), 0);
    fs::create_directories(work + "/in");
    fs::copy_file(kPdf, work + "/in/p.pdf");
    const LomfRun run = testsupport::RunProgram("/usr/bin/timeout",
                                                {"-s", "KILL", "60", LOMF_PATH, "/S", "in/*.pdf", "/T", "out/*.png",
                                                 "/5", "30", "/L" + work + "/run.log", "/P"},
                                                home, work);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Unable to write the log file: " + work + "/run.log: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Conversion Successful"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(work + "/out/p-00001.png"));
    // Another run with an ordinary log is not held up either.
    const LomfRun next = Run({"/S", "in/*.pdf", "/T", "out2/*.png", "/5", "30", "/L", "ok.log", "/P"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(ReadFile(work + "/ok.log").find("Conversion Successful"), std::string::npos);
}

// A command line that would convert, and what each switch added to it makes the log say when it
// refuses the command line instead.
const std::vector<std::string> kConvert = {"/Sa.pdf", "/Tout/a.png", "/P"};
struct Refusal {
    std::vector<std::string> extra;
    std::string said;
};
std::vector<Refusal> Refusals(const std::string& work) {
    return {
        {{"/F77"}, "/F77 (an input type"},
        {{"/Fpdf"}, "/Fpdf (an input type"},
        {{"/Cjpeg"}, "/Cjpeg (an output type"},
        {{"/M3"}, "/M3 (1 or 2)"},
        {{"/4xyz"}, "/4xyz (a quality from 0 to 100)"},
        {{"/4101"}, "/4101 (a quality"},
        {{"/5abc"}, "/5abc (a resolution of 1 dpi or more)"},
        {{"/5-100"}, "/5-100 (a resolution"},
        {{"/6-1"}, "/6-1 (a number of pixels"},
        {{"/8yes"}, "/8yes (0 or 1)"},
        {{"/1abc"}, "/1abc (pages such as 1-3,5, or *)"},
        {{"/13-"}, "/13- (pages"},
        // A value as the user typed it, blank and all.
        {{"/1 1,,2"}, "/1 1,,2 (pages"},
        {{"/5 0"}, "/5 0 (a resolution"},
        {{"/5150.5"}, "/5150.5 (a resolution"},
        {{"/M1.5"}, "/M1.5 (1 or 2)"},
        {{"/Imissing.INI"}, "The settings file named by /I does not exist: " + work + "/missing.INI"},
        {{"/I" + work}, "The settings file named by /I is not a file (a folder): " + work},
        {{"/J/dev/null"}, "The conversion job file named by /J is not a file (a device): /dev/null"},
        // Read, it would run with every default as if nothing was given.
        {{"/Ififo.INI"}, "The settings file named by /I is not a file (a pipe): " + work + "/fifo.INI"},
        // What another user could have written would choose the programs we launch and where our
        // documents go.
        {{"/Jopen/job.zqw"},
         "The conversion job file named by /J could have been written by another user (refused: it lies in a folder "
         "others can write; copy it into a folder of your own): " +
             work + "/open/job.zqw"},
        {{"/Iopen/settings.INI"},
         "The settings file named by /I could have been written by another user (refused: it lies in a folder others "
         "can write; copy it into a folder of your own): " +
             work + "/open/settings.INI"},
        {{"/Jtheirs.zqw"},
         "The conversion job file named by /J could have been written by another user (refused: "
         "another user's file; copy it into a folder of your own): " +
             work + "/theirs.zqw"},
        {{"/Itheirs.INI"},
         "The settings file named by /I could have been written by another user (refused: another "
         "user's file; copy it into a folder of your own): " +
             work + "/theirs.INI"},
        {{"/Q"}, "Unknown command line switch: /Q"},
        {{"/q 1"}, "Unknown command line switch: /q 1"},
        // Of two, one would be taken silently: a type from one /S or /T and the file from the other.
        {{"/Sb.txt"}, "A switch given more than once: /Sa.pdf /Sb.txt"},
        {{"/Tout/b.pdf"}, "A switch given more than once: /Tout/a.png /Tout/b.pdf"},
        {{"/5 30", "/5 40"}, "A switch given more than once: /5 30 /5 40"},
        {{"/Zfirst", "/zsecond"}, "A switch given more than once: /Z /z"},
    };
}

// The job and settings files the refusals above name: a pipe, files in a folder everyone may write,
// and files of another user (nobody's: the tests run as root).
void MakeRefusedFiles(const std::string& work) {
    ASSERT_EQ(::mkfifo((work + "/fifo.INI").c_str(), 0600), 0);
    const std::string job = JobLine(1, work + "/a.pdf", work + "/out/a.jpg");
    WriteFile(work + "/open/job.zqw", job);
    WriteFile(work + "/open/settings.INI", "[frmMain]\r\n");
    ASSERT_EQ(::chmod((work + "/open").c_str(), 0777), 0);
    WriteFile(work + "/theirs.zqw", job);
    WriteFile(work + "/theirs.INI", "[frmMain]\r\n");
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const char* name : {"/theirs.zqw", "/theirs.INI"})
        ASSERT_EQ(::chown((work + name).c_str(), nobody->pw_uid, nobody->pw_gid), 0) << "the tests run as root";
}

// Inputs whose failures say their cause: a PDF with an open password and a job asking for -72 dpi.
void MakeFailingInputs(const std::string& work) {
    WriteFile(work + "/plain.pdf", pdfraster_testing::MakePdf(1));
    ASSERT_TRUE(pdfraster_testing::EncryptPdf(work + "/plain.pdf", work + "/locked.pdf", "secret", "owner"));
    WriteFile(work + "/dpi.zqw", "*^0^FALSE^75^-72^0^0^0^\t\t1\tC\t" + work + "/plain.pdf\t12\tPDF\t" + work +
                                     "/out/dpi.png\t8\tpng\t\t\r\n");
}
const std::vector<std::vector<std::string>> kFailingCommandLines = {
    {"/Slocked.pdf", "/Tout/locked.png"}, {"/Jdpi.zqw"}, {"/Splain.pdf"}};

// A switch value or job file the run cannot read refuses the command line (253 with /P), saying
// which and what it should be, instead of running on a default or converting nothing as a success.
TEST_F(Lomf, UnreadableSwitchValuesAndJobFilesAreRefused) {
    fs::copy_file(kPdf, work + "/a.pdf");
    MakeRefusedFiles(work);
    WriteFile(work + "/empty.zqw", "");
    WriteFile(work + "/junk.zqw", "nothing a job holds\r\nnor this\r\n");
    fs::copy_file(kPdf, work + "/document.zqw");
    for (const Refusal& c : Refusals(work)) {
        std::vector<std::string> args = kConvert;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(c.extra.front());
        const LomfRun run = Run(args);
        EXPECT_EQ(run.exitCode, 253) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Missing required or invalid command line argument(s)"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work + "/out")) << run.err;
        EXPECT_EQ(run.err.find("second"), std::string::npos) << "a password was shown: " << run.err;
    }
    for (const std::string job : {"empty.zqw", "junk.zqw", "document.zqw"}) {
        SCOPED_TRACE(job);
        const LomfRun run = Run({"/J" + job, "/L" + job + ".log", "/P"});
        EXPECT_EQ(run.exitCode, 253) << run.err;
        const std::string log = ReadFile(work + "/" + job + ".log");
        EXPECT_NE(log.find(": " + work + "/" + job + "\r\nMissing required or invalid command line argument(s)\r\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Conversion Successful"), std::string::npos) << log;
    }
    // What the values may be still runs.
    const LomfRun good = Run({"/Sa.pdf", "/Tout/a.png", "/F12", "/C8.0", "/M2", "/4 90", "/5 30", "/6 0", "/7 0",
                              "/8 0", "/1 2-1", "/V", "/v", "/P"});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(testsupport::FolderNames(work + "/out"), (std::vector<std::string>{"a-00001.png", "a-00002.png"}));
}

// A failure's text says what the run knows of its cause after the text itself, and names the
// input once.
TEST_F(Lomf, FailureTextsSayTheirCause) {
    MakeFailingInputs(work);
    const std::vector<std::string> said = {
        "Job # 1  Unable to open the input file. The PDF needs a password to be opened. - " + work + "/locked.pdf\n",
        "Job # 1  Unable to save output file. The resolution must be 1 dpi or more. - " + work + "/plain.pdf\n",
        "Output File\n\ndoes not exist.\nNo output was named: name it with /T, or save beside the input with /G.\n",
    };
    ASSERT_EQ(said.size(), kFailingCommandLines.size());
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    std::vector<Case> cases;
    for (std::size_t i = 0; i < said.size(); ++i) cases.push_back({kFailingCommandLines[i], said[i]});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.push_back("/P");
        const LomfRun run = Run(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// A log on a full disk opens but takes no line: the run says so on stderr, with the reason, and
// puts its lines there. Without a log, a failed file is told on stderr; the exit code is 252 with
// /P and, as without /P always, 0 otherwise.
TEST_F(Lomf, FailuresReachStderrWhenNoLogTakesThem) {
    WriteFile(work + "/garbage.pdf", "%PDF-1.4 nothing of a PDF follows");
    fs::copy_file(kPdf, work + "/good.pdf");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string onStderr;
    };
    const std::vector<Case> cases = {
        {{"/S" + work + "/garbage.pdf", "/T" + work + "/x.png", "/P"}, 252, "Job # 1  "},
        {{"/S" + work + "/garbage.pdf", "/T" + work + "/x.png"}, 0, " - " + work + "/garbage.pdf\n"},
        {{"/S" + work + "/good.pdf", "/T" + work + "/y.png", "/530", "/P"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.back() == "/P" ? " /P" : ""));
        const LomfRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.onStderr.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.onStderr), std::string::npos) << run.err;
        }
    }

    const std::string full = dir / "full";
    fs::create_directories(full);
    const testsupport::SmallFileSystem disk(full, "256k");
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here: " << disk.Why();
    WriteFile(full + "/run.log", "");
    testsupport::RunTool("cat /dev/zero > '" + full + "/filler' 2>/dev/null");
    const LomfRun run = Run({"/S" + work + "/garbage.pdf", "/T" + work + "/z.png", "/L" + full + "/run.log", "/P"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    EXPECT_NE(run.err.find("Unable to write the log file: " + full + "/run.log: No space left on device\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" - " + work + "/garbage.pdf\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Time to complete job: "), std::string::npos) << run.err;
}

// An image that does not fit on the disk fails with the system's reason after the failure's text,
// whichever way the image is written, and leaves no part of itself behind.
TEST_F(Lomf, AFullDiskSaysSoWhenAnImageCannotBeWritten) {
    const std::string full = dir / "full";
    fs::create_directories(full);
    const testsupport::SmallFileSystem disk(full, "256k");
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here: " << disk.Why();
    // Room for the output folder's check, not for a page.
    testsupport::RunTool("cat /dev/zero > '" + full + "/filler' 2>/dev/null; truncate -s -16K '" + full + "/filler'");
    const std::vector<std::vector<std::string>> outputs = {
        {"/T" + full + "/page.png"},          // encoded from the rendered page
        {"/T" + full + "/page.jpg"},          // written by the rasteriser
        {"/T" + full + "/pages.tif", "/81"},  // all pages in one file
        {"/T" + full + "/page.tif", "/80"},   // a file per page
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.front());
        std::vector<std::string> args = {"/S" + kPdf, "/5300", "/P"};
        args.insert(args.end(), output.begin(), output.end());
        const LomfRun run = Run(args);
        EXPECT_EQ(run.exitCode, 252) << run.err;
        EXPECT_NE(run.err.find("Unable to save output file. No space left on device. - " + kPdf + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(testsupport::FolderNames(full), std::vector<std::string>{"filler"});
    }

    // A disk full before the run is no folder that cannot be written: the run fails with the reason.
    testsupport::RunTool("cat /dev/zero > '" + full + "/rest' 2>/dev/null");
    const LomfRun run = Run({"/S" + kPdf, "/5300", "/P", "/T" + full + "/page.png"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    EXPECT_NE(run.err.find("Unable to save output file. No space left on device. - " + kPdf + "\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(testsupport::FolderNames(full), (std::vector<std::string>{"filler", "rest"}));
}

// Names come from whoever may put files in the input folder: a line break in one must not forge a
// line of the log (a passwd entry, a success), nor an escape sequence reach the terminal.
TEST_F(Lomf, ControlCharactersInNamesAreWrittenEscapedInTheLogAndOnStderr) {
    fs::create_directories(work + "/in");
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a\nevil::0:0:::\n.pdf", "a\\nevil::0:0:::\\n.pdf"},
        {"b\r\nConversion Successful\r\n.pdf", "b\\r\\nConversion Successful\\r\\n.pdf"},
        {"c\x1b]0;owned\x07.pdf", "c\\x1b]0;owned\\x07.pdf"},
    };
    for (const auto& [name, shown] : names) WriteFile(work + "/in/" + name, "%PDF-1.4 this is not a PDF");
    const LomfRun run = Run({"/S", "in/*.pdf", "/T", "out/*.jpg", "/5", "50", "/L", "run.log", "/V", "/P"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = ReadFile(work + "/run.log");
    for (const auto& [name, shown] : names) {
        EXPECT_NE(log.find(" - " + work + "/in/" + shown + "\r\n"), std::string::npos) << log;
        EXPECT_NE(run.err.find(" - " + work + "/in/" + shown + "\n"), std::string::npos) << run.err;
    }
    for (const std::string& text : {log, run.err}) {
        EXPECT_EQ(text.find("\nevil"), std::string::npos) << text;
        EXPECT_EQ(text.find("\nConversion Successful"), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    }

    // The refusal of a missing input names it the same way.
    const LomfRun refused =
        Run({"/S" + work + "/in/gone\nevil::0:0:::\n.pdf", "/T", "out/*.jpg", "/L", "refused.log", "/P"});
    EXPECT_EQ(refused.exitCode, 253) << refused.err;
    const std::string refusal = ReadFile(work + "/refused.log");
    EXPECT_NE(refusal.find("gone\\nevil::0:0:::\\n.pdf"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("\nevil"), std::string::npos) << refusal;
}

// /proc/self/cwd names the current folder by a link whose length the kernel does not tell: a long
// current folder is still reached through it, for the input and the output alike.
TEST_F(Lomf, ProcSelfCwdReachesALongCurrentFolder) {
    std::string deep = work;
    while (deep.size() < 335) deep += "/" + std::string(40, 'd');
    fs::create_directories(deep);
    fs::copy_file(kPdf, deep + "/a.pdf");
    const LomfRun run = testsupport::RunProgram(
        LOMF_PATH, {"/S/proc/self/cwd/a.pdf", "/T/proc/self/cwd/x.png", "/C8", "/5 30", "/P"}, home, deep);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsImage(deep + "/x-00001.png")) << run.err;
}

// Another user's link planted in a shared sticky folder (/tmp) at the name of the failures' job
// file must not make the run replace the file it names, as the kernel refuses a shell redirection
// through it; the run says it could not create the file.
TEST_F(Lomf, FailuresJobFileIsNotWrittenThroughAnotherUsersLinkInASharedFolder) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a link away";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user to give the link to";
    WriteFile(dir / "secret", "root only");
    ASSERT_EQ(::chmod((dir / "secret").c_str(), 0600), 0);
    const std::string shared = dir / "tmp";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_symlink(dir / "secret", shared + "/x-failed.zqw");
    ASSERT_EQ(::lchown((shared + "/x-failed.zqw").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    WriteFile(work + "/in/broken.pdf", "not a PDF at all");
    const LomfRun run =
        Run({"/S", "in/*.pdf", "/T", "out/*.jpg", "/L", "run.log", "/B" + shared + "/x-failed.zqw", "/P"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    EXPECT_EQ(ReadFile(dir / "secret"), "root only");
    EXPECT_TRUE(fs::is_symlink(shared + "/x-failed.zqw"));
    EXPECT_EQ(testsupport::FolderNames(shared), std::vector<std::string>{"x-failed.zqw"});
    EXPECT_NE(ReadFile(work + "/run.log").find("Unable to create file"), std::string::npos);
}

// A sub-folder the search cannot list is never dropped without a word, whether no access or no
// descriptor left keeps it closed: going on (the default) the files found are converted, the log
// names the folder and why, and the run counts as failed; stopping at the error, the row fails
// naming the folder.
TEST_F(Lomf, ASubFolderTheSearchCannotListIsNamedAndFailsTheRun) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to run as nobody and to lock a folder";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    dir.OpenToNobody();
    const std::string pdf = pdfraster_testing::MakePdf(1);
    constexpr int kDepth = 40;
    struct Case {
        const char* what;
        bool continueOnError;
        bool locked;  // else a chain of kDepth folders, searched with 40 descriptors at most
    } cases[] = {{"locked, going on", true, true},
                 {"locked, stopping", false, true},
                 {"descriptors, going on", true, false},
                 {"descriptors, stopping", false, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = dir / ("case" + std::to_string(++n));
        const std::string caseHome = root + "/home";
        const std::string caseWork = root + "/work";
        WriteFile(caseWork + "/in/top.pdf", pdf);
        WriteFile(caseWork + "/in/a/a1.pdf", pdf);
        std::string unlisted = caseWork + "/in/b";
        if (c.locked) {
            WriteFile(caseWork + "/in/b/b1.pdf", pdf);
        } else {
            std::string chain = caseWork + "/in/b";
            for (int level = 1; level <= kDepth; ++level) chain += "/l" + std::to_string(level);
            WriteFile(chain + "/deep.pdf", pdf);
        }
        WriteFile(
            testsupport::LomfSettingsFolder(caseHome) + "/Lomf_SearchHistory.INI",
            std::string("[frmMain]\r\nbContinueFileListingOnError=") + (c.continueOnError ? "TRUE" : "FALSE") + "\r\n");
        fs::create_directories(caseHome + "/run");
        if (c.locked) {
            for (const auto& entry : fs::recursive_directory_iterator(root))
                ASSERT_EQ(::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chown(root.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            fs::permissions(caseWork + "/in/b", fs::perms::none);
        }

        const std::vector<std::string> lomf = {LOMF_PATH, "/S", "in/*.pdf", "/T", "out/*.jpg",
                                               "/R",      "/L", "run.log",  "/P"};
        std::vector<std::string> args;
        std::string program;
        if (c.locked) {
            program = "/usr/bin/setpriv";
            args = {"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
                    "--clear-groups"};
        } else {
            program = "/usr/bin/prlimit";
            args = {"--nofile=40"};
        }
        args.insert(args.end(), lomf.begin(), lomf.end());
        const LomfRun run = testsupport::RunProgram(program, args, caseHome, caseWork);
        const std::string log = ReadFile(caseWork + "/run.log");
        EXPECT_EQ(run.exitCode, 252) << run.err << log;
        EXPECT_EQ(log.find("Conversion Successful"), std::string::npos) << log;
        if (!c.locked) {
            // The folder the descriptors ran out at: the deepest level the log names.
            const std::size_t at = log.find(caseWork + "/in/b/l");
            ASSERT_NE(at, std::string::npos) << log;
            unlisted = log.substr(at, log.find_first_of(":)", at) - at);
            EXPECT_GT(unlisted.size(), (caseWork + "/in/b").size()) << log;
        }
        const std::string cause = c.locked ? "Access Denied." : "Too many open files";
        if (c.continueOnError) {
            EXPECT_NE(log.find("Skipped: a folder that could not be searched: " + unlisted + ": " + cause),
                      std::string::npos)
                << log;
            EXPECT_TRUE(IsJpeg(caseWork + "/out/top.jpg"));
            EXPECT_TRUE(IsJpeg(caseWork + "/out/a/a1.jpg"));
        } else {
            EXPECT_NE(log.find("An error occured while searching for files: " +
                               std::string(c.locked ? "5 : " : "4 : ") + cause + " (" + unlisted + ")"),
                      std::string::npos)
                << log;
            EXPECT_FALSE(fs::exists(caseWork + "/out/top.jpg"));
        }
        if (c.locked) fs::permissions(caseWork + "/in/b", fs::perms(0755));
    }
}

// A German run says its refusals and failures in German, from the shipped file: a text it lacked
// would be logged in English and appended to the user's copy.
TEST_F(Lomf, AGermanRunFindsEveryTextInTheShippedFile) {
    ASSERT_EQ(Run({"/?"}).exitCode, 0);  // the first start copies the language files
    ASSERT_TRUE(platform::ini::WriteProfileString(Settings() + "/Lomf_SearchHistory.INI", "Language", "Language_Code",
                                                  "German"));
    const std::string copy = Settings() + "/Languages/German-'Loomfold'.txt";
    const std::string shipped = ReadFile(copy);
    ASSERT_FALSE(shipped.empty());

    fs::copy_file(kPdf, work + "/a.pdf");
    MakeRefusedFiles(work);
    WriteFile(work + "/empty.zqw", "");
    MakeFailingInputs(work);
    std::vector<std::vector<std::string>> commandLines = kFailingCommandLines;
    for (const Refusal& refusal : Refusals(work)) {
        commandLines.push_back(kConvert);
        commandLines.back().insert(commandLines.back().end(), refusal.extra.begin(), refusal.extra.end());
    }
    commandLines.push_back({"/Jempty.zqw"});
    // A PDF past the size given to MuPDF: its size and the bound in German, the whole text translated.
    WriteFile(work + "/big.pdf", "%PDF-1.4\n");
    ASSERT_EQ(::truncate((work + "/big.pdf").c_str(), off_t{8} << 30), 0);
    commandLines.push_back({"/Sbig.pdf", "/Tout/big.png"});
    // A found name that would read back as a pattern is left out of the failed tasks' job.
    WriteFile(work + "/in/br*ken.pdf", "not a PDF");
    commandLines.push_back({"/S", "in/*.pdf", "/T", "out/*.png", "/B", "failed.zqw"});
    std::string said;
    for (std::vector<std::string> args : commandLines) {
        args.push_back("/P");
        const LomfRun run = Run(args);
        EXPECT_NE(run.exitCode, 0) << run.err;
        said += run.err;
    }
    const std::string after = ReadFile(copy);
    EXPECT_EQ(after.substr(std::min(shipped.size(), after.size())), "") << "texts the German file lacks";
    for (const char* english :
         {"Unknown command line switch", "A switch given more than once", "Invalid value",
          "could have been written by another user", "copy it into a folder of your own", "Left out of the job file",
          "The PDF needs a password", "1 dpi or more", "a document may have here"}) {
        EXPECT_EQ(said.find(english), std::string::npos) << english << " in\n" << said;
    }
}

// The automation service on a private session bus that starts lomf from the build tree.
class AutomationService : public Lomf {
protected:
    LomfRun Call(const std::string& mode, const std::vector<std::string>& commands,
                 const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> args{mode};
        args.insert(args.end(), commands.begin(), commands.end());
        return testsupport::RunOnPrivateSessionBus(dir.path(), LOMF_TEST_SERVICES, LOMF_DBUS_CLIENT, args, home, work,
                                                   extraEnv);
    }
};

TEST_F(AutomationService, EmptyCommandIsRefusedWithOnErrorAndEndsWhenTheClientLeaves) {
    const LomfRun run = Call("call", {""});
    EXPECT_NE(run.out.find("result=-3\n"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("onerror=-3|Invalid or missing required command line argument(s)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("command=-Embedding\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ended=1"), std::string::npos) << run.out;
}

// The caller has no log to look into: OnError names the switch, as the command line's log does.
TEST_F(AutomationService, ARefusedCommandSaysWhichSwitchInOnError) {
    const LomfRun run = Call("call", {"/S" + work + "/a.pdf /T" + work + "/out/a.png /5150.5"});
    EXPECT_NE(run.out.find("result=-3\n"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("onerror=-3|Invalid or missing required command line argument(s): Invalid value of a "
                           "command line switch: /5150.5 (a resolution of 1 dpi or more)\n"),
              std::string::npos)
        << run.out;
}

TEST_F(AutomationService, EachCallStartsWithAnEmptyLogAndReleaseEndsTheService) {
    WriteFile(work + "/broken.pdf", "not a PDF");
    WriteFile(work + "/a.zqw", JobLine(1, work + "/broken.pdf", work + "/out/b.jpg") + "\t\t*\t\t\t\t\t\t\t\t\r\n");
    fs::create_directories(work + "/in");
    fs::copy_file(kPdf, work + "/in/p.pdf");
    const LomfRun run =
        Call("release", {"/J" + work + "/a.zqw /L" + work + "/run.log",
                         "/S" + work + "/in/*.pdf /T" + work + "/out/*.png /530 /L" + work + "/second.log"});
    // The job's failure reaches the client with its first failure line ...
    EXPECT_NE(run.out.find("result=-4\n"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("onerror=-4|Job # 1  "), std::string::npos) << run.out;
    EXPECT_NE(ReadFile(work + "/run.log").find("Job # 1  "), std::string::npos);
    // ... and is not reported again by the next call of the same service.
    EXPECT_NE(run.out.find("result=0\n"), std::string::npos) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '|'), 1) << run.out;
    const std::string second = ReadFile(work + "/second.log");
    EXPECT_NE(second.find("Conversion Successful"), std::string::npos) << second;
    EXPECT_EQ(second.find("Job #"), std::string::npos) << second;
    EXPECT_NE(run.out.find("ended=1"), std::string::npos) << run.out;
}

TEST_F(AutomationService, SettingsOfIStayForTheNextCall) {
    // The first call reads settings that skip pages already converted; the second call, without
    // /I, still skips: the page made beforehand stays as it was.
    WriteFile(work + "/skip.INI", "[frmMain]\r\nbSkipProcessedFiles=TRUE\r\n");
    fs::create_directories(work + "/in");
    fs::copy_file(kPdf, work + "/in/p.pdf");
    WriteFile(work + "/out/p-00001.png", "made before");
    const LomfRun run = Call("call", {"/S" + work + "/in/*.pdf /T" + work + "/first/*.png /530 /I" + work + "/skip.INI",
                                      "/S" + work + "/in/*.pdf /T" + work + "/out/*.png /530"});
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6) << run.out << run.err;  // two calls answered
    EXPECT_EQ(run.out.find("result=-"), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(ReadFile(work + "/out/p-00001.png") == "made before");
    EXPECT_TRUE(IsImage(work + "/out/p-00002.png"));
}

// The service runs with our rights, and a command text chooses what is read, written and launched:
// a call from another user on the same bus is refused and converts nothing.
TEST_F(AutomationService, ACallFromAnotherUserIsRefused) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can call as nobody";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    dir.OpenToNobody();
    fs::copy_file(kPdf, work + "/a.pdf");
    const LomfRun run = testsupport::RunOnPrivateSessionBus(
        dir.path(), LOMF_TEST_SERVICES, "/usr/bin/setpriv",
        {"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups",
         LOMF_DBUS_CLIENT, "each", "/S" + work + "/a.pdf /T" + work + "/out/a.png /530"},
        home, work);
    EXPECT_NE(run.out.find("error=org.freedesktop.DBus.Error.AccessDenied|Refused: the call comes from another user"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_FALSE(fs::exists(work + "/out")) << run.out;
}

TEST_F(AutomationService, AServiceNobodyCallsEndsAfterItsIdleTime) {
    // Activated by a ping alone: no caller ever called the class, so nothing would end it but time.
    const LomfRun run = Call("ping", {}, {"LOOMFOLD_AUTOMATION_IDLE_SECONDS=1"});
    EXPECT_NE(run.out.find("pid="), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("ended=1"), std::string::npos) << run.out << run.err;
}

TEST_F(AutomationService, EndsWhenItsBusEnds) {
    // The idle time is far beyond the client's minute of waiting: only the lost bus can end it.
    const LomfRun run = Call("endbus", {}, {"LOOMFOLD_AUTOMATION_IDLE_SECONDS=3600"});
    EXPECT_NE(run.out.find("pid="), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("ended=1"), std::string::npos) << run.out << run.err;
}

}  // namespace

// Files another local user leaves in a folder we convert with a mask: the attacker ("nobody")
// can only choose the names and contents of files in a shared folder. Whatever the names hold,
// each output stays in its output folder, each read stays on the file found, and each log line
// and job file row stays one line and one row.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/hostile/hostile_corpus.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LomfRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Writes bytes to path as nobody; false when the machine has no such user or we cannot become it.
bool PlantAsNobody(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    const int status = testsupport::RunAsNobody([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) return 1;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::fchmod(fd, mode);
        ::close(fd);
        return written ? 0 : 2;
    });
    return status == 0;
}

class ForeignFiles : public ::testing::Test {
protected:
    LomfRun Run(const std::vector<std::string>& args, int limitSeconds = 120) {
        return hostile::RunLomf(args, home, work, limitSeconds);
    }
    std::string Log(const std::string& name = "run.log") const { return ReadFile(work + "/" + name); }

    void SetUp() override {
        if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the attacker is played by nobody, which needs root";
        dir.OpenToNobody();
        fs::create_directories(home);
        fs::create_directories(work);
        fs::permissions(work, fs::perms(0755));
        // The shared folder, as /tmp is: everyone may add files, only the owner removes them.
        fs::create_directories(drop);
        fs::permissions(drop, fs::perms(01777));
    }

    // A file nobody leaves in the shared folder.
    void Plant(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(PlantAsNobody(drop + "/" + name, bytes)) << "nobody could not write " << name;
    }

    testsupport::TempFolder dir;
    std::string home = dir / "home";
    std::string work = dir / "work";
    std::string drop = dir / "work/drop";
};

// A "\" in a found name is a character of that name: each output made from it lies in the output
// folder (beside the input with /G) under the name as found, whatever the output naming, and the
// file read is the file found, never the one the name would reach were "\" a separator.
TEST_F(ForeignFiles, BackslashesInFoundNamesNeverLeaveTheFolder) {
    const std::string climb = "..\\..\\victim\\";
    WriteFile(work + "/victim/two.jpg", "ours");
    WriteFile(work + "/victim/two-00001.jpg", "ours");
    WriteFile(work + "/victim/two.tif", "ours");
    WriteFile(work + "/victim/two.txt", "ours");
    // A PDF only we may read, which the name "..\secret\only.pdf" in the drop folder would reach.
    WriteFile(work + "/secret/only.pdf", hostile::OnePage());
    Plant(climb + "two.pdf", hostile::EmptyPages(2));
    Plant("..\\secret\\only.pdf", "not a PDF");
    Plant(climb + "two.txt", "old words\r\n");
    WriteFile(work + "/special.zqw", "\tD          Find{{old}}Replace{{new}}\t1\tS56\t" + drop + "/*.txt\t1\tTXT\t" +
                                         work + "/text/*.txt\t1\tTXT\t\t\r\n\t\t*\t\t\t\t\t\t\t\t\r\n");
    fs::create_directories(work + "/text");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string folder;             // where the outputs must be
        std::vector<std::string> made;  // the names they must have there
    } cases[] = {
        {"pages",
         {"/S" + drop + "/*.pdf", "/T" + work + "/pages/*.jpg", "/C1"},
         work + "/pages",
         {climb + "two-00001.jpg", climb + "two-00002.jpg"}},
        {"multi-page tiff",
         {"/S" + drop + "/*.pdf", "/T" + work + "/tiff/*.tif", "/C3", "/81"},
         work + "/tiff",
         {climb + "two.tif"}},
        {"beside the input",
         {"/S" + drop + "/*.pdf", "/C1", "/G"},
         drop,
         {climb + "two-00001.jpg", climb + "two-00002.jpg"}},
        {"special process", {"/J" + work + "/special.zqw"}, work + "/text", {climb + "two.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        for (const char* more : {"/5", "20", "/L", "run.log", "/P"}) args.push_back(more);
        fs::remove(work + "/run.log");
        const LomfRun run = Run(args);
        const std::string log = Log();
        for (const std::string& name : c.made)
            EXPECT_TRUE(fs::is_regular_file(c.folder + "/" + name)) << name << "\n" << log;
        // Nothing outside: the victim's files are as they were, and nothing new appeared there.
        for (const std::string& name : testsupport::FolderNames(work + "/victim")) {
            EXPECT_EQ(ReadFile(work + "/victim/" + name), "ours") << name;
        }
        EXPECT_EQ(testsupport::FolderNames(work + "/victim").size(), 4u) << log;
        EXPECT_EQ(testsupport::FolderNames(work + "/secret"), std::vector<std::string>{"only.pdf"}) << log;
        EXPECT_EQ(testsupport::FolderNames(dir.path()), (std::vector<std::string>{"home", "work"}));
    }
    // The planted "PDF" is what was read: it failed, the PDF it would name was never converted.
    EXPECT_FALSE(fs::exists(work + "/pages/..\\secret\\only.jpg"));
    EXPECT_EQ(ReadFile(work + "/text/" + climb + "two.txt"), "new words\r\n");
}

// A name that fails to convert goes into the /B job of failed tasks, which a user runs again with
// /J. A TAB, CR or LF in it would make a row of its own there (here one that launches a program):
// the item is left out, with a log line saying so, and the job holds the rows the items made.
TEST_F(ForeignFiles, ANameNeverAddsARowToTheFailedTasksJob) {
    const std::string marker = work + "/launched";
    WriteFile(work + "/run.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
    fs::permissions(work + "/run.sh", fs::perms(0755));
    // Job files are written on Windows too: their "\" separates folders.
    std::string script = work + "/run.sh";
    std::replace(script.begin(), script.end(), '/', '\\');
    const std::string forged = "a\r\n\tT32 S1 W30\t9\tS60\t" + script + "\tb.pdf";
    Plant(forged, "not a PDF");
    Plant("plain.pdf", "not a PDF either");

    const LomfRun run = Run({"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/B" + work + "/failed.zqw",
                             "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = Log();
    const std::string job = ReadFile(work + "/failed.zqw");
    EXPECT_EQ(std::count(job.begin(), job.end(), '\n'), 1) << job;
    EXPECT_NE(job.find(drop + "/plain.pdf\t"), std::string::npos) << job;
    EXPECT_EQ(job.find("S60"), std::string::npos) << job;
    EXPECT_NE(log.find("Left out of the job file: a tab or a line break in the item would make cells and rows of "
                       "its own: " +
                       drop + "/a\\r\\n\\tT32 S1 W30\\t9\\tS60\\t"),
              std::string::npos)
        << log;

    const LomfRun again = Run({"/J" + work + "/failed.zqw", "/L", "again.log", "/P"});
    EXPECT_EQ(again.exitCode, 252) << again.err << Log("again.log");
    EXPECT_FALSE(fs::exists(marker)) << "a row the name made launched a program";
}

// A name holding line breaks and a terminal's escape sequence, in every text that names it (the
// failure rows, the load error, the /B note) goes to the log and to stderr as one line with its
// control characters written visibly: it forges no "Conversion Successful" line.
TEST_F(ForeignFiles, LogAndStderrLinesShowTheControlCharactersOfNames) {
    Plant("x\r\nConversion Successful\r\n\x1b[2J\tz.pdf", "not a PDF");
    // A log that cannot be written sends the lines to stderr.
    WriteFile(work + "/afile", "a file, not a folder");
    const std::string escaped = drop + "/x\\r\\nConversion Successful\\r\\n\\x1b[2J\\tz.pdf";
    const LomfRun logged = Run({"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/B" + work + "/failed.zqw",
                                "/L", "run.log", "/P"});
    const LomfRun shown = Run({"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/B" + work + "/failed.zqw",
                               "/L", "afile/x.log", "/P"});
    const std::string log = Log();
    struct Output {
        const char* what;
        std::string text;
        std::string lineEnd;
    } outputs[] = {{"log", log, "\r\n"}, {"stderr", shown.err, "\n"}};
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.what);
        EXPECT_EQ(output.text.find('\x1b'), std::string::npos) << output.text;
        EXPECT_NE(output.text.find(escaped), std::string::npos) << output.text;
        std::size_t lines = 0;
        for (std::size_t start = 0; start < output.text.size(); ++lines) {
            std::size_t end = output.text.find(output.lineEnd, start);
            if (end == std::string::npos) end = output.text.size();
            const std::string line = output.text.substr(start, end - start);
            EXPECT_NE(line, "Conversion Successful") << output.text;
            // Only the line ends break lines: no bare CR or LF inside a line.
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
            start = end + output.lineEnd.size();
        }
        EXPECT_GE(lines, 2u);
    }
    EXPECT_EQ(logged.exitCode, 252);
    EXPECT_EQ(shown.exitCode, 252);
}

// A job file nobody made ready for us in the shared folder, open to all (0666), is not taken over:
// /B fails with a text and the file stays theirs, so no row they add later runs with our /J. Our
// own file there is replaced and gets a new file's bits, not the 0666 it had.
TEST_F(ForeignFiles, TheFailedTasksJobNeverTakesOverAnotherUsersFile) {
    Plant("bad.pdf", "not a PDF");
    ASSERT_TRUE(PlantAsNobody(drop + "/y-failed.zqw", "theirs", 0666));
    WriteFile(drop + "/our-failed.zqw", "ours");
    fs::permissions(drop + "/our-failed.zqw", fs::perms(0666));
    const mode_t umask = ::umask(0);
    ::umask(umask);
    for (const char* name : {"y-failed.zqw", "our-failed.zqw"}) {
        SCOPED_TRACE(name);
        const std::string job = drop + "/" + name;
        fs::remove(work + "/run.log");
        const LomfRun run =
            Run({"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/B" + job, "/L", "run.log", "/P"});
        EXPECT_EQ(run.exitCode, 252) << run.err;
        const bool theirs = std::string(name) == "y-failed.zqw";
        EXPECT_EQ(Log().find("Unable to create file.") != std::string::npos, theirs) << Log();
        EXPECT_EQ(ReadFile(job) == "theirs", theirs);
        struct stat st {};
        ASSERT_EQ(::stat(job.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, theirs ? 0666u : 0666u & ~umask);
        EXPECT_EQ(st.st_uid == 0, !theirs);
    }
}

// A link another user plants in the shared folder, to a file only we may read, is not followed
// by the mask (as the kernel's fs.protected_symlinks would refuse it, whatever it says here): its
// pages never land in an output. Our own link there is followed.
TEST_F(ForeignFiles, AMaskFollowsNoLinkAnotherUserPlantedInASharedFolder) {
    WriteFile(work + "/secret/only.pdf", hostile::OnePage());
    fs::permissions(work + "/secret/only.pdf", fs::perms(0600));
    WriteFile(work + "/in/good.pdf", hostile::OnePage());
    const std::string secret = work + "/secret/only.pdf";
    const std::string stolen = drop + "/stolen.pdf";
    ASSERT_EQ(testsupport::RunAsNobody([&] { return ::symlink(secret.c_str(), stolen.c_str()) == 0 ? 0 : 1; }), 0);
    fs::create_symlink(work + "/in/good.pdf", drop + "/mine.pdf");
    const LomfRun run =
        Run({"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/5", "20", "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err << Log();
    EXPECT_EQ(testsupport::FolderNames(work + "/out"), std::vector<std::string>{"mine.jpg"}) << Log();
    EXPECT_EQ(Log().find("stolen"), std::string::npos) << Log();
}

}  // namespace

// Files another local user leaves in a folder we convert with a mask: the attacker ("nobody")
// can only choose the names and contents of files in a shared folder. Whatever the names hold,
// each output stays in its output folder, each read stays on the file found, and each log line
// and job file row stays one line and one row.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/file_search.h"
#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/job_files.h"
#include "platform/fileio/fileio.h"
#include "platform/pdfraster/pdfraster.h"
#include "platform/fileio/held_folder.h"
#include "testsupport/swapped_folder.h"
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

// A kernel setting for the life of the object, put back as it was at its end. Machines differ
// in fs.protected_symlinks and fs.protected_hardlinks; what the program does must not.
class KernelSetting {
public:
    // The setting is the whole machine's, and CTest runs these tests in parallel processes: one
    // test putting the old value back in the middle of another's change would fail the other. A
    // lock held for the change's whole life lets one test at a time change it.
    KernelSetting(const std::string& name, const std::string& value)
        : path_("/proc/sys/fs/" + name),
          lock_(::open("/run/loomfold-tests-kernel-setting.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
        old_ = ReadFile(path_);
        if (old_.empty()) return;
        std::ofstream(path_) << value;
        set_ = ReadFile(path_) == value + "\n";
    }
    ~KernelSetting() {
        if (!old_.empty()) std::ofstream(path_) << old_;
        if (lock_ >= 0) ::close(lock_);
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
    bool IsSet() const { return set_; }

private:
    std::string path_;
    int lock_;
    std::string old_;
    bool set_ = false;
};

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
    EXPECT_NE(log.find(foundation::EscapeControlCharacters(jobs::LeftOutOfJobFileText(drop + "/" + forged))),
              std::string::npos)
        << log;

    const LomfRun again = Run({"/J" + work + "/failed.zqw", "/L", "again.log", "/P"});
    EXPECT_EQ(again.exitCode, 252) << again.err << Log("again.log");
    EXPECT_FALSE(fs::exists(marker)) << "a row the name made launched a program";
}

// A "\" in a failing name would be read back from the /B job as a folder separator: the job would
// name a file of ours that no item named, and /J would convert it and replace its output. Such a
// row is left out of the job with a log line, so running the job again touches nothing of ours.
TEST_F(ForeignFiles, AFoundNameWithABackslashNeverNamesAnotherFileInTheFailedTasksJob) {
    WriteFile(work + "/victim/v.pdf", hostile::OnePage());
    WriteFile(work + "/victim/v.jpg", "ours");
    const std::string climb = "..\\victim\\v.pdf";
    Plant(climb, "not a PDF");
    Plant("plain.pdf", "not a PDF either");
    const LomfRun run = Run({"/S" + drop + "/*.pdf", "/C1", "/G", "/B" + work + "/failed.zqw", "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string job = ReadFile(work + "/failed.zqw");
    EXPECT_EQ(job.find('\\'), std::string::npos) << job;
    EXPECT_NE(job.find(drop + "/plain.pdf\t"), std::string::npos) << job;
    EXPECT_NE(Log().find(foundation::EscapeControlCharacters(jobs::LeftOutOfJobFileText(drop + "/" + climb))),
              std::string::npos)
        << Log();
    Run({"/J" + work + "/failed.zqw", "/L", "again.log", "/P"});
    EXPECT_EQ(ReadFile(work + "/victim/v.jpg"), "ours") << Log("again.log");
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
    // It is named once, by the line telling it was skipped: no failure row reads it.
    const std::string log = Log();
    const std::string skipped = "Skipped: a link another user may have left below a shared folder: " + stolen;
    EXPECT_NE(log.find(skipped), std::string::npos) << log;
    EXPECT_EQ(log.find("stolen", log.find(skipped) + skipped.size()), std::string::npos) << log;
    EXPECT_EQ(log.find("stolen"), log.find(skipped) + skipped.size() - std::string("stolen.pdf").size()) << log;
}

// Another user makes a folder of their own in the shared one and fills it with links: to a PDF
// only we may read and to a folder of ours. A mask with sub-folders follows none of them (a log
// line says so), and no output is written through their folder link, whichever switch names it.
TEST_F(ForeignFiles, LinksInAFolderAnotherUserMadeInTheSharedOneAreNotFollowed) {
    const std::string secret = work + "/secret";
    WriteFile(secret + "/private.pdf", hostile::OnePage());
    WriteFile(secret + "/private.jpg", "ours");
    fs::permissions(secret, fs::perms(0700));
    WriteFile(work + "/in/good.pdf", hostile::OnePage());
    const std::string mine = drop + "/mine";
    ASSERT_EQ(testsupport::RunAsNobody([&] {
                  const bool made = ::mkdir(mine.c_str(), 0755) == 0 &&
                                    ::symlink((secret + "/private.pdf").c_str(), (mine + "/report.pdf").c_str()) == 0 &&
                                    ::symlink(secret.c_str(), (mine + "/dir").c_str()) == 0;
                  return made ? 0 : 1;
              }),
              0);
    Plant("mine/theirs.pdf", hostile::OnePage());
    // Our own link there is ours to follow.
    fs::create_symlink(work + "/in/good.pdf", drop + "/ours.pdf");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string folder;             // where the outputs go
        std::vector<std::string> made;  // the outputs of the files that may be read
    } cases[] = {
        {"into a folder of outputs",
         {"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/R"},
         work + "/out",
         {"mine/theirs.jpg", "ours.jpg"}},
        {"beside the inputs", {"/S" + drop + "/*.pdf", "/C1", "/G", "/R"}, drop, {"mine/theirs.jpg", "ours.jpg"}},
        {"through their folder link", {"/S" + work + "/in/*.pdf", "/T" + mine + "/dir/*.jpg", "/C1"}, mine, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        for (const char* more : {"/5", "20", "/L", "run.log", "/P"}) args.push_back(more);
        fs::remove(work + "/run.log");
        Run(args);
        const std::string log = Log();
        for (const std::string& name : c.made) EXPECT_TRUE(fs::is_regular_file(c.folder + "/" + name)) << name << log;
        EXPECT_EQ(testsupport::FolderNames(secret), (std::vector<std::string>{"private.jpg", "private.pdf"})) << log;
        EXPECT_EQ(ReadFile(secret + "/private.jpg"), "ours");
        for (const std::string& folder : {work + "/out", work + "/out/mine", mine, drop})
            for (const std::string& name : testsupport::FolderNames(folder))
                EXPECT_TRUE(name == "report.pdf" || name.find("report") == std::string::npos)
                    << folder << "/" << name << "\n"
                    << log;
        if (c.made.empty()) continue;
        for (const std::string& link : {mine + "/report.pdf", mine + "/dir"})
            EXPECT_NE(log.find("Skipped: a link another user may have left below a shared folder: " + link),
                      std::string::npos)
                << log;
    }
}

// With fs.protected_hardlinks off, another user may give a file of ours a second name in the shared
// folder: a PDF only we may read, and a log of ours where our /L names a log in the shared folder.
// Below a shared folder such a file is neither converted (a log line says why) nor appended to.
TEST_F(ForeignFiles, FilesWithASecondNameInTheSharedFolderAreNeitherReadNorWritten) {
    const std::string secret = work + "/secret";
    WriteFile(secret + "/private.pdf", hostile::OnePage());
    WriteFile(secret + "/our.log", "ours\r\n");
    fs::permissions(secret + "/private.pdf", fs::perms(0600));
    fs::permissions(secret + "/our.log", fs::perms(0600));
    {
        const KernelSetting hardLinks("protected_hardlinks", "0");
        if (!hardLinks.IsSet()) GTEST_SKIP() << "fs.protected_hardlinks cannot be turned off here";
        ASSERT_EQ(testsupport::RunAsNobody([&] {
                      const bool made = ::link((secret + "/private.pdf").c_str(), (drop + "/h.pdf").c_str()) == 0 &&
                                        ::mkdir((drop + "/logs").c_str(), 0755) == 0 &&
                                        ::link((secret + "/our.log").c_str(), (drop + "/logs/run.log").c_str()) == 0;
                      return made ? 0 : 1;
                  }),
                  0);
    }
    Plant("theirs.pdf", hostile::OnePage());
    const std::vector<std::string> convert{"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/5", "20"};
    std::vector<std::string> args = convert;
    for (const char* more : {"/L", "run.log", "/P"}) args.push_back(more);
    Run(args);
    const std::string log = Log();
    EXPECT_EQ(testsupport::FolderNames(work + "/out"), std::vector<std::string>{"theirs.jpg"}) << log;
    EXPECT_NE(log.find("Skipped: a file below a shared folder with more than one name (another user may have given "
                       "a file of ours that name): " +
                       drop + "/h.pdf"),
              std::string::npos)
        << log;

    args = convert;
    for (const std::string& more : {"/L" + drop + "/logs/run.log", std::string("/P")}) args.push_back(more);
    const LomfRun logged = Run(args);
    EXPECT_EQ(ReadFile(secret + "/our.log"), "ours\r\n") << logged.err;
    // The refusal says it is ours and why: no "Permission denied" that reads like the system's.
    const std::string ours = "refused: a file with more than one name below a folder others can write";
    EXPECT_NE(logged.err.find(ours), std::string::npos) << logged.err;
    EXPECT_EQ(logged.err.find(std::strerror(EACCES)), std::string::npos) << logged.err;

    // An output whose name another user gave to a file of ours is refused the same way.
    WriteFile(secret + "/our.jpg", "ours");
    {
        const KernelSetting hardLinks("protected_hardlinks", "0");
        ASSERT_EQ(testsupport::RunAsNobody([&] {
                      return ::link((secret + "/our.jpg").c_str(), (drop + "/logs/theirs.jpg").c_str()) == 0 ? 0 : 1;
                  }),
                  0);
    }
    args = {"/S" + drop + "/theirs*.pdf", "/T" + drop + "/logs/*.jpg", "/C1", "/L", "out.log", "/P"};
    Run(args);
    EXPECT_EQ(ReadFile(secret + "/our.jpg"), "ours");
    EXPECT_NE(Log("out.log").find(ours), std::string::npos) << Log("out.log");
    EXPECT_EQ(Log("out.log").find(std::strerror(EACCES)), std::string::npos) << Log("out.log");
}

// The lines telling which files the listing skipped reach the run's log whoever names the input:
// the command line's own item (/S) or a row of a job (/J), for another user's link and for a
// second name alike.
TEST_F(ForeignFiles, EverySkippedFileIsNamedInTheLogOfAJobRunToo) {
    const std::string secret = work + "/secret";
    WriteFile(secret + "/only.pdf", hostile::OnePage());
    WriteFile(secret + "/named.pdf", hostile::OnePage());
    fs::permissions(secret, fs::perms(0700));
    {
        const KernelSetting hardLinks("protected_hardlinks", "0");
        if (!hardLinks.IsSet()) GTEST_SKIP() << "fs.protected_hardlinks cannot be turned off here";
        ASSERT_EQ(::chmod(secret.c_str(), 0755), 0);
        ASSERT_EQ(testsupport::RunAsNobody([&] {
                      const bool made = ::symlink((secret + "/only.pdf").c_str(), (drop + "/link.pdf").c_str()) == 0 &&
                                        ::link((secret + "/named.pdf").c_str(), (drop + "/hard.pdf").c_str()) == 0;
                      return made ? 0 : 1;
                  }),
                  0);
        ASSERT_EQ(::chmod(secret.c_str(), 0700), 0);
    }
    Plant("theirs.pdf", hostile::OnePage());
    WriteFile(work + "/job.zqw", "*^0^FALSE^75^20^0^0^0^\t\t1\tC\t" + drop + "/*.pdf\t12\tX\t" + work +
                                     "/out/*.jpg\t1\tX\t\t\r\n\t\t*\t\t\t\t\t\t\t\t\r\n");
    const std::string lines[] = {
        "Skipped: a link another user may have left below a shared folder: " + drop + "/link.pdf",
        "Skipped: a file below a shared folder with more than one name (another user may have given a file of ours "
        "that name): " +
            drop + "/hard.pdf",
    };
    const std::vector<std::string> runs[] = {
        {"/S" + drop + "/*.pdf", "/T" + work + "/out/*.jpg", "/C1", "/L", "single.log", "/P"},
        {"/J" + work + "/job.zqw", "/L", "job.log", "/P"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front());
        const std::string name = args.front().starts_with("/J") ? "job.log" : "single.log";
        const LomfRun run = Run(args);
        const std::string log = Log(name);
        for (const std::string& line : lines) EXPECT_NE(log.find(line), std::string::npos) << log << run.err;
        EXPECT_EQ(testsupport::FolderNames(work + "/out"), std::vector<std::string>{"theirs.jpg"}) << log;
    }
}

// A file another user swaps after the listing, for a link to a file of ours or for another file,
// is not the file listed: neither our own opens nor MuPDF's open it.
TEST_F(ForeignFiles, AFileSwappedAfterTheListingIsNotOpened) {
    const KernelSetting symlinks("protected_symlinks", "0");
    if (!symlinks.IsSet()) GTEST_SKIP() << "fs.protected_symlinks cannot be turned off here";
    const std::string secret = work + "/secret/private.pdf";
    WriteFile(secret, hostile::OnePage());
    fs::permissions(secret, fs::perms(0600));
    for (const char* name : {"kept.pdf", "linked.pdf", "other.pdf"}) Plant(name, hostile::OnePage());
    Plant("spare.pdf.new", hostile::OnePage());
    // The run the listing belongs to.
    const platform::fileio::ListedFileRecord run;
    foundation::CFileSearch search;
    ASSERT_EQ(search.BuildFileList(drop + "/*.pdf", false, false), 0);
    ASSERT_EQ(search.TotalFound(), 3);
    ASSERT_EQ(testsupport::RunAsNobody([&] {
                  const std::string linked = drop + "/linked.pdf";
                  const bool swapped = ::unlink(linked.c_str()) == 0 &&
                                       ::symlink(secret.c_str(), linked.c_str()) == 0 &&
                                       ::rename((drop + "/spare.pdf.new").c_str(), (drop + "/other.pdf").c_str()) == 0;
                  return swapped ? 0 : 1;
              }),
              0);
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"kept.pdf", 0}, {"linked.pdf", ELOOP}, {"other.pdf", ESTALE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = drop + "/" + c.name;
        platform::fileio::UniqueFd fd;
        EXPECT_EQ(platform::fileio::OpenRegularFile(path, fd), c.error);
        std::int32_t handle = 0;
        const std::int32_t opened = platform::pdfraster::pdf_open_file(path, "", "", handle);
        EXPECT_EQ(opened == 0, c.error == 0) << opened;
        if (opened == 0) platform::pdfraster::pdf_close_file(handle);
    }
}

// Another user's folder in the shared one is swapped for their link to a private folder of ours
// (holding a document of the same name): between the search's check of the start folder and its
// opening, between the listing of its parent and the opening of a sub-folder, or after the listing.
// Whatever the input's type, nothing of ours is listed, and every open the converters make (MuPDF's
// for a PDF, the office's for a document or a text file) reads their file or nothing.
TEST_F(ForeignFiles, AFolderSwappedForALinkWhileListedListsAndOpensNothingOfOurs) {
    const KernelSetting symlinks("protected_symlinks", "0");
    if (!symlinks.IsSet()) GTEST_SKIP() << "fs.protected_symlinks cannot be turned off here";
    enum class When { StartFolderOpened, SubFolderOpened, AfterListing };
    const struct {
        const char* when;
        When at;
    } moments[] = {{"start folder, between check and open", When::StartFolderOpened},
                   {"/R sub-folder, between listing and open", When::SubFolderOpened},
                   {"after the listing", When::AfterListing}};
    const struct {
        const char* extension;
        bool traced;  // opened as the office's loads open it; else as MuPDF's
    } types[] = {{"pdf", false}, {"docx", true}, {"txt", true}};
    int row = 0;
    for (const auto& moment : moments) {
        for (const auto& type : types) {
            SCOPED_TRACE(std::string(moment.when) + ", " + type.extension);
            const std::string root = dir / ("swap" + std::to_string(row++));
            fs::create_directories(root);
            fs::permissions(root, fs::perms(0755));
            const std::string name = std::string("report.") + type.extension;
            const std::string ours = "our private " + name;
            testsupport::FolderSwappedForALink swapped;
            ASSERT_TRUE(swapped.Make(root, name, "their " + name, ours));
            const std::string theirs = root + "/shared/theirs/";
            const platform::fileio::ListedFileRecord run;
            bool swappedNow = false;
            if (moment.at != When::AfterListing) {
                foundation::SetBeforeOpeningFolder([&](const std::string& folder) {
                    if (folder == theirs && !swappedNow) swappedNow = swapped.Swap();
                });
            }
            foundation::CFileSearch search;
            const std::string mask = moment.at == When::SubFolderOpened ? root + "/shared/*." + type.extension
                                                                        : theirs + "*." + type.extension;
            search.BuildFileList(mask, moment.at == When::SubFolderOpened, true);
            foundation::SetBeforeOpeningFolder({});
            if (moment.at == When::AfterListing) swappedNow = swapped.Swap();
            EXPECT_TRUE(swappedNow);
            struct stat private_ {};
            ASSERT_EQ(::stat((root + "/private/" + name).c_str(), &private_), 0);
            for (const foundation::CFile& file : search.Files()) {
                SCOPED_TRACE(file.Filename);
                // Listed after the swap: by now the name may lead anywhere.
                struct stat listed {};
                if (moment.at != When::AfterListing && ::stat(file.Filename.c_str(), &listed) == 0) {
                    EXPECT_FALSE(listed.st_dev == private_.st_dev && listed.st_ino == private_.st_ino);
                }
                std::string read;
                if (type.traced) {
                    platform::fileio::TracedFile opened;
                    if (platform::fileio::OpenTracedFile(file.Filename, opened) == 0)
                        read = ReadFile("/proc/self/fd/" + std::to_string(opened.fd.Get()));
                } else {
                    platform::fileio::UniqueFd opened;
                    if (platform::fileio::OpenRegularFile(file.Filename, opened) == 0)
                        read = ReadFile("/proc/self/fd/" + std::to_string(opened.Get()));
                }
                EXPECT_NE(read, ours);
            }
        }
    }
}

// After the input was read, another user swaps the folder it lies in for their link to a private
// folder of ours holding a file of the same name, or leaves in the move-to folder (one others may
// write) a link of the input's name to the input itself. "Delete the original" and "Move the
// original" then touch nothing but the file read: our file keeps its bytes, mode and place, and
// the refusal is said.
TEST_F(ForeignFiles, TheOriginalIsDeletedOrMovedOnlyAsTheFileRead) {
    const KernelSetting symlinks("protected_symlinks", "0");
    if (!symlinks.IsSet()) GTEST_SKIP() << "fs.protected_symlinks cannot be turned off here";
    enum class Step { Delete, Move };
    enum class Attack { FolderSwapped, LinkInMoveToFolder };
    const struct {
        const char* name;
        Step step;
        Attack attack;
    } cases[] = {{"delete, folder swapped", Step::Delete, Attack::FolderSwapped},
                 {"move, folder swapped", Step::Move, Attack::FolderSwapped},
                 {"move, link in the move-to folder", Step::Move, Attack::LinkInMoveToFolder}};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = dir / ("original" + std::to_string(row++));
        fs::create_directories(root);
        fs::permissions(root, fs::perms(0755));
        const std::string moveTo = root + "/team";
        fs::create_directories(moveTo);
        fs::permissions(moveTo, fs::perms(0777));
        testsupport::FolderSwappedForALink swapped;
        std::string input;
        std::string sentinel;
        if (c.attack == Attack::FolderSwapped) {
            ASSERT_TRUE(swapped.Make(root, "doc00.docx", "their document", "our document"));
            input = swapped.Document();
            sentinel = root + "/private/doc00.docx";
        } else {
            fs::create_directories(root + "/in");
            input = root + "/in/letter.docx";
            WriteFile(input, "our document");
            sentinel = input;
        }
        fs::permissions(sentinel, fs::perms(0600));
        const platform::fileio::ListedFileRecord run;
        foundation::CFileSearch search;
        ASSERT_EQ(search.BuildFileList(input, false, false), 0);
        ASSERT_EQ(search.TotalFound(), 1);
        platform::fileio::TracedFile read;
        ASSERT_EQ(platform::fileio::OpenTracedFile(input, read), 0);
        read.fd.Reset();
        if (c.attack == Attack::FolderSwapped) {
            ASSERT_TRUE(swapped.Swap());
        } else {
            ASSERT_EQ(testsupport::RunAsNobody(
                          [&] { return ::symlink(input.c_str(), (moveTo + "/letter.docx").c_str()) == 0 ? 0 : 1; }),
                      0);
        }
        int error = 0;
        if (c.step == Step::Delete) {
            error = foundation::KillOriginalFile(foundation::ExactPath(input), [] {});
        } else {
            EXPECT_FALSE(
                foundation::MoveFileToFolder(foundation::ExactPath(input), foundation::ExactPath(moveTo), &error));
        }
        EXPECT_NE(error, 0);
        EXPECT_EQ(ReadFile(sentinel), "our document");
        struct stat st {};
        EXPECT_EQ(::lstat(sentinel.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_FALSE(fs::exists(moveTo + "/doc00.docx"));
        if (c.attack == Attack::FolderSwapped) {
            EXPECT_EQ(error, ESTALE);
        }
    }
}

}  // namespace

namespace {

// Another user leaves, in a folder of his, a program as the input of a search and replace (the find
// text absent, so its bytes pass unchanged) and, at the output's name, a read-only file of his that
// runs with its owner's rights (set-user-ID 4555, set-group-ID 2555) or his link to one (6555).
// Root's row never makes his program run as root: each output is a file of ours with a new file's
// mode, no set-id bit, no mode read through his link; the file his link named keeps its mode.
TEST_F(ForeignFiles, ASearchAndReplaceOutputNeverTakesASetIdModeFromWhatItReplaces) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string his = work + "/his";
    fs::create_directories(his);
    ASSERT_EQ(::chown(his.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    fs::permissions(his, fs::perms(0755));
    const std::string program = "#!/bin/sh\nid\n";
    ASSERT_TRUE(PlantAsNobody(his + "/program.txt", program, 0755));
    ASSERT_TRUE(PlantAsNobody(his + "/setuid.txt", "his", 04555));
    ASSERT_TRUE(PlantAsNobody(his + "/setgid.txt", "his", 02555));
    ASSERT_TRUE(PlantAsNobody(his + "/runs-as-him", "his", 06555));
    ASSERT_EQ(testsupport::RunAsNobody([&] {
                  return ::symlink((his + "/runs-as-him").c_str(), (his + "/linked.txt").c_str()) == 0 ? 0 : 1;
              }),
              0);
    struct stat planted {};
    ASSERT_EQ(::stat((his + "/setuid.txt").c_str(), &planted), 0);
    ASSERT_EQ(planted.st_mode & 07777, 04555u);
    const std::vector<std::string> outputs{"setuid.txt", "setgid.txt", "linked.txt"};
    std::string job;
    for (const std::string& name : outputs) {
        job += "\tD          Find{{absent}}Replace{{else}}\t1\tS56\t" + his + "/program.txt\t1\tTXT\t" + his + "/" +
               name + "\t1\tTXT\t\t\r\n";
    }
    WriteFile(work + "/replace.zqw", job + "\t\t*\t\t\t\t\t\t\t\t\r\n");

    Run({"/J" + work + "/replace.zqw", "/5", "20", "/L", "run.log", "/P"});

    const std::string log = Log();
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::lstat((his + "/" + name).c_str(), &st), 0) << log;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << log;
        EXPECT_EQ(st.st_uid, 0u) << log;
        EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u) << std::oct << st.st_mode << "\n" << log;
        EXPECT_EQ(ReadFile(his + "/" + name), program);
    }
    struct stat named {};
    ASSERT_EQ(::stat((his + "/runs-as-him").c_str(), &named), 0);
    EXPECT_EQ(named.st_mode & 07777, 06555u);
    EXPECT_EQ(named.st_uid, nobody->pw_uid);
    EXPECT_EQ(ReadFile(his + "/runs-as-him"), "his");
}

}  // namespace

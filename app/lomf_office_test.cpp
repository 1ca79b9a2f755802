// lomf on documents the office renders: the demo documents as a user gets them at the first start,
// converted by a single command line and by the demo conversion jobs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/lomf_runner.h"
#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

bool IsImage(const std::string& path, const std::string& magic) { return ReadFile(path).rfind(magic, 0) == 0; }

TEST(LomfOffice, WordDocumentsByMaskBecomeJpegPages) {
    testsupport::TempFolder dir;
    const std::string work = dir / "work";
    fs::create_directories(work + "/in");
    fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx", work + "/in/Letter.docx");
    fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx", work + "/in/Second.docx");
    const auto run = testsupport::RunProgram(
        LOMF_PATH, {"/S", "in/*.docx", "/T", "out/*.jpg", "/C", "1", "/L", "run.log", "/P"}, dir / "home", work);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsImage(work + "/out/Letter.jpg", "\xff\xd8\xff"));
    EXPECT_TRUE(IsImage(work + "/out/Second.jpg", "\xff\xd8\xff"));
    const std::string log = ReadFile(work + "/run.log");
    EXPECT_NE(log.find("\r\nConversion Successful\r\nTime to complete job: "), std::string::npos) << log;
    // No temporary PDF is left beside the images.
    EXPECT_EQ(testsupport::FolderNames(work + "/out"), (std::vector<std::string>{"Letter.jpg", "Second.jpg"}));
}

// Target names up to the file system's limit on a name (255 bytes) convert: the temporary PDF's
// name gives way, never the user's, also where its cut falls inside a character.
TEST(LomfOffice, DocumentsConvertToTargetNamesUpToTheLimitOfAName) {
    testsupport::TempFolder dir;
    const std::string work = dir / "work";
    fs::create_directories(work + "/in");
    std::string accented;
    for (int i = 0; i < 124; ++i) accented += "\xC3\xA9";
    // "p" + the input's name + ".jpg": 247 and 255 bytes.
    const std::vector<std::string> names = {std::string(242, 'n'), accented + "nn"};
    for (const std::string& name : names)
        fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx", work + "/in/" + name + ".docx");
    const auto run = testsupport::RunProgram(LOMF_PATH, {"/S", "in/*.docx", "/T", "out/p*.jpg", "/L", "run.log", "/P"},
                                             dir / "home", work);
    EXPECT_EQ(run.exitCode, 0) << run.err << ReadFile(work + "/run.log");
    for (const std::string& name : names) {
        EXPECT_TRUE(IsImage(work + "/out/p" + name + ".jpg", "\xff\xd8\xff")) << name.size() + 5;
    }
    EXPECT_EQ(testsupport::FolderNames(work + "/out").size(), 2u);
}

// A file of /proc, of a process that may end while it is read.
std::string ReadProcFile(const fs::path& path) {
    try {
        return ReadFile(path);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<pid_t> ProcessIds() {
    std::vector<pid_t> ids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) ids.push_back(std::stoi(name));
    }
    return ids;
}

pid_t ParentOf(pid_t pid) {
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// The pipes of the offices that the lomf with process id pid runs: each office runs below it and
// names its pipe on its command line.
std::vector<std::string> OfficePipesOf(pid_t pid) {
    std::vector<std::string> pipes;
    const std::string accept = "--accept=pipe,name=";
    for (const pid_t process : ProcessIds()) {
        pid_t above = ParentOf(process);
        for (int depth = 0; depth < 8 && above > 1 && above != pid; ++depth) above = ParentOf(above);
        if (above != pid) continue;
        const std::string commandLine = ReadProcFile("/proc/" + std::to_string(process) + "/cmdline");
        const std::size_t at = commandLine.find(accept);
        if (at == std::string::npos) continue;
        const std::size_t from = at + accept.size();
        pipes.push_back(commandLine.substr(from, commandLine.find_first_of(";,", from) - from));
    }
    return pipes;
}

// The pipe sockets in /tmp and in the private /tmp folders of the offices of a lomf run with home, and
// the processes that still carry one of the pipes' names.
std::vector<std::string> TracesOf(const std::vector<std::string>& pipes, const std::string& home) {
    std::vector<std::string> traces;
    const auto named = [&](const std::string& text) {
        for (const std::string& pipe : pipes)
            if (!pipe.empty() && text.find(pipe) != std::string::npos) return true;
        return false;
    };
    // The system's /tmp, and each office's private one beside its profile.
    std::vector<std::string> folders = {"/tmp"};
    // The runner gives the lomf it starts the cache of its own home, not the test's.
    const std::string profiles = home + "/.cache/loomfold/office-profile";
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(profiles, none))
        if (entry.path().extension() == ".tmp") folders.push_back(entry.path());
    for (const std::string& folder : folders) {
        std::error_code unreadable;
        for (const auto& entry : fs::directory_iterator(folder, unreadable))
            if (named(entry.path().filename())) traces.push_back(entry.path());
    }
    for (const pid_t process : ProcessIds()) {
        if (named(ReadProcFile("/proc/" + std::to_string(process) + "/cmdline")))
            traces.push_back("/proc/" + std::to_string(process));
    }
    return traces;
}

TEST(LomfOffice, ASignalEndsTheOfficeAndLeavesNoStagingOrPipe) {
    testsupport::TempFolder dir;
    const std::string work = dir / "work";
    const std::string temp = dir / "tmp";
    fs::create_directories(work + "/in");
    fs::create_directories(temp);
    for (int i = 0; i < 20; ++i) {
        fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx",
                      work + "/in/Letter" + std::to_string(i) + ".docx");
    }
    auto started = testsupport::StartProgramInBackground(
        LOMF_PATH, {"/S", "in/*.docx", "/T", "out/*.jpg", "/C", "1", "/P"}, dir / "home", work, {"TMPDIR=" + temp});
    ASSERT_GT(started.pid, 0);
    const pid_t lomf = started.pid;
    // The office listens on its pipe, has rendered a document and the next is on its way through
    // the staging folder.
    bool busy = false;
    std::vector<std::string> pipes;
    for (int i = 0; i < 2400 && !busy; ++i) {
        bool hidden = false;
        bool rendered = false;
        if (fs::exists(work + "/out")) {
            for (const std::string& name : testsupport::FolderNames(work + "/out")) {
                hidden = hidden || name[0] == '.';
                rendered = rendered || name[0] != '.';
            }
        }
        bool listening = false;
        if (hidden && rendered) {
            pipes = OfficePipesOf(lomf);
            for (const std::string& trace : TracesOf(pipes, dir / "home"))
                listening = listening || trace.rfind("/proc/", 0) != 0;
        }
        busy = hidden && rendered && listening;
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(busy);
    ::kill(lomf, SIGINT);
    const auto run = testsupport::FinishProgram(started);
    EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.err;
    for (const std::string& name : testsupport::FolderNames(work + "/out")) {
        EXPECT_NE(name[0], '.') << name;
        EXPECT_TRUE(IsImage(work + "/out/" + name, "\xff\xd8\xff")) << name;
    }
    // Our own scratch folders are gone (the office's own scratch files are its business).
    for (const std::string& name : testsupport::FolderNames(temp)) EXPECT_NE(name.rfind(".loomfold", 0), 0u) << name;
    // The office is killed at once; give the kernel a moment to tear it down.
    for (int i = 0; i < 100 && !TracesOf(pipes, dir / "home").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(TracesOf(pipes, dir / "home").empty());
}

// A run a signal ends after its first document never touches the failed tasks' job (/B): what the
// ending refused is no failure, so an earlier job keeps its bytes and none is made, with one office
// or with a second rendering ahead.
TEST(LomfEnding, AnInterruptedRunLeavesTheFailedTasksJobAlone) {
    for (const bool existing : {true, false}) {
        for (const char* offices : {"1", "2"}) {
            SCOPED_TRACE(std::string(existing ? "an earlier job, " : "no earlier job, ") + offices + " offices");
            testsupport::TempFolder dir;
            const std::string work = dir / "work";
            fs::create_directories(work + "/in");
            for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
                fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx",
                              work + "/in/" + name + ".docx");
            const std::string job = work + "/failed.zqw";
            const std::string before =
                "*^0^FALSE^75^72^0^0^0^\t\t1\tC\t/earlier/x.pdf\t12\tPDF\t/earlier/x.jpg\t1\tjpg"
                "\t\t\r\n";
            if (existing) testsupport::WriteFile(job, before);
            const auto run = testsupport::RunProgram(
                LOMF_ENDING_PROBE,
                {work + "/out", "/S", "in/*.docx", "/T", "out/*.jpg", "/L", "run.log", "/B" + job, "/P"}, dir / "home",
                work, {std::string("LOOMFOLD_OFFICE_PROCESSES=") + offices});
            EXPECT_TRUE(fs::exists(work + "/out/a.jpg")) << run.err << ReadFile(work + "/run.log");
            if (existing) {
                EXPECT_EQ(ReadFile(job), before);
            } else {
                EXPECT_FALSE(fs::exists(job)) << ReadFile(job).size() << " bytes";
            }
            EXPECT_TRUE(ReadFile(work + "/run.log").ends_with("The run was interrupted\r\n"))
                << ReadFile(work + "/run.log");
        }
    }
}

TEST(LomfOffice, TheWordMethodConvertsThroughTheHiddenWordControl) {
    testsupport::TempFolder dir;
    const std::string work = dir / "work";
    fs::create_directories(work + "/in");
    fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx", work + "/in/Letter.docx");
    const auto run = testsupport::RunProgram(
        LOMF_PATH, {"/S", "in/Letter.docx", "/T", "out/Letter.jpg", "/C", "1", "/M", "1", "/L", "run.log", "/P"},
        dir / "home", work);
    EXPECT_EQ(run.exitCode, 0) << run.err << ReadFile(work + "/run.log");
    EXPECT_TRUE(IsImage(work + "/out/Letter.jpg", "\xff\xd8\xff"));
    EXPECT_EQ(testsupport::FolderNames(work + "/out"), (std::vector<std::string>{"Letter.jpg"}));
}

// Calls in a row, each from a client that leaves the bus before the next one calls, each rendering
// a document: the service a client leaves ends, and stops its offices while the next call is sent.
// Every call is answered.
TEST(LomfOffice, AutomationCallsInARowFromClientsThatLeaveAreAllAnswered) {
    testsupport::TempFolder dir;
    const std::string work = dir / "work";
    fs::create_directories(work + "/in");
    fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx", work + "/in/Letter.docx");
    constexpr int kCalls = 3;
    std::vector<std::string> args{"each"};
    for (int i = 1; i <= kCalls; ++i)
        args.push_back("/S" + work + "/in/Letter.docx /T" + work + "/out" + std::to_string(i) + "/Letter.jpg");
    const auto run =
        testsupport::RunOnPrivateSessionBus(dir.path(), LOMF_TEST_SERVICES, LOMF_DBUS_CLIENT, args, dir / "home", work);
    EXPECT_EQ(run.out.find("error="), std::string::npos) << run.out << run.err;
    for (int i = 1; i <= kCalls; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsImage(work + "/out" + std::to_string(i) + "/Letter.jpg", "\xff\xd8\xff"));
    }
}

TEST(LomfOffice, DemoJobsRunOnTheDemoFoldersOfAFirstStart) {
    testsupport::TempFolder dir;
    const std::string home = dir / "home";
    const std::string jobs = testsupport::LomfSettingsFolder(home) + "/Demo Conversion Jobs/";
    // The first start copies the demo folders; the jobs name them through %APPDATA%.
    for (const char* job : {"Documents to Images.ZQW", "Special Processes.ZQW"}) {
        const auto run = testsupport::RunProgram(LOMF_PATH, {"/J" + jobs + job, "/L" + dir.path() + "/demo.log", "/P"},
                                                 home, dir.path());
        EXPECT_EQ(run.exitCode, 0) << job << "\n" << run.err << ReadFile(dir / "demo.log");
    }
    const std::string out = home + "/Loomfold Demo Output/";
    struct Expected {
        const char* name;
        const char* magic;
    } images[] = {
        {"Letter.jpg", "\xff\xd8\xff"},  {"Report-00001.png", "\x89PNG"},
        {"Report-00002.png", "\x89PNG"}, {"Notes.tif", "II*"},
        {"Brochure.bmp", "BM"},          {"Readme.gif", "GIF8"},
        {"Greetings.png", "\x89PNG"},    {"Price List-00001.jpg", "\xff\xd8\xff"},
        {"Letter.png", "\x89PNG"},
    };
    for (const Expected& e : images) EXPECT_TRUE(IsImage(out + e.name, e.magic)) << e.name;
    EXPECT_EQ(ReadFile(out + "Guests.txt"), "Guests\r\nAnna\r\nBruno\r\nCarla\r\n");
    EXPECT_NE(ReadFile(out + "Meeting.txt").find("on Tuesday."), std::string::npos);
    EXPECT_NE(ReadFile(out + "Shopping list.txt").find("Honey"), std::string::npos);
}

}  // namespace

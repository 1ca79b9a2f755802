// lomf on documents the office renders: the demo documents as a user gets them at the first start,
// converted by a single command line and by the demo conversion jobs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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

// The office processes and pipe sockets of the lomf with process id pid: its pipes carry its id.
std::vector<std::string> OfficeTracesOf(pid_t pid) {
    const std::string mark = "loomfold_office_" + std::to_string(pid) + "_";
    std::vector<std::string> traces;
    for (const auto& entry : fs::directory_iterator("/tmp")) {
        if (entry.path().filename().string().find(mark) != std::string::npos) traces.push_back(entry.path());
    }
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string commandLine = ReadFile(entry.path() / "cmdline");
        if (commandLine.find(mark) != std::string::npos) traces.push_back(entry.path());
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
        for (const std::string& trace : OfficeTracesOf(lomf)) listening = listening || trace.rfind("/tmp/", 0) == 0;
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
    for (int i = 0; i < 100 && !OfficeTracesOf(lomf).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(OfficeTracesOf(lomf).empty());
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

// lomf on documents the office renders: the demo documents as a user gets them at the first start,
// converted by a single command line and by the demo conversion jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

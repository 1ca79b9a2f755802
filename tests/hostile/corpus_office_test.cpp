// The hostile documents the office renders, through lomf, and the office's own faults: killed while
// it converts one document of a job, or stopped so it never answers. Each failure stays with its
// own document; every other document of the run converts with a fresh office.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/run_loop.h"
#include "jobs/job_grid.h"
#include "platform/office/office.h"
#include "testsupport/run_fixture.h"
#include "tests/hostile/hostile_corpus.h"
#include "tests/hostile/office_faults.h"
#include "tests/hostile/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LomfRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string JobRow(int n, const std::string& input, int inputType, const std::string& output, int outputType) {
    return "*^0^FALSE^75^30^0^0^0^\t\t" + std::to_string(n) + "\tC\t" + input + "\t" + std::to_string(inputType) +
           "\tX\t" + output + "\t" + std::to_string(outputType) + "\tX\t\t\r\n";
}
const std::string kJobEnd = "\t\t*\t\t\t\t\t\t\t\t\r\n";

bool LooksLike(int type, const std::string& bytes) {
    switch (type) {
        case 1:
            return bytes.rfind("\xff\xd8\xff", 0) == 0 && bytes.size() > 4 &&
                   bytes.substr(bytes.size() - 2) == "\xff\xd9";
        case 3: return bytes.rfind(std::string("II*\0", 4), 0) == 0 || bytes.rfind(std::string("MM\0*", 4), 0) == 0;
        case 12:
            return bytes.rfind("%PDF", 0) == 0 &&
                   bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != std::string::npos;
        default: return false;
    }
}
const char* Ext(int type) { return type == 1 ? "jpg" : type == 3 ? "tif" : "pdf"; }

// A document made of the corpus's own parts, not the demo's.
std::string MakeDocx(const std::string& path, const std::string& body = hostile::kDocxBody) {
    fs::create_directories(fs::path(path).parent_path());
    auto entries = hostile::DocxFrame();
    entries.push_back({"word/document.xml", body});
    EXPECT_TRUE(hostile::WriteZip(path, entries));
    return path;
}

class HostileOffice : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(work + "/in");
    }
    testsupport::TempFolder dir;
    std::string home = dir / "home";
    std::string work = dir / "work";
};

TEST_F(HostileOffice, HostileDocumentsFailAloneAndTheGoodOnesConvert) {
    const std::string in = work + "/in/";
    struct Input {
        std::string name;
        int type;
        int target;
        bool good;      // must convert
        bool mustFail;  // must fail with a text
    };
    std::vector<Input> inputs = {
        {"good.docx", 13, 1, true, false},   {"made.docx", 13, 3, true, false},
        {"good.rtf", 5, 12, true, false},    {"not-a-zip.docx", 13, 1, false, true},
        {"bomb.docx", 13, 12, false, false}, {"cut-xml.docx", 13, 3, false, false},
        {"garbage.doc", 9, 1, false, false}, {"garbage.rtf", 5, 12, false, false},
        {"nested.html", 4, 1, false, false}, {"odd-utf16.txt", 6, 3, false, false},
    };
    fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx", in + "good.docx");
    MakeDocx(in + "made.docx");
    WriteFile(in + "good.rtf", "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}}\\f0 Good rich text\\par}");
    WriteFile(in + "not-a-zip.docx", "PK this is not a zip archive at all" + hostile::Junk(2000));
    // word/document.xml expands to 1.1 GB of zero bytes.
    auto bomb = hostile::DocxFrame();
    bomb.push_back({"word/document.xml", std::string(1 << 20, '\0'), 1100});
    ASSERT_TRUE(hostile::WriteZip(in + "bomb.docx", bomb));
    ASSERT_LT(fs::file_size(in + "bomb.docx"), 2u << 20);
    MakeDocx(in + "cut-xml.docx", hostile::kDocxBody.substr(0, hostile::kDocxBody.size() / 2));
    // An OLE compound-file header, then junk.
    std::string doc("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    doc += std::string(16, '\0') + std::string("\x3E\x00\x03\x00\xFE\xFF\x09\x00\x06\x00", 10) + std::string(486, '\0');
    WriteFile(in + "garbage.doc", doc + hostile::Junk(60000, 7));
    WriteFile(in + "garbage.rtf",
              "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}}\\f0 Start " + hostile::Junk(60000, 9));
    std::string nested = "<!DOCTYPE html><html><body>";
    for (int i = 0; i < 100000; ++i) nested += "<div>";
    nested += "deep";
    for (int i = 0; i < 100000; ++i) nested += "</div>";
    WriteFile(in + "nested.html", nested + "</body></html>");
    WriteFile(in + "odd-utf16.txt", std::string("\xff\xfeO\0d\0d\0\r\0\n\0!", 13));

    std::string job;
    int n = 0;
    for (const Input& input : inputs) {
        job += JobRow(++n, in + input.name, input.type,
                      work + "/out/" + fs::path(input.name).stem().string() + "." + Ext(input.target), input.target);
    }
    WriteFile(work + "/hostile.zqw", job + kJobEnd);
    const auto before = hostile::Snapshot(work + "/in");
    const LomfRun run = hostile::RunLomf({"/J", "hostile.zqw", "/L", "run.log", "/P"}, home, work, 400);
    ASSERT_NE(run.exitCode, 137) << "lomf did not end within its time";
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = ReadFile(work + "/run.log");
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string target = work + "/out/" + fs::path(input.name).stem().string() + "." + Ext(input.target);
        const bool failed = hostile::HasFailureWithText(log, in + input.name);
        const bool made = fs::exists(target);
        if (input.good) {
            EXPECT_TRUE(made && !failed) << log;
        }
        if (input.mustFail) {
            EXPECT_TRUE(failed) << log;
        }
        EXPECT_NE(failed, made) << log;
        if (made) {
            EXPECT_TRUE(LooksLike(input.target, ReadFile(target)));
        }
    }
    // Nothing but targets in the output folder: no temporary PDF stayed behind.
    for (const std::string& name : testsupport::FolderNames(work + "/out")) {
        EXPECT_TRUE(name.find("tmp") == std::string::npos && name.find('~') == std::string::npos) << name;
    }
    EXPECT_EQ(hostile::Snapshot(work + "/in"), before);
}

// A full disk fails an image the office renders as it fails one the rasteriser writes: one text,
// the image's failure and the system's reason, never the name of a file of ours.
TEST_F(HostileOffice, AFullDiskIsToldAlikeWhicheverStepWritesTheImage) {
    const std::string full = work + "/full";
    fs::create_directories(full);
    const testsupport::SmallFileSystem disk(full, "256k");
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here: " << disk.Why();
    // Room for the output folder's check, not for a page nor for the PDF an image is made from.
    testsupport::RunTool("cat /dev/zero > '" + full + "/filler' 2>/dev/null; truncate -s -16K '" + full + "/filler'");
    const std::string document = work + "/in/letter.docx";
    fs::copy_file(std::string(LOOMFOLD_DATA_DIR) + "/Demo Data/Letter.docx", document);
    const std::string pdf = work + "/in/page.pdf";
    WriteFile(pdf, hostile::OnePage("[0 0 2000 2000]"));
    for (const std::string& input : {document, pdf}) {
        SCOPED_TRACE(input);
        const std::string log = fs::path(input).stem().string() + ".log";
        const LomfRun run =
            hostile::RunLomf({"/S" + input, "/T" + full + "/image.png", "/5300", "/L", log, "/P"}, home, work, 300);
        EXPECT_EQ(run.exitCode, 252) << run.err;
        const std::string text = ReadFile(work + "/" + log);
        EXPECT_NE(text.find("  Unable to save output file. No space left on device. - " + input + "\r\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find(".tmppp123"), std::string::npos) << text;
        EXPECT_EQ(testsupport::FolderNames(full), std::vector<std::string>{"filler"});
    }
}

TEST_F(HostileOffice, OfficeKilledOnTheThirdOfTenDocumentsFailsOnlyThatOne) {
    std::string job;
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "d" + std::to_string(n);
        MakeDocx(work + "/in/" + name + ".docx");
        job += JobRow(n, work + "/in/" + name + ".docx", 13, work + "/out/" + name + ".jpg", 1);
    }
    WriteFile(work + "/ten.zqw", job + kJobEnd);
    hostile::OfficeStriker striker(home, work + "/in/d3.docx", SIGKILL);
    const LomfRun run = hostile::RunLomf({"/J", "ten.zqw", "/L", "run.log", "/P"}, home, work, 300);
    striker.Stop();
    ASSERT_GT(striker.Struck(), 0) << "the office never opened the third document";
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = ReadFile(work + "/run.log");
    EXPECT_TRUE(hostile::HasFailureWithText(log, work + "/in/d3.docx")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '#'), 1) << log;  // one failure row alone
    for (int n = 1; n <= 10; ++n) {
        if (n != 3) {
            EXPECT_TRUE(LooksLike(1, ReadFile(work + "/out/d" + std::to_string(n) + ".jpg"))) << n;
        }
    }
    EXPECT_FALSE(fs::exists(work + "/out/d3.jpg"));
    EXPECT_EQ(testsupport::FolderNames(work + "/in").size(), 10u);
}

// Run in this process, where the office's call time-out can be set low: a stopped office would
// otherwise hold the run for the two minutes a slow document may need.
class HungOffice : public ::testing::Test, public testsupport::RunFixture {
protected:
    testsupport::TempFolder dir;
};

TEST_F(HungOffice, StoppedOfficeFailsItsDocumentAfterTheTimeOutAndTheRestConvert) {
    platform::office::Office& office = platform::office::SharedOffice();
    const auto previous = office.CallTimeout();
    office.SetCallTimeout(std::chrono::seconds(10));
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "h" + std::to_string(n);
        MakeDocx(dir / ("in/" + name + ".docx"));
        AddRow(testsupport::ConversionItem(dir / ("in/" + name + ".docx"), 13, dir / ("out/" + name + ".pdf"), 12));
    }
    hostile::OfficeStriker striker("", dir / "in/h2.docx", SIGSTOP);
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    striker.Stop();
    office.SetCallTimeout(previous);
    ASSERT_GT(striker.Struck(), 0) << "the office never opened the second document";
    EXPECT_EQ(Marks(), "+-++");
    ASSERT_EQ(LogRows(), 1);
    // Readable words before the office's text, not a key run into it.
    EXPECT_NE(LogCell(1, jobs::LogColumnMessage)
                  .find("Could not open the file: The office did not answer within 10 seconds (time-out)"),
              std::string::npos)
        << LogCell(1, jobs::LogColumnMessage);
    for (const char* name : {"h1", "h3", "h4"})
        EXPECT_TRUE(LooksLike(12, ReadFile(dir / ("out/" + std::string(name) + ".pdf")))) << name;
    EXPECT_FALSE(fs::exists(dir / "out/h2.pdf"));
    // The stopped office was ended, not left behind stopped.
    const std::string stat = hostile::ReadProcFile("/proc/" + std::to_string(striker.Struck()) + "/stat");
    EXPECT_EQ(stat.find(") T "), std::string::npos) << stat;
}

// A document past what lomf reads into its own memory (a web page, on both paths) or gives MuPDF
// (a PDF) fails alone, its text naming its size, and the other files of the mask convert. Both are
// sparse files of 8 GiB: a few kilobytes on disk.
TEST_F(HostileOffice, DocumentsPastTheSizeBoundFailAloneNamingTheirSize) {
    const std::string in = work + "/in/";
    const off_t big = off_t{8} << 30;
    const auto sparse = [&](const std::string& path, const std::string& head) {
        WriteFile(path, head);
        ASSERT_EQ(::truncate(path.c_str(), big), 0);
    };
    sparse(in + "big.html", "<html><body><p>big</p>");
    sparse(in + "big.pdf", "%PDF-1.4\n");
    WriteFile(in + "good.html", "<html><body><p>Good page</p></body></html>");
    WriteFile(in + "good.pdf", hostile::OnePage());
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* bad;
        const char* good;
    } runs[] = {
        {"web page, main path", {"/S", "in/*.html", "/T", "main/*.pdf", "/C", "12"}, "big.html", "main/good.pdf"},
        {"web page, Word path",
         {"/S", "in/*.html", "/T", "word/*.pdf", "/C", "12", "/M", "1"},
         "big.html",
         "word/good.pdf"},
        {"PDF", {"/S", "in/*.pdf", "/T", "pdf/*.jpg", "/C", "1"}, "big.pdf", "pdf/good.jpg"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> args = r.args;
        const std::string logName = std::string(r.name).substr(0, 3) + std::to_string(&r - runs) + ".log";
        args.insert(args.end(), {"/L", logName, "/P"});
        const LomfRun run = hostile::RunLomf(args, home, work, 300);
        ASSERT_NE(run.exitCode, 137) << "lomf did not end within its time";
        EXPECT_EQ(run.exitCode, 252) << run.err;
        const std::string log = ReadFile(work + "/" + logName);
        const std::vector<std::string> failures = hostile::FailureRows(log, in + r.bad);
        ASSERT_EQ(failures.size(), 1u) << log;
        EXPECT_NE(failures[0].find("8 GiB (8589934592 bytes)"), std::string::npos) << failures[0];
        EXPECT_TRUE(fs::exists(work + "/" + r.good)) << log;
        EXPECT_TRUE(hostile::FailureRows(log, in + "good" + fs::path(r.bad).extension().string()).empty()) << log;
    }
}

}  // namespace

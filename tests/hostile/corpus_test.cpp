// The hostile corpus through lomf, for everything that needs no office: broken and oversized PDFs,
// awkward file names, a mask over a FIFO and a symlink loop, and job, settings and language files
// full of junk. Each run must end, say what failed in its log, convert every good file beside the
// bad ones, and leave the inputs as they were.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/hostile/hostile_corpus.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LomfRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string JobRow(int n, const std::string& action, const std::string& input, int inputType, const std::string& output,
                   int outputType, const std::string& options = "*^0^FALSE^75^20^0^0^0^",
                   const std::string& param = "") {
    return options + "\t" + param + "\t" + std::to_string(n) + "\t" + action + "\t" + input + "\t" +
           std::to_string(inputType) + "\tX\t" + output + "\t" + std::to_string(outputType) + "\tX\t\t\r\n";
}
const std::string kJobEnd = "\t\t*\t\t\t\t\t\t\t\t\r\n";

// A whole file of the type: what a half-written one lacks.
bool Complete(const std::string& path) {
    const std::string bytes = ReadFile(path);
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".jpg")
        return bytes.rfind("\xff\xd8\xff", 0) == 0 && bytes.size() > 4 && bytes.substr(bytes.size() - 2) == "\xff\xd9";
    if (ext == ".png") return bytes.rfind("\x89PNG", 0) == 0 && bytes.find("IEND") != std::string::npos;
    if (ext == ".tif")
        return bytes.rfind(std::string("II*\0", 4), 0) == 0 || bytes.rfind(std::string("MM\0*", 4), 0) == 0;
    if (ext == ".pdf")
        return bytes.rfind("%PDF", 0) == 0 &&
               bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != std::string::npos;
    return !bytes.empty();
}

// The outputs made from the input named stem: "stem.ext" or "stem-00001.ext".
std::vector<std::string> OutputsOf(const std::string& folder, const std::string& stem) {
    std::vector<std::string> found;
    if (!fs::is_directory(folder)) return found;
    for (const std::string& name : testsupport::FolderNames(folder)) {
        const std::string base = fs::path(name).stem().string();
        if (base == stem || (base.rfind(stem + "-", 0) == 0 && base.size() == stem.size() + 6))
            found.push_back(folder + "/" + name);
    }
    return found;
}

std::size_t OutputsCount(const std::string& folder) {
    return fs::is_directory(folder) ? testsupport::FolderNames(folder).size() : 0;
}

class HostileCorpus : public ::testing::Test {
protected:
    LomfRun Run(const std::vector<std::string>& args, int limitSeconds = 120) {
        return hostile::RunLomf(args, home, work, limitSeconds);
    }
    std::string Settings() const { return testsupport::LomfSettingsFolder(home); }
    std::string Log(const std::string& name = "run.log") const { return ReadFile(work + "/" + name); }

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(work + "/in");
        WriteFile(work + "/in/good.pdf", hostile::OnePage());
    }

    testsupport::TempFolder dir;
    std::string home = dir / "home";
    std::string work = dir / "work";
};

TEST_F(HostileCorpus, BrokenPdfsFailOneByOneWhileTheGoodOneConvertsToEveryType) {
    const auto corpus = hostile::PdfCorpus();
    for (const auto& file : corpus) WriteFile(work + "/in/" + file.name, file.bytes);
    const auto before = hostile::Snapshot(work + "/in");
    struct Target {
        const char* type;
        const char* ext;
    } targets[] = {{"1", "jpg"}, {"3", "tif"}, {"8", "png"}};
    for (const Target& target : targets) {
        SCOPED_TRACE(target.ext);
        const std::string out = work + "/out-" + target.ext;
        const LomfRun run = Run(
            {"/S", "in/*.pdf", "/T" + out + "/*." + target.ext, "/C", target.type, "/5", "20", "/L", "run.log", "/P"});
        EXPECT_EQ(run.exitCode, 252) << run.err;
        const std::string log = Log();
        EXPECT_FALSE(OutputsOf(out, "good").empty()) << log;
        for (const auto& file : corpus) {
            const std::string input = work + "/in/" + file.name;
            const bool failed = hostile::HasFailureWithText(log, input);
            const auto made = OutputsOf(out, fs::path(file.name).stem().string());
            if (file.mustFail) {
                EXPECT_TRUE(failed) << file.name << "\n" << log;
            }
            // Either it failed with a text and left nothing under its name, or it was read after all.
            EXPECT_NE(failed, !made.empty()) << file.name << "\n" << log;
        }
        for (const std::string& name : testsupport::FolderNames(out)) EXPECT_TRUE(Complete(out + "/" + name)) << name;
    }
    EXPECT_EQ(hostile::Snapshot(work + "/in"), before);
}

TEST_F(HostileCorpus, TenThousandEmptyPagesConvert) {
    WriteFile(work + "/in/many.pdf", hostile::EmptyPages(10000));
    const LomfRun tiff =
        Run({"/S", "in/many.pdf", "/T", "tif/many.tif", "/C", "3", "/5", "5", "/8", "1", "/L", "run.log", "/P"}, 300);
    EXPECT_EQ(tiff.exitCode, 0) << tiff.err << Log();
    EXPECT_TRUE(Complete(work + "/tif/many.tif"));
}

TEST_F(HostileCorpus, PageOfTwoHundredInchesAtFullResolutionEndsWithAResult) {
    WriteFile(work + "/in/huge.pdf", hostile::OnePage("[0 0 14400 14400]"));
    const LomfRun run = Run({"/S", "in/huge.pdf", "/T", "out/huge.jpg", "/L", "run.log", "/P"});
    ASSERT_NE(run.exitCode, 137) << "no result within the time";
    const bool failed = hostile::HasFailureWithText(Log(), work + "/in/huge.pdf");
    const auto made = OutputsOf(work + "/out", "huge");
    EXPECT_EQ(run.exitCode, failed ? 252 : 0) << Log();
    EXPECT_NE(failed, !made.empty()) << Log();
    for (const std::string& file : made) EXPECT_TRUE(Complete(file)) << file;
}

TEST_F(HostileCorpus, AwkwardFileNamesConvertAndKeepTheirNames) {
    const std::vector<std::string> stems = {"with spaces", "quote\"double", "quote'single",
                                            "-leading",    "new\nline",     "bytes\xff\xfe"};
    for (const std::string& stem : stems) WriteFile(work + "/in/" + stem + ".pdf", hostile::OnePage());
    const LomfRun run = Run({"/S", "in/*.pdf", "/T", "out/*.png", "/5", "20", "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 0) << run.err << Log();
    for (const std::string& stem : stems) EXPECT_EQ(OutputsOf(work + "/out", stem).size(), 1u) << stem << "\n" << Log();

    // A single input whose name starts with "-" and holds a blank.
    const LomfRun single = Run({"/S", "in/-leading.pdf", "/T", "one/-x y.jpg", "/5", "20", "/L", "one.log", "/P"});
    EXPECT_EQ(single.exitCode, 0) << single.err << Log("one.log");
    EXPECT_EQ(OutputsOf(work + "/one", "-x y").size(), 1u) << Log("one.log");
}

TEST_F(HostileCorpus, LogThatCannotBeWrittenSendsTheFailuresToStderr) {
    WriteFile(work + "/in/broken.pdf", "not a PDF");
    WriteFile(work + "/afile", "a file, not a folder");
    const LomfRun run = Run({"/S", "in/*.pdf", "/T", "out/*.jpg", "/5", "20", "/L", "afile/run.log", "/P"});
    EXPECT_EQ(run.exitCode, 252);
    EXPECT_NE(run.err.find("afile/run.log"), std::string::npos) << run.err;
    EXPECT_TRUE(hostile::HasFailureWithText(run.err, work + "/in/broken.pdf")) << run.err;
    EXPECT_FALSE(OutputsOf(work + "/out", "good").empty());
}

TEST_F(HostileCorpus, MaskOverAFifoAndSymlinkLoopsEnds) {
    ASSERT_EQ(::mkfifo((work + "/in/fifo.pdf").c_str(), 0600), 0);
    fs::create_symlink("loop.pdf", work + "/in/loop.pdf");
    fs::create_directories(work + "/in/sub");
    fs::create_directory_symlink("..", work + "/in/sub/up");
    WriteFile(work + "/in/sub/deep.pdf", hostile::OnePage());
    const LomfRun run = Run({"/S", "in/*.pdf", "/T", "out/*.jpg", "/R", "/5", "20", "/L", "run.log", "/P"}, 60);
    ASSERT_NE(run.exitCode, 137) << "lomf hung on a FIFO or a symlink loop";
    const std::string log = Log();
    EXPECT_FALSE(OutputsOf(work + "/out", "good").empty()) << log;
    EXPECT_FALSE(OutputsOf(work + "/out/sub", "deep").empty()) << log;
    // The FIFO and the looping link are no documents: each either is passed over or fails with a text.
    for (const char* name : {"fifo", "loop"}) {
        EXPECT_TRUE(OutputsOf(work + "/out", name).empty()) << name;
        const std::string input = work + "/in/" + name + ".pdf";
        EXPECT_TRUE(hostile::FailureRows(log, input).empty() || hostile::HasFailureWithText(log, input)) << log;
    }
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 252) << run.exitCode;
    EXPECT_TRUE(fs::is_fifo(work + "/in/fifo.pdf"));
    EXPECT_TRUE(fs::is_symlink(work + "/in/loop.pdf"));
}

TEST_F(HostileCorpus, HostileJobFilesEndWithADocumentedCode) {
    const std::string good = JobRow(1, "C", work + "/in/good.pdf", 12, work + "/out/good.jpg", 1);
    struct Case {
        const char* name;
        std::string bytes;
        bool goodRowRuns;  // the file still holds a readable row for good.pdf
    } cases[] = {
        {"junk.zqw", hostile::Junk(100000), false},
        {"junk-after.zqw", good + hostile::Junk(100000), true},
        {"long-line.zqw", std::string(10 * 1024 * 1024, 'x') + "\r\n" + good + kJobEnd, true},
        {"long-field.zqw",
         JobRow(1, "C", work + "/in/" + std::string(10 * 1024 * 1024, 'y') + ".pdf", 12, work + "/out/long.jpg", 1) +
             good + kJobEnd,
         true},
        {"few-fields.zqw", "a\tb\tc\r\n\t\t\r\n" + good + "x\r\n" + kJobEnd, true},
        {"many-fields.zqw", good.substr(0, good.size() - 2) + std::string(50, '\t') + "extra\r\n" + good + kJobEnd,
         true},
        {"nul-bytes.zqw", std::string("\0\0\0\t\0\tC\t\0\r\n", 10) + good + kJobEnd, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work + "/out");
        WriteFile(work + "/" + c.name, c.bytes);
        const LomfRun run = Run({"/J", c.name, "/L", "run.log", "/P"});
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 252 || run.exitCode == 253) << run.exitCode << run.err;
        const std::string log = Log();
        EXPECT_EQ(log.rfind("---------- Lomf (v14.01) ----------", 0), 0u) << log.substr(0, 300);
        if (c.goodRowRuns) {
            EXPECT_FALSE(OutputsOf(work + "/out", "good").empty()) << log.substr(0, 2000);
        }
        EXPECT_EQ(ReadFile(work + "/" + c.name), c.bytes);
    }
}

TEST_F(HostileCorpus, JobOfThirtyThousandRowsRunsEveryRow) {
    std::string job = JobRow(1, "C", work + "/in/good.pdf", 12, work + "/out/good.jpg", 1);
    for (int n = 2; n <= 30000; ++n)
        job += JobRow(n, "C", work + "/in/missing-" + std::to_string(n) + ".pdf", 12, work + "/out/m.jpg", 1);
    WriteFile(work + "/big.zqw", job + kJobEnd);
    const LomfRun run = Run({"/J", "big.zqw", "/L", "run.log", "/P"}, 300);
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = Log();
    EXPECT_FALSE(OutputsOf(work + "/out", "good").empty());
    EXPECT_TRUE(hostile::HasFailureWithText(log, work + "/in/missing-2.pdf")) << log.substr(0, 2000);
    EXPECT_TRUE(hostile::HasFailureWithText(log, work + "/in/missing-30000.pdf"));
}

// The junk the settings and language files get: binary bytes, one 10 MB line, 30,000 lines, lines
// that are no "key=value" at all.
std::vector<std::pair<std::string, std::string>> JunkTexts(const std::string& section) {
    std::string manyLines = "[" + section + "]\r\n";
    for (int i = 0; i < 30000; ++i) manyLines += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    return {
        {"binary", hostile::Junk(200000)},
        {"long line", "[" + section + "]\r\nKey=" + std::string(10 * 1024 * 1024, 'z') + "\r\n"},
        {"30000 lines", manyLines},
        {"no fields", "[" + section + "\r\n=\r\n==\r\n\"\r\n\",\"\",\"\r\nKey\r\n[]\r\n\"unclosed,\"x\r\n"},
        {"utf16 odd", std::string("\xff\xfe[\0S\0]\0\r\0\n\0x", 13)},
    };
}

TEST_F(HostileCorpus, HostileSettingsFilesLeaveTheConversionRunning) {
    for (const auto& [what, bytes] : JunkTexts("frmMain")) {
        SCOPED_TRACE(what);
        fs::remove_all(work + "/out");
        WriteFile(work + "/other.INI", bytes);
        WriteFile(Settings() + "/Lomf_SearchHistory.INI", bytes);
        const LomfRun run =
            Run({"/S", "in/good.pdf", "/T", "out/good.jpg", "/5", "20", "/I", "other.INI", "/L", "run.log", "/P"});
        EXPECT_EQ(run.exitCode, 0) << run.err << Log();
        EXPECT_FALSE(OutputsOf(work + "/out", "good").empty()) << Log();
        EXPECT_EQ(ReadFile(work + "/other.INI"), bytes);
    }
}

TEST_F(HostileCorpus, HostileLanguageFilesLeaveTheConversionRunning) {
    for (const auto& [what, bytes] : JunkTexts("Language")) {
        SCOPED_TRACE(what);
        fs::remove_all(work + "/out");
        WriteFile(Settings() + "/Lomf_SearchHistory.INI", "[Language]\r\nLanguage_Code=Hostile\r\n");
        WriteFile(Settings() + "/Languages/Hostile-'Loomfold'.txt", bytes);
        const LomfRun run = Run({"/S", "in/good.pdf", "/T", "out/good.jpg", "/5", "20", "/L", "run.log", "/P"});
        EXPECT_EQ(run.exitCode, 0) << run.err << Log();
        EXPECT_FALSE(OutputsOf(work + "/out", "good").empty()) << Log();
    }
}

// A FIFO where a file is read is never waited on: nobody is going to write into it.
TEST_F(HostileCorpus, FifosInPlaceOfJobSettingsAndLanguageFilesAreNotWaitedOn) {
    ASSERT_EQ(::mkfifo((work + "/job.zqw").c_str(), 0600), 0);
    const LomfRun job = Run({"/J", "job.zqw", "/L", "job.log", "/P"}, 60);
    EXPECT_EQ(job.exitCode, 253) << job.err << Log("job.log");

    fs::create_directories(Settings() + "/Languages");
    WriteFile(Settings() + "/Lomf_SearchHistory.INI", "[Language]\r\nLanguage_Code=Hostile\r\n");
    ASSERT_EQ(::mkfifo((Settings() + "/Languages/Hostile-'Loomfold'.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((work + "/other.INI").c_str(), 0600), 0);
    // A settings file named by /I that is a pipe would give every default, which nobody asked for:
    // refused at once, after a start that read the language file without waiting on it.
    const LomfRun run =
        Run({"/S", "in/good.pdf", "/T", "out/good.jpg", "/5", "20", "/I", "other.INI", "/L", "run.log", "/P"}, 60);
    EXPECT_EQ(run.exitCode, 253) << run.err << Log();
    EXPECT_NE(Log().find("The settings file named by /I is not a file (a pipe): " + work + "/other.INI"),
              std::string::npos)
        << Log();

    fs::remove(Settings() + "/Lomf_SearchHistory.INI");
    ASSERT_EQ(::mkfifo((Settings() + "/Lomf_SearchHistory.INI").c_str(), 0600), 0);
    const LomfRun own = Run({"/S", "in/good.pdf", "/T", "own/good.jpg", "/5", "20", "/L", "own.log", "/P"}, 60);
    EXPECT_EQ(own.exitCode, 0) << own.err << Log("own.log");
    EXPECT_FALSE(OutputsOf(work + "/own", "good").empty()) << Log("own.log");
}

TEST_F(HostileCorpus, SpecialProcessesOnHostileTextFilesFailWithATextOrFinish) {
    WriteFile(work + "/in/odd16.txt", std::string("\xff\xfeh\0i\0\r\0\n\0x", 11));
    WriteFile(work + "/in/junk.txt", hostile::Junk(300000));
    WriteFile(work + "/in/longline.txt", std::string(10 * 1024 * 1024, 'w'));
    WriteFile(work + "/in/plain.txt", "one\r\n\r\ntwo\r\n");
    std::string job;
    int n = 0;
    for (const char* name : {"odd16", "junk", "longline", "plain"}) {
        const std::string input = work + "/in/" + name + ".txt";
        job += JobRow(++n, "S55", input, 1, work + "/out/" + name + "-55.txt", 1, "", "");
        job += JobRow(++n, "S56", input, 1, work + "/out/" + name + "-56.txt", 1, "", "Find{{w}}Replace{{v}}");
    }
    job += JobRow(++n, "S50", work + "/in/*.txt", 1, work + "/out/merged.txt", 1, "", "");
    job += JobRow(++n, "S55", work + "/in/missing.txt", 1, work + "/out/missing-55.txt", 1, "", "");
    WriteFile(work + "/special.zqw", job + kJobEnd);
    // The text processes write into a folder that is there already.
    fs::create_directories(work + "/out");
    const auto before = hostile::Snapshot(work + "/in");
    const LomfRun run = Run({"/J", "special.zqw", "/L", "run.log", "/P"}, 180);
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = Log();
    EXPECT_TRUE(hostile::HasFailureWithText(log, work + "/in/missing.txt")) << log;
    EXPECT_EQ(ReadFile(work + "/out/plain-55.txt"), "one\r\ntwo\r\n");
    for (const char* name : {"odd16", "junk", "longline"}) {
        const std::string input = work + "/in/" + std::string(name) + ".txt";
        const bool made = fs::exists(work + "/out/" + std::string(name) + "-55.txt");
        EXPECT_TRUE(made || hostile::HasFailureWithText(log, input)) << name << "\n" << log.substr(0, 3000);
    }
    EXPECT_EQ(hostile::Snapshot(work + "/in"), before);
}

// The output folder turns into a regular file while a job runs (as root, permission bits would
// not stop a write): the items after it fail with a text, and what was written before stays whole.
TEST_F(HostileCorpus, OutputFolderGoneMidRunFailsTheRestAndKeepsWhatWasWritten) {
    std::string job;
    const int rows = 60;
    for (int n = 1; n <= rows; ++n) {
        job += JobRow(n, "C", work + "/in/good.pdf", 12, work + "/out/p" + std::to_string(n) + ".png", 8,
                      "*^0^FALSE^75^300^0^0^0^");
    }
    WriteFile(work + "/mid.zqw", job + kJobEnd);
    std::atomic<bool> stop{false};
    std::atomic<bool> swapped{false};
    std::thread swapper([&] {
        while (!stop && !fs::exists(work + "/out/p2.png")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stop) return;
        // Swapped in one step: between a rename and a write the program could make the folder
        // again, as it does for every row.
        WriteFile(work + "/out.file", "a file where the folder was");
        if (::renameat2(AT_FDCWD, (work + "/out.file").c_str(), AT_FDCWD, (work + "/out").c_str(), RENAME_EXCHANGE) !=
            0)
            return;
        fs::rename(work + "/out.file", work + "/moved");
        swapped = true;
    });
    const LomfRun run = Run({"/J", "mid.zqw", "/L", "run.log", "/P"});
    stop = true;
    swapper.join();
    ASSERT_TRUE(swapped) << "the job ended before the folder could be taken away";
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = Log();
    const auto failures = hostile::FailureRows(log, work + "/in/good.pdf");
    const std::size_t failed = failures.size();
    for (const std::string& row : failures) EXPECT_GT(row.find(" - "), std::string("Job # 10  ").size()) << row;
    EXPECT_GT(failed, 0u) << log.substr(0, 2000);
    // A row being written as the folder went may leave its staged file in the moved folder (its
    // cleanup looks where the folder was); only files under a target's name count.
    std::size_t written = 0;
    std::string names;
    for (const std::string& name :
         OutputsCount(work + "/moved") ? testsupport::FolderNames(work + "/moved") : std::vector<std::string>{}) {
        names += name + " ";
        if (name.size() > 5 && name[0] == 'p' && name.substr(name.size() - 4) == ".png" &&
            name.find_first_not_of("0123456789", 1) == name.size() - 4) {
            ++written;
            EXPECT_TRUE(Complete(work + "/moved/" + name)) << name;
        }
    }
    EXPECT_EQ(failed + written, static_cast<std::size_t>(rows)) << names << "\n" << log.substr(0, 2000);
    EXPECT_EQ(ReadFile(work + "/out"), "a file where the folder was");
    EXPECT_TRUE(Complete(work + "/in/good.pdf"));
}

// A file system with room for one large image: the next ones fail with a text and leave no partial
// file under their names.
TEST_F(HostileCorpus, DiskFullFailsTheItemsThatDoNotFitAndLeavesNoPartialFile) {
    const std::string full = work + "/full";
    fs::create_directories(full);
    const testsupport::SmallFileSystem disk(full, "3m");
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here: " << disk.Why();
    // Each input is deleted once its image is written: the inputs of the failed items must stay.
    WriteFile(work + "/delete.INI", "[frmMain]\r\nbDeleteOriginalFileAfterProcessing=TRUE\r\n");
    std::string job;
    for (int n = 1; n <= 4; ++n) {
        const std::string input = work + "/in/" + std::to_string(n) + ".pdf";
        WriteFile(input, hostile::OnePage());
        // 300 dpi of a 200-point page: an 834 x 834 BMP of about 2 MB.
        job += JobRow(n, "C", input, 12, full + "/b" + std::to_string(n) + ".bmp", 2, "*^0^FALSE^75^300^0^0^0^");
    }
    WriteFile(work + "/full.zqw", job + kJobEnd);
    const LomfRun run = Run({"/J", "full.zqw", "/I", "delete.INI", "/L", "run.log", "/P"});
    EXPECT_EQ(run.exitCode, 252) << run.err;
    const std::string log = Log();
    for (int n = 2; n <= 4; ++n) {
        const std::string input = work + "/in/" + std::to_string(n) + ".pdf";
        EXPECT_TRUE(hostile::HasFailureWithText(log, input)) << log;
        EXPECT_EQ(ReadFile(input), hostile::OnePage()) << input;
    }
    EXPECT_FALSE(fs::exists(work + "/in/1.pdf"));
    EXPECT_EQ(testsupport::FolderNames(full), std::vector<std::string>{"b1.bmp"}) << log;
    const std::string bmp = ReadFile(full + "/b1.bmp");
    ASSERT_GT(bmp.size(), 6u);
    EXPECT_EQ(bmp.rfind("BM", 0), 0u);
    // The size the header gives is the size on disk: the image is whole.
    const std::uint32_t size = static_cast<unsigned char>(bmp[2]) | static_cast<unsigned char>(bmp[3]) << 8 |
                               static_cast<unsigned char>(bmp[4]) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[5])) << 24;
    EXPECT_EQ(size, bmp.size());

    // An input moved after its conversion onto the full file system stays where it was, whole,
    // and leaves no partial copy behind.
    const std::string big = work + "/in/big.pdf";
    WriteFile(big, hostile::OnePage() + "%" + std::string(2 << 20, 'x') + "\n");
    const std::string bigBytes = ReadFile(big);
    WriteFile(work + "/move.INI",
              "[frmMain]\r\nbMoveOriginalFileAfterProcessing=TRUE\r\nsMoveFileToFolder=" + full + "/moved\r\n");
    const LomfRun move =
        Run({"/S", "in/big.pdf", "/T", "out/big.jpg", "/5", "20", "/I", "move.INI", "/L", "move.log", "/P"});
    EXPECT_TRUE(Complete(work + "/out/big.jpg")) << Log("move.log");
    EXPECT_EQ(ReadFile(big), bigBytes);
    EXPECT_FALSE(fs::exists(full + "/moved/big.pdf"));
}

}  // namespace

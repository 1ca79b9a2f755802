/*
 * Exercises item validation and its two reporters with GoogleTest. A fixture builds a temporary
 * tree of input files and an empty output folder, and points HOME at a folder inside it so path
 * tokens expand there. It builds conversion and special items the way the editor does, mirroring
 * conversion paths into fake editor boxes. Validation tests run tables of fresh items through
 * ValidateConversionOptions and compare the code, lErr, completed paths and what appeared on disk.
 * Reporter tests set lErr directly, script the fake window's answers, and check box texts,
 * buttons, icons, focus and settings. Tests needing an unwritable folder run their body as nobody
 * and skip unless run as root.
 */
#include "jobs/validation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/file_type_codes.h"
#include "testsupport/job_fakes.h"
#include "testsupport/test_support.h"

namespace jobs {
namespace {

namespace fs = std::filesystem;
using testing::FakeEditorBoxes;
using testing::FakeWindow;

// Each test gets a new fixture, so the temporary folder, environment overrides, settings and fakes
// start fresh. Member order matters: home, in and out are built from folder, and window binds
// settings by reference and editor by pointer, so both must be declared before it.
class ValidationTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    // HOME points here, so %MYDOCUMENTS% expands to home + "/Documents", which SetUp creates; the
    // path-token test relies on that folder.
    const std::string home = folder / "home/ann";
    testsupport::ScopedEnv homeVariable{"HOME", home};
    // Scoped like HOME, but given std::nullopt rather than a path, so the value the outer
    // environment had does not reach the test.
    testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", std::nullopt};
    foundation::MainSettings settings;
    FakeEditorBoxes editor;
    FakeWindow prompter;
    // Tests change window in place: settings flags switch the mismatch notices, and editor =
    // nullptr with bCommandLineMode = true makes validation behave as for a command line.
    ValidationWindow window{settings, &editor, false};
    // in holds the files written in SetUp; out exists but starts empty, so outputs named inside it
    // need completing but never creating.
    const std::string in = folder / "in";
    const std::string out = folder / "out";

    // Runs before each test body: it creates the Documents folder that %MYDOCUMENTS% expands to,
    // the output folder, and the one-byte input files.
    void SetUp() override {
        fs::create_directories(home + "/Documents");
        fs::create_directories(out);
        // The inputs cover PDF, .doc, .docx, .html and .txt in both cases, so tables can check
        // that .docx passes as doc and that extension tests ignore case (f.TXT).
        for (const char* name : {"a.pdf", "b.doc", "c.docx", "d.html", "e.txt", "f.TXT"}) {
            testsupport::WriteFile(in + "/" + name, "x");
        }
    }

    // A conversion item as the Convert panel builds it; its boxes hold the same paths.
    clsConversionOptions Conversion(const std::string& input, std::int32_t inputType, const std::string& output,
                                    std::int32_t outputType = jobs::ImageTypeJpeg) {
        clsConversionOptions item;
        // Non-blank image options, so only withOptions, which blanks them, can provoke -12.
        item.sExtraParams = "*^0^FALSE^75^100^0^0^0^";
        item.sOriginalFile = input;
        item.lOriginalFileType = inputType;
        item.sTargetFile = output;
        item.lTargetFileType = outputType;
        // The boxes are keyed by box, so each new item replaces the previous item's text; tests
        // compare cbTargetFile with sTargetFile after completion.
        editor.texts[EditorBox::cbOriginalFile] = input;
        editor.texts[EditorBox::cbTargetFile] = output;
        return item;
    }

    // "S" plus the process number in sActionToDo marks the item as special, and lSpecialProcess
    // picks its path rules. lConversionMethod picks the table the input-extension test reads.
    // sFindString is non-empty, so process 56 passes the find-text test unless withFind clears it.
    // No boxes are filled, and lTargetFileType is left for validation, which copies the input type
    // into it.
    clsConversionOptions Special(std::int32_t process, const std::string& input, std::int32_t inputType,
                                 const std::string& output) {
        clsConversionOptions item;
        item.sActionToDo = "S" + std::to_string(process);
        item.lSpecialProcess = process;
        item.lConversionMethod = ConversionMethodSpecialProcess;
        item.sOriginalFile = input;
        item.lOriginalFileType = inputType;
        item.sTargetFile = output;
        item.sFindString = "x";
        return item;
    }

    // Returns item.lErr as ValidateConversionOptions leaves it. Validation does not clear lErr
    // first, so every call here is given a newly built item.
    std::int32_t Validate(clsConversionOptions& item) { return ValidateConversionOptions(item, window); }
};

// ---- Output completion --------------------------------------------------------------------------

TEST_F(ValidationTest, OutputIsCompletedInTheItemAndInTheOutputBox) {
    // A folder whose name holds a dot: its output "out" gains ".jpg" instead of the dot being read
    // as an extension.
    fs::create_directories(folder / "my.folder");
    struct Case {
        std::string target;
        bool wildcardInput;
        std::string completed;
    };
    // Completion with a .jpg output type. A trailing "/" or an existing folder gets "jpg.jpg" for
    // one input and "*.jpg" for a mask. A name without extension, or ending in a dot, gets ".jpg".
    // Outer blanks are trimmed, and a full name stays. The last case makes a folder "page" inside
    // out. It must come after the single-input "page" case, which would otherwise name an existing
    // folder and get "jpg.jpg".
    const std::vector<Case> cases = {
        {out + "/", false, out + "/jpg.jpg"},
        {out + "/", true, out + "/*.jpg"},
        {out, false, out + "/jpg.jpg"},  // names an existing folder
        {out, true, out + "/*.jpg"},
        {out + "/page", false, out + "/page.jpg"},
        {out + "/page.", false, out + "/page.jpg"},
        {"  " + out + "/page  ", false, out + "/page.jpg"},
        {folder / "my.folder/out", false, folder / "my.folder/out.jpg"},
        {folder / "my.folder/", false, folder / "my.folder/jpg.jpg"},
        {out + "/a.jpg", false, out + "/a.jpg"},
        // A name pattern only lacks the type's extension; it is no folder to make.
        {out + "/*", true, out + "/*.jpg"},
        {out + "/pre_*", true, out + "/pre_*.jpg"},
        {out + "/page", true, out + "/page/*.jpg"},  // makes the folder "page": last
    };
    // Each case gets a new item whose input is either a.pdf or the mask *.pdf. Both the item and
    // the output box must hold the completed path, and no file or folder literally named with "*"
    // may appear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + (c.wildcardInput ? " (mask)" : ""));
        clsConversionOptions item =
            Conversion(c.wildcardInput ? in + "/*.pdf" : in + "/a.pdf", jobs::FileTypePdf, c.target);
        EXPECT_EQ(Validate(item), 0);
        EXPECT_EQ(item.sTargetFile, c.completed);
        EXPECT_EQ(editor.texts[EditorBox::cbTargetFile], c.completed);
        EXPECT_FALSE(fs::exists(out + "/*"));
        EXPECT_FALSE(fs::exists(out + "/pre_*"));
    }
}

// Conversion items get missing output folders made however deep, with no prompt: validation itself
// creates them.
TEST_F(ValidationTest, MissingOutputFoldersOfConversionItemsAreCreatedSilently) {
    clsConversionOptions single = Conversion(in + "/a.pdf", jobs::FileTypePdf, folder / "new/deeper/");
    EXPECT_EQ(Validate(single), 0);
    EXPECT_EQ(single.sTargetFile, folder / "new/deeper/jpg.jpg");
    EXPECT_TRUE(fs::is_directory(folder / "new/deeper"));

    // Blanks inside folder names survive, including one leading a folder name: trimming touches
    // only the two outer ends of the whole path.
    clsConversionOptions blanks = Conversion(in + "/a.pdf", jobs::FileTypePdf, folder / "with blank/ and more/");
    EXPECT_EQ(Validate(blanks), 0);
    EXPECT_EQ(blanks.sTargetFile, folder / "with blank/ and more/jpg.jpg");
    EXPECT_TRUE(fs::is_directory(folder / "with blank/ and more"));

    // For a mask, the folder part before "*.jpg" is the one created.
    clsConversionOptions mask = Conversion(in + "/*.pdf", jobs::FileTypePdf, folder / "masks/here/*.jpg");
    EXPECT_EQ(Validate(mask), 0);
    EXPECT_TRUE(fs::is_directory(folder / "masks/here"));
    EXPECT_TRUE(prompter.shown.empty());
}

// An output that validation leaves as it is gets its own text back: trimmed but still holding the
// token. Log paths come back exactly, leading blank included. The folder the token names is still
// created, under HOME's Documents.
TEST_F(ValidationTest, PathTokenStaysUnlessTheOutputWasCompleted) {
    const std::string documents = home + "/Documents";
    clsConversionOptions kept = Conversion(in + "/a.pdf", jobs::FileTypePdf, " %MYDOCUMENTS%/out/a.jpg ");
    kept.sLogFile = " %MYDOCUMENTS%/run.log";
    EXPECT_EQ(Validate(kept), 0);
    EXPECT_EQ(kept.sTargetFile, "%MYDOCUMENTS%/out/a.jpg");
    EXPECT_EQ(kept.sLogFile, " %MYDOCUMENTS%/run.log") << "log paths come back exactly as given";
    EXPECT_TRUE(fs::is_directory(documents + "/out"));

    // Once validation completes the name, the item keeps the expanded path, while the output box
    // shows the token form with the completed name.
    clsConversionOptions completed = Conversion(in + "/a.pdf", jobs::FileTypePdf, "%MYDOCUMENTS%/out/");
    EXPECT_EQ(Validate(completed), 0);
    EXPECT_EQ(completed.sTargetFile, documents + "/out/jpg.jpg");
    EXPECT_EQ(editor.texts[EditorBox::cbTargetFile], "%MYDOCUMENTS%/out/jpg.jpg");
}

// ---- Conversion items -----------------------------------------------------------------------------

TEST_F(ValidationTest, ConversionItemCodes) {
    // The .ZQW file gives /J an existing job file. taken.jpg shows an existing output file is no
    // error. plain is a file standing where a folder is expected.
    testsupport::WriteFile(folder / "job.ZQW", "");
    testsupport::WriteFile(out + "/taken.jpg", "an existing output file");
    testsupport::WriteFile(folder / "plain", "a file where a folder is expected");
    // A 300-character folder name is longer than the 255-byte name limit of common Linux file
    // systems, so that folder cannot be made; the table expects -6 to stand.
    const std::string tooLong(300, 'n');
    struct Case {
        const char* what;
        clsConversionOptions item;
        std::int32_t code;
    };
    // Both helpers take the item by value and return the changed copy, so a case can be written
    // inline in the table.
    auto withOptions = [](clsConversionOptions item, const std::string& options) {
        item.sExtraParams = options;
        return item;
    };
    auto withJob = [](clsConversionOptions item, const std::string& job) {
        item.sCLBatchJobFile = job;
        return item;
    };
    // The table also fixes which code wins when two tests could fail. The input extension test
    // beats the output one (-9 over -8). An existing job file ends the tests, so the blank paths
    // beside it give 0. A file in place of the output folder gives -1000000, since the write probe
    // replaces the code.
    const std::vector<Case> cases = {
        {"blank image options", withOptions(Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/a.jpg"), "  "), -12},
        {"PDF to PDF", Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/a.pdf", jobs::ImageTypePdf), -13},
        {"PDF to PDF/A", Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/a.pdf", jobs::ImageTypePdfA), -13},
        {"missing job file", withJob(Conversion("", jobs::FileTypePdf, ""), folder / "none.ZQW"), -8},
        {"existing job file ends the tests", withJob(Conversion("", jobs::FileTypePdf, ""), folder / "job.ZQW"), 0},
        {"blank output", Conversion(in + "/a.pdf", jobs::FileTypePdf, "   "), -11},
        {"blank output beside a mask", Conversion(in + "/*.pdf", jobs::FileTypePdf, ""), -11},
        {"missing input", Conversion(in + "/none.pdf", jobs::FileTypePdf, out + "/a.jpg"), -4},
        {"wildcard output for one input", Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/*.jpg"), -5},
        {"? in the output for one input", Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/a?.jpg"), -5},
        {"folder of the mask missing", Conversion(folder / "nowhere/*.pdf", jobs::FileTypePdf, out + "/*.jpg"), -1},
        {"mask input, output without *", Conversion(in + "/*.pdf", jobs::FileTypePdf, out + "/a.jpg"), -2},
        {"output type without image extension", Conversion(in + "/b.doc", jobs::FileTypeDoc, out + "/a.docx", 13), -7},
        {"output extension differs", Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/a.png"), -8},
        {"input extension differs", Conversion(in + "/e.txt", jobs::FileTypePdf, out + "/a.jpg"), -9},
        {"both differ: the input wins", Conversion(in + "/e.txt", jobs::FileTypePdf, out + "/a.png"), -9},
        {".html is HTML", Conversion(in + "/d.html", 4, out + "/a.jpg"), 0},
        {".docx holds doc", Conversion(in + "/c.docx", jobs::FileTypeDoc, out + "/a.jpg"), 0},
        {"extensions ignore case", Conversion(in + "/f.TXT", jobs::FileTypeText, out + "/a.JPG"), 0},
        {"existing output file", Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/taken.jpg"), 0},
        // Nothing can ever be written below a file: the writability test replaces the folder's code.
        {"a file where the output folder should be",
         Conversion(in + "/a.pdf", jobs::FileTypePdf, folder / "plain/a.jpg"), -1000000},
        {"a name too long for the file system",
         Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/" + tooLong + "/a.jpg"), -6},
        {"mask folder under a file", Conversion(in + "/*.pdf", jobs::FileTypePdf, folder / "plain/*.jpg"), -1000000},
    };
    // By value, since validation changes the item and c.item is checked afterwards for lErr.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Validate(c.item), c.code);
        EXPECT_EQ(c.item.lErr, c.code);
    }
}

// A single, non-wildcard input comes back with bDoSubFolders and bSaveInOriginalFolder both
// cleared, while its code stays 0.
TEST_F(ValidationTest, SingleInputClearsFolderOptions) {
    clsConversionOptions item = Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/a.jpg");
    item.bDoSubFolders = item.bSaveInOriginalFolder = true;
    EXPECT_EQ(Validate(item), 0);
    EXPECT_FALSE(item.bDoSubFolders);
    EXPECT_FALSE(item.bSaveInOriginalFolder);
}

// Both items have an input and an output extension that differ from their types. Neither is
// reported: the first because of command-line mode with no editor, the second because
// bConv_DontShowFileMismatchAgain is set. The window changes last only for this test's fixture.
TEST_F(ValidationTest, NoExtensionTestsOnACommandLineOrOnceTheUserOptedOut) {
    clsConversionOptions commandLine = Conversion(in + "/e.txt", jobs::FileTypePdf, out + "/a.png");
    window.bCommandLineMode = true;
    window.editor = nullptr;
    EXPECT_EQ(Validate(commandLine), 0);

    window.bCommandLineMode = false;
    settings.bConv_DontShowFileMismatchAgain = true;
    clsConversionOptions optedOut = Conversion(in + "/e.txt", jobs::FileTypePdf, out + "/a.png");
    EXPECT_EQ(Validate(optedOut), 0);
}

// Folders are made only for absolute paths, and never through a ".." that lies among the folders
// still to be made.
TEST_F(ValidationTest, NothingIsCreatedOutsideTheOutputFolderNamed) {
    clsConversionOptions upAndOver = Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/new/../other/a.jpg");
    // out/new does not exist, so reaching other would mean making new first and then leaving it
    // through "..". Validation makes neither and reports the output folder missing.
    EXPECT_EQ(Validate(upAndOver), -6);
    EXPECT_FALSE(fs::exists(out + "/new"));
    EXPECT_FALSE(fs::exists(out + "/other"));

    // Through ".." inside folders that exist is fine: only the folder named is made.
    clsConversionOptions through = Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/../made/a.jpg");
    // Here ".." follows out, which exists, so the only folder made is "made", beside out in the
    // temporary folder.
    EXPECT_EQ(Validate(through), 0);
    EXPECT_TRUE(fs::is_directory(folder / "made"));

    // The process id gives the relative name a unique value, so an earlier run cannot have left
    // the folder in the working directory.
    const std::string relative = "validation-test-" + std::to_string(::getpid());
    clsConversionOptions rel = Conversion(in + "/a.pdf", jobs::FileTypePdf, relative + "/a.jpg");
    // Only a non-zero code is required for relative and quoted outputs; which code it is stays
    // open.
    EXPECT_NE(Validate(rel), 0);
    EXPECT_FALSE(fs::exists(relative)) << "a relative output would land wherever the program runs";

    // The quote marks become part of the path, so it starts with a quote character rather than "/"
    // and counts as relative.
    clsConversionOptions quoted = Conversion(in + "/a.pdf", jobs::FileTypePdf, "\"" + out + "/q/a.jpg\"");
    EXPECT_NE(Validate(quoted), 0);
    EXPECT_FALSE(fs::exists("\"")) << "a quoted path reads as a relative one";
}

// The write probe's code replaces whatever code validation set before it, for conversion items
// only.
TEST_F(ValidationTest, UnwritableOutputFolderReplacesEveryOtherCode) {
    // Root passes permission checks, so each case runs as nobody through ReportAsNobody, and
    // switching to nobody needs root.
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to become nobody";
    folder.OpenToNobody();
    // Root owns this folder with mode 0755, so nobody may not write in it.
    fs::create_directories(folder / "locked");  // root's, 0755: nobody may not write there
    struct Case {
        const char* what;
        clsConversionOptions item;
        std::int32_t code;
    };
    // The locked folder turns every conversion case into -1000000, even one whose input is missing
    // or whose output folder would first have to be made. Process 60 skips the probe, so its
    // output in the locked folder passes.
    const std::vector<Case> cases = {
        {"writable", Conversion(in + "/a.pdf", jobs::FileTypePdf, folder / "open/a.jpg"), 0},
        {"locked", Conversion(in + "/a.pdf", jobs::FileTypePdf, folder / "locked/a.jpg"), -1000000},
        {"locked and a missing input", Conversion(in + "/none.pdf", jobs::FileTypePdf, folder / "locked/a.jpg"),
         -1000000},
        {"missing folder in a locked one", Conversion(in + "/a.pdf", jobs::FileTypePdf, folder / "locked/new/a.jpg"),
         -1000000},
        {"launched program", Special(60, "/bin/true", 0, folder / "locked/x"), 0},
    };
    // Made after the table is built, and opened to all users with perms::all, so nobody may write
    // here.
    fs::create_directories(folder / "open");
    fs::permissions(folder / "open", fs::perms::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The code comes back as text from the run as nobody; the assertion requires a value
        // before it is compared.
        const std::optional<std::string> code = testsupport::ReportAsNobody([&] {
            // A copy, because c is const and validation changes the item it is given.
            clsConversionOptions item = c.item;
            return std::to_string(ValidateConversionOptions(item, window));
        });
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, std::to_string(c.code));
    }
}

// ---- Special items ------------------------------------------------------------------------------

TEST_F(ValidationTest, SpecialItemCodes) {
    const std::string text = in + "/e.txt";
    // The symlink lets one file be named by a second path. E.TXT is a separate file, so on this
    // file system names differing only in case are different files.
    fs::create_directory_symlink(in, folder / "link");
    testsupport::WriteFile(in + "/E.TXT", "another file: names differ in case");
    auto withFind = [](clsConversionOptions item, const std::string& find) {
        item.sFindString = find;
        return item;
    };
    struct Case {
        const char* what;
        clsConversionOptions item;
        std::int32_t code;
    };
    // Process 60 refuses only a "*" in its program path; a missing program, any input type and
    // wildcards in the output pass. Append (50) counts a link or a "./" spelling of the input as
    // the same file, while E.TXT, a different file, passes. Process 55 follows the conversion path
    // rules but makes no folder. An unsuitable type or an empty find text wins over an extension
    // mismatch, and both 1 and -1 are unknown processes.
    const std::vector<Case> cases = {
        {"launch: * in the program", Special(60, "/bin/*", 0, ""), -102},
        {"launch: anything else", Special(60, "/no/such/program", 12345, "* ? .."), 0},
        {"append: * in the output", Special(50, text, jobs::FileTypeText, out + "/*.txt"), -103},
        {"append onto itself", Special(50, text, jobs::FileTypeText, text), -104},
        {"append onto itself through a link", Special(50, text, jobs::FileTypeText, folder / "link/e.txt"), -104},
        {"append onto itself, other spelling", Special(50, text, jobs::FileTypeText, in + "/./e.txt"), -104},
        {"append: case tells files apart", Special(50, text, jobs::FileTypeText, in + "/E.TXT"), 0},
        {"append onto a folder", Special(50, text, jobs::FileTypeText, out), -105},
        {"remove lines: missing input", Special(55, in + "/none.txt", jobs::FileTypeText, out + "/a.txt"), -4},
        {"remove lines: * in the output", Special(55, text, jobs::FileTypeText, out + "/*.txt"), -5},
        {"remove lines: missing output folder", Special(55, text, jobs::FileTypeText, folder / "nowhere/a.txt"), -6},
        {"remove lines: mask folder missing", Special(55, folder / "nowhere/*.txt", jobs::FileTypeText, out + "/*.txt"),
         -1},
        {"remove lines: mask, output without *", Special(55, in + "/*.txt", jobs::FileTypeText, out + "/a.txt"), -2},
        {"remove lines: output mask folder missing",
         Special(55, in + "/*.txt", jobs::FileTypeText, folder / "nowhere/*.txt"), -3},
        {"unknown process", Special(1, text, jobs::FileTypeText, out + "/a.txt"), -101},
        {"the request entry", Special(-1, text, jobs::FileTypeText, out + "/a.txt"), -101},
        {"unsuitable type", Special(55, text, jobs::FileTypePdf, out + "/a.txt"), -102},
        {"unsuitable type and a mismatch", Special(55, in + "/a.pdf", jobs::FileTypePdf, out + "/a.txt"), -102},
        {"empty find text", withFind(Special(56, text, jobs::FileTypeText, out + "/a.txt"), ""), -110},
        {"empty find text and a mismatch", withFind(Special(56, in + "/b.doc", jobs::FileTypeText, out + "/a.txt"), ""),
         -110},
        {"blank find text is a search", withFind(Special(56, text, jobs::FileTypeText, out + "/a.txt"), " "), 0},
        {"extension mismatch", Special(55, in + "/b.doc", jobs::FileTypeText, out + "/a.txt"), -111},
    };
    // By value, because validation changes each item.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Validate(c.item), c.code);
    }
    EXPECT_FALSE(fs::exists(folder / "nowhere")) << "special items never create folders";
}

// With bSP_DontShowFileMismatchAgain set, a .doc input typed as text passes, and the output type
// becomes the input type.
TEST_F(ValidationTest, SpecialItemTakesItsInputTypeAsOutputTypeAndHonoursTheOptOut) {
    clsConversionOptions item = Special(55, in + "/b.doc", jobs::FileTypeText, out + "/a.txt");
    settings.bSP_DontShowFileMismatchAgain = true;
    EXPECT_EQ(Validate(item), 0);
    EXPECT_EQ(item.lTargetFileType, jobs::FileTypeText);

    // The item is built before its input file exists; validation runs only after WriteFile, so the
    // input is found.
    clsConversionOptions noDot = Special(55, folder / "my.dir/file", jobs::FileTypeText, out + "/a.txt");
    testsupport::WriteFile(folder / "my.dir/file", "x");
    settings.bSP_DontShowFileMismatchAgain = false;
    // With the notice on again, the dot in "my.dir" is not taken as an extension, so an input file
    // without extension passes.
    EXPECT_EQ(Validate(noDot), 0) << "a dot in a folder name is no extension";
}

// ---- The window reporter ------------------------------------------------------------------------

TEST_F(ValidationTest, MismatchNoticesLetTheUserContinueAndRememberTheBox) {
    struct Case {
        std::int32_t code;
        bool special;
        const char* caption;
        const char* notice;
        EditorBox box;
    };
    // Each mismatch code has its own caption and notice text, and on Cancel its own box gets
    // focus: the conversion output, conversion input, or special input box.
    const std::vector<Case> cases = {
        {-8, false, "Output File Type Mismatch",
         "'Convert to File Format' and 'Output File' extension do not match.  For example, you may have chosen .HTM "
         "for the file format, but specified .DOC for the file extension.  Do you want to continue?",
         EditorBox::cbTargetFile},
        {-9, false, "Input File Type Mismatch",
         "'Input File Format' and 'Input File' extension do not match.  For example, you may have chosen .RTF for "
         "the file format, but specified .HTM for the file extension.  Do you want to continue?",
         EditorBox::cbOriginalFile},
        {-111, true, "File Type Mismatch",
         "'File Format' and 'Input File' extension do not match.  For example, you may have chosen .RTF for the "
         "file format, but specified .HTM for the file extension.  Do you want to continue?",
         EditorBox::cbOriginalFileSpecialized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Bound by reference to the flag matching the item's kind, so the reporter's write to the
        // setting can be checked through it.
        bool& setting = c.special ? settings.bSP_DontShowFileMismatchAgain : settings.bConv_DontShowFileMismatchAgain;
        // Blank paths are enough: the reporter is given lErr directly, and no validation runs.
        clsConversionOptions item =
            c.special ? Special(55, "", jobs::FileTypeText, "") : Conversion("", jobs::FileTypePdf, "");

        // Continue without the box: the item passes and the setting becomes False.
        setting = true;
        // The flag starts True. Answering the notice writes the notice's box back into the flag,
        // so it ends False here.
        item.lErr = c.code;
        FakeWindow prompter;
        editor.focused.clear();
        // Each answer pair is (continue, box ticked).
        prompter.noticeAnswers = {{true, false}};
        // Continue returns False yet clears lErr, so the item goes on because its code is 0.
        EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, item));
        EXPECT_EQ(item.lErr, 0);
        EXPECT_FALSE(setting);
        ASSERT_EQ(prompter.notices.size(), 1U);
        EXPECT_EQ(prompter.notices[0].caption, c.caption);
        EXPECT_EQ(prompter.notices[0].notice, c.notice);
        EXPECT_TRUE(prompter.shown.empty());
        // Continue leaves focus alone; the Cancel below moves it to the box of the mismatched
        // path.
        EXPECT_TRUE(editor.focused.empty());

        // Cancel after ticking the box: the item stays refused, the notice is off from now on.
        item.lErr = c.code;
        prompter.noticeAnswers = {{false, true}};
        // Cancel with the box ticked keeps lErr and sets the flag, so validation skips this
        // extension test from then on.
        EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, item));
        EXPECT_EQ(item.lErr, c.code);
        EXPECT_TRUE(setting);
        EXPECT_EQ(editor.focused, std::vector<EditorBox>{c.box});
    }
}

// Validation reports only -9 when both extensions differ, so Continue on the input notice lets the
// item through without any output notice.
TEST_F(ValidationTest, BothMismatchesOfAConversionShowOnlyTheInputNotice) {
    clsConversionOptions item = Conversion(in + "/e.txt", jobs::FileTypePdf, out + "/a.png");
    ASSERT_EQ(Validate(item), -9);
    prompter.noticeAnswers = {{true, false}};
    ReportValidationErrorGUI(window, prompter, item);
    ASSERT_EQ(prompter.notices.size(), 1U);
    EXPECT_EQ(prompter.notices[0].caption, "Input File Type Mismatch");
    EXPECT_EQ(item.lErr, 0) << "Continue lets the item through";
}

// The item has an empty find text and a .doc input typed as text. Validation keeps -110, and the
// reporter shows a plain box, no notice, and focuses the find box.
TEST_F(ValidationTest, HardErrorOfASpecialItemIsNeverOfferedAsAMismatch) {
    clsConversionOptions item = Special(56, in + "/b.doc", jobs::FileTypeText, out + "/a.txt");
    item.sFindString = "";
    ASSERT_EQ(Validate(item), -110);
    EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, item));
    EXPECT_TRUE(prompter.notices.empty());
    ASSERT_EQ(prompter.shown.size(), 1U);
    EXPECT_EQ(prompter.shown[0].text, "String to find and replace is empty.");
    EXPECT_EQ(item.lErr, -110);
    EXPECT_EQ(editor.focused, std::vector<EditorBox>{EditorBox::cbFindString});
}

TEST_F(ValidationTest, PlainBoxesShowTheirTextTitledError) {
    struct Case {
        std::int32_t code;
        std::vector<std::string> texts;
        std::vector<EditorBox> focus;
    };
    const std::string input = in + "/none.pdf";
    const std::string target = out + "/*.jpg";
    // The prefix put before the texts of codes that refuse the add or update, followed by two \r
    // separators.
    const std::string general = "Unable to add/update: \r\r";
    const std::string folderText = "Input Folder\r\r" + in + "\r\rdoes not exist.";
    const std::string wildcardText =
        "'Output File' must have wild card (*) since Input file has a wildcard.\r\rFor example: 'C:\\MyFiles\\*.PDF'";
    const std::string outputText =
        "Output File\r\r" + target + "\r\rcannot have a wildcard (*) in it unless the Input file does.";
    // Codes -1, -2 and -5 show two boxes: the bare text, then the same text after the prefix. The
    // others show one box, and an unknown code such as -42 shows the prefix alone. The focus lists
    // name the box that receives focus, and are empty when none does.
    const std::vector<Case> cases = {
        {-1, {folderText, general + folderText}, {EditorBox::cbOriginalFile}},
        {-2, {wildcardText, general + wildcardText}, {EditorBox::cbTargetFile}},
        {-5, {outputText, general + outputText}, {EditorBox::cbTargetFile}},
        {-7, {"Invalid Output File type specified"}, {}},
        {-11, {general + "Output File has not been specified."}, {EditorBox::cbTargetFile}},
        {-12, {"Conversion Options empty."}, {}},
        {-13, {"Input and Output file types are identical."}, {}},
        {-101, {"Invalid Special Process Identifier specified"}, {}},
        {-102, {"Invalid Input file type for the Special Process specified."}, {}},
        {-103,
         {"Output File\r\r" + target + "\r\rcannot have a wildcard (*) for this special process"},
         {EditorBox::cbTargetFileSpecialized}},
        {-104,
         {"Input and Output File are the same. Cannot concatenate a file onto itself"},
         {EditorBox::cbTargetFileSpecialized}},
        {-105, {"Output must be a specific file. Not a folder."}, {EditorBox::cbTargetFileSpecialized}},
        {-42, {general}, {}},
    };
    // A new FakeWindow per case, so shown holds only this code's boxes; focus is cleared for the
    // same reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        clsConversionOptions item = Conversion(input, jobs::FileTypePdf, target);
        item.lErr = c.code;
        FakeWindow prompter;
        editor.focused.clear();
        // No plain error box lets the caller go on, so each case returns False.
        EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, item));
        ASSERT_EQ(prompter.shown.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(prompter.shown[i].text, c.texts[i]);
            EXPECT_EQ(prompter.shown[i].title, "Error");
            EXPECT_EQ(prompter.shown[i].buttons, BoxButtons::Ok);
            EXPECT_EQ(prompter.shown[i].icon, BoxIcon::Information);
        }
        EXPECT_EQ(editor.focused, c.focus);
    }

    // The fixture's prompter has shown nothing before this call, so its empty record belongs to
    // the valid item.
    clsConversionOptions valid = Conversion(input, jobs::FileTypePdf, target);
    EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, valid));
    EXPECT_TRUE(prompter.shown.empty()) << "a valid item has nothing to report";
}

TEST_F(ValidationTest, MissingInputMayBeAddedAnyway) {
    clsConversionOptions item = Conversion(in + "/none.pdf", jobs::FileTypePdf, out + "/a.jpg");
    item.lErr = -4;
    // Answers are consumed in order, one per box shown: Yes to the first call, No to the second.
    prompter.answers = {BoxAnswer::Yes, BoxAnswer::No};
    EXPECT_TRUE(ReportValidationErrorGUI(window, prompter, item));
    EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, item));
    ASSERT_EQ(prompter.shown.size(), 2U);
    EXPECT_EQ(prompter.shown[0].text,
              "Unable to add/update: \r\rInput File\r\r" + in + "/none.pdf\r\rdoes not exist.\n\nAdd anyway?");
    EXPECT_EQ(prompter.shown[0].buttons, BoxButtons::YesNo);

    // With no input path, the text says none was specified, only an OK box appears, and the
    // reporter returns False.
    clsConversionOptions unnamed = Conversion("", jobs::FileTypePdf, out + "/a.jpg");
    unnamed.lErr = -4;
    EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, unnamed));
    EXPECT_EQ(prompter.shown.back().text, "Unable to add/update: \r\rInput File has not been specified.");
    EXPECT_EQ(prompter.shown.back().buttons, BoxButtons::Ok);
}

TEST_F(ValidationTest, MissingOutputFolderIsCreatedOnYesAndCheckedAfterwards) {
    testsupport::WriteFile(folder / "plain", "a file where a folder is expected");
    struct Case {
        std::int32_t code;
        std::string target;
        std::string folderShown;
        std::string question;
        BoxAnswer answer;
        bool goOn;
    };
    // The -6 question repeats "Create it?", with a double blank before the first. The -3 question
    // asks once. The table pins both exactly.
    const std::string once = "does not exist. Create it?";
    const std::string twice = "does not exist.  Create it?\r\rCreate it?";
    // A mask output shows its folder with a trailing slash; a single file's folder is shown
    // without one. The last case answers Yes for a folder under a file: creation fails, a second
    // box reports it, and the reporter returns False.
    const std::vector<Case> cases = {
        {-3, folder / "m1/*.jpg", folder / "m1/", once, BoxAnswer::Yes, true},
        {-3, folder / "m2/*.jpg", folder / "m2/", once, BoxAnswer::No, false},
        {-6, folder / "s1/a.jpg", folder / "s1", twice, BoxAnswer::Yes, true},
        {-6, folder / "s2/a.jpg", folder / "s2", twice, BoxAnswer::No, false},
        {-6, folder / "plain/a.jpg", folder / "plain", twice, BoxAnswer::Yes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        clsConversionOptions item = Conversion(in + "/a.pdf", jobs::FileTypePdf, c.target);
        item.lErr = c.code;
        FakeWindow prompter;
        prompter.answers = {c.answer};
        EXPECT_EQ(ReportValidationErrorGUI(window, prompter, item), c.goOn);
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown[0].text, "Output Folder\r\r" + c.folderShown + "\r\r" + c.question);
        EXPECT_EQ(prompter.shown[0].buttons, BoxButtons::YesNo);
        // The folder exists exactly when the reporter says to go on.
        EXPECT_EQ(fs::is_directory(c.folderShown), c.goOn);
        if (c.answer == BoxAnswer::Yes && !c.goOn) {
            ASSERT_EQ(prompter.shown.size(), 2U);
            EXPECT_EQ(prompter.shown[1].text, "Output Folder\r\r" + c.folderShown + "\r\rcould not be created.");
        } else {
            EXPECT_EQ(prompter.shown.size(), 1U);
        }
    }

    // A mask with no folder part has nothing to create, so a different text appears and the
    // reporter returns False.
    clsConversionOptions noFolder = Conversion(in + "/a.pdf", jobs::FileTypePdf, "*.jpg");
    noFolder.lErr = -3;
    EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, noFolder));
    ASSERT_EQ(prompter.shown.size(), 1U);
    EXPECT_EQ(prompter.shown[0].text, "Output file not specified. Use a wildcard to specify whole folder.");
}

TEST_F(ValidationTest, SystemOutputFolderOffersTheRecommendedFolderInTheItemsOwnPanel) {
    // The recommendation keeps the path after /usr and puts it under HOME's Documents:
    // /usr/share/… becomes home + "/Documents/share/…".
    const std::string system = "/usr/share/loomfold-validation-test/a.jpg";
    const std::string suggestion = home + "/Documents/share/loomfold-validation-test/a.jpg";
    const std::string text = "Output folder is a system folder and should not be used.\r\r" + system +
                             "\r\rDo you want to use the recommended output folder path below instead:\r\r" +
                             suggestion;
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special ? "special item" : "conversion item");
        const EditorBox own = special ? EditorBox::cbTargetFileSpecialized : EditorBox::cbTargetFile;
        clsConversionOptions item = special ? Special(55, in + "/e.txt", jobs::FileTypeText, system)
                                            : Conversion("", jobs::FileTypePdf, system);
        // Texts are cleared so that the map check below shows the suggestion is the only box text
        // written.
        editor.texts.clear();
        editor.focused.clear();
        item.lErr = -1000000;
        FakeWindow prompter;
        // Cancel on the first call leaves the item and returns False. OK on the second writes the
        // suggestion into the item and its own panel's output box, and returns True.
        prompter.answers = {BoxAnswer::Cancel, BoxAnswer::Ok};
        EXPECT_FALSE(ReportValidationErrorGUI(window, prompter, item));
        EXPECT_EQ(item.sTargetFile, system);
        EXPECT_TRUE(ReportValidationErrorGUI(window, prompter, item));
        EXPECT_EQ(item.sTargetFile, suggestion);
        ASSERT_EQ(prompter.shown.size(), 2U);
        EXPECT_EQ(prompter.shown[0].text, text);
        EXPECT_EQ(prompter.shown[0].buttons, BoxButtons::OkCancel);
        EXPECT_EQ(prompter.shown[0].icon, BoxIcon::Exclamation);
        EXPECT_EQ(editor.texts, (std::map<EditorBox, std::string>{{own, suggestion}}));
        // The item's own output box is focused on both calls, Cancel and OK alike.
        EXPECT_EQ(editor.focused, (std::vector<EditorBox>{own, own}));
    }
    // Neither answer creates the system folder.
    EXPECT_FALSE(fs::exists("/usr/share/loomfold-validation-test"));
}

// A locked folder outside the system folders gets one error box with the critical icon, no offer,
// and False. The report is packed into one string because it comes back from the run as nobody.
TEST_F(ValidationTest, UnwritableOutputFolderIsAnErrorWithoutOffer) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to become nobody";
    folder.OpenToNobody();
    fs::create_directories(folder / "locked");
    const std::string target = folder / "locked/a.jpg";
    const std::optional<std::string> report = testsupport::ReportAsNobody([&] {
        clsConversionOptions item = Conversion(in + "/a.pdf", jobs::FileTypePdf, target);
        // Each early return names the step that differed, so a mismatch in the final comparison
        // shows where it went wrong.
        if (ValidateConversionOptions(item, window) != -1000000) return std::string("not refused");
        const bool goOn = ReportValidationErrorGUI(window, prompter, item);
        if (prompter.shown.size() != 1) return std::string("boxes: ") + std::to_string(prompter.shown.size());
        const testsupport::ShownBox& box = prompter.shown[0];
        return box.text + "|" + (box.icon == BoxIcon::Critical ? "error icon" : "other icon") + "|" +
               (goOn ? "go on" : "stop");
    });
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, "Output folder is not writeable.\r\r" + target + "\r\r|error icon|stop");
}

TEST_F(ValidationTest, EveryPieceButPathsAndSeparatorsIsTranslated) {
    // The fake translator wraps each piece it is given in angle brackets. The expected text thus
    // shows which pieces were translated, while paths and the \r\r and \n\n separators stay bare.
    prompter.translate = [](const std::string& text) { return "<" + text + ">"; };
    clsConversionOptions item = Conversion(in + "/none.pdf", jobs::FileTypePdf, out + "/a.jpg");
    item.lErr = -4;
    prompter.answers = {BoxAnswer::No};
    ReportValidationErrorGUI(window, prompter, item);
    ASSERT_EQ(prompter.shown.size(), 1U);
    EXPECT_EQ(prompter.shown[0].text,
              "<Unable to add/update: >\r\r<Input File>\r\r" + in + "/none.pdf\r\r<does not exist.>\n\n<Add anyway?>");
    EXPECT_EQ(prompter.shown[0].title, "<Error>");

    // The command-line reporter translates through the host it is given, here the FakeWindow. A
    // system folder's text is a translated label, ": ", a translated message, then the path after
    // \r\n.
    clsConversionOptions system = Conversion("", jobs::FileTypePdf, "/usr/x/a.jpg");
    system.lErr = -1000000;
    ReportValidationErrorCommandLine(system, prompter);
    EXPECT_EQ(system.sErr,
              "<Output Folder>: <Output folder is a system folder and should not be used.>\r\n/usr/x/a.jpg");
}

// ---- The command-line reporter ------------------------------------------------------------------

TEST_F(ValidationTest, CommandLineTexts) {
    struct Case {
        std::int32_t code;
        std::string text;
    };
    // Paths with blanks are inserted as given, without quotes. -1 shows the mask's folder, /in/a
    // b, and -3 and -6 both show the output's folder.
    const std::string input = "/in/a b/*.pdf";
    const std::string target = "/out/x y/a.jpg";
    // Command-line texts separate with \r\n instead of \r\r and carry no prefix. Here -8 means the
    // /J job file, -11 names the output and says it does not exist, and the mismatch codes -9 and
    // -111 leave sErr empty.
    const std::vector<Case> cases = {
        {-1, "Input Folder\r\n/in/a b\r\ndoes not exist."},
        {-2,
         "'Output File' must have wild card (*) since Input file has a wildcard.\r\n"
         "For example: 'C:\\MyFiles\\*.PDF'"},
        {-3, "Output Folder\r\n/out/x y\r\ndoes not exist."},
        {-6, "Output Folder\r\n/out/x y\r\ndoes not exist."},
        {-4, "Input File\r\n" + input + "\r\ndoes not exist."},
        {-5, "Output File\r\n" + target + "\r\ncannot have a wildcard (*) in it unless the Input file does."},
        {-7,
         "Invalid Output File type specified (/C# switch).\r\n\r\nIf you are not using the built in 'Loomfold' "
         "conversion, use the correct Output type lookup table"},
        {-8, "Conversion Job File (*.ZQW) specified in the command line (/J) does not exist."},
        {-11, "Output File\r\n" + target + "\r\ndoes not exist."},
        {-12, "Conversion Options empty."},
        {-13, "Input and Output file types are identical."},
        {-101, "Invalid Special Process Identifier specified"},
        {-102, "Invalid Input file type for the Special Process specified."},
        {-103, "Output File\r\n" + target + "\r\ncannot have a wildcard (*) for this special process"},
        {-104, "Cannot concatenate a file with itself."},
        {-105, "Output must be a specific file. Not a folder."},
        {-110, "String to find and replace is empty."},
        {-9, ""},
        {-111, ""},
    };
    foundation::HeadlessHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        clsConversionOptions item = Conversion(input, jobs::FileTypePdf, target);
        item.lErr = c.code;
        ReportValidationErrorCommandLine(item, host);
        EXPECT_EQ(item.sErr, c.text);
    }
}

// Each failing report appends its text and \r\n to the log; only the verbose item also reaches the
// host's box.
TEST_F(ValidationTest, CommandLineFailureGoesToTheLogAndToABoxWhenVerbose) {
    window.bCommandLineMode = true;
    window.editor = nullptr;
    testsupport::RecordingHost host;
    const std::string log = folder / "run.log";
    clsConversionOptions item = Conversion(in + "/none.pdf", jobs::FileTypePdf, out + "/a.jpg");
    item.sLogFile = log;
    ASSERT_EQ(Validate(item), -4);
    ReportValidationErrorCommandLine(item, host);
    const std::string expected = "Input File\r\n" + in + "/none.pdf\r\ndoes not exist.";
    EXPECT_EQ(item.sErr, expected);
    EXPECT_EQ(testsupport::ReadFile(log), expected + "\r\n");
    // Nothing reached the host for the first item.
    EXPECT_TRUE(host.shown.empty());

    // The second item is refused as PDF to PDF (-13), and bVerbose sends its text to the host as
    // well as the log.
    clsConversionOptions pdf = Conversion(in + "/a.pdf", jobs::FileTypePdf, out + "/a.pdf", 12);
    pdf.sLogFile = log;
    pdf.bVerbose = true;
    ASSERT_EQ(Validate(pdf), -13);
    ReportValidationErrorCommandLine(pdf, host);
    EXPECT_EQ(testsupport::ReadFile(log), expected + "\r\nInput and Output file types are identical.\r\n");
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"Input and Output file types are identical."});

    // For this item, the log's unchanged size shows the report appended nothing.
    clsConversionOptions valid;
    valid.sLogFile = log;
    ReportValidationErrorCommandLine(valid, host);
    EXPECT_EQ(testsupport::ReadFile(log).size(),
              (expected + "\r\nInput and Output file types are identical.\r\n").size());
}

}  // namespace
}  // namespace jobs

// libpagesift.so.1 from outside: what it exports, and the pagesift program as a black box.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "pdftextctl/siftx.h"
#include "platform/ini/ini.h"
#include "platform/text/ascii_case.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace {

// The control keeps the settings location it first found for the rest of the process, as the
// program does: every case that makes a control here shares one configuration folder, which lives
// as long as the test program, so the cases pass run together in one process as well as alone.
void UseTheProgramsConfigFolder() {
    // Function-local statics are built on the first call and live until the program exits, so
    // every later call reuses this one folder.
    static const testsupport::TempFolder folder;
    // Statics are destroyed in reverse order of construction, so this environment setting goes
    // before the folder it names.
    static const testsupport::ScopedEnv config("XDG_CONFIG_HOME", folder / "config");
}

// Three pages; a page tree may claim more of them than it holds.
std::string ThreePagePdf(const std::string& claimedPages = "3") {
    // The references assume objects numbered from 1 in vector order: 1 catalog, 2 page tree, 3
    // font, then a page and its content stream per word. /Count takes claimedPages as it stands,
    // so a caller can claim pages the Kids list does not hold.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count " + claimedPages + " >>",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    // Three words give pages 4, 6 and 8 with streams 5, 7 and 9, matching the Kids list above.
    for (const char* word : {"one", "two", "three"}) {
        // Each page draws its one word in 12-point text at 72,700 through the font name F1.
        const std::string content = std::string("BT /F1 12 Tf 72 700 Td (") + word + ") Tj ET";
        // When the page is pushed, size()+2 is the number its stream will get. For "one" the size
        // is 3, so the page becomes object 4 and /Contents points to 5.
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            std::to_string(objects.size() + 2) + " 0 R >>");
        // /Length is the content's byte count, which a reader needs to find the end of the stream.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    // The same claimedPages always gives the same bytes, which the check that an input file stayed
    // untouched relies on.
    return testsupport::AssemblePdf(objects);
}

// Reads the library's dynamic symbol table with demangled names. Every defined export must carry
// the version tag and belong to the control class or the dispatch entry.
TEST(PagesiftLibrary, ExportsOnlyTheControlClassAndTheDispatchEntryUnderItsVersion) {
    const std::string library = PAGESIFT_LIBRARY_FILE;
    // The path must name the fully versioned file, not a shorter link to it.
    EXPECT_TRUE(library.ends_with("/libpagesift.so.1.0.0")) << library;
    // -D reads the dynamic table, --defined-only drops imports and -C demangles; the path is
    // single-quoted for the shell.
    const auto nm = testsupport::RunTool("nm -D --defined-only -C '" + library + "'");
    ASSERT_EQ(nm.exitCode, 0);
    std::istringstream lines(nm.output);
    std::set<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <name>@@<version>", the name possibly holding blanks.
        const auto type = line.find(' ');
        ASSERT_NE(type, std::string::npos) << line;
        // The name starts three past the first blank, skipping the blank, the one-letter type and
        // the blank after it.
        std::string name = line.substr(type + 3);
        // Type A is the absolute symbol that stands for the version node itself, which carries no
        // @@ suffix.
        if (line.compare(type + 1, 1, "A") == 0) {
            EXPECT_EQ(name, "PAGESIFT_1");
            continue;
        }
        // Every other name must end in the default-version suffix, which is cut off so the checks
        // below compare plain demangled names.
        ASSERT_TRUE(name.ends_with("@@PAGESIFT_1")) << "unversioned export: " << name;
        name.resize(name.size() - std::string_view("@@PAGESIFT_1").size());
        // Members match by prefix, so no method signature of the class has to be listed.
        const bool member = name.starts_with("pdftextctl::Siftx::");
        const bool classData = name == "typeinfo for pdftextctl::Siftx" ||
                               name == "typeinfo name for pdftextctl::Siftx" || name == "vtable for pdftextctl::Siftx";
        EXPECT_TRUE(member || classData || name == "PagesiftCreateDispatch") << "exported beyond the class: " << name;
        names.insert(name);
    }
    // A floor of more than 20 names keeps an empty or cut-short listing from passing the loop with
    // nothing checked.
    EXPECT_GT(names.size(), 20u);
    // Spot checks that the entry point, the vtable and two members exist under their full
    // demangled signatures.
    for (const char* expected :
         {"PagesiftCreateDispatch", "vtable for pdftextctl::Siftx",
          "pdftextctl::Siftx::Advise(platform::dispatch::Dispatchable*)", "pdftextctl::Siftx::ConvertPDFToFile()"}) {
        EXPECT_TRUE(names.count(expected)) << "missing export: " << expected;
    }
}

// With no application object in the process, both calls must return at once; the test passes by
// returning, since a shown modal dialog would block.
TEST(PagesiftLibrary, DialogsShowNothingWithoutAnApplication) {
    // Sends the control's settings to the shared temporary folder instead of the user's own.
    UseTheProgramsConfigFolder();
    pdftextctl::Siftx control;
    control.ShowConvertPDFDialog();
    control.ShowConvertPDFAdvancedDialog();
    SUCCEED();
}

// Runs the program as a shell command from a fresh temporary folder, so relative paths in the
// arguments resolve there and the settings land under its config subfolder.
class PagesiftProgram : public ::testing::Test {
protected:
    testsupport::ToolResult Run(const std::string& arguments, const std::string& environment = "") {
        // environment goes before the program as NAME=value assignments. arguments go in unquoted
        // so each case quotes its own, and 2>&1 merges stderr into the captured output.
        return testsupport::RunTool("cd '" + folder.path() + "' && XDG_CONFIG_HOME='" + (folder / "config") + "' " +
                                    environment + " '" + PAGESIFT_PROGRAM + "' " + arguments + " 2>&1");
    }
    // gtest makes a new fixture for each test, so a settings file left by one test cannot reach
    // another.
    testsupport::TempFolder folder;
};

// Every rejected command line must exit with 2 and print an error prefixed with the program's
// name, and none may create the config folder.
TEST_F(PagesiftProgram, HelpAndBadOptionsTouchNoSettings) {
    const auto help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: pagesift"), std::string::npos);
    // Nothing a run could do without an output is left to look like success: no input, a blank one,
    // no output, an empty page range, a page number that does not fit.
    for (const char* arguments : {"",
                                  "--first=x a.pdf b.txt",
                                  "--tsNoSuchThing=1 a.pdf b.txt",
                                  "--tsFlowMaxDeltaY=abc a.pdf b.txt",
                                  "a.pdf b.txt c.txt",
                                  "--bogus a.pdf b.txt",
                                  "'' out.txt",
                                  "' ' out.txt",
                                  "'\t' out.txt",
                                  "a.pdf",
                                  "a.pdf ' '",
                                  "--first=3 --last=2 a.pdf b.txt",
                                  "--first=99999999999999999999 a.pdf b.txt",
                                  "--last=4294967297 a.pdf b.txt",
                                  "--pages a.pdf b.txt",
                                  "-- a.pdf --b.txt --c.txt",
                                  "--type=abc a.pdf b.txt",
                                  "--type=0 a.pdf b.txt",
                                  "--type=3 a.pdf b.txt",
                                  "--type=-1 a.pdf b.txt",
                                  "--tsFlowMaxDeltaY=1.7976931348623157e308 a.pdf b.txt"}) {
        SCOPED_TRACE(arguments);
        const auto run = Run(arguments);
        // Exit code 2 sets usage errors apart from failed conversions. For example,
        // --last=4294967297 is 2^32+1, which no 32-bit page number can hold.
        EXPECT_EQ(run.exitCode, 2);
        // rfind starting at 0 can only match at position 0, so this is a starts-with test on the
        // output.
        EXPECT_EQ(run.output.rfind("pagesift: ", 0), 0u) << run.output;
    }
    // No case may leave a config folder behind, so arguments are checked before any setting is
    // touched.
    EXPECT_FALSE(std::filesystem::exists(folder / "config"));
}

// Each case checks the exit code and, where one is given, the exact printed result. Where both are
// shown, the exit code is the result modulo 256: -9 gives 247, -11 gives 245 and -2 gives 254.
TEST_F(PagesiftProgram, ConvertsPrintsTheResultAndExitsWithIt) {
    testsupport::WriteFile(folder / "three.pdf", ThreePagePdf());
    // The page tree claims a million pages but holds three, so reading fails at page 4.
    testsupport::WriteFile(folder / "claims.pdf", ThreePagePdf("1000000"));
    std::filesystem::create_directory(folder / "sub");
    // Shared start of every failed conversion; each case appends the reason.
    const std::string failed = "Result: -11\nErrorString: Pagyx: Failed to convert: ";
    struct Case {
        const char* what;
        std::string arguments;
        int exitCode;
        std::string output;
    } cases[] = {
        {"whole document", "three.pdf out.txt", 0, "Result: 0\nErrorString:  \n"},
        {"page count", "--pages three.pdf", 0, "Result: 3\nErrorString:  \n"},
        {"last page past the end", "--last=4 three.pdf out.txt", 247,
         "Result: -9\nErrorString: Pagyx: Invalid arguments\n"},
        {"first page below 0", "--first=-1 three.pdf out.txt", 247,
         "Result: -9\nErrorString: Pagyx: Invalid arguments\n"},
        {"blank output", "three.pdf ' '", 2, ""},
        // A failed conversion says why after its text: what the system said, or what was refused.
        {"output is the input", "three.pdf three.pdf", 245, failed + "the output file is the PDF being read\n"},
        {"output is a folder", "three.pdf sub", 245, failed + "Is a directory\n"},
        {"output in a missing folder", "three.pdf missing/out.txt", 245, failed + "No such file or directory\n"},
        {"output is a device", "three.pdf /dev/full", 245,
         failed + "the output file is a device or a FIFO, not a regular file\n"},
        {"pages the page tree only claims", "claims.pdf out.txt", 245, failed + "page 4 cannot be read\n"},
        {"missing input", "missing.pdf out.txt", 254,
         "Result: -2\nErrorString: Pagyx\\OpenPDF: File is invalid or could not open\n  missing.pdf\n"},
        // After "--" every argument is a path.
        {"paths after --", "-- three.pdf --out.txt", 0, "Result: 0\nErrorString:  \n"},
        // A name's control characters reach the terminal escaped.
        {"escape in a name", "\"$(printf '\\033[2Jgone.pdf')\" out.txt", 254,
         "Result: -2\nErrorString: Pagyx\\OpenPDF: File is invalid or could not open\n  \\x1B[2Jgone.pdf\n"},
        {"type mismatch", "--ignore-protect=maybe three.pdf out.txt", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // An empty expected output means only the exit code is checked, as for usage errors whose
        // wording is not pinned.
        if (!c.output.empty()) {
            // MuPDF tells of a page it cannot find on stderr, which the run shares with the result.
            std::string printed = run.output;
            // Drops the first line when it is a library error line; find gives the newline's
            // index, and the +1 removes the newline too. With no newline, npos + 1 wraps to 0 and
            // nothing is erased.
            if (printed.rfind("error: ", 0) == 0) printed.erase(0, printed.find('\n') + 1);
            EXPECT_EQ(printed, c.output);
        }
    }
    // The run asked to write over its own input must leave it alone: its bytes still equal a fresh
    // build of the same PDF.
    EXPECT_EQ(testsupport::ReadFile(folder / "three.pdf"), ThreePagePdf());
    // Naming a folder as the output fails without leaving anything inside it.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sub"));
    // The blank output name is refused before any file of that name is made.
    EXPECT_FALSE(std::filesystem::exists(folder / " "));
    // After --, "--out.txt" is taken as the output path and written.
    EXPECT_TRUE(std::filesystem::exists(folder / "--out.txt"));

    // Type 2 with pages 2 to 2 writes only the second page's word into the HTML file.
    EXPECT_EQ(Run("--type=2 --first=2 --last=2 three.pdf out.htm").exitCode, 0);
    const std::string html = testsupport::ReadFile(folder / "out.htm");
    EXPECT_NE(html.find("two"), std::string::npos);
    // The first page's word must be absent, so the range was honoured as well as the type.
    EXPECT_EQ(html.find("one"), std::string::npos) << html;

    // A disk that fills up while the text is written: what the system said, and nothing left there.
    std::filesystem::create_directory(folder / "small");
    // Mounts a 16k file system on the folder; where that cannot be done the rest of the test is
    // skipped.
    const testsupport::SmallFileSystem disk(folder / "small", "16k");
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system to fill: " << disk.Why();
    // A 40000-character page break after each of three pages is about 120000 bytes, far beyond
    // 16k, so the write must fail part-way.
    const auto full = Run("--page-break=" + std::string(40000, 'x') + " three.pdf small/out.txt");
    EXPECT_EQ(full.exitCode, 245);
    EXPECT_EQ(full.output, failed + "No space left on device\n");
    // The partly written output must be gone, leaving the folder empty.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "small"));
}

TEST_F(PagesiftProgram, TakesPasswordsFromTheEnvironmentAndKeepsThemOutOfTheSettings) {
    testsupport::WriteFile(folder / "plain.pdf", ThreePagePdf());
    // Builds an encrypted copy with user and owner passwords; where the tool cannot do it, the
    // test is skipped.
    const auto made = testsupport::RunTool("mutool clean -E aes-128 -U userpw -O ownerpw '" + folder / "plain.pdf" +
                                           "' '" + folder / "locked.pdf" + "' 2>&1");
    if (made.exitCode != 0) GTEST_SKIP() << "mutool cannot encrypt here: " << made.output;
    // Without a password the locked file does not convert.
    EXPECT_EQ(Run("locked.pdf out.txt").exitCode, 249);
    // The user password comes from the environment. --page-break= with nothing after it gives an
    // empty page break, so each word is followed only by its blank line.
    EXPECT_EQ(Run("--page-break= locked.pdf out.txt", "PAGESIFT_PASSWORD_USER=userpw").exitCode, 0);
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"), "one\n\ntwo\n\nthree\n\n");
    // The settings file keeps the input name but never the password.
    const std::string settings = testsupport::ReadFile(folder / "config/Brimwell, Inc/Pagyx/Pagyx.INI");
    EXPECT_NE(settings.find("msInputFile=locked.pdf"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("userpw"), std::string::npos);
}

// Values written into the settings file between runs steer the next plain run, while options on a
// command line change only their own run.
TEST_F(PagesiftProgram, OptionsApplyToTheirRunAloneAndLeaveTheSavedSettings) {
    testsupport::WriteFile(folder / "three.pdf", ThreePagePdf());
    const std::string root = folder / "config/Brimwell, Inc/Pagyx/Pagyx.INI";
    // A first run creates the settings file that the writes below change.
    ASSERT_EQ(Run("three.pdf out.txt").exitCode, 0);
    ASSERT_TRUE(platform::ini::WriteProfileString(root, "Properties", "md_tsFlowMaxDeltaY", "3"));
    ASSERT_TRUE(platform::ini::WriteProfileString(root, "Properties", "msPageBreakString", "[saved]"));
    // A host's own page range and type, which no run of the program may change for it.
    ASSERT_TRUE(platform::ini::WriteProfileString(root, "Properties", "mlFirstPage", "1"));
    ASSERT_TRUE(platform::ini::WriteProfileString(root, "Properties", "mlLastPage", "3"));
    ASSERT_TRUE(platform::ini::WriteProfileString(root, "Properties", "mlTargetFileType", "2"));
    // Reads a key back as "<missing>" when it is absent, so a dropped key fails visibly.
    const auto saved = [&](const char* key) {
        return platform::ini::GetProfileString(root, "Properties", key, "<missing>");
    };

    // The threshold option is given twice; the test checks only that neither value is saved.
    const auto run =
        Run("--page-break='<PB>' --tsFlowMaxDeltaY=7 --tsFlowMaxDeltaY=8 --ignore-protect=false three.pdf out.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The page break follows each page's text, the last page included, so three pages give three
    // markers.
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"), "one\n\n<PB>two\n\n<PB>three\n\n<PB>");
    EXPECT_EQ(saved("msPageBreakString"), "[saved]");
    EXPECT_EQ(saved("md_tsFlowMaxDeltaY"), "3");
    // The file still holds TRUE although this run asked for false.
    EXPECT_EQ(saved("mbIgnoreProtect"), "TRUE");
    // The input name is saved, unlike the options.
    EXPECT_EQ(saved("msInputFile"), "three.pdf");

    // The next run without options uses the saved page-break string again, and the whole document
    // as text whatever page range and type were saved.
    ASSERT_EQ(Run("three.pdf out.txt").exitCode, 0);
    // Without options the saved string comes back, and the output is text of all three pages
    // although the file names a page range and type 2.
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"), "one\n\n[saved]two\n\n[saved]three\n\n[saved]");

    // Page range and type are the run's own too, a failing one included.
    for (const char* arguments : {"--first=2 --last=2 --type=1 three.pdf out.txt", "--type=3 three.pdf out.txt"}) {
        SCOPED_TRACE(arguments);
        // The exit code is left unchecked here; only the saved values matter.
        Run(arguments);
        EXPECT_EQ(saved("mlFirstPage"), "1");
        EXPECT_EQ(saved("mlLastPage"), "3");
        EXPECT_EQ(saved("mlTargetFileType"), "2");
    }
    // out.txt holds only page 2 from the first run, since the refused run did not write it.
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"), "two\n\n[saved]");
}

// ---- The dispatch face _Siftx, as a host that binds late meets it ----

namespace pd = platform::dispatch;
using pdftextctl::Siftx;
using pdftextctl::Threshold;

// An event sink that records OnError and answers with what the test set.
class RecordingSink final : public pd::Dispatchable {
public:
    // The sink is reached by identifier only, so it resolves no names.
    std::optional<pd::DispId> GetIdOfName(std::string_view) const override { return std::nullopt; }
    // Each call must be OnError as a method with two arguments, a 32-bit code and then text,
    // recorded as "code text".
    pd::InvokeResult Invoke(pd::DispId id, pd::InvokeKind kind, std::vector<pd::Variant>& args) override {
        EXPECT_EQ(id, pdftextctl::dispid::OnError);
        EXPECT_EQ(kind, pd::InvokeKind::Method);
        EXPECT_EQ(args.size(), 2u);
        events.push_back(std::to_string(std::get<std::int32_t>(args[0])) + " " + std::get<std::string>(args[1]));
        // Writing into args changes the caller's own values, which is how the sink hands a new
        // code and text back to the control.
        if (newCode) args[0] = *newCode;
        if (newText) args[1] = *newText;
        return {};
    }
    std::vector<std::string> events;
    // Left empty, each of these leaves its argument as it came.
    std::optional<std::int32_t> newCode;
    std::optional<std::string> newText;
};

class SiftxDispatch : public ::testing::Test {
protected:
    // args is taken by value, so Invoke may change it without touching the caller's vector.
    pd::InvokeResult Call(pd::Dispatchable& target, std::string_view name, pd::InvokeKind kind,
                          std::vector<pd::Variant> args = {}) {
        return target.Invoke(name, kind, args);
    }
    pd::InvokeResult Call(pd::Dispatchable& target, pd::DispId id, pd::InvokeKind kind,
                          std::vector<pd::Variant> args = {}) {
        return target.Invoke(id, kind, args);
    }
    // The control fixes its settings location on first use, so each test sets the shared folder
    // before it makes its first control.
    SiftxDispatch() { UseTheProgramsConfigFolder(); }
    testsupport::TempFolder folder;
};

// Walks the interface in slot order. Each name, also in lower case, must resolve to its
// identifier, and identifiers must rise strictly. Every property must round-trip between puts and
// gets by name and by identifier.
TEST_F(SiftxDispatch, EveryMemberAnswersByIdentifierAndByNameInSlotOrder) {
    namespace id = pdftextctl::dispid;
    enum Kind { Method, Text, Long, Double, Boolean };
    struct Member {
        const char* name;
        pd::DispId id;
        Kind kind;
    };
    // The interface in its slot order.
    const Member members[] = {
        {"RestoreDefaultTextSettings", id::RestoreDefaultTextSettings, Method},
        {"ShowConvertPDFDialog", id::ShowConvertPDFDialog, Method},
        {"ShowConvertPDFAdvancedDialog", id::ShowConvertPDFAdvancedDialog, Method},
        {"ConvertPDFToFile", id::ConvertPDFToFile, Method},
        {"GetNumberOfPages", id::GetNumberOfPages, Method},
        {"SaveSettingsUser", id::SaveSettingsUser, Method},
        {"LoadSettingsUser", id::LoadSettingsUser, Method},
        {"LogFileEnable", id::LogFileEnable, Boolean},
        {"PageBreakString", id::PageBreakString, Text},
        {"InputFile", id::InputFile, Text},
        {"OutputFile", id::OutputFile, Text},
        {"PasswordUser", id::PasswordUser, Text},
        {"PasswordOwner", id::PasswordOwner, Text},
        {"ErrorString", id::ErrorString, Text},
        {"StateFileUser", id::StateFileUser, Text},
        {"IgnoreProtect", id::IgnoreProtect, Text},
        {"FirstPage", id::FirstPage, Long},
        {"LastPage", id::LastPage, Long},
        {"TargetFileType", id::TargetFileType, Long},
        {"tsWordMinSpaceWidth", id::tsWordMinSpaceWidth, Double},
        {"tsWordMaxSpaceWidth", id::tsWordMaxSpaceWidth, Double},
        {"tsWordDefMinSpaceWidth", id::tsWordDefMinSpaceWidth, Double},
        {"tsWordDefMaxSpaceWidth", id::tsWordDefMaxSpaceWidth, Double},
        {"tsSetDupMaxDeltaX", id::tsSetDupMaxDeltaX, Double},
        {"tsSetDupMaxDeltaY", id::tsSetDupMaxDeltaY, Double},
        {"tsLineOverlapSlack", id::tsLineOverlapSlack, Double},
        {"tsLineMaxBaselineDelta", id::tsLineMaxBaselineDelta, Double},
        {"tsLineMaxFontSizeRatio", id::tsLineMaxFontSizeRatio, Double},
        {"tsLineMinDeltaX", id::tsLineMinDeltaX, Double},
        {"tsLineMinSubscriptOverlap", id::tsLineMinSubscriptOverlap, Double},
        {"tsLineMinSuperscriptOverlap", id::tsLineMinSuperscriptOverlap, Double},
        {"tsLineMinSuperscriptFontSizeRatio", id::tsLineMinSuperscriptFontSizeRatio, Double},
        {"tsLineMaxSuperscriptFontSizeRatio", id::tsLineMaxSuperscriptFontSizeRatio, Double},
        {"tsLineMinSubscriptFontSizeRatio", id::tsLineMinSubscriptFontSizeRatio, Double},
        {"tsLineMaxSubscriptFontSizeRatio", id::tsLineMaxSubscriptFontSizeRatio, Double},
        {"tsLineMaxSubscriptDeltaX", id::tsLineMaxSubscriptDeltaX, Double},
        {"tsLineMaxSuperscriptDeltaX", id::tsLineMaxSuperscriptDeltaX, Double},
        {"tsBlockMaxSpacing", id::tsBlockMaxSpacing, Double},
        {"tsBlockMaxFontSizeRatio", id::tsBlockMaxFontSizeRatio, Double},
        {"tsBlockkOverlapSlack", id::tsBlockkOverlapSlack, Double},
        {"tsFlowMaxDeltaY", id::tsFlowMaxDeltaY, Double},
    };
    Siftx control;
    std::set<pd::DispId> ids;
    // Starting from 0 requires the first identifier to be above 0.
    pd::DispId previous = 0;
    for (std::size_t i = 0; i < std::size(members); ++i) {
        const Member& m = members[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(control.GetIdOfName(m.name), m.id);
        EXPECT_EQ(control.GetIdOfName(platform::text::AsciiLower(m.name)), m.id);
        EXPECT_GT(m.id, previous) << "out of slot order";
        previous = m.id;
        ids.insert(m.id);
        // A put by identifier reads back by name, a put by name by identifier, and the class sees it.
        const auto value = [&](int round) -> pd::Variant {
            switch (m.kind) {
                // Text values are paths inside the temporary folder, so StateFileUser and the file
                // names point nowhere outside it.
                case Text: return folder / (std::string(m.name) + std::to_string(round));
                case Long: return static_cast<std::int32_t>(100 * round + static_cast<int>(i));
                // Round 2 gives 0.5 + i, which the threshold check below expects.
                case Double: return 0.25 * round + static_cast<double>(i);
                case Boolean: return round % 2 == 1;
                case Method: return {};
            }
            return {};
        };
        // Methods have no value to put, so they get only the name and order checks.
        if (m.kind == Method) continue;
        for (int round = 1; round <= 2; ++round) {
            pd::Variant put = value(round);
            // IgnoreProtect takes words, and "false" then "TRUE" show that case does not matter on
            // input.
            if (std::string_view(m.name) == "IgnoreProtect") put = std::string(round == 1 ? "false" : "TRUE");
            // Round 1 puts by identifier and reads by name, round 2 the other way, so both paths
            // meet in one stored value.
            if (round == 1) {
                ASSERT_TRUE(Call(control, m.id, pd::InvokeKind::PropertyPut, {put}).ok());
            } else {
                ASSERT_TRUE(Call(control, m.name, pd::InvokeKind::PropertyPut, {put}).ok());
            }
            const auto got = round == 1 ? Call(control, m.name, pd::InvokeKind::PropertyGet)
                                        : Call(control, m.id, pd::InvokeKind::PropertyGet);
            ASSERT_TRUE(got.ok()) << got.description;
            if (std::string_view(m.name) == "IgnoreProtect") {
                // Whatever case was put, the value reads back as "False" or "True".
                EXPECT_EQ(got.value, pd::Variant(std::string(round == 1 ? "False" : "True")));
            } else {
                EXPECT_EQ(got.value, put);
            }
        }
        // The put must land in the class's threshold table; tsFlowMaxDeltaY at index 40 holds 40.5
        // after round 2.
        if (m.kind == Double) {
            pdftextctl::Threshold which{};
            ASSERT_TRUE(Siftx::ThresholdNamed(m.name, which));
            EXPECT_EQ(control.GetThreshold(which), 0.5 + static_cast<double>(i));
        }
    }
    // No two members share an identifier.
    EXPECT_EQ(ids.size(), std::size(members));
    EXPECT_EQ(control.InputFile(), folder / "InputFile2");
    EXPECT_EQ(control.TargetFileType(), 218);
    // OnError is an event raised toward the sink and has no identifier on the control.
    EXPECT_FALSE(control.GetIdOfName("OnError"));
    // An unknown name fails with the unknown-name status.
    EXPECT_EQ(Call(control, "NoSuchMember", pd::InvokeKind::PropertyGet).status, pd::kDispUnknownName);

    // The methods, by identifier and by name.
    EXPECT_TRUE(Call(control, id::RestoreDefaultTextSettings, pd::InvokeKind::Method).ok());
    EXPECT_EQ(control.GetThreshold(pdftextctl::Threshold::tsLineMinDeltaX), -0.5);
    EXPECT_EQ(control.InputFile(), folder / "InputFile2");
    // With no application object, the dialogs show nothing and still report success.
    EXPECT_TRUE(Call(control, "ShowConvertPDFDialog", pd::InvokeKind::Method).ok());
    EXPECT_TRUE(Call(control, id::ShowConvertPDFAdvancedDialog, pd::InvokeKind::Method).ok());
    // Saving writes to the state file the control names, which the test can then check.
    control.SetStateFileUser(folder / "user.INI");
    EXPECT_EQ(Call(control, "SaveSettingsUser", pd::InvokeKind::Method).value, pd::Variant(true));
    EXPECT_TRUE(std::filesystem::exists(folder / "user.INI"));
    // A blank input name is replaced by the saved one on load.
    control.SetInputFile(" ");
    EXPECT_EQ(Call(control, id::LoadSettingsUser, pd::InvokeKind::Method).value, pd::Variant(true));
    EXPECT_EQ(control.InputFile(), folder / "InputFile2");
    control.SetInputFile("   ");
    // With a blank input, convert and page count both return 0.
    EXPECT_EQ(Call(control, "ConvertPDFToFile", pd::InvokeKind::Method).value, pd::Variant(std::int32_t{0}));
    EXPECT_EQ(Call(control, id::GetNumberOfPages, pd::InvokeKind::Method).value, pd::Variant(std::int32_t{0}));
}

TEST_F(SiftxDispatch, AThresholdTakesOnlyWhatTheSettingsFileKeepsAndReadsBack) {
    Siftx control;
    control.SetStateFileUser(folder / "user.INI");
    const double kept = 0.75;
    // Every refused put below must leave this value in place.
    ASSERT_TRUE(Call(control, "tsFlowMaxDeltaY", pd::InvokeKind::PropertyPut, {kept}).ok());
    const struct {
        const char* what;
        pd::Variant put;
    } refused[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", -std::numeric_limits<double>::infinity()},
        {"the largest Double, written past it", std::numeric_limits<double>::max()},
        {"hexadecimal", std::string("0x10")},
        {"a NUL", std::string("1\0"
                              "5",
                              3)},
    };
    // Each refused value is one the settings file could not keep as given: a non-finite number,
    // the largest Double, hexadecimal, or text with a NUL inside.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(Call(control, "tsFlowMaxDeltaY", pd::InvokeKind::PropertyPut, {r.put}).ok());
        EXPECT_EQ(control.GetThreshold(Threshold::tsFlowMaxDeltaY), kept);
        // The class refuses the same numbers, and the file keeps what the control holds.
        if (const double* number = std::get_if<double>(&r.put)) {
            EXPECT_FALSE(control.SetThreshold(Threshold::tsFlowMaxDeltaY, *number));
            EXPECT_EQ(control.GetThreshold(Threshold::tsFlowMaxDeltaY), kept);
            ASSERT_TRUE(control.WriteSettingsToStateFile());
            EXPECT_EQ(platform::ini::GetProfileString(folder / "user.INI", "Properties", "md_tsFlowMaxDeltaY", ""),
                      "0.75");
        }
    }
    // A threshold index outside the enumeration, as a host's loop one step too far passes it, is
    // refused as an unstorable value is, and reaches none of the fields beside the table.
    control.SetLogFileEnable(false);
    control.SetTargetFileType(2);
    // Values just past both ends of the range and at the limits of int.
    for (const int index : {-1, -2, 22, 23, 40, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(index);
        const auto which = static_cast<Threshold>(index);
        EXPECT_FALSE(control.SetThreshold(which, 1.5));
        // An out-of-range read gives 0.0.
        EXPECT_EQ(control.GetThreshold(which), 0.0);
        EXPECT_FALSE(control.LogFileEnable());
        EXPECT_EQ(control.TargetFileType(), 2);
        // 0.15 is the value tsWordMinSpaceWidth holds here, still unchanged.
        EXPECT_EQ(control.GetThreshold(Threshold::tsWordMinSpaceWidth), 0.15);
        EXPECT_EQ(control.GetThreshold(Threshold::tsFlowMaxDeltaY), kept);
    }
    // Arguments the member does not take are refused, not ignored.
    EXPECT_EQ(Call(control, "tsFlowMaxDeltaY", pd::InvokeKind::PropertyPut, {1.0, 2.0}).status, pd::kDispBadParamCount);
    EXPECT_EQ(Call(control, "GetNumberOfPages", pd::InvokeKind::Method, {std::string("a.pdf")}).status,
              pd::kDispBadParamCount);
    EXPECT_EQ(Call(control, "ErrorString", pd::InvokeKind::PropertyGet, {std::int32_t{1}}).status,
              pd::kDispBadParamCount);
    EXPECT_EQ(control.GetThreshold(Threshold::tsFlowMaxDeltaY), kept);

    // A host under a German locale passes numbers with a point, as automation writes them, and what
    // is written reads back.
    testsupport::TempFolder locales;
    // Builds a German locale in a private folder, since the system may not have one; LOCPATH
    // points the C library at it.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    testsupport::ScopedEnv path("LOCPATH", locales.path());
    testsupport::ScopedEnv all("LC_ALL", std::string("de_DE.UTF-8"));
    // This locale's decimal separator is a comma, so a parse that followed it would misread
    // "0.25".
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    const auto put = Call(control, "tsFlowMaxDeltaY", pd::InvokeKind::PropertyPut, {std::string("0.25")});
    // "2.0" put into a Long must be taken as the whole number 2.
    const auto putWhole = Call(control, "FirstPage", pd::InvokeKind::PropertyPut, {std::string("2.0")});
    // The C locale comes back before the assertions, so a failing ASSERT cannot leave the process
    // in German number format.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(put.ok()) << put.description;
    EXPECT_TRUE(putWhole.ok()) << putWhole.description;
    EXPECT_EQ(control.GetThreshold(Threshold::tsFlowMaxDeltaY), 0.25);
    ASSERT_TRUE(control.WriteSettingsToStateFile());
    // Changing the value in memory first shows that the read brings 0.25 back from the file.
    control.SetThreshold(Threshold::tsFlowMaxDeltaY, 9);
    ASSERT_TRUE(control.ReadSettingsFromStateFile());
    EXPECT_EQ(control.GetThreshold(Threshold::tsFlowMaxDeltaY), 0.25);
}

TEST_F(SiftxDispatch, IgnoreProtectTakesTextAndRefusesAnyOtherWordAsATypeMismatch) {
    Siftx control;
    const struct {
        pd::Variant put;
        const char* expected;
    } cases[] = {
        {std::string("false"), "False"}, {std::string("tRuE"), "True"}, {std::string("0"), "False"},
        {std::string("-1"), "True"},     {std::int32_t{0}, "False"},    {true, "True"},
    };
    // Words in any case, "0" and "-1", an integer and a boolean are all taken; "-1" reads back as
    // True and 0 as False.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(Call(control, "IgnoreProtect", pd::InvokeKind::PropertyPut, {c.put}).ok());
        EXPECT_EQ(Call(control, "IgnoreProtect", pd::InvokeKind::PropertyGet).value,
                  pd::Variant(std::string(c.expected)));
    }
    // Other words and the empty string fail with a type mismatch and keep the last value, True.
    for (const char* word : {"maybe", "", "yes"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(Call(control, "IgnoreProtect", pd::InvokeKind::PropertyPut, {std::string(word)}).status,
                  pd::kDispTypeMismatch);
        EXPECT_EQ(control.IgnoreProtect(), "True");
    }
    // Text that is not a number is likewise a type mismatch for a Long or a Double.
    EXPECT_EQ(Call(control, "FirstPage", pd::InvokeKind::PropertyPut, {std::string("two")}).status,
              pd::kDispTypeMismatch);
    EXPECT_EQ(Call(control, "tsFlowMaxDeltaY", pd::InvokeKind::PropertyPut, {std::string("x")}).status,
              pd::kDispTypeMismatch);
}

TEST_F(SiftxDispatch, OnErrorReachesTheSinkWithBothArgumentsByReference) {
    testsupport::WriteFile(folder / "three.pdf", ThreePagePdf());
    Siftx control;
    RecordingSink sink;
    // Advise connects the sink, and later failures call it with the code and the text.
    ASSERT_TRUE(control.Advise(&sink));
    control.SetOutputFile(folder / "out.txt");
    const std::string missing = folder / "missing.pdf";
    const std::string openText = "Pagyx\\OpenPDF: File is invalid or could not open\n  " + missing;
    const struct {
        const char* what;
        std::string input;
        long lastPage;
        long type;
        long result;  // what the method returns when the sink sets lErr to 5 and sErr to "changed"
        std::string errorString;
        std::string event;
    } cases[] = {
        // An open failure: both reach the method, sErr is ErrorString itself.
        {"open failure", missing, 0, 1, 5, "changed", "-2 " + openText},
        // The page range: lErr reaches the result, sErr is a copy.
        {"page range", folder / "three.pdf", 4, 1, 5, "Pagyx: Invalid arguments", "-9 Pagyx: Invalid arguments"},
        {"conversion", folder / "three.pdf", 0, 3, 5, "changed",
         "-11 Pagyx: Failed to convert: TargetFileType 3 is neither 1 (text) nor 2 (HTML)"},
    };
    // Every case asks the sink to set 5 and "changed". The result is always 5, but ErrorString
    // takes "changed" only where the control hands over its own string, as for the open and
    // conversion failures.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink.events.clear();
        sink.newCode = 5;
        sink.newText = "changed";
        control.SetInputFile(c.input);
        // lastPage 4 on a three-page file gives the range error; 0 lets the other cases reach
        // their own failures.
        control.SetLastPage(c.lastPage);
        control.SetTargetFileType(c.type);
        EXPECT_EQ(Call(control, "ConvertPDFToFile", pd::InvokeKind::Method).value,
                  pd::Variant(static_cast<std::int32_t>(c.result)));
        EXPECT_EQ(control.ErrorString(), c.errorString);
        EXPECT_EQ(sink.events, std::vector<std::string>{c.event});
    }
    // A sink that changes nothing leaves the failure as it was; the class's handler runs first.
    sink.events.clear();
    sink.newCode.reset();
    sink.newText.reset();
    // The class's handler changes the failure first, so the sink receives -100 and the text with "
    // (seen)", and the method returns -100.
    control.SetOnError([](long& lErr, std::string& sErr) {
        lErr = -100;
        sErr += " (seen)";
    });
    control.SetInputFile(missing);
    EXPECT_EQ(Call(control, pdftextctl::dispid::GetNumberOfPages, pd::InvokeKind::Method).value,
              pd::Variant(std::int32_t{-100}));
    EXPECT_EQ(sink.events, std::vector<std::string>{"-100 " + openText + " (seen)"});
    // Disconnected, and for a blank input, no event at all.
    control.SetOnError({});
    // A blank input returns 0 and raises no event.
    control.SetInputFile(" ");
    EXPECT_EQ(Call(control, "ConvertPDFToFile", pd::InvokeKind::Method).value, pd::Variant(std::int32_t{0}));
    // Advise(nullptr) disconnects the sink and succeeds; the missing file then returns its own -2
    // and adds no event.
    EXPECT_TRUE(control.Advise(nullptr));
    control.SetInputFile(missing);
    EXPECT_EQ(Call(control, "ConvertPDFToFile", pd::InvokeKind::Method).value, pd::Variant(std::int32_t{-2}));
    // The one event is the page-count failure above.
    EXPECT_EQ(sink.events.size(), 1u);
}

// The same settings through the class and through the dispatch entry must give byte-identical
// files for both types.
TEST_F(SiftxDispatch, ARealPdfConvertsThroughTheEntryAsThroughTheClass) {
    // Null and an identifier the library does not know yield no object.
    EXPECT_EQ(PagesiftCreateDispatch(nullptr), nullptr);
    EXPECT_EQ(PagesiftCreateDispatch("Quillfast2.Quillfast2Ctrl"), nullptr);
    testsupport::WriteFile(folder / "three.pdf", ThreePagePdf());
    for (long type : {1L, 2L}) {
        SCOPED_TRACE(type);
        const std::string byClass = folder / ("class" + std::to_string(type));
        const std::string byDispatch = folder / ("dispatch" + std::to_string(type));
        {
            Siftx control;
            control.SetInputFile(folder / "three.pdf");
            control.SetOutputFile(byClass);
            control.SetFirstPage(2);
            control.SetLastPage(3);
            control.SetTargetFileType(type);
            control.SetPageBreakString("<PB>");
            // The class sets the threshold directly; the dispatch run puts the same 0.5 by name.
            control.SetThreshold(pdftextctl::Threshold::tsWordMinSpaceWidth, 0.5);
            ASSERT_EQ(control.ConvertPDFToFile(), 0) << control.ErrorString();
        }
        // Makes the control from its identifier, as a late-binding host would.
        auto host = pdftextctl::PagesiftCreateObject("PAGESIFT.SIFTX");
        ASSERT_NE(host, nullptr);
        // LastPage goes in as the text "3", which the control takes like the number.
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, pd::Variant>>{{"InputFile", folder / "three.pdf"},
                                                              {"OutputFile", byDispatch},
                                                              {"FirstPage", std::int32_t{2}},
                                                              {"LastPage", std::string("3")},
                                                              {"TargetFileType", static_cast<std::int32_t>(type)},
                                                              {"PageBreakString", std::string("<PB>")},
                                                              {"tsWordMinSpaceWidth", 0.5}}) {
            ASSERT_TRUE(Call(*host, name, pd::InvokeKind::PropertyPut, {value}).ok()) << name;
        }
        // The page count ignores the range: 3 although pages 2 to 3 are set.
        EXPECT_EQ(Call(*host, "GetNumberOfPages", pd::InvokeKind::Method).value, pd::Variant(std::int32_t{3}));
        EXPECT_EQ(Call(*host, "ConvertPDFToFile", pd::InvokeKind::Method).value, pd::Variant(std::int32_t{0}));
        const std::string expected = testsupport::ReadFile(byClass);
        EXPECT_NE(expected.find("two"), std::string::npos);
        // Identical bytes show that the dispatch puts reached the same fields the setters did.
        EXPECT_EQ(testsupport::ReadFile(byDispatch), expected);
    }
}

}  // namespace

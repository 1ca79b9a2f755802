// libpagesift.so.1 from outside: what it exports, and the pagesift program as a black box.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdftextctl/siftx.h"
#include "platform/ini/ini.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace {

std::string ThreePagePdf() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (const char* word : {"one", "two", "three"}) {
        const std::string content = std::string("BT /F1 12 Tf 72 700 Td (") + word + ") Tj ET";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    return testsupport::AssemblePdf(objects);
}

TEST(PagesiftLibrary, ExportsOnlyTheControlClass) {
    const std::string library = PAGESIFT_LIBRARY_FILE;
    EXPECT_TRUE(library.ends_with("/libpagesift.so.1.0.0")) << library;
    const auto nm = testsupport::RunTool("nm -D --defined-only -C '" + library + "'");
    ASSERT_EQ(nm.exitCode, 0);
    std::istringstream lines(nm.output);
    int members = 0;
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <name>", the name possibly holding blanks.
        const auto type = line.find(' ');
        ASSERT_NE(type, std::string::npos) << line;
        if (line.compare(type + 1, 1, "A") == 0) continue;  // the version node
        const std::string name = line.substr(type + 3);
        EXPECT_EQ(name.rfind("pdftextctl::Siftx::", 0), 0u) << name;
        ++members;
    }
    EXPECT_GT(members, 20);
}

TEST(PagesiftLibrary, DialogsShowNothingWithoutAnApplication) {
    testsupport::TempFolder folder;
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", folder / "config");
    pdftextctl::Siftx control;
    control.ShowConvertPDFDialog();
    control.ShowConvertPDFAdvancedDialog();
    SUCCEED();
}

class PagesiftProgram : public ::testing::Test {
protected:
    testsupport::ToolResult Run(const std::string& arguments, const std::string& environment = "") {
        return testsupport::RunTool("cd '" + folder.path() + "' && XDG_CONFIG_HOME='" + (folder / "config") + "' " +
                                    environment + " '" + PAGESIFT_PROGRAM + "' " + arguments + " 2>&1");
    }
    testsupport::TempFolder folder;
};

TEST_F(PagesiftProgram, HelpAndBadOptionsTouchNoSettings) {
    const auto help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: pagesift"), std::string::npos);
    for (const char* arguments : {"", "--first=x a.pdf", "--tsNoSuchThing=1 a.pdf", "--tsFlowMaxDeltaY=abc a.pdf",
                                  "a.pdf b.txt c.txt", "--bogus a.pdf"}) {
        SCOPED_TRACE(arguments);
        const auto run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output.rfind("pagesift: ", 0), 0u) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "config"));
}

TEST_F(PagesiftProgram, ConvertsPrintsTheResultAndExitsWithIt) {
    testsupport::WriteFile(folder / "three.pdf", ThreePagePdf());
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
        {"unknown type", "--type=3 three.pdf out.txt", 245, "Result: -11\nErrorString: Pagyx: Failed to convert\n"},
        {"blank output", "three.pdf ' '", 245, "Result: -11\nErrorString: Pagyx: Failed to convert\n"},
        {"output is the input", "three.pdf three.pdf", 245, "Result: -11\nErrorString: Pagyx: Failed to convert\n"},
        {"missing input", "missing.pdf out.txt", 254,
         "Result: -2\nErrorString: Pagyx\\OpenPDF: File is invalid or could not open\n  missing.pdf\n"},
        {"blank input", "' ' out.txt", 0, "Result: 0\nErrorString:  \n"},
        {"type mismatch", "--ignore-protect=maybe three.pdf out.txt", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        if (!c.output.empty()) {
            EXPECT_EQ(run.output, c.output);
        }
    }
    EXPECT_EQ(testsupport::ReadFile(folder / "three.pdf"), ThreePagePdf());
    EXPECT_FALSE(std::filesystem::exists(folder / " "));

    EXPECT_EQ(Run("--type=2 --first=2 --last=2 three.pdf out.htm").exitCode, 0);
    const std::string html = testsupport::ReadFile(folder / "out.htm");
    EXPECT_NE(html.find("two"), std::string::npos);
    EXPECT_EQ(html.find("one"), std::string::npos) << html;
}

TEST_F(PagesiftProgram, TakesPasswordsFromTheEnvironmentAndKeepsThemOutOfTheSettings) {
    testsupport::WriteFile(folder / "plain.pdf", ThreePagePdf());
    const auto made = testsupport::RunTool("mutool clean -E aes-128 -U userpw -O ownerpw '" + folder / "plain.pdf" +
                                           "' '" + folder / "locked.pdf" + "' 2>&1");
    if (made.exitCode != 0) GTEST_SKIP() << "mutool cannot encrypt here: " << made.output;
    EXPECT_EQ(Run("locked.pdf out.txt").exitCode, 249);
    EXPECT_EQ(Run("--page-break= locked.pdf out.txt", "PAGESIFT_PASSWORD_USER=userpw").exitCode, 0);
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"), "one\n\ntwo\n\nthree\n\n");
    const std::string settings = testsupport::ReadFile(folder / "config/Brimwell, Inc/Pagyx/Pagyx.INI");
    EXPECT_NE(settings.find("msInputFile=locked.pdf"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("userpw"), std::string::npos);
}

}  // namespace

// Whole runs over the real office and MuPDF: documents and PDFs into every output type, and the
// temporary PDF of an image target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "engine/document_formatting.h"
#include "engine/item_routing.h"
#include "engine/run_loop.h"
#include "jobs/type_catalogues.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/reaching_page.h"
#include "testsupport/run_fixture.h"
#include "testsupport/template_documents.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;
using testsupport::ConversionItem;

namespace {

const char* kHtml =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
    "<h1>Quarterly figures for Wexford</h1><p>Second paragraph with Zanzibar</p>"
    "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td></tr></table></body></html>";

// The first bytes each output type's files start with (TGA has none of its own: its header's
// image type byte, uncompressed true colour, stands in).
bool LooksLike(std::int32_t type, const std::string& bytes) {
    const auto starts = [&](const std::string& magic) { return bytes.compare(0, magic.size(), magic) == 0; };
    switch (type) {
        case 1: return starts("\xFF\xD8\xFF");
        case 2: return starts("BM");
        case 3: return starts(std::string("II*\0", 4)) || starts(std::string("MM\0*", 4));
        case 4: return starts("GIF8");
        case 5: return bytes.size() > 44 && bytes.compare(40, 4, " EMF") == 0;
        case 6: return starts("\xFF\x4F\xFF\x51") || starts(std::string("\0\0\0\x0CjP  ", 8));
        case 7: return starts("\x0A");
        case 8: return starts("\x89PNG");
        case 9: return starts("\x59\xA6\x6A\x95");
        case 10: return bytes.size() > 18 && (bytes[2] == 2 || bytes[2] == 10);
        case 11: return starts("\xD7\xCD\xC6\x9A") || starts(std::string("\x01\0\x09\0", 4));
        case 12:
        case 14: return starts("%PDF");
        default: return false;
    }
}

// The fonts' sizes (points, rounded) and names of the text on a PDF's pages, as MuPDF reads them.
struct PdfFonts {
    std::set<long> sizes;
    std::set<std::string> names;
};
PdfFonts FontsOf(const std::string& pdf) {
    const auto layout = testsupport::RunTool("mutool draw -q -F stext -o - '" + pdf + "' 2>&1");
    EXPECT_EQ(layout.exitCode, 0) << layout.output;
    PdfFonts fonts;
    const std::regex font("<font name=\"([^\"]*)\" size=\"([0-9.]+)\"");
    for (auto at = std::sregex_iterator(layout.output.begin(), layout.output.end(), font); at != std::sregex_iterator();
         ++at) {
        fonts.names.insert((*at)[1]);
        fonts.sizes.insert(std::lround(std::stod((*at)[2])));
    }
    return fonts;
}

class RunLoopOfficeTest : public ::testing::Test, public testsupport::RunFixture {
protected:
    // Writes the test page as a document of format below the test folder, through the office.
    std::string Document(const std::string& name, std::int32_t format) {
        const std::string path = dir / name;
        fs::create_directories(fs::path(path).parent_path());
        if (format == 4) {
            testsupport::WriteFile(path, kHtml);
            return path;
        }
        testsupport::WriteFile(dir / "page.html", kHtml);
        std::int32_t html = 4;
        std::string text;
        EXPECT_EQ(workbench.textControls.LoadDocumentIntoTextControl(
                      dir / "page.html", html, workbench.textControls.TXTextControlOutput(), text),
                  0)
            << text;
        EXPECT_EQ(workbench.textControls.SaveDocumentFromTextControl(
                      path, format, workbench.textControls.TXTextControlOutput(), text),
                  0)
            << text;
        return path;
    }

    testsupport::TempFolder dir;
};

TEST_F(RunLoopOfficeTest, AJobOfDocumentsAndPdfsRunsIntoEveryOutputType) {
    struct Input {
        const char* name;
        std::int32_t type;
    };
    const Input inputs[] = {{"in/d.docx", 13}, {"in/d.doc", 9},   {"in/d.rtf", 5}, {"in/d.html", 4},
                            {"in/d.txt", 1},   {"in/d16.txt", 6}, {"in/p.pdf", 12}};
    for (const Input& input : inputs) {
        if (input.type == 12) {
            testsupport::WriteFile(dir / input.name, pdfraster_testing::MakePdf(1));
        } else {
            Document(input.name, input.type);
        }
    }
    const std::int32_t outputs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14};
    std::vector<std::pair<std::string, std::int32_t>> targets;
    std::size_t next = 0;
    for (const std::int32_t output : outputs) {
        // PDF inputs only become images; documents go to every type.
        Input input = inputs[next++ % std::size(inputs)];
        if (input.type == 12 && (output == 12 || output == 14)) input = inputs[0];
        const std::string ext = output == 12 || output == 14 ? "pdf" : jobs::GetExtensionForImageType(output, false);
        const std::string target = dir / ("out/" + std::to_string(output) + "." + ext);
        AddRow(ConversionItem(dir / input.name, input.type, target, output));
        targets.push_back({target, output});
    }

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), std::string(targets.size(), '+'));
    for (long row = 1; row <= LogRows(); ++row) ADD_FAILURE() << LogCell(row, jobs::LogColumnMessage);
    for (const auto& [target, type] : targets) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(LooksLike(type, testsupport::ReadFile(target)));
    }
    // Only the targets were written: no temporary PDF or its folder stayed behind.
    EXPECT_EQ(testsupport::FolderNames(dir / "out").size(), targets.size());
    const std::string pdfa = testsupport::ReadFile(dir / "out/14.pdf");
    EXPECT_NE(pdfa.find("pdfaid"), std::string::npos);
}

TEST_F(RunLoopOfficeTest, TheTemporaryPdfGoesAlsoWhenRasterisingFails) {
    const std::string input = Document("in/x.docx", 13);
    struct Case {
        const char* name;
        bool passes;
    };
    // A page range of letters alone: the document renders, the rasterising step writes nothing.
    const Case cases[] = {{"rasterised", true}, {"rasterising fails", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder out;
        auto item = ConversionItem(input, 13, out / "x.tif", 3);
        item.sExtraParams = c.passes ? "1^0^0^90^150^0^0^1^" : "abc^0^0^90^150^0^0^1^";
        const std::int32_t result = engine::PerformConversionItem(workbench.session, item);
        EXPECT_EQ(result == 0, c.passes) << item.sErr;
        EXPECT_EQ(item.sOriginalFile, input);
        EXPECT_EQ(item.sTargetFile, out / "x.tif");
        EXPECT_EQ(fs::exists(out / "x.tif"), c.passes);
        for (const std::string& name : testsupport::FolderNames(out.path())) {
            EXPECT_EQ(name.rfind("x", 0), 0u) << name;
            EXPECT_EQ(name.find("tmppp123"), std::string::npos) << name;
        }
    }
}

// Settings whose font was never chosen hold the stored default of 1 point: enforcing that font
// gives every document its font and keeps the document's own sizes, never near-blank pages.
TEST_F(RunLoopOfficeTest, AnEnforcedFontWithTheStoredDefaultsKeepsTheDocumentsSizes) {
    for (const auto& document : testsupport::TemplateDocuments()) {
        SCOPED_TRACE(document.name);
        const std::string input = testsupport::MakeFromTemplate(workbench.textControls.TXTextControlOutput(),
                                                                dir.path(), document, {13, "docx"});
        ASSERT_FALSE(input.empty());
        PdfFonts fonts[2];
        for (const bool enforced : {false, true}) {
            workbench.settings.bOverrideFontSettings = enforced;
            const std::string target = dir / (std::string(document.name) + (enforced ? "-enforced" : "") + ".pdf");
            auto item = ConversionItem(input, 13, target, 12);
            ASSERT_EQ(engine::PerformConversionItem(workbench.session, item), 0) << item.sErr;
            fonts[enforced] = FontsOf(target);
        }
        ASSERT_FALSE(fonts[0].sizes.empty());
        EXPECT_EQ(fonts[1].sizes, fonts[0].sizes);
        EXPECT_GE(*fonts[1].sizes.begin(), engine::kSmallestChosenFontSize);
        // The enforced font itself (Courier New, or the office's monospaced stand-in) did reach the text.
        const auto monospaced = [](const std::set<std::string>& names) {
            return std::any_of(names.begin(), names.end(), [](const std::string& name) {
                return name.find("Mono") != std::string::npos || name.find("Courier") != std::string::npos;
            });
        };
        EXPECT_FALSE(monospaced(fonts[0].names)) << testing::PrintToString(fonts[0].names);
        EXPECT_TRUE(monospaced(fonts[1].names)) << testing::PrintToString(fonts[1].names);
    }
}

TEST_F(RunLoopOfficeTest, AFailedRenderingLeavesTheInputAndNoTarget) {
    testsupport::WriteFile(dir / "in/bad.docx", "this is not a document");
    workbench.settings.bDeleteOriginalFileAfterProcessing = true;
    AddRow(ConversionItem(dir / "in/bad.docx", 13, dir / "out/bad.jpg", 1));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "-");
    EXPECT_EQ(LogRows(), 1);
    EXPECT_TRUE(fs::exists(dir / "in/bad.docx"));
    EXPECT_TRUE(testsupport::FolderNames(dir / "out").empty());
}

// Search and replace in a document without text passes and writes nothing, and the run's log says
// why no output came, in a line that is no failure.
TEST_F(RunLoopOfficeTest, SearchAndReplaceInADocumentWithoutTextPassesAndSaysNothingWasWritten) {
    const std::string input = dir / "in/empty.rtf";
    testsupport::WriteFile(input, "{\\rtf1\\ansi\\pard\\par}");
    jobs::clsConversionOptions item = ConversionItem(input, 5, dir / "out/empty.rtf", 5);
    item.sActionToDo = "S56";
    item.lSpecialProcess = jobs::SpecialProcessSearchAndReplace;
    item.lConversionMethod = jobs::ConversionMethodSpecialProcess;
    item.sFindString = "x";
    item.sReplaceString = "y";
    AddRow(item);

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+");
    ASSERT_EQ(LogRows(), 1);
    EXPECT_EQ(LogCell(1, jobs::TaskColumnPass), "");
    EXPECT_EQ(LogCell(1, jobs::LogColumnMessage), input + ": nothing to search: the output was not written");
    EXPECT_FALSE(fs::exists(dir / "out/empty.rtf"));
}

// The PDF settings' open password protects a PDF output; the images of a document are made as
// without it, whether the main office renders the document or one rendering ahead does.
TEST_F(RunLoopOfficeTest, AnOpenPasswordProtectsPdfOutputsAndLeavesImageOutputsAlone) {
    const testsupport::ScopedEnv offices("LOOMFOLD_OFFICE_PROCESSES", "2");
    Document("in/a.docx", 13);
    Document("in/b.docx", 13);
    Document("in/c.docx", 13);
    workbench.settings.bOverridePDFSettings = true;
    workbench.settings.sQDLPDFUserPassword = "Sesame-4711";
    AddRow(ConversionItem(dir / "in/a.docx", 13, dir / "out/one.png", 8));
    AddRow(ConversionItem(dir / "in/*.docx", 13, dir / "out/mask/*.jpg", 1));
    AddRow(ConversionItem(dir / "in/a.docx", 13, dir / "out/locked.pdf", 12));

    ASSERT_TRUE(workbench.loop.ConversionJobBegin());

    EXPECT_EQ(Marks(), "+++");
    for (long row = 1; row <= LogRows(); ++row) ADD_FAILURE() << LogCell(row, jobs::LogColumnMessage);
    EXPECT_TRUE(LooksLike(8, testsupport::ReadFile(dir / "out/one.png")));
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_TRUE(LooksLike(1, testsupport::ReadFile(dir / (std::string("out/mask/") + name + ".jpg")))) << name;
    }
    const auto text = [](const std::string& pdf, const std::string& open) {
        return testsupport::RunTool("mutool draw -q" + open + " -F txt -o - '" + pdf + "' 2>/dev/null").output;
    };
    EXPECT_EQ(text(dir / "out/locked.pdf", "").find("Wexford"), std::string::npos);
    EXPECT_NE(text(dir / "out/locked.pdf", " -p Sesame-4711").find("Wexford"), std::string::npos);
}

// A web page draws the pictures beside it whatever an earlier row of the run left in the office
// and however many offices render: after an append onto a document there already, an empty-line
// removal or a search and replace on documents of another folder, its image is the one the page
// gives converted alone, as a row of its own (which the main office renders) and as a mask
// rendered by one office.
TEST_F(RunLoopOfficeTest, AWebPageKeepsItsPicturesAfterASpecialProcessOnAnotherFolder) {
    testsupport::WriteFile(dir / "pages/picture.bmp", testsupport::SolidBmp(30, 20));
    testsupport::WriteFile(dir / "pages/page.html",
                           "<html><body><p>A picture beside the page</p><img src=\"picture.bmp\" width=\"240\" "
                           "height=\"160\"></body></html>");
    testsupport::WriteFile(dir / "docs/letter.rtf",
                           "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear Zanzibar\\par\\par\\par Regards\\par}");
    struct Mode {
        const char* name;
        const char* offices;
        const char* input;
        const char* target;
    };
    const Mode modes[] = {{"one file, default offices", nullptr, "pages/page.html", "out/page.png"},
                          {"a mask, one office", "1", "pages/*.html", "out/*.png"}};
    const std::int32_t processes[] = {50, 55, 56};
    for (const Mode& mode : modes) {
        const testsupport::ScopedEnv offices("LOOMFOLD_OFFICE_PROCESSES",
                                             mode.offices ? std::optional<std::string>(mode.offices) : std::nullopt);
        const auto convert = [&](std::int32_t process) {
            fs::remove_all(dir / "out");
            testsupport::RunFixture run;
            if (process != 0) {
                jobs::clsConversionOptions special;
                special.sActionToDo = "S" + std::to_string(process);
                special.lSpecialProcess = process;
                special.lConversionMethod = jobs::ConversionMethodSpecialProcess;
                special.sOriginalFile = dir / "docs/letter.rtf";
                special.lOriginalFileType = 5;
                special.sTargetFile = dir / ("docs/" + std::to_string(process) + ".rtf");
                special.lTargetFileType = 5;
                special.sFindString = "Zanzibar";
                special.sReplaceString = "Wexford";
                fs::remove(special.sTargetFile);
                // Appended onto a document there already, which the office reads from its file.
                if (process == 50) fs::copy_file(special.sOriginalFile, special.sTargetFile);
                run.AddRow(special);
            }
            run.AddRow(ConversionItem(dir / mode.input, 4, dir / mode.target, 8));
            EXPECT_TRUE(run.workbench.loop.ConversionJobBegin());
            EXPECT_EQ(run.Marks(), process != 0 ? "++" : "+");
            return testsupport::ReadFile(dir / "out/page.png");
        };
        const std::string alone = convert(0);
        ASSERT_TRUE(LooksLike(8, alone)) << mode.name;
        for (const std::int32_t process : processes) {
            SCOPED_TRACE(std::string(mode.name) + " after S" + std::to_string(process));
            const std::string after = convert(process);
            EXPECT_EQ(after.size(), alone.size());
            EXPECT_TRUE(after == alone);
        }
    }
}

}  // namespace

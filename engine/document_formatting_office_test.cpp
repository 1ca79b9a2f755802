/*
 * Runs the formatting overrides against a live text control and checks what reaches the saved
 * files, reading PDFs back with MuPDF's mutool and ODT files with a second control. Each test
 * writes its source document into a temporary folder, loads it, calls
 * ApplyDocumentFormattingOverrides, saves, and inspects the control's attributes or the tool's
 * output. The fixture's error handler collects and cancels every control error, and Load and Save
 * fail on any collected one. Load and Save take format numbers as the file names pair them: 4
 * HTML, 5 RTF, 8 ODT, 12 PDF.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "engine/document_formatting.h"
#include "testsupport/test_support.h"

namespace tc = platform::textcontrol;

namespace {

// Standard error is merged into the output, so a failed assertion shows the tool's own message.
testsupport::ToolResult RunTool(const std::string& command) { return testsupport::RunTool(command + " 2>&1"); }

// The text MuPDF finds on a page of a PDF, opened with password when one is given.
std::string PageText(const std::string& pdf, int page, const std::string& password = "") {
    // The password is wrapped in single quotes for the shell; with no password, no -p option is
    // passed.
    const std::string open = password.empty() ? "" : " -p '" + password + "'";
    // Renders only the given page as plain text to standard output.
    return RunTool("mutool draw -q" + open + " -F txt -o - '" + pdf + "' " + std::to_string(page)).output;
}

// The first number after marker in text, or -1.
double NumberAfter(const std::string& text, const std::string& marker) {
    const auto at = text.find(marker);
    // strtod skips leading spaces, so "[ 0 0 595.3" with marker "[ 0 0 " reads 595.3; -1 marks a
    // missing marker.
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + marker.size(), nullptr);
}

// Each paragraph carries a place name that the tests search for to find or select it.
const char* kHtml =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
    "<p>Harbour accounts of Tralee</p><p>Second paragraph about Kinsale</p><p>Third paragraph from Cobh</p>"
    "</body></html>";

// Word-style RTF: a first-page footer with a page-count field whose stored result is stale, and
// three pages.
const char* kThreePagesRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\paperw12240\\paperh15840\\titlepg\n"
    "{\\footerf \\pard Total pages: {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\n"
    "{\\footer \\pard Running footer\\par}\n"
    "\\pard First page text\\par\\page Second page text\\par\\page Third page text\\par}";

// A small A5 document whose paragraphs keep 600 twips above and below them.
const char* kSpacedRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\paperw8418\\paperh11906"
    "\\margl720\\margr720\\margt720\\margb720\n"
    "\\pard\\sb600\\sa600 Alder paragraph\\par\n"
    "\\pard\\sb600\\sa600 Birch paragraph\\par\n"
    "\\pard\\sb600\\sa600 Cedar paragraph}";

// An RTF document holding one 8 by 8 pixel PNG picture.
const char* kPictureRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\pard Picture follows "
    "{\\pict\\pngblip\\picw8\\pich8\\picwgoal240\\pichgoal240 "
    "89504e470d0a1a0a0000000d49484452000000080000000808020000004b6d29dc0000001249444154789c63f8cfc0801561171d"
    "b4120028ff3fc16eecdf610000000049454e44ae426082}\\par}";

// Settings with every override off, the top and bottom distance switch at its default.
foundation::MainSettings DefaultSettings() { return foundation::MainSettings(); }

class DocumentFormattingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cancelling stops the control's own handling; Load and Save then assert the list is still
        // empty.
        control.SetErrorHandler([this](int number, const std::string& text, bool& cancel) {
            errors.push_back(std::to_string(number) + " " + text);
            cancel = true;
        });
        testsupport::WriteFile(folder / "page.html", kHtml);
    }
    void Load(const std::string& file, int format) {
        // The control returns false on success.
        ASSERT_FALSE(control.Load(file, 0, format)) << file;
        ASSERT_TRUE(errors.empty()) << errors.back();
    }
    void Save(const std::string& file, int format) {
        ASSERT_FALSE(control.Save(file, 0, format)) << file;
        ASSERT_TRUE(errors.empty()) << errors.back();
    }
    // Selects the first character of text's first occurrence.
    void SelectAt(tc::TXTextControl& in, const std::string& text) {
        // find gives a byte offset, which equals the UTF-16 offset only because the searched texts
        // are ASCII.
        const auto at = in.Text().find(text);
        ASSERT_NE(at, std::string::npos) << text;
        in.SetSelStart(static_cast<std::int32_t>(at));
        in.SetSelLength(1);
    }

    testsupport::TempFolder folder;
    std::vector<std::string> errors;
    // Shared across loads, so each test also checks what one document leaves for the next.
    tc::TXTextControl control;  // on the office every office test shares
};

TEST_F(DocumentFormattingTest, PdfPasswordsFollowTheSwitchFromOneDocumentToTheNext) {
    auto settings = DefaultSettings();
    settings.bOverridePDFSettings = true;
    settings.sQDLPDFUserPassword = "Rosebud-7";
    settings.sQDLPDFMasterPassword = "Xanadu-41";
    settings.lDocAccessPermissions = 64 + 16;
    settings.bOverrideImageSettings = true;
    settings.lImageComparessionQuality = 80;
    settings.lImageMaxResolution = 150;

    Load(folder / "page.html", 4);
    engine::ApplyDocumentFormattingOverrides(control, settings);
    // The image attributes are checked on the control before the save uses them.
    EXPECT_EQ(control.LoadSaveAttribute(tc::txImageCompressionQuality), 80);
    EXPECT_EQ(control.LoadSaveAttribute(tc::txMaxImageResolution), 150);
    Save(folder / "locked.pdf", 12);
    const auto withoutPassword = RunTool("mutool info '" + folder / "locked.pdf" + "'");
    // An encrypted PDF cannot be opened without its password, so mutool info fails.
    EXPECT_NE(withoutPassword.exitCode, 0) << withoutPassword.output;
    const auto withPassword = RunTool("mutool info -p Rosebud-7 '" + folder / "locked.pdf" + "'");
    EXPECT_EQ(withPassword.exitCode, 0) << withPassword.output;
    EXPECT_NE(withPassword.output.find("Encryption"), std::string::npos) << withPassword.output;
    // Text drawn with the user password proves the document content survived encryption.
    EXPECT_NE(PageText(folder / "locked.pdf", 1, "Rosebud-7").find("Tralee"), std::string::npos);

    // The same control, the switches off: nothing of the last document's security stays.
    settings.bOverridePDFSettings = false;
    settings.bOverrideImageSettings = false;
    // The same control is reused, so any attribute not rewritten would still hold the first pass's
    // values.
    Load(folder / "page.html", 4);
    engine::ApplyDocumentFormattingOverrides(control, settings);
    EXPECT_EQ(control.LoadSaveAttributeText(tc::txPDFUserPassword), "");
    EXPECT_EQ(control.LoadSaveAttributeText(tc::txPDFMasterPassword), "");
    EXPECT_EQ(control.LoadSaveAttribute(tc::txImageCompressionQuality), 0);
    EXPECT_EQ(control.LoadSaveAttribute(tc::txMaxImageResolution), 0);
    Save(folder / "open.pdf", 12);
    const auto open = RunTool("mutool info '" + folder / "open.pdf" + "'");
    EXPECT_EQ(open.exitCode, 0) << open.output;
    // Without the switch the saved PDF carries no encryption entry.
    EXPECT_EQ(open.output.find("Encryption"), std::string::npos) << open.output;
    EXPECT_NE(PageText(folder / "open.pdf", 1).find("Tralee"), std::string::npos);
}

TEST_F(DocumentFormattingTest, PageCountInTheFirstPageFooterReadsThePagesOfTheDocument) {
    testsupport::WriteFile(folder / "three.rtf", kThreePagesRtf);
    Load(folder / "three.rtf", 5);
    engine::ApplyDocumentFormattingOverrides(control, DefaultSettings());
    // The field walk leaves the control on the main text, not on a header or footer.
    EXPECT_EQ(control.HeaderFooterSelect(), tc::txNone);
    EXPECT_EQ(control.LoadSaveAttributeText(tc::txMSWordFieldTypeNames), engine::kMSWordFieldTypeNames);
    Save(folder / "three.pdf", 12);
    const std::string first = PageText(folder / "three.pdf", 1);
    // The stale 1 is replaced by the three pages the document holds.
    EXPECT_NE(first.find("Total pages: 3"), std::string::npos) << first;
    // Page 3 still shows the running footer, so only the first-page footer was changed.
    EXPECT_NE(PageText(folder / "three.pdf", 3).find("Running footer"), std::string::npos);
}

TEST_F(DocumentFormattingTest, TopAndBottomDistanceSwitchAloneKeepsTheDocumentsOwnFormatting) {
    testsupport::WriteFile(folder / "spaced.rtf", kSpacedRtf);
    // Both passes load the same RTF, so the only difference between them is the switch.
    for (const bool removeDistance : {true, false}) {
        SCOPED_TRACE(removeDistance ? "switch on" : "switch off");
        auto settings = DefaultSettings();
        settings.bOverrideTopBottomParagraphDistance = removeDistance;
        Load(folder / "spaced.rtf", 5);
        engine::ApplyDocumentFormattingOverrides(control, settings);
        const std::string saved = folder / (removeDistance ? "on.odt" : "off.odt");
        Save(saved, 8);

        // What was saved, read back in a control of its own.
        tc::TXTextControl reread;
        // A fresh control reads the file, so nothing from the converting control can leak into the
        // check.
        ASSERT_FALSE(reread.Load(saved, 0, 8));
        const std::int32_t expected = removeDistance ? 0 : 600;
        for (const char* paragraph : {"Alder", "Birch", "Cedar"}) {
            SCOPED_TRACE(paragraph);
            SelectAt(reread, paragraph);
            // One twip of tolerance covers rounding in the ODT round trip.
            EXPECT_NEAR(reread.Get("IndentT"), expected, 1);
            EXPECT_NEAR(reread.Get("IndentB"), expected, 1);
            EXPECT_EQ(reread.FontName(), "Liberation Serif");
        }
        // No page override is on, so the RTF's width of 8418 and margins of 720 must survive.
        EXPECT_NEAR(reread.PageWidth(), 8418, 2);
        EXPECT_NEAR(reread.PageMarginL(), 720, 2);
    }
}

TEST_F(DocumentFormattingTest, PageSizeAndMarginsReachThePdf) {
    auto settings = DefaultSettings();
    settings.bOverridePageSettings = true;
    // 11906 by 8418 twips is 595.3 by 420.9 points at 20 twips to the point.
    settings.lQDLPageWidth = 11906;  // A5 across
    settings.lQDLPageHeight = 8418;
    settings.lQDLPageMarginL = 0;
    settings.lQDLPageMarginT = 1440;
    settings.lQDLPageMarginR = 720;
    settings.lQDLPageMarginB = 720;
    Load(folder / "page.html", 4);
    engine::ApplyDocumentFormattingOverrides(control, settings);
    // The page takes the 0 margin as it is, past the attribute's 1.
    EXPECT_EQ(control.PageMarginL(), 0);
    Save(folder / "a5.pdf", 12);

    const auto info = RunTool("mutool info '" + folder / "a5.pdf" + "'");
    ASSERT_EQ(info.exitCode, 0) << info.output;
    // mutool info prints the media box as "[ 0 0 width height ]"; the first number after the
    // prefix is the width.
    EXPECT_NEAR(NumberAfter(info.output, "[ 0 0 "), 595.3, 1.0) << info.output;
    const auto afterWidth = info.output.find("[ 0 0 ");
    ASSERT_NE(afterWidth, std::string::npos);
    // Skipping the six-character prefix leaves "595.3 420.9 ...", so the number after the first
    // space is the height.
    const std::string box = info.output.substr(afterWidth + 6);
    EXPECT_NEAR(NumberAfter(box, " "), 420.9, 1.0) << info.output;

    // The first line starts at the page's left edge and an inch from its top.
    const std::string layout = RunTool("mutool draw -q -F stext -o - '" + folder / "a5.pdf" + "' 1").output;
    const auto line = layout.find("<line bbox=\"");
    ASSERT_NE(line, std::string::npos) << layout;
    // 12 is the length of the text <line bbox=", leaving numbers at the box's first coordinate.
    const char* numbers = layout.c_str() + line + 12;
    char* end = nullptr;
    const double x0 = std::strtod(numbers, &end);
    // end points past x0, so the second strtod reads y0.
    const double y0 = std::strtod(end, nullptr);
    // A left margin of 0 puts the first line at the page edge, within 5 points.
    EXPECT_LT(x0, 5.0);
    // A top margin of 1440 twips is 72 points; the band from 71 to 80 allows rounding and the line
    // box's placement.
    EXPECT_GE(y0, 71.0);
    EXPECT_LT(y0, 80.0);
}

TEST_F(DocumentFormattingTest, FontAndParagraphValuesReachEveryParagraph) {
    auto settings = DefaultSettings();
    settings.bOverrideFontSettings = true;
    settings.sQDLFontName = "DejaVu Serif";
    settings.lQDLFontSize = 20;
    settings.lQDLFontBold = 1;
    settings.lQDLBaseLine = 0;
    settings.lQDLForeColor = 0;
    settings.bOverrideParagraphSettings = true;
    // The refused Alignment must not stop the IndentL and font values that follow it.
    settings.lQDLAlignment = 9;  // refused by the control; the other values still apply
    settings.lQDLIndentL = 720;
    Load(folder / "page.html", 4);
    engine::ApplyDocumentFormattingOverrides(control, settings);
    for (const char* paragraph : {"Tralee", "Kinsale", "Cobh"}) {
        SCOPED_TRACE(paragraph);
        SelectAt(control, paragraph);
        EXPECT_EQ(control.Get("IndentL"), 720);
        // 0 is the alignment the loaded HTML already had, left in place because 9 was refused.
        EXPECT_EQ(control.Get("Alignment"), 0);
        EXPECT_EQ(control.Get("FontSize"), 20);
        EXPECT_EQ(control.FontName(), "DejaVu Serif");
    }
    Save(folder / "font.pdf", 12);
    const auto info = RunTool("mutool info '" + folder / "font.pdf" + "'");
    // The bold font's name in the PDF shows both the font name and FontBold reached the saved
    // text.
    EXPECT_NE(info.output.find("DejaVuSerif-Bold"), std::string::npos) << info.output;
    // No Liberation font left means the override covered all the text.
    EXPECT_EQ(info.output.find("Liberation"), std::string::npos) << info.output;
}

TEST_F(DocumentFormattingTest, ImageSaveModeChangesOnlyForDocumentsWithPictures) {
    testsupport::WriteFile(folder / "picture.rtf", kPictureRtf);
    struct Case {
        const char* file;
        int format;
        bool embed;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"picture.rtf", 5, true, 1},
        {"picture.rtf", 5, false, 0},
        {"page.html", 4, true, 7},
        {"page.html", 4, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.embed ? " embed" : " link"));
        auto settings = DefaultSettings();
        settings.bEmbedImageIntoOutput = c.embed;
        Load(folder / c.file, c.format);
        // 7 is a marker value: it survives only where the image branch is skipped, as in the HTML
        // without pictures.
        control.ImageSaveMode = 7;
        engine::ApplyDocumentFormattingOverrides(control, settings);
        // The picture RTF gets 1 or 0 from bEmbedImageIntoOutput; page.html keeps 7.
        EXPECT_EQ(control.ImageSaveMode, c.expected);
    }
}

}  // namespace

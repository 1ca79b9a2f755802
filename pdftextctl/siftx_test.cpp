/*
 * Tests the Siftx control, first against a recording text library and then against the real one.
 * The recording library is swapped in by ScopedTextLibrary and logs every call as text, and each
 * control's OnError handler writes to that same log, so one ordered list shows library calls and
 * events together. Each test gets a temporary folder and points XDG_CONFIG_HOME into it, and the
 * settings location is reset before and after each test. The cases cover initial values, the
 * per-thread root settings path, refusal of blank or NUL-cut texts, page-range checks, open and
 * conversion failure codes and texts, the order in which settings are sent, the handler's power
 * over the result, and the parsing of IgnoreProtect. Two tests convert small PDFs built in memory
 * with the real library.
 */
#include "pdftextctl/siftx.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings_location.h"
#include "pdftextctl/text_library.h"
#include "pdftextctl/thresholds.h"
#include "testsupport/recording_text_library.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace {

using pdftextctl::Siftx;
using pdftextctl::Threshold;
using testsupport::RecordingTextLibrary;

// Every control here keeps its settings in a private configuration folder.
class SiftxTest : public ::testing::Test {
protected:
    // Resets the settings location so a path cached by an earlier test does not leak into this
    // one.
    void SetUp() override { foundation::ResetSettingsLocationForTesting(); }
    void TearDown() override { foundation::ResetSettingsLocationForTesting(); }

    // A control over the recording library whose OnError handler is recorded among the calls.
    std::unique_ptr<Siftx> Recorded() {
        // This scope ends on return, yet the control's later calls are still recorded, so the
        // control binds its library when it is made.
        pdftextctl::ScopedTextLibrary recording(library);
        auto control = std::make_unique<Siftx>();
        // Writing the event into library->calls puts events and library calls in one ordered list,
        // which the order checks below rely on.
        control->SetOnError([this](long& lErr, std::string& sErr) {
            library->calls.push_back("OnError(" + std::to_string(lErr) + "," + sErr + ")");
        });
        control->SetInputFile(folder / "in.pdf");
        control->SetOutputFile(folder / "out.txt");
        return control;
    }

    // Declared before config, which builds its path from folder; member order decides which is
    // initialized first.
    testsupport::TempFolder folder;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder / "config"};
    std::shared_ptr<RecordingTextLibrary> library = std::make_shared<RecordingTextLibrary>();
};

// Text properties start as a single space and the page break as empty; construction makes no
// library call.
TEST_F(SiftxTest, ANewControlHasItsInitialValuesAndTheRootSettingsFile) {
    pdftextctl::ScopedTextLibrary recording(library);
    Siftx control;
    const std::string root = folder / "config/Brimwell, Inc/Pagyx/Pagyx.INI";
    EXPECT_EQ(Siftx::RootSettingsIni(), root);
    EXPECT_EQ(control.StateFileUser(), root);
    EXPECT_EQ(control.InputFile(), " ");
    EXPECT_EQ(control.OutputFile(), " ");
    EXPECT_EQ(control.PasswordUser(), " ");
    EXPECT_EQ(control.PasswordOwner(), " ");
    EXPECT_EQ(control.ErrorString(), " ");
    EXPECT_EQ(control.PageBreakString(), "");
    EXPECT_EQ(control.FirstPage(), 0);
    EXPECT_EQ(control.LastPage(), 0);
    EXPECT_EQ(control.TargetFileType(), 1);
    EXPECT_EQ(control.IgnoreProtect(), "True");
    EXPECT_FALSE(control.LogFileEnable());
    for (const auto& info : pdftextctl::ThresholdTable())
        EXPECT_EQ(control.GetThreshold(info.which), info.defaultValue);
    EXPECT_TRUE(library->calls.empty());
}

// The root path is set only on the thread that made a control; a fresh thread reads an empty
// string.
TEST_F(SiftxTest, TheRootSettingsPathBelongsToTheThreadThatMadeTheControl) {
    pdftextctl::ScopedTextLibrary recording(library);
    Siftx control;
    std::string seenElsewhere = "not run";
    std::thread([&] { seenElsewhere = Siftx::RootSettingsIni(); }).join();
    EXPECT_EQ(seenElsewhere, "");
    EXPECT_EQ(Siftx::RootSettingsIni(), folder / "config/Brimwell, Inc/Pagyx/Pagyx.INI");
}

// An empty or all-space input returns 0 with no library call, no event and the error text left as
// it was.
TEST_F(SiftxTest, BlankInputReturnsZeroWithoutCallingTheLibraryOrRaisingTheEvent) {
    for (const char* input : {"", " ", "    "}) {
        SCOPED_TRACE(std::string("\"") + input + "\"");
        auto control = Recorded();
        control->SetInputFile(input);
        control->SetErrorString("earlier");
        EXPECT_EQ(control->ConvertPDFToFile(), 0);
        EXPECT_EQ(control->GetNumberOfPages(), 0);
        EXPECT_TRUE(library->calls.empty());
        EXPECT_EQ(control->ErrorString(), "earlier");
    }
}

// cut holds a real NUL, so its length is three past the folder part; a C string passed on would
// stop at the "a".
TEST_F(SiftxTest, ATextThatANulWouldCutShortIsRefusedBeforeTheLibrarySeesIt) {
    const std::string cut = folder / std::string("a\0b", 3);
    const struct {
        const char* what;
        void (Siftx::*set)(std::string);
        // Only the input and the two passwords are read when counting pages.
        bool counted;  // GetNumberOfPages reads it too
    } cases[] = {
        {"input", &Siftx::SetInputFile, true},
        {"output", &Siftx::SetOutputFile, false},
        {"user password", &Siftx::SetPasswordUser, true},
        {"owner password", &Siftx::SetPasswordOwner, true},
        {"page-break string", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto control = Recorded();
        if (c.set != nullptr) {
            (control.get()->*c.set)(cut);
        } else {
            control->SetPageBreakString(cut);
        }
        // Drops the SetPageBreakString call that the page-break case records at once.
        library->calls.clear();
        EXPECT_EQ(control->ConvertPDFToFile(), -9);
        EXPECT_TRUE(control->ErrorString().starts_with("Pagyx: Invalid arguments")) << control->ErrorString();
        // The event alone: the library is never called with the text cut short.
        EXPECT_EQ(library->calls, std::vector<std::string>{"OnError(-9," + control->ErrorString() + ")"});
        if (c.counted) {
            library->calls.clear();
            // The count is refused the same way; its one recorded call is the event.
            EXPECT_EQ(control->GetNumberOfPages(), -9);
            EXPECT_EQ(library->calls.size(), 1u);
        }
    }
}

// The recording library opens handle 7, so each 7 below is the handle and not a page count; its
// document has 3 pages, so last page 4 is past the end, while 3..1 is passed through.
TEST_F(SiftxTest, PageRangeIsCheckedAgainstThePageCountAndClosedBeforeTheEvent) {
    struct Case {
        long first, last, result;
        std::vector<std::string> tail;  // the last calls
    } cases[] = {
        {0, 0, 0, {"GetNumPages(7)", "ConvertPDFToTextFile(0,0,7,OUT)", "ClosePDF(7)"}},
        {1, 3, 0, {"GetNumPages(7)", "ConvertPDFToTextFile(1,3,7,OUT)", "ClosePDF(7)"}},
        // Only a first page below 0 and a last page past the end are refused; the rest is the library's.
        {3, 1, 0, {"GetNumPages(7)", "ConvertPDFToTextFile(3,1,7,OUT)", "ClosePDF(7)"}},
        {4294967297L, 0, 0, {"GetNumPages(7)", "ConvertPDFToTextFile(2147483647,0,7,OUT)", "ClosePDF(7)"}},
        {0, 4, -9, {"GetNumPages(7)", "ClosePDF(7)", "OnError(-9,Pagyx: Invalid arguments)"}},
        {-1, 0, -9, {"GetNumPages(7)", "ClosePDF(7)", "OnError(-9,Pagyx: Invalid arguments)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        library->calls.clear();
        auto control = Recorded();
        control->SetFirstPage(c.first);
        control->SetLastPage(c.last);
        EXPECT_EQ(control->ConvertPDFToFile(), c.result);
        // Compares only the last calls, with the output path replaced by OUT so the rows stay
        // short.
        std::vector<std::string> tail(library->calls.end() - static_cast<long>(c.tail.size()), library->calls.end());
        for (std::string& call : tail) {
            const auto at = call.find(control->OutputFile());
            if (at != std::string::npos) call.replace(at, control->OutputFile().size(), "OUT");
        }
        EXPECT_EQ(tail, c.tail);
        // The document is closed exactly once, and for a refused range it is closed before the
        // event fires.
        EXPECT_EQ(library->CallsTo("ClosePDF").size(), 1u);
        // A single space means the initial value was left untouched.
        EXPECT_EQ(control->ErrorString(), c.result == 0 ? " " : "Pagyx: Invalid arguments");
    }
}

// Open statuses 1 to 5 give -2, -5, -6, -7 and -8; only status 1 names the input, on a second line
// indented by two spaces.
TEST_F(SiftxTest, OpenStatusesGiveTheirResultsAndTextsAndStillCloseTheDocument) {
    struct Case {
        int status;
        long result;
        std::string text;
    } cases[] = {
        {1, -2, "Pagyx\\OpenPDF: File is invalid or could not open\n  IN"},
        {2, -5, "Pagyx\\OpenPDF: Couldn't read the page catalog"},
        {3, -6, "Pagyx\\OpenPDF: PDF File is damaged"},
        {4, -7, "Pagyx\\OpenPDF: File is encrypted and password was incorrect or not supplied"},
        {5, -8, "Pagyx\\OpenPDF: User does not have permission to read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        library->calls.clear();
        library->openStatus = c.status;
        auto control = Recorded();
        std::string text = c.text;
        if (const auto at = text.find("IN"); at != std::string::npos) text.replace(at, 2, control->InputFile());
        EXPECT_EQ(control->ConvertPDFToFile(), c.result);
        EXPECT_EQ(control->ErrorString(), text);
        ASSERT_GE(library->calls.size(), 2u);
        // The event fires second to last; the close that follows gets handle 0 because the open
        // failed.
        EXPECT_EQ(library->calls[library->calls.size() - 2], "OnError(" + std::to_string(c.result) + "," + text + ")");
        EXPECT_EQ(library->calls.back(), "ClosePDF(0)");
        // A failed open never asks for the page count, yet the page break is still sent once.
        EXPECT_TRUE(library->CallsTo("GetNumPages").empty());
        EXPECT_EQ(library->CallsTo("SetPageBreakString").size(), 1u);

        library->calls.clear();
        EXPECT_EQ(control->GetNumberOfPages(), c.result);
        // Counting pages after a failed open sends no settings: only the open, the event and the
        // close.
        EXPECT_EQ(library->calls.size(), 3u);  // open, event, close
        EXPECT_EQ(library->calls.back(), "ClosePDF(0)");
    }
}

// Runs with a good open and with status 4, to show that the settings are sent even when the open
// fails.
TEST_F(SiftxTest, EveryThresholdReachesItsOwnSetterInTheLibrarysOrderThenThePageBreak) {
    for (int openStatus : {0, 4}) {
        SCOPED_TRACE(openStatus);
        library->calls.clear();
        library->openStatus = openStatus;
        auto control = Recorded();
        control->SetPageBreakString("<PB>");
        // Each threshold gets its own value: a swapped pair of setters shows.
        for (const auto& info : pdftextctl::ThresholdTable()) {
            // Threshold i gets i + 1.25: the first 1.25, the last 22.25, so two setters swapped
            // would show.
            control->SetThreshold(info.which, static_cast<double>(static_cast<int>(info.which) + 1) + 0.25);
        }
        library->calls.clear();
        control->ConvertPDFToFile();
        std::vector<std::string> expected;
        // The send order may differ from the table order, so the expected list follows
        // ThresholdSendOrder.
        for (Threshold which : pdftextctl::ThresholdSendOrder()) {
            expected.push_back(std::string(pdftextctl::InfoOf(which).setter) + "(" +
                               RecordingTextLibrary::Number(static_cast<int>(which) + 1.25) + ")");
        }
        expected.push_back("SetPageBreakString(<PB>)");
        ASSERT_GE(library->calls.size(), expected.size() + 1);
        // 23 = 22 thresholds and the page break, read just after the OpenPDF at calls[0].
        EXPECT_EQ(std::vector<std::string>(library->calls.begin() + 1, library->calls.begin() + 1 + 23), expected);
        EXPECT_EQ(library->calls.front().rfind("OpenPDF(", 0), 0u);
    }
    // The setters are 22 different functions.
    std::set<std::string_view> setters;
    for (const auto& info : pdftextctl::ThresholdTable()) setters.insert(info.setter);
    // Twenty-two distinct names, so no two thresholds share a setter.
    EXPECT_EQ(setters.size(), 22u);
}

TEST_F(SiftxTest, TheTargetTypeAndTheOutputPathChooseTheConversionOrRefuseIt) {
    struct Case {
        const char* what;
        long type;
        std::string output;
        long result;
        const char* conversion;  // the one conversion call expected, or "" for none
        std::string cause;       // after "Pagyx: Failed to convert: "
    } cases[] = {
        {"text", 1, folder / "out.txt", 0, "ConvertPDFToTextFile", ""},
        {"HTML", 2, folder / "out.htm", 0, "ConvertPDFToHTMLFile", ""},
        {"type 3", 3, folder / "out.txt", -11, "", "TargetFileType 3 is neither 1 (text) nor 2 (HTML)"},
        {"type 0", 0, folder / "out.txt", -11, "", "TargetFileType 0 is neither 1 (text) nor 2 (HTML)"},
        {"blank output", 1, " ", -11, "", "no output file is named"},
        {"empty output", 1, "", -11, "", "no output file is named"},
        {"output is the input", 1, folder / "in.pdf", -11, "", "the output file is the PDF being read"},
        {"output names the input another way", 1, folder / "./in.pdf", -11, "",
         "the output file is the PDF being read"},
    };
    // The input is written to disk so that folder/./in.pdf and folder/in.pdf name one existing
    // file.
    testsupport::WriteFile(folder / "in.pdf", "%PDF-1.4\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library->calls.clear();
        auto control = Recorded();
        control->SetTargetFileType(c.type);
        control->SetOutputFile(c.output);
        EXPECT_EQ(control->ConvertPDFToFile(), c.result);
        const auto text = library->CallsTo("ConvertPDFToTextFile");
        const auto html = library->CallsTo("ConvertPDFToHTMLFile");
        EXPECT_EQ(text.size() + html.size(), std::string(c.conversion).empty() ? 0u : 1u);
        if (!std::string(c.conversion).empty()) {
            EXPECT_EQ(library->CallsTo(c.conversion).size(), 1u);
        }
        if (c.result == -11) {
            const std::string text = "Pagyx: Failed to convert: " + c.cause;
            EXPECT_EQ(control->ErrorString(), text);
            ASSERT_GE(library->calls.size(), 2u);
            EXPECT_EQ(library->calls[library->calls.size() - 2], "OnError(-11," + text + ")");
            // Here the event comes before the close, unlike a refused range, where the close comes
            // first.
            EXPECT_EQ(library->calls.back(), "ClosePDF(7)");
        }
    }
    // A conversion the library fails: its cause follows the text; a first page past the end is
    // named as the host gave it, not as cut to the library's 32 bits.
    library->convertResult = 0;
    library->convertFailure = "No space left on device";
    auto control = Recorded();
    EXPECT_EQ(control->ConvertPDFToFile(), -11);
    EXPECT_EQ(control->ErrorString(), "Pagyx: Failed to convert: No space left on device");
    // A first page past the end passes the range check, which refuses only last pages past the
    // end; the library is given 2147483647, but the text names the full long value.
    control->SetFirstPage(std::numeric_limits<long>::max());
    EXPECT_EQ(control->ConvertPDFToFile(), -11);
    EXPECT_EQ(control->ErrorString(), "Pagyx: Failed to convert: page 9223372036854775807 is past the last page, 3");
    // A first page after a last page the document has: the range is reversed, not past the end.
    control->SetFirstPage(5);
    control->SetLastPage(3);
    EXPECT_EQ(control->ConvertPDFToFile(), -11);
    EXPECT_EQ(control->ErrorString(),
              "Pagyx: Failed to convert: the page range is reversed: first page 5, last page 3");
    // A range both reversed and past the end is reported as reversed.
    control->SetFirstPage(std::numeric_limits<long>::max());
    control->SetLastPage(2);
    EXPECT_EQ(control->ConvertPDFToFile(), -11);
    EXPECT_EQ(control->ErrorString(),
              "Pagyx: Failed to convert: the page range is reversed: first page 9223372036854775807, last page 2");
    control->SetLastPage(0);
    library->convertFailure.clear();
    control->SetFirstPage(0);
    // With no cause given, the text stops at "Failed to convert".
    EXPECT_EQ(control->ConvertPDFToFile(), -11);
    EXPECT_EQ(control->ErrorString(), "Pagyx: Failed to convert");
}

// The handler's zeroed code becomes the result in every case; its text replaces ErrorString except
// after a range failure, where the handler gets a copy.
TEST_F(SiftxTest, TheHandlerCanChangeTheResultAndTheErrorTextExceptTheCopiedRangeText) {
    struct Case {
        const char* what;
        int openStatus;
        long last;
        long type;
        std::string errorAfter;
    } cases[] = {
        {"open failure", 4, 0, 1, "handled"},
        {"conversion failure", 0, 0, 3, "handled"},
        {"range failure", 0, 9, 1, "Pagyx: Invalid arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library->openStatus = c.openStatus;
        pdftextctl::ScopedTextLibrary recording(library);
        Siftx control;
        control.SetInputFile(folder / "in.pdf");
        control.SetOutputFile(folder / "out.txt");
        control.SetLastPage(c.last);
        control.SetTargetFileType(c.type);
        control.SetOnError([](long& lErr, std::string& sErr) {
            lErr = 0;
            sErr = "handled";
        });
        EXPECT_EQ(control.ConvertPDFToFile(), 0);
        EXPECT_EQ(control.ErrorString(), c.errorAfter);
    }
}

// A success leaves ErrorString holding the last failure's text.
TEST_F(SiftxTest, ASuccessLeavesTheLastFailuresText) {
    auto control = Recorded();
    control->SetTargetFileType(3);
    EXPECT_EQ(control->ConvertPDFToFile(), -11);
    control->SetTargetFileType(1);
    EXPECT_EQ(control->ConvertPDFToFile(), 0);
    EXPECT_EQ(control->ErrorString(), "Pagyx: Failed to convert: TargetFileType 3 is neither 1 (text) nor 2 (HTML)");
}

// Counting pages opens with the flag -1 and the single-space passwords, asks for the count and
// closes, sending no settings.
TEST_F(SiftxTest, GetNumberOfPagesOpensCountsAndClosesWithoutSettings) {
    library->pageCount = 12;
    auto control = Recorded();
    EXPECT_EQ(control->GetNumberOfPages(), 12);
    EXPECT_EQ(library->calls, (std::vector<std::string>{"OpenPDF(" + control->InputFile() + ",-1, , )",
                                                        "GetNumPages(7)", "ClosePDF(7)"}));
}

// Words match in any case; a number is False only when it is zero, even with spaces around it;
// rows marked fromFalse start from False, so that a True result shows the change.
TEST_F(SiftxTest, IgnoreProtectTakesWordsAndNumbersAndRefusesAnythingElse) {
    struct Case {
        const char* text;
        bool accepted;
        const char* after;  // starting from "True", or from "False" for the rows marked below
        bool fromFalse;
    } cases[] = {
        {"false", true, "False", false}, {"FALSE", true, "False", false}, {"fAlSe", true, "False", false},
        {"true", true, "True", true},    {"TRUE", true, "True", true},    {"7", true, "True", true},
        {"-1", true, "True", true},      {"0", true, "False", false},     {" 0 ", true, "False", false},
        {"0.0", true, "False", false},   {"0.5", true, "True", true},     {"maybe", false, "True", false},
        {"", false, "True", false},      {"yes", false, "False", true},   {"1x", false, "True", false},
        {"nan", false, "True", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        pdftextctl::ScopedTextLibrary recording(library);
        Siftx control;
        if (c.fromFalse) {
            ASSERT_TRUE(control.SetIgnoreProtect("False"));
        }
        EXPECT_EQ(control.SetIgnoreProtect(c.text), c.accepted);
        EXPECT_EQ(control.IgnoreProtect(), c.after);
    }
    // The flag reaches the library as -1 or 0.
    auto control = Recorded();
    control->SetPasswordUser("u");
    control->SetPasswordOwner("o");
    control->GetNumberOfPages();
    ASSERT_TRUE(control->SetIgnoreProtect("False"));
    control->GetNumberOfPages();
    // True reaches the library as -1 and False as 0.
    EXPECT_EQ(library->CallsTo("OpenPDF"), (std::vector<std::string>{"OpenPDF(" + control->InputFile() + ",-1,u,o)",
                                                                     "OpenPDF(" + control->InputFile() + ",0,u,o)"}));
}

// Each change to the log flag or the page break is passed to the library as it is set, in the
// order set, not later at conversion.
TEST_F(SiftxTest, LogFlagAndPageBreakReachTheLibraryAtOnce) {
    pdftextctl::ScopedTextLibrary recording(library);
    Siftx control;
    control.SetLogFileEnable(true);
    EXPECT_TRUE(control.LogFileEnable());
    control.SetLogFileEnable(false);
    control.SetPageBreakString("--");
    control.SetPageBreakString("");
    EXPECT_EQ(library->calls, (std::vector<std::string>{"SetErrQuiet(0)", "SetErrQuiet(0)", "SetPageBreakString(--)",
                                                        "SetPageBreakString()"}));
}

// ---- Against the real library ----

std::string PagePdf(const std::vector<std::string>& words) {
    // Object 2 is a placeholder until the page list is known; object 3 is the Helvetica font that
    // every page uses.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Each word is drawn in 12 pt at 72,700 as a PDF literal string, so the caller must escape
        // parentheses itself, as the third word below does.
        const std::string content = "BT /F1 12 Tf 72 700 Td (" + words[i] + ") Tj ET";
        // Page i is object 4 + 2i and its content 5 + 2i; three words give pages 4, 6, 8 and
        // contents 5, 7, 9.
        kids += std::to_string(4 + 2 * i) + " 0 R ";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    // Filled in last, once kids lists every page; /Count is the number of words.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(words.size()) + " >>";
    return testsupport::AssemblePdf(objects);
}

TEST_F(SiftxTest, RealLibraryConvertsTheRangeAndRefusesPagesPastTheEnd) {
    testsupport::WriteFile(folder / "three.pdf", PagePdf({"one", "two", "a&lt;b \\(x<y\\)"}));
    std::vector<std::string> events;
    Siftx control;
    control.SetOnError([&](long& lErr, std::string& sErr) { events.push_back(std::to_string(lErr) + " " + sErr); });
    control.SetInputFile(folder / "three.pdf");
    control.SetOutputFile(folder / "out.txt");
    EXPECT_EQ(control.GetNumberOfPages(), 3);
    control.SetFirstPage(2);
    control.SetLastPage(3);
    control.SetPageBreakString("<PB>");
    EXPECT_EQ(control.ConvertPDFToFile(), 0);
    // Each page's text is followed by a blank line and then the page break; the text output keeps
    // "&lt;" and "<" as they are.
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"), "two\n\n<PB>a&lt;b (x<y)\n\n<PB>");
    control.SetLastPage(4);
    // Last page 4 of a 3-page document is refused with -9.
    EXPECT_EQ(control.ConvertPDFToFile(), -9);
    control.SetLastPage(3);
    control.SetTargetFileType(2);
    control.SetOutputFile(folder / "out.htm");
    EXPECT_EQ(control.ConvertPDFToFile(), 0);
    const std::string html = testsupport::ReadFile(folder / "out.htm");
    // The HTML output escapes the "<" from the page.
    EXPECT_NE(html.find("x&lt;y"), std::string::npos) << html;
    EXPECT_EQ(html.find("x<y"), std::string::npos) << html;
    control.SetInputFile(folder / "missing.pdf");
    EXPECT_EQ(control.ConvertPDFToFile(), -2);
    EXPECT_EQ(control.ErrorString(), "Pagyx\\OpenPDF: File is invalid or could not open\n  " + folder / "missing.pdf");
    // Only the two failures raised the event; the successes raised none.
    EXPECT_EQ(events, (std::vector<std::string>{"-9 Pagyx: Invalid arguments", "-2 " + control.ErrorString()}));
}

TEST_F(SiftxTest, RealLibraryAsksForThePasswordOfAnEncryptedPdf) {
    testsupport::WriteFile(folder / "plain.pdf", PagePdf({"secret"}));
    const auto made = testsupport::RunTool("mutool clean -E aes-128 -U userpw -O ownerpw '" + folder / "plain.pdf" +
                                           "' '" + folder / "locked.pdf" + "' 2>&1");
    // The test is skipped where mutool is missing or cannot encrypt.
    if (made.exitCode != 0) GTEST_SKIP() << "mutool cannot encrypt here: " << made.output;
    Siftx control;
    control.SetInputFile(folder / "locked.pdf");
    control.SetOutputFile(folder / "out.txt");
    // Without a password the open fails with -7; the user password alone is enough to convert.
    EXPECT_EQ(control.ConvertPDFToFile(), -7);
    control.SetPasswordUser("userpw");
    EXPECT_EQ(control.ConvertPDFToFile(), 0);
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"), "secret\n\n");
}

}  // namespace

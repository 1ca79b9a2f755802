// The wrapper and the conversion step over the real office.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "engine/text_control_wrapper.h"
#include "testsupport/engine_host.h"
#include "testsupport/test_support.h"
#include "tests/hostile/office_faults.h"

namespace {

// Only the tool's output is kept and its exit status is dropped, so a failing mutool shows up as
// missing text rather than as a test error.
std::string RunTool(const std::string& command) { return testsupport::RunTool(command).output; }

// The text MuPDF finds in a PDF, opened with password when one is given.
std::string PdfText(const std::string& pdf, const std::string& password = "") {
    // The password goes in single quotes for the shell, and an empty one adds no -p option;
    // mutool's stderr is discarded, so a locked PDF opened without its password yields an empty
    // text.
    const std::string open = password.empty() ? "" : " -p '" + password + "'";
    return RunTool("mutool draw -q" + open + " -F txt -o - '" + pdf + "' 2>/dev/null");
}

// Both paragraphs must be found, so an output that kept only the first line still fails.
bool HoldsTheText(const std::string& pdf) {
    const std::string text = PdfText(pdf);
    return text.find("Quarterly figures for Wexford") != std::string::npos &&
           text.find("Second paragraph with Zanzibar") != std::string::npos;
}

// Each source holds the same two paragraphs, so HoldsTheText can check every target the same way
// whatever format it came from.
const char* kHtml =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
    "<p>Quarterly figures for Wexford</p><p>Second paragraph with Zanzibar</p></body></html>";

const char* kRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\n"
    "\\pard Quarterly figures for Wexford\\par\n\\pard Second paragraph with Zanzibar\\par}";

// Lines end in CR LF; the UTF-16 and the extended copies below are built from this same text.
const char* kText = "Quarterly figures for Wexford\r\nSecond paragraph with Zanzibar\r\n";

// Each character becomes itself followed by a zero byte, after a little-endian byte-order mark;
// this only works for ASCII input, as kText is.
std::string Utf16Le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

class TextControlWrapperOfficeTest : public ::testing::Test {
protected:
    // host and settings are declared before wrapper, so they are constructed first and outlive it
    // as the wrapper's references require.
    TextControlWrapperOfficeTest() : wrapper(host, settings) {}

    // rtf-inside.doc holds RTF under a DOC name, which makes the load swap DOC and RTF once.
    void SetUp() override {
        testsupport::WriteFile(folder / "source.html", kHtml);
        testsupport::WriteFile(folder / "source.rtf", kRtf);
        testsupport::WriteFile(folder / "source.txt", kText);
        testsupport::WriteFile(folder / "source.utf16.txt", Utf16Le(kText));
        // The added line holds bytes outside ASCII; it is converted below as type 6, so the given
        // type alone cannot decide how the file is read.
        testsupport::WriteFile(folder / "source.1252.txt", std::string(kText) + "J\xF6rg \x80\r\n");
        testsupport::WriteFile(folder / "rtf-inside.doc", kRtf);
    }

    // Writes the HTML page as format through the output control, as the special processes do.
    void MakeFromHtml(const std::string& name, std::int32_t format) {
        // A variable, not a literal: the load may write back the format it actually used.
        std::int32_t html = 4;
        std::string text;
        // An ASSERT here only leaves this helper; the calling test carries on, so its later checks
        // report the missing file.
        ASSERT_EQ(
            wrapper.LoadDocumentIntoTextControl(folder / "source.html", html, wrapper.TXTextControlOutput(), text), 0)
            << text;
        ASSERT_EQ(wrapper.SaveDocumentFromTextControl(folder / name, format, wrapper.TXTextControlOutput(), text), 0)
            << text;
    }

    // sErr and lErr start out stale so each test sees that ConvertViaTextControl overwrites both,
    // with "" and 0 on success.
    jobs::clsConversionOptions Item(const std::string& input, std::int32_t inputType, const std::string& target,
                                    std::int32_t targetType) {
        jobs::clsConversionOptions item;
        item.sOriginalFile = input;
        item.lOriginalFileType = inputType;
        item.sTargetFile = target;
        item.lTargetFileType = targetType;
        item.sErr = "stale";
        item.lErr = 99;
        return item;
    }

    testsupport::RecordingEngineHost host;
    foundation::MainSettings settings;
    engine::TextControlWrapper wrapper;
    testsupport::TempFolder folder;
};

TEST_F(TextControlWrapperOfficeTest, EveryInputTypeBecomesAPdfHoldingItsText) {
    // The DOCX and DOC inputs are written by the office itself through the output control before
    // being converted back.
    MakeFromHtml("made.docx", 13);
    MakeFromHtml("made.doc", 9);
    struct Case {
        const char* name;
        std::int32_t type;
    };
    // A text file is read in the encoding its bytes hold, whichever of the two text types it is given.
    const Case cases[] = {{"source.html", 4},     {"source.txt", 1},       {"source.utf16.txt", 6}, {"source.txt", 6},
                          {"source.1252.txt", 6}, {"source.utf16.txt", 1}, {"source.rtf", 5},       {"made.docx", 13},
                          {"made.doc", 9},        {"rtf-inside.doc", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as type " + std::to_string(c.type));
        // A successful conversion must run pending window events exactly once; RecordingEngineHost
        // counts the runs.
        const int eventRunsBefore = host.pendingEventRuns;
        // The target name joins file name and type, so source.txt as type 1 and as type 6 write
        // separate PDFs; 12 is PDF.
        auto item = Item(folder / c.name, c.type, folder / (std::string(c.name) + std::to_string(c.type) + ".pdf"), 12);
        EXPECT_EQ(wrapper.ConvertViaTextControl(item), 0) << item.sErr;
        EXPECT_EQ(item.lErr, 0);
        EXPECT_EQ(item.sErr, "");
        // A swap of DOC and RTF stays inside the step.
        EXPECT_EQ(item.lOriginalFileType, c.type);
        EXPECT_EQ(host.pendingEventRuns, eventRunsBefore + 1);
        EXPECT_TRUE(HoldsTheText(item.sTargetFile)) << PdfText(item.sTargetFile);
    }
    // The load itself hands back the format it used.
    std::int32_t format = 9;
    std::string text;
    // rtf-inside.doc loaded as DOC succeeds only after the swap, so format comes back as 5.
    EXPECT_EQ(wrapper.LoadDocumentIntoTextControl(folder / "rtf-inside.doc", format, wrapper.TXTextControl1(), text),
              0);
    EXPECT_EQ(format, 5);
}

TEST_F(TextControlWrapperOfficeTest, PdfATargetDeclaresPdfAAndFontSettingsComeBack) {
    // FontSettings starts at 1 so the test can see that the PDF/A save's setting of 2 is undone
    // afterwards.
    wrapper.TXTextControl1().FontSettings = 1;
    auto item = Item(folder / "source.rtf", 5, folder / "archive.pdf", 14);
    ASSERT_EQ(wrapper.ConvertViaTextControl(item), 0) << item.sErr;
    // The raw file bytes are searched for the PDF/A identification key; the text check below
    // covers the content.
    EXPECT_NE(testsupport::ReadFile(item.sTargetFile).find("pdfaid:part"), std::string::npos);
    EXPECT_TRUE(HoldsTheText(item.sTargetFile));
    EXPECT_EQ(wrapper.TXTextControl1().FontSettings, 1);
}

TEST_F(TextControlWrapperOfficeTest, PdfPasswordProtectsTheOutputAndNeverAppearsInAnError) {
    const std::string password = "Sesame-4711";
    // The password counts only while bOverridePDFSettings is set; the last part clears the flag
    // but keeps the password.
    settings.bOverridePDFSettings = true;
    settings.sQDLPDFUserPassword = password;
    auto locked = Item(folder / "source.html", 4, folder / "locked.pdf", 12);
    ASSERT_EQ(wrapper.ConvertViaTextControl(locked), 0) << locked.sErr;
    // Opened without the password mutool gets no text, and with it the text comes back.
    EXPECT_EQ(PdfText(locked.sTargetFile).find("Wexford"), std::string::npos);
    EXPECT_NE(PdfText(locked.sTargetFile, password).find("Wexford"), std::string::npos);

    // A target below a regular file cannot be written.
    auto failed = Item(folder / "source.html", 4, folder / "source.txt/locked.pdf", 12);
    // A target below a regular file cannot be written, so the item fails with -3 and sErr is the
    // save's text: the wrapper's prefix, the number 29011 and the event text.
    EXPECT_EQ(wrapper.ConvertViaTextControl(failed), -3);
    EXPECT_EQ(failed.lErr, -3);
    EXPECT_EQ(failed.sErr, "Plinthcore.FileSave: Error: 29011 " + engine::sLastTXError);
    EXPECT_EQ(engine::lLastTXError, 29011);
    // The event text must not carry the password that the failing save had set.
    EXPECT_EQ(engine::sLastTXError.find(password), std::string::npos) << engine::sLastTXError;

    settings.bOverridePDFSettings = false;
    auto open = Item(folder / "source.html", 4, folder / "open.pdf", 12);
    // With the override off, the same password setting no longer locks the output.
    ASSERT_EQ(wrapper.ConvertViaTextControl(open), 0) << open.sErr;
    EXPECT_TRUE(HoldsTheText(open.sTargetFile));
}

TEST_F(TextControlWrapperOfficeTest, UnreadableInputFailsItsItemWithATextAndTheNextConverts) {
    const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    testsupport::WriteFile(folder / "empty.docx", "");
    testsupport::WriteFile(folder / "text.docx", "just some text, not a zip");
    // Three DOCX inputs the office cannot read: an empty file, plain text, and four fixed bytes
    // followed by filler.
    testsupport::WriteFile(folder / "broken.docx", std::string("PK\x03\x04", 4) + std::string(3000, 'x'));
    testsupport::WriteFile(folder / "junk.doc", ole + std::string(4096, '\x5A'));
    // A folder with a file's name fails like a missing file: both give the notRead text.
    std::filesystem::create_directory(folder / "folder.html");
    // Both texts end in two blanks because bCommandLineMode is false by default, and the path
    // follows directly.
    const std::string wrongType = "Invalid File Type or password specified for the Input File:  ";
    const std::string notRead =
        "File Load Error. Could be sharing violation or Invalid File Type specified for the "
        "Original File:  ";
    struct Case {
        const char* name;
        std::int32_t type;
        std::string text;  // the expected text before the path; empty: any text
    };
    // junk.doc's text is not pinned, so its case only asks for some text.
    const Case cases[] = {{"empty.docx", 13, wrongType}, {"text.docx", 13, wrongType}, {"broken.docx", 13, wrongType},
                          {"junk.doc", 9, ""},           {"missing.html", 4, notRead}, {"folder.html", 4, notRead}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = Item(folder / c.name, c.type, folder / (std::string(c.name) + std::to_string(c.type) + ".pdf"), 12);
        EXPECT_EQ(wrapper.ConvertViaTextControl(item), -2);
        EXPECT_EQ(item.lErr, -2);
        if (!c.text.empty()) {
            EXPECT_EQ(item.sErr, c.text + item.sOriginalFile);
        } else {
            EXPECT_FALSE(item.sErr.empty());
        }
        // A failed load writes no target at all.
        EXPECT_FALSE(std::filesystem::exists(item.sTargetFile));
    }
    // A failed item leaves the wrapper usable for the next one.
    auto next = Item(folder / "source.rtf", 5, folder / "next.pdf", 12);
    EXPECT_EQ(wrapper.ConvertViaTextControl(next), 0) << next.sErr;
    EXPECT_TRUE(HoldsTheText(next.sTargetFile));
}

TEST_F(TextControlWrapperOfficeTest, KilledOfficeFailsOneDocumentAndTheNextConverts) {
    std::int32_t format = 4;
    std::string text;
    // The control must hold a document in the office before that office is killed.
    ASSERT_EQ(wrapper.LoadDocumentIntoTextControl(folder / "source.html", format, wrapper.TXTextControl1(), text), 0);
    // The wrapper was built with the default office argument, so this is the office its controls
    // use.
    const pid_t office = platform::office::SharedOffice().ProcessId();
    ASSERT_GT(office, 0);
    ::kill(office, SIGKILL);
    // Waiting until the process is gone makes the save meet a dead office rather than a dying one.
    ASSERT_TRUE(testsupport::WaitUntilGone(office));
    // The retry finds the document gone with its office.
    EXPECT_EQ(wrapper.SaveDocumentFromTextControl(folder / "lost.pdf", 12, wrapper.TXTextControl1(), text),
              platform::office::kOfficeEnded);
    // The number, then what became of the office.
    ASSERT_FALSE(engine::sLastTXError.empty());
    // The text is the wrapper's prefix, the number, a blank and the event's text.
    EXPECT_EQ(text, "Plinthcore.FileSave: Error: " + std::to_string(platform::office::kOfficeEnded) + " " +
                        engine::sLastTXError);
    EXPECT_FALSE(std::filesystem::exists(folder / "lost.pdf"));

    // The next conversion has to start an office again on its own.
    auto next = Item(folder / "source.html", 4, folder / "next.pdf", 12);
    EXPECT_EQ(wrapper.ConvertViaTextControl(next), 0) << next.sErr;
    EXPECT_TRUE(HoldsTheText(next.sTargetFile));
}

// An office that stops answering during a save fails it as a time-out, also after the retry that
// finds the document gone with the office.
TEST_F(TextControlWrapperOfficeTest, OfficeThatHangsDuringASaveFailsItAsATimeOut) {
    std::int32_t format = 4;
    std::string text;
    ASSERT_EQ(wrapper.LoadDocumentIntoTextControl(folder / "source.html", format, wrapper.TXTextControl1(), text), 0);
    platform::office::Office& office = platform::office::SharedOffice();
    // Exactly one office process must match, so that SIGSTOP freezes the one the save talks to.
    const auto offices = hostile::OfficeProcesses("", office.ProcessId());
    ASSERT_EQ(offices.size(), 1u);
    ::kill(offices[0], SIGSTOP);
    // The call time-out is cut to 3 s so the save fails quickly, and it is put back before the
    // checks so later uses of the shared office get the old value.
    const auto previous = office.CallTimeout();
    office.SetCallTimeout(std::chrono::seconds(3));
    const std::int32_t code =
        wrapper.SaveDocumentFromTextControl(folder / "hung.pdf", 12, wrapper.TXTextControl1(), text);
    office.SetCallTimeout(previous);
    EXPECT_NE(code, 0);
    // The text must name the time-out set here.
    EXPECT_NE(text.find("did not answer within 3 seconds (time-out)"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(folder / "hung.pdf"));
}

TEST_F(TextControlWrapperOfficeTest, AnOfficeThatDiedBetweenDocumentsIsStartedAgainForTheNext) {
    auto first = Item(folder / "source.html", 4, folder / "first.pdf", 12);
    ASSERT_EQ(wrapper.ConvertViaTextControl(first), 0) << first.sErr;
    // The control still holds the first document when its office goes.
    const pid_t office = platform::office::SharedOffice().ProcessId();
    ASSERT_GT(office, 0);
    ::kill(office, SIGKILL);
    ASSERT_TRUE(testsupport::WaitUntilGone(office));

    // The control still held the first document when its office died; the next conversion must
    // still succeed.
    auto next = Item(folder / "source.html", 4, folder / "next.pdf", 12);
    EXPECT_EQ(wrapper.ConvertViaTextControl(next), 0) << next.sErr;
    EXPECT_TRUE(HoldsTheText(next.sTargetFile));
}

}  // namespace

// The special processes on documents, through the real office and the word-processing controls.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>

#include "engine/file_operations.h"
#include "engine/special_processes.h"
#include "engine/workbench.h"
#include "platform/shell/casefold.h"
#include "platform/text/ascii_case.h"
#include "testsupport/engine_host.h"
#include "testsupport/reaching_page.h"
#include "testsupport/template_documents.h"
#include "testsupport/test_support.h"

namespace engine {
namespace {

using testsupport::WriteFile;
namespace fs = std::filesystem;

std::string Rtf(const std::string& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\n" + body + "}";
}

class SpecialProcessesOfficeTest : public ::testing::Test {
protected:
    jobs::clsConversionOptions Item(std::int32_t process, const std::string& input, std::int32_t inputType,
                                    const std::string& target, std::int32_t targetType) {
        jobs::clsConversionOptions item;
        item.lSpecialProcess = process;
        item.sOriginalFile = input;
        item.lOriginalFileType = inputType;
        item.sTargetFile = target;
        item.lTargetFileType = targetType;
        item.lErr = 0;
        return item;
    }

    // The document's text as the control reads it.
    std::string TextOf(const std::string& path, std::int32_t format) {
        std::string error;
        EXPECT_EQ(workbench.textControls.LoadDocumentIntoTextControl(path, format,
                                                                     workbench.textControls.TXTextControl1(), error),
                  0)
            << error;
        return workbench.textControls.TXTextControl1().Text();
    }

    // The document rendered to PDF: the text of each page, as MuPDF finds it.
    std::vector<std::string> PagesOf(const std::string& path, std::int32_t format) {
        std::string error;
        EXPECT_EQ(workbench.textControls.LoadDocumentIntoTextControl(path, format,
                                                                     workbench.textControls.TXTextControl1(), error),
                  0)
            << error;
        const std::string pdf = path + ".pdf";
        EXPECT_EQ(
            workbench.textControls.SaveDocumentFromTextControl(pdf, 12, workbench.textControls.TXTextControl1(), error),
            0)
            << error;
        const std::string count = testsupport::RunTool("mutool show '" + pdf + "' trailer/Root/Pages/Count").output;
        std::vector<std::string> pages;
        for (int page = 1; page <= std::atoi(count.c_str()); ++page) {
            std::string text =
                testsupport::RunTool("mutool draw -q -F txt -o - '" + pdf + "' " + std::to_string(page)).output;
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\f')) text.pop_back();
            pages.push_back(text);
        }
        return pages;
    }

    testsupport::TempFolder folder;
    testsupport::RecordingEngineHost host;
    // The run state as every face holds it, over the recording host.
    Workbench workbench{host};
};

// Each process gets a suite of its own, so each stays a short test of its own on a busy machine.
class AppendOfficeTest : public SpecialProcessesOfficeTest {};
class RemoveEmptyLinesOfficeTest : public SpecialProcessesOfficeTest {};

TEST_F(AppendOfficeTest, AppendToANewDocxWithPathHeadersAndPageBreaks) {
    WriteFile(folder / "one.rtf", Rtf("\\pard First input text\\par"));
    WriteFile(folder / "two.rtf", Rtf("\\pard Second input text\\par"));
    const std::string target = folder / "out/all.docx";
    workbench.session.cbAddPageBrake = 1;
    workbench.session.cbPlacePathAtTopOfEachFile = 1;
    for (const char* name : {"one.rtf", "two.rtf"}) {
        auto item = Item(50, folder / name, 5, target, 13);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(host.Panel(StatusPanelProgress).back(), " 100 Percent Complete ");
    }
    const auto pages = PagesOf(target, 13);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], target);
    EXPECT_EQ(pages[1], folder / "one.rtf" + "\nFirst input text");
    EXPECT_EQ(pages[2], folder / "two.rtf" + "\nSecond input text");
}

TEST_F(AppendOfficeTest, APageBreakSeparatesInputsButNeverLeadsAnEmptyOutput) {
    WriteFile(folder / "one.rtf", Rtf("\\pard First input text\\par"));
    WriteFile(folder / "two.rtf", Rtf("\\pard Second input text\\par"));
    const std::string target = folder / "all.rtf";
    workbench.session.cbAddPageBrake = 1;
    for (const char* name : {"one.rtf", "two.rtf"}) {
        auto item = Item(50, folder / name, 5, target, 5);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    }
    const auto pages = PagesOf(target, 5);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], "First input text");
    EXPECT_EQ(pages[1], "Second input text");
}

TEST_F(AppendOfficeTest, AnOutputThatNamesItselfGetsNoSecondHeader) {
    const std::string target = folder / "all.docx";
    WriteFile(folder / "one.rtf", Rtf("\\pard First input text\\par"));
    workbench.session.cbPlacePathAtTopOfEachFile = 1;
    for (int round = 0; round < 2; ++round) {
        auto item = Item(50, folder / "one.rtf", 5, target, 13);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    }
    const std::string text = TextOf(target, 13);
    EXPECT_EQ(text.find(target), 0u);
    EXPECT_EQ(text.find(target, 1), std::string::npos) << text;
}

TEST_F(SpecialProcessesOfficeTest, AnInputThatCannotBeLoadedFails) {
    WriteFile(folder / "broken.docx", "not a document at all");
    // No output afterwards: that is what the user hears about first, then why.
    auto item = Item(50, folder / "broken.docx", 13, folder / "all.docx", 13);
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -7);
    EXPECT_EQ(item.sErr,
              "Unable to create output File. Unable to open input file. Check file format. Could be a "
              "sharing violation: (" +
                  folder / "broken.docx" + ")");
    // Alike when the empty lines of a broken input were to be removed.
    item = Item(55, folder / "broken.docx", 13, folder / "clean.docx", 13);
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -7);
    EXPECT_EQ(item.sErr,
              "Unable to create output File. Unable to open input file. Check file format. Could be a "
              "sharing violation: (" +
                  folder / "broken.docx" + ")");
    EXPECT_FALSE(fs::exists(folder / "all.docx"));

    // An output that exists stays as it was, and the input is named.
    WriteFile(folder / "one.rtf", Rtf("\\pard First input text\\par"));
    item = Item(50, folder / "one.rtf", 5, folder / "all.rtf", 5);
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    const std::string before = testsupport::ReadFile(folder / "all.rtf");
    item = Item(50, folder / "broken.docx", 13, folder / "all.rtf", 5);
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -3);
    EXPECT_EQ(item.sErr, " Unable to open input file. Check file format. Could be a sharing violation: (" +
                             folder / "broken.docx" + ")");
    EXPECT_EQ(testsupport::ReadFile(folder / "all.rtf"), before);
}

// An output that cannot be written says so in the usual words, then why, as the system or the
// office said it; and nothing of it is left behind: on a full disk and below a regular file, for
// documents and text files, appended to or cleared of empty lines, and text files searched and
// replaced.
TEST_F(SpecialProcessesOfficeTest, AnOutputThatCannotBeWrittenSaysWhy) {
    platform::textcontrol::TXTextControl oracle;
    const std::string document =
        testsupport::MakeFromTemplate(oracle, folder.path(), testsupport::TemplateDocuments()[0], {13, "docx"});
    ASSERT_FALSE(document.empty());
    std::string lines;
    for (int line = 0; line < 4000; ++line) lines += "line " + std::to_string(line) + "\r\n\r\n";
    WriteFile(folder / "long.txt", lines);
    WriteFile(folder / "plain", "a regular file");

    const std::string full = folder / "full";
    fs::create_directories(full);
    const testsupport::SmallFileSystem disk(full, "256k");
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here: " << disk.Why();
    // Room for names, none for data.
    testsupport::RunTool("cat /dev/zero > '" + full + "/filler' 2>/dev/null");

    const std::string cannotSave =
        "Unable to open or save to output file.  Could be a sharing violation, or invalid "
        "file type: (";
    struct Case {
        std::int32_t process;
        std::string input;
        std::int32_t type;
        std::string target;
        const char* cause;
    };
    const Case cases[] = {
        {55, document, 13, full + "/clean.docx", "No space left on device"},
        {50, document, 13, full + "/all.docx", "No space left on device"},
        {55, folder / "long.txt", 1, full + "/clean.txt", "No space left on device"},
        {50, folder / "long.txt", 1, full + "/all.txt", "No space left on device"},
        {55, document, 13, folder / "plain/clean.docx", "Not a directory"},
        {55, folder / "long.txt", 1, folder / "plain/clean.txt", "Not a directory"},
        {56, folder / "long.txt", 1, full + "/replaced.txt", "No space left on device"},
        {56, folder / "long.txt", 1, folder / "plain/replaced.txt", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.process) + " to " + c.target);
        auto item = Item(c.process, c.input, c.type, c.target, c.type);
        item.sFindString = "line";
        item.sReplaceString = "row";
        EXPECT_NE(PerformSpecializedItem(workbench.session, item), 0);
        // Without an output the missing output is told first, and then the failed save.
        const std::string said = item.lErr == -7 ? "Unable to create output File. " + cannotSave : cannotSave;
        EXPECT_EQ(item.sErr.rfind(said + c.target + ") ", 0), 0u) << item.sErr;
        EXPECT_NE(item.sErr.find(c.cause), std::string::npos) << item.sErr;
        EXPECT_FALSE(fs::exists(c.target));
    }
    EXPECT_EQ(testsupport::FolderNames(full), std::vector<std::string>{"filler"});
}

// An output refused as another user's file, or as one with a second name, in a folder everyone
// may write says why in words: the file layer's refusals are no system error numbers, which would
// read "Unknown error 65541".
TEST_F(SpecialProcessesOfficeTest, AnOutputRefusedAsAnotherUsersFileSaysWhyInWords) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a file to nobody";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    WriteFile(folder / "long.txt", "line 1\r\n\r\nline 2\r\n");
    const std::string shared = folder / "tmp";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteFile(shared + "/theirs.txt", "their text");
    ASSERT_EQ(::chown((shared + "/theirs.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    WriteFile(folder / "ours.txt", "our text");
    ASSERT_EQ(::link((folder / "ours.txt").c_str(), (shared + "/second.txt").c_str()), 0);
    struct Case {
        std::int32_t process;
        std::string target;
        const char* cause;
    };
    const Case cases[] = {
        {55, shared + "/theirs.txt", "another user's file in a folder everyone may write"},
        {56, shared + "/theirs.txt", "another user's file in a folder everyone may write"},
        {55, shared + "/second.txt", "a file with more than one name"},
        {56, shared + "/second.txt", "a file with more than one name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.process) + " to " + c.target);
        auto item = Item(c.process, folder / "long.txt", 1, c.target, 1);
        item.sFindString = "line";
        item.sReplaceString = "row";
        EXPECT_NE(PerformSpecializedItem(workbench.session, item), 0);
        EXPECT_NE(item.sErr.find(c.cause), std::string::npos) << item.sErr;
        EXPECT_EQ(item.sErr.find("Unknown error"), std::string::npos) << item.sErr;
    }
    EXPECT_EQ(testsupport::ReadFile(shared + "/theirs.txt"), "their text");
    EXPECT_EQ(testsupport::ReadFile(folder / "ours.txt"), "our text");
}

TEST_F(SpecialProcessesOfficeTest, UnicodeTextGoesIntoADocumentThroughTheControl) {
    const std::string utf16 = std::string("\xFF\xFE") + std::string("o\0n\0e\0\r\0\n\0\r\0\n\0t\0w\0o\0\r\0\n\0", 22);
    WriteFile(folder / "in.txt", utf16);
    // UTF-16 text into UTF-16 text stays text, with its own line ends and one byte-order mark; the
    // last line keeps its stray CR whole and ends as the others do, as 8-bit text's does.
    auto item = Item(55, folder / "in.txt", 6, folder / "out.txt", 6);
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(testsupport::ReadFile(folder / "out.txt"),
              std::string("\xFF\xFE") + std::string("o\0n\0e\0\r\0\n\0t\0w\0o\0\r\0\r\0\n\0", 22));
    // The control keeps a text file's carriage returns inside its paragraphs; the lines are what count.
    const auto withoutCr = [](std::string text) {
        std::erase(text, '\r');
        return text;
    };

    item = Item(50, folder / "in.txt", 6, folder / "all.docx", 13);
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(withoutCr(TextOf(folder / "all.docx", 13)), "one\n\ntwo");
}

TEST_F(RemoveEmptyLinesOfficeTest, RemoveEmptyLinesKeepsTheOthersWithTheirFormatting) {
    WriteFile(folder / "in.rtf", Rtf("\\pard one\\par\n\\pard \\par\n\\pard \\par\n\\pard \\tab \\tab\\par\n"
                                     "\\pard {\\b bold} two\\par\n\\pard three"));
    auto item = Item(55, folder / "in.rtf", 5, folder / "out.rtf", 5);
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(TextOf(folder / "out.rtf", 5), "one\nbold two\nthree");
    EXPECT_NE(testsupport::ReadFile(folder / "out.rtf").find("\\b"), std::string::npos) << "the bold stays bold";
}

TEST_F(SpecialProcessesOfficeTest, DocumentSearchAndReplace) {
    WriteFile(folder / "cat.rtf", Rtf("\\pard The cat sat.\\par\n\\pard Another cat.\\par"));
    auto item = Item(56, folder / "cat.rtf", 5, folder / "cats.docx", 13);
    item.sFindString = "cat";
    item.sReplaceString = "cats";
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(item.sErr, "Successfully Processed.");
    EXPECT_EQ(TextOf(folder / "cats.docx", 13), "The cats sat.\nAnother cats.");
    EXPECT_EQ(host.Panel(StatusPanelProgress).back(), " 100 Percent Complete ");

    WriteFile(folder / "abc.rtf", Rtf("\\pard ABC abc Abc x\\par"));
    item = Item(56, folder / "abc.rtf", 5, folder / "abc-out.rtf", 5);
    item.sFindString = "ABC";
    item.sReplaceString =
        "\xC2\xA9"
        "169"
        "\xC2\xA9";
    item.bCaseSensitive = false;
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(TextOf(folder / "abc-out.rtf", 5), "\xC2\xA9 \xC2\xA9 \xC2\xA9 x");

    item.bCaseSensitive = true;
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(TextOf(folder / "abc-out.rtf", 5), "\xC2\xA9 abc Abc x");

    // Characters beyond ASCII, one beyond 16 bits among them, before the match.
    WriteFile(folder / "wide.rtf", Rtf("\\pard caf\\'e9 \\u-10179?\\u-8704? cat!\\par"));
    item = Item(56, folder / "wide.rtf", 5, folder / "wide-out.rtf", 5);
    item.sFindString = "cat";
    item.sReplaceString = "dog";
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(TextOf(folder / "wide-out.rtf", 5), "caf\xC3\xA9 \xF0\x9F\x98\x80 dog!");

    // Ignoring case reaches every letter with another case: Armenian capitals meet their small letters.
    WriteFile(folder / "ayb.rtf", Rtf("\\pard \\u1329?\\u1330? x\\par"));
    item = Item(56, folder / "ayb.rtf", 5, folder / "ayb-out.rtf", 5);
    item.sFindString = "\xD5\xA1\xD5\xA2";
    item.sReplaceString = "ok";
    item.bCaseSensitive = false;
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(TextOf(folder / "ayb-out.rtf", 5), "ok x");

    item = Item(56, folder / "abc.rtf", 5, folder / "none.rtf", 5);
    item.sFindString = "";
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0);
    EXPECT_FALSE(fs::exists(folder / "none.rtf")) << "nothing to find: no output written";
}

// Replacements work back through the text, each reached from the one after it: whatever stands
// between two matches (a field, a paragraph break, a table cell's edge, nothing at all), each lands
// on its own match.
TEST_F(SpecialProcessesOfficeTest, ReplacementsWorkingBackThroughAParagraphLandOnTheirMatches) {
    struct Case {
        const char* name;
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"one paragraph", "\\pard cat, cat and catcat cat\\par", "dog, dog and dogdog dog"},
        {"paragraph starts", "\\pard cat\\par\n\\pard cat cat\\par\n\\pard cat\\par", "dog\ndog dog\ndog"},
        {"fields between",
         "\\pard cat {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} cat cat {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}} "
         "cat\\par",
         "dog 1 dog dog 1 dog"},
        {"table cells",
         "\\pard cat\\par\n\\trowd\\cellx3000\\cellx6000 \\pard\\intbl cat cat\\cell \\pard\\intbl x "
         "cat\\cell\\row\n\\pard cat cat\\par",
         "dog\ndog dog\nx dog\ndog dog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "in.rtf", Rtf(c.body));
        auto item = Item(56, folder / "in.rtf", 5, folder / "out.rtf", 5);
        item.sFindString = "cat";
        item.sReplaceString = "dog";
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(TextOf(folder / "out.rtf", 5), c.expected);
    }
}

// Every occurrence of find in text replaced by replacement; ignoring the case of ASCII letters
// when asked.
std::string ReplacedEverywhere(const std::string& text, const std::string& find, const std::string& replacement,
                               bool caseSensitive) {
    const auto lower = [&](const std::string& s) { return caseSensitive ? s : platform::text::AsciiLower(s); };
    const std::string haystack = lower(text);
    const std::string needle = lower(find);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at; (at = haystack.find(needle, from)) != std::string::npos; from = at + find.size())
        result += text.substr(from, at - from) + replacement;
    return result + text.substr(from);
}

std::size_t Occurrences(const std::string& text, const std::string& find) {
    std::size_t count = 0;
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + 1)) ++count;
    return count;
}

// Documents made from LibreOffice's templates: tables, input fields, fields, frames, lists. The
// whole text is compared before and after as the office's own text export writes it, so a change
// anywhere but at the matches fails.
TEST_F(SpecialProcessesOfficeTest, SearchAndReplaceInTemplateDocumentsChangesTheMatchesOnly) {
    struct Case {
        const char* document;
        const char* find;
        const char* replacement;
        bool caseSensitive;
    };
    const Case cases[] = {
        {"cv", "Lorem", "Lorem ipsum LOREM", true},  // in the table's cells, longer than the match
        {"cv", "present", "now", true},              // a cell's text, shorter
        {"cv", "fair", "Good", false},               // the last cell, any case
        {"letter", "sincerely", "truly", true},      // after the frame, the input fields and the date
        {"letter", "dolor", "D", true},
        {"resume", "ham", "Bacon", false},  // lists and headings
    };
    platform::textcontrol::TXTextControl oracle;
    for (const auto& format : testsupport::kTemplateFormats) {
        for (const auto& c : cases) {
            const auto& document =
                *std::find_if(testsupport::TemplateDocuments().begin(), testsupport::TemplateDocuments().end(),
                              [&](const auto& d) { return std::string(d.name) == c.document; });
            SCOPED_TRACE(std::string(c.document) + "." + format.extension + ": " + c.find);
            const std::string input = testsupport::MakeFromTemplate(oracle, folder.path(), document, format);
            ASSERT_FALSE(input.empty());
            // What the document is after the load and save alone: an RTF does not come back from
            // a round trip through the office quite as it went in.
            const auto replaced = [&](const std::string& find, const std::string& replacement) {
                const std::string target = folder / (std::string("replaced.") + format.extension);
                auto item = Item(56, input, format.format, target, format.format);
                item.sFindString = find;
                item.sReplaceString = replacement;
                item.bCaseSensitive = c.caseSensitive;
                EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
                return testsupport::ExportedText(oracle, target, format.format, folder.path());
            };
            const std::string before = replaced("text found nowhere", "");
            ASSERT_GT(Occurrences(ReplacedEverywhere(before, c.find, "\x01", c.caseSensitive), "\x01"), 0u);
            EXPECT_EQ(replaced(c.find, c.replacement),
                      ReplacedEverywhere(before, c.find, c.replacement, c.caseSensitive));
        }
    }
}

// A placeholder's text (the fax's "Enter your text here", the letter's sender lines) is replaced as
// any other text, whether the format keeps it as text, as a placeholder field or, as RTF does, as a
// macro button; the rest of the document stays as it was.
TEST_F(SpecialProcessesOfficeTest, SearchAndReplaceReachesPlaceholdersInEveryFormat) {
    const std::vector<std::pair<testsupport::TemplateDocument, const char*>> cases = {
        {{"fax", "wizard/fax/pri-bottle_f.ott"}, "Enter"},
        {{"letter", "officorr/Modern_business_letter_serif.ott"}, "Sender's name"},
    };
    platform::textcontrol::TXTextControl oracle;
    for (const auto& format : testsupport::kTemplateFormats) {
        for (const auto& [document, find] : cases) {
            SCOPED_TRACE(std::string(document.name) + "." + format.extension);
            const std::string input = testsupport::MakeFromTemplate(oracle, folder.path(), document, format);
            ASSERT_FALSE(input.empty());
            const auto replaced = [&](const std::string& what) {
                const std::string target = folder / (std::string("replaced.") + format.extension);
                auto item = Item(56, input, format.format, target, format.format);
                item.sFindString = what;
                item.sReplaceString = "REPLACED";
                EXPECT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
                return testsupport::ExportedText(oracle, target, format.format, folder.path());
            };
            const std::string before = replaced("text found nowhere");
            ASSERT_GT(Occurrences(before, find), 0u);
            EXPECT_EQ(replaced(find), ReplacedEverywhere(before, find, "REPLACED", true));
        }
    }
}

// The character formatting at a character of a document (its font's name aside, which a Word
// file gives alternatives).
struct CharacterLook {
    std::int32_t bold = 0, italic = 0, underline = 0, colour = 0, size = 0;
    bool operator==(const CharacterLook&) const = default;
};
void PrintTo(const CharacterLook& look, std::ostream* out) {
    *out << (look.bold ? "bold " : "") << (look.italic ? "italic " : "") << (look.underline ? "underlined " : "")
         << "colour " << look.colour << " " << look.size << "pt";
}

// The look of the character at offset (in characters) of control's text.
CharacterLook LookAt(platform::textcontrol::TXTextControl& control, std::int32_t offset) {
    control.SetSelStart(offset);
    control.SetSelLength(1);
    return {control.Get("FontBold"), control.Get("FontItalic"), control.Get("FontUnderline"), control.Get("ForeColor"),
            control.Get("FontSize")};
}

// The offset in characters of the first occurrence of part in text.
std::int32_t CharacterOffset(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    return static_cast<std::int32_t>(std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                                                   [](char c) { return (c & 0xC0) != 0x80; }));
}

// A replacement takes the look of the text it replaces, even where that starts a run of its own:
// bold and red after plain text, italic and underlined, the start of a longer run, a run right
// after another formatted one, a template's title and a heading.
TEST_F(SpecialProcessesOfficeTest, SearchAndReplaceKeepsTheLookOfTheReplacedText) {
    WriteFile(folder / "looks.rtf",
              Rtf("{\\colortbl;\\red255\\green0\\blue0;}\n"
                  "\\pard Dear {\\b\\cf1 J\\'f6rg}, at the {\\i\\ul Caf\\'e9} now\\par"
                  "\\pard Ask {\\b\\cf1 Anna Berg} at {\\b Lindenhof}{\\i\\ul Garden} hall\\par"));
    platform::textcontrol::TXTextControl oracle;
    ASSERT_FALSE(oracle.Load(folder / "looks.rtf", 0, 5));
    ASSERT_FALSE(oracle.Save(folder / "looks.docx", 0, 13));
    std::vector<std::pair<std::string, std::int32_t>> inputs = {{folder / "looks.rtf", 5}, {folder / "looks.docx", 13}};
    for (const char* name : {"cv", "resume"}) {
        const auto& document =
            *std::find_if(testsupport::TemplateDocuments().begin(), testsupport::TemplateDocuments().end(),
                          [&](const auto& d) { return std::string(d.name) == name; });
        inputs.emplace_back(
            testsupport::MakeFromTemplate(oracle, folder.path(), document, testsupport::kTemplateFormats[0]), 13);
    }
    struct Case {
        std::size_t input;
        const char* find;
        const char* replacement;
    };
    const Case cases[] = {
        {0, "J\xC3\xB6rg", "J\xC3\xBCrgen"},
        {0, "Caf\xC3\xA9", "Bistro"},
        {1, "J\xC3\xB6rg", "J\xC3\xBCrgen"},
        {1, "Caf\xC3\xA9", "Bistro"},
        {2, "Vitae", "Life"},
        {3, "Education", "Schooling"},
        // The run goes on after the match; the run before is formatted too.
        {0, "Anna", "Annabelle"},
        {1, "Garden", "Yard"},
    };
    for (const auto& c : cases) {
        const auto& [input, format] = inputs[c.input];
        for (const auto& output : testsupport::kTemplateFormats) {
            SCOPED_TRACE(std::string(c.find) + " to " + output.extension);
            ASSERT_FALSE(oracle.Load(input, 0, format));
            const std::string before = oracle.Text();
            const std::int32_t at = CharacterOffset(before, c.find);
            const CharacterLook look = LookAt(oracle, at);
            const CharacterLook lookBefore = LookAt(oracle, at - 1);

            const std::string target = folder / (std::string("replaced.") + output.extension);
            auto item = Item(56, input, format, target, output.format);
            item.sFindString = c.find;
            item.sReplaceString = c.replacement;
            ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
            ASSERT_FALSE(oracle.Load(target, 0, output.format));
            const std::int32_t replaced = CharacterOffset(oracle.Text(), c.replacement);
            const std::string replacement = c.replacement;
            const auto length = static_cast<std::int32_t>(
                std::count_if(replacement.begin(), replacement.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
            EXPECT_EQ(LookAt(oracle, replaced), look);
            EXPECT_EQ(LookAt(oracle, replaced + length - 1), look);
            EXPECT_EQ(LookAt(oracle, replaced - 1), lookBefore);
        }
    }
}

// The lines of a text that hold more than blanks, tabs and line-end characters.
std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; from <= text.size(); from = end + 1) {
        end = std::min(text.find('\n', from), text.size());
        std::string line = text.substr(from, end - from);
        std::erase(line, '\r');
        if (line.find_first_not_of(" \t\v") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

TEST_F(RemoveEmptyLinesOfficeTest, RemoveEmptyLinesFromTemplateDocumentsKeepsEveryOtherLine) {
    platform::textcontrol::TXTextControl oracle;
    for (const auto& format : testsupport::kTemplateFormats) {
        for (const auto& document : testsupport::TemplateDocuments()) {
            SCOPED_TRACE(std::string(document.name) + "." + format.extension);
            const std::string input = testsupport::MakeFromTemplate(oracle, folder.path(), document, format);
            ASSERT_FALSE(input.empty());
            const auto lines = NonEmptyLines(TextOf(input, format.format));
            const std::string target = folder / (std::string("lines.") + format.extension);
            auto item = Item(55, input, format.format, target, format.format);
            ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
            const std::string output = testsupport::ExportedText(oracle, target, format.format, folder.path());
            // The text export sets blanks where the label of a list paragraph goes: the templates'
            // headings are in lists (with no visible number), and they keep them.
            auto kept = NonEmptyLines(output);
            for (auto& line : kept) line.erase(0, line.find_first_not_of(' '));
            EXPECT_EQ(kept, lines) << output;
        }
    }
}

// Each line that holds more than blanks with the look of its first character: bold or not, its
// font size and its paragraph's alignment, as the office reads them whether they come from the
// paragraph's style or are set on the text itself.
struct LookedLine {
    std::string text;
    std::int32_t bold = 0;
    std::int32_t size = 0;
    std::int32_t alignment = 0;
    bool operator==(const LookedLine&) const = default;
};
void PrintTo(const LookedLine& line, std::ostream* out) {
    *out << '"' << line.text << "\" " << (line.bold ? "bold " : "") << line.size << "pt aligned " << line.alignment;
}

std::vector<LookedLine> LookedLines(platform::textcontrol::TXTextControl& control, const std::string& path,
                                    std::int32_t format) {
    std::vector<LookedLine> lines;
    if (auto raised = control.Load(path, 0, format)) {
        ADD_FAILURE() << "cannot load " << path << ": " << raised.Description;
        return lines;
    }
    const std::string text = control.Text();
    // Offsets count characters, not bytes.
    const auto characters = [&](std::size_t bytes) {
        return static_cast<std::int32_t>(std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bytes),
                                                       [](char c) { return (c & 0xC0) != 0x80; }));
    };
    for (std::size_t from = 0, end; from <= text.size(); from = end + 1) {
        end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        const std::size_t first = line.find_first_not_of(" \t\v\r");
        if (first == std::string::npos) continue;
        control.SetSelStart(characters(from + first));
        control.SetSelLength(1);
        lines.push_back({line, control.Get("FontBold"), control.Get("FontSize"), control.Get("Alignment")});
    }
    return lines;
}

// A title or heading is bold and large by its paragraph style, not by formatting set on its text:
// the line keeps that look in the document without the empty lines, each line stays a paragraph
// of its own, and no line's look runs on into the next.
TEST_F(RemoveEmptyLinesOfficeTest, RemoveEmptyLinesKeepsTheLookThatHeadingsTakeFromTheirStyle) {
    platform::textcontrol::TXTextControl oracle;
    // A centred heading by its style, a line that ends in bold, and a right-aligned smaller line.
    WriteFile(folder / "styled.rtf", Rtf("{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\b\\fs36 Heading 1;}}\n"
                                         "\\pard\\plain\\s1\\qc\\b\\fs36 Title\\par\n\\pard\\plain\\s0\\par\n"
                                         "\\pard\\plain\\s0 text {\\i\\b\\fs28 ending bold}\\par\n"
                                         "\\pard\\plain\\s0\\qr\\fs20 right\\par"));
    auto tiny = Item(55, folder / "styled.rtf", 5, folder / "styled-out.rtf", 5);
    ASSERT_EQ(PerformSpecializedItem(workbench.session, tiny), 0) << tiny.sErr;
    EXPECT_EQ(LookedLines(oracle, folder / "styled-out.rtf", 5),
              (std::vector<LookedLine>{{"Title", 1, 18, 2}, {"text ending bold", 0, 12, 0}, {"right", 0, 10, 1}}));

    for (const auto& format : testsupport::kTemplateFormats) {
        for (const auto& document : testsupport::TemplateDocuments()) {
            SCOPED_TRACE(std::string(document.name) + "." + format.extension);
            const std::string input = testsupport::MakeFromTemplate(oracle, folder.path(), document, format);
            ASSERT_FALSE(input.empty());
            const auto lines = LookedLines(oracle, input, format.format);
            const std::string target = folder / (std::string("looks.") + format.extension);
            auto item = Item(55, input, format.format, target, format.format);
            ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
            EXPECT_EQ(LookedLines(oracle, target, format.format), lines);
        }
    }
}

// A report in the office's own flat format, as a user's documents hold it: a landscape Letter page
// style with margins of its own, a header and a footer with the page number, set by the empty
// first paragraph; a numbered list with empty lines between its items; a table whose first cell
// has an empty line between two, whose third is empty and whose last ends in an empty line; a
// second table one empty line after it; and an empty line that starts the second page.
const char* const kReportFodt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
<text:list-style style:name="Numbers"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="space" fo:text-indent="-0.25in" fo:margin-left="0.5in"/></style:list-level-properties></text:list-level-style-number></text:list-style>
</office:styles>
<office:automatic-styles>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="11in" fo:page-height="8.5in" style:print-orientation="landscape" fo:margin-top="0.5in" fo:margin-bottom="0.75in" fo:margin-left="1.25in" fo:margin-right="1in"/></style:page-layout>
<style:style style:name="First" style:family="paragraph" style:master-page-name="Report"/>
<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:master-styles>
<style:master-page style:name="Report" style:page-layout-name="pm1"><style:header><text:p>Running head of the report</text:p></style:header><style:footer><text:p>Page <text:page-number text:select-page="current">1</text:page-number> of the report</text:p></style:footer></style:master-page>
</office:master-styles>
<office:body><office:text>
<text:p text:style-name="First"/>
<text:p>Report title</text:p>
<text:p/>
<text:list xml:id="list1" text:style-name="Numbers"><text:list-item><text:p>one</text:p></text:list-item></text:list>
<text:p/>
<text:list text:continue-list="list1" text:style-name="Numbers"><text:list-item><text:p>two</text:p></text:list-item></text:list>
<text:p/>
<text:p/>
<text:list text:continue-list="list1" text:style-name="Numbers"><text:list-item><text:p>three</text:p></text:list-item></text:list>
<text:p/>
<text:p>After the list</text:p>
<text:p/>
<table:table table:name="Figures"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell office:value-type="string"><text:p>North</text:p><text:p/><text:p>tall</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>12</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p/></table:table-cell><table:table-cell office:value-type="string"><text:p>14</text:p><text:p/></table:table-cell></table:table-row>
</table:table>
<text:p/>
<table:table table:name="Total"><table:table-column/><table:table-row><table:table-cell office:value-type="string"><text:p>Total 26</text:p></table:table-cell></table:table-row></table:table>
<text:p/>
<text:p text:style-name="Break"/>
<text:p>Closing line</text:p>
<text:p/>
</office:text></office:body></office:document>)";

// A page's lines that hold more than blanks, with runs of blanks made one space (a list label
// reads the same whatever follows it), each ended by a line feed.
std::string OneBlank(const std::string& text) {
    std::string out;
    for (const std::string& line : NonEmptyLines(text)) {
        for (const char c : line) {
            const bool blank = c == ' ' || c == '\t';
            if (!(blank && !out.empty() && out.back() == ' ')) out += blank ? ' ' : c;
        }
        out += '\n';
    }
    return out;
}

// The output is the input without its empty lines, and every other thing of it stays: the page
// set-up, header and footer with their field, the list's numbering, both tables with every cell.
TEST_F(RemoveEmptyLinesOfficeTest, RemoveEmptyLinesLeavesTheRestOfTheDocumentAsItWas) {
    WriteFile(folder / "report.fodt", kReportFodt);
    platform::textcontrol::TXTextControl oracle;
    for (const auto& format : testsupport::kTemplateFormats) {
        SCOPED_TRACE(format.extension);
        const std::string input = folder / (std::string("report.") + format.extension);
        ASSERT_FALSE(oracle.Load(folder / "report.fodt", 0, 10));
        ASSERT_FALSE(oracle.Save(input, 0, format.format));
        ASSERT_FALSE(oracle.Load(input, 0, format.format));
        const auto pageOf = [](platform::textcontrol::TXTextControl& control) {
            return std::vector<std::int32_t>{control.PageWidth(),   control.PageHeight(),  control.PageMarginL(),
                                             control.PageMarginT(), control.PageMarginR(), control.PageMarginB()};
        };
        const auto page = pageOf(oracle);
        ASSERT_EQ(page[0], 15840) << "Letter landscape";
        ASSERT_EQ(page[1], 12240);

        // An output that exists is replaced.
        const std::string target = folder / (std::string("clean.") + format.extension);
        WriteFile(target, "an older output");
        auto item = Item(55, input, format.format, target, format.format);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        EXPECT_EQ(host.Panel(StatusPanelProgress).back(), " 100 Percent Complete ");

        ASSERT_FALSE(oracle.Load(target, 0, format.format));
        // Cell by cell: a cell keeps its one empty paragraph, and so its place in the table; one
        // empty line stays between the tables.
        EXPECT_EQ(oracle.Text(),
                  "Report title\none\ntwo\nthree\nAfter the list\nNorth\ntall\n12\n\n14\n\nTotal 26\nClosing line");
        EXPECT_EQ(pageOf(oracle), page);
        // Two tables of four cells and one, as the office's own format writes them: a Word file
        // makes one table of two with nothing between them.
        const std::string flat = folder / "clean.fodt";
        ASSERT_FALSE(oracle.Save(flat, 0, 10));
        const std::string xml = testsupport::ReadFile(flat);
        EXPECT_EQ(Occurrences(xml, "<table:table "), 2u);
        EXPECT_EQ(Occurrences(xml, "<table:table-cell "), 5u);

        // As a reader sees it: the numbers go on over the removed lines, the empty line that
        // started the second page still does so, and each page has its header and its footer.
        const auto pages = PagesOf(target, format.format);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_NE(OneBlank(pages[0]).find("Running head of the report\nReport title\n1. one\n2. two\n3. three\n"
                                          "After the list\n"),
                  std::string::npos)
            << pages[0];
        EXPECT_NE(pages[0].find("Page 1 of the report"), std::string::npos) << pages[0];
        EXPECT_NE(OneBlank(pages[1]).find("Running head of the report\nClosing line"), std::string::npos) << pages[1];
        EXPECT_NE(pages[1].find("Page 2 of the report"), std::string::npos) << pages[1];
        const std::string info = testsupport::RunTool("pdfinfo '" + target + ".pdf'").output;
        EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << info;
    }
}

// A web page keeps its own line spacing: none where it sets none, and what its style sheet or a
// paragraph sets where it does.
TEST_F(RemoveEmptyLinesOfficeTest, RemoveEmptyLinesKeepsTheLineSpacingOfAWebPage) {
    struct Case {
        const char* name;
        const char* head;
        const char* paragraph;
        const char* spacings;  // the line spacings the output sets, one a line
    };
    const Case cases[] = {
        {"none", "", "<p>", ""},
        {"style sheet", "<style>p { line-height: 150% }</style>", "<p>", "line-height: 150%\n"},
        {"style sheet, headings only", "<style>h1 { line-height: 150% }</style>", "<p>", ""},
        {"style sheet of 115%", "<style>p { line-height: 115% }</style>", "<p>", "line-height: 115%\n"},
        {"paragraph", "", "<p style=\"line-height: 200%\">", "line-height: 200%\nline-height: 200%\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "page.html", std::string("<html><head>") + c.head + "</head><body>" + c.paragraph +
                                            "one</p><p></p><p> </p>" + c.paragraph + "two</p></body></html>");
        auto item = Item(55, folder / "page.html", 4, folder / "page-out.html", 4);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        const std::string html = testsupport::ReadFile(folder / "page-out.html");
        EXPECT_EQ(TextOf(folder / "page-out.html", 4), "one\ntwo");
        std::string spacings;
        for (auto at = html.find("line-height"); at != std::string::npos; at = html.find("line-height", at + 1))
            spacings += html.substr(at, html.find_first_of(";\"}", at) - at) + "\n";
        EXPECT_EQ(spacings, c.spacings) << html;
    }
}

// The office's agendas end each part in a section of its own, some with a table and empty lines
// after it. Without the empty lines an agenda keeps its lines and takes no more pages, also as a
// Word 97 file, whose section break takes the place of a lone paragraph after such a table: the
// designs whose Word 97 form gained a blank page that way, and one as each of the other formats.
TEST_F(RemoveEmptyLinesOfficeTest, RemoveEmptyLinesAddsNoPageToAnAgenda) {
    const auto lines = [](const std::vector<std::string>& pages) {
        std::string text;
        for (const auto& page : pages) text += OneBlank(page) + "\n";
        return NonEmptyLines(text);
    };
    const testsupport::DocumentFormat doc{9, "doc"};
    const struct {
        const char* design;
        testsupport::DocumentFormat format;
    } agendas[] = {
        {"4classic", doc},  {"5blue", doc},  {"7red", doc},          {"8green", doc},
        {"9colorful", doc}, {"10grey", doc}, {"7red", {13, "docx"}}, {"7red", {5, "rtf"}},
    };
    platform::textcontrol::TXTextControl oracle;
    for (const auto& agenda : agendas) {
        const std::string path = std::string("wizard/agenda/aw-") + agenda.design + ".ott";
        const auto& format = agenda.format;
        SCOPED_TRACE(path + " as " + format.extension);
        const std::string input =
            testsupport::MakeFromTemplate(oracle, folder.path(), {agenda.design, path.c_str()}, format);
        ASSERT_FALSE(input.empty());
        const auto before = PagesOf(input, format.format);
        const std::string target = folder / (std::string("agenda.") + format.extension);
        auto item = Item(55, input, format.format, target, format.format);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        const auto after = PagesOf(target, format.format);
        EXPECT_LE(after.size(), before.size());
        EXPECT_EQ(lines(after), lines(before));
    }
}

// The whole input goes over, its tables with it.
TEST_F(AppendOfficeTest, AppendATemplateDocumentWithATable) {
    platform::textcontrol::TXTextControl oracle;
    const std::string input = testsupport::MakeFromTemplate(oracle, folder.path(), testsupport::TemplateDocuments()[0],
                                                            testsupport::kTemplateFormats[0]);
    ASSERT_FALSE(input.empty());
    const auto lines = NonEmptyLines(TextOf(input, 13));
    auto item = Item(50, input, 13, folder / "all.docx", 13);
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(NonEmptyLines(TextOf(folder / "all.docx", 13)), lines);
}

// A text's lines that hold more than blanks, without the blanks around them: the text export sets
// blanks where a list paragraph's label goes, and a round trip through RTF adds empty lines
// where a section ends.
std::vector<std::string> TextLines(const std::string& text) {
    auto lines = NonEmptyLines(text);
    for (auto& line : lines) {
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t") + 1);
    }
    return lines;
}

// Each document arrives whole, whatever it starts with (a title, a table, a frame), in every
// output format and with its path line above it when asked: the output's text is the input's.
// Each document goes into each output format once, from another input format each time, with
// and without its path line; the turn of the formats brings the letter, the resume and the cards
// each once from RTF, whose frames, lists and leading tables went missing in other outputs.
TEST_F(AppendOfficeTest, AppendedTemplateDocumentsArriveWhole) {
    platform::textcontrol::TXTextControl oracle;
    // Besides the templates of the other tests: cards in a table that starts the document.
    std::vector<testsupport::TemplateDocument> documents = testsupport::TemplateDocuments();
    documents.push_back({"card", "offimisc/Businesscard-with-logo.ott"});
    constexpr std::size_t kFormats = std::size(testsupport::kTemplateFormats);
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const auto& document = documents[d];
        for (std::size_t out = 0; out < kFormats; ++out) {
            const auto& inputFormat = testsupport::kTemplateFormats[(d + out + 2) % kFormats];
            const auto& outputFormat = testsupport::kTemplateFormats[out];
            const int pathLine = static_cast<int>((d + out) % 2);
            SCOPED_TRACE(std::string(document.name) + "." + inputFormat.extension + " to " + outputFormat.extension +
                         (pathLine ? " with its path" : ""));
            const std::string input = testsupport::MakeFromTemplate(oracle, folder.path(), document, inputFormat);
            ASSERT_FALSE(input.empty());
            // The input as the output's format holds it.
            const std::string converted = folder / (std::string("converted.") + outputFormat.extension);
            ASSERT_FALSE(oracle.Load(input, 0, inputFormat.format));
            ASSERT_FALSE(oracle.Save(converted, 0, outputFormat.format));
            const std::string text = testsupport::ExportedText(oracle, converted, outputFormat.format, folder.path());
            const std::string target = folder / (std::string("appended.") + outputFormat.extension);
            fs::remove(target);
            workbench.session.cbPlacePathAtTopOfEachFile = pathLine;
            auto item = Item(50, input, inputFormat.format, target, outputFormat.format);
            ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
            EXPECT_EQ(TextLines(testsupport::ExportedText(oracle, target, outputFormat.format, folder.path())),
                      TextLines((pathLine ? target + "\n" + input + "\n" : "") + text));
        }
    }
}

// A document with a frame of its own text, fields that show its own properties (the title, a
// custom property, which a Word 97 file keeps such fields in) and a date fixed when it was written.
constexpr const char* kFramedFodt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:meta><dc:title>Quarterly figures</dc:title><meta:user-defined meta:name="Client">Lindenhof Garden</meta:user-defined></office:meta>
<office:body><office:text>
<text:p>Report for <text:user-defined text:name="Client">Lindenhof Garden</text:user-defined></text:p>
<text:p><draw:frame draw:name="Note" text:anchor-type="paragraph" svg:width="6cm" svg:height="2cm"><draw:text-box><text:p>Framed remark</text:p></draw:text-box></draw:frame>Title: <text:title>Quarterly figures</text:title></text:p>
<text:p>Written <text:date text:fixed="true" text:date-value="2004-03-10">03/10/04</text:date></text:p>
</office:text></office:body></office:document>)";

// Appended alone onto a new output of its own format, a document shows what it showed: its frames
// (those of its headers too), fields that show its own properties and fixed dates. Reports keep
// their groups' names in fields of custom properties, one puts a frame in its first page's header,
// the fax has a fixed date.
TEST_F(AppendOfficeTest, AppendBringsFramesAndTheTextOfTheDocumentsOwnFields) {
    WriteFile(folder / "framed.fodt", kFramedFodt);
    platform::textcontrol::TXTextControl oracle;
    const std::vector<testsupport::TemplateDocument> templates = {{"report-07", "wizard/report/stl-07.ott"},
                                                                  {"groups", "wizard/report/cnt-01.ott"},
                                                                  {"fax", "wizard/fax/pri-bottle_f.ott"}};
    const std::vector<testsupport::TemplateDocument> framesAtATitle = {{"report-03", "wizard/report/stl-03.ott"},
                                                                       {"report-05", "wizard/report/stl-05.ott"}};
    for (const auto& format : testsupport::kTemplateFormats) {
        std::vector<std::string> inputs;
        for (const auto& document : templates)
            inputs.push_back(testsupport::MakeFromTemplate(oracle, folder.path(), document, format));
        // Read from RTF, these reports anchor their header's frame at the character of its title
        // field.
        if (format.format == 5) {
            for (const auto& document : framesAtATitle)
                inputs.push_back(testsupport::MakeFromTemplate(oracle, folder.path(), document, format));
        }
        inputs.push_back(folder / (std::string("framed.") + format.extension));
        ASSERT_FALSE(oracle.Load(folder / "framed.fodt", 0, 10));
        ASSERT_FALSE(oracle.Save(inputs.back(), 0, format.format));
        for (const auto& input : inputs) {
            SCOPED_TRACE(input);
            ASSERT_FALSE(input.empty());
            const auto text = TextLines(testsupport::ExportedText(oracle, input, format.format, folder.path()));
            const std::string target = folder / (std::string("appended.") + format.extension);
            fs::remove(target);
            auto item = Item(50, input, format.format, target, format.format);
            ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
            EXPECT_EQ(TextLines(testsupport::ExportedText(oracle, target, format.format, folder.path())), text);
        }
    }
}

// A web page appended onto a new web page starts it: no empty paragraph and no page break before
// it unless asked for.
TEST_F(AppendOfficeTest, AWebPageAppendedOntoANewOneStartsItWithoutABreak) {
    platform::textcontrol::TXTextControl oracle;
    const std::string input =
        testsupport::MakeFromTemplate(oracle, folder.path(), {"agenda", "wizard/agenda/aw-1simple.ott"}, {4, "html"});
    ASSERT_FALSE(input.empty());
    const auto pages = PagesOf(input, 4);
    const std::string target = folder / "all.html";
    auto item = Item(50, input, 4, target, 4);
    ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
    EXPECT_EQ(Occurrences(testsupport::ReadFile(target), "page-break-before"), 0u);
    EXPECT_EQ(TextOf(target, 4).substr(0, 20), TextOf(input, 4).substr(0, 20));
    const auto lines = [](const std::vector<std::string>& pages) {
        std::string text;
        for (const auto& page : pages) text += page + "\n";
        return TextLines(text);
    };
    const auto appended = PagesOf(target, 4);
    EXPECT_FALSE(appended.empty() || appended.front().empty());

    EXPECT_EQ(lines(appended), lines(pages));
}

// Template documents appended one after another with "Add a Page Break": each later one starts a
// page of its own, and nothing but the break comes between them, in every output format.
TEST_F(AppendOfficeTest, APageBreakAloneGoesBeforeEachAppendedTemplateDocument) {
    platform::textcontrol::TXTextControl oracle;
    const auto& documents = testsupport::TemplateDocuments();
    std::vector<std::string> inputs;
    for (const auto& document : documents)
        inputs.push_back(
            testsupport::MakeFromTemplate(oracle, folder.path(), document, testsupport::kTemplateFormats[0]));
    workbench.session.cbAddPageBrake = 1;
    const testsupport::DocumentFormat outputs[] = {{13, "docx"}, {9, "doc"}, {5, "rtf"}, {4, "html"}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.extension);
        const std::string target = folder / (std::string("all.") + output.extension);
        for (const auto& input : inputs) {
            auto item = Item(50, input, 13, target, output.format);
            ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        }
        const auto pages = PagesOf(target, output.format);
        for (const auto& page : pages) EXPECT_NE(TextLines(page), std::vector<std::string>{"X"});
        // The office reads a web page's breaks only outside lists, where the resume starts.
        if (output.format == 4) {
            EXPECT_EQ(Occurrences(testsupport::ReadFile(target), "page-break-before: always"), 2u);
            continue;
        }
        // The first line of each document after the first: "Sender's name" of the letter's
        // frame, "Your Name" of the resume.
        for (const char* start : {"Sender's name", "Your Name"}) {
            EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                                    [&](const std::string& page) {
                                        const auto lines = TextLines(page);
                                        return !lines.empty() && lines.front().rfind(start, 0) == 0;
                                    }),
                      1)
                << start;
        }
    }
}

// A template document appended onto a new output takes as many pages as its own conversion into the
// output's format. A Word document's paragraphs meet with the larger of their spacings, where the
// office's own documents add them up: in a new output of the office's settings the office's letter
// grew by two lines, and its last line stood alone on a second page of an RTF output.
TEST_F(AppendOfficeTest, ATemplateDocumentAppendedOntoANewOutputTakesThePagesOfItsConversion) {
    platform::textcontrol::TXTextControl oracle;
    struct Row {
        testsupport::TemplateDocument document;
        testsupport::DocumentFormat input;
        testsupport::DocumentFormat output;
    };
    const Row rows[] = {
        {{"office-letter", "wizard/letter/off-modern_l.ott"}, {13, "docx"}, {5, "rtf"}},
        {{"office-letter", "wizard/letter/off-modern_l.ott"}, {13, "docx"}, {13, "docx"}},
        {{"business-letter", "wizard/letter/bus-modern_l.ott"}, {13, "docx"}, {5, "rtf"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.document.name) + "." + row.input.extension + " onto a new " +
                     row.output.extension);
        const std::string input = testsupport::MakeFromTemplate(oracle, folder.path(), row.document, row.input);
        ASSERT_FALSE(input.empty());
        const std::string converted = folder / (std::string("converted.") + row.output.extension);
        ASSERT_FALSE(oracle.Load(input, 0, row.input.format));
        ASSERT_FALSE(oracle.Save(converted, 0, row.output.format));
        const std::string target = folder / (std::string("appended.") + row.output.extension);
        fs::remove(target);
        auto item = Item(50, input, row.input.format, target, row.output.format);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        const auto pages = PagesOf(target, row.output.format);
        EXPECT_EQ(pages.size(), PagesOf(converted, row.output.format).size());
        for (const auto& page : pages) EXPECT_FALSE(TextLines(page).empty());
    }
}

// A text appended onto a document goes in as the document's paragraphs, whichever type the row
// gives the target (typing a ".txt" input makes both "[1] Text"): the target stays a document of its
// format, its own text first and then the text's lines. A new target named as a document is made
// one. A target whose bytes claim a document the office cannot read fails the row and stays as it was.
TEST_F(AppendOfficeTest, ATextAppendedOntoADocumentGoesIntoIt) {
    platform::textcontrol::TXTextControl oracle;
    WriteFile(folder / "notes.txt", "My notes\r\nJ\xC3\xB6rg's second line\r\n");
    const std::vector<std::string> notes = {"My notes", "J\xC3\xB6rg's second line"};
    const testsupport::DocumentFormat docx{13, "docx"};
    const testsupport::DocumentFormat rtf{5, "rtf"};
    const std::string cvDocx =
        testsupport::MakeFromTemplate(oracle, folder.path(), testsupport::TemplateDocuments()[0], docx);
    const std::string cvRtf =
        testsupport::MakeFromTemplate(oracle, folder.path(), testsupport::TemplateDocuments()[0], rtf);
    ASSERT_FALSE(cvDocx.empty() || cvRtf.empty());
    struct Row {
        const char* what;
        std::string target;
        testsupport::DocumentFormat format;
        std::int32_t targetType;
    };
    const Row rows[] = {
        {"onto a DOCX, as typing makes the row", cvDocx, docx, 1},
        {"onto the same DOCX, the row giving its type", cvDocx, docx, 13},
        {"onto an RTF", cvRtf, rtf, 1},
        {"onto a new DOCX", folder / "new.docx", docx, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> expected;
        if (fs::exists(row.target))
            expected = TextLines(testsupport::ExportedText(oracle, row.target, row.format.format, folder.path()));
        ASSERT_TRUE(fs::exists(row.target) == !expected.empty());
        expected.insert(expected.end(), notes.begin(), notes.end());
        auto item = Item(50, folder / "notes.txt", 1, row.target, row.targetType);
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;
        const std::string bytes = testsupport::ReadFile(row.target);
        if (row.format.format == 13) {
            EXPECT_TRUE(bytes.starts_with("PK\x03\x04"));
        } else {
            EXPECT_TRUE(bytes.starts_with("{\\rtf"));
            EXPECT_EQ(bytes.substr(bytes.find_last_not_of("\r\n\0")), "}");
        }
        EXPECT_EQ(TextLines(testsupport::ExportedText(oracle, row.target, row.format.format, folder.path())), expected);
    }

    const std::string archive = std::string("PK\x03\x04", 4) + std::string(300, 'x');
    WriteFile(folder / "archive.docx", archive);
    auto item = Item(50, folder / "notes.txt", 1, folder / "archive.docx", 1);
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -2);
    EXPECT_EQ(testsupport::ReadFile(folder / "archive.docx"), archive);
}

// The references of a web page a special process writes lead from the output's folder where the
// input's led: every <img src> to a picture, the one the input linked (relative as it was, with
// its query and fragment) or the one the office wrote for a picture the document held (beside the
// output, named after it), and every link to the file it named, with its query and fragment. None
// names the office's folder, and nothing stays there or beside the output but the output and its
// pictures.
TEST_F(SpecialProcessesOfficeTest, AWebPageWrittenBySpecialProcessesKeepsItsPicturesAndLinks) {
    platform::textcontrol::TXTextControl oracle;
    const std::string page =
        "<html><head><link rel=\"stylesheet\" href=\"site.css\"></head><body><p>Dear Zanzibar</p><p></p><p></p>"
        "<img src=\"picture.bmp?v=2#f\" width=\"60\" height=\"40\"><p>See <a href=\"other.html\">other</a>, "
        "<a href=\"sub/next.html?x=1#part\">next</a>, <a href=\"../up.html\">up</a>, <a href=\"#top\">top</a>, "
        "<a href=\"http://example.com/a?b#c\">web</a></p><p>Regards</p></body></html>";
    WriteFile(folder / "site.css", "p { color: #112233 }");
    // A document holding a picture of its own.
    WriteFile(folder / "held.rtf", Rtf("Held picture\\par {\\pict\\pngblip\\picw2\\pich2\\picwgoal600\\pichgoal400 " +
                                       std::string("89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a"
                                                   "730000000f49444154789c636068f80f42100a0025f605fda0729fcb000000"
                                                   "0049454e44ae426082") +
                                       "}\\par"));
    ASSERT_FALSE(oracle.Load(folder / "held.rtf", 0, 5));
    ASSERT_FALSE(oracle.Save(folder / "held.doc", 0, 9));
    oracle.ResetContents();
    struct Case {
        const char* name;
        std::int32_t process;
        const char* input;
        std::int32_t inputType;
        const char* target;
        const char* up;  // from the output's folder to the input's
        std::size_t pictures;
    };
    const Case cases[] = {
        {"search and replace in place", 56, "page.html", 4, "page.html", "", 1},
        {"search and replace into another folder", 56, "page.html", 4, "out/page.html", "../", 1},
        {"remove empty lines into another folder", 55, "page.html", 4, "out/clean.html", "../", 1},
        {"a DOC appended onto a web page", 50, "held.doc", 9, "all.html", "", 2},
    };
    const std::string exchange = workbench.textControls.Office().ExchangeFolder();
    const auto references = [](const std::string& html, const char* element, const char* attribute) {
        const std::regex reference(std::string("<") + element + "[^>]*\\s" + attribute + "=\"([^\"]*)\"",
                                   std::regex::icase);
        std::vector<std::string> found;
        for (auto at = std::sregex_iterator(html.begin(), html.end(), reference); at != std::sregex_iterator(); ++at)
            found.push_back((*at)[1]);
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "picture.bmp", testsupport::SolidBmp(30, 20));
        WriteFile(folder / "page.html", page);
        WriteFile(folder / "all.html", page);
        fs::remove_all(folder / "out");
        fs::create_directories(folder / "out");
        auto item = Item(c.process, folder / c.input, c.inputType, folder / c.target, 4);
        item.sFindString = "Zanzibar";
        item.sReplaceString = "Wexford";
        ASSERT_EQ(PerformSpecializedItem(workbench.session, item), 0) << item.sErr;

        const fs::path target = folder / c.target;
        const std::string html = testsupport::ReadFile(target);
        const std::string up = c.up;
        EXPECT_EQ(html.find(".loomfold"), std::string::npos) << html;
        const std::vector<std::string> links = {up + "other.html", up + "sub/next.html?x=1#part", up + "../up.html",
                                                "#top", "http://example.com/a?b#c"};
        EXPECT_EQ(references(html, "a", "href"), links) << html;
        const std::vector<std::string> pictures = references(html, "img", "src");
        ASSERT_EQ(pictures.size(), c.pictures) << html;
        EXPECT_EQ(pictures.front(), up + "picture.bmp?v=2#f");
        for (const std::string& picture : pictures) {
            const std::string path = picture.substr(0, picture.find_first_of("?#"));
            EXPECT_TRUE(path.find(':') == std::string::npos && !path.starts_with("/")) << picture;
            EXPECT_TRUE(fs::is_regular_file(target.parent_path() / path)) << picture;
        }
        // Beside the output: the inputs, the output and the pictures named after it.
        for (const std::string& name : testsupport::FolderNames(target.parent_path().string())) {
            EXPECT_TRUE(name == "out" || name == "picture.bmp" || name == "site.css" || name.ends_with(".html") ||
                        name.starts_with("held.") || name.starts_with(target.stem().string() + "_html_"))
                << name;
        }
        EXPECT_TRUE(testsupport::FolderNames(exchange).empty()) << exchange;
    }
}

}  // namespace
}  // namespace engine

/*
 * Checks the rules of word_facts without an office. Most tests walk a table of inputs and expected
 * answers, and SCOPED_TRACE names the case that failed. The PDF test writes real files into a
 * temporary folder.
 */
#include "wordctl/word_facts.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace wd = wordctl::detail;

namespace {

TEST(WordFacts, BuildNumberIsTheLastPartOfTheBuildText) {
    const struct {
        const char* text;
        std::int32_t build;
    } cases[] = {
        {"16.0.4266.1001", 1001}, {"16,0,4266,1001", 1001}, {"16.0.7.4.7.2", 2}, {"1001", 0}, {"16.0.", 0},
        {"16.0.12a", 0},          {"16.0.99999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wd::BuildNumberOfBuildText(c.text), c.build);
    }
}

TEST(WordFacts, VersionReadingsOfEightyAndAboveCountInTenths) {
    EXPECT_EQ(wd::VersionOfReading(16), 16);
    EXPECT_EQ(wd::VersionOfReading(160), 16);
    // 80 is the first reading taken in tenths; 79 is still a whole version.
    EXPECT_EQ(wd::VersionOfReading(80), 8);
    EXPECT_EQ(wd::VersionOfReading(79), 79);
}

TEST(WordFacts, OnlyHttpAndHttpsAreWebAddresses) {
    EXPECT_TRUE(wd::IsWebAddress("http://example.org/a.docx"));
    EXPECT_TRUE(wd::IsWebAddress("HTTPS://example.org/a.docx"));
    for (const char* local : {"/home/ann/httpdocs/a.docx", "macro:///Standard.Module1.Main", "vnd.sun.star.script:x",
                              "private:factory/swriter", "file:///etc/passwd", "httpx://a", ""}) {
        SCOPED_TRACE(local);
        EXPECT_FALSE(wd::IsWebAddress(local));
    }
}

TEST(WordFacts, SaveFormatsMapToOfficeFilters) {
    const struct {
        std::int32_t format;
        const char* filter;
    } cases[] = {
        {17, "writer_pdf_Export"}, {0, "MS Word 97"},
        {6, "Rich Text Format"},   {2, "Text (encoded)"},
        {3, "Text (encoded)"},     {4, "Text (encoded)"},
        {5, "Text (encoded)"},     {7, "Text (encoded)"},
        {8, "HTML (StarWriter)"},  {10, "HTML (StarWriter)"},
        {12, "MS Word 2007 XML"},  {13, "MS Word 2007 XML"},
        {16, "MS Word 2007 XML"},  {24, "Office Open XML Text"},
        {23, "writer8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto filter = wd::SaveFilterOfFormat(c.format);
        ASSERT_TRUE(filter);
        EXPECT_STREQ(filter->filterName, c.filter);
    }
    // Format 7 is the one text format written as UTF-16; formats 2 and 3 use UTF-8 with the same
    // filter name.
    EXPECT_STREQ(wd::SaveFilterOfFormat(7)->filterOptions, "UNICODE,CRLF");
    // Numbers between and past the mapped ones, and a negative one, must have no filter.
    for (const std::int32_t none : {1, 9, 11, 14, 15, 18, 19, 20, 21, 22, 25, -1}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(wd::SaveFilterOfFormat(none));
    }
}

TEST(WordFacts, StructuredDocumentsAreKnownByTheirExtensionAndTextByItsFilter) {
    const struct {
        const char* path;
        bool structured;
    } cases[] = {
        {"/a/report.docx", true}, {"/a/REPORT.DOC", true}, {"x.rtf", true},  {"x.Odt", true},
        {"x.dotm", true},         {"x.txt", false},        {"x.htm", false}, {"/a.doc/readme", false},
        {"noextension", false},   {"x.docx.txt", false},   {"x.pdf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wordctl::detail::DeclaresStructuredDocument(c.path), c.structured);
    }
    EXPECT_TRUE(wordctl::detail::IsPlainTextFilter("Text"));
    EXPECT_TRUE(wordctl::detail::IsPlainTextFilter("Text (encoded)"));
    EXPECT_FALSE(wordctl::detail::IsPlainTextFilter("MS Word 97"));
    EXPECT_FALSE(wordctl::detail::IsPlainTextFilter("Rich Text Format"));
}

TEST(WordFacts, OnlyAWholePdfPassesAsOne) {
    testsupport::TempFolder folder;
    const std::string whole = "%PDF-1.7\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
    testsupport::WriteFile(folder / "whole.pdf", whole);
    // Dropping the last 8 bytes removes the closing "%%EOF" line.
    testsupport::WriteFile(folder / "cut.pdf", whole.substr(0, whole.size() - 8));
    testsupport::WriteFile(folder / "empty.pdf", "");
    // It carries the marker but not the "%PDF-" start, so it fails.
    testsupport::WriteFile(folder / "text.pdf", "just text %%EOF");
    EXPECT_TRUE(wd::LooksLikeWholePdf(folder / "whole.pdf"));
    EXPECT_FALSE(wd::LooksLikeWholePdf(folder / "cut.pdf"));
    EXPECT_FALSE(wd::LooksLikeWholePdf(folder / "empty.pdf"));
    EXPECT_FALSE(wd::LooksLikeWholePdf(folder / "text.pdf"));
    EXPECT_FALSE(wd::LooksLikeWholePdf(folder / "missing.pdf"));
}

}  // namespace

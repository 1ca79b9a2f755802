/*
 * Tests the format helpers through their public functions: which numbers load and save, which
 * leading bytes fit a format, how permission bits become export choices, and how style sheets and
 * line ends are extracted.
 */
#include "platform/textcontrol/formats.h"

#include <gtest/gtest.h>

namespace d = platform::textcontrol::detail;

namespace {

TEST(TextControlFormats, EveryFormatNumberHasItsFilterAndLoadOrSaveOnlyFormatsAreRefused) {
    for (int format : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}) {
        EXPECT_TRUE(d::LoadFilter(format).has_value()) << format;
        EXPECT_TRUE(d::SaveFilter(format).has_value()) << format;
    }
    // 11, 12 and 14 have no load filter; 12 and 14 still save, as the following lines check.
    for (int format : {0, 11, 12, 14, 15, -1}) EXPECT_FALSE(d::LoadFilter(format).has_value()) << format;
    EXPECT_TRUE(d::SaveFilter(12)->pdf);
    EXPECT_TRUE(d::SaveFilter(14)->pdfA);
    EXPECT_FALSE(d::SaveFilter(12)->pdfA);
    EXPECT_TRUE(d::SaveFilter(6)->unicode);
    EXPECT_STREQ(d::SaveFilter(9)->filterName, "MS Word 97");
}

TEST(TextControlFormats, BinaryFormatsNeedTheirSignature) {
    const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest", 13);
    const std::string zip("PK\x03\x04 rest", 9);
    struct Case {
        int format;
        std::string head;
        bool fits;
    };
    // Format 4 accepts the ole head because unchecked formats take any bytes, while 13 refuses it
    // for lacking the ZIP signature. An empty head fails format 9's signature check.
    const Case cases[] = {{9, ole, true},
                          {9, "{\\rtf1 x}", false},
                          {9, "", false},
                          {13, zip, true},
                          {13, ole, false},
                          {5, "{\\rtf1 x}", true},
                          {5, "\xEF\xBB\xBF\r\n{\\rtf1", true},
                          {5, "hello", false},
                          {1, "", true},
                          {4, ole, true}};
    for (const auto& c : cases) EXPECT_EQ(d::BytesFitFormat(c.format, c.head), c.fits) << c.format << " " << c.head;
}

TEST(TextControlFormats, PermissionBitsBecomeThePdfExportChoices) {
    struct Case {
        int bits, printing, changes;
        bool copying, accessibility;
    };
    // Traced: 64+128 gives printing 2 because 64 is tested first. 41+64 gives changes 4 with
    // copying and accessibility false, since bits 16 and 4 are clear.
    const Case cases[] = {{0, 0, 0, false, false},       {128, 1, 0, false, false}, {64 + 128, 2, 0, false, false},
                          {8, 0, 1, false, false},       {2, 0, 2, false, false},   {1 + 16, 0, 3, true, false},
                          {41 + 64, 2, 4, false, false}, {4, 0, 0, false, true}};
    for (const auto& c : cases) {
        const auto p = d::PermissionsFromBits(c.bits);
        EXPECT_EQ(p.printing, c.printing) << c.bits;
        EXPECT_EQ(p.changes, c.changes) << c.bits;
        EXPECT_EQ(p.copying, c.copying) << c.bits;
        EXPECT_EQ(p.accessibility, c.accessibility) << c.bits;
    }
}

TEST(TextControlFormats, StyleSheetAndLineEnds) {
    // Upper-case STYLE is still found, and the comment markers and surrounding blanks are stripped
    // before CR LF is appended.
    EXPECT_EQ(
        d::StyleSheetOfHtml("<html><head><STYLE type=\"text/css\"><!-- p { color: red } --></STYLE></head></html>"),
        "p { color: red }\r\n");
    EXPECT_EQ(d::StyleSheetOfHtml("<html><body>none</body></html>"), "");
    EXPECT_EQ(d::ToCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
}

}  // namespace

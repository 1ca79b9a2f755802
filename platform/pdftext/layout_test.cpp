#include "platform/pdftext/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/pdftext/render.h"

namespace platform::pdftext {
namespace {

// A run of ASCII glyphs drawn left to right, each half the font size wide,
// with a box from 0.8 sizes above to 0.2 below the baseline.
struct TextRun {
    std::string text;
    double x;
    double base;
    double size = 10;
    bool widthTable = true;
    bool bold = false;
};

std::vector<Glyph> glyphsOf(const std::vector<TextRun>& runs) {
    std::vector<Glyph> out;
    for (const TextRun& r : runs) {
        double x = r.x;
        for (char ch : r.text) {
            Glyph g;
            g.c = static_cast<char32_t>(ch);
            g.x0 = x;
            g.x1 = x + r.size / 2;
            g.y0 = r.base - 0.8 * r.size;
            g.y1 = r.base + 0.2 * r.size;
            g.originX = x;
            g.originY = r.base;
            g.size = r.size;
            g.widthTable = r.widthTable;
            g.bold = r.bold;
            out.push_back(g);
            x = g.x1;
        }
    }
    return out;
}

// The page's structure in one line: flows split by "||", blocks by "|",
// lines by "/", words by " "; a subscript glyph is written "_x", a
// superscript "^x".
std::string describe(const std::vector<Glyph>& glyphs, const Thresholds& t = {}) {
    const PageLayout page = layoutPage(glyphs, t);
    std::string s;
    for (const Range& flow : page.flows) {
        if (&flow != &page.flows.front()) s += "||";
        for (std::uint32_t b = flow.begin; b < flow.end; ++b) {
            if (b != flow.begin) s += "|";
            for (std::uint32_t l = page.blocks[b].begin; l < page.blocks[b].end; ++l) {
                if (l != page.blocks[b].begin) s += "/";
                for (std::uint32_t w = page.lines[l].begin; w < page.lines[l].end; ++w) {
                    if (w != page.lines[l].begin) s += " ";
                    for (std::uint32_t g = page.words[w].begin; g < page.words[w].end; ++g) {
                        if (page.glyphs[g].script == Script::Sub) s += "_";
                        if (page.glyphs[g].script == Script::Super) s += "^";
                        s += static_cast<char>(glyphs[page.glyphs[g].glyph].c);
                    }
                }
            }
        }
    }
    return s;
}

// Each row puts one arrangement just inside and just outside the default of
// one threshold (font size 10, glyphs 5 wide, "ab" ends at x 10).
struct ThresholdCase {
    const char* threshold;
    std::function<std::vector<TextRun>(double)> arrange;
    double inside, outside;
    const char* whenInside;
    const char* whenOutside;
};

const ThresholdCase kThresholdCases[] = {
    {"wordMinSpaceWidth",
     [](double gap) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 10 + gap, 100}};
     },
     1.4, 1.6, "abcd", "ab cd"},
    {"wordMaxSpaceWidth",
     [](double gap) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 10 + gap, 100}};
     },
     19.9, 20.1, "ab cd", "ab||cd"},
    {"wordDefMinSpaceWidth",
     [](double gap) {
         return std::vector<TextRun>{{"ab", 0, 100, 10, false}, {"cd", 10 + gap, 100, 10, false}};
     },
     0.85, 0.95, "abcd", "ab cd"},
    {"wordDefMaxSpaceWidth",
     [](double gap) {
         return std::vector<TextRun>{{"ab", 0, 100, 10, false}, {"cd", 10 + gap, 100, 10, false}};
     },
     14.9, 15.1, "ab cd", "ab||cd"},
    {"dupMaxDeltaY",
     [](double dy) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"ab", 0, 100 + dy}};
     },
     3.9, 4.1, "ab", "ab||ab"},
    {"dupMaxDeltaX",
     [](double dx) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"ab", dx, 100}};
     },
     0.0, 0.1, "ab", "ab||ab"},
    // The first line's box ends at 102; the second's starts 8 above its baseline.
    {"lineOverlapSlack",
     [](double overlap) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 0, 110 - overlap}};
     },
     2.9, 3.1, "ab/cd", "ab|cd"},
    {"lineMaxBaselineDelta",
     [](double dy) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 13, 100 + dy}};
     },
     0.99, 1.01, "ab cd", "ab||cd"},
    {"lineMaxFontSizeRatio",
     [](double size) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 13, 100, size}};
     },
     13.9, 14.1, "ab cd", "ab||cd"},
    {"lineMinDeltaX",
     [](double gap) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 10 + gap, 100}};
     },
     -4.9, -5.1, "abcd", "ab||cd"},
    // A size-6 script right after "H": its box overlaps the base line by
    // 1.8 (0.3 of its height) when its baseline is at 105, or at 92.6.
    {"lineMinSubscriptOverlap",
     [](double base) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5, base, 6}};
     },
     104.9, 105.1, "H_2", "H||2"},
    {"lineMinSuperscriptOverlap",
     [](double base) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5, base, 6}};
     },
     92.7, 92.5, "H^2", "H||2"},
    {"lineMinSubscriptFontSizeRatio",
     [](double size) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5, 101.5, size}};
     },
     4.1, 3.9, "H_2", "H||2"},
    {"lineMinSuperscriptFontSizeRatio",
     [](double size) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5, 97, size}};
     },
     4.1, 3.9, "H^2", "H||2"},
    {"lineMaxSubscriptFontSizeRatio",
     [](double size) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5, 101.5, size}};
     },
     10.09, 10.11, "H_2", "H||2"},
    {"lineMaxSuperscriptFontSizeRatio",
     [](double size) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5, 97, size}};
     },
     10.09, 10.11, "H^2", "H||2"},
    {"lineMaxSubscriptDeltaX",
     [](double gap) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5 + gap, 103, 6}};
     },
     1.9, 2.1, "H _2", "H||2"},
    {"lineMaxSuperscriptDeltaX",
     [](double gap) {
         return std::vector<TextRun>{{"H", 0, 100}, {"2", 5 + gap, 96, 6}};
     },
     1.9, 2.1, "H ^2", "H||2"},
    {"blkMaxSpacing",
     [](double dy) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 0, 100 + dy}};
     },
     19.9, 20.1, "ab/cd", "ab||cd"},
    {"blkMaxFontSizeRatio",
     [](double size) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 0, 115, size}};
     },
     12.9, 13.1, "ab/cd", "ab|cd"},
    // Lines overlapping by more than lineOverlapSlack make two blocks; the
    // second still follows the first down its flow up to blkOverlapSlack.
    {"blkOverlapSlack",
     [](double overlap) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 0, 110 - overlap}};
     },
     4.9, 5.1, "ab|cd", "ab||cd"},
    // Size 14 below size 10: two blocks; gaps are judged at size 14.
    {"flowMaxDeltaY",
     [](double gap) {
         return std::vector<TextRun>{{"ab", 0, 100}, {"cd", 0, 102 + gap + 11.2, 14}};
     },
     13.9, 14.1, "ab|cd", "ab||cd"},
};

TEST(LayoutThresholds, EachDecidesJustInsideAndJustOutside) {
    for (const ThresholdCase& c : kThresholdCases) {
        SCOPED_TRACE(c.threshold);
        EXPECT_EQ(describe(glyphsOf(c.arrange(c.inside))), c.whenInside);
        EXPECT_EQ(describe(glyphsOf(c.arrange(c.outside))), c.whenOutside);
    }
}

TEST(LayoutThresholds, ChangingAThresholdMovesItsDecision) {
    const auto glyphs = glyphsOf({{"ab", 0, 100}, {"cd", 13, 100}});
    Thresholds t;
    EXPECT_EQ(describe(glyphs, t), "ab cd");
    t.wordMinSpaceWidth = 0.31;
    EXPECT_EQ(describe(glyphs, t), "abcd");
    t.wordMaxSpaceWidth = 0.29;
    t.wordMinSpaceWidth = 0.1;
    EXPECT_EQ(describe(glyphs, t), "ab||cd");
}

TEST(LayoutOrder, ColumnsAreReadOneAfterTheOtherBetweenFullWidthText) {
    // A heading, two columns of single-spaced running text 12 apart (narrower
    // than the widest word space), a full-width footer, and a page number
    // centred in the gutter.
    const char* const left[] = {"aa bb cc dd", "ee ff gg hh", "ii jj kk ll", "mm"};
    const char* const right[] = {"nn oo pp qq", "rr ss tt uu", "vv ww xx yy", "zz"};
    std::vector<TextRun> runs{{"heading", 0, 50}};
    for (int row = 0; row < 4; ++row) {
        const double base = 100 + 12 * row;
        runs.push_back({left[row], 0, base});
        runs.push_back({right[row], 67, base});
    }
    runs.push_back({"footer across both columns", 0, 300});
    runs.push_back({"7", 59, 330});
    EXPECT_EQ(describe(glyphsOf(runs)),
              "heading||aa bb cc dd/ee ff gg hh/ii jj kk ll/mm||nn oo pp qq/rr ss tt uu/vv ww xx yy/zz||"
              "footer across both columns||7");

    // Columns out of step: a one-line paragraph and its spacing in the left column, running text
    // in the right one. Only the first row has lines of both; the gutter shows in the rows of
    // either column below it.
    std::vector<TextRun> outOfStep{{"heading", 0, 50}, {"aa bb cc dd", 0, 100}};
    const char* const running[] = {"nn oo pp qq", "rr ss tt uu", "vv ww xx yy", "ab cd ef gh", "zz"};
    for (int row = 0; row < 5; ++row) outOfStep.push_back({running[row], 67, 100.0 + 12 * row});
    for (int row = 0; row < 3; ++row) outOfStep.push_back({left[row + 1], 0, 116.0 + 12 * row});
    EXPECT_EQ(describe(glyphsOf(outOfStep)),
              "heading||aa bb cc dd/ee ff gg hh/ii jj kk ll/mm||nn oo pp qq/rr ss tt uu/vv ww xx yy/ab cd ef gh/zz");

    // Cells of one word on those rows are a single-spaced table: read row by row.
    std::vector<TextRun> table{{"heading", 0, 50}};
    for (int row = 0; row < 4; ++row) {
        const double base = 100 + 12 * row;
        table.push_back({"left" + std::to_string(row), 0, base});
        table.push_back({"right" + std::to_string(row), 37, base});
    }
    EXPECT_EQ(describe(glyphsOf(table)), "heading||left0|right0|left1|right1|left2|right2|left3|right3");
}

TEST(LayoutOrder, BorderlessTableIsReadRowByRowButTextColumnsColumnByColumn) {
    // Both arrangements line up on the same rows, 1.6 sizes apart. Table cells
    // end wherever their text does; each line of the columns of running text
    // ends because the next line's first word would not have fitted.
    std::vector<TextRun> table{{"table of results", 0, 84}};
    const char* const cells[3][3] = {{"a1", "b one", "c1"}, {"a two", "b2", "c2"}, {"a3", "b3", "c three"}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) table.push_back({cells[row][col], 70.0 * col, 100.0 + 16 * row});
    table.push_back({"after the table, under all its columns", 0, 200});
    EXPECT_EQ(describe(glyphsOf(table)),
              "table of results||a1|b one|c1|a two|b2|c2|a3|b3|c three||after the table, under all its columns");

    const char* const left[] = {"aa bb cc dd", "ee ff gg hh", "ii jj kk ll", "mm"};
    const char* const right[] = {"nn oo pp qq", "rr ss tt uu", "vv ww xx yy", "zz"};
    std::vector<TextRun> columns;
    for (int row = 0; row < 4; ++row) {
        columns.push_back({left[row], 0, 100.0 + 16 * row});
        columns.push_back({right[row], 80, 100.0 + 16 * row});
    }
    EXPECT_EQ(describe(glyphsOf(columns)),
              "aa bb cc dd/ee ff gg hh/ii jj kk ll/mm||nn oo pp qq/rr ss tt uu/vv ww xx yy/zz");

    // Two aligned rows are no table yet.
    table.erase(table.begin() + 7, table.begin() + 10);
    EXPECT_EQ(describe(glyphsOf(table)),
              "table of results/a1/a two||b one/b2||c1/c2||after the table, under all its columns");
}

TEST(LayoutOrder, ARowStaysARowWhenOneOfItsCellsWraps) {
    // Labels beside their descriptions, as a CV sets them: a description of running text wraps onto
    // lines of its own, an address onto a second line; the labels line up with each first line.
    const struct {
        const char* name;
        std::vector<TextRun> runs;
        const char* expected;
    } cases[] = {
        {"two rows, the first wrapping",
         {{"Experience", 0, 84},
          {"2008 - now", 0, 100},
          {"aa bb cc dd ee ff gg hh", 70, 100},
          {"ii jj kk", 70, 112},
          {"2004 - 2006", 0, 124},
          {"ll mm nn oo pp qq rr ss", 70, 124},
          {"tt uu vv ww xx yy zz aa", 70, 136},
          {"end.", 70, 148}},
         "Experience||2008 - now|aa bb cc dd ee ff gg hh/ii jj kk|2004 - 2006|"
         "ll mm nn oo pp qq rr ss/tt uu vv ww xx yy zz aa/end."},
        {"an address on two lines",
         {{"Name", 0, 100},
          {"Joe", 70, 100},
          {"Address", 0, 112},
          {"42 Main Street", 70, 112},
          {"258348 Anytown", 70, 124},
          {"Phone", 0, 136},
          {"3208", 70, 136}},
         "Name|Joe|Address|42 Main Street/258348 Anytown|Phone|3208"},
        // Lines of both columns between two aligned rows: text columns out of step, not a wrap.
        {"columns out of step",
         {{"aa bb", 0, 100},
          {"cc dd", 70, 100},
          {"ee ff", 70, 109},
          {"gg hh", 0, 115},
          {"ii jj", 0, 124},
          {"kk ll", 70, 124}},
         "aa bb/gg hh/ii jj||cc dd/ee ff/kk ll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(glyphsOf(c.runs)), c.expected);
    }
}

TEST(LayoutOrder, DrawingOrderDoesNotMatter) {
    auto forward = glyphsOf({{"one", 0, 100}, {"two", 20, 100}, {"next", 0, 112}});
    auto backward = forward;
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(describe(forward), "one two/next");
    EXPECT_EQ(describe(backward), "one two/next");
}

TEST(LayoutOrder, AGlyphBoxReachingIntoTheNextLineLeavesTwoLines) {
    // A symbol font gives its glyphs the font's whole descent, here almost a font size: the
    // asterisk's box reaches over the baseline of the listing's next line, 1.19 sizes down, whose
    // first glyph stands right after "a*" as a subscript would.
    for (const double reach : {9.55, -9.0}) {
        SCOPED_TRACE(reach);
        auto glyphs = glyphsOf({{"xy", 10, 100}, {"a* cd", 0, 111.9}, {"uv", 10, 123.8}});
        for (Glyph& g : glyphs) {
            if (g.c != U'*') continue;
            // Down into the line below, or up into the line above.
            if (reach > 0) g.y1 = g.originY + reach;
            if (reach < 0) g.y0 = g.originY - 7.8 + reach;
        }
        EXPECT_EQ(describe(glyphs), "xy/a* cd/uv");
    }
}

TEST(LayoutOrder, RotatedTextIsReadAlongItsDirection) {
    // "up" written bottom to top: direction (0, -1) on the page.
    std::vector<Glyph> glyphs;
    double y = 200;
    for (char ch : std::string("up")) {
        Glyph g;
        g.c = static_cast<char32_t>(ch);
        g.x0 = 92;
        g.x1 = 102;
        g.y0 = y - 5;
        g.y1 = y;
        g.originX = 100;
        g.originY = y;
        g.dirX = 0;
        g.dirY = -1;
        g.size = 10;
        glyphs.push_back(g);
        y -= 5;
    }
    EXPECT_EQ(describe(glyphs), "up");
}

TEST(LayoutRobustness, HostileGlyphsAndThresholdsNeitherCrashNorStall) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Glyph> glyphs = glyphsOf({{"keep", 0, 100}});
    Glyph bad = glyphs.front();
    for (double v : {nan, inf, 1e300}) {
        Glyph g = bad;
        g.x0 = v;
        glyphs.push_back(g);
        g = bad;
        g.originY = v;
        glyphs.push_back(g);
    }
    Glyph huge = bad;
    huge.size = 1e300;
    glyphs.push_back(huge);
    Glyph flat = bad;  // no size and no height: nothing to measure it by
    flat.size = 0;
    flat.y1 = flat.y0;
    glyphs.push_back(flat);
    EXPECT_EQ(describe(glyphs), "keep");

    // Many glyphs on one spot and in one row: the neighbour searches are capped.
    std::vector<Glyph> crowd;
    for (int i = 0; i < 20000; ++i) {
        auto g = glyphsOf({{"x", (i % 2) ? 0.0 : i * 0.01, 100 + (i % 3) * 0.001}});
        crowd.push_back(g.front());
    }
    for (double v : {nan, inf, -inf, 0.0, -1.0, 1e308}) {
        SCOPED_TRACE(v);
        Thresholds t;
#define LOOMFOLD_PDFTEXT_SET(name, value) t.name = v;
        LOOMFOLD_PDFTEXT_THRESHOLDS(LOOMFOLD_PDFTEXT_SET)
#undef LOOMFOLD_PDFTEXT_SET
        describe(glyphsOf({{"ab", 0, 100}, {"cd", 0, 110}, {"H", 50, 100}, {"2", 55, 103, 6}}), t);
        EXPECT_FALSE(layoutPage(crowd, t).flows.empty());
    }
}

TEST(Render, TextDropsControlCharactersAndHtmlEscapesAndStyles) {
    std::vector<Glyph> glyphs = glyphsOf({{"a<b", 0, 100, 10, true, true}, {"&c", 30, 100}});
    glyphs[1].c = 0x0C;  // a form feed inside a word must not fake a page break
    glyphs.push_back(glyphs.back());
    glyphs.back().c = 0xD800;  // a lone surrogate
    glyphs.back().x0 += 5;
    glyphs.back().x1 += 5;
    const PageLayout page = layoutPage(glyphs, {});
    std::string text;
    appendPageText(text, page, glyphs);
    EXPECT_EQ(text, "ab &c\xEF\xBF\xBD\n\n");
    std::string html;
    appendPageHtml(html, page, glyphs, 7);
    EXPECT_EQ(html,
              "<div class=\"page\" id=\"page7\">\n<div class=\"flow\">\n"
              "<p><b>ab </b>&amp;c\xEF\xBF\xBD</p>\n</div>\n</div>\n");
    std::string escaped;
    appendEscaped(escaped, "\"x\" & 'y' <z>\xC3\x28\x01");
    EXPECT_EQ(escaped, "&quot;x&quot; &amp; &#39;y&#39; &lt;z&gt;\xEF\xBF\xBD(");
}

}  // namespace
}  // namespace platform::pdftext

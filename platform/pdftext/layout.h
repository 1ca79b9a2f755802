// Rebuilds words, lines, blocks and flows from the glyphs of one page.
// Internal to the text-extraction library; no MuPDF types here, so the layout
// can be driven by hand-made glyph lists in tests.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::pdftext {

// X-list of the layout thresholds with their defaults. Each is measured in
// multiples of the font size unless its description in pdftext.h says otherwise.
#define LOOMFOLD_PDFTEXT_THRESHOLDS(X)       \
    X(wordMinSpaceWidth, 0.15)               \
    X(wordMaxSpaceWidth, 2.0)                \
    X(wordDefMinSpaceWidth, 0.09)            \
    X(wordDefMaxSpaceWidth, 1.5)             \
    X(dupMaxDeltaY, 0.4)                     \
    X(dupMaxDeltaX, 0.0)                     \
    X(lineOverlapSlack, 0.3)                 \
    X(lineMaxBaselineDelta, 0.1)             \
    X(lineMaxFontSizeRatio, 1.4)             \
    X(lineMinDeltaX, -0.5)                   \
    X(lineMinSubscriptOverlap, 0.3)          \
    X(lineMinSuperscriptOverlap, 0.3)        \
    X(lineMinSubscriptFontSizeRatio, 0.4)    \
    X(lineMinSuperscriptFontSizeRatio, 0.4)  \
    X(lineMaxSubscriptFontSizeRatio, 1.01)   \
    X(lineMaxSuperscriptFontSizeRatio, 1.01) \
    X(lineMaxSubscriptDeltaX, 0.2)           \
    X(lineMaxSuperscriptDeltaX, 0.2)         \
    X(blkMaxSpacing, 2.0)                    \
    X(blkMaxFontSizeRatio, 1.3)              \
    X(blkOverlapSlack, 0.5)                  \
    X(flowMaxDeltaY, 1.0)

struct Thresholds {
#define LOOMFOLD_PDFTEXT_FIELD(name, value) double name = value;
    LOOMFOLD_PDFTEXT_THRESHOLDS(LOOMFOLD_PDFTEXT_FIELD)
#undef LOOMFOLD_PDFTEXT_FIELD
};

// One glyph as the PDF drew it, in page space (y grows downwards).
struct Glyph {
    char32_t c = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box
    double originX = 0, originY = 0;        // pen position on the baseline
    double dirX = 1, dirY = 0;              // writing direction
    double size = 0;                        // font size
    bool bold = false;
    bool italic = false;
    // False for fonts whose glyph widths are not those of the font program that
    // drew them (substituted or Type 3 fonts); such gaps are judged by the
    // wordDef* thresholds.
    bool widthTable = true;
};

enum class Script : std::uint8_t { Normal, Sub, Super };

struct PlacedGlyph {
    std::uint32_t glyph;  // index into the page's glyph list
    Script script;
};

// A half-open range [begin, end) of the next finer level's list.
struct Range {
    std::uint32_t begin;
    std::uint32_t end;
};

// The page in reading order, kept in flat lists so a page costs a handful of
// allocations: each flow is a range of blocks, each block a range of lines,
// each line a range of words, each word a range of placed glyphs. A
// borderless table is one flow whose blocks are its cells, row by row.
struct PageLayout {
    std::vector<Range> flows;
    std::vector<Range> blocks;
    std::vector<Range> lines;
    std::vector<Range> words;
    std::vector<PlacedGlyph> glyphs;
};

// Never throws for odd input: glyphs with non-finite or enormous coordinates
// and glyphs without a usable size are left out; any threshold value (NaN,
// infinite, negative) only changes the decisions. Work is O(n log n) in the
// number of glyphs, with fixed caps on the few neighbour searches.
PageLayout layoutPage(const std::vector<Glyph>& glyphs, const Thresholds& t);

}  // namespace platform::pdftext

// The text layout of the PDF text extraction, fed glyph lists as a hostile PDF can draw them:
// coordinates anywhere, sizes of nothing, any writing direction, any threshold.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/pdftext/layout.h"
#include "platform/pdftext/render.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using platform::pdftext::Glyph;
using platform::pdftext::PageLayout;
using platform::pdftext::Range;

// Mostly page-sized numbers, so the layout's decisions are reached; now and then the extremes.
double Number(FuzzedDataProvider& input, double lo, double hi) {
    switch (input.ConsumeIntegralInRange<int>(0, 15)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return input.ConsumeFloatingPoint<double>();
        case 4: return 0.0;
        default: return input.ConsumeFloatingPointInRange<double>(lo, hi);
    }
}

Glyph MakeGlyph(FuzzedDataProvider& input, const Glyph* before) {
    Glyph g;
    g.c = input.ConsumeIntegral<char32_t>();
    if (input.ConsumeBool()) g.c &= 0x7F;
    // Text runs: the next glyph usually follows the last one on its baseline.
    const double size = Number(input, 0, 72);
    const double x = before && input.ConsumeBool() ? before->x1 + input.ConsumeFloatingPointInRange<double>(-2, 20)
                                                   : Number(input, -100, 700);
    const double base = before && input.ConsumeBool() ? before->originY : Number(input, -100, 900);
    const double width = Number(input, 0, 40);
    g.x0 = x;
    g.x1 = x + width;
    g.y0 = base - 0.8 * size;
    g.y1 = base + 0.2 * size;
    g.originX = x;
    g.originY = base;
    g.size = size;
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
        g.dirX = Number(input, -1, 1);
        g.dirY = Number(input, -1, 1);
    }
    g.bold = input.ConsumeBool();
    g.italic = input.ConsumeBool();
    g.widthTable = input.ConsumeBool();
    return g;
}

// Each level is a run of ranges over the next finer level, in order, covering no element twice.
void CheckLevel(const std::vector<Range>& ranges, std::size_t finer) {
    std::uint32_t last = 0;
    for (const Range& r : ranges) {
        FUZZ_CHECK(r.begin <= r.end);
        FUZZ_CHECK(r.begin >= last);
        FUZZ_CHECK(r.end <= finer);
        last = r.end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    platform::pdftext::Thresholds t;
    if (input.ConsumeBool()) {
        double* fields[] = {
#define LOOMFOLD_PDFTEXT_FIELD(name, value) &t.name,
            LOOMFOLD_PDFTEXT_THRESHOLDS(LOOMFOLD_PDFTEXT_FIELD)
#undef LOOMFOLD_PDFTEXT_FIELD
        };
        for (int n = input.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) {
            *fields[input.ConsumeIntegralInRange<std::size_t>(0, std::size(fields) - 1)] = Number(input, -3, 5);
        }
    }
    std::vector<Glyph> glyphs;
    while (input.remaining_bytes() > 0 && glyphs.size() < 5000) {
        glyphs.push_back(MakeGlyph(input, glyphs.empty() ? nullptr : &glyphs.back()));
    }

    const PageLayout page = platform::pdftext::layoutPage(glyphs, t);
    CheckLevel(page.flows, page.blocks.size());
    CheckLevel(page.blocks, page.lines.size());
    CheckLevel(page.lines, page.words.size());
    CheckLevel(page.words, page.glyphs.size());
    std::vector<bool> placed(glyphs.size(), false);
    for (const auto& p : page.glyphs) {
        FUZZ_CHECK(p.glyph < glyphs.size());
        FUZZ_CHECK(!placed[p.glyph]);
        placed[p.glyph] = true;
    }

    std::string out;
    platform::pdftext::appendPageText(out, page, glyphs);
    platform::pdftext::appendPageHtml(out, page, glyphs, 1);
    return 0;
}

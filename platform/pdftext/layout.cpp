#include "platform/pdftext/layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

namespace platform::pdftext {
namespace {

// PDF user space rarely exceeds a few thousand units; anything beyond this is
// hostile or broken and would only poison the sorts and the arithmetic.
constexpr double kMaxCoordinate = 1e7;
// Neighbour searches look at no more than this many candidates, so a page
// built to defeat them (thousands of lines on one baseline) stays linear.
constexpr std::size_t kScanCap = 64;
// A glyph's box is the font's, not the glyph's: a symbol font may give every glyph a descent of a
// whole font size, and its asterisk or minus sign then reaches over the next line's baseline. Boxes
// are cut to what text fonts reach around their baseline, so a line is as tall as its baseline and
// font size say and lines of a listing stack as lines.
constexpr double kMaxAscent = 1.0;    // font sizes above the baseline
constexpr double kMaxDescent = 0.35;  // font sizes below the baseline
// The reading-order sort compares flows pairwise (and with a third flow);
// above this many flows a plain top-to-bottom order is used instead.
constexpr std::size_t kMaxOrderedFlows = 400;

// A glyph turned into the frame of its writing direction: text runs towards
// growing x, y grows downwards.
struct FrameGlyph {
    std::uint32_t index;
    char32_t c;
    double x0, x1, top, bot, base, size;
    bool noWidths;
    bool space;
};

struct Frag {
    // Frame glyphs [begin, end): a fragment is a run of glyphs drawn one after
    // the other, so its glyphs are neighbours in the frame's list.
    std::uint32_t begin = 0, end = 0;
    double x0 = 0, x1 = 0, top = 0, bot = 0, base = 0, size = 0;
    bool lastNoWidths = false;
    bool spaceBefore = false;
    bool spaceAfter = false;
    bool dropped = false;
    Script script = Script::Normal;
    std::uint64_t hash = 0;
    std::uint32_t order = 0;
};

struct LineBox {
    std::vector<std::uint32_t> frags;  // sorted by x0
    double x0 = 0, x1 = 0, top = 0, bot = 0, base = 0, size = 0;
    std::size_t glyphCount = 0;
    bool attached = false;    // became a sub- or superscript of another line
    bool hasScripts = false;  // received sub- or superscripts
};

struct Box {
    std::vector<std::uint32_t> items;
    double x0 = 0, x1 = 0, top = 0, bot = 0, size = 0;

    void add(std::uint32_t item, double ix0, double ix1, double itop, double ibot) {
        if (items.empty()) {
            x0 = ix0;
            x1 = ix1;
            top = itop;
            bot = ibot;
        } else {
            x0 = std::min(x0, ix0);
            x1 = std::max(x1, ix1);
            top = std::min(top, itop);
            bot = std::max(bot, ibot);
        }
        items.push_back(item);
    }
};

bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000; }

double ratio(double a, double b) { return a > b ? a / b : b / a; }

double minSpace(const Thresholds& t, bool noWidths) { return noWidths ? t.wordDefMinSpaceWidth : t.wordMinSpaceWidth; }

double maxSpace(const Thresholds& t, bool noWidths) { return noWidths ? t.wordDefMaxSpaceWidth : t.wordMaxSpaceWidth; }

bool overlapX(double a0, double a1, double b0, double b1) { return a0 < b1 && b0 < a1; }

int rotationOf(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return 0;
    const double quarter = std::atan2(dy, dx) / (M_PI / 2);
    return static_cast<int>((std::lround(quarter) % 4 + 4) % 4);
}

// Rotates a page point so that writing direction `rot` (quarter turns,
// clockwise on the page) runs towards growing x.
std::pair<double, double> toFrame(int rot, double x, double y) {
    switch (rot) {
        case 1: return {y, -x};
        case 2: return {-x, -y};
        case 3: return {-y, x};
        default: return {x, y};
    }
}

bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

std::array<std::vector<FrameGlyph>, 4> toFrames(const std::vector<Glyph>& glyphs) {
    std::array<std::vector<FrameGlyph>, 4> frames;
    frames[0].reserve(glyphs.size());  // nearly all text runs left to right
    for (std::uint32_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        if (!usable(g.x0) || !usable(g.x1) || !usable(g.y0) || !usable(g.y1) || !usable(g.originX) ||
            !usable(g.originY))
            continue;
        double size = g.size;
        if (!std::isfinite(size) || size <= 0) size = std::fabs(g.y1 - g.y0);
        if (!(size > 1e-6) || size > kMaxCoordinate) continue;
        const int rot = rotationOf(g.dirX, g.dirY);
        auto [ax, ay] = toFrame(rot, g.x0, g.y0);
        auto [bx, by] = toFrame(rot, g.x1, g.y1);
        const double base = toFrame(rot, g.originX, g.originY).second;
        const double top = std::max(std::min(ay, by), base - kMaxAscent * size);
        const double bot = std::max(top, std::min(std::max(ay, by), base + kMaxDescent * size));
        frames[rot].push_back(
            {i, g.c, std::min(ax, bx), std::max(ax, bx), top, bot, base, size, !g.widthTable, isSpace(g.c)});
    }
    return frames;
}

// Runs of glyphs drawn one after the other along one baseline with no word gap
// between them. Order of drawing is only a hint: the line stage joins
// fragments again wherever they touch.
std::vector<Frag> buildFrags(const std::vector<FrameGlyph>& gs, const Thresholds& t) {
    std::vector<Frag> frags;
    bool pendingSpace = false;
    bool open = false;
    for (std::uint32_t i = 0; i < gs.size(); ++i) {
        const FrameGlyph& g = gs[i];
        if (g.space) {
            if (open) frags.back().spaceAfter = true;
            open = false;
            pendingSpace = true;
            continue;
        }
        if (open) {
            const Frag& f = frags.back();
            const FrameGlyph& last = gs[f.end - 1];
            const double fs = std::max(last.size, g.size);
            const double gap = g.x0 - f.x1;
            open = gap < minSpace(t, last.noWidths) * fs && gap >= t.lineMinDeltaX * fs &&
                   std::fabs(g.base - f.base) <= t.lineMaxBaselineDelta * fs &&
                   ratio(last.size, g.size) <= t.lineMaxFontSizeRatio;
        }
        if (!open) {
            Frag f;
            f.x0 = g.x0;
            f.x1 = g.x1;
            f.top = g.top;
            f.bot = g.bot;
            f.base = g.base;
            f.size = g.size;
            f.spaceBefore = pendingSpace;
            f.begin = i;
            f.order = static_cast<std::uint32_t>(frags.size());
            frags.push_back(std::move(f));
            open = true;
        } else {
            Frag& f = frags.back();
            f.x0 = std::min(f.x0, g.x0);
            f.x1 = std::max(f.x1, g.x1);
            f.top = std::min(f.top, g.top);
            f.bot = std::max(f.bot, g.bot);
            f.size = std::max(f.size, g.size);
        }
        frags.back().end = i + 1;
        frags.back().lastNoWidths = g.noWidths;
        pendingSpace = false;
    }
    for (Frag& f : frags) {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t m = f.begin; m < f.end; ++m) h = (h ^ gs[m].c) * 1099511628211ull;
        f.hash = h;
    }
    return frags;
}

bool sameText(const Frag& a, const Frag& b, const std::vector<FrameGlyph>& gs) {
    if (a.end - a.begin != b.end - b.begin) return false;
    for (std::uint32_t i = 0; i < a.end - a.begin; ++i)
        if (gs[a.begin + i].c != gs[b.begin + i].c) return false;
    return true;
}

// Overprinted copies (fake bold, text drawn twice) keep only their first copy.
void dropDuplicates(std::vector<Frag>& frags, const std::vector<FrameGlyph>& gs, const Thresholds& t) {
    std::vector<std::uint32_t> idx(frags.size());
    std::iota(idx.begin(), idx.end(), 0u);
    std::sort(idx.begin(), idx.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Frag& fa = frags[a];
        const Frag& fb = frags[b];
        return std::tie(fa.hash, fa.base, fa.x0, fa.order) < std::tie(fb.hash, fb.base, fb.x0, fb.order);
    });
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < idx.size(); ++i) {
        Frag& f = frags[idx[i]];
        if (i == 0 || frags[idx[i - 1]].hash != f.hash) kept.clear();
        bool duplicate = false;
        std::size_t scanned = 0;
        for (std::size_t k = kept.size(); k-- > 0 && scanned < kScanCap; ++scanned) {
            const Frag& o = frags[kept[k]];
            const double fs = std::max(f.size, o.size);
            const double eps = 1e-6 * fs;
            if (!(f.base - o.base <= t.dupMaxDeltaY * fs + eps)) break;
            if (ratio(f.size, o.size) <= 1.01 && std::fabs(f.x0 - o.x0) <= t.dupMaxDeltaX * fs + eps &&
                sameText(f, o, gs)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            f.dropped = true;
        else
            kept.push_back(idx[i]);
    }
}

void sortByX(std::vector<std::uint32_t>& items, const std::vector<Frag>& frags) {
    std::sort(items.begin(), items.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(frags[a].x0, frags[a].order) < std::tie(frags[b].x0, frags[b].order);
    });
}

LineBox lineFrom(std::vector<std::uint32_t> members, const std::vector<Frag>& frags) {
    LineBox l;
    l.frags = std::move(members);
    const Frag& first = frags[l.frags.front()];
    l.x0 = first.x0;
    l.x1 = first.x1;
    l.top = first.top;
    l.bot = first.bot;
    l.base = first.base;
    l.size = first.size;
    for (std::uint32_t fi : l.frags) {
        const Frag& f = frags[fi];
        l.x0 = std::min(l.x0, f.x0);
        l.x1 = std::max(l.x1, f.x1);
        l.top = std::min(l.top, f.top);
        l.bot = std::max(l.bot, f.bot);
        l.size = std::max(l.size, f.size);
        l.glyphCount += f.end - f.begin;
    }
    return l;
}

// Gutters between text columns can be narrower than the widest word space
// (justified text in narrow columns), so a gap also ends the line when it is
// at least this wide and the text right of it starts at the same x in
// neighbouring rows as well: a white strip running down the page.
constexpr double kGutterMinWidth = 1.0;   // font sizes
constexpr double kGutterAlignment = 0.1;  // font sizes
constexpr double kGutterRowWindow = 3.0;  // font sizes between baselines
constexpr int kGutterSupport = 2;         // rows besides the row itself
// Rows looked at on either side, within the window: where the columns' lines are out of step (a
// paragraph's spacing in one column only), the rows of either column alternate.
constexpr std::size_t kGutterRowReach = 6;

bool startsColumnAt(const std::vector<std::uint32_t>& row, const std::vector<Frag>& frags, double x, double fs) {
    auto it = std::partition_point(row.begin(), row.end(),
                                   [&](std::uint32_t fi) { return frags[fi].x0 < x - kGutterAlignment * fs; });
    if (it == row.end() || frags[*it].x0 > x + kGutterAlignment * fs) return false;
    return it == row.begin() || frags[*(it - 1)].x1 <= x - kGutterMinWidth * fs / 2;
}

bool isGutter(const std::vector<std::vector<std::uint32_t>>& rows, std::size_t r, const std::vector<Frag>& frags,
              double gap, double x, double fs) {
    if (!(gap >= kGutterMinWidth * fs)) return false;
    const double base = frags[rows[r].front()].base;
    int support = 0;
    for (std::size_t k = r > kGutterRowReach ? r - kGutterRowReach : 0; k < rows.size() && k <= r + kGutterRowReach;
         ++k) {
        if (k == r || std::fabs(frags[rows[k].front()].base - base) > kGutterRowWindow * fs) continue;
        if (startsColumnAt(rows[k], frags, x, fs)) ++support;
    }
    return support >= kGutterSupport;
}

// Fragments sharing a baseline, split where the gap is too wide (columns,
// table cells), too far backwards, or the font size jumps.
std::vector<LineBox> buildLines(const std::vector<Frag>& frags, const Thresholds& t) {
    std::vector<std::uint32_t> idx;
    for (std::uint32_t i = 0; i < frags.size(); ++i)
        if (!frags[i].dropped) idx.push_back(i);
    std::sort(idx.begin(), idx.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(frags[a].base, frags[a].x0, frags[a].order) <
               std::tie(frags[b].base, frags[b].x0, frags[b].order);
    });
    std::vector<std::vector<std::uint32_t>> rows;
    for (std::size_t i = 0; i < idx.size();) {
        const Frag& head = frags[idx[i]];
        std::size_t j = i + 1;
        while (j < idx.size() &&
               frags[idx[j]].base - head.base <= t.lineMaxBaselineDelta * std::max(head.size, frags[idx[j]].size))
            ++j;
        rows.emplace_back(idx.begin() + static_cast<std::ptrdiff_t>(i), idx.begin() + static_cast<std::ptrdiff_t>(j));
        sortByX(rows.back(), frags);
        i = j;
    }
    std::vector<LineBox> lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::uint32_t> current;
        double right = 0;
        for (std::uint32_t fi : rows[r]) {
            const Frag& b = frags[fi];
            if (!current.empty()) {
                const Frag& a = frags[current.back()];
                const double fs = std::max(a.size, b.size);
                const double gap = b.x0 - right;
                const bool joins = gap <= maxSpace(t, a.lastNoWidths) * fs && gap >= t.lineMinDeltaX * fs &&
                                   ratio(a.size, b.size) <= t.lineMaxFontSizeRatio &&
                                   !isGutter(rows, r, frags, gap, b.x0, fs);
                if (!joins) {
                    lines.push_back(lineFrom(std::move(current), frags));
                    current.clear();
                }
            }
            right = current.empty() ? b.x1 : std::max(right, b.x1);
            current.push_back(fi);
        }
        if (!current.empty()) lines.push_back(lineFrom(std::move(current), frags));
    }
    return lines;
}

// A superscript rises at most about its line's ascent off that line's baseline and a subscript
// drops less; the next line of text stands a whole font size or more away. Glyph boxes cannot tell the two
// apart: a symbol whose box is as tall as the font's (a math asterisk, a minus sign) reaches into
// the next line, and two lines of a code listing then read as one, character by character.
constexpr double kScriptMaxShift = 0.8;  // font sizes of the line

// Whether line `s` sits as a sub- or superscript right after a fragment of `b`.
bool scriptOf(const LineBox& s, const LineBox& b, const std::vector<Frag>& frags, const Thresholds& t, Script& kind) {
    const double drop = s.base - b.base;
    const bool sub = drop > t.lineMaxBaselineDelta * b.size;
    const bool super = -drop > t.lineMaxBaselineDelta * b.size;
    if (!sub && !super) return false;
    if (!(std::fabs(drop) < kScriptMaxShift * b.size)) return false;
    const double r = s.size / b.size;
    const double minRatio = sub ? t.lineMinSubscriptFontSizeRatio : t.lineMinSuperscriptFontSizeRatio;
    const double maxRatio = sub ? t.lineMaxSubscriptFontSizeRatio : t.lineMaxSuperscriptFontSizeRatio;
    if (!(r >= minRatio && r <= maxRatio)) return false;
    const double height = s.bot > s.top ? s.bot - s.top : s.size;
    const double overlap = std::min(s.bot, b.bot) - std::max(s.top, b.top);
    const double minOverlap = sub ? t.lineMinSubscriptOverlap : t.lineMinSuperscriptOverlap;
    if (!(overlap >= minOverlap * height)) return false;
    // The base fragment is the last one of `b` starting left of the script.
    auto it =
        std::partition_point(b.frags.begin(), b.frags.end(), [&](std::uint32_t fi) { return frags[fi].x0 < s.x0; });
    if (it == b.frags.begin()) return false;
    const double gap = s.x0 - frags[*(it - 1)].x1;
    const double maxDeltaX = sub ? t.lineMaxSubscriptDeltaX : t.lineMaxSuperscriptDeltaX;
    if (!(gap >= t.lineMinDeltaX * b.size && gap <= maxDeltaX * b.size)) return false;
    kind = sub ? Script::Sub : Script::Super;
    return true;
}

void attachScripts(std::vector<LineBox>& lines, std::vector<Frag>& frags, const Thresholds& t) {
    std::vector<std::uint32_t> byTop(lines.size());
    std::iota(byTop.begin(), byTop.end(), 0u);
    std::sort(byTop.begin(), byTop.end(),
              [&](std::uint32_t a, std::uint32_t b) { return std::tie(lines[a].top, a) < std::tie(lines[b].top, b); });
    double maxHeight = 0;
    for (const LineBox& l : lines) maxHeight = std::max(maxHeight, l.bot - l.top);
    // Small and short lines first: they are the likely scripts.
    std::vector<std::uint32_t> candidates = byTop;
    std::sort(candidates.begin(), candidates.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(lines[a].size, lines[a].glyphCount, a) < std::tie(lines[b].size, lines[b].glyphCount, b);
    });
    for (std::uint32_t si : candidates) {
        LineBox& s = lines[si];
        if (s.hasScripts) continue;
        auto it = std::partition_point(byTop.begin(), byTop.end(),
                                       [&](std::uint32_t li) { return lines[li].top < s.top - maxHeight; });
        std::size_t scanned = 0;
        for (; it != byTop.end() && lines[*it].top < s.bot && scanned < kScanCap; ++it, ++scanned) {
            if (*it == si) continue;
            LineBox& b = lines[*it];
            Script kind = Script::Normal;
            if (b.attached || !scriptOf(s, b, frags, t, kind)) continue;
            for (std::uint32_t fi : s.frags) {
                frags[fi].script = kind;
                b.frags.push_back(fi);
            }
            sortByX(b.frags, frags);
            b.x0 = std::min(b.x0, s.x0);
            b.x1 = std::max(b.x1, s.x1);
            b.hasScripts = true;
            s.attached = true;
            break;
        }
    }
}

// Takes items top to bottom and chains each onto the one chain whose last
// item it `continues`; an item that continues none, or several (a line
// under two columns), starts a chain of its own. Only the most recently
// extended chains are candidates, which keeps hostile pages linear.
template <typename Item, typename Continues>
std::vector<Box> chainDown(const std::vector<Item>& items, const std::vector<std::uint32_t>& order,
                           Continues continues) {
    std::vector<Box> chains;
    std::vector<std::uint32_t> recent;  // chains, most recently extended last
    for (std::uint32_t i : order) {
        const Item& item = items[i];
        std::size_t matches = 0;
        std::size_t chosen = 0;
        const std::size_t first = recent.size() > kScanCap ? recent.size() - kScanCap : 0;
        for (std::size_t r = first; r < recent.size(); ++r) {
            const Box& chain = chains[recent[r]];
            if (continues(item, items[chain.items.back()], chain)) {
                ++matches;
                chosen = r;
            }
        }
        std::uint32_t target;
        if (matches == 1) {
            target = recent[chosen];
            recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(chosen));
        } else {
            target = static_cast<std::uint32_t>(chains.size());
            chains.emplace_back();
            chains.back().size = item.size;
        }
        chains[target].add(i, item.x0, item.x1, item.top, item.bot);
        recent.push_back(target);
    }
    return chains;
}

// Lines stacked one under the other, close enough and of like size, form a
// block.
// Lines marked in `taken` (table cells) are left out.
std::vector<Box> buildBlocks(const std::vector<LineBox>& lines, const Thresholds& t, const std::vector<bool>& taken) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < lines.size(); ++i)
        if (!lines[i].attached && !taken[i]) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(lines[a].base, lines[a].x0, a) < std::tie(lines[b].base, lines[b].x0, b);
    });
    return chainDown(lines, order, [&](const LineBox& line, const LineBox& last, const Box& block) {
        const double fs = std::max(line.size, last.size);
        const double spacing = line.base - last.base;
        return spacing > 0 && spacing <= t.blkMaxSpacing * fs && last.bot - line.top <= t.lineOverlapSlack * fs &&
               ratio(line.size, block.size) <= t.blkMaxFontSizeRatio && overlapX(line.x0, line.x1, last.x0, last.x1);
    });
}

// Blocks that follow each other down one column form a flow.
std::vector<Box> buildFlows(const std::vector<Box>& blocks, const Thresholds& t) {
    std::vector<std::uint32_t> order(blocks.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(blocks[a].top, blocks[a].x0, a) < std::tie(blocks[b].top, blocks[b].x0, b);
    });
    return chainDown(blocks, order, [&](const Box& block, const Box& last, const Box&) {
        const double fs = std::max(block.size, last.size);
        const double gap = block.top - last.bot;
        return gap >= -t.blkOverlapSlack * fs && gap <= t.flowMaxDeltaY * fs &&
               overlapX(block.x0, block.x1, last.x0, last.x1);
    });
}

// Whether fragment `f` goes on the word that `prev` ended, reaching `right`.
bool continuesWord(const Frag& prev, const Frag& f, double right, const Thresholds& t) {
    const double fs = std::max(prev.size, f.size);
    return !prev.spaceAfter && !f.spaceBefore && f.x0 - right < minSpace(t, prev.lastNoWidths) * fs;
}

struct LineWords {
    std::size_t count = 0;
    double firstWordEnd = 0;
};

LineWords wordsOf(const LineBox& line, const std::vector<Frag>& frags, const Thresholds& t) {
    LineWords w;
    const Frag* prev = nullptr;
    double right = 0;
    for (std::uint32_t fi : line.frags) {
        const Frag& f = frags[fi];
        if (!prev || !continuesWord(*prev, f, right, t)) {
            ++w.count;
            right = f.x1;
        }
        right = std::max(right, f.x1);
        if (w.count == 1) w.firstWordEnd = right;
        prev = &f;
    }
    return w;
}

// Lines of running text hold at least this many words; table cells of a few
// words in a column sized to them would otherwise look like narrow running
// text, their line ends as ragged as a word is long.
constexpr std::size_t kRunningTextMinWords = 4;

constexpr std::uint32_t kNoLine = std::numeric_limits<std::uint32_t>::max();

// Which lines are running text, and which line each of them wraps into.
struct RunningText {
    std::vector<bool> prose;
    std::vector<std::uint32_t> wrapsInto;    // the next line of its paragraph, or kNoLine
    std::vector<std::uint32_t> wrappedFrom;  // the line that wraps into it, or kNoLine
    // The right edge of its block where a line of the block wraps, running text or not; else
    // kMaxCoordinate.
    std::vector<double> wrapsUpTo;
};

// Lines by their baseline, to find the text standing beside a block.
struct LinesByBase {
    std::vector<std::uint32_t> order;
    std::vector<std::size_t> blockOf;
    const std::vector<LineBox>& lines;

    LinesByBase(const std::vector<LineBox>& all, const std::vector<Box>& blocks)
        : blockOf(all.size(), blocks.size()), lines(all) {
        for (std::size_t b = 0; b < blocks.size(); ++b)
            for (std::uint32_t li : blocks[b].items) {
                blockOf[li] = b;
                order.push_back(li);
            }
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::tie(all[a].base, all[a].x0, a) < std::tie(all[b].base, all[b].x0, b);
        });
    }
    // Where the nearest lines of other blocks than `block` on baselines within [top, bot] stand: the
    // leftmost start of those starting at or right of `right`, the rightmost end of those ending at
    // or left of `left`.
    std::pair<double, double> beside(std::size_t block, double left, double right, double top, double bot) const {
        double start = kMaxCoordinate, end = -kMaxCoordinate;
        auto it =
            std::partition_point(order.begin(), order.end(), [&](std::uint32_t li) { return lines[li].base < top; });
        for (std::size_t scanned = 0; it != order.end() && lines[*it].base <= bot && scanned < kScanCap;
             ++it, ++scanned) {
            const LineBox& l = lines[*it];
            if (blockOf[*it] == block) continue;
            if (l.x0 >= right) start = std::min(start, l.x0);
            if (l.x1 <= left) end = std::max(end, l.x1);
        }
        return {start, end};
    }
};

// Which lines of a block span the columns beside it: a paragraph set across the page above two
// columns is taken into the left column's block, one below them into the block of the column that
// ends lower, and its lines would hide every wrap of that column. A line spans where it reaches
// over the text that stands beside the block's median line. Empty where none does.
std::vector<bool> spanningLines(std::size_t bi, const std::vector<Box>& blocks, const std::vector<LineBox>& lines,
                                const LinesByBase& text) {
    const Box& block = blocks[bi];
    const std::size_t n = block.items.size();
    std::vector<bool> spanning;
    if (n < 3) return spanning;
    std::vector<double> starts, ends;
    for (std::uint32_t li : block.items) {
        starts.push_back(lines[li].x0);
        ends.push_back(lines[li].x1);
    }
    const auto middle = static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(starts.begin(), starts.begin() + middle, starts.end());
    std::nth_element(ends.begin(), ends.begin() + middle, ends.end());
    const double left = starts[n / 2], right = ends[n / 2];
    // The height of the lines within the median line's width, where the text beside stands.
    double top = kMaxCoordinate, bot = -kMaxCoordinate;
    for (std::uint32_t li : block.items) {
        const LineBox& l = lines[li];
        if (l.x0 < left - (right - left) || l.x1 > right + (right - left)) continue;
        top = std::min(top, l.base);
        bot = std::max(bot, l.base);
    }
    if (top > bot) return spanning;
    // Plain copies: clang 14 cannot capture a structured binding in a lambda.
    const auto beside = text.beside(bi, left, right, top, bot);
    const auto besideRight = beside.first;
    const auto besideLeft = beside.second;
    auto spans = [&](const LineBox& l) { return l.x1 > besideRight || l.x0 < besideLeft; };
    std::size_t count = 0;
    for (std::uint32_t li : block.items) count += spans(lines[li]) ? 1 : 0;
    if (count == 0 || count * 2 >= n) return spanning;
    spanning.resize(n);
    for (std::size_t i = 0; i < n; ++i) spanning[i] = spans(lines[block.items[i]]);
    return spanning;
}

// Running text shows in how its lines end: a line of several words breaks
// where the next line's first word would not have fitted before the right
// edge of the text. Lines of a table column end wherever their cell's text
// does. In a block where most line breaks are such wraps, marks the lines on
// either side of each wrap as running text; lines the block took in beyond
// them (the cells of a table column right under a paragraph) stay unmarked.
// Lines that span the columns beside the block are left out: they neither
// set its edge nor wrap into its lines.
void markRunningText(std::size_t bi, const std::vector<Box>& blocks, const std::vector<LineBox>& lines,
                     const std::vector<Frag>& frags, const Thresholds& t, const LinesByBase& byBase,
                     RunningText& text) {
    const Box& block = blocks[bi];
    const std::vector<bool> spanning = spanningLines(bi, blocks, lines, byBase);
    auto spans = [&](std::size_t i) { return !spanning.empty() && spanning[i]; };
    // The text's right edge: where its lines end at most, one line aside. A wider line (a full-width
    // line above two columns, taken into the left one) would hide every wrap below it.
    double edge = -kMaxCoordinate, widest = -kMaxCoordinate;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < block.items.size(); ++i) {
        if (spans(i)) continue;
        const double x1 = lines[block.items[i]].x1;
        edge = std::max(edge, std::min(widest, x1));
        widest = std::max(widest, x1);
        ++kept;
    }
    if (kept < 3 || !spanning.empty()) edge = widest;
    std::vector<bool> wrapAfter(block.items.size(), false);
    std::size_t wraps = 0, breaks = 0;
    for (std::size_t i = 1; i < block.items.size(); ++i) {
        if (spans(i - 1) || spans(i)) continue;
        ++breaks;
        const LineBox& a = lines[block.items[i - 1]];
        const LineBox& b = lines[block.items[i]];
        const double firstWord = wordsOf(b, frags, t).firstWordEnd - b.x0;
        const double fs = std::max(a.size, b.size);
        if (wordsOf(a, frags, t).count >= kRunningTextMinWords && a.x1 + t.wordMinSpaceWidth * fs + firstWord > edge) {
            wrapAfter[i - 1] = true;
            ++wraps;
        }
    }
    if (wraps > 0)
        for (std::size_t i = 0; i < block.items.size(); ++i)
            text.wrapsUpTo[block.items[i]] = spans(i) ? block.x1 : widest;
    if (wraps * 2 <= breaks) return;
    for (std::size_t i = 0; i < block.items.size(); ++i) {
        if (wrapAfter[i] || (i > 0 && wrapAfter[i - 1])) text.prose[block.items[i]] = true;
        if (wrapAfter[i]) {
            text.wrapsInto[block.items[i]] = block.items[i + 1];
            text.wrappedFrom[block.items[i + 1]] = block.items[i];
        }
    }
}

// Rows of a table are lines on distinct baselines (farther apart than
// lineMaxBaselineDelta) close enough to stack in one block, whatever their
// pitch: a single-spaced table of a manual is read row by row as a person
// reads it. Columns of running text never form one: their lines are not cells.
// Fewer aligned rows than this prove nothing: two columns of text may line
// up by chance for a line or two. Two rows do when a cell of the first wraps
// and the columns line up again after it: text columns have a line on every
// baseline.
constexpr std::size_t kTableMinRows = 3;
// Rows whose cells line up under the cells of the row above, with as many cells, may stand this many
// times blkMaxSpacing apart (cell padding, a blank line between rows); rows that do not line up, and
// the lines a cell wraps into, stand within blkMaxSpacing.
constexpr double kAlignedRowMaxSpacing = 2.0;
// How far a cell's left or right edge may stray from its column's, in font sizes.
constexpr double kColumnAlignment = 0.25;

// A cell: its lines top to bottom, more than one where its text wraps.
using Cell = std::vector<std::uint32_t>;
// A table: its rows top to bottom, each row's cells left to right.
using Table = std::vector<std::vector<Cell>>;

// Finds borderless tables: successive rows, each of two or more cells side by
// side on one baseline, close enough to stack in one block. Such text is read
// row by row, where the block and flow stages would read it column by column.
// A cell is a line that is not running text, or one that starts a paragraph
// in a row that has such a line (a label beside its description); the lines
// a cell wraps into stand alone on their baselines under it and belong to it.
// Marks the lines it takes in `taken`.
std::vector<Table> findTables(const std::vector<LineBox>& lines, const std::vector<Box>& blocks, const Thresholds& t,
                              const std::vector<Frag>& frags, std::vector<bool>& taken) {
    RunningText text{std::vector<bool>(lines.size(), false), std::vector<std::uint32_t>(lines.size(), kNoLine),
                     std::vector<std::uint32_t>(lines.size(), kNoLine),
                     std::vector<double>(lines.size(), kMaxCoordinate)};
    const LinesByBase byBase(lines, blocks);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (blocks[b].items.size() > 1) markRunningText(b, blocks, lines, frags, t, byBase, text);

    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < lines.size(); ++i)
        if (!lines[i].attached) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(lines[a].base, lines[a].x0, a) < std::tie(lines[b].base, lines[b].x0, b);
    });
    struct Row {
        std::vector<std::uint32_t> lines;  // left to right
        double base = 0, size = 0;
    };
    std::vector<Row> rows;
    for (std::size_t i = 0; i < order.size();) {
        const LineBox& head = lines[order[i]];
        Row row;
        row.base = head.base;
        std::size_t j = i;
        // Cells hang their text from the top of the row: a cell set larger than the one beside it
        // stands on a baseline lower by about the difference of their sizes.
        auto inRow = [&](const LineBox& l) {
            return l.base - head.base <=
                   t.lineMaxBaselineDelta * std::max(head.size, l.size) + std::fabs(head.size - l.size);
        };
        for (; j < order.size() && (j == i || inRow(lines[order[j]])); ++j) {
            row.lines.push_back(order[j]);
            row.size = std::max(row.size, lines[order[j]].size);
        }
        std::sort(row.lines.begin(), row.lines.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return lines[a].x0 < lines[b].x0; });
        rows.push_back(std::move(row));
        i = j;
    }

    std::vector<std::size_t> rowOf(lines.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::uint32_t li : rows[r].lines) rowOf[li] = r;
    // A paragraph beside a label wraps onto a line of its own or beside the next label. Paragraphs of
    // text columns wrap beside the running text of the other columns.
    auto wrapsBesideNoText = [&](std::uint32_t li, const Row& row) {
        const std::uint32_t next = text.wrapsInto[li];
        if (next == kNoLine || rowOf[next] == rows.size()) return true;
        const double x0 = lines[row.lines.front()].x0, x1 = lines[row.lines.back()].x1;
        for (std::uint32_t other : rows[rowOf[next]].lines)
            if (other != next && text.prose[other] && overlapX(lines[other].x0, lines[other].x1, x0, x1)) return false;
        return true;
    };
    // Lines of the table being gathered; a paragraph that started in it may go on in it.
    std::vector<bool> member(lines.size(), false);
    auto cellsOf = [&](const Row& row) {
        std::vector<std::uint32_t> cells;
        for (std::uint32_t li : row.lines)
            if (!text.prose[li] ||
                (text.wrappedFrom[li] == kNoLine ? wrapsBesideNoText(li, row) : member[text.wrappedFrom[li]]))
                cells.push_back(li);
        // A row holds a line that is not running text: a label, where a paragraph's line stands beside
        // it. A short line of a block whose text wraps before the paragraph starts is no label but a
        // line of the text column beside it.
        double lastParagraph = -kMaxCoordinate;
        for (std::uint32_t li : cells)
            if (text.prose[li]) lastParagraph = std::max(lastParagraph, lines[li].x0);
        const bool label = std::any_of(cells.begin(), cells.end(), [&](std::uint32_t li) {
            return !text.prose[li] && lastParagraph < text.wrapsUpTo[li];
        });
        if (!label) cells.clear();
        return cells;
    };
    auto pitchFits = [&](const Row& above, const Row& below, double maxSpacing) {
        const double fs = std::max(above.size, below.size);
        const double pitch = below.base - above.base;
        return pitch > t.lineMaxBaselineDelta * fs && pitch <= maxSpacing * fs;
    };
    // Whether each of `cells` starts or ends where a cell of `above` does: columns set under columns.
    auto alignedUnder = [&](const std::vector<std::uint32_t>& cells, const std::vector<Cell>& above, double fs) {
        for (std::uint32_t li : cells) {
            const bool under = std::any_of(above.begin(), above.end(), [&](const Cell& c) {
                const LineBox& a = lines[c.front()];
                return std::fabs(a.x0 - lines[li].x0) <= kColumnAlignment * fs ||
                       std::fabs(a.x1 - lines[li].x1) <= kColumnAlignment * fs;
            });
            if (!under) return false;
        }
        return true;
    };

    // A row as gathered: a full row's cells, or the one line of a row that only continues a cell
    // of the last full row.
    struct Gathered {
        std::size_t row;
        std::vector<Cell> cells;       // empty for a row that only continues cells above
        std::uint32_t line = kNoLine;  // a continuing row's line
        std::size_t cell = 0;          // and the cell of the last full row it goes on
    };
    std::vector<std::size_t> blockOf(lines.size(), blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::uint32_t li : blocks[b].items) blockOf[li] = b;
    // Whether each cell's block holds nothing but lines of the gathered rows: columns that start and
    // end with the rows, as a page footer's columns do. Text columns that line up for a line or two
    // go on above or below them.
    auto columnsEndWithRows = [&](const std::vector<Gathered>& gathered) {
        std::vector<std::uint32_t> rowLines;
        for (const Gathered& g : gathered) {
            if (g.cells.empty()) rowLines.push_back(g.line);
            for (const Cell& cell : g.cells) rowLines.push_back(cell.front());
        }
        for (std::uint32_t li : rowLines) {
            if (blockOf[li] == blocks.size()) return false;
            for (std::uint32_t other : blocks[blockOf[li]].items)
                if (std::find(rowLines.begin(), rowLines.end(), other) == rowLines.end()) return false;
        }
        return true;
    };
    std::vector<Table> tables;
    for (std::size_t r = 0; r < rows.size();) {
        std::vector<std::uint32_t> cells = cellsOf(rows[r]);
        if (cells.size() < 2) {
            ++r;
            continue;
        }
        std::vector<Gathered> gathered;
        std::vector<std::uint32_t> members;
        double x0 = 0, x1 = 0;
        auto take = [&](std::uint32_t li) {
            x0 = members.empty() ? lines[li].x0 : std::min(x0, lines[li].x0);
            x1 = members.empty() ? lines[li].x1 : std::max(x1, lines[li].x1);
            member[li] = true;
            members.push_back(li);
        };
        auto addFull = [&](std::size_t k, const std::vector<std::uint32_t>& rowCells) {
            gathered.push_back({k, {}});
            for (std::uint32_t li : rowCells) {
                gathered.back().cells.push_back({li});
                take(li);
            }
        };
        addFull(r, cells);
        std::size_t lastFull = 0;
        std::size_t end = r + 1;
        for (; end < rows.size() &&
               pitchFits(rows[gathered.back().row], rows[end], kAlignedRowMaxSpacing * t.blkMaxSpacing);
             ++end) {
            const Row& row = rows[end];
            const bool close = pitchFits(rows[gathered.back().row], row, t.blkMaxSpacing);
            cells = cellsOf(row);
            if (cells.size() >= 2) {
                if (!overlapX(lines[cells.front()].x0, lines[cells.back()].x1, x0, x1)) break;
                // Padded cells set their rows farther apart than the lines of a block; the columns
                // they keep show the rows are one table.
                if (!close && (cells.size() != gathered[lastFull].cells.size() ||
                               !alignedUnder(cells, gathered[lastFull].cells, row.size)))
                    break;
                addFull(end, cells);
                lastFull = gathered.size() - 1;
                continue;
            }
            if (!close) break;
            // A cell that wraps: the row holds one line of the table's width, under that cell
            // alone and of its size.
            std::uint32_t only = kNoLine;
            std::size_t within = 0;
            for (std::uint32_t li : row.lines) {
                if (!overlapX(lines[li].x0, lines[li].x1, x0, x1)) continue;
                only = li;
                ++within;
            }
            if (within != 1) break;
            const std::vector<Cell>& above = gathered[lastFull].cells;
            const LineBox& l = lines[only];
            std::size_t under = above.size();
            for (std::size_t k = 0; k < above.size(); ++k) {
                const LineBox& c = lines[above[k].front()];
                if (!overlapX(l.x0, l.x1, c.x0, c.x1)) continue;
                const bool clear = (k == 0 || lines[above[k - 1].front()].x1 <= l.x0) &&
                                   (k + 1 == above.size() || l.x1 <= lines[above[k + 1].front()].x0);
                if (clear && ratio(l.size, c.size) <= t.blkMaxFontSizeRatio) under = k;
                break;
            }
            if (under == above.size()) break;
            // While one cell wraps the others stay silent; lines of several columns between two rows
            // are text columns out of step.
            if (gathered.back().cells.empty() && gathered.back().cell != under) break;
            gathered.push_back({end, {}, only, under});
            take(only);
        }
        // Below the last full row, only the lines its paragraphs wrap into belong to it.
        std::vector<std::uint32_t> cellEnds;
        for (const Cell& cell : gathered[lastFull].cells) cellEnds.push_back(cell.front());
        std::size_t kept = lastFull + 1;
        for (; kept < gathered.size(); ++kept) {
            std::uint32_t& cellEnd = cellEnds[gathered[kept].cell];
            if (text.wrapsInto[cellEnd] != gathered[kept].line) break;
            cellEnd = gathered[kept].line;
        }
        gathered.resize(kept);
        std::size_t fullRows = 0;
        bool wrapsBetween = false;
        for (std::size_t g = 0; g < gathered.size(); ++g) {
            if (!gathered[g].cells.empty())
                ++fullRows;
            else if (g < lastFull)
                wrapsBetween = true;
        }
        for (std::uint32_t li : members) member[li] = false;
        if (fullRows < kTableMinRows && !(fullRows >= 2 && (wrapsBetween || columnsEndWithRows(gathered)))) {
            r = end;
            continue;
        }
        // The first cell under a paragraph ends one of its wraps and counts as
        // running text; within the table's width it is a cell all the same.
        x0 = lines[gathered.front().cells.front().front()].x0;
        x1 = lines[gathered.front().cells.front().front()].x1;
        for (const Gathered& g : gathered) {
            for (const Cell& cell : g.cells) {
                x0 = std::min(x0, lines[cell.front()].x0);
                x1 = std::max(x1, lines[cell.front()].x1);
            }
        }
        Table table;
        for (std::size_t g = 0; g < gathered.size(); ++g) {
            if (gathered[g].cells.empty()) continue;
            table.emplace_back();
            for (std::uint32_t li : rows[gathered[g].row].lines) {
                if (lines[li].x0 < x0 || lines[li].x1 > x1) continue;
                table.back().push_back({li});
                taken[li] = true;
                // The lines this cell wraps into.
                for (std::size_t h = g + 1; h < gathered.size() && gathered[h].cells.empty(); ++h) {
                    if (gathered[g].cells[gathered[h].cell].front() != li) continue;
                    table.back().back().push_back(gathered[h].line);
                    taken[gathered[h].line] = true;
                }
            }
        }
        tables.push_back(std::move(table));
        r = end;
    }
    return tables;
}

// Reading order of the flows: a flow comes before another that it lies above
// (sharing some width), and before one to its right (when it stands beside
// it) unless a third flow spanning both lies between them (a full-width
// heading between two column sections). Ties go top to bottom, then left to
// right.
std::vector<std::uint32_t> orderFlows(const std::vector<Box>& flows, const Thresholds& t) {
    const std::size_t n = flows.size();
    std::vector<std::uint32_t> byPosition(n);
    std::iota(byPosition.begin(), byPosition.end(), 0u);
    auto earlier = [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(flows[a].top, flows[a].x0, a) < std::tie(flows[b].top, flows[b].x0, b);
    };
    std::sort(byPosition.begin(), byPosition.end(), earlier);
    if (n > kMaxOrderedFlows) return byPosition;

    auto above = [&](std::size_t a, std::size_t b) {
        const double fs = std::max(flows[a].size, flows[b].size);
        return flows[a].top < flows[b].top && flows[a].bot <= flows[b].top + t.blkOverlapSlack * fs;
    };
    auto xov = [&](std::size_t a, std::size_t b) {
        return overlapX(flows[a].x0, flows[a].x1, flows[b].x0, flows[b].x1);
    };
    // Whether two flows stand side by side for more than the edge of a line: a line set under a
    // heading at the far side of the page, as a header's lines are, shares no height with it.
    auto sideBySide = [&](std::size_t a, std::size_t b) {
        const double fs = std::max(flows[a].size, flows[b].size);
        return std::min(flows[a].bot, flows[b].bot) - std::max(flows[a].top, flows[b].top) > t.blkOverlapSlack * fs;
    };
    // A flow left of another is read first when it starts beside it, or
    // continues a column that stands beside it; a page number centred below
    // both columns is not.
    auto besideOrInColumnBeside = [&](std::size_t a, std::size_t b) {
        if (flows[a].top < flows[b].bot) return true;
        for (std::size_t c = 0; c < n; ++c) {
            if (c != a && c != b && xov(c, a) && above(c, a) && sideBySide(c, b) && flows[c].x1 <= flows[b].x0)
                return true;
        }
        return false;
    };
    std::vector<std::vector<std::uint32_t>> next(n);
    std::vector<std::size_t> incoming(n, 0);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            if (a == b) continue;
            bool edge = xov(a, b) && above(a, b);
            if (!edge && flows[a].x1 <= flows[b].x0 && besideOrInColumnBeside(a, b)) {
                edge = true;
                for (std::size_t c = 0; c < n && edge; ++c) {
                    if (c == a || c == b || !xov(c, a) || !xov(c, b)) continue;
                    if ((above(a, c) && above(c, b)) || (above(b, c) && above(c, a))) edge = false;
                }
            }
            if (edge) {
                next[a].push_back(static_cast<std::uint32_t>(b));
                ++incoming[b];
            }
        }
    }
    std::vector<std::uint32_t> order;
    std::vector<bool> done(n, false);
    std::vector<std::uint32_t> ready;
    auto later = [&](std::uint32_t a, std::uint32_t b) { return earlier(b, a); };
    for (std::uint32_t i = 0; i < n; ++i)
        if (incoming[i] == 0) ready.push_back(i);
    std::make_heap(ready.begin(), ready.end(), later);
    std::size_t fallback = 0;
    while (order.size() < n) {
        std::uint32_t f;
        if (!ready.empty()) {
            std::pop_heap(ready.begin(), ready.end(), later);
            f = ready.back();
            ready.pop_back();
            if (done[f]) continue;
        } else {
            // A cycle (possible with generous slack): take the topmost left.
            while (done[byPosition[fallback]]) ++fallback;
            f = byPosition[fallback];
        }
        done[f] = true;
        order.push_back(f);
        for (std::uint32_t b : next[f]) {
            if (!done[b] && --incoming[b] == 0) {
                ready.push_back(b);
                std::push_heap(ready.begin(), ready.end(), later);
            }
        }
    }
    return order;
}

void appendWords(const LineBox& line, const std::vector<Frag>& frags, const std::vector<FrameGlyph>& gs,
                 const Thresholds& t, PageLayout& page) {
    const Frag* prev = nullptr;
    double right = 0;
    for (std::uint32_t fi : line.frags) {
        const Frag& f = frags[fi];
        if (!prev || !continuesWord(*prev, f, right, t)) {
            const auto at = static_cast<std::uint32_t>(page.glyphs.size());
            page.words.push_back({at, at});
            right = f.x1;
        }
        right = std::max(right, f.x1);
        for (std::uint32_t m = f.begin; m < f.end; ++m) page.glyphs.push_back({gs[m].index, f.script});
        page.words.back().end = static_cast<std::uint32_t>(page.glyphs.size());
        prev = &f;
    }
}

std::uint32_t sizeOf(const auto& v) { return static_cast<std::uint32_t>(v.size()); }

void layoutFrame(const std::vector<FrameGlyph>& gs, const Thresholds& t, PageLayout& page) {
    std::vector<Frag> frags = buildFrags(gs, t);
    dropDuplicates(frags, gs, t);
    std::vector<LineBox> lines = buildLines(frags, t);
    attachScripts(lines, frags, t);
    std::vector<bool> taken(lines.size(), false);
    std::vector<Box> blocks = buildBlocks(lines, t, taken);
    const std::vector<Table> tables = findTables(lines, blocks, t, frags, taken);
    if (!tables.empty()) blocks = buildBlocks(lines, t, taken);
    std::vector<Box> flows = buildFlows(blocks, t);
    // Each table is one flow, each of its cells a block.
    for (const Table& table : tables) {
        flows.emplace_back();
        flows.back().size = lines[table.front().front().front()].size;
        for (const auto& row : table) {
            for (const Cell& cell : row) {
                blocks.emplace_back();
                blocks.back().size = lines[cell.front()].size;
                for (std::uint32_t li : cell) {
                    const LineBox& l = lines[li];
                    blocks.back().add(li, l.x0, l.x1, l.top, l.bot);
                }
                const Box& b = blocks.back();
                flows.back().add(sizeOf(blocks) - 1, b.x0, b.x1, b.top, b.bot);
            }
        }
    }
    for (std::uint32_t fi : orderFlows(flows, t)) {
        page.flows.push_back({sizeOf(page.blocks), sizeOf(page.blocks)});
        for (std::uint32_t bi : flows[fi].items) {
            page.blocks.push_back({sizeOf(page.lines), sizeOf(page.lines)});
            for (std::uint32_t li : blocks[bi].items) {
                page.lines.push_back({sizeOf(page.words), sizeOf(page.words)});
                appendWords(lines[li], frags, gs, t, page);
                page.lines.back().end = sizeOf(page.words);
            }
            page.blocks.back().end = sizeOf(page.lines);
        }
        page.flows.back().end = sizeOf(page.blocks);
    }
}

}  // namespace

PageLayout layoutPage(const std::vector<Glyph>& glyphs, const Thresholds& t) {
    PageLayout page;
    for (const auto& frame : toFrames(glyphs))
        if (!frame.empty()) layoutFrame(frame, t, page);
    return page;
}

}  // namespace platform::pdftext

/*
 * Renders a laid-out page as plain text or as HTML by walking nested index ranges: flows select
 * blocks, blocks select lines, lines select words, and words select placed glyphs, whose glyph
 * index picks the character and style from the glyph list. Both outputs drop control characters
 * and noncharacters. The HTML path also escapes markup characters and wraps runs of equal style in
 * tags. appendEscaped decodes UTF-8 into that same HTML path, so a document title is filtered like
 * page text.
 */
#include "platform/pdftext/render.h"

#include <array>

#include "platform/text/encoding.h"

namespace platform::pdftext {
namespace {

// Covers C0 controls (tab and newline included), DEL and C1 controls, U+FEFF and U+FFFE/U+FFFF, so
// the only line breaks in the output are the renderer's own.
bool dropped(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF; }

void appendUtf8(std::string& out, char32_t c) {
    // Values past U+10FFFF and lone surrogates have no valid UTF-8 form, so they become U+FFFD.
    platform::text::AppendUtf8(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? char32_t{0xFFFD} : c);
}

void appendTextChar(std::string& out, char32_t c) {
    if (!dropped(c)) appendUtf8(out, c);
}

void appendHtmlChar(std::string& out, char32_t c) {
    switch (c) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        case U'\'': out += "&#39;"; break;
        default: appendTextChar(out, c);
    }
}

// Decodes UTF-8, turning every malformed sequence into U+FFFD.
template <typename Sink>
void decodeUtf8(std::string_view s, Sink sink) {
    // The smallest code point each sequence length may carry; for example C0 80 decodes to 0 with
    // one extra byte, which is below 0x80, so the overlong form becomes U+FFFD.
    constexpr std::array<char32_t, 4> minimum{0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        char32_t c;
        if (b < 0x80) {
            sink(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07;
        } else {
            sink(0xFFFD);
            ++i;
            continue;
        }
        std::size_t k = 1;
        // Stops early at the end of input or at a byte that is not 10xxxxxx; k then counts the
        // bytes consumed, lead byte included.
        for (; k <= extra && i + k < s.size(); ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) break;
            c = (c << 6) | (cb & 0x3F);
        }
        // When k <= extra the sequence was cut short; advancing by k leaves the offending byte to
        // start the next sequence rather than being swallowed.
        if (k <= extra || c < minimum[extra]) {
            sink(0xFFFD);
            i += k;
            continue;
        }
        sink(c);
        i += k;
    }
}

struct Style {
    bool bold = false;
    bool italic = false;
    Script script = Script::Normal;
    bool operator==(const Style&) const = default;
};

void open(std::string& out, const Style& s) {
    if (s.bold) out += "<b>";
    if (s.italic) out += "<i>";
    if (s.script == Script::Sub) out += "<sub>";
    if (s.script == Script::Super) out += "<sup>";
}

// Tags close in the reverse of open's order, so they always nest properly.
void close(std::string& out, const Style& s) {
    if (s.script == Script::Sub) out += "</sub>";
    if (s.script == Script::Super) out += "</sup>";
    if (s.italic) out += "</i>";
    if (s.bold) out += "</b>";
}

}  // namespace

void appendPageText(std::string& out, const PageLayout& page, const std::vector<Glyph>& glyphs) {
    for (const Range& flow : page.flows) {
        for (std::uint32_t b = flow.begin; b < flow.end; ++b) {
            for (std::uint32_t l = page.blocks[b].begin; l < page.blocks[b].end; ++l) {
                const Range& line = page.lines[l];
                for (std::uint32_t w = line.begin; w < line.end; ++w) {
                    if (w != line.begin) out += ' ';
                    for (std::uint32_t g = page.words[w].begin; g < page.words[w].end; ++g)
                        appendTextChar(out, glyphs[page.glyphs[g].glyph].c);
                }
                // One newline ends each line; the extra one after the block loop leaves a blank
                // line between blocks.
                out += '\n';
            }
            out += '\n';
        }
    }
}

void appendPageHtml(std::string& out, const PageLayout& page, const std::vector<Glyph>& glyphs, int pageNumber) {
    out += "<div class=\"page\" id=\"page";
    out += std::to_string(pageNumber);
    out += "\">\n";
    for (const Range& flow : page.flows) {
        out += "<div class=\"flow\">\n";
        for (std::uint32_t b = flow.begin; b < flow.end; ++b) {
            out += "<p>";
            const Range& block = page.blocks[b];
            for (std::uint32_t l = block.begin; l < block.end; ++l) {
                if (l != block.begin) out += "<br>\n";
                const Range& line = page.lines[l];
                Style current;
                for (std::uint32_t w = line.begin; w < line.end; ++w) {
                    if (w != line.begin) out += ' ';
                    for (std::uint32_t g = page.words[w].begin; g < page.words[w].end; ++g) {
                        const PlacedGlyph& placed = page.glyphs[g];
                        const Glyph& glyph = glyphs[placed.glyph];
                        const Style style{glyph.bold, glyph.italic, placed.script};
                        // Tags are emitted only when the style changes; for example bold "ab" then
                        // italic "c" gives <b>ab</b><i>c</i>. The spaces between words stay inside
                        // whatever run is open.
                        if (!(style == current)) {
                            close(out, current);
                            open(out, style);
                            current = style;
                        }
                        appendHtmlChar(out, glyph.c);
                    }
                }
                close(out, current);
            }
            out += "</p>\n";
        }
        out += "</div>\n";
    }
    out += "</div>\n";
}

void appendHtmlHead(std::string& out, std::string_view title) {
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(out, title);
    out += "</title>\n</head>\n<body>\n";
}

void appendHtmlTail(std::string& out) { out += "</body>\n</html>\n"; }

void appendEscaped(std::string& out, std::string_view utf8) {
    decodeUtf8(utf8, [&](char32_t c) { appendHtmlChar(out, c); });
}

}  // namespace platform::pdftext

#include "platform/pdftext/document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fileio/trust.h"
#include "platform/mupdf/mupdf.h"
#include "platform/pdftext/output_file.h"
#include "platform/pdftext/render.h"

namespace platform::pdftext {
namespace {

// Far beyond any real page (a dense page holds a few thousand glyphs); a
// page drawing more is hostile and is cut off here, before MuPDF builds
// structures for all of it.
constexpr std::size_t kMaxGlyphsPerPage = 200000;
constexpr std::size_t kWriteChunk = 1 << 20;

// A first page after a last page the document has is the caller's two numbers swapped, not a
// page past the end.
std::string ReversedRangeText(std::int32_t first, std::int32_t last) {
    return "the page range is reversed: first page " + std::to_string(first) + ", last page " + std::to_string(last);
}

bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Vertical metrics of a plain text face, for fonts that give none usable.
constexpr float kPlainAscender = 0.8f;
constexpr float kPlainDescender = -0.2f;

struct FontStyle {
    bool bold;
    bool italic;
    bool widthTable;
    float ascender;
    float descender;
};

FontStyle styleOf(fz_context* ctx, fz_font* font, std::unordered_map<fz_font*, FontStyle>& cache) {
    if (!font) return {false, false, true, kPlainAscender, kPlainDescender};
    auto it = cache.find(font);
    if (it != cache.end()) return it->second;
    // Names carry the style when the font's own flags do not.
    const std::string_view name = fz_font_name(ctx, font);
    FontStyle style;
    style.bold = fz_font_is_bold(ctx, font) || name.find("Bold") != std::string_view::npos ||
                 name.find("Black") != std::string_view::npos || name.find("Heavy") != std::string_view::npos;
    style.italic = fz_font_is_italic(ctx, font) || name.find("Italic") != std::string_view::npos ||
                   name.find("Oblique") != std::string_view::npos;
    style.widthTable = !fz_font_flags(font)->ft_substitute && !fz_font_t3_procs(ctx, font);
    style.ascender = fz_font_ascender(ctx, font);
    style.descender = fz_font_descender(ctx, font);
    // Broken or missing metrics (common in Type 3 fonts): a plain text face's.
    if (!(style.ascender - style.descender > 0.01f) || style.ascender > 3 || style.descender < -3) {
        style.ascender = kPlainAscender;
        style.descender = kPlainDescender;
    }
    cache.emplace(font, style);
    return style;
}

// Collects every glyph the page draws, visible or not (the text layer of a
// scanned page is invisible text), straight from the interpreter, and stops
// the page once it has drawn too many.
struct GlyphDevice {
    fz_device super;
    std::vector<Glyph>* out;
    std::unordered_map<fz_font*, FontStyle>* fonts;
    std::size_t remaining;
    bool truncated;
    bool failed;
    fz_cookie* cookie;
    platform::mupdf::Context* context;
    platform::mupdf::ProblemMark atCut;  // MuPDF's problem counts when the page was cut off
};

std::u32string_view ligatureLetters(int c) {
    switch (c) {
        case 0xFB00: return U"ff";
        case 0xFB01: return U"fi";
        case 0xFB02: return U"fl";
        case 0xFB03: return U"ffi";
        case 0xFB04: return U"ffl";
        case 0xFB05: return U"\u017Ft";
        case 0xFB06: return U"st";
        default: return {};
    }
}

void addGlyph(std::vector<Glyph>& out, const FontStyle& style, char32_t c, fz_matrix trm, float adv, int wmode,
              float size) {
    Glyph g;
    g.c = c;
    // Horizontal text: the pen moves right, the box spans descender to
    // ascender. Vertical text: the pen moves down, the box is one em wide.
    const fz_rect box =
        wmode == 0 ? fz_make_rect(0, style.descender, adv, style.ascender) : fz_make_rect(-0.5f, -adv, 0.5f, 0);
    const fz_rect r = fz_transform_rect(box, trm);
    g.x0 = r.x0;
    g.y0 = r.y0;
    g.x1 = r.x1;
    g.y1 = r.y1;
    g.originX = trm.e;
    g.originY = trm.f;
    const fz_point dir =
        fz_normalize_vector(fz_transform_vector(wmode == 0 ? fz_make_point(1, 0) : fz_make_point(0, -1), trm));
    g.dirX = dir.x;
    g.dirY = dir.y;
    g.size = size;
    g.bold = style.bold;
    g.italic = style.italic;
    g.widthTable = style.widthTable;
    out.push_back(g);
}

void collectText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    auto* d = reinterpret_cast<GlyphDevice*>(dev);
    try {
        for (const fz_text_span* span = text->head; span && !d->truncated; span = span->next) {
            if (span->len <= 0) continue;
            int len = span->len;
            if (static_cast<std::size_t>(len) > d->remaining) {
                len = static_cast<int>(d->remaining);
                d->truncated = true;
                d->cookie->abort = 1;
                // What MuPDF reports after this is about stopping the page, not
                // about the file.
                d->atCut = d->context->Mark();
            }
            d->remaining -= static_cast<std::size_t>(len);
            const FontStyle style = styleOf(ctx, span->font, *d->fonts);
            fz_matrix tm = span->trm;
            for (int i = 0; i < len; ++i) {
                const fz_text_item& item = span->items[i];
                if (item.gid < 0) continue;  // a continuation, handled with its glyph
                tm.e = item.x;
                tm.f = item.y;
                fz_matrix trm = fz_concat(tm, ctm);
                const float size = fz_matrix_expansion(trm);
                // One glyph standing for several characters (a ligature, mapped to
                // its letters or to a ligature character) shares its advance between
                // them, so words are searchable as typed.
                // (A fixed buffer: MuPDF may unwind through this frame with longjmp.)
                char32_t chars[16];
                std::size_t count = 0;
                for (int k = i; k < len && (k == i || span->items[k].gid < 0); ++k) {
                    const int ucs = span->items[k].ucs;
                    std::u32string_view letters = ligatureLetters(ucs);
                    const char32_t single = ucs >= 0 && ucs <= 0x10FFFF ? static_cast<char32_t>(ucs) : 0xFFFD;
                    if (letters.empty()) letters = std::u32string_view(&single, 1);
                    for (char32_t c : letters)
                        if (count < std::size(chars)) chars[count++] = c;
                }
                const float adv = fz_advance_glyph(ctx, span->font, item.gid, span->wmode) / static_cast<float>(count);
                for (std::size_t k = 0; k < count; ++k) {
                    addGlyph(*d->out, style, chars[k], trm, adv, span->wmode, size);
                    trm = span->wmode == 0 ? fz_pre_translate(trm, adv, 0) : fz_pre_translate(trm, 0, -adv);
                }
            }
        }
    } catch (...) {
        // Out of memory: end the page here and fail it.
        d->failed = true;
        d->cookie->abort = 1;
    }
}

void fillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*, float,
              fz_color_params) {
    collectText(ctx, dev, text, ctm);
}

void strokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params) {
    collectText(ctx, dev, text, ctm);
}

void clipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    collectText(ctx, dev, text, ctm);
}

void clipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                    fz_rect) {
    collectText(ctx, dev, text, ctm);
}

void ignoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    collectText(ctx, dev, text, ctm);
}

}  // namespace

struct Document::Impl {
    // The document goes before its context.
    std::unique_ptr<platform::mupdf::Context> context;
    std::unique_ptr<platform::mupdf::Document> document;
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    int pages = 0;
    std::filesystem::path path;
    std::mutex mutex;

    bool mayCopy() {
        volatile bool allowed = true;
        fz_try(ctx) { allowed = pdf_has_permission(ctx, doc, FZ_PERMISSION_COPY) != 0; }
        fz_catch(ctx) { allowed = false; }
        return allowed;
    }

    bool loadPageTree() {
        volatile bool ok = true;
        fz_try(ctx) {
            // MuPDF's page map (pdf_load_page_tree) trusts the tree's page count
            // and leaves entries unset for pages that are missing; walking the
            // tree for each page is slower but fails cleanly.
            pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
            if (!pdf_is_dict(ctx, root)) fz_throw(ctx, FZ_ERROR_GENERIC, "no page tree");
            if (pdf_count_pages(ctx, doc) > 0) pdf_lookup_page_obj(ctx, doc, 0);
        }
        fz_catch(ctx) { ok = false; }
        // Bounded by the file, whatever the tree claims: a claimed page that
        // is not there fails the conversion when it is reached.
        pages = ok ? document->PageCount() : -1;
        return pages >= 0;
    }

    bool extractPage(int index, std::vector<Glyph>& out) {
        std::unordered_map<fz_font*, FontStyle> fonts;  // per page: fonts may be freed between pages
        fz_cookie cookie{};
        const platform::mupdf::ProblemMark before = context->Mark();
        fz_page* page = nullptr;
        GlyphDevice* dev = nullptr;
        volatile bool failed = false;
        fz_var(page);
        fz_var(dev);
        fz_try(ctx) {
            page = fz_load_page(ctx, reinterpret_cast<fz_document*>(doc), index);
            dev = fz_new_derived_device(ctx, GlyphDevice);
            dev->super.fill_text = fillText;
            dev->super.stroke_text = strokeText;
            dev->super.clip_text = clipText;
            dev->super.clip_stroke_text = clipStrokeText;
            dev->super.ignore_text = ignoreText;
            dev->out = &out;
            dev->fonts = &fonts;
            dev->remaining = kMaxGlyphsPerPage;
            dev->cookie = &cookie;
            dev->context = context.get();
            fz_run_page(ctx, page, &dev->super, fz_identity, &cookie);
        }
        fz_catch(ctx) {
            // Stopping a page that drew too much is no failure.
            failed = !(dev && dev->truncated);
        }
        if (dev && dev->failed) failed = true;
        // MuPDF reads what it can of a damaged file and carries on; a page that
        // lost text to damage must not pass for an empty or shorter page.
        const platform::mupdf::ProblemMark after = dev && dev->truncated ? dev->atCut : context->Mark();
        if (document->LostContent(before, after)) failed = true;
        if (!failed && dev && dev->truncated)
            fz_warn(ctx, "page %d: text cut off after %zu glyphs", index + 1, kMaxGlyphsPerPage);
        if (dev) fz_drop_device(ctx, &dev->super);
        fz_drop_page(ctx, page);
        return !failed;
    }

    std::string title() {
        char buffer[1024] = {0};
        volatile int found = -1;
        fz_try(ctx) {
            found =
                fz_lookup_metadata(ctx, reinterpret_cast<fz_document*>(doc), FZ_META_INFO_TITLE, buffer, sizeof buffer);
        }
        fz_catch(ctx) { found = -1; }
        std::string t = found > 0 ? std::string(buffer, strnlen(buffer, sizeof buffer)) : std::string();
        return isBlank(t) ? path.filename().string() : t;
    }
};

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::~Document() = default;

int Document::open(const std::string& path, bool ignoreProtect, const char* userPassword, const char* ownerPassword,
                   bool quiet, std::unique_ptr<Document>& out) {
    return open(path, ignoreProtect, userPassword, ownerPassword, quiet, platform::mupdf::HeapBudget::Process(), out);
}

int Document::open(const std::string& path, bool ignoreProtect, const char* userPassword, const char* ownerPassword,
                   bool quiet, platform::mupdf::HeapBudget& budget, std::unique_ptr<Document>& out) {
    auto impl = std::make_unique<Impl>();
    impl->context = platform::mupdf::Context::Create(budget);
    if (!impl->context) return 1;
    impl->context->EchoToStderr(!quiet);
    switch (platform::mupdf::Document::Open(*impl->context, path, true, impl->document)) {
        case platform::mupdf::OpenStatus::Opened: break;
        case platform::mupdf::OpenStatus::NotARegularFile:
        case platform::mupdf::OpenStatus::NoPdfHeader:
        case platform::mupdf::OpenStatus::TooLarge: return 1;
        case platform::mupdf::OpenStatus::Unreadable: return 3;
    }
    impl->ctx = impl->context->get();
    impl->doc = impl->document->Pdf();
    std::error_code ec;
    impl->path = std::filesystem::absolute(path, ec);
    if (ec) impl->path = path;

    // The last authentication must be a successful one: a failed attempt
    // leaves MuPDF holding a wrong key.
    platform::mupdf::Document& document = *impl->document;
    bool owner = false;
    bool opened = false;
    if (ownerPassword && *ownerPassword && (document.Authenticate(ownerPassword) & 4)) owner = opened = true;
    if (!opened && userPassword) opened = document.Authenticate(userPassword) != 0;
    if (!opened) opened = document.Authenticate("") != 0;
    if (!opened) return 4;
    if (!ignoreProtect && !owner && !impl->mayCopy()) return 5;
    if (!impl->loadPageTree()) return 2;

    out.reset(new Document(std::move(impl)));
    return 0;
}

int Document::pageCount() const { return impl_->pages; }

bool Document::convert(std::int32_t firstPage, std::int32_t lastPage, bool html, const std::string& outputPath,
                       const ConvertOptions& options, std::string& failure) {
    std::lock_guard lock(impl_->mutex);
    impl_->context->EchoToStderr(!options.quiet);
    const std::int32_t pages = impl_->pages;
    const std::int32_t first = firstPage < 1 ? 1 : firstPage;
    const std::int32_t last = lastPage < 1 || lastPage > pages ? pages : lastPage;
    failure.clear();
    auto fail = [&](std::string cause) {
        failure = std::move(cause);
        return false;
    };
    auto systemFailure = [&](int error) { return fail(platform::fileio::ErrorText(error)); };
    if (first > last && lastPage >= 1 && lastPage <= pages) return fail(ReversedRangeText(first, lastPage));
    if (first > last) return fail("page " + std::to_string(first) + " is past the last page, " + std::to_string(last));
    if (isBlank(outputPath)) return fail("no output file is named");
    if (sameFile(impl_->path, outputPath)) return fail("the output file is the PDF being read");

    int error = 0;
    auto file = OutputFile::create(outputPath, error);
    if (!file) {
        // Replacing a device or a FIFO would replace the node itself, so the file layer refuses it
        // before the system is asked (EINVAL, which would say nothing here).
        std::error_code ec;
        const auto status = std::filesystem::status(outputPath, ec);
        if (error == EINVAL && !ec && !std::filesystem::is_regular_file(status) &&
            !std::filesystem::is_directory(status))
            return fail("the output file is a device or a FIFO, not a regular file");
        return systemFailure(error);
    }
    std::string buffer;
    buffer.reserve(2 * kWriteChunk);
    if (html) appendHtmlHead(buffer, impl_->title());
    std::vector<Glyph> glyphs;
    for (std::int32_t p = first; p <= last; ++p) {
        glyphs.clear();
        if (!impl_->extractPage(p - 1, glyphs)) return fail("page " + std::to_string(p) + " cannot be read");
        const PageLayout layout = layoutPage(glyphs, options.thresholds);
        if (html)
            appendPageHtml(buffer, layout, glyphs, p);
        else
            appendPageText(buffer, layout, glyphs);
        buffer += options.pageBreak;
        if (buffer.size() >= kWriteChunk) {
            if (const int written = file->write(buffer); written != 0) return systemFailure(written);
            buffer.clear();
        }
    }
    if (html) appendHtmlTail(buffer);
    if (const int written = file->write(buffer); written != 0) return systemFailure(written);
    if (const int committed = file->commit(); committed != 0) return systemFailure(committed);
    return true;
}

}  // namespace platform::pdftext

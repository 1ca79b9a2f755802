/*
 * Forces the user's formatting overrides onto the document held in a text control and refreshes
 * its fields before a save. UpdateDocumentFields selects each header, footer and main-text part in
 * turn and walks its fields with ForEachField, writing the page count into NUMPAGES fields. Back
 * in the main text, it writes each drop-down's stored entry, which detail::StoredDropDownEntry
 * cuts from the field's tab-separated type data. ApplyOverridesAfterFieldRefresh then selects the
 * whole text, hands it to the page, paragraph and font helpers as the settings' switches allow,
 * and writes the PDF and image save attributes on every call. Offsets given to the control are
 * UTF-16 units, counted from the UTF-8 text by Utf16Length.
 */
#include "engine/document_formatting.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace engine {

namespace tc = platform::textcontrol;

namespace {

// Every group of fields, as the control's FieldNext takes it.
constexpr std::int32_t kAllFieldGroups = -32768;
// StoredDropDownEntry removes every occurrence of this marker from the fifth item, not only a
// leading one.
constexpr std::string_view kListEntryMarker = "w:listEntry w:val=";

// The parts whose page-count fields are refreshed, in the order they are visited.
constexpr tc::TextPart kPartsWithPageCounts[] = {tc::txFirstFooter, tc::txFirstHeader, tc::txFooter, tc::txHeader,
                                                 tc::txMainText};

// Continuation bytes have the bit pattern 10xxxxxx; skipping them counts each encoded character
// once, at its lead byte.
bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The control counts offsets in UTF-16 units: a character beyond the basic plane counts two.
std::int32_t Utf16Length(std::string_view utf8) {
    std::int32_t length = 0;
    for (const char byte : utf8) {
        if (IsUtf8Continuation(byte)) continue;
        // A lead byte of 0xF0 or above starts a four-byte sequence, which UTF-16 stores as a
        // surrogate pair: "a€😀" counts 1 + 1 + 2 = 4.
        length += (static_cast<unsigned char>(byte) >= 0xF0) ? 2 : 1;
    }
    return length;
}

// Keeps empty items, so "a\t\tb" gives {"a", "", "b"} and a trailing tab gives a trailing empty
// item; empty text gives no items at all.
std::vector<std::string_view> SplitAtTabs(std::string_view text) {
    std::vector<std::string_view> items;
    if (text.empty()) return items;
    std::size_t start = 0;
    for (std::size_t tab; (tab = text.find('\t', start)) != std::string_view::npos; start = tab + 1) {
        items.push_back(text.substr(start, tab - start));
    }
    items.push_back(text.substr(start));
    return items;
}

// Removes non-overlapping occurrences left to right, copying the text between them; pieces joined
// by a removal are not searched again.
std::string RemoveEvery(std::string_view text, std::string_view what) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(what, start)) != std::string_view::npos; start = found + what.size()) {
        result.append(text.substr(start, found - start));
    }
    result.append(text.substr(start));
    return result;
}

// The text up to the first tab, or the whole text when it has none.
std::string_view FirstItem(std::string_view fieldTypeData) { return fieldTypeData.substr(0, fieldTypeData.find('\t')); }

// Walks the fields of the part last selected, making each one current before calling visit.
// FieldNext hands out identifiers in an order of its own; one seen before ends the walk, so a
// control that loops can never hold up the conversion.
template <typename Visit>
void ForEachField(tc::TXTextControl& control, Visit visit) {
    std::set<std::int32_t> seen;
    // FieldNext(0, ...) yields the first field; an identifier of 0 or less, or one already in
    // seen, stops the walk.
    for (std::int32_t id = control.FieldNext(0, kAllFieldGroups); id > 0 && seen.insert(id).second;
         id = control.FieldNext(id, kAllFieldGroups)) {
        // A nonzero return skips that field and the walk goes on to the next identifier.
        if (control.SetFieldCurrent(id)) continue;
        visit();
    }
}

void SelectWholeText(tc::TXTextControl& control) {
    control.SetSelStart(0);
    // The length is counted in UTF-16 units, because Text() returns UTF-8 and a plain byte count
    // would overshoot on non-ASCII text.
    control.SetSelLength(Utf16Length(control.Text()));
}

void ApplyPageSettings(tc::TXTextControl& control, const foundation::MainSettings& s) {
    // The control's attributes refuse a margin of 0; the page itself takes it.
    const auto attributeMargin = [](std::int32_t twips) { return twips == 0 ? 1 : twips; };
    control.SetLoadSaveAttribute(tc::txPageMarginL, attributeMargin(s.lQDLPageMarginL));
    control.SetLoadSaveAttribute(tc::txPageMarginT, attributeMargin(s.lQDLPageMarginT));
    control.SetLoadSaveAttribute(tc::txPageMarginR, attributeMargin(s.lQDLPageMarginR));
    control.SetLoadSaveAttribute(tc::txPageMarginB, attributeMargin(s.lQDLPageMarginB));
    // The page setters get the raw values, so a 0 margin reaches the page.
    control.SetPageMarginL(s.lQDLPageMarginL);
    control.SetPageMarginT(s.lQDLPageMarginT);
    control.SetPageMarginR(s.lQDLPageMarginR);
    control.SetPageMarginB(s.lQDLPageMarginB);
    control.SetLoadSaveAttribute(tc::txStyleSheetSaveMode, s.lQDLStyleSheetOption);
    control.SetLoadSaveAttribute(tc::txStyleSheetFile, s.sQDLStyleSheetFile);
    control.SetLoadSaveAttribute(tc::txPageHeight, s.lQDLPageHeight);
    control.SetLoadSaveAttribute(tc::txPageWidth, s.lQDLPageWidth);
    control.SetPageHeight(s.lQDLPageHeight);
    control.SetPageWidth(s.lQDLPageWidth);
}

void ApplyParagraphSettings(tc::TXTextControl& control, const foundation::MainSettings& s) {
    const std::pair<const char*, std::int32_t> values[] = {
        {"Alignment", s.lQDLAlignment},
        {"FrameDistance", s.lQDLFrameDistance},
        {"FrameLineWidth", s.lQDLFrameLineWidth},
        {"FrameStyle", s.lQDLFrameStyle},
        {"IndentB", s.lQDLIndentB},
        {"IndentFL", s.lQDLIndentFL},
        {"IndentL", s.lQDLIndentL},
        {"IndentR", s.lQDLIndentR},
        {"IndentT", s.lQDLIndentT},
        {"LineSpacing", s.lQDLLineSpacing},
        {"LineSpacingT", s.lQDLLineSpacingT},
    };
    // Each value is set by member name on the current selection; a value the control refuses, such
    // as an Alignment of 9, leaves that member and the rest still apply.
    for (const auto& [member, value] : values) control.Set(member, value);
}

void ApplyFontSettings(tc::TXTextControl& control, const foundation::MainSettings& s) {
    const std::pair<const char*, std::int32_t> values[] = {
        {"BaseLine", s.lQDLBaseLine},
        {"FontBold", s.lQDLFontBold},
        {"FontItalic", s.lQDLFontItalic},
        {"FontSize", s.lQDLFontSize},
        {"FontStrikethru", s.lQDLFontStrikethru},
        {"FontUnderline", s.lQDLFontUnderline},
        {"FontUnderlineStyle", s.lQDLFontUnderlineStyle},
        {"ForeColor", s.lQDLForeColor},
        {"TextBkColor", s.lQDLTextBkColor},
    };
    for (const auto& [member, value] : values) {
        // A size below kSmallestChosenFontSize is skipped, e.g. the default 1; a size of 20 is
        // applied.
        if (member == std::string_view("FontSize") && !IsChosenFontSize(value)) continue;
        control.Set(member, value);
    }
    control.SetFontName(s.sQDLFontName);
}

}  // namespace

namespace detail {

std::optional<std::string> StoredDropDownEntry(std::string_view fieldTypeData) {
    const auto items = SplitAtTabs(fieldTypeData);
    if (items.size() < 5 || items[0] != "FORMDROPDOWN") return std::nullopt;
    // With the data w:listEntry w:val="Green", this leaves "Green" with its quotes, seven
    // characters long.
    std::string entry = RemoveEvery(items[4], kListEntryMarker);
    // Over three UTF-16 units the outer characters are taken as quotes: "Green" in quotes keeps
    // Green, while "S" in quotes (three units) stays as it is.
    if (Utf16Length(entry) > 3) {
        // Drop the first and the last character, whole, however many bytes each takes.
        std::size_t first = 1;
        while (first < entry.size() && IsUtf8Continuation(entry[first])) ++first;
        std::size_t last = entry.size() - 1;
        while (last > first && IsUtf8Continuation(entry[last])) --last;
        // first is the byte after the first character and last the byte where the last character
        // starts, so «Wien», eight bytes, gives first 2, last 6 and the substring Wien.
        entry = entry.substr(first, last - first);
    }
    return entry;
}

}  // namespace detail

void UpdateDocumentFields(tc::TXTextControl& TXTextControl1) {
    // These load attributes are written on every call, before any part is selected.
    TXTextControl1.SetLoadSaveAttribute(tc::txLoadHighEditFields, 0);
    TXTextControl1.SetLoadSaveAttribute(tc::txLoadMSWordFields, 1);
    TXTextControl1.SetLoadSaveAttribute(tc::txMSWordFieldTypeNames, std::string(kMSWordFieldTypeNames));

    // Selecting a part makes FieldNext walk that part's fields only.
    for (const auto part : kPartsWithPageCounts) {
        // A part the document lacks has no fields to refresh.
        if (!TXTextControl1.SetHeaderFooterSelect(part)) continue;
        ForEachField(TXTextControl1, [&] {
            // The field kind is the first tab-separated item of its type data.
            if (FirstItem(TXTextControl1.FieldTypeData()) == "NUMPAGES") {
                // The count is written as decimal text, e.g. a stale stored 1 becomes 3 in a
                // three-page document.
                TXTextControl1.SetFieldText(std::to_string(TXTextControl1.CurrentPages()));
            }
        });
    }

    // Back on the main text; if that selection fails, drop-down entries are not refreshed.
    if (!TXTextControl1.SetHeaderFooterSelect(tc::txNone)) return;
    ForEachField(TXTextControl1, [&] {
        if (const auto entry = detail::StoredDropDownEntry(TXTextControl1.FieldTypeData())) {
            TXTextControl1.SetFieldText(*entry);
        }
    });
}

void ApplyDocumentFormattingOverrides(tc::TXTextControl& TXTextControl1, const foundation::MainSettings& settings) {
    UpdateDocumentFields(TXTextControl1);
    // Fields are refreshed before the overrides run.
    ApplyOverridesAfterFieldRefresh(TXTextControl1, settings);
}

void ApplyOverridesAfterFieldRefresh(tc::TXTextControl& TXTextControl1, const foundation::MainSettings& settings) {
    // Set on every call, whatever the switches say.
    TXTextControl1.ZoomFactor = 100;

    if (settings.bOverridePageSettings || settings.bOverrideParagraphSettings || settings.bOverrideFontSettings) {
        // One selection serves the page, paragraph and font helpers that follow.
        SelectWholeText(TXTextControl1);
    }
    // A nonzero ObjectNext means the document holds at least one image; without one, ImageSaveMode
    // is left as it was.
    if (TXTextControl1.ObjectNext(0, tc::txImages) != 0) {
        TXTextControl1.ImageSaveMode = settings.bEmbedImageIntoOutput ? 1 : 0;
    }
    if (settings.bOverridePageSettings) ApplyPageSettings(TXTextControl1, settings);
    if (settings.bOverrideParagraphSettings) ApplyParagraphSettings(TXTextControl1, settings);
    if (settings.bOverrideTopBottomParagraphDistance) {
        // Selected again so the zeros reach every paragraph. Running after ApplyParagraphSettings,
        // they replace its IndentT and IndentB values.
        SelectWholeText(TXTextControl1);
        TXTextControl1.Set("IndentT", 0);
        TXTextControl1.Set("IndentB", 0);
    }
    // Font values come last, on the selection the earlier steps left.
    if (settings.bOverrideFontSettings) ApplyFontSettings(TXTextControl1, settings);

    // Written whatever the switches say, so no document is saved with an earlier one's passwords
    // or image settings.
    if (settings.bOverridePDFSettings) {
        TXTextControl1.SetLoadSaveAttribute(tc::txPDFUserPassword, settings.sQDLPDFUserPassword);
        TXTextControl1.SetLoadSaveAttribute(tc::txPDFMasterPassword, settings.sQDLPDFMasterPassword);
        TXTextControl1.SetLoadSaveAttribute(tc::txPDFAccessPermissions, settings.lDocAccessPermissions);
    } else {
        TXTextControl1.SetLoadSaveAttribute(tc::txPDFUserPassword, std::string());
        TXTextControl1.SetLoadSaveAttribute(tc::txPDFMasterPassword, std::string());
    }
    if (settings.bOverrideImageSettings) {
        TXTextControl1.SetLoadSaveAttribute(tc::txImageCompressionQuality, settings.lImageComparessionQuality);
        TXTextControl1.SetLoadSaveAttribute(tc::txMaxImageResolution, settings.lImageMaxResolution);
    } else {
        // Zero is written in place of the previous document's values.
        TXTextControl1.SetLoadSaveAttribute(tc::txImageCompressionQuality, 0);
        TXTextControl1.SetLoadSaveAttribute(tc::txMaxImageResolution, 0);
    }
}

}  // namespace engine

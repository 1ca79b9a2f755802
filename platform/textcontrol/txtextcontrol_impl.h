#pragma once
// The control's inside, shared by its files: txtextcontrol.cpp (the document, page, attributes,
// text and selection), txtextcontrol_files.cpp (load and save), txtextcontrol_pdf.cpp (the PDF
// export's choices), txtextcontrol_formatting.cpp (selection formatting) and
// txtextcontrol_fields.cpp (objects and fields), txtextcontrol_textmap.cpp (where the offsets of
// the text lie in the document) and txtextcontrol_paragraphs.cpp (removing empty paragraphs). Not
// for use outside this folder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextTable.hpp>

#include "platform/office/html_confine.h"
#include "platform/office/office_document.h"
#include "platform/office/office_uno.h"
#include "platform/textcontrol/formats.h"
#include "platform/textcontrol/txtextcontrol.h"

namespace platform::textcontrol {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using office::FileUrl;
using office::ToOUString;
using office::ToUtf8;
using ::rtl::OUString;

namespace detail {

inline std::int32_t TwipsToMm100(std::int32_t twips) {
    return static_cast<std::int32_t>(std::lround(twips * 127.0 / 72.0));
}
inline std::int32_t Mm100ToTwips(std::int32_t mm100) {
    return static_cast<std::int32_t>(std::lround(mm100 * 72.0 / 127.0));
}

inline TXRaisedError Invalid(const std::string& what) { return {kErrorInvalidValue, "Invalid value: " + what}; }

inline css::beans::PropertyValue Prop(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

template <typename T>
Any A(const T& value) {
    return Any(value);
}

inline Sequence<css::beans::PropertyValue> Props(std::initializer_list<css::beans::PropertyValue> list) {
    return Sequence<css::beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

// Moves cursor count steps to the right (to the left for a negative count): false when the text
// ended first.
inline bool MoveRight(const Reference<css::text::XTextCursor>& cursor, std::int32_t count, bool expand) {
    while (count != 0) {
        const auto step = static_cast<sal_Int16>(std::clamp<std::int32_t>(count, -32767, 32767));
        if (!(step > 0 ? cursor->goRight(step, expand) : cursor->goLeft(static_cast<sal_Int16>(-step), expand)))
            return false;
        count -= step;
    }
    return true;
}

// Creates path (which must not exist) holding bytes, readable by its owner only: 0 or an errno
// value.
int WriteNewFile(const std::string& path, const std::string& bytes);

// Walks text's elements in reading order: each table's cells, row by row, go to cell and then the
// table itself to table; every other element (a paragraph) goes to paragraph.
void ForEachElement(const Reference<css::text::XText>& text, const std::function<void(const Any&)>& paragraph,
                    const std::function<void(const Reference<css::text::XText>&)>& cell,
                    const std::function<void(const Reference<css::text::XTextTable>&)>& table = {});

// True when the paragraph shows nothing but its text: no field, note, mark, tracked change or
// object at a character, and nothing anchored to the paragraph itself, all of which would go with it.
bool HoldsTextOnly(const Reference<css::beans::XPropertySet>& paragraph);

// The PDF permission bits (PDF_PERM_*) of the control's txPDFAccessPermissions bits.
int PdfPermissionBits(std::int32_t controlBits);
// The export choices for a PDF save of filter, from the control's attributes; never a password,
// which the save applies to the written file itself.
Sequence<css::beans::PropertyValue> PdfFilterData(const FormatFilter& filter,
                                                  const std::map<int, std::int32_t>& numbers);

// Where the control's text lies in the document. The text is every paragraph of the main text in
// reading order, table cells (nested ones too) taking their paragraphs in place, joined by "\n";
// frames, headers and footers are not part of it. Each character of it is a point a text cursor
// can reach by moving right from its paragraph's start, and that is not the body's own string:
// a body cursor jumps a whole table in one step, a field shows its text but is a single step, and
// an input field's text sits between two steps of its own.
struct TextMap {
    // A stretch of a paragraph's text: Linear maps character for character onto cursor steps;
    // Wrapped is an input field's text, one step in from the field's edges; Atomic (a field, a
    // footnote mark) is one piece of the document whatever its text.
    enum class Kind { Linear, Wrapped, Atomic };
    struct Piece {
        Kind kind = Kind::Linear;
        std::int32_t flatStart = 0;
        std::int32_t flatLength = 0;
        std::int32_t stepStart = 0;
        std::int32_t steps = 0;
        std::int32_t flatEnd() const { return flatStart + flatLength; }
    };
    struct Paragraph {
        Reference<css::text::XText> text;  // the body or the table cell holding it
        int textId = 0;                    // 0 the body; one number per cell
        Reference<css::text::XTextRange> range;
        std::int32_t flatStart = 0;
        std::int32_t flatLength = 0;
        std::int32_t steps = 0;
        std::vector<Piece> pieces;
        // range was met in a walk from a cursor: it covers the paragraph as it was then.
        bool partial = false;
    };
    // A point of the document: a paragraph and a number of cursor steps from its start.
    struct Point {
        std::size_t paragraph = 0;
        std::int32_t step = 0;
        int insideWrapped = -1;  // the Wrapped piece it lies inside of, if any
        bool cutsAtom = false;   // it lay within an Atomic piece's text
    };

    // flat is the text as it is now.
    bool valid = false;
    // paragraphs (or plain) say where each offset of flat lies in the document. Walking every
    // paragraph and table cell for that costs the office several calls a cell, so only the members
    // that take or give offsets within the document make it; the text alone is the body's string.
    bool placed = false;
    // A document of nothing but paragraphs of text (no table, section, field, note or drawn object, and
    // its text just as many cursor steps long): its text is the body's own and offsets are
    // steps of a body cursor, which takes the office a handful of calls instead of several per
    // paragraph. paragraphs stays empty.
    bool plain = false;
    std::vector<Paragraph> paragraphs;
    std::u32string flat;
    // A point just before the text last put in, which that change left where it was: the next
    // selection near it (a replacement working back through a paragraph) is reached by the steps
    // between the two. Each cursor step costs the office time that grows with its paragraph, so
    // walking from the paragraph's start (or the text's, in a plain document) for every
    // replacement made one long paragraph cost the square of its matches. Made again with the map.
    struct Anchor {
        Reference<css::text::XTextCursor> cursor;
        std::size_t paragraph = 0;  // always 0 in a plain document, where step is the text offset
        std::int32_t step = 0;
    } anchor;

    std::int32_t Length() const { return static_cast<std::int32_t>(flat.size()); }
    // The document points of the selection [start, end) of the text.
    Point StartPoint(std::int32_t start, std::int32_t end) const;
    Point EndPoint(std::int32_t start, std::int32_t end) const;
};

// The text as the control counts it: one element per character, a character beyond 16 bits
// counting one.
std::u32string CodePoints(const OUString& text);
OUString FromCodePoints(std::u32string_view text);

}  // namespace detail

struct TXTextControl::Impl final : office::OfficeReferenceHolder {
    explicit Impl(office::Office& o) : office(o) { office::RegisterHolder(office, this); }
    ~Impl();

    // A document read from a file; an empty one the control made itself holds nothing that a
    // fresh office would lose.
    bool HoldsDocument() const override { return document.is() && documentFromFile; }

    void DropOfficeReferences() override {
        if (document.is()) lost = true;
        document.clear();
        layoutHeld.clear();
        fields.clear();
        fieldsFresh = false;
        textMap = {};
        formattedRuns = {};
        documentFields = {};
    }

    void RaiseEvent(int number, const std::string& text) const {
        bool cancel = false;
        if (handler) handler(number, text, cancel);
    }

    void CloseDocument();

    using DocumentBody = std::function<void(const Reference<css::text::XTextDocument>&)>;
    // Runs body on the document, making an empty one first when there is none. 0, or a failure
    // number with its text. A body that leaves the text as it is says so (keepsText), so that the
    // text's map is not made again.
    int WithDocument(const DocumentBody& body, std::string& errorText, bool keepsText = false);

    // The text, read again when the document has changed since.
    const std::u32string& TextOf(const Reference<css::text::XTextDocument>& doc) const;
    // The text's map with its offsets placed in the document, made when the document has changed
    // since or only its text was read.
    const detail::TextMap& TextMapOf(const Reference<css::text::XTextDocument>& doc) const;
    // The selection as cursors over the document: one for each run of it within one text (the
    // body, a table cell), in order. cutsField is set when an end of it lies within a field's text.
    std::vector<Reference<css::text::XTextCursor>> SelectionRuns(const Reference<css::text::XTextDocument>& doc,
                                                                 bool* cutsField = nullptr) const;
    // The selection's first run: all of it unless it reaches across table cells.
    Reference<css::text::XTextCursor> SelectionCursor(const Reference<css::text::XTextDocument>& doc) const {
        return SelectionRuns(doc).front();
    }
    // The selection as one cursor over the body, taking in whole any table an end of it lies in
    // (a table at the very start of the document stays out: a body cursor cannot start before it).
    Reference<css::text::XTextCursor> SelectionInBody(const Reference<css::text::XTextDocument>& doc) const;
    // After the selection, a single paragraph's stretch, was replaced by text holding no paragraph
    // break: measures that paragraph again and moves the ones after it.
    void RemeasureSelectedParagraph(const Reference<css::text::XTextDocument>& doc);
    // Before the selection's single run is replaced: keeps the point just before it as the map's
    // anchor, or none when the selection starts its paragraph.
    void AnchorBeforeSelection(const Reference<css::text::XTextCursor>& run);
    // True when the selection is the insertion point at the end of the text, in the body.
    bool SelectionAtTextEnd() const;
    // After a change at the end of the text: measures its last paragraph again and the ones the
    // change added after it.
    void RemeasureFromLastParagraph(const Reference<css::text::XTextDocument>& doc);

    // The document's page styles in use, the first page's style first.
    std::vector<Reference<css::beans::XPropertySet>> PageStyles(const Reference<css::text::XTextDocument>& doc) const;
    std::int32_t PageValue(int index) const;
    TXRaisedError SetPageValue(int index, std::int32_t twips);

    // Fields of the selected part.
    void CollectFields(const Reference<css::text::XTextDocument>& doc);
    // Runs a field member's body: one that adds, removes or moves no field (selecting a part,
    // reading a field, setting its text, the page count), so what the member before it found out
    // about the document's fields stays known.
    TXRaisedError RunOnFields(const DocumentBody& body, bool keepsText);
    Reference<css::text::XTextField> CurrentField() const {
        if (fieldCurrent < 1 || fieldCurrent > static_cast<std::int32_t>(fields.size())) return {};
        return fields[static_cast<std::size_t>(fieldCurrent - 1)];
    }

    // Selection formatting by member name; an unknown name reads 0 and raises 380 when set.
    std::int32_t GetFormatting(const std::string& member) const;
    TXRaisedError SetFormatting(const std::string& member, std::int32_t value);

    // A query that reports failure as raised (the members that read and write the document).
    TXRaisedError Run(const DocumentBody& body, bool keepsText = false) {
        std::string error;
        const int code = WithDocument(body, error, keepsText);
        return code == 0 ? TXRaisedError{} : TXRaisedError{code, error};
    }

    office::Office& office;
    TXErrorHandler handler;
    Reference<css::lang::XComponent> document;
    // The document whose layout a LayoutHold holds back, and how many holds live.
    Reference<css::lang::XComponent> layoutHeld;
    int layoutHolds = 0;
    bool documentFromFile = false;
    bool lost = false;
    // What lost the document, for the calls after the one that failed on it; empty when unknown.
    std::string lostBecause;
    // The text of a call that finds the document lost.
    std::string LostText() const {
        return lostBecause.empty() ? office::kDocumentLost : std::string(office::kDocumentLost) + ": " + lostBecause;
    }
    std::map<int, std::int32_t> numbers;
    std::map<int, std::string> texts;
    std::int32_t selStart = 0;
    std::int32_t selLength = 0;
    std::int32_t part = txMainText;
    std::vector<Reference<css::text::XTextField>> fields;
    std::int32_t fieldCurrent = 0;
    // True while fields still holds what selecting the part collected: nothing has reached the
    // document since, so the walk that follows the selection need not collect them again.
    bool fieldsFresh = false;
    // What the field members found out about the document's fields: each field with its anchor and
    // whether that lies in the main text, the page styles in use and the texts of each header or
    // footer part. Walking the five parts one after another reads them once, not once per part;
    // any call but a field member's drops them.
    struct DocumentFields {
        struct Field {
            Reference<css::text::XTextField> field;
            Reference<css::text::XTextRange> anchor;
            int inBody = -1;  // not asked yet
        };
        bool known = false;
        std::vector<Field> all;
        std::optional<std::vector<Reference<css::beans::XPropertySet>>> pageStyles;
        std::map<std::string, std::vector<Reference<css::text::XText>>> partTexts;
    };
    DocumentFields documentFields;
    // Page values given while there was no document, for the empty one made later.
    std::map<int, std::int32_t> pendingPage;
    // The queries and fragments of the loaded web page's references, which the office read it
    // without, for the page saved from it.
    office::ReferenceSuffixes pageSuffixes;
    // The text and its map; read again whenever a member may have changed the document.
    mutable detail::TextMap textMap;
    // The selection's runs as the last formatting member found them. Formatting changes no text,
    // so the members that set one value after another over the same selection take them again
    // instead of finding them anew (a cursor for every table cell of it); any other call that
    // reaches the document drops them.
    struct FormattedRuns {
        std::int32_t selStart = -1;
        std::int32_t selLength = -1;
        std::vector<Reference<css::text::XTextCursor>> runs;
        // The one body cursor over the whole text (see FormatSelection), once made.
        Reference<css::text::XTextCursor> whole;
    };
    FormattedRuns formattedRuns;
    // The selection's runs for a formatting member: those of the member before when the selection
    // is the same, found anew otherwise. Kept for the next member while the change succeeds. A
    // change that reads nothing of the runs (wholeWillDo) over a selection of the whole text takes
    // one cursor over the body instead, which reaches into every table cell in one call: no
    // cursor for each cell.
    TXRaisedError FormatSelection(
        const std::function<void(const std::vector<Reference<css::text::XTextCursor>>&)>& format,
        bool wholeWillDo = false);
    // A cursor over the whole body standing for the selection, when the selection is the whole
    // text and a body cursor covers exactly that; empty otherwise. Needs the text's length only,
    // not its map.
    Reference<css::text::XTextCursor> WholeTextCursor(const Reference<css::text::XTextDocument>& doc) const;
    std::int32_t frameLineWidth = 20;
    std::int32_t underlineStyle = 1;
};

}  // namespace platform::textcontrol

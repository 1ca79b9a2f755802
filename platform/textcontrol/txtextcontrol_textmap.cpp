// Where the offsets of the control's text lie in the document, and the selection made from them.
#include <atomic>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextSectionsSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

#include "platform/textcontrol/txtextcontrol_impl.h"

namespace platform::textcontrol {

using namespace detail;

namespace detail {

// Turns the UTF-16 string into one element per code point. iterateCodePoints moves i by one unit,
// or by two for a surrogate pair, so "a" followed by one emoji becomes two elements from three
// units. The reserve uses the unit count, which is never less than the result's size. All flat
// offsets in the map count these elements.
std::u32string CodePoints(const OUString& text) {
    std::u32string chars;
    chars.reserve(static_cast<std::size_t>(text.getLength()));
    for (sal_Int32 i = 0; i < text.getLength();) chars.push_back(static_cast<char32_t>(text.iterateCodePoints(&i)));
    return chars;
}

// Builds the UTF-16 string back from code points, so it undoes CodePoints. The reinterpret_cast
// depends on the static_assert that char32_t and sal_uInt32 have the same size.
OUString FromCodePoints(std::u32string_view text) {
    static_assert(sizeof(char32_t) == sizeof(sal_uInt32));
    return OUString(reinterpret_cast<const sal_uInt32*>(text.data()), static_cast<sal_Int32>(text.size()));
}

// Each element of text that is not a table goes to paragraph, in document order. For a table,
// every cell that is itself a text goes to cell, in the order getCellNames gives. Then table is
// called, but only when a callable was passed.
void ForEachElement(const Reference<css::text::XText>& text, const std::function<void(const Any&)>& paragraph,
                    const std::function<void(const Reference<css::text::XText>&)>& cell,
                    const std::function<void(const Reference<css::text::XTextTable>&)>& table) {
    const auto elements = Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (elements->hasMoreElements()) {
        const Any element = elements->nextElement();
        const Reference<css::text::XTextTable> found(element, UNO_QUERY);
        if (!found.is()) {
            paragraph(element);
            continue;
        }
        // Cells are visited through the table's name list, so a caller that recurses into each
        // cell takes the cell's paragraphs before the table's next sibling element.
        for (const auto& name : found->getCellNames()) {
            const Reference<css::text::XText> inCell(found->getCellByName(name), UNO_QUERY);
            if (inCell.is()) cell(inCell);
        }
        if (table) table(found);
    }
}

namespace {

// The paragraph that holds the flat offset at: the last one starting at or before it.
std::size_t ParagraphAt(const std::vector<TextMap::Paragraph>& paragraphs, std::int32_t at) {
    // The search needs paragraphs sorted by flatStart, which the builders give by appending in
    // text order. With starts 0, 6 and 10 and at = 6, upper_bound finds index 2, so paragraph 1 is
    // returned. Offset 5, the '\n' between the first two paragraphs, maps to the end of paragraph
    // 0.
    const auto after =
        std::upper_bound(paragraphs.begin(), paragraphs.end(), at,
                         [](std::int32_t offset, const TextMap::Paragraph& p) { return offset < p.flatStart; });
    // An offset before the first paragraph's start still maps to paragraph 0, and StartPoint then
    // clamps its offset to 0.
    return after == paragraphs.begin() ? 0 : static_cast<std::size_t>(after - paragraphs.begin() - 1);
}

// A point strictly inside piece k's text: an input field's opening edge is one step of its own.
void PlaceInsideText(TextMap::Point& point, const TextMap::Piece& piece, std::size_t k, std::int32_t at) {
    const bool wrapped = piece.kind == TextMap::Kind::Wrapped;
    // Example: a Wrapped piece with flatStart 3 and stepStart 4, with at = 5, gives step 4 + 1 + 2
    // = 7. The extra 1 steps over the field's opening edge.
    point.step = piece.stepStart + (wrapped ? 1 : 0) + (at - piece.flatStart);
    if (wrapped) point.insideWrapped = static_cast<int>(k);
}

}  // namespace

// Maps a flat offset to a paragraph and a cursor step inside it for the selection's start. end is
// needed to decide whether the start goes into an input field or stays before it. An empty map
// gives a default Point.
TextMap::Point TextMap::StartPoint(std::int32_t start, std::int32_t end) const {
    Point point;
    if (paragraphs.empty()) return point;
    point.paragraph = ParagraphAt(paragraphs, start);
    const Paragraph& p = paragraphs[point.paragraph];
    const std::int32_t at = std::max(0, start - p.flatStart);
    const std::int32_t until = end - p.flatStart;
    // If no piece ends after at, the offset sits at the paragraph's end, for example on the '\n'
    // that follows it. The start is then the paragraph's last step.
    point.step = p.steps;
    for (std::size_t k = 0; k < p.pieces.size(); ++k) {
        const Piece& piece = p.pieces[k];
        // Pieces that end here lie before the point, even those with no text at all.
        if (piece.flatEnd() <= at) continue;
        // Example: a Wrapped piece covering offsets 3 to 7 with stepStart 3. A selection 3 to 5
        // starts at step 4, inside the field. A selection 3 to 8 starts at step 3, so the whole
        // field is taken.
        if (at <= piece.flatStart) {
            // At its front edge: inside an input field only when the selection ends within it.
            const bool inside = piece.kind == Kind::Wrapped && until > at && until < piece.flatEnd();
            point.step = piece.stepStart + (inside ? 1 : 0);
            if (inside) point.insideWrapped = static_cast<int>(k);
        } else if (piece.kind == Kind::Atomic) {
            point.step = piece.stepStart;
            point.cutsAtom = true;
        } else {
            PlaceInsideText(point, piece, k, at);
        }
        break;
    }
    return point;
}

// Mirrors StartPoint for the selection's end. It scans pieces from the back, and start decides
// whether the end stays inside an input field or goes past its closing edge. An empty map gives a
// default Point.
TextMap::Point TextMap::EndPoint(std::int32_t start, std::int32_t end) const {
    Point point;
    if (paragraphs.empty()) return point;
    point.paragraph = ParagraphAt(paragraphs, end);
    const Paragraph& p = paragraphs[point.paragraph];
    // The offset is capped at the paragraph's length, so an end on the '\n' or beyond falls at the
    // paragraph's last piece.
    const std::int32_t at = std::min(p.flatLength, end - p.flatStart);
    const std::int32_t from = start - p.flatStart;
    point.step = 0;
    // step keeps 0 when every piece starts at or after at, meaning the end is the paragraph's
    // first step.
    for (std::size_t k = p.pieces.size(); k-- > 0;) {
        const Piece& piece = p.pieces[k];
        // Pieces that start here lie after the point, even those with no text at all.
        if (piece.flatStart >= at) continue;
        if (at >= piece.flatEnd()) {
            // Example: the Wrapped piece covering offsets 3 to 7 with stepStart 3 and 6 steps. A
            // selection 5 to 7 ends at step 3 + 6 - 1 = 8, before the closing edge. A selection 1
            // to 7 ends at step 9, after the field.
            const bool inside = piece.kind == Kind::Wrapped && from > piece.flatStart && from < at;
            point.step = piece.stepStart + piece.steps - (inside ? 1 : 0);
            if (inside) point.insideWrapped = static_cast<int>(k);
        } else if (piece.kind == Kind::Atomic) {
            point.step = piece.stepStart + piece.steps;
            point.cutsAtom = true;
        } else {
            PlaceInsideText(point, piece, k, at);
        }
        break;
    }
    return point;
}

}  // namespace detail

namespace {

// The cursor steps from range's start to its end within text; -1 when they cannot be counted.
std::int32_t CountSteps(const Reference<css::text::XText>& text, const Reference<css::text::XTextRange>& range) {
    try {
        // Ranges can only be compared in a text that offers XTextRangeCompare. Without it the
        // count is reported as unknown.
        Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY);
        if (!compare.is()) return -1;
        const auto cursor = text->createTextCursorByRange(range->getStart());
        // at is the cursor itself seen as a range, so each goRight also moves at.
        const Reference<css::text::XTextRange> at(cursor.get());
        const auto end = range->getEnd();
        std::int32_t steps = 0;
        // compareRegionStarts is positive while at still lies before end, so the loop stops on the
        // first step that reaches the range's end.
        while (compare->compareRegionStarts(at, end) > 0) {
            // A failed move, or more than 100000 steps, makes the count unknown rather than loop
            // on a range the cursor cannot reach.
            if (!cursor->goRight(1, false) || ++steps > 100000) return -1;
        }
        return steps;
    } catch (const css::uno::RuntimeException&) {
        throw;
    } catch (const css::uno::Exception&) {
        return -1;
    }
}

// A paragraph's pieces, from the portions the office divides it into.
void MeasureParagraph(TextMap::Paragraph& paragraph, std::u32string& flat) {
    using Kind = TextMap::Kind;
    // Pieces and lengths start again from zero, so a paragraph that is already in the map can be
    // measured a second time. RemeasureSelectedParagraph does this.
    paragraph.pieces.clear();
    paragraph.flatLength = paragraph.steps = 0;
    Reference<css::container::XEnumerationAccess> access(paragraph.range, UNO_QUERY_THROW);
    const auto portions = access->createEnumeration();
    while (portions->hasMoreElements()) {
        Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY);
        Reference<css::beans::XPropertySet> props(portion, UNO_QUERY);
        if (!portion.is() || !props.is()) continue;
        OUString type;
        props->getPropertyValue("TextPortionType") >>= type;
        const std::u32string chars = CodePoints(portion->getString());
        TextMap::Piece piece;
        piece.flatStart = paragraph.flatLength;
        piece.flatLength = static_cast<std::int32_t>(chars.size());
        piece.stepStart = paragraph.steps;
        // Plain text portions are taken as one cursor step per code point, without walking a
        // cursor over them.
        if (type == "Text") {
            piece.steps = piece.flatLength;
        } else {
            // For any other portion, the steps are counted by walking a cursor. A count that fails
            // is taken as 1, which makes the piece atomic unless its text is one code point long.
            const std::int32_t steps = CountSteps(paragraph.text, portion);
            piece.steps = steps < 0 ? 1 : steps;
            // Kinds: Linear when a cursor walks it like text. Wrapped for a text field with two
            // extra steps, its opening and closing edges. Atomic for everything else, which is
            // always selected whole.
            if (steps == piece.flatLength) {
                piece.kind = Kind::Linear;
            } else if (type == "TextField" && steps == piece.flatLength + 2) {
                piece.kind = Kind::Wrapped;
            } else {
                piece.kind = Kind::Atomic;
            }
        }
        // A portion that shows no text and takes no step would change no offset or step, so it is
        // not kept as a piece.
        if (piece.flatLength == 0 && piece.steps == 0) continue;
        flat += chars;
        paragraph.flatLength += piece.flatLength;
        paragraph.steps += piece.steps;
        paragraph.pieces.push_back(piece);
    }
}

// Builds the paragraph map of a document that is not plain. Body paragraphs get textId 0. Each
// table cell, including cells nested in cells, gets the next number from lastTextId_, which all
// levels share.
class MapBuilder {
public:
    explicit MapBuilder(TextMap& map) : map_(map) {}

    void AddText(const Reference<css::text::XText>& text, int textId) {
        // Every paragraph records the text it lives in, so later cursors are made in that
        // paragraph's own text, whether the body or a cell. Elements that are not text ranges are
        // skipped.
        ForEachElement(
            text,
            [&](const Any& element) {
                TextMap::Paragraph paragraph;
                paragraph.text = text;
                paragraph.textId = textId;
                paragraph.range.set(element, UNO_QUERY);
                if (!paragraph.range.is()) return;
                // One '\n' goes before every paragraph but the first in the whole map, cells
                // included. A table adds no characters of its own beyond its cells' paragraphs.
                if (!map_.paragraphs.empty()) map_.flat += U'\n';
                paragraph.flatStart = static_cast<std::int32_t>(map_.flat.size());
                MeasureParagraph(paragraph, map_.flat);
                map_.paragraphs.push_back(std::move(paragraph));
            },
            [&](const Reference<css::text::XText>& cell) { AddText(cell, ++lastTextId_); });
    }

private:
    TextMap& map_;
    // Starts at 0 because 0 belongs to the body, so the first cell gets 1.
    int lastTextId_ = 0;
};

// A body cursor at step of the body's text.
Reference<css::text::XTextCursor> BodyCursorAt(const Reference<css::text::XTextDocument>& doc, std::int32_t step) {
    // Steps are counted from the body's start. In a plain document these equal flat offsets.
    auto cursor = doc->getText()->createTextCursor();
    cursor->gotoStart(false);
    MoveRight(cursor, step, false);
    return cursor;
}

// Fills map as a plain document's when doc is one (see TextMap::plain).
bool MapPlainDocument(const Reference<css::text::XTextDocument>& doc, TextMap& map) {
    // A plain document has no tables, sections, text fields, footnotes, endnotes or drawn objects.
    // Its flat offsets are then body-cursor steps with no paragraph list. Any supplier that is
    // missing also rules this out.
    Reference<css::text::XTextTablesSupplier> tables(doc, UNO_QUERY);
    if (!tables.is() || tables->getTextTables()->hasElements()) return false;
    // A body cursor's steps into and out of sections are not the text's.
    Reference<css::text::XTextSectionsSupplier> sections(doc, UNO_QUERY);
    if (!sections.is() || sections->getTextSections()->hasElements()) return false;
    Reference<css::text::XTextFieldsSupplier> fields(doc, UNO_QUERY);
    if (!fields.is() || fields->getTextFields()->createEnumeration()->hasMoreElements()) return false;
    Reference<css::text::XFootnotesSupplier> footnotes(doc, UNO_QUERY);
    if (!footnotes.is() || footnotes->getFootnotes()->hasElements()) return false;
    Reference<css::text::XEndnotesSupplier> endnotes(doc, UNO_QUERY);
    if (!endnotes.is() || endnotes->getEndnotes()->hasElements()) return false;
    Reference<css::drawing::XDrawPageSupplier> drawn(doc, UNO_QUERY);
    // A text document has one draw page and offers it only through this interface, which the SDK
    // marks deprecated in favour of the many-pages one that text documents do not implement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!drawn.is() || drawn->getDrawPage()->hasElements()) return false;
#pragma GCC diagnostic pop
    const auto body = doc->getText();
    std::u32string chars = CodePoints(body->getString());
    // Whatever else takes a step without showing in the text (or shows without a step) puts
    // the cursor somewhere else than the end.
    auto cursor = body->createTextCursor();
    cursor->gotoStart(false);
    // goRight takes a 16-bit count, so the cursor moves in chunks of at most 32767. For example,
    // 70000 code points move as 32767, 32767 and 4466.
    for (std::size_t left = chars.size(); left > 0;) {
        const auto step = static_cast<sal_Int16>(std::min<std::size_t>(left, 32767));
        if (!cursor->goRight(step, false)) return false;
        left -= static_cast<std::size_t>(step);
    }
    Reference<css::text::XTextRangeCompare> compare(body, UNO_QUERY);
    // Only when one step per code point lands exactly on the body's end is the document plain.
    // flat and plain are set only then.
    if (!compare.is() ||
        compare->compareRegionEnds(Reference<css::text::XTextRange>(cursor.get()), body->getEnd()) != 0)
        return false;
    map.flat = std::move(chars);
    map.plain = true;
    return true;
}

// A cursor in the paragraph's own text, at the paragraph's start moved right by step.
Reference<css::text::XTextCursor> CursorAt(const TextMap::Paragraph& paragraph, std::int32_t step) {
    auto cursor = paragraph.text->createTextCursorByRange(paragraph.range->getStart());
    MoveRight(cursor, step, false);
    return cursor;
}

// A cursor at step of the paragraph given, moved there from the map's anchor when that takes
// fewer steps than the usual way takes; none otherwise.
Reference<css::text::XTextCursor> FromAnchor(const TextMap& map, std::size_t paragraph, std::int32_t step,
                                             std::int32_t usual) {
    const TextMap::Anchor& anchor = map.anchor;
    if (!anchor.cursor.is() || anchor.paragraph != paragraph) return {};
    const std::int32_t between = step - anchor.step;
    // usual is the number of steps the other way would take; callers pass step itself. Example:
    // anchor at step 499, target at step 500: between is 1, less than 500, so one move is used
    // instead of 500.
    if (std::abs(between) >= usual) return {};
    // A new cursor is made at the anchor's position, so the anchor's cursor itself stays where it
    // is for later calls.
    auto cursor = anchor.cursor->getText()->createTextCursorByRange(anchor.cursor->getStart());
    if (!MoveRight(cursor, between, false)) return {};
    return cursor;
}

// Counts the full map builds made by TextMapOf. It is atomic so TextPlacements can read it from
// any thread.
std::atomic<std::uint64_t> placements{0};

}  // namespace

std::uint64_t TextPlacements() { return placements.load(); }

const std::u32string& TXTextControl::Impl::TextOf(const Reference<css::text::XTextDocument>& doc) const {
    // A cached map serves either a full map or a text-only one.
    if (textMap.valid) return textMap.flat;
    const auto body = doc->getText();
    // The body's string is the text, cells in place, but for a table the body starts with: a body
    // cursor cannot start before it, and the string leaves it out. One the body ends with cannot
    // be, as the office keeps a paragraph after a last table.
    const auto elements = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
    // When the body starts with a table, the body string does not give the right offsets. The full
    // map is built instead, and its flat text is used.
    if (elements->hasMoreElements() && Reference<css::text::XTextTable>(elements->nextElement(), UNO_QUERY).is())
        return TextMapOf(doc).flat;
    // The text-only map is valid but not placed, so TextMapOf still builds the full map on its
    // first call.
    textMap = {};
    textMap.flat = CodePoints(body->getString());
    textMap.valid = true;
    return textMap.flat;
}

const TextMap& TXTextControl::Impl::TextMapOf(const Reference<css::text::XTextDocument>& doc) const {
    // Rebuilds when there is no map, or when only TextOf's text-only map is cached.
    if (!textMap.valid || !textMap.placed) {
        textMap = {};
        // The map is reset again so a failed plain attempt leaves nothing behind for the builder.
        if (!MapPlainDocument(doc, textMap)) {
            textMap = {};
            MapBuilder(textMap).AddText(doc->getText(), 0);
        }
        textMap.valid = textMap.placed = true;
        ++placements;
    }
    return textMap;
}

std::vector<Reference<css::text::XTextCursor>> TXTextControl::Impl::SelectionRuns(
    const Reference<css::text::XTextDocument>& doc, bool* cutsField) const {
    const TextMap& map = TextMapOf(doc);
    if (cutsField != nullptr) *cutsField = false;
    // For a plain document, offsets are body steps: one body cursor from the clamped start,
    // extended by a length capped at what remains. Example: length 10, start 8, selLength 5
    // selects 2 steps.
    if (map.plain) {
        const std::int32_t start = std::clamp(selStart, 0, map.Length());
        auto cursor = FromAnchor(map, 0, start, start);
        if (!cursor.is()) cursor = BodyCursorAt(doc, start);
        MoveRight(cursor, std::clamp(selLength, 0, map.Length() - start), true);
        return {cursor};
    }
    // With no paragraphs there is nothing to select. One collapsed cursor at the body's start is
    // returned.
    if (map.paragraphs.empty()) {
        auto cursor = doc->getText()->createTextCursor();
        cursor->gotoStart(false);
        return {cursor};
    }
    const std::int32_t start = std::clamp(selStart, 0, map.Length());
    // A negative length counts as 0, and end never comes before start.
    const std::int32_t end = std::clamp(selStart + std::max(selLength, 0), start, map.Length());
    const TextMap::Point first = map.StartPoint(start, end);
    TextMap::Point last = map.EndPoint(start, end);
    // An empty selection on a piece with no text but one step gives a first point after the piece
    // and a last point before it. Example: a piece at offset 3 with stepStart 3 gives first.step 4
    // and last.step 3. The end is set to the start so the cursor does not run backwards.
    if (last.paragraph < first.paragraph || (last.paragraph == first.paragraph && last.step < first.step)) last = first;
    if (cutsField != nullptr) {
        // The edges may enter only one and the same input field in the same paragraph. Otherwise,
        // or when an edge cut an atom, the selection counts as cutting a field.
        const bool sameWrapped = (first.insideWrapped < 0 && last.insideWrapped < 0) ||
                                 (first.paragraph == last.paragraph && first.insideWrapped == last.insideWrapped);
        *cutsField = first.cutsAtom || last.cutsAtom || !sameWrapped;
    }
    std::vector<Reference<css::text::XTextCursor>> runs;
    // A run is a stretch of consecutive paragraphs in the same text. A cursor cannot span the body
    // and a cell, or two cells, so each run gets its own cursor. The body paragraph after a table
    // starts a new run.
    for (std::size_t from = first.paragraph; from <= last.paragraph;) {
        std::size_t to = from;
        while (to < last.paragraph && map.paragraphs[to + 1].textId == map.paragraphs[from].textId) ++to;
        const auto& head = map.paragraphs[from];
        const auto& tail = map.paragraphs[to];
        // Runs after the first start at their paragraph's start. Runs before the last end at their
        // last paragraph's end.
        const std::int32_t headStep = from == first.paragraph ? first.step : 0;
        const std::int32_t tailStep = to == last.paragraph ? last.step : tail.steps;
        auto cursor = FromAnchor(map, from, headStep, headStep);
        if (!cursor.is()) cursor = CursorAt(head, headStep);
        // Within one paragraph, the cursor moves by steps. Across paragraphs it jumps to a cursor
        // placed in the tail paragraph.
        if (from == to) {
            MoveRight(cursor, tailStep - headStep, true);
        } else {
            cursor->gotoRange(CursorAt(tail, tailStep)->getStart(), true);
        }
        runs.push_back(cursor);
        from = to + 1;
    }
    return runs;
}

Reference<css::text::XTextCursor> TXTextControl::Impl::WholeTextCursor(
    const Reference<css::text::XTextDocument>& doc) const {
    const auto length = static_cast<std::int32_t>(TextOf(doc).size());
    // A whole-body cursor is offered only when the selection covers all of the text, from offset 0
    // or less to the text's length or beyond.
    if (selStart > 0 || selStart + std::max(selLength, 0) < length) return {};
    // A body cursor cannot start before a table at the very start, nor end after one at the very
    // end. A text read without its map starts with no table, and none ends a text (see TextOf).
    const auto& paragraphs = textMap.paragraphs;
    // A placed paragraph map whose first or last paragraph lies in a cell means a table starts or
    // ends the body. An empty paragraph map also gives no whole-text cursor.
    if (textMap.placed && !textMap.plain &&
        (paragraphs.empty() || paragraphs.front().textId != 0 || paragraphs.back().textId != 0))
        return {};
    auto cursor = doc->getText()->createTextCursor();
    cursor->gotoStart(false);
    cursor->gotoEnd(true);
    return cursor;
}

Reference<css::text::XTextCursor> TXTextControl::Impl::SelectionInBody(
    const Reference<css::text::XTextDocument>& doc) const {
    const TextMap& map = TextMapOf(doc);
    if (map.plain) return SelectionRuns(doc).front();
    const auto body = doc->getText();
    auto cursor = body->createTextCursor();
    cursor->gotoStart(false);
    if (map.paragraphs.empty()) return cursor;
    const std::int32_t start = std::clamp(selStart, 0, map.Length());
    const std::int32_t end = std::clamp(selStart + std::max(selLength, 0), start, map.Length());
    const TextMap::Point first = map.StartPoint(start, end);
    const TextMap::Point last = map.EndPoint(start, end);
    const auto& paragraphs = map.paragraphs;
    // An end within a table moves out to take the whole table: to the end of the body's paragraph
    // before it, or the start of the one after it.
    std::size_t from = first.paragraph;
    while (from > 0 && paragraphs[from].textId != 0) --from;
    // Walking back from the start's paragraph finds the body paragraph before its table. The
    // cursor goes to that paragraph's end, or to the start point if it is the start's own
    // paragraph. If the body starts with a table, the cursor stays at the body's start.
    if (paragraphs[from].textId == 0) {
        cursor = CursorAt(paragraphs[from], from == first.paragraph ? first.step : paragraphs[from].steps);
    }
    std::size_t to = last.paragraph;
    while (to + 1 < paragraphs.size() && paragraphs[to].textId != 0) ++to;
    // Walking forward finds the body paragraph after the end's table. The cursor extends to that
    // paragraph's start, or to the end point if it is the end's own paragraph. With no body
    // paragraph after it, the selection reaches the body's end.
    if (paragraphs[to].textId == 0) {
        cursor->gotoRange(CursorAt(paragraphs[to], to == last.paragraph ? last.step : 0)->getStart(), true);
    } else {
        cursor->gotoEnd(true);
    }
    return cursor;
}

void TXTextControl::Impl::RemeasureSelectedParagraph(const Reference<css::text::XTextDocument>& doc) {
    // Only a full paragraph map is updated in place. A plain or text-only map is marked invalid
    // and built again on next use.
    if (!textMap.valid || !textMap.placed || textMap.plain) {
        // A plain document's map is made again in a few calls.
        textMap.valid = false;
        return;
    }
    const std::int32_t start = std::clamp(selStart, 0, textMap.Length());
    // The paragraph holding the selection's start is taken as the edited one.
    const std::size_t index = textMap.StartPoint(start, start).paragraph;
    if (index >= textMap.paragraphs.size()) return;
    auto& paragraph = textMap.paragraphs[index];
    // Paragraphs added by RemeasureFromLastParagraph are measured again by that same method when
    // last. Anywhere else they make the whole map invalid.
    if (paragraph.partial) {
        if (index + 1 == textMap.paragraphs.size()) {
            RemeasureFromLastParagraph(doc);
        } else {
            textMap.valid = false;
        }
        return;
    }
    std::u32string chars;
    const std::int32_t oldLength = paragraph.flatLength;
    MeasureParagraph(paragraph, chars);
    // Example: a paragraph at flatStart 10 grows from 5 to 7 code points. flat[10, 15) is replaced
    // by 7 code points, and every later paragraph's flatStart moves by 2. Piece offsets are
    // relative to their paragraph and need no shift.
    textMap.flat.replace(static_cast<std::size_t>(paragraph.flatStart), static_cast<std::size_t>(oldLength), chars);
    const std::int32_t shift = paragraph.flatLength - oldLength;
    for (std::size_t k = index + 1; k < textMap.paragraphs.size(); ++k) textMap.paragraphs[k].flatStart += shift;
}

void TXTextControl::Impl::AnchorBeforeSelection(const Reference<css::text::XTextCursor>& run) {
    // Any earlier anchor is dropped first. It may point into text that has since changed.
    textMap.anchor = {};
    if (!textMap.valid || !textMap.placed) return;
    const std::int32_t start = std::clamp(selStart, 0, textMap.Length());
    TextMap::Anchor anchor;
    if (textMap.plain) {
        // run should start at the selection's start. The anchor's step is computed from the map,
        // one step before that start, and the cursor below is placed to match.
        anchor.step = start - 1;
    } else {
        const TextMap::Point first =
            textMap.StartPoint(start, std::clamp(start + std::max(selLength, 0), start, textMap.Length()));
        anchor.paragraph = first.paragraph;
        anchor.step = first.step - 1;
    }
    // A selection at the start of the text or of its paragraph has no step before it, so no anchor
    // is kept.
    if (anchor.step < 0) return;
    anchor.cursor = run->getText()->createTextCursorByRange(run->getStart());
    // The anchor is stored only when the cursor really could move one step left.
    if (anchor.cursor->goLeft(1, false)) textMap.anchor = std::move(anchor);
}

bool TXTextControl::Impl::SelectionAtTextEnd() const {
    // True only for a full paragraph map whose last paragraph is in the body, with an empty
    // selection at or past the end of the text.
    return textMap.valid && textMap.placed && !textMap.plain && !textMap.paragraphs.empty() &&
           textMap.paragraphs.back().textId == 0 && selStart >= textMap.Length() && selLength == 0;
}

void TXTextControl::Impl::RemeasureFromLastParagraph(const Reference<css::text::XTextDocument>& doc) {
    textMap.anchor = {};
    // The anchor is dropped first because paragraphs are about to be replaced.
    if (!textMap.valid || !textMap.placed || textMap.paragraphs.empty()) return;
    // The paragraph is copied, not referenced, because pop_back destroys the element while its
    // range is still needed.
    const TextMap::Paragraph last = textMap.paragraphs.back();
    textMap.paragraphs.pop_back();
    // Cutting at the old last paragraph's flatStart keeps the '\n' before it. So the first
    // paragraph read back needs no separator, as the first flag shows.
    textMap.flat.resize(static_cast<std::size_t>(last.flatStart));
    const auto body = doc->getText();
    auto cursor = body->createTextCursorByRange(last.range->getStart());
    cursor->gotoEnd(true);
    const auto elements = Reference<css::container::XEnumerationAccess>(cursor, UNO_QUERY_THROW)->createEnumeration();
    for (bool first = true; elements->hasMoreElements(); first = false) {
        TextMap::Paragraph paragraph;
        paragraph.range.set(elements->nextElement(), UNO_QUERY);
        // A table among them, or anything outside the body: the whole map is made again.
        if (!paragraph.range.is() || paragraph.range->getText() != body) {
            textMap.valid = false;
            return;
        }
        paragraph.text = body;
        // partial marks paragraphs read from this cursor range rather than by MapBuilder.
        // RemeasureSelectedParagraph treats them differently.
        paragraph.partial = true;
        if (!first) textMap.flat += U'\n';
        paragraph.flatStart = static_cast<std::int32_t>(textMap.flat.size());
        MeasureParagraph(paragraph, textMap.flat);
        textMap.paragraphs.push_back(std::move(paragraph));
    }
}

}  // namespace platform::textcontrol

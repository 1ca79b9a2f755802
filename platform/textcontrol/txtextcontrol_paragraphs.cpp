#include <com/sun/star/container/XContentEnumerationAccess.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/XTextSectionsSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>

#include "platform/textcontrol/txtextcontrol.h"
#include "platform/textcontrol/txtextcontrol_impl.h"

namespace platform::textcontrol {

using namespace detail;

namespace {

using namespace css::style;

// One element of a text: a table or a paragraph, and for a paragraph whether it may go.
struct Element {
    Reference<css::beans::XPropertySet> paragraph;  // empty for a table
    // A paragraph of nothing but blanks whose removal takes nothing else with it.
    bool empty = false;
    // The innermost section the paragraph lies in; a table belongs with the paragraph before it.
    Reference<css::uno::XInterface> section;
};

bool OnlyBlanks(const OUString& text, std::u16string_view blanks) {
    for (sal_Int32 i = 0; i < text.getLength(); ++i)
        if (blanks.find(text[i]) == std::u16string_view::npos) return false;
    return true;
}

// Takes paragraph out of its list, when it is an item of one that shows a label.
void DropListLabel(const Reference<css::beans::XPropertySet>& paragraph) {
    bool numbered = false;
    paragraph->getPropertyValue("NumberingIsNumber") >>= numbered;
    if (numbered) paragraph->setPropertyValue("NumberingStyleName", Any(OUString()));
}

// A break the paragraph starts or ends with, or a page style it starts a page with.
struct ParagraphBreak {
    BreakType type = BreakType_NONE;
    OUString pageStyle;
    Any pageNumberOffset;

    explicit ParagraphBreak(const Reference<css::beans::XPropertySet>& paragraph) {
        paragraph->getPropertyValue("BreakType") >>= type;
        paragraph->getPropertyValue("PageDescName") >>= pageStyle;
        if (!pageStyle.isEmpty()) pageNumberOffset = paragraph->getPropertyValue("PageNumberOffset");
    }
    bool None() const { return type == BreakType_NONE && pageStyle.isEmpty(); }
    // Moves the break onto next, which has none, so that the text after it still starts its page
    // or column where it did. False when the break cannot go over as it is.
    bool MoveOnto(const Reference<css::beans::XPropertySet>& next) const {
        BreakType before = type;
        if (type == BreakType_PAGE_AFTER) before = BreakType_PAGE_BEFORE;
        if (type == BreakType_COLUMN_AFTER) before = BreakType_COLUMN_BEFORE;
        // A page style starts a page before its paragraph: with a break after it as well, the
        // empty paragraph would be a page of its own.
        if (before != BreakType_NONE && before != BreakType_PAGE_BEFORE && before != BreakType_COLUMN_BEFORE)
            return false;
        if (!pageStyle.isEmpty() && before != type) return false;
        if (!pageStyle.isEmpty()) {
            next->setPropertyValue("PageDescName", Any(pageStyle));
            if (pageNumberOffset.hasValue()) next->setPropertyValue("PageNumberOffset", pageNumberOffset);
        }
        if (before != BreakType_NONE) next->setPropertyValue("BreakType", Any(before));
        return true;
    }
};

// Decides on the elements of one stretch of a text that must keep a paragraph (a body, a table
// cell, a section): adds those to remove to removed, in order from the end. The stretch keeps at
// least one paragraph (a cell its place in the table, a section its own set-up), up to atEnd of
// the empty ones after its last table, and one between two tables, which a Word file needs to
// keep them two tables.
void ChooseEmptyParagraphs(const std::vector<Element>& elements, std::size_t first, std::size_t end, std::size_t atEnd,
                           std::vector<Reference<css::beans::XPropertySet>>& removed) {
    const auto isTable = [&](int k) { return k >= 0 && !elements[static_cast<std::size_t>(k)].paragraph.is(); };
    // What stays before each element: the nearest element that is not an empty paragraph.
    std::vector<int> keptBefore(end - first, -1);
    for (std::size_t i = first + 1; i < end; ++i)
        keptBefore[i - first] = elements[i - 1].empty ? keptBefore[i - 1 - first] : static_cast<int>(i - 1);

    // From the end, so that what follows each paragraph is known when it is decided on.
    int next = -1;  // the element that stays after the current one
    bool nextTookBreak = false;
    std::size_t keptAtEnd = 0;  // empty paragraphs kept after the last table, all after the current one
    for (std::size_t k = end; k-- > first;) {
        const Element& element = elements[k];
        const int before = keptBefore[k - first];
        bool remove = element.empty;
        const bool last = next < 0 || (keptAtEnd > 0 && keptAtEnd < atEnd && next == static_cast<int>(k) + 1);
        // An empty paragraph that stays only because the stretch needs one there.
        if (remove && (last ? before < 0 || isTable(before) : isTable(next) && isTable(before))) {
            remove = false;
            if (last && isTable(before)) ++keptAtEnd;
            // A list label alone on the line is the empty line itself; it would also count in the
            // numbering of the items after it.
            DropListLabel(element.paragraph);
        }
        if (remove) {
            const ParagraphBreak pageBreak(element.paragraph);
            if (!pageBreak.None()) {
                // The break goes onto the paragraph after it, when that has none of its own.
                const auto after = next >= 0 ? elements[static_cast<std::size_t>(next)].paragraph
                                             : Reference<css::beans::XPropertySet>();
                remove = after.is() && !nextTookBreak && ParagraphBreak(after).None() && pageBreak.MoveOnto(after);
                if (remove) nextTookBreak = true;
            }
        }
        if (remove) {
            removed.push_back(element.paragraph);
            continue;
        }
        next = static_cast<int>(k);
        nextTookBreak = false;
    }
}

// Removes the empty paragraphs of text (the body or a table cell) and of the tables in it.
// sections: the document has sections, whose paragraphs are told apart. body: the last paragraph
// of the body is empty only when it holds nothing but spaces and line breaks, as the last line of
// the text always was; a line of tabs there stays. forWord97: as in RemoveEmptyParagraphs.
void RemoveEmptyParagraphsOf(const Reference<css::text::XText>& text, bool sections, bool body, bool forWord97) {
    std::vector<Element> elements;
    ForEachElement(
        text,
        [&](const Any& element) {
            Reference<css::text::XTextRange> range(element, UNO_QUERY);
            Reference<css::beans::XPropertySet> paragraph(element, UNO_QUERY);
            if (!range.is() || !paragraph.is()) return;
            Element added{paragraph, false, {}};
            // Checked again below for the body's last paragraph, with its own blanks.
            added.empty = OnlyBlanks(range->getString(), u" \t\n\v\r") && HoldsTextOnly(paragraph);
            if (sections) paragraph->getPropertyValue("TextSection") >>= added.section;
            elements.push_back(std::move(added));
        },
        [&](const Reference<css::text::XText>& cell) { RemoveEmptyParagraphsOf(cell, sections, false, false); },
        [&](const Reference<css::text::XTextTable>&) {
            elements.push_back({{}, false, elements.empty() ? nullptr : elements.back().section});
        });
    if (elements.empty()) return;
    if (body && elements.back().paragraph.is()) {
        Reference<css::text::XTextRange> last(elements.back().paragraph, UNO_QUERY_THROW);
        elements.back().empty = elements.back().empty && OnlyBlanks(last->getString(), u" \n");
    }
    // Each run of elements in one section is a stretch of its own: the office keeps a section's
    // last paragraph, and a section of a Word file holds its own page set-up. A Word 97 file ends
    // each stretch but the last with a section break, which takes the place of a lone empty
    // paragraph after a table: read back, the table would end its section and the office would
    // lay out a page of its own after it. Two of them stay there, so that one comes back.
    std::vector<Reference<css::beans::XPropertySet>> removed;
    for (std::size_t end = elements.size(); end > 0;) {
        std::size_t first = end - 1;
        while (first > 0 && elements[first - 1].section == elements[end - 1].section) --first;
        ChooseEmptyParagraphs(elements, first, end, forWord97 && end < elements.size() ? 2 : 1, removed);
        end = first;
    }
    for (const auto& paragraph : removed) Reference<css::lang::XComponent>(paragraph, UNO_QUERY_THROW)->dispose();
}

// While it lives, the document's views are not updated and nothing is recorded for undo.
class NoLayoutNorUndo {
public:
    explicit NoLayoutNorUndo(const Reference<css::text::XTextDocument>& doc)
        : model_(doc, UNO_QUERY),
          undo_(Reference<css::document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager()) {
        if (model_.is()) model_->lockControllers();
        undo_->lock();
    }
    ~NoLayoutNorUndo() {
        try {
            undo_->unlock();
            if (model_.is()) model_->unlockControllers();
        } catch (const css::uno::Exception&) {
            // The office has gone; the call says so.
        }
    }
    NoLayoutNorUndo(const NoLayoutNorUndo&) = delete;
    NoLayoutNorUndo& operator=(const NoLayoutNorUndo&) = delete;

private:
    Reference<css::frame::XModel> model_;
    Reference<css::document::XUndoManager> undo_;
};

}  // namespace

bool detail::HoldsTextOnly(const Reference<css::beans::XPropertySet>& paragraph) {
    const auto portions =
        Reference<css::container::XEnumerationAccess>(paragraph, UNO_QUERY_THROW)->createEnumeration();
    while (portions->hasMoreElements()) {
        Reference<css::beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY);
        OUString type;
        if (portion.is()) portion->getPropertyValue("TextPortionType") >>= type;
        // A soft page break is where the layout happened to end a page, not part of the document.
        if (type != "Text" && type != "SoftPageBreak") return false;
    }
    Reference<css::container::XContentEnumerationAccess> anchored(paragraph, UNO_QUERY);
    return !anchored.is() || !anchored->createContentEnumeration("com.sun.star.text.TextContent")->hasMoreElements();
}

TXRaisedError TXTextControl::RemoveEmptyParagraphs(bool forWord97) {
    auto& m = *impl_;
    m.selStart = m.selLength = 0;
    return m.Run([&](const Reference<css::text::XTextDocument>& doc) {
        // Laid out again and kept for undo after each paragraph, the removal would take the office
        // a good part of a second per hundred paragraphs.
        const NoLayoutNorUndo quiet(doc);
        Reference<css::text::XTextSectionsSupplier> sections(doc, UNO_QUERY);
        RemoveEmptyParagraphsOf(doc->getText(), sections.is() && sections->getTextSections()->hasElements(), true,
                                forWord97);
    });
}

}  // namespace platform::textcontrol

#include "platform/textcontrol/txtextcontrol.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <com/sun/star/beans/PropertyVetoException.hpp>
#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/beans/XMultiPropertyStates.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyleLoader.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppu/unotype.hxx>
#include <rtl/character.hxx>

#include "platform/fileio/fileio.h"
#include "platform/textcontrol/txtextcontrol_impl.h"
#include "platform/fileio/trust.h"

namespace platform::textcontrol {

using namespace detail;

namespace {

const std::array<const char*, 6> kPageProperties = {"Width",     "Height",      "LeftMargin",
                                                    "TopMargin", "RightMargin", "BottomMargin"};

}  // namespace

TXTextControl::Impl::~Impl() {
    CloseDocument();
    office::UnregisterHolder(office, this);
}

void TXTextControl::Impl::CloseDocument() {
    office::CloseDocument(office, document);
    // Its lock on the layout went with it.
    layoutHeld.clear();
    fields.clear();
    fieldsFresh = false;
    textMap = {};
    formattedRuns = {};
    documentFields = {};
    pageSuffixes.clear();
}

int TXTextControl::Impl::WithDocument(const DocumentBody& body, std::string& errorText, bool keepsText) {
    fieldsFresh = false;
    formattedRuns = {};
    documentFields = {};
    if (lost) {
        errorText = LostText();
        return office::kOfficeEnded;
    }
    bool lostMeanwhile = false;
    const int code = office::Call(
        office,
        [&](const Reference<css::frame::XDesktop2>& desktop, const Reference<css::uno::XComponentContext>&) {
            // Starting this call may have found the office dead and our document with it.
            if (lost) {
                lostMeanwhile = true;
                return;
            }
            if (!document.is()) {
                Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
                document = loader->loadComponentFromURL("private:factory/swriter", "_blank", 0,
                                                        Props({Prop("Hidden", A(true))}));
                documentFromFile = false;
                Reference<css::text::XTextDocument> fresh(document, UNO_QUERY_THROW);
                const auto pending = std::move(pendingPage);
                pendingPage.clear();
                for (const auto& [index, twips] : pending) {
                    for (auto& style : PageStyles(fresh)) {
                        style->setPropertyValue(
                            OUString::createFromAscii(kPageProperties[static_cast<std::size_t>(index)]),
                            A(TwipsToMm100(twips)));
                    }
                }
            }
            body(Reference<css::text::XTextDocument>(document, UNO_QUERY_THROW));
        },
        errorText);
    // The body may have used the map before it changed the text, or failed halfway through a
    // change: either way the map is made again when next asked for. Calls that leave the text as
    // it is (reading, formatting, the page) keep it, so a document is measured once for all of
    // them, not once per call.
    if (!keepsText) textMap.valid = false;
    if (lostMeanwhile) {
        errorText = LostText();
        return office::kOfficeEnded;
    }
    // The call that lost the document says why (a time-out, a death), and so do the calls after.
    if (code != 0 && lost && lostBecause.empty()) lostBecause = errorText;
    return code;
}

std::vector<Reference<css::beans::XPropertySet>> TXTextControl::Impl::PageStyles(
    const Reference<css::text::XTextDocument>& doc) const {
    std::vector<Reference<css::beans::XPropertySet>> styles;
    Reference<css::style::XStyleFamiliesSupplier> families(doc, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pageStyles(families->getStyleFamilies()->getByName("PageStyles"),
                                                      UNO_QUERY_THROW);
    OUString first;
    Reference<css::beans::XPropertySet> start(doc->getText()->createTextCursor(), UNO_QUERY);
    if (start.is()) start->getPropertyValue("PageStyleName") >>= first;
    if (!first.isEmpty() && pageStyles->hasByName(first)) {
        styles.emplace_back(pageStyles->getByName(first), UNO_QUERY_THROW);
    }
    for (const auto& name : pageStyles->getElementNames()) {
        if (name == first) continue;
        Reference<css::style::XStyle> style(pageStyles->getByName(name), UNO_QUERY);
        if (style.is() && style->isInUse()) styles.emplace_back(style, UNO_QUERY_THROW);
    }
    if (styles.empty() && pageStyles->hasByName("Standard"))
        styles.emplace_back(pageStyles->getByName("Standard"), UNO_QUERY_THROW);
    return styles;
}

std::int32_t TXTextControl::Impl::PageValue(int index) const {
    if (!document.is()) {
        const auto pending = pendingPage.find(index);
        return pending != pendingPage.end() ? pending->second : 0;
    }
    std::int32_t mm100 = 0;
    auto* self = const_cast<Impl*>(this);
    self->Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            const auto styles = PageStyles(doc);
            if (!styles.empty())
                styles.front()->getPropertyValue(
                    OUString::createFromAscii(kPageProperties[static_cast<std::size_t>(index)])) >>= mm100;
        },
        true);
    return Mm100ToTwips(mm100);
}

TXRaisedError TXTextControl::Impl::SetPageValue(int index, std::int32_t twips) {
    if (twips < 0 || (index < 2 && twips == 0)) return Invalid(std::to_string(twips) + " twips");
    if (!document.is() && !lost) {
        pendingPage[index] = twips;
        return {};
    }
    // The page's size and margins leave the text as it is.
    return Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            for (auto& style : PageStyles(doc)) {
                style->setPropertyValue(OUString::createFromAscii(kPageProperties[static_cast<std::size_t>(index)]),
                                        A(TwipsToMm100(twips)));
            }
        },
        true);
}

// ---------------------------------------------------------------------------------------------------

TXTextControl::TXTextControl(office::Office& office) : impl_(std::make_unique<Impl>(office)) {
    impl_->numbers[txLoadImages] = 1;
}

TXTextControl::~TXTextControl() = default;

void TXTextControl::SetErrorHandler(TXErrorHandler handler) { impl_->handler = std::move(handler); }

// ---- LoadSaveAttribute ----------------------------------------------------------------------------

namespace {
bool IsTextAttribute(int index) {
    return index == txStyleSheetFile || index == txPDFMasterPassword || index == txPDFUserPassword ||
           index == txMSWordFieldTypeNames;
}
}  // namespace

std::int32_t TXTextControl::LoadSaveAttribute(int index) const {
    if (index >= txPageWidth && index <= txPageMarginB) return impl_->PageValue(index);
    const auto it = impl_->numbers.find(index);
    return it == impl_->numbers.end() ? 0 : it->second;
}

std::string TXTextControl::LoadSaveAttributeText(int index) const {
    const auto it = impl_->texts.find(index);
    return it == impl_->texts.end() ? std::string() : it->second;
}

TXRaisedError TXTextControl::SetLoadSaveAttribute(int index, std::int32_t value) {
    if (index < 0 || IsTextAttribute(index)) return Invalid("attribute " + std::to_string(index));
    if (index >= txPageWidth && index <= txPageMarginB) return impl_->SetPageValue(index, value);
    if ((index == txImageCompressionQuality && (value < 0 || value > 100)) ||
        (index == txMaxImageResolution && value < 0))
        return Invalid("attribute " + std::to_string(index) + " value");
    impl_->numbers[index] = value;
    return {};
}

TXRaisedError TXTextControl::SetLoadSaveAttribute(int index, const std::string& value) {
    if (!IsTextAttribute(index)) return Invalid("attribute " + std::to_string(index));
    impl_->texts[index] = value;
    return {};
}

// ---- Page ------------------------------------------------------------------------------------------

std::int32_t TXTextControl::PageWidth() const { return impl_->PageValue(txPageWidth); }
std::int32_t TXTextControl::PageHeight() const { return impl_->PageValue(txPageHeight); }
std::int32_t TXTextControl::PageMarginL() const { return impl_->PageValue(txPageMarginL); }
std::int32_t TXTextControl::PageMarginT() const { return impl_->PageValue(txPageMarginT); }
std::int32_t TXTextControl::PageMarginR() const { return impl_->PageValue(txPageMarginR); }
std::int32_t TXTextControl::PageMarginB() const { return impl_->PageValue(txPageMarginB); }
TXRaisedError TXTextControl::SetPageWidth(std::int32_t twips) { return impl_->SetPageValue(txPageWidth, twips); }
TXRaisedError TXTextControl::SetPageHeight(std::int32_t twips) { return impl_->SetPageValue(txPageHeight, twips); }
TXRaisedError TXTextControl::SetPageMarginL(std::int32_t twips) { return impl_->SetPageValue(txPageMarginL, twips); }
TXRaisedError TXTextControl::SetPageMarginT(std::int32_t twips) { return impl_->SetPageValue(txPageMarginT, twips); }
TXRaisedError TXTextControl::SetPageMarginR(std::int32_t twips) { return impl_->SetPageValue(txPageMarginR, twips); }
TXRaisedError TXTextControl::SetPageMarginB(std::int32_t twips) { return impl_->SetPageValue(txPageMarginB, twips); }

// ---- Layout ----------------------------------------------------------------------------------------

TXTextControl::LayoutHold::LayoutHold(TXTextControl& control) : control_(control) {
    auto& m = *control_.impl_;
    if (m.layoutHolds++ > 0 || !m.document.is() || m.lost) return;
    m.Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            Reference<css::frame::XModel>(doc, UNO_QUERY_THROW)->lockControllers();
            m.layoutHeld = m.document;
        },
        true);
}

TXTextControl::LayoutHold::~LayoutHold() {
    auto& m = *control_.impl_;
    if (--m.layoutHolds > 0 || !m.layoutHeld.is()) return;
    // A document closed or lost meanwhile took its lock with it.
    if (m.layoutHeld == m.document && !m.lost) {
        m.Run(
            [&](const Reference<css::text::XTextDocument>& doc) {
                Reference<css::frame::XModel>(doc, UNO_QUERY_THROW)->unlockControllers();
            },
            true);
    }
    m.layoutHeld.clear();
}

// ---- Text and selection ----------------------------------------------------------------------------

std::string TXTextControl::Text() const {
    if (!impl_->document.is()) return {};
    std::string text;
    impl_->Run(
        [&](const Reference<css::text::XTextDocument>& doc) { text = ToUtf8(FromCodePoints(impl_->TextOf(doc))); },
        true);
    return text;
}

TXRaisedError TXTextControl::SetText(const std::string& text) {
    impl_->selStart = impl_->selLength = 0;
    return impl_->Run(
        [&](const Reference<css::text::XTextDocument>& doc) { doc->getText()->setString(ToOUString(text)); });
}

std::int32_t TXTextControl::SelStart() const { return impl_->selStart; }

TXRaisedError TXTextControl::SetSelStart(std::int32_t start) {
    if (start < -1) return Invalid("selection start " + std::to_string(start));
    std::int32_t length = 0;
    // The start of the text is there whatever the text's length.
    if (impl_->document.is() && start != 0)
        impl_->Run(
            [&](const Reference<css::text::XTextDocument>& doc) {
                length = static_cast<std::int32_t>(impl_->TextOf(doc).size());
            },
            true);
    impl_->selStart = start == -1 ? length : std::min(start, length);
    impl_->selLength = 0;
    return {};
}

std::int32_t TXTextControl::SelLength() const { return impl_->selLength; }

TXRaisedError TXTextControl::SetSelLength(std::int32_t length) {
    if (length < 0) return Invalid("selection length " + std::to_string(length));
    impl_->selLength = length;
    return {};
}

std::string TXTextControl::SelText() const {
    auto& m = *impl_;
    if (!m.document.is() || m.selLength == 0) return {};
    std::string text;
    m.Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            const std::u32string& flat = m.TextOf(doc);
            const auto start = std::min(static_cast<std::size_t>(m.selStart), flat.size());
            text =
                ToUtf8(FromCodePoints(std::u32string_view(flat).substr(start, static_cast<std::size_t>(m.selLength))));
        },
        true);
    return text;
}

namespace {
const char* const kCutsField = "the selection ends within the text of a field, which is replaced only as a whole";

// The office makes a paragraph break of a carriage return only; a line feed would be a line break
// inside the paragraph. The text reads every paragraph break as a line feed, and CR LF is one.
OUString WithParagraphBreaks(const std::string& text) {
    std::string breaks;
    breaks.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        breaks += text[i] == '\n' ? '\r' : text[i];
    }
    return ToOUString(breaks);
}

// Puts replacement in place of range's text with the look of its first character. Text put in at
// a point takes the formatting of the text before the point: put in where the old text starts, it
// would take that of the text before it whenever the old text starts a run of its own. So the
// first old character stays until the new text is put in right after it.
void ReplaceKeepingLook(const Reference<css::text::XTextCursor>& range, const OUString& replacement) {
    const auto text = range->getText();
    Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY);
    auto first = text->createTextCursorByRange(range->getStart());
    const OUString character = first->goRight(1, true) ? first->getString() : OUString();
    // Only an ordinary character lends its look: not a paragraph break, nor what holds no text.
    const bool ordinary = character.getLength() == 1 ? character[0] >= 0x20
                                                     : character.getLength() == 2 && rtl::isHighSurrogate(character[0]);
    if (replacement.isEmpty() || range->isCollapsed() || !compare.is() || !ordinary ||
        compare->compareRegionEnds(first->getEnd(), range->getEnd()) < 0) {
        range->setString(replacement);
        return;
    }
    auto rest = text->createTextCursorByRange(first->getEnd());
    rest->gotoRange(range->getEnd(), true);
    rest->setString(OUString());
    const Reference<css::text::XTextRange> after(text->createTextCursorByRange(first->getEnd()).get());
    text->insertString(after, replacement, false);
    auto old = text->createTextCursorByRange(range->getStart());
    old->goRight(1, true);
    old->setString(OUString());
}
}  // namespace

namespace {

// Turns the placeholder fields that runs reach into (a text shown to be typed over, a macro button
// among them) into the text they show, as typing over one does; whether a Word or RTF file keeps such a text as a field
// or as plain text is its writer's choice, and the text is the same. False when there were none.
bool TypeOverPlaceholders(const Reference<css::text::XTextDocument>& doc,
                          const std::vector<Reference<css::text::XTextCursor>>& runs) {
    std::vector<Reference<css::text::XTextField>> reached;
    const auto fields =
        Reference<css::text::XTextFieldsSupplier>(doc, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
    while (fields->hasMoreElements()) {
        const Reference<css::text::XTextField> field(fields->nextElement(), UNO_QUERY);
        const Reference<css::lang::XServiceInfo> kind(field, UNO_QUERY);
        // Word writes its placeholders as macro buttons: a text to click and type over.
        if (!field.is() || !kind.is() ||
            !(kind->supportsService("com.sun.star.text.textfield.JumpEdit") ||
              kind->supportsService("com.sun.star.text.textfield.Macro")))
            continue;
        const auto anchor = field->getAnchor();
        for (const auto& run : runs) {
            if (anchor->getText() != run->getText()) continue;
            const Reference<css::text::XTextRangeCompare> order(run->getText(), UNO_QUERY_THROW);
            // The field starts at or before the run's end and ends at or after its start.
            if (order->compareRegionStarts(anchor, run->getEnd()) >= 0 &&
                order->compareRegionEnds(run->getStart(), anchor) >= 0) {
                reached.push_back(field);
                break;
            }
        }
    }
    for (const auto& field : reached) {
        const auto anchor = field->getAnchor();
        OUString shown = anchor->getString();
        if (shown.isEmpty()) shown = field->getPresentation(false);
        anchor->getText()->insertString(anchor, shown, true);
    }
    return !reached.empty();
}

}  // namespace

TXRaisedError TXTextControl::SetSelText(const std::string& text) {
    auto& m = *impl_;
    const OUString replacement = WithParagraphBreaks(text);
    bool cutsField = false;
    auto raised = m.Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            auto runs = m.SelectionRuns(doc, &cutsField);
            if (cutsField && TypeOverPlaceholders(doc, runs)) {
                m.textMap.valid = false;
                runs = m.SelectionRuns(doc, &cutsField);
            }
            if (cutsField) return;
            // A change within one paragraph that makes no new one is measured again there; any
            // other makes the whole map again.
            const std::u32string_view flat = m.textMap.flat;
            const auto start = std::min(static_cast<std::size_t>(m.selStart), flat.size());
            const bool oneParagraph =
                flat.substr(start, static_cast<std::size_t>(m.selLength)).find(U'\n') == std::u32string_view::npos &&
                replacement.indexOf('\n') < 0 && replacement.indexOf('\r') < 0;
            const bool atEnd = m.SelectionAtTextEnd();
            // A plain document's text changes just as the text put in says, unless that holds
            // characters the office turns into something else.
            bool printable = true;
            for (sal_Int32 k = 0; k < replacement.getLength(); ++k)
                if (replacement[k] < 0x20 && replacement[k] != '\t') printable = false;
            const bool splice = m.textMap.plain && printable;
            const auto length = std::min(static_cast<std::size_t>(m.selLength), flat.size() - start);
            m.textMap.valid = splice || oneParagraph || atEnd;
            if (runs.size() == 1 && (splice || oneParagraph) && !atEnd) {
                m.AnchorBeforeSelection(runs.front());
            } else {
                m.textMap.anchor = {};
            }
            ReplaceKeepingLook(runs.front(), replacement);
            for (std::size_t k = 1; k < runs.size(); ++k) runs[k]->setString(OUString());
            if (splice) {
                m.textMap.flat.replace(start, length, CodePoints(replacement));
            } else if (oneParagraph) {
                m.RemeasureSelectedParagraph(doc);
            } else if (atEnd) {
                m.RemeasureFromLastParagraph(doc);
            }
        },
        true);
    if (raised) {
        m.textMap.valid = false;
        return raised;
    }
    if (cutsField) return Invalid(kCutsField);
    m.selStart += static_cast<std::int32_t>(CodePoints(replacement).size());
    m.selLength = 0;
    return raised;
}

std::string TXTextControl::RTFSelText() const {
    auto& m = *impl_;
    if (!m.document.is()) return {};
    std::string rtf;
    m.Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
            Reference<css::frame::XController> controller = model->getCurrentController();
            // A selection across table cells is taken with the tables it reaches into.
            const auto runs = m.SelectionRuns(doc);
            const Reference<css::text::XTextCursor> selection =
                runs.size() == 1 ? runs.front() : m.SelectionInBody(doc);
            Reference<css::view::XSelectionSupplier>(controller, UNO_QUERY_THROW)->select(Any(selection));
            Reference<css::datatransfer::XTransferable> transferable =
                Reference<css::datatransfer::XTransferableSupplier>(controller, UNO_QUERY_THROW)->getTransferable();
            css::datatransfer::DataFlavor flavor;
            flavor.MimeType = "text/rtf";
            flavor.HumanPresentableName = "Rich Text Format";
            flavor.DataType = cppu::UnoType<Sequence<sal_Int8>>::get();
            Sequence<sal_Int8> bytes;
            if (transferable.is() && transferable->isDataFlavorSupported(flavor))
                transferable->getTransferData(flavor) >>= bytes;
            // Held past this point it outlives the document and can crash the office when it ends.
            transferable.clear();
            rtf.assign(reinterpret_cast<const char*>(bytes.getConstArray()),
                       static_cast<std::size_t>(bytes.getLength()));
        },
        true);
    return rtf;
}

namespace {

// True when cursor is the insertion point in an empty paragraph at the very end of the body.
bool InEmptyLastParagraph(const Reference<css::text::XTextDocument>& doc,
                          const Reference<css::text::XTextCursor>& cursor) {
    const auto body = doc->getText();
    const Reference<css::text::XParagraphCursor> at(cursor, UNO_QUERY);
    if (cursor->getText() != body || !at.is() || !at->isStartOfParagraph() || !at->isEndOfParagraph()) return false;
    return Reference<css::text::XTextRangeCompare>(body, UNO_QUERY_THROW)
               ->compareRegionStarts(cursor->getStart(), body->getEnd()) == 0;
}

// Clears the empty paragraph at cursor of what it took over from the paragraph it was split from:
// its paragraph formatting, and the formatting and character style that text typed there would get.
void ClearEmptyParagraph(const Reference<css::text::XTextCursor>& cursor) {
    const auto paragraphs = Reference<css::container::XEnumerationAccess>(cursor, UNO_QUERY_THROW)->createEnumeration();
    if (paragraphs->hasMoreElements()) {
        const Reference<css::beans::XMultiPropertyStates> paragraph(paragraphs->nextElement(), UNO_QUERY);
        if (paragraph.is()) paragraph->setAllPropertiesToDefault();
    }
    Reference<css::beans::XMultiPropertyStates>(cursor, UNO_QUERY_THROW)->setAllPropertiesToDefault();
    // Left out of the above: a character style stays at the insertion point until it is reset by name.
    Reference<css::beans::XPropertyState>(cursor, UNO_QUERY_THROW)->setPropertyToDefault("CharStyleName");
}

}  // namespace

TXRaisedError TXTextControl::SetRTFSelText(const std::string& rtf) {
    auto& m = *impl_;
    if (!detail::BytesFitFormat(5, rtf)) return Invalid("RTF text");
    fileio::StagingFolder folder;
    int error = folder.Create(m.office.ExchangeFolder(), ".loomfold-office");
    const std::string file = folder / "selection.rtf";
    if (error == 0) error = WriteNewFile(file, rtf);
    // The same text ending its paragraph: a paragraph takes the paragraph formatting the text
    // brings (its style among it) only when the text ends that paragraph.
    const std::size_t close = rtf.rfind('}');
    const std::string endedFile = folder / "paragraph.rtf";
    if (error == 0 && close != std::string::npos)
        error = WriteNewFile(endedFile, rtf.substr(0, close) + "\\par" + rtf.substr(close));
    if (error != 0)
        return {kCannotWriteFile, std::string("Cannot write a temporary file: ") + platform::fileio::ErrorText(error)};
    bool cutsField = false;
    auto raised = m.Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            const auto runs = m.SelectionRuns(doc, &cutsField);
            if (cutsField) return;
            // Appending at the end, line by line, measures only what follows the old end.
            const bool atEnd = m.SelectionAtTextEnd();
            m.textMap.valid = atEnd;
            for (const auto& run : runs) run->setString(OUString());
            // Put into an empty last paragraph, the text makes it a paragraph of its own, with the
            // look it had where it came from and nothing of the line before it.
            const bool ownParagraph =
                close != std::string::npos && runs.size() == 1 && InEmptyLastParagraph(doc, runs.front());
            if (ownParagraph) ClearEmptyParagraph(runs.front());
            Reference<css::document::XDocumentInsertable>(runs.front(), UNO_QUERY_THROW)
                ->insertDocumentFromURL(FileUrl(ownParagraph ? endedFile : file),
                                        Props({Prop("FilterName", A(OUString("Rich Text Format")))}));
            if (ownParagraph) {
                // The empty paragraph the text's own paragraph end left after it goes again.
                const auto end = doc->getText()->createTextCursor();
                end->gotoEnd(false);
                if (Reference<css::text::XParagraphCursor>(end, UNO_QUERY_THROW)->isStartOfParagraph() &&
                    end->goLeft(1, true))
                    end->setString(OUString());
            }
            if (atEnd) m.RemeasureFromLastParagraph(doc);
        },
        true);
    if (raised) m.textMap.valid = false;
    if (!raised && cutsField) return Invalid(kCutsField);
    m.selLength = 0;
    return raised;
}

namespace {

// The paragraphs and tables of text, in order.
std::vector<Any> ElementsOf(const Reference<css::text::XText>& text) {
    std::vector<Any> elements;
    const auto all = Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (all->hasMoreElements()) elements.push_back(all->nextElement());
    return elements;
}

// An empty paragraph outside any section that holds nothing at all.
bool IsBareEmptyParagraph(const Any& element) {
    const Reference<css::text::XTextRange> range(element, UNO_QUERY);
    const Reference<css::beans::XPropertySet> paragraph(element, UNO_QUERY);
    if (Reference<css::text::XTextTable>(element, UNO_QUERY).is() || !range.is() || !paragraph.is() ||
        !range->getString().isEmpty())
        return false;
    Reference<css::uno::XInterface> section;
    paragraph->getPropertyValue("TextSection") >>= section;
    return !section.is() && HoldsTextOnly(paragraph);
}

// The page style element (a paragraph or a table) starts, into name; name stays as it was when
// it starts none.
void PageStyleOf(const Any& element, OUString& name) {
    const Reference<css::beans::XPropertySet> properties(element, UNO_QUERY);
    if (properties.is()) properties->getPropertyValue("PageDescName") >>= name;
}

// Replaces the fields of doc that show what only this document knows by the text they show: its
// own properties (title, author, the custom ones a Word file keeps its document variables in) and
// fields fixed when it was written (a date, an author). In another document such a field would
// show that document's properties, mostly nothing, or a value a Word file does not keep fixed.
void FreezeDocumentOwnFields(const Reference<css::text::XTextDocument>& doc) {
    std::vector<Reference<css::text::XTextField>> frozen;
    const auto fields =
        Reference<css::text::XTextFieldsSupplier>(doc, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
    while (fields->hasMoreElements()) {
        const Reference<css::text::XTextField> field(fields->nextElement(), UNO_QUERY);
        const Reference<css::lang::XServiceInfo> kind(field, UNO_QUERY);
        if (!field.is() || !kind.is()) continue;
        bool fixed = false;
        const Reference<css::beans::XPropertySet> properties(field, UNO_QUERY);
        if (properties.is() && properties->getPropertySetInfo()->hasPropertyByName("IsFixed"))
            properties->getPropertyValue("IsFixed") >>= fixed;
        bool ownProperty = false;
        for (const OUString& service : kind->getSupportedServiceNames())
            ownProperty = ownProperty || service.startsWith("com.sun.star.text.textfield.docinfo.");
        if (fixed || ownProperty) frozen.push_back(field);
    }
    // The text goes in after the field and the field goes alone: replacing the field's range would
    // take with it a frame anchored at that character (a report's header frame beside its title).
    for (const auto& field : frozen) {
        const OUString shown = field->getPresentation(false);
        const auto anchor = field->getAnchor();
        const Reference<css::text::XTextRange> after(anchor->getText()->createTextCursorByRange(anchor->getEnd()),
                                                     UNO_QUERY_THROW);
        anchor->getText()->insertString(after, shown, false);
        field->dispose();
    }
}

// The document settings that lay out the text the way the format a document came from does (how
// paragraph spacing meets, where tabs and frames go, how lines and pictures are measured): Word's
// formats set them when the office reads them, a new document has the office's own.
constexpr const char* kLayoutSettings[] = {
    "AddParaTableSpacing",
    "AddParaTableSpacingAtStart",
    "AddParaSpacingToTableCells",
    "AddExternalLeading",
    "AddFrameOffsets",
    "AddVerticalFrameOffsets",
    "ApplyParagraphMarkFormatToNumbering",
    "BackgroundParaOverDrawings",
    "ClippedPictures",
    "ConsiderTextWrapOnObjPos",
    "DisableOffPagePositioning",
    "DoNotCaptureDrawObjsOnPage",
    "DoNotJustifyLinesWithManualBreak",
    "DoNotResetParaAttrsForNumFont",
    "FloattableNomargins",
    "FrameAutowidthWithMorePara",
    "HeaderSpacingBelowLastPara",
    "IgnoreFirstLineIndentInNumbering",
    "IgnoreTabsAndBlanksForLineCalculation",
    "InvertBorderSpacing",
    "MsWordCompMinLineHeightByFly",
    "MsWordCompTrailingBlanks",
    "NoNumberingShowFollowBy",
    "PropLineSpacingShrinksFirstLine",
    "SubtractFlysAnchoredAtFlys",
    "SurroundTextWrapSmall",
    "TabAtLeftIndentForParagraphsInList",
    "TabOverMargin",
    "TabOverSpacing",
    "TabOverflow",
    "TableRowKeep",
    "TabsRelativeToIndent",
    "TreatSingleColumnBreakAsPageBreak",
    "UnbreakableNumberings",
    "UseFormerLineSpacing",
    "UseFormerObjectPositioning",
    "UseFormerTextWrapping",
    "WordLikeWrapForAsCharFlys",
};

Reference<css::beans::XPropertySet> DocumentSettingsOf(const Reference<css::text::XTextDocument>& doc) {
    return Reference<css::beans::XPropertySet>(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                                   ->createInstance("com.sun.star.text.DocumentSettings"),
                                               UNO_QUERY_THROW);
}

// The layout settings doc has (those this office knows).
std::vector<css::beans::PropertyValue> LayoutSettingsOf(const Reference<css::text::XTextDocument>& doc) {
    const auto settings = DocumentSettingsOf(doc);
    const auto known = settings->getPropertySetInfo();
    std::vector<css::beans::PropertyValue> values;
    for (const char* name : kLayoutSettings) {
        if (known->hasPropertyByName(OUString::createFromAscii(name)))
            values.push_back(Prop(name, settings->getPropertyValue(OUString::createFromAscii(name))));
    }
    return values;
}

}  // namespace

TXRaisedError TXTextControl::AppendDocument(TXTextControl& source, const std::string& heading, bool pageBreak,
                                            bool takeStyles) {
    auto& m = *impl_;
    auto& from = *source.impl_;
    // The source in the office's own format, where this control's office can read it: a copy
    // through the selection would leave out a table that starts the text, and frames anchored
    // to the page.
    office::OfficeOutput written(from.office, "odt");
    if (written.Path().empty()) return {kCannotWriteFile, "Cannot write a temporary file: no folder for the office"};
    const auto args = Props({Prop("FilterName", A(OUString::createFromAscii(detail::SaveFilter(8)->filterName)))});
    std::size_t sourceElements = 0;
    OUString startPageStyle;  // the page style source's first paragraph or table starts, if any
    std::vector<css::beans::PropertyValue> layout;
    if (auto raised = from.Run(
            [&](const Reference<css::text::XTextDocument>& doc) {
                if (takeStyles) layout = LayoutSettingsOf(doc);
                const auto elements = ElementsOf(doc->getText());
                sourceElements = elements.size();
                PageStyleOf(elements.front(), startPageStyle);
                FreezeDocumentOwnFields(doc);
                // A text file's carriage returns that stayed inside its paragraphs would be
                // written as blanks.
                const Reference<css::util::XReplaceable> replaceable(doc, UNO_QUERY_THROW);
                const auto carriageReturns = replaceable->createReplaceDescriptor();
                carriageReturns->setSearchString("\\r");
                carriageReturns->setReplaceString(OUString());
                Reference<css::beans::XPropertySet>(carriageReturns, UNO_QUERY_THROW)
                    ->setPropertyValue("SearchRegularExpression", Any(true));
                replaceable->replaceAll(Reference<css::util::XSearchDescriptor>(carriageReturns.get()));
                Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(FileUrl(written.Path()), args);
            },
            true))
        return raised;
    std::string file = written.Path();
    fileio::StagingFolder moved;
    if (&from.office != &m.office) {
        int error = moved.Create(m.office.ExchangeFolder(), ".loomfold-office");
        if (error == 0) error = written.MoveTo(moved / "appended.odt");
        if (error != 0)
            return {kCannotWriteFile,
                    std::string("Cannot write a temporary file: ") + platform::fileio::ErrorText(error)};
        file = moved / "appended.odt";
    }
    m.selStart = m.selLength = 0;
    return m.Run([&](const Reference<css::text::XTextDocument>& doc) {
        // The document's page styles then carry the source's headers and footers, with the frames
        // anchored in them, and its first page takes the source's first page style.
        if (takeStyles) {
            // Laid out as source is: the same paragraphs would otherwise take other room (spacing
            // added where Word's formats take the larger of two), and a page more.
            const auto settings = DocumentSettingsOf(doc);
            for (const auto& setting : layout) {
                try {
                    settings->setPropertyValue(setting.Name, setting.Value);
                } catch (const css::beans::UnknownPropertyException&) {
                    // A setting the target's office does not know or keeps to itself stays as it is.
                } catch (const css::beans::PropertyVetoException&) {
                } catch (const css::lang::IllegalArgumentException&) {}
            }
            Reference<css::style::XStyleLoader>(
                Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies(),
                UNO_QUERY_THROW)
                ->loadStylesFromURL(FileUrl(file), Props({Prop("OverwriteStyles", A(true))}));
        }
        const auto body = doc->getText();
        const auto end = body->createTextCursor();
        const Reference<css::text::XTextRange> at(end.get());
        end->gotoEnd(false);
        if (!InEmptyLastParagraph(doc, end))
            body->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        ClearEmptyParagraph(end);
        // What is added starts at the body's last element, the empty paragraph it goes into.
        const std::size_t first = ElementsOf(body).size() - 1;
        if (!heading.empty()) {
            body->insertString(at, ToOUString(heading), false);
            body->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        }
        const std::size_t into = heading.empty() ? first : first + 1;
        Reference<css::document::XDocumentInsertable>(end, UNO_QUERY_THROW)->insertDocumentFromURL(FileUrl(file), args);

        // The source's first and last paragraphs join the paragraph it went into and the rest of
        // that paragraph after it; where it starts or ends with a section they cannot, and are
        // left empty paragraphs the source did not have.
        auto elements = ElementsOf(body);
        std::size_t extra = elements.size() - std::min(elements.size(), into + sourceElements);
        if (extra > 0 && into + 1 < elements.size() && IsBareEmptyParagraph(elements[into])) {
            Reference<css::lang::XComponent>(elements[into], UNO_QUERY_THROW)->dispose();
            elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(into));
            --extra;
        }
        if (extra > 0 && elements.size() > into + 1 && IsBareEmptyParagraph(elements.back()) &&
            !Reference<css::text::XTextTable>(elements[elements.size() - 2], UNO_QUERY).is()) {
            Reference<css::lang::XComponent>(elements.back(), UNO_QUERY_THROW)->dispose();
        }
        // The page style source starts with belongs where a page starts anyway: at the start of
        // the document or at the break asked for, never between the heading and the text, and
        // it makes no break of its own.
        OUString startsNow;
        PageStyleOf(elements[first], startsNow);
        if (!startPageStyle.isEmpty() && !(first == 0 && into == first && startsNow == startPageStyle)) {
            for (const std::size_t added : {first, into}) {
                const Reference<css::beans::XPropertyState> state(elements[added], UNO_QUERY);
                if (state.is()) state->setPropertyToDefault("PageDescName");
            }
            if (first == 0 || pageBreak)
                Reference<css::beans::XPropertySet>(elements[first], UNO_QUERY_THROW)
                    ->setPropertyValue("PageDescName", Any(startPageStyle));
        }
        if (pageBreak) {
            Reference<css::beans::XPropertySet>(elements[first], UNO_QUERY_THROW)
                ->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
        }
    });
}

}  // namespace platform::textcontrol

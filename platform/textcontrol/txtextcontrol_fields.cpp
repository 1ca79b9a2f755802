/*
 * Finds and edits the text fields of the loaded office document, and counts its images, frames,
 * embedded objects and pages. SetHeaderFooterSelect and FieldNext fill the field list through
 * CollectFields. CollectFields caches every field with its anchor in documentFields and, for each
 * header or footer kind, the texts read from the page styles. FieldNext hands out ids from 1 to
 * the list's size, SetFieldCurrent picks one, and the field getters and setters act on that
 * current field. Field calls go through RunOnFields, so the cache is carried into the call and
 * dropped after a failure.
 */
#include "platform/textcontrol/txtextcontrol.h"

#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XTextEmbeddedObjectsSupplier.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>

#include "platform/textcontrol/txtextcontrol_impl.h"

namespace platform::textcontrol {

using namespace detail;

namespace {

// True when range lies in text: comparing its start with the text's start succeeds only for a
// range of that text and throws IllegalArgumentException otherwise, so the compare's result itself
// is unused.
bool Contains(const Reference<css::text::XText>& text, const Reference<css::text::XTextRange>& range) {
    Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY);
    if (!compare.is() || !range.is()) return false;
    try {
        compare->compareRegionStarts(range, text->getStart());
        return true;
    } catch (const css::lang::IllegalArgumentException&) {
        return false;
    }
}

// The kinds of text field one field is, read in one round trip however many are asked about.
class FieldKinds {
public:
    explicit FieldKinds(const Reference<css::lang::XServiceInfo>& info) : services_(info->getSupportedServiceNames()) {}
    // kind: the service name after "com.sun.star.text.textfield.".
    bool operator()(const char* kind) const {
        const OUString name =
            OUString::createFromAscii("com.sun.star.text.textfield.") + OUString::createFromAscii(kind);
        // Matches the whole service name exactly, so "Page" would not match a "PageNumber" field.
        return std::find(services_.begin(), services_.end(), name) != services_.end();
    }

private:
    Sequence<OUString> services_;
};

}  // namespace

// Rebuilds fields for the selected part and sets the current field back to none (0). The list of
// every field is read only while documentFields marks it unknown; later calls reuse it, along with
// each entry's body test and each part's texts.
void TXTextControl::Impl::CollectFields(const Reference<css::text::XTextDocument>& doc) {
    fields.clear();
    fieldCurrent = 0;
    auto& known = documentFields;
    // The document's fields first: most documents have none, and then no part needs reading.
    if (!known.known) {
        Reference<css::text::XTextFieldsSupplier> supplier(doc, UNO_QUERY_THROW);
        auto enumeration = supplier->getTextFields()->createEnumeration();
        while (enumeration->hasMoreElements()) {
            Reference<css::text::XTextField> field(enumeration->nextElement(), UNO_QUERY);
            if (field.is()) known.all.push_back({field, field->getAnchor()});
        }
        known.known = true;
    }
    if (known.all.empty()) return;

    // A field of the main text is in no header or footer.
    const auto body = doc->getText();
    bool outsideBody = false;
    for (auto& entry : known.all) {
        // inBody is -1 until tested, then 1 for the main text and 0 elsewhere, so each anchor is
        // tested against the body once across calls.
        if (entry.inBody < 0) entry.inBody = Contains(body, entry.anchor) ? 1 : 0;
        if (entry.inBody == 0) outsideBody = true;
    }
    // txNone lists the same fields as the main text.
    if (part == txMainText || part == txNone) {
        for (const auto& entry : known.all)
            if (entry.inBody == 1) fields.push_back(entry.field);
        return;
    }
    // When no field is outside the main text, the page styles need not be read.
    if (!outsideBody) return;
    // Any part not matched above, txFirstFooter included, reads "FooterTextFirst".
    const char* property = part == txHeader        ? "HeaderText"
                           : part == txFirstHeader ? "HeaderTextFirst"
                           : part == txFooter      ? "FooterText"
                                                   : "FooterTextFirst";
    // partTexts is keyed by property name, so one part's texts are read from the page styles once
    // and kept, even when no style has that part and the list stays empty.
    auto [at, added] = known.partTexts.try_emplace(property);
    auto& texts = at->second;
    if (added) {
        // The page styles are fetched on first need and shared by all parts.
        if (!known.pageStyles) known.pageStyles = PageStyles(doc);
        for (auto& style : *known.pageStyles) {
            Reference<css::text::XText> text;
            try {
                style->getPropertyValue(OUString::createFromAscii(property)) >>= text;
            } catch (const css::uno::Exception&) {
                // A part this page style does not have.
            }
            if (text.is()) texts.push_back(text);
        }
    }
    // A field outside the body is listed once, on the first of the part's texts that holds it,
    // even when several page styles have that part.
    for (const auto& entry : known.all) {
        if (entry.inBody != 0) continue;
        for (const auto& text : texts) {
            if (Contains(text, entry.anchor)) {
                fields.push_back(entry.field);
                break;
            }
        }
    }
}

// Returns what Run raised. If the body never runs, documentFields stays empty, so the next
// CollectFields reads every field again.
TXRaisedError TXTextControl::Impl::RunOnFields(const DocumentBody& body, bool keepsText) {
    // Taken out before the call, which drops them, and put back for its body.
    DocumentFields kept = std::move(documentFields);
    documentFields = {};
    const auto raised = Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            documentFields = std::move(kept);
            body(doc);
        },
        keepsText);
    // Half-read after a failure.
    if (raised) documentFields = {};
    return raised;
}

// ---- Objects and fields ----------------------------------------------------------------------------

std::int32_t TXTextControl::ObjectNext(std::int32_t objectId, std::int32_t objectGroup) {
    // Ids start at 0 and the next is id + 1 while id is below the group's count. With 2 frames, 0
    // gives 1, 1 gives 2 and 2 gives 0, the end. An unknown group, or a failed call, leaves count
    // at 0.
    if (!impl_->document.is() || objectId < 0) return 0;
    sal_Int32 count = 0;
    impl_->Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            Reference<css::container::XIndexAccess> objects;
            if (objectGroup == txImages) {
                objects.set(
                    Reference<css::text::XTextGraphicObjectsSupplier>(doc, UNO_QUERY_THROW)->getGraphicObjects(),
                    UNO_QUERY);
            } else if (objectGroup == txFrames) {
                objects.set(Reference<css::text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames(),
                            UNO_QUERY);
            } else if (objectGroup == txEmbeddedObjects) {
                objects.set(
                    Reference<css::text::XTextEmbeddedObjectsSupplier>(doc, UNO_QUERY_THROW)->getEmbeddedObjects(),
                    UNO_QUERY);
            }
            if (objects.is()) count = objects->getCount();
        },
        true);
    return objectId < count ? objectId + 1 : 0;
}

std::int32_t TXTextControl::HeaderFooterSelect() const { return impl_->part; }

bool TXTextControl::SetHeaderFooterSelect(std::int32_t part) {
    auto& m = *impl_;
    if (part != txNone && part != txHeader && part != txFirstHeader && part != txFooter && part != txFirstFooter &&
        part != txMainText)
        return false;
    m.part = part;
    m.fields.clear();
    m.fieldCurrent = 0;
    // Without a document the part is still stored. Only none and the main text report success, as
    // they need no page styles.
    if (!m.document.is()) return part == txNone || part == txMainText;
    const auto raised =
        m.RunOnFields([&](const Reference<css::text::XTextDocument>& doc) { m.CollectFields(doc); }, true);
    // fieldsFresh lets FieldNext(0) reuse this list instead of collecting again.
    m.fieldsFresh = !raised;
    return !raised;
}

std::int32_t TXTextControl::FieldNext(std::int32_t fieldId, std::int32_t) {
    auto& m = *impl_;
    if (!m.document.is()) return 0;
    // Id 0 starts a walk: it sets the current field back to 0 and, unless the list is marked
    // fresh, rebuilds it.
    if (fieldId == 0) {
        if (m.fieldsFresh) {
            m.fieldCurrent = 0;
        } else {
            m.RunOnFields([&](const Reference<css::text::XTextDocument>& doc) { m.CollectFields(doc); }, true);
        }
    }
    // With 3 fields, 0 gives 1, 1 gives 2, 2 gives 3 and 3 gives 0; negative ids give 0.
    return fieldId >= 0 && fieldId < static_cast<std::int32_t>(m.fields.size()) ? fieldId + 1 : 0;
}

std::int32_t TXTextControl::FieldCurrent() const { return impl_->fieldCurrent; }

TXRaisedError TXTextControl::SetFieldCurrent(std::int32_t fieldId) {
    // Field ids run from 1 to the list's size, as FieldNext hands them out, so 0 is refused here.
    if (fieldId < 1 || fieldId > static_cast<std::int32_t>(impl_->fields.size()))
        return Invalid("field " + std::to_string(fieldId));
    impl_->fieldCurrent = fieldId;
    return {};
}

// Tab-separated, starting with a type word. A drop-down adds its name, its help, its items joined
// by ";" (items "a" and "b" give "a;b") and its selected item. A kind not listed, or a failed
// call, gives an empty string.
std::string TXTextControl::FieldTypeData() const {
    auto field = impl_->CurrentField();
    if (!field.is()) return {};
    std::string data;
    impl_->RunOnFields(
        [&](const Reference<css::text::XTextDocument>&) {
            Reference<css::lang::XServiceInfo> info(field, UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> props(field, UNO_QUERY_THROW);
            const FieldKinds is(info);
            const auto textOf = [&](const char* name) {
                OUString v;
                props->getPropertyValue(OUString::createFromAscii(name)) >>= v;
                return ToUtf8(v);
            };
            if (is("PageCount")) {
                data = "NUMPAGES";
            } else if (is("PageNumber")) {
                data = "PAGE";
            } else if (is("DateTime")) {
                data = "PRINTDATE";
            } else if (is("Database")) {
                data = "MERGEFIELD";
            } else if (is("Input")) {
                data = "FORMTEXTBOX\t" + textOf("Hint");
            } else if (is("DropDown")) {
                Sequence<OUString> items;
                props->getPropertyValue("Items") >>= items;
                std::string entries;
                for (const auto& item : items) entries += (entries.empty() ? "" : ";") + ToUtf8(item);
                data = "FORMDROPDOWN\t" + textOf("Name") + "\t" + textOf("Help") + "\t" + entries +
                       "\tw:listEntry w:val=\"" + textOf("SelectedItem") + "\"";
            }
        },
        true);
    return data;
}

std::string TXTextControl::FieldText() const {
    auto field = impl_->CurrentField();
    if (!field.is()) return {};
    std::string text;
    impl_->RunOnFields(
        [&](const Reference<css::text::XTextDocument>&) { text = ToUtf8(field->getPresentation(false)); }, true);
    return text;
}

TXRaisedError TXTextControl::SetFieldText(const std::string& text) {
    auto field = impl_->CurrentField();
    if (!field.is()) return Invalid("no current field");
    bool accepted = true;
    auto raised = impl_->RunOnFields(
        [&](const Reference<css::text::XTextDocument>&) {
            Reference<css::lang::XServiceInfo> info(field, UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> props(field, UNO_QUERY_THROW);
            const OUString value = ToOUString(text);
            const FieldKinds is(info);
            // A drop-down takes only one of its own items, matched exactly; any other text leaves
            // it unchanged and is refused.
            if (is("DropDown")) {
                Sequence<OUString> items;
                props->getPropertyValue("Items") >>= items;
                accepted = std::find(items.begin(), items.end(), value) != items.end();
                if (accepted) props->setPropertyValue("SelectedItem", A(value));
            } else if (is("Input")) {
                props->setPropertyValue("Content", A(value));
            } else if (is("PageCount") || is("PageNumber") || is("DateTime")) {
                // The office keeps these current at every layout, the saved one included.
            } else {
                accepted = false;
            }
        },
        false);
    // A failed office call is reported ahead of a refused text.
    if (raised) return raised;
    return accepted ? TXRaisedError{} : Invalid("field text");
}

// The count comes from the current controller's PageCount property. It is 0 when the office call
// fails, as pages keeps its starting value.
std::int32_t TXTextControl::CurrentPages() const {
    sal_Int32 pages = 0;
    impl_->RunOnFields(
        [&](const Reference<css::text::XTextDocument>& doc) {
            Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet>(model->getCurrentController(), UNO_QUERY_THROW)
                ->getPropertyValue("PageCount") >>= pages;
        },
        false);
    return pages;
}

}  // namespace platform::textcontrol

#pragma once
// The control's inside, shared by its files: txtextcontrol.cpp (the document, page, attributes,
// text and selection), txtextcontrol_files.cpp (load and save), txtextcontrol_pdf.cpp (the PDF
// export's choices), txtextcontrol_formatting.cpp (selection formatting) and
// txtextcontrol_fields.cpp (objects and fields). Not for use outside this folder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextField.hpp>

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

inline constexpr const char* kDocumentLost = "The document was lost when the office process ended";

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

inline void MoveRight(const Reference<css::text::XTextCursor>& cursor, std::int32_t count, bool expand) {
    while (count > 0) {
        const auto step = static_cast<sal_Int16>(std::min<std::int32_t>(count, 32767));
        if (!cursor->goRight(step, expand)) break;
        count -= step;
    }
}

// Creates path (which must not exist) holding bytes, readable by its owner only: 0 or an errno
// value.
int WriteNewFile(const std::string& path, const std::string& bytes);

// The PDF permission bits (PDF_PERM_*) of the control's txPDFAccessPermissions bits.
int PdfPermissionBits(std::int32_t controlBits);
// The export choices for a PDF save of filter, from the control's attributes; never a password,
// which the save applies to the written file itself.
Sequence<css::beans::PropertyValue> PdfFilterData(const FormatFilter& filter,
                                                  const std::map<int, std::int32_t>& numbers);

}  // namespace detail

struct TXTextControl::Impl final : office::OfficeReferenceHolder {
    explicit Impl(office::Office& o) : office(o) { office::RegisterHolder(office, this); }
    ~Impl();

    void DropOfficeReferences() override {
        if (document.is()) lost = true;
        document.clear();
        fields.clear();
        fieldsFresh = false;
    }

    void RaiseEvent(int number, const std::string& text) const {
        bool cancel = false;
        if (handler) handler(number, text, cancel);
    }

    void CloseDocument();

    using DocumentBody = std::function<void(const Reference<css::text::XTextDocument>&)>;
    // Runs body on the document, making an empty one first when there is none. 0, or a failure
    // number with its text.
    int WithDocument(const DocumentBody& body, std::string& errorText);

    Reference<css::text::XTextCursor> SelectionCursor(const Reference<css::text::XTextDocument>& doc) const {
        auto cursor = doc->getText()->createTextCursor();
        cursor->gotoStart(false);
        detail::MoveRight(cursor, selStart, false);
        detail::MoveRight(cursor, selLength, true);
        return cursor;
    }

    // The document's page styles in use, the first page's style first.
    std::vector<Reference<css::beans::XPropertySet>> PageStyles(const Reference<css::text::XTextDocument>& doc) const;
    std::int32_t PageValue(int index) const;
    TXRaisedError SetPageValue(int index, std::int32_t twips);

    // Fields of the selected part.
    void CollectFields(const Reference<css::text::XTextDocument>& doc);
    Reference<css::text::XTextField> CurrentField() const {
        if (fieldCurrent < 1 || fieldCurrent > static_cast<std::int32_t>(fields.size())) return {};
        return fields[static_cast<std::size_t>(fieldCurrent - 1)];
    }

    // Selection formatting by member name; an unknown name reads 0 and raises 380 when set.
    std::int32_t GetFormatting(const std::string& member) const;
    TXRaisedError SetFormatting(const std::string& member, std::int32_t value);

    // A query that reports failure as raised (the members that read and write the document).
    TXRaisedError Run(const DocumentBody& body) {
        std::string error;
        const int code = WithDocument(body, error);
        return code == 0 ? TXRaisedError{} : TXRaisedError{code, error};
    }

    office::Office& office;
    TXErrorHandler handler;
    Reference<css::lang::XComponent> document;
    bool lost = false;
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
    // Page values given while there was no document, for the empty one made later.
    std::map<int, std::int32_t> pendingPage;
    std::int32_t frameLineWidth = 20;
    std::int32_t underlineStyle = 1;
};

}  // namespace platform::textcontrol

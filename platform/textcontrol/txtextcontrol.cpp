#include "platform/textcontrol/txtextcontrol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/LineSpacing.hpp>
#include <com/sun/star/style/LineSpacingMode.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextEmbeddedObjectsSupplier.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppu/unotype.hxx>

#include "platform/office/office_uno.h"
#include "platform/shell/encoding.h"
#include "platform/textcontrol/formats.h"

namespace platform::textcontrol {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;
using office::FileUrl;
using office::ToOUString;
using office::ToUtf8;

namespace {

constexpr const char* kDocumentLost = "The document was lost when the office process ended";
// Plain-text files above this size are taken as UTF-8 without reading them whole first.
constexpr std::uintmax_t kEncodingCheckLimit = 64u << 20;

std::int32_t TwipsToMm100(std::int32_t twips) { return static_cast<std::int32_t>(std::lround(twips * 127.0 / 72.0)); }
std::int32_t Mm100ToTwips(std::int32_t mm100) { return static_cast<std::int32_t>(std::lround(mm100 * 72.0 / 127.0)); }

TXRaisedError Invalid(const std::string& what) { return {kErrorInvalidValue, "Invalid value: " + what}; }

css::beans::PropertyValue Prop(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

template <typename T>
Any A(const T& value) {
    return Any(value);
}

Sequence<css::beans::PropertyValue> Props(std::initializer_list<css::beans::PropertyValue> list) {
    return Sequence<css::beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

// A private folder (0700) removed with what it holds. Made beside a save target, so the finished
// file is renamed into place on the same file system.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::filesystem::path& parent, const std::string& stem = ".loomfold-office") {
        std::string pattern = (parent / (stem + ".XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        } else {
            error_ = std::strerror(errno);
        }
    }
    ~PrivateFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& error() const { return error_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    std::string error_;
};

bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

// Text for a text file: CR LF line ends, UTF-8 or UTF-16LE with its byte-order mark.
std::string TextFileBytes(const std::string& utf8, bool unicode) {
    const std::string crlf = detail::ToCrLf(utf8);
    if (!unicode) return crlf;
    const OUString wide = ToOUString(crlf);
    std::string bytes("\xFF\xFE", 2);
    bytes.reserve(2 + static_cast<std::size_t>(wide.getLength()) * 2);
    for (sal_Int32 i = 0; i < wide.getLength(); ++i) {
        bytes += static_cast<char>(wide[i] & 0xFF);
        bytes += static_cast<char>((wide[i] >> 8) & 0xFF);
    }
    return bytes;
}

void MoveRight(const Reference<css::text::XTextCursor>& cursor, std::int32_t count, bool expand) {
    while (count > 0) {
        const auto step = static_cast<sal_Int16>(std::min<std::int32_t>(count, 32767));
        if (!cursor->goRight(step, expand)) break;
        count -= step;
    }
}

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

const std::array<const char*, 20> kFormattingMembers = {
    "Alignment", "FrameDistance", "FrameLineWidth", "FrameStyle", "IndentB", "IndentFL", "IndentL",
    "IndentR", "IndentT", "LineSpacing", "LineSpacingT", "BaseLine", "FontBold", "FontItalic", "FontSize",
    "FontStrikethru", "FontUnderline", "FontUnderlineStyle", "ForeColor", "TextBkColor"};

std::int32_t OleToRgb(std::int32_t ole) { return ((ole & 0xFF) << 16) | (ole & 0xFF00) | ((ole >> 16) & 0xFF); }

}  // namespace

struct TXTextControl::Impl final : office::OfficeReferenceHolder {
    explicit Impl(office::Office& o) : office(o) { office::RegisterHolder(office, this); }
    ~Impl() {
        CloseDocument();
        office::UnregisterHolder(office, this);
    }

    void DropOfficeReferences() override {
        if (document.is()) lost = true;
        document.clear();
        fields.clear();
    }

    void RaiseEvent(int number, const std::string& text) const {
        bool cancel = false;
        if (handler) handler(number, text, cancel);
    }

    void CloseDocument() {
        if (!document.is()) return;
        Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
        std::string ignored;
        if (closeable.is()) office::Call(office, [&](auto&, auto&) { closeable->close(true); }, ignored);
        closeable.clear();
        document.clear();
        fields.clear();
    }

    using DocumentBody = std::function<void(const Reference<css::text::XTextDocument>&)>;
    // Runs body on the document, making an empty one first when there is none. 0, or a failure
    // number with its text.
    int WithDocument(const DocumentBody& body, std::string& errorText);

    Reference<css::text::XTextCursor> SelectionCursor(const Reference<css::text::XTextDocument>& doc) const {
        auto cursor = doc->getText()->createTextCursor();
        cursor->gotoStart(false);
        MoveRight(cursor, selStart, false);
        MoveRight(cursor, selLength, true);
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
    // Page values given while there was no document, for the empty one made later.
    std::map<int, std::int32_t> pendingPage;
    std::int32_t frameLineWidth = 20;
    std::int32_t underlineStyle = 1;
};

int TXTextControl::Impl::WithDocument(const DocumentBody& body, std::string& errorText) {
    if (lost) {
        errorText = kDocumentLost;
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
                Reference<css::text::XTextDocument> fresh(document, UNO_QUERY_THROW);
                const auto pending = std::move(pendingPage);
                pendingPage.clear();
                for (const auto& [index, twips] : pending) {
                    for (auto& style : PageStyles(fresh)) {
                        static const std::array<const char*, 6> names = {"Width", "Height", "LeftMargin",
                                                                         "TopMargin", "RightMargin", "BottomMargin"};
                        style->setPropertyValue(OUString::createFromAscii(names[static_cast<std::size_t>(index)]),
                                                A(TwipsToMm100(twips)));
                    }
                }
            }
            body(Reference<css::text::XTextDocument>(document, UNO_QUERY_THROW));
        },
        errorText);
    if (lostMeanwhile || (code != 0 && lost)) {
        errorText = kDocumentLost;
        return office::kOfficeEnded;
    }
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
    if (styles.empty() && pageStyles->hasByName("Standard")) styles.emplace_back(pageStyles->getByName("Standard"), UNO_QUERY_THROW);
    return styles;
}

namespace {
const std::array<const char*, 6> kPageProperties = {"Width", "Height", "LeftMargin", "TopMargin", "RightMargin",
                                                    "BottomMargin"};
}

std::int32_t TXTextControl::Impl::PageValue(int index) const {
    if (!document.is()) {
        const auto pending = pendingPage.find(index);
        return pending != pendingPage.end() ? pending->second : 0;
    }
    std::int32_t mm100 = 0;
    auto* self = const_cast<Impl*>(this);
    self->Run([&](const Reference<css::text::XTextDocument>& doc) {
        const auto styles = PageStyles(doc);
        if (!styles.empty()) styles.front()->getPropertyValue(OUString::createFromAscii(kPageProperties[static_cast<std::size_t>(index)])) >>= mm100;
    });
    return Mm100ToTwips(mm100);
}

TXRaisedError TXTextControl::Impl::SetPageValue(int index, std::int32_t twips) {
    if (twips < 0 || (index < 2 && twips == 0)) return Invalid(std::to_string(twips) + " twips");
    if (!document.is() && !lost) {
        pendingPage[index] = twips;
        return {};
    }
    return Run([&](const Reference<css::text::XTextDocument>& doc) {
        for (auto& style : PageStyles(doc)) {
            style->setPropertyValue(OUString::createFromAscii(kPageProperties[static_cast<std::size_t>(index)]),
                                    A(TwipsToMm100(twips)));
        }
    });
}

void TXTextControl::Impl::CollectFields(const Reference<css::text::XTextDocument>& doc) {
    fields.clear();
    fieldCurrent = 0;
    std::vector<Reference<css::text::XText>> texts;
    if (part == txMainText || part == txNone) {
        texts.push_back(doc->getText());
    } else {
        const char* property = part == txHeader        ? "HeaderText"
                               : part == txFirstHeader ? "HeaderTextFirst"
                               : part == txFooter      ? "FooterText"
                                                       : "FooterTextFirst";
        for (auto& style : PageStyles(doc)) {
            Reference<css::text::XText> text;
            try {
                style->getPropertyValue(OUString::createFromAscii(property)) >>= text;
            } catch (const css::uno::Exception&) {
                // A part this page style does not have.
            }
            if (text.is()) texts.push_back(text);
        }
    }
    Reference<css::text::XTextFieldsSupplier> supplier(doc, UNO_QUERY_THROW);
    auto enumeration = supplier->getTextFields()->createEnumeration();
    while (enumeration->hasMoreElements()) {
        Reference<css::text::XTextField> field(enumeration->nextElement(), UNO_QUERY);
        if (!field.is()) continue;
        const auto anchor = field->getAnchor();
        for (const auto& text : texts) {
            if (Contains(text, anchor)) {
                fields.push_back(field);
                break;
            }
        }
    }
}

std::int32_t TXTextControl::Impl::GetFormatting(const std::string& member) const {
    std::int32_t result = 0;
    auto* self = const_cast<Impl*>(this);
    self->Run([&](const Reference<css::text::XTextDocument>& doc) {
        Reference<css::beans::XPropertySet> props(SelectionCursor(doc), UNO_QUERY_THROW);
        auto get = [&](const char* name) { return props->getPropertyValue(OUString::createFromAscii(name)); };
        auto mm100 = [&](const char* name) {
            sal_Int32 v = 0;
            get(name) >>= v;
            return Mm100ToTwips(v);
        };
        if (member == "Alignment") {
            sal_Int16 adjust = 0;
            get("ParaAdjust") >>= adjust;
            switch (static_cast<css::style::ParagraphAdjust>(adjust)) {
                case css::style::ParagraphAdjust_RIGHT: result = 1; break;
                case css::style::ParagraphAdjust_CENTER: result = 2; break;
                case css::style::ParagraphAdjust_BLOCK:
                case css::style::ParagraphAdjust_STRETCH: result = 3; break;
                default: result = 0;
            }
        } else if (member == "FrameDistance") {
            result = mm100("LeftBorderDistance");
        } else if (member == "FrameLineWidth" || member == "FrameStyle") {
            static const std::array<std::pair<const char*, int>, 4> sides = {
                {{"LeftBorder", 1}, {"RightBorder", 2}, {"TopBorder", 4}, {"BottomBorder", 8}}};
            std::int32_t style = 0;
            std::int32_t width = 0;
            for (const auto& [name, bit] : sides) {
                css::table::BorderLine2 line;
                if ((get(name) >>= line) && line.OuterLineWidth > 0) {
                    style |= bit;
                    width = std::max<std::int32_t>(width, Mm100ToTwips(line.OuterLineWidth));
                }
            }
            result = member == "FrameStyle" ? (style == 15 ? 16 : style) : (width > 0 ? width : frameLineWidth);
        } else if (member == "IndentB") {
            result = mm100("ParaBottomMargin");
        } else if (member == "IndentT") {
            result = mm100("ParaTopMargin");
        } else if (member == "IndentL") {
            result = mm100("ParaLeftMargin");
        } else if (member == "IndentR") {
            result = mm100("ParaRightMargin");
        } else if (member == "IndentFL") {
            result = mm100("ParaFirstLineIndent");
        } else if (member == "LineSpacing" || member == "LineSpacingT") {
            css::style::LineSpacing spacing;
            get("ParaLineSpacing") >>= spacing;
            const bool proportional = spacing.Mode == css::style::LineSpacingMode::PROP;
            if (member == "LineSpacing") result = proportional ? spacing.Height : 0;
            if (member == "LineSpacingT") result = proportional ? 0 : Mm100ToTwips(spacing.Height);
        } else if (member == "BaseLine") {
            sal_Int16 escapement = 0;
            float height = 0;
            get("CharEscapement") >>= escapement;
            get("CharHeight") >>= height;
            result = static_cast<std::int32_t>(std::lround(escapement * height * 20.0 / 100.0));
        } else if (member == "FontBold") {
            float weight = 0;
            get("CharWeight") >>= weight;
            result = weight > 100.0f ? 1 : 0;
        } else if (member == "FontItalic") {
            css::awt::FontSlant slant = css::awt::FontSlant_NONE;
            get("CharPosture") >>= slant;
            result = slant == css::awt::FontSlant_NONE ? 0 : 1;
        } else if (member == "FontSize") {
            float height = 0;
            get("CharHeight") >>= height;
            result = static_cast<std::int32_t>(std::lround(height));
        } else if (member == "FontStrikethru") {
            sal_Int16 strike = 0;
            get("CharStrikeout") >>= strike;
            result = strike != 0 ? 1 : 0;
        } else if (member == "FontUnderline" || member == "FontUnderlineStyle") {
            sal_Int16 underline = 0;
            get("CharUnderline") >>= underline;
            if (member == "FontUnderline") result = underline != 0 ? 1 : 0;
            if (member == "FontUnderlineStyle") result = underline >= 1 && underline <= 3 ? underline : underlineStyle;
        } else if (member == "ForeColor" || member == "TextBkColor") {
            sal_Int32 rgb = 0;
            get(member == "ForeColor" ? "CharColor" : "CharBackColor") >>= rgb;
            result = rgb < 0 ? 0 : OleToRgb(rgb);  // the swap is its own inverse
        }
    });
    return result;
}

TXRaisedError TXTextControl::Impl::SetFormatting(const std::string& member, std::int32_t value) {
    std::vector<std::pair<const char*, Any>> changes;
    auto mm100 = [](std::int32_t twips) { return A(TwipsToMm100(twips)); };
    bool needsHeight = false;
    bool restyleUnderline = false;
    if (member == "Alignment") {
        static const std::array<css::style::ParagraphAdjust, 4> adjust = {
            css::style::ParagraphAdjust_LEFT, css::style::ParagraphAdjust_RIGHT, css::style::ParagraphAdjust_CENTER,
            css::style::ParagraphAdjust_BLOCK};
        if (value < 0 || value > 3) return Invalid("alignment " + std::to_string(value));
        changes.emplace_back("ParaAdjust", A(static_cast<sal_Int16>(adjust[static_cast<std::size_t>(value)])));
    } else if (member == "FrameDistance") {
        if (value < 0) return Invalid("frame distance " + std::to_string(value));
        for (const char* side : {"LeftBorderDistance", "RightBorderDistance", "TopBorderDistance", "BottomBorderDistance"})
            changes.emplace_back(side, mm100(value));
    } else if (member == "FrameLineWidth") {
        if (value < 0) return Invalid("frame line width " + std::to_string(value));
        frameLineWidth = value;
        return {};
    } else if (member == "FrameStyle") {
        if (value < 0 || value > 31) return Invalid("frame style " + std::to_string(value));
        const std::int32_t bits = (value & 16) ? 15 : value;
        static const std::array<std::pair<const char*, int>, 4> sides = {
            {{"LeftBorder", 1}, {"RightBorder", 2}, {"TopBorder", 4}, {"BottomBorder", 8}}};
        for (const auto& [name, bit] : sides) {
            css::table::BorderLine2 line;
            if ((bits & bit) && frameLineWidth > 0) {
                line.LineStyle = css::table::BorderLineStyle::SOLID;
                line.OuterLineWidth = static_cast<sal_Int16>(std::min(TwipsToMm100(frameLineWidth), 32767));
                line.LineWidth = static_cast<sal_uInt32>(line.OuterLineWidth);
            }
            changes.emplace_back(name, A(line));
        }
    } else if (member == "IndentB" || member == "IndentT") {
        if (value < 0) return Invalid(member + " " + std::to_string(value));
        changes.emplace_back(member == "IndentB" ? "ParaBottomMargin" : "ParaTopMargin", mm100(value));
    } else if (member == "IndentL") {
        changes.emplace_back("ParaLeftMargin", mm100(value));
    } else if (member == "IndentR") {
        changes.emplace_back("ParaRightMargin", mm100(value));
    } else if (member == "IndentFL") {
        changes.emplace_back("ParaFirstLineIndent", mm100(value));
    } else if (member == "LineSpacing" || member == "LineSpacingT") {
        if (value <= 0 || value > 32767) return Invalid(member + " " + std::to_string(value));
        css::style::LineSpacing spacing;
        spacing.Mode = member == "LineSpacing" ? css::style::LineSpacingMode::PROP : css::style::LineSpacingMode::FIX;
        spacing.Height = static_cast<sal_Int16>(member == "LineSpacing" ? value : std::min(TwipsToMm100(value), 32767));
        changes.emplace_back("ParaLineSpacing", A(spacing));
    } else if (member == "BaseLine") {
        needsHeight = true;
    } else if (member == "FontBold") {
        changes.emplace_back("CharWeight", A(value != 0 ? 150.0f : 100.0f));
    } else if (member == "FontItalic") {
        changes.emplace_back("CharPosture", A(value != 0 ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE));
    } else if (member == "FontSize") {
        if (value <= 0 || value > 1638) return Invalid("font size " + std::to_string(value));
        changes.emplace_back("CharHeight", A(static_cast<float>(value)));
    } else if (member == "FontStrikethru") {
        changes.emplace_back("CharStrikeout", A(static_cast<sal_Int16>(value != 0 ? 1 : 0)));
    } else if (member == "FontUnderline") {
        changes.emplace_back("CharUnderline", A(static_cast<sal_Int16>(value != 0 ? underlineStyle : 0)));
    } else if (member == "FontUnderlineStyle") {
        if (value < 1 || value > 3) return Invalid("underline style " + std::to_string(value));
        underlineStyle = value;
        // Without a document the style waits for the next underline; a selection that is already
        // underlined takes it at once, whichever of the two members the caller set first.
        if (!document.is()) return {};
        restyleUnderline = true;
    } else if (member == "ForeColor" || member == "TextBkColor") {
        if (value < 0 || value > 0xFFFFFF) return Invalid(member + " " + std::to_string(value));
        if (member == "ForeColor") {
            changes.emplace_back("CharColor", A(OleToRgb(value)));
        } else {
            changes.emplace_back("CharBackTransparent", A(value == 0));
            changes.emplace_back("CharBackColor", A(value == 0 ? -1 : OleToRgb(value)));
        }
    } else {
        return Invalid("member " + member);
    }
    return Run([&](const Reference<css::text::XTextDocument>& doc) {
        Reference<css::beans::XPropertySet> props(SelectionCursor(doc), UNO_QUERY_THROW);
        if (needsHeight) {
            float height = 12.0f;
            props->getPropertyValue("CharHeight") >>= height;
            const double percent = height > 0 ? value * 100.0 / (height * 20.0) : 0.0;
            props->setPropertyValue("CharEscapement",
                                    A(static_cast<sal_Int16>(std::clamp<long>(std::lround(percent), -100, 100))));
            props->setPropertyValue("CharEscapementHeight", A(static_cast<sal_Int8>(100)));
        }
        for (const auto& [name, v] : changes) props->setPropertyValue(OUString::createFromAscii(name), v);
        if (restyleUnderline) {
            sal_Int16 underline = 0;
            props->getPropertyValue("CharUnderline") >>= underline;
            if (underline != 0) props->setPropertyValue("CharUnderline", A(static_cast<sal_Int16>(value)));
        }
    });
}

// ---------------------------------------------------------------------------------------------------

TXTextControl::TXTextControl(office::Office& office) : impl_(std::make_unique<Impl>(office)) {
    impl_->numbers[txLoadImages] = 1;
}

TXTextControl::~TXTextControl() = default;

void TXTextControl::SetErrorHandler(TXErrorHandler handler) { impl_->handler = std::move(handler); }

TXRaisedError TXTextControl::Load(const std::string& fileName, int offset, int format) {
    auto& m = *impl_;
    const auto filter = detail::LoadFilter(format);
    if (!filter) return Invalid("load format " + std::to_string(format));
    if (offset < 0) return Invalid("offset " + std::to_string(offset));

    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string reason = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) ::close(fd);
        return {kCannotOpenFile, "Cannot open " + fileName + ": " + reason};
    }
    std::string head(512, '\0');
    const ssize_t got = ::pread(fd, head.data(), head.size(), offset);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::string whole;
    if (filter->text && !filter->unicode && static_cast<std::uintmax_t>(info.st_size) <= kEncodingCheckLimit) {
        whole.resize(static_cast<std::size_t>(info.st_size));
        const ssize_t all = ::pread(fd, whole.data(), whole.size(), 0);
        whole.resize(all > 0 ? static_cast<std::size_t>(all) : 0);
    }
    ::close(fd);

    // The previous document goes whatever happens to this one.
    m.CloseDocument();
    m.lost = false;
    m.pendingPage.clear();
    m.selStart = m.selLength = 0;
    m.part = txMainText;
    m.fieldCurrent = 0;

    if (!detail::BytesFitFormat(format, head)) {
        m.RaiseEvent(kErrorFormatDoesNotFit, "The file is not of the format it is loaded as");
        return {};
    }

    // A load from an offset reads a private copy of the rest of the file.
    std::optional<PrivateFolder> copyFolder;
    std::string source = fileName;
    if (offset > 0) {
        copyFolder.emplace(std::filesystem::temp_directory_path());
        std::error_code ec;
        const auto size = std::filesystem::file_size(fileName, ec);
        std::string rest;
        if (!ec && copyFolder->ok() && static_cast<std::uintmax_t>(offset) < size) {
            rest.resize(static_cast<std::size_t>(size - static_cast<std::uintmax_t>(offset)));
            const int in = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t n = in >= 0 ? ::pread(in, rest.data(), rest.size(), offset) : -1;
            if (in >= 0) ::close(in);
            rest.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        source = (*copyFolder / (std::string("part.") + filter->extension)).string();
        if (!copyFolder->ok() || !WriteNewFile(source, rest)) return {kCannotOpenFile, "Cannot read " + fileName + " past its offset"};
    }

    std::vector<css::beans::PropertyValue> props = {
        Prop("Hidden", A(true)),
        Prop("ReadOnly", A(true)),
        Prop("FilterName", A(OUString::createFromAscii(filter->filterName))),
        Prop("MacroExecutionMode", A(css::document::MacroExecMode::NEVER_EXECUTE)),
        Prop("UpdateDocMode", A(css::document::UpdateDocMode::NO_UPDATE)),
    };
    if (filter->text) {
        const char* charset = filter->unicode ? "UNICODE" : (platform::shell::IsValidUtf8(whole) ? "UTF8" : "MS_1252");
        props.push_back(Prop("FilterOptions", A(OUString::createFromAscii(charset))));
    }
    const Sequence<css::beans::PropertyValue> args(props.data(), static_cast<sal_Int32>(props.size()));
    const OUString url = FileUrl(std::filesystem::absolute(source).string());

    bool refused = false;
    std::string refusal;
    std::string error;
    const int code = office::Call(
        m.office,
        [&](const Reference<css::frame::XDesktop2>& desktop, const Reference<css::uno::XComponentContext>&) {
            Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            Reference<css::lang::XComponent> component;
            try {
                component = loader->loadComponentFromURL(url, "_blank", 0, args);
            } catch (const css::io::IOException& e) {
                refusal = ToUtf8(e.Message);
            } catch (const css::lang::IllegalArgumentException& e) {
                refusal = ToUtf8(e.Message);
            }
            Reference<css::text::XTextDocument> text(component, UNO_QUERY);
            if (!text.is()) {
                refused = true;
                Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
                if (closeable.is()) closeable->close(true);
                return;
            }
            m.document = component;
        },
        error);
    if (code != 0) {
        m.RaiseEvent(code, error);
    } else if (refused) {
        m.RaiseEvent(kErrorFormatDoesNotFit,
                     refusal.empty() ? "The file could not be read in the format it is loaded as" : refusal);
    }
    return {};
}

TXRaisedError TXTextControl::Save(const std::string& fileName, int offset, int format, bool curSelection) {
    auto& m = *impl_;
    const bool styleSheet = format == detail::kFormatCss;
    const auto filter = styleSheet ? detail::SaveFilter(4) : detail::SaveFilter(format);
    if (!filter) return Invalid("save format " + std::to_string(format));
    if (offset < 0) return Invalid("offset " + std::to_string(offset));
    if (fileName.empty()) return Invalid("file name");

    const std::filesystem::path target = std::filesystem::absolute(fileName);
    PrivateFolder folder(target.parent_path(), "." + target.filename().string());
    if (!folder.ok()) {
        m.RaiseEvent(kCannotWriteFile, "Cannot write in " + target.parent_path().string() + ": " + folder.error());
        return {};
    }
    const auto written = folder / (std::string("out.") + filter->extension);

    if (filter->text && curSelection) {
        if (!WriteNewFile(written, TextFileBytes(SelText(), filter->unicode))) {
            m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + std::strerror(errno));
            return {};
        }
    } else {
        std::vector<css::beans::PropertyValue> props = {
            Prop("FilterName", A(OUString::createFromAscii(filter->filterName))),
            Prop("Overwrite", A(true)),
        };
        if (filter->text) {
            props.push_back(Prop("FilterOptions", A(OUString::createFromAscii(filter->unicode ? "UNICODE,CRLF" : "UTF8,CRLF"))));
        }
        if (filter->pdf) {
            std::vector<css::beans::PropertyValue> data;
            const auto number = [&](int index) {
                const auto it = m.numbers.find(index);
                return it == m.numbers.end() ? 0 : it->second;
            };
            const auto text = [&](int index) {
                const auto it = m.texts.find(index);
                return it == m.texts.end() ? std::string() : it->second;
            };
            if (number(txImageCompressionQuality) > 0) {
                data.push_back(Prop("Quality", A(static_cast<sal_Int32>(std::clamp(number(txImageCompressionQuality), 1, 100)))));
            }
            if (number(txMaxImageResolution) > 0) {
                data.push_back(Prop("ReduceImageResolution", A(true)));
                data.push_back(Prop("MaxImageResolution", A(static_cast<sal_Int32>(number(txMaxImageResolution)))));
            }
            if (filter->pdfA) {
                // PDF/A allows no encryption.
                data.push_back(Prop("SelectPdfVersion", A(static_cast<sal_Int32>(1))));
            } else {
                const std::string user = text(txPDFUserPassword);
                const std::string master = text(txPDFMasterPassword);
                if (!user.empty()) {
                    data.push_back(Prop("EncryptFile", A(true)));
                    data.push_back(Prop("DocumentOpenPassword", A(ToOUString(user))));
                }
                if (!master.empty()) {
                    const auto permissions = detail::PermissionsFromBits(number(txPDFAccessPermissions));
                    data.push_back(Prop("RestrictPermissions", A(true)));
                    data.push_back(Prop("PermissionPassword", A(ToOUString(master))));
                    data.push_back(Prop("Printing", A(static_cast<sal_Int32>(permissions.printing))));
                    data.push_back(Prop("Changes", A(static_cast<sal_Int32>(permissions.changes))));
                    data.push_back(Prop("EnableCopyingOfContent", A(permissions.copying)));
                    data.push_back(Prop("EnableTextAccessForAccessibilityTools", A(permissions.accessibility)));
                }
            }
            props.push_back(Prop("FilterData", A(Sequence<css::beans::PropertyValue>(data.data(), static_cast<sal_Int32>(data.size())))));
        }
        const Sequence<css::beans::PropertyValue> args(props.data(), static_cast<sal_Int32>(props.size()));
        const OUString url = FileUrl(written.string());
        std::string error;
        const int code = m.WithDocument(
            [&](const Reference<css::text::XTextDocument>& doc) {
                Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(url, args);
            },
            error);
        if (code != 0) {
            m.RaiseEvent(code, error);
            return {};
        }
    }
    if (styleSheet) {
        std::string html;
        {
            std::ifstream in(written, std::ios::binary);
            html.assign(std::istreambuf_iterator<char>(in), {});
        }
        const auto sheet = folder / "out.css";
        if (!WriteNewFile(sheet, detail::StyleSheetOfHtml(html))) {
            m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + std::strerror(errno));
            return {};
        }
        std::error_code ignored;
        std::filesystem::rename(sheet, written, ignored);
    }
    // A rename replaces whatever is at the target, a link included, and never writes through it.
    if (::rename(written.c_str(), target.c_str()) != 0) {
        m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + std::strerror(errno));
    }
    return {};
}

TXRaisedError TXTextControl::ResetContents() {
    auto& m = *impl_;
    m.CloseDocument();
    m.lost = false;
    m.selStart = m.selLength = 0;
    m.part = txMainText;
    m.fieldCurrent = 0;
    return {};
}

TXRaisedError TXTextControl::SaveToMemoryBuffer(std::string& data, int format, bool selectionOnly) {
    auto& m = *impl_;
    if (format != 1 && format != 5 && format != 6) return Invalid("memory format " + std::to_string(format));
    const auto start = m.selStart;
    const auto length = m.selLength;
    if (!selectionOnly) {
        m.selStart = 0;
        m.selLength = static_cast<std::int32_t>(ToOUString(Text()).getLength());
    }
    data = format == 5 ? RTFSelText() : TextFileBytes(SelText(), format == 6);
    m.selStart = start;
    m.selLength = length;
    return {};
}

TXRaisedError TXTextControl::LoadFromMemory(const std::string& data, int format, bool selectionOnly) {
    auto& m = *impl_;
    if (format != 1 && format != 5) return Invalid("memory format " + std::to_string(format));
    if (!selectionOnly) {
        if (auto raised = ResetContents()) return raised;
        m.selStart = m.selLength = 0;
    }
    return format == 5 ? SetRTFSelText(data) : SetSelText(platform::shell::DecodeLegacyText(data));
}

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
    if ((index == txImageCompressionQuality && (value < 0 || value > 100)) || (index == txMaxImageResolution && value < 0))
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

// ---- Text and selection ----------------------------------------------------------------------------

std::string TXTextControl::Text() const {
    if (!impl_->document.is()) return {};
    std::string text;
    impl_->Run([&](const Reference<css::text::XTextDocument>& doc) { text = ToUtf8(doc->getText()->getString()); });
    return text;
}

TXRaisedError TXTextControl::SetText(const std::string& text) {
    impl_->selStart = impl_->selLength = 0;
    return impl_->Run([&](const Reference<css::text::XTextDocument>& doc) { doc->getText()->setString(ToOUString(text)); });
}

std::int32_t TXTextControl::SelStart() const { return impl_->selStart; }

TXRaisedError TXTextControl::SetSelStart(std::int32_t start) {
    if (start < -1) return Invalid("selection start " + std::to_string(start));
    const auto length = static_cast<std::int32_t>(ToOUString(Text()).getLength());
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
    if (!impl_->document.is() || impl_->selLength == 0) return {};
    std::string text;
    impl_->Run([&](const Reference<css::text::XTextDocument>& doc) { text = ToUtf8(impl_->SelectionCursor(doc)->getString()); });
    return text;
}

TXRaisedError TXTextControl::SetSelText(const std::string& text) {
    auto& m = *impl_;
    auto raised = m.Run([&](const Reference<css::text::XTextDocument>& doc) { m.SelectionCursor(doc)->setString(ToOUString(text)); });
    if (!raised) {
        m.selStart += static_cast<std::int32_t>(ToOUString(text).getLength());
        m.selLength = 0;
    }
    return raised;
}

std::string TXTextControl::RTFSelText() const {
    auto& m = *impl_;
    if (!m.document.is()) return {};
    std::string rtf;
    m.Run([&](const Reference<css::text::XTextDocument>& doc) {
        Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
        Reference<css::frame::XController> controller = model->getCurrentController();
        Reference<css::view::XSelectionSupplier>(controller, UNO_QUERY_THROW)->select(Any(m.SelectionCursor(doc)));
        Reference<css::datatransfer::XTransferable> transferable =
            Reference<css::datatransfer::XTransferableSupplier>(controller, UNO_QUERY_THROW)->getTransferable();
        css::datatransfer::DataFlavor flavor;
        flavor.MimeType = "text/rtf";
        flavor.HumanPresentableName = "Rich Text Format";
        flavor.DataType = cppu::UnoType<Sequence<sal_Int8>>::get();
        Sequence<sal_Int8> bytes;
        if (transferable.is() && transferable->isDataFlavorSupported(flavor)) transferable->getTransferData(flavor) >>= bytes;
        // Held past this point it outlives the document and can crash the office when it ends.
        transferable.clear();
        rtf.assign(reinterpret_cast<const char*>(bytes.getConstArray()), static_cast<std::size_t>(bytes.getLength()));
    });
    return rtf;
}

TXRaisedError TXTextControl::SetRTFSelText(const std::string& rtf) {
    auto& m = *impl_;
    if (!detail::BytesFitFormat(5, rtf)) return Invalid("RTF text");
    PrivateFolder folder(std::filesystem::temp_directory_path());
    const auto file = folder / "selection.rtf";
    if (!folder.ok() || !WriteNewFile(file, rtf)) return {kCannotWriteFile, "Cannot write a temporary file: " + folder.error()};
    const OUString url = FileUrl(file.string());
    auto raised = m.Run([&](const Reference<css::text::XTextDocument>& doc) {
        auto cursor = m.SelectionCursor(doc);
        cursor->setString(OUString());
        Reference<css::document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
            ->insertDocumentFromURL(url, Props({Prop("FilterName", A(OUString("Rich Text Format")))}));
    });
    m.selLength = 0;
    return raised;
}

// ---- Selection formatting --------------------------------------------------------------------------

std::int32_t TXTextControl::Get(const std::string& member) const {
    if (std::find(kFormattingMembers.begin(), kFormattingMembers.end(), member) == kFormattingMembers.end()) return 0;
    return impl_->GetFormatting(member);
}

TXRaisedError TXTextControl::Set(const std::string& member, std::int32_t value) { return impl_->SetFormatting(member, value); }

std::string TXTextControl::FontName() const {
    std::string name;
    impl_->Run([&](const Reference<css::text::XTextDocument>& doc) {
        OUString value;
        Reference<css::beans::XPropertySet>(impl_->SelectionCursor(doc), UNO_QUERY_THROW)->getPropertyValue("CharFontName") >>= value;
        name = ToUtf8(value);
    });
    return name;
}

TXRaisedError TXTextControl::SetFontName(const std::string& name) {
    if (name.empty()) return Invalid("font name");
    return impl_->Run([&](const Reference<css::text::XTextDocument>& doc) {
        Reference<css::beans::XPropertySet>(impl_->SelectionCursor(doc), UNO_QUERY_THROW)
            ->setPropertyValue("CharFontName", A(ToOUString(name)));
    });
}

// ---- Objects and fields ----------------------------------------------------------------------------

std::int32_t TXTextControl::ObjectNext(std::int32_t objectId, std::int32_t objectGroup) {
    if (!impl_->document.is() || objectId < 0) return 0;
    sal_Int32 count = 0;
    impl_->Run([&](const Reference<css::text::XTextDocument>& doc) {
        Reference<css::container::XIndexAccess> objects;
        if (objectGroup == txImages) {
            objects.set(Reference<css::text::XTextGraphicObjectsSupplier>(doc, UNO_QUERY_THROW)->getGraphicObjects(), UNO_QUERY);
        } else if (objectGroup == txFrames) {
            objects.set(Reference<css::text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames(), UNO_QUERY);
        } else if (objectGroup == txEmbeddedObjects) {
            objects.set(Reference<css::text::XTextEmbeddedObjectsSupplier>(doc, UNO_QUERY_THROW)->getEmbeddedObjects(), UNO_QUERY);
        }
        if (objects.is()) count = objects->getCount();
    });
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
    if (!m.document.is()) return part == txNone || part == txMainText;
    const auto raised = m.Run([&](const Reference<css::text::XTextDocument>& doc) { m.CollectFields(doc); });
    return !raised;
}

std::int32_t TXTextControl::FieldNext(std::int32_t fieldId, std::int32_t) {
    auto& m = *impl_;
    if (!m.document.is()) return 0;
    if (fieldId == 0) m.Run([&](const Reference<css::text::XTextDocument>& doc) { m.CollectFields(doc); });
    return fieldId >= 0 && fieldId < static_cast<std::int32_t>(m.fields.size()) ? fieldId + 1 : 0;
}

std::int32_t TXTextControl::FieldCurrent() const { return impl_->fieldCurrent; }

TXRaisedError TXTextControl::SetFieldCurrent(std::int32_t fieldId) {
    if (fieldId < 1 || fieldId > static_cast<std::int32_t>(impl_->fields.size())) return Invalid("field " + std::to_string(fieldId));
    impl_->fieldCurrent = fieldId;
    return {};
}

std::string TXTextControl::FieldTypeData() const {
    auto field = impl_->CurrentField();
    if (!field.is()) return {};
    std::string data;
    impl_->Run([&](const Reference<css::text::XTextDocument>&) {
        Reference<css::lang::XServiceInfo> info(field, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> props(field, UNO_QUERY_THROW);
        const auto is = [&](const char* service) {
            return info->supportsService(OUString::createFromAscii("com.sun.star.text.textfield.") + OUString::createFromAscii(service));
        };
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
    });
    return data;
}

std::string TXTextControl::FieldText() const {
    auto field = impl_->CurrentField();
    if (!field.is()) return {};
    std::string text;
    impl_->Run([&](const Reference<css::text::XTextDocument>&) { text = ToUtf8(field->getPresentation(false)); });
    return text;
}

TXRaisedError TXTextControl::SetFieldText(const std::string& text) {
    auto field = impl_->CurrentField();
    if (!field.is()) return Invalid("no current field");
    bool accepted = true;
    auto raised = impl_->Run([&](const Reference<css::text::XTextDocument>&) {
        Reference<css::lang::XServiceInfo> info(field, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> props(field, UNO_QUERY_THROW);
        const OUString value = ToOUString(text);
        if (info->supportsService("com.sun.star.text.textfield.DropDown")) {
            Sequence<OUString> items;
            props->getPropertyValue("Items") >>= items;
            accepted = std::find(items.begin(), items.end(), value) != items.end();
            if (accepted) props->setPropertyValue("SelectedItem", A(value));
        } else if (info->supportsService("com.sun.star.text.textfield.Input")) {
            props->setPropertyValue("Content", A(value));
        } else if (info->supportsService("com.sun.star.text.textfield.PageCount") ||
                   info->supportsService("com.sun.star.text.textfield.PageNumber") ||
                   info->supportsService("com.sun.star.text.textfield.DateTime")) {
            // The office keeps these current at every layout, the saved one included.
        } else {
            accepted = false;
        }
    });
    if (raised) return raised;
    return accepted ? TXRaisedError{} : Invalid("field text");
}

std::int32_t TXTextControl::CurrentPages() const {
    sal_Int32 pages = 0;
    impl_->Run([&](const Reference<css::text::XTextDocument>& doc) {
        Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet>(model->getCurrentController(), UNO_QUERY_THROW)->getPropertyValue("PageCount") >>= pages;
    });
    return pages;
}

}  // namespace platform::textcontrol

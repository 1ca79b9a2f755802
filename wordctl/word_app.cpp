#include "wordctl/word_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <vector>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppu/unotype.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include "foundation/utilities.h"
#include "platform/fileio/fileio.h"
#include "platform/office/html_confine.h"
#include "platform/office/office_uno.h"
#include "wordctl/word_facts.h"

namespace wordctl::detail {

namespace office = platform::office;
namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

css::beans::PropertyValue Prop(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

Sequence<css::beans::PropertyValue> Seq(const std::vector<css::beans::PropertyValue>& props) {
    return Sequence<css::beans::PropertyValue>(props.data(), static_cast<sal_Int32>(props.size()));
}

// The office's error code for a wrong or missing password in an import filter (its "Svx" area,
// number 15), as the ErrCode of an ErrorCodeRequest.
constexpr sal_Int32 kOfficeErrWrongPassword = (8 << 13) | 15;

// Answers every question the office asks while loading with "abort", so a load never waits for a
// person; notes whether the question was for a password.
class RefusingInteractionHandler : public ::cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override {
        if (!request.is()) return;
        if (request->getRequest().isExtractableTo(::cppu::UnoType<css::task::PasswordRequest>::get())) {
            passwordAsked = true;
        }
        // The binary Word filter does not ask for a password when the one given is wrong: it reports
        // its wrong-password error instead.
        css::task::ErrorCodeRequest error;
        if ((request->getRequest() >>= error) && error.ErrCode == kOfficeErrWrongPassword) passwordAsked = true;
        const auto continuations = request->getContinuations();
        for (const auto& continuation : continuations) {
            Reference<css::task::XInteractionAbort> abort(continuation, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }
    // Written on the bridge's thread, read after the load returned.
    std::atomic<bool> passwordAsked{false};
};

bool EndsWithNoCase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

WordError OfficeFailure(int code, const std::string& text) { return {code, text}; }

constexpr const char* kDocumentLost = "The document was lost when the office process ended";

}  // namespace

std::filesystem::path WordProfileFolder() { return office::DefaultProfileFolder().parent_path() / "word-profile"; }

struct WordApp::Impl final : office::OfficeReferenceHolder {
    static office::OfficeSettings Settings(std::chrono::milliseconds timeout) {
        office::OfficeSettings settings;
        settings.callTimeout = timeout;
        settings.profileFolder = WordProfileFolder();
        return settings;
    }
    explicit Impl(std::chrono::milliseconds timeout) : office(Settings(timeout)) {
        office::RegisterHolder(office, this);
    }
    ~Impl() {
        office.Stop();
        office::UnregisterHolder(office, this);
    }
    void DropOfficeReferences() override {
        if (document.is()) documentLost = true;
        document.clear();
    }

    // A call on the open document: when the office died or hung meanwhile, the document went with
    // it, and the failure says so rather than that no document is open.
    WordError NoDocument() const {
        if (documentLost) return {office::kOfficeEnded, lostBecause.empty() ? kDocumentLost : lostBecause};
        return {kWordErrNoDocument, "This command is not available because no document is open."};
    }
    int Call(const office::OfficeCallBody& body, std::string& text) {
        const int code = office::Call(office, body, text);
        if (code != 0 && documentLost && lostBecause.empty()) lostBecause = std::string(kDocumentLost) + ": " + text;
        return code;
    }
    void Opening() {
        documentLost = false;
        lostBecause.clear();
    }

    void CloseDocument() {
        if (!document.is()) return;
        Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
        std::string ignored;
        if (closeable.is())
            office::Call(
                office, [&](auto&, auto&) { closeable->close(true); }, ignored);
        closeable.clear();
        document.clear();
    }

    office::Office office;
    Reference<css::lang::XComponent> document;
    bool documentLost = false;
    std::string lostBecause;
};

WordApp::WordApp(std::chrono::milliseconds callTimeout) : impl_(std::make_unique<Impl>(callTimeout)) {}

WordApp::~WordApp() = default;

bool WordApp::Create(std::string& errorText) { return impl_->office.Start(errorText); }

bool WordApp::Alive() {
    auto& m = *impl_;
    if (!m.office.Running()) return false;
    std::string ignored;
    return office::Call(
               m.office, [](const Reference<css::frame::XDesktop2>& desktop, auto&) { (void)desktop->getName(); },
               ignored) == 0;
}

void WordApp::Quit() {
    impl_->CloseDocument();
    impl_->office.Stop();
}

std::string WordApp::BuildText(WordError& error) {
    std::string version;
    std::string text;
    const int code = office::Call(
        impl_->office,
        [&](auto&, const Reference<css::uno::XComponentContext>& context) {
            const auto provider = css::configuration::theDefaultProvider::get(context);
            const Any arg(css::beans::NamedValue("nodepath", Any(OUString("/org.openoffice.Setup/Product"))));
            Reference<css::container::XNameAccess> node(
                provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                                      Sequence<Any>(&arg, 1)),
                UNO_QUERY_THROW);
            OUString about;
            node->getByName("ooSetupVersionAboutBox") >>= about;
            version = office::ToUtf8(about);
        },
        text);
    if (code != 0) {
        error = OfficeFailure(code, text);
        return {};
    }
    return "16.0." + version;
}

WordError WordApp::Open(const std::string& source, const std::string& password) {
    auto& m = *impl_;
    m.CloseDocument();
    m.Opening();
    const bool web = IsWebAddress(source);
    if (!web && !foundation::IsExistingFile(source)) {
        return {kWordErrFileNotFound, "This file could not be found: " + source};
    }
    // The office reads any bytes as plain text when nothing else fits, and would open an empty file
    // as a new document; Word refuses both when the name promises a document.
    const bool structured = !web && DeclaresStructuredDocument(source);
    std::error_code sizeError;
    if (structured && std::filesystem::file_size(source, sizeError) == 0 && !sizeError) {
        return {kWordErrCannotOpen, "Word found no content in " + source};
    }
    OUString url = web ? office::ToOUString(source)
                       : office::FileUrl(std::filesystem::absolute(std::filesystem::path(source)).string());
    const bool webPage = EndsWithNoCase(source, ".htm") || EndsWithNoCase(source, ".html");
    // A web page is opened from a private copy whose references reach nothing outside its own
    // folder: it must not fetch from the network or pull other files of ours into its PDF.
    platform::fileio::StagingFolder copyFolder;
    if (!web && webPage) {
        platform::fileio::UniqueFd file;
        struct stat info {};
        std::string page;
        if (platform::fileio::OpenRegularFile(source, file, &info) == 0) {
            page.resize(static_cast<std::size_t>(info.st_size));
            const ssize_t n = ::pread(file.Get(), page.data(), page.size(), 0);
            page.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        std::error_code noFolder;
        if (!file.IsOpen() ||
            copyFolder.Create(std::filesystem::temp_directory_path(noFolder).string(), ".loomfold-word") != 0 ||
            platform::fileio::ReplaceFile(
                copyFolder / "page.html",
                office::ConfineHtmlReferences(page, std::filesystem::absolute(source).parent_path())) != 0) {
            return {kWordErrCannotOpen, "Word was unable to read this document: " + source};
        }
        url = office::FileUrl(copyFolder / "page.html");
    }
    const rtl::Reference<RefusingInteractionHandler> handler(new RefusingInteractionHandler);
    std::vector<css::beans::PropertyValue> props = {
        Prop("Hidden", Any(true)),
        Prop("ReadOnly", Any(true)),
        Prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        Prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
        Prop("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(handler.get()))),
    };
    if (!password.empty()) props.push_back(Prop("Password", Any(office::ToOUString(password))));
    // A web page opens in the office's web editor, which exports no Word formats: read it as a
    // text document.
    if (webPage) {
        props.push_back(Prop("FilterName", Any(OUString("HTML (StarWriter)"))));
    }
    const auto args = Seq(props);
    std::string refusal;
    bool notText = false;
    bool notDocument = false;
    std::string text;
    const int code = m.Call(
        [&](const Reference<css::frame::XDesktop2>& desktop, auto&) {
            Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            Reference<css::lang::XComponent> component;
            try {
                component = loader->loadComponentFromURL(url, "_blank", 0, args);
            } catch (const css::io::IOException& e) {
                refusal = office::ToUtf8(e.Message);
            } catch (const css::lang::IllegalArgumentException& e) {
                refusal = office::ToUtf8(e.Message);
            }
            if (structured && component.is()) {
                Reference<css::frame::XModel> model(component, UNO_QUERY);
                OUString filter;
                if (model.is()) {
                    for (const auto& arg : model->getArgs()) {
                        if (arg.Name == "FilterName") arg.Value >>= filter;
                    }
                }
                notDocument = IsPlainTextFilter(office::ToUtf8(filter));
            }
            if (notDocument || !Reference<css::text::XTextDocument>(component, UNO_QUERY).is()) {
                notText = component.is();
                Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
                if (closeable.is()) closeable->close(true);
                return;
            }
            m.document = component;
        },
        text);
    if (code != 0) return OfficeFailure(code, text);
    if (m.document.is()) return {};
    if (handler->passwordAsked) return {kWordErrPassword, "The password is incorrect. Word cannot open the document."};
    if (notDocument) return {kWordErrCannotOpen, "Word found unreadable content in " + source};
    if (notText) return {kWordErrCannotOpen, "Word cannot open this kind of document: " + source};
    return {kWordErrCannotOpen,
            "Word was unable to read this document: " + source + (refusal.empty() ? "" : " (" + refusal + ")")};
}

WordError WordApp::Add() {
    auto& m = *impl_;
    m.CloseDocument();
    m.Opening();
    std::string text;
    const int code = m.Call(
        [&](const Reference<css::frame::XDesktop2>& desktop, auto&) {
            Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            m.document =
                loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, Seq({Prop("Hidden", Any(true))}));
        },
        text);
    return code == 0 ? WordError{} : OfficeFailure(code, text);
}

void WordApp::StopTrackingRevisions() {
    auto& m = *impl_;
    if (!m.document.is()) return;
    std::string ignored;
    m.Call(
        [&](auto&, auto&) {
            Reference<css::beans::XPropertySet>(m.document, UNO_QUERY_THROW)
                ->setPropertyValue("RecordChanges", Any(false));
        },
        ignored);
}

WordError WordApp::SaveAs(const std::string& path, std::int32_t wordFormat, const std::string& password) {
    auto& m = *impl_;
    if (!m.document.is()) return m.NoDocument();
    const auto filter = SaveFilterOfFormat(wordFormat);
    if (!filter) {
        return {kWordErrBadFormat,
                "The save format " + std::to_string(wordFormat) + " is not available in this conversion engine."};
    }
    std::vector<css::beans::PropertyValue> props = {Prop("Overwrite", Any(true))};
    if (filter->filterOptions[0] != '\0')
        props.push_back(Prop("FilterOptions", Any(OUString::createFromAscii(filter->filterOptions))));
    if (!password.empty() && filter->password == OutputPassword::NotWritten) {
        // Writing such a file without the protection asked for would pass an open document off as
        // a protected one.
        return {kWordErrBadFormat, "The save format " + std::to_string(wordFormat) +
                                       " cannot be protected by an open password in this conversion engine."};
    }
    if (!password.empty() && filter->password == OutputPassword::Protects)
        props.push_back(Prop("Password", Any(office::ToOUString(password))));
    const OUString url = office::FileUrl(std::filesystem::absolute(std::filesystem::path(path)).string());
    std::string text;
    const int code = m.Call(
        [&](auto&, auto&) {
            std::string filterName = filter->filterName;
            // A document the office opened as a web page exports PDF through its own filter.
            if (filter->pdf) {
                Reference<css::lang::XServiceInfo> info(m.document, UNO_QUERY);
                if (info.is() && info->supportsService("com.sun.star.text.WebDocument"))
                    filterName = "writer_web_pdf_Export";
            }
            auto args = props;
            args.push_back(Prop("FilterName", Any(OUString::createFromAscii(filterName.c_str()))));
            Reference<css::frame::XStorable>(m.document, UNO_QUERY_THROW)->storeToURL(url, Seq(args));
        },
        text);
    if (code != 0) return OfficeFailure(code, text);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        return {kWordErrSaveFailed, "Word could not save " + path + ": no file was written"};
    }
    return {};
}

WordError WordApp::Close() {
    auto& m = *impl_;
    if (!m.document.is()) return m.NoDocument();
    Reference<css::util::XCloseable> closeable(m.document, UNO_QUERY);
    std::string text;
    const int code = m.Call(
        [&](auto&, auto&) {
            if (closeable.is()) closeable->close(true);
        },
        text);
    closeable.clear();
    m.document.clear();
    return code == 0 ? WordError{} : OfficeFailure(code, text);
}

void WordApp::SetCallTimeout(std::chrono::milliseconds timeout) { impl_->office.SetCallTimeout(timeout); }

pid_t WordApp::ProcessId() const { return impl_->office.ProcessId(); }

}  // namespace wordctl::detail

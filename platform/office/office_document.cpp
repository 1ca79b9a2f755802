#include "platform/office/office_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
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

#include "platform/fileio/fileio.h"
#include "platform/office/html_confine.h"
#include "platform/office/office_uno.h"
#include "platform/text/encoding.h"
#include "platform/fileio/trust.h"

namespace platform::office {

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

// How every document is loaded here: hidden and read-only, macros never run, links not updated,
// every question answered by handler; password is the open password (none when empty).
std::vector<css::beans::PropertyValue> ReadOnlyLoad(RefusingInteractionHandler& handler, const std::string& password) {
    std::vector<css::beans::PropertyValue> props = {
        Prop("Hidden", Any(true)),
        Prop("ReadOnly", Any(true)),
        Prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        Prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
        Prop("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(&handler))),
    };
    if (!password.empty()) props.push_back(Prop("Password", Any(ToOUString(password))));
    return props;
}

}  // namespace

struct OfficeDocument::Impl final : OfficeReferenceHolder {
    explicit Impl(OfficeSettings settings) : office(std::move(settings)) { RegisterHolder(office, this); }
    ~Impl() {
        office.Stop();
        UnregisterHolder(office, this);
    }
    void DropOfficeReferences() override {
        if (document.is()) documentLost = true;
        document.clear();
    }
    bool HoldsDocument() const override { return document.is(); }

    int Call(const OfficeCallBody& body, std::string& text) {
        const int code = office::Call(office, body, text);
        if (code != 0 && documentLost && lostBecause.empty()) lostBecause = std::string(kDocumentLost) + ": " + text;
        return code;
    }

    Office office;
    Reference<css::lang::XComponent> document;
    bool documentLost = false;
    std::string lostBecause;
};

OfficeDocument::OfficeDocument(OfficeSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

OfficeDocument::~OfficeDocument() = default;

bool OfficeDocument::Start(std::string& errorText) { return impl_->office.Start(errorText); }

bool OfficeDocument::Alive() {
    auto& m = *impl_;
    if (!m.office.Running()) return false;
    std::string ignored;
    return office::Call(
               m.office, [](const Reference<css::frame::XDesktop2>& desktop, auto&) { (void)desktop->getName(); },
               ignored) == 0;
}

void OfficeDocument::Forget() {
    CloseDocument(impl_->office, impl_->document);
    impl_->documentLost = false;
    impl_->lostBecause.clear();
}

void OfficeDocument::Stop() {
    CloseDocument(impl_->office, impl_->document);
    impl_->office.Stop();
}

int OfficeDocument::ProductVersion(std::string& version, std::string& errorText) {
    return office::Call(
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
            version = ToUtf8(about);
        },
        errorText);
}

namespace {

// True when the office's own detection takes the file at url for plain text (the type its text
// filters read).
bool ReadsAsPlainText(const Reference<css::uno::XComponentContext>& context, const OUString& url) {
    Reference<css::document::XTypeDetection> detection(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.document.TypeDetection", context),
        UNO_QUERY);
    if (!detection.is()) return false;
    Sequence<css::beans::PropertyValue> descriptor = Seq({Prop("URL", Any(url))});
    return detection->queryTypeByDescriptor(descriptor, true) == "generic_Text";
}

}  // namespace

DocumentLoadResult OfficeDocument::Load(const DocumentLoad& load) {
    auto& m = *impl_;
    Forget();
    DocumentLoadResult result;
    if (!platform::text::IsValidUtf8(load.password)) {
        result.code = kOfficeFailed;
        result.errorText = kPasswordNotUtf8;
        return result;
    }
    OUString url = ToOUString(load.source);
    // A web address is fetched by the office itself. A local document is opened here, walking from
    // "/", and the office reads this very file: where it lies when that is safe (and sees its
    // folder), else a copy made from it; never what the name may lead to by the time it loads.
    fileio::StagingFolder copyFolder;
    if (!load.web) {
        fileio::TracedFile document;
        if (const int error = fileio::OpenTracedFile(load.source, document)) {
            result.openError = error;
            return result;
        }
        std::string inPlace;
        const bool admitted = AdmitDocument(m.office, m, document, inPlace);
        if (load.webPage) {
            // A web page is opened from a private copy whose references reach nothing outside its
            // own folder: it must not fetch from the network or pull other files of ours into its PDF.
            if (static_cast<std::uint64_t>(document.info.st_size) > kLargestDocumentInMemory) {
                result.tooLarge = static_cast<std::uint64_t>(document.info.st_size);
                return result;
            }
            std::string page(static_cast<std::size_t>(document.info.st_size), '\0');
            const ssize_t n = ::pread(document.fd.Get(), page.data(), page.size(), 0);
            page.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            if (copyFolder.Create(m.office.ExchangeFolder(), ".loomfold-word") != 0 ||
                fileio::ReplaceFile(copyFolder / "page.html", ConfineHtmlReferences(page, document.folder)) != 0) {
                result.copyFailed = true;
                return result;
            }
            url = FileUrl(copyFolder / "page.html");
        } else if (admitted) {
            url = FileUrl(inPlace);
        } else {
            std::string copy;
            if (CopyForOffice(m.office, document.fd.Get(), document.name, copyFolder, copy) != 0) {
                result.copyFailed = true;
                return result;
            }
            url = FileUrl(copy);
        }
    }
    const rtl::Reference<RefusingInteractionHandler> handler(new RefusingInteractionHandler);
    std::vector<css::beans::PropertyValue> props = ReadOnlyLoad(*handler, load.password);
    // A web page opens in the office's web editor, which exports no word-processing formats: read
    // it as a text document.
    if (load.webPage) {
        props.push_back(Prop("FilterName", Any(OUString("HTML (StarWriter)"))));
    }
    result.code = m.Call(
        [&](const Reference<css::frame::XDesktop2>& desktop, const Reference<css::uno::XComponentContext>& context) {
            Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            Reference<css::lang::XComponent> component;
            std::vector<css::beans::PropertyValue> all = props;
            // The text filter, told nothing, guesses the character set; it is told the one asked for.
            if (!load.textCharset.empty() && ReadsAsPlainText(context, url)) {
                all.push_back(Prop("FilterName", Any(OUString("Text (encoded)"))));
                all.push_back(Prop("FilterOptions", Any(ToOUString(load.textCharset))));
            }
            const auto args = Seq(all);
            try {
                component = loader->loadComponentFromURL(url, "_blank", 0, args);
            } catch (const css::io::IOException& e) {
                result.refusal = ToUtf8(e.Message);
            } catch (const css::lang::IllegalArgumentException& e) {
                result.refusal = ToUtf8(e.Message);
            }
            if (load.refuseFilter && component.is()) {
                Reference<css::frame::XModel> model(component, UNO_QUERY);
                OUString filter;
                if (model.is()) {
                    for (const auto& arg : model->getArgs()) {
                        if (arg.Name == "FilterName") arg.Value >>= filter;
                    }
                }
                result.filterRefused = load.refuseFilter(ToUtf8(filter));
            }
            if (result.filterRefused || !Reference<css::text::XTextDocument>(component, UNO_QUERY).is()) {
                result.notText = component.is();
                Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
                if (closeable.is()) closeable->close(true);
                return;
            }
            m.document = component;
        },
        result.errorText);
    result.opened = result.code == 0 && m.document.is();
    result.passwordAsked = handler->passwordAsked;
    return result;
}

int OfficeDocument::NewTextDocument(std::string& errorText) {
    auto& m = *impl_;
    Forget();
    return m.Call(
        [&](const Reference<css::frame::XDesktop2>& desktop, auto&) {
            Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            m.document =
                loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, Seq({Prop("Hidden", Any(true))}));
        },
        errorText);
}

void OfficeDocument::StopRecordingChanges() {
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

namespace {

// Whether the file at url opens with password (none when empty), read as Load reads a document,
// and closed again at once; passwordAsked tells whether the office wanted a (different) one.
bool OpensWith(const Reference<css::frame::XDesktop2>& desktop, const OUString& url, const std::string& password,
               bool& passwordAsked) {
    const rtl::Reference<RefusingInteractionHandler> handler(new RefusingInteractionHandler);
    const std::vector<css::beans::PropertyValue> props = ReadOnlyLoad(*handler, password);
    Reference<css::lang::XComponent> component;
    try {
        component = Reference<css::frame::XComponentLoader>(desktop, UNO_QUERY_THROW)
                        ->loadComponentFromURL(url, "_blank", 0, Seq(props));
    } catch (const css::io::IOException&) {
    } catch (const css::lang::IllegalArgumentException&) {}
    passwordAsked = handler->passwordAsked;
    Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
    if (closeable.is()) closeable->close(true);
    return component.is();
}

}  // namespace

int OfficeDocument::StoreTo(const std::string& path, const DocumentStore& store, std::string& errorText) {
    auto& m = *impl_;
    if (!platform::text::IsValidUtf8(store.password)) {
        errorText = kPasswordNotUtf8;
        return kOfficeFailed;
    }
    std::vector<css::beans::PropertyValue> props = {Prop("Overwrite", Any(true))};
    if (!store.filterOptions.empty())
        props.push_back(Prop("FilterOptions", Any(OUString::createFromAscii(store.filterOptions.c_str()))));
    if (!store.password.empty()) props.push_back(Prop("Password", Any(ToOUString(store.password))));
    // The office writes into its exchange folder only; the file is moved to path afterwards.
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    OfficeOutput output(m.office, extension.empty() ? "out" : extension);
    if (output.Path().empty()) {
        errorText = "Cannot write " + path + ": no folder for the office to write in";
        return kOfficeFailed;
    }
    const OUString url = FileUrl(output.Path());
    const int code = m.Call(
        [&](auto&, auto&) {
            std::string filterName = store.filterName;
            // A document the office opened as a web page exports PDF through its own filter.
            if (store.pdf) {
                Reference<css::lang::XServiceInfo> info(m.document, UNO_QUERY);
                if (info.is() && info->supportsService("com.sun.star.text.WebDocument"))
                    filterName = "writer_web_pdf_Export";
            }
            auto args = props;
            args.push_back(Prop("FilterName", Any(OUString::createFromAscii(filterName.c_str()))));
            Reference<css::frame::XStorable>(m.document, UNO_QUERY_THROW)->storeToURL(url, Seq(args));
        },
        errorText);
    if (code != 0) return code;
    // A filter may write a password it cannot keep as no protection at all, or as another one,
    // without a word: the file is read back as a reader meets it before it passes for protected.
    if (!store.password.empty()) {
        bool protectedFile = false;
        const int probed = m.Call(
            [&](const Reference<css::frame::XDesktop2>& desktop, auto&) {
                bool asked = false;
                const bool opensWithout = OpensWith(desktop, url, {}, asked);
                bool askedAgain = false;
                protectedFile = !opensWithout && asked && OpensWith(desktop, url, store.password, askedAgain);
            },
            errorText);
        if (probed != 0) return probed;
        if (!protectedFile) {
            errorText = "the file written is not protected by the open password given";
            return kOfficeFailed;
        }
    }
    if (const int error = output.MoveTo(std::filesystem::absolute(std::filesystem::path(path)).string())) {
        errorText = "Cannot write " + path + ": " + platform::fileio::ErrorText(error);
        return kOfficeFailed;
    }
    return 0;
}

int OfficeDocument::Close(std::string& errorText) {
    auto& m = *impl_;
    Reference<css::util::XCloseable> closeable(m.document, UNO_QUERY);
    const int code = m.Call(
        [&](auto&, auto&) {
            if (closeable.is()) closeable->close(true);
        },
        errorText);
    closeable.clear();
    m.document.clear();
    return code;
}

bool OfficeDocument::HasDocument() const { return impl_->document.is(); }

bool OfficeDocument::DocumentLost() const { return impl_->documentLost; }

std::string OfficeDocument::LostText() const { return impl_->lostBecause.empty() ? kDocumentLost : impl_->lostBecause; }

void OfficeDocument::SetCallTimeout(std::chrono::milliseconds timeout) { impl_->office.SetCallTimeout(timeout); }

pid_t OfficeDocument::ProcessId() const { return impl_->office.OfficeProcessId(); }

int OfficeDocument::Launches() const { return impl_->office.Launches(); }

}  // namespace platform::office

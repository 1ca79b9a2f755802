#include "wordctl/word_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "foundation/utilities.h"
#include "platform/fileio/fileio.h"
#include "platform/office/office_document.h"
#include "platform/shell/office_charset.h"
#include "platform/text/ascii_case.h"
#include "platform/text/encoding.h"
#include "wordctl/word_facts.h"

namespace wordctl::detail {

namespace office = platform::office;

namespace {

bool EndsWithNoCase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (platform::text::AsciiLower(text[text.size() - suffix.size() + i]) != suffix[i]) return false;
    }
    return true;
}

WordError OfficeFailure(int code, const std::string& text) { return {code, text}; }

// The character set of a file the office may read as plain text, as every path decides it.
std::string TextCharsetOf(const std::string& path) {
    platform::fileio::UniqueFd file;
    struct stat info {};
    if (platform::fileio::OpenRegularFile(path, file, &info) != 0) return {};
    return platform::shell::OfficeTextCharset(file.Get(), static_cast<std::uintmax_t>(info.st_size));
}

office::OfficeSettings Settings(std::chrono::milliseconds timeout) {
    office::OfficeSettings settings;
    settings.callTimeout = timeout;
    settings.profileFolder = WordProfileFolder();
    return settings;
}

}  // namespace

std::filesystem::path WordProfileFolder() {
    // No cache folder known: the office layer refuses the empty folder with its reason.
    const std::filesystem::path profiles = office::DefaultProfileFolder();
    return profiles.empty() ? profiles : profiles.parent_path() / "word-profile";
}

struct WordApp::Impl {
    explicit Impl(std::chrono::milliseconds timeout) : document(Settings(timeout)) {}

    // A call on the open document: when the office died or hung meanwhile, the document went with
    // it, and the failure says so rather than that no document is open.
    WordError NoDocument() const {
        if (document.DocumentLost()) return {office::kOfficeEnded, document.LostText()};
        return {kWordErrNoDocument, "This command is not available because no document is open."};
    }

    office::OfficeDocument document;
};

WordApp::WordApp(std::chrono::milliseconds callTimeout) : impl_(std::make_unique<Impl>(callTimeout)) {}

WordApp::~WordApp() = default;

bool WordApp::Create(std::string& errorText) { return impl_->document.Start(errorText); }

bool WordApp::Alive() { return impl_->document.Alive(); }

void WordApp::Quit() { impl_->document.Stop(); }

std::string WordApp::BuildText(WordError& error) {
    std::string version;
    std::string text;
    const int code = impl_->document.ProductVersion(version, text);
    if (code != 0) {
        error = OfficeFailure(code, text);
        return {};
    }
    return "16.0." + version;
}

WordError WordApp::Open(const std::string& source, const std::string& password) {
    office::OfficeDocument& document = impl_->document;
    document.Forget();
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
    office::DocumentLoad load;
    load.source = source;
    load.web = web;
    load.webPage = EndsWithNoCase(source, ".htm") || EndsWithNoCase(source, ".html");
    load.password = password;
    if (structured) load.refuseFilter = [](const std::string& filterName) { return IsPlainTextFilter(filterName); };
    // Text is read in the character set the main path reads it in, not in the office's guess.
    if (!web && !structured && !load.webPage) load.textCharset = TextCharsetOf(source);
    const office::DocumentLoadResult loaded = document.Load(load);
    if (loaded.openError != 0) {
        return {kWordErrCannotOpen, "Word cannot open " + source + ": " + platform::fileio::ErrorText(loaded.openError),
                platform::fileio::IsRefusal(loaded.openError)};
    }
    if (loaded.tooLarge != 0) {
        return {kWordErrTooLarge,
                "Word cannot open " + source + ": " +
                    platform::fileio::TooLargeText(loaded.tooLarge, office::kLargestDocumentInMemory)};
    }
    if (loaded.copyFailed) return {kWordErrCannotOpen, "Word was unable to read this document: " + source};
    if (loaded.code != 0) return OfficeFailure(loaded.code, loaded.errorText);
    if (loaded.opened) return {};
    if (loaded.passwordAsked) return {kWordErrPassword, "The password is incorrect. Word cannot open the document."};
    if (loaded.filterRefused) return {kWordErrCannotOpen, "Word found unreadable content in " + source};
    if (loaded.notText) return {kWordErrCannotOpen, "Word cannot open this kind of document: " + source};
    return {kWordErrCannotOpen, "Word was unable to read this document: " + source +
                                    (loaded.refusal.empty() ? "" : " (" + loaded.refusal + ")")};
}

WordError WordApp::Add() {
    std::string text;
    const int code = impl_->document.NewTextDocument(text);
    return code == 0 ? WordError{} : OfficeFailure(code, text);
}

void WordApp::StopTrackingRevisions() { impl_->document.StopRecordingChanges(); }

WordError WordApp::SaveAs(const std::string& path, std::int32_t wordFormat, const std::string& password) {
    auto& m = *impl_;
    if (!m.document.HasDocument()) return m.NoDocument();
    const auto filter = SaveFilterOfFormat(wordFormat);
    if (!filter) {
        return {kWordErrBadFormat,
                "The save format " + std::to_string(wordFormat) + " is not available in this conversion engine."};
    }
    if (!password.empty() && filter->password == OutputPassword::NotWritten) {
        // Writing such a file without the protection asked for would pass an open document off as
        // a protected one.
        return {kWordErrBadFormat, "The save format " + std::to_string(wordFormat) +
                                       " cannot be protected by an open password in this conversion engine."};
    }
    if (filter->password == OutputPassword::Protects && filter->passwordLimit != 0) {
        // Counted as the format counts it. A password that is no UTF-8 never reaches the office
        // (StoreTo refuses it); here each of its bytes counts as one.
        const auto utf16 = platform::text::Utf8ToUtf16Le(password);
        const std::size_t characters = utf16 ? utf16->size() / 2 : password.size();
        if (characters > filter->passwordLimit) {
            return {kWordErrSaveFailed,
                    "The save format " + std::to_string(wordFormat) + " keeps an open password of at most " +
                        std::to_string(filter->passwordLimit) + " characters: a longer one cannot protect the file"};
        }
    }
    office::DocumentStore store;
    store.filterName = filter->filterName;
    store.filterOptions = filter->filterOptions;
    if (filter->password == OutputPassword::Protects) store.password = password;
    store.pdf = filter->pdf;
    std::string text;
    const int code = m.document.StoreTo(path, store, text);
    if (code != 0) return OfficeFailure(code, text);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        return {kWordErrSaveFailed, "Word could not save " + path + ": no file was written"};
    }
    return {};
}

WordError WordApp::Close() {
    auto& m = *impl_;
    if (!m.document.HasDocument()) return m.NoDocument();
    std::string text;
    const int code = m.document.Close(text);
    return code == 0 ? WordError{} : OfficeFailure(code, text);
}

void WordApp::SetCallTimeout(std::chrono::milliseconds timeout) { impl_->document.SetCallTimeout(timeout); }

pid_t WordApp::ProcessId() const { return impl_->document.ProcessId(); }

bool WordApp::Launched() const { return impl_->document.Launches() > 0; }

}  // namespace wordctl::detail

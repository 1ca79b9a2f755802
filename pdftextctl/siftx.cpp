#include "pdftextctl/siftx.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "foundation/settings_location.h"
#include "pdftextctl/siftx_detail.h"
#include "pdftextctl/text_library.h"
#include "pdftextctl/thresholds.h"
#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"

namespace pdftextctl {
namespace {

detail::DialogOpener gConvertDialog = nullptr;
detail::DialogOpener gAdvancedDialog = nullptr;

constexpr const char* kInvalidArguments = "Pagyx: Invalid arguments";
constexpr const char* kFailedToConvert = "Pagyx: Failed to convert";

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

bool IsBlankPath(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A NUL cuts a text short where the library reads it: a path would name another file, a password
// or the page-break string would be another one.
bool AnyHoldsNul(std::initializer_list<const std::string*> texts) {
    return std::ranges::any_of(texts, [](const std::string* text) { return text->find('\0') != std::string::npos; });
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The one ClosePDF every OpenPDF owes, made at the point the control chooses, or when the call is
// left early (a handler that throws).
class OpenDocument {
public:
    explicit OpenDocument(TextLibrary& library) : library_(library) {}
    ~OpenDocument() { Close(); }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    std::int32_t Open(const std::string& path, bool ignoreProtect, const std::string& user, const std::string& owner) {
        opened_ = true;
        return library_.OpenPDF(path, ignoreProtect ? -1 : 0, user, owner, handle_);
    }
    void Close() {
        if (!opened_) return;
        opened_ = false;
        library_.ClosePDF(handle_);
    }
    std::int32_t& handle() { return handle_; }

private:
    TextLibrary& library_;
    std::int32_t handle_ = 0;
    bool opened_ = false;
};

// OnError to the host's handler, then to its sink. The sink owns its arguments once called: one that
// queues the event moves them away, one that is done with them clears them. Only an argument still
// there, of the event's own type, is read back.
void RaiseOnError(const Siftx::ErrorHandler& handler, platform::dispatch::Dispatchable* sink, long& lErr,
                  std::string& sErr) {
    if (handler) handler(lErr, sErr);
    if (sink == nullptr) return;
    std::vector<platform::dispatch::Variant> args{
        static_cast<std::int32_t>(std::clamp<long>(lErr, INT32_MIN, INT32_MAX)), sErr};
    sink->Invoke(dispid::OnError, platform::dispatch::InvokeKind::Method, args);
    if (args.size() > 0) {
        if (const auto* code = std::get_if<std::int32_t>(&args[0])) lErr = *code;
    }
    if (args.size() > 1) {
        if (auto* text = std::get_if<std::string>(&args[1])) sErr = std::move(*text);
    }
}

// -9 for a text the library would read cut short at a NUL, with OnError.
long RefuseNul(std::string& errorString, const Siftx::ErrorHandler& handler, platform::dispatch::Dispatchable* sink) {
    errorString = std::string(kInvalidArguments) + ": a path, password or page-break string holds a NUL character";
    long result = -9;
    RaiseOnError(handler, sink, result, errorString);
    return result;
}

// The open-failure result and text of a library status; false for status 0.
bool OpenFailure(int status, const std::string& inputFile, long& result, std::string& text) {
    switch (status) {
        case 0: return false;
        case 2:
            result = -5;
            text = "Pagyx\\OpenPDF: Couldn't read the page catalog";
            return true;
        case 3:
            result = -6;
            text = "Pagyx\\OpenPDF: PDF File is damaged";
            return true;
        case 4:
            result = -7;
            text = "Pagyx\\OpenPDF: File is encrypted and password was incorrect or not supplied";
            return true;
        case 5:
            result = -8;
            text = "Pagyx\\OpenPDF: User does not have permission to read";
            return true;
        default:
            // Status 1, and any status the library was never meant to give: the file could not be opened.
            result = -2;
            text = "Pagyx\\OpenPDF: File is invalid or could not open\n  " + inputFile;
            return true;
    }
}

}  // namespace

namespace detail {

std::string& RootSettingsIniSlot() {
    // Shared by every control and both dialogs on one thread.
    thread_local std::string rootSettingsIni;
    return rootSettingsIni;
}

void RegisterDialogOpeners(DialogOpener convertDialog, DialogOpener advancedDialog) {
    gConvertDialog = convertDialog;
    gAdvancedDialog = advancedDialog;
}

}  // namespace detail

Siftx::Siftx() : library_(TextLibraryForNewControl()), face_(std::make_unique<detail::SiftxDispatchFace>(*this)) {
    detail::RootSettingsIniSlot() = foundation::GetSettingsIniPath(foundation::SettingsProductPdfTextControl);
    stateFileUser_ = RootSettingsIni();
    RestoreDefaultTextSettings();
}

Siftx::~Siftx() {
    SaveStateFilePointer();
    SaveSettingsUser();
}

void Siftx::ReadProperties() {
    LoadStateFilePointer();
    ReadSettingsFromStateFile();
}

void Siftx::WriteProperties() {
    SaveStateFilePointer();
    SaveSettingsUser();
}

std::string Siftx::RootSettingsIni() { return detail::RootSettingsIniSlot(); }

bool Siftx::ThresholdNamed(std::string_view name, Threshold& which) { return ThresholdByName(name, which); }

void Siftx::RestoreDefaultTextSettings() {
    for (const ThresholdInfo& info : ThresholdTable()) SetThreshold(info.which, info.defaultValue);
}

void Siftx::ShowConvertPDFDialog() {
    if (gConvertDialog != nullptr) gConvertDialog(*this);
}

void Siftx::ShowConvertPDFAdvancedDialog() {
    if (gAdvancedDialog != nullptr) gAdvancedDialog(*this);
}

void Siftx::SetPageBreakString(const std::string& sPageBreakString) {
    pageBreakString_ = sPageBreakString;
    library_->SetPageBreakString(pageBreakString_);
}

void Siftx::SetLogFileEnable(bool bLogOn) {
    logFileEnable_ = bLogOn;
    library_->SetErrQuiet(0);
}

bool Siftx::SetIgnoreProtect(std::string_view value) {
    value = platform::text::TrimSpacesAndTabs(value);
    if (value.empty()) return false;
    auto equalsIgnoringCase = [&](std::string_view word) {
        if (value.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char c = value[i];
            if (platform::text::AsciiLower(c) != word[i]) return false;
        }
        return true;
    };
    if (equalsIgnoringCase("true")) {
        ignoreProtect_ = true;
        return true;
    }
    if (equalsIgnoringCase("false")) {
        ignoreProtect_ = false;
        return true;
    }
    std::string_view digits = value;
    if (digits.front() == '+') digits.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(number)) {
        return false;
    }
    ignoreProtect_ = number != 0;
    return true;
}

long Siftx::ConvertPDFToFile() {
    if (IsBlank(inputFile_)) return 0;
    if (AnyHoldsNul({&inputFile_, &outputFile_, &passwordUser_, &passwordOwner_, &pageBreakString_}))
        return RefuseNul(errorString_, onError_, eventSink_);
    OpenDocument document(*library_);
    const std::int32_t status = document.Open(inputFile_, ignoreProtect_, passwordUser_, passwordOwner_);
    // The library keeps these per thread: they are sent whatever the open gave.
    for (Threshold which : ThresholdSendOrder()) library_->SetThreshold(which, GetThreshold(which));
    library_->SetPageBreakString(pageBreakString_);

    long result = 0;
    if (OpenFailure(status, inputFile_, result, errorString_)) {
        RaiseOnError(onError_, eventSink_, result, errorString_);
        document.Close();
        return result;
    }
    const std::int32_t pages = library_->GetNumPages(document.handle());
    if (lastPage_ > pages || firstPage_ < 0) {
        errorString_ = kInvalidArguments;
        document.Close();
        result = -9;
        std::string text = kInvalidArguments;
        RaiseOnError(onError_, eventSink_, result, text);
        return result;
    }
    std::int32_t converted = 0;
    std::string cause;
    // A blank name would be a file named by blanks in the current folder, and converting onto the
    // input would destroy the document being read: both are refused.
    if (IsBlankPath(outputFile_)) {
        cause = "no output file is named";
    } else if (SameFile(inputFile_, outputFile_)) {
        cause = "the output file is the PDF being read";
    } else if (targetFileType_ != 1 && targetFileType_ != 2) {
        cause = "TargetFileType " + std::to_string(targetFileType_) + " is neither 1 (text) nor 2 (HTML)";
    } else {
        // The library counts pages in 32 bits; a page number beyond that stays out of range
        // instead of wrapping round to a page that exists.
        const auto first = static_cast<std::int32_t>(std::clamp<long>(firstPage_, INT32_MIN, INT32_MAX));
        const auto last = static_cast<std::int32_t>(std::clamp<long>(lastPage_, INT32_MIN, INT32_MAX));
        converted = targetFileType_ == 1 ? library_->ConvertPDFToTextFile(first, last, document.handle(), outputFile_)
                                         : library_->ConvertPDFToHTMLFile(first, last, document.handle(), outputFile_);
        if (converted == 0 && lastPage_ >= 1 && firstPage_ > lastPage_) {
            // Named as the host gave them, not as cut to the library's 32 bits; the last page is
            // one the document has (checked above), so the two are swapped.
            cause = "the page range is reversed: first page " + std::to_string(firstPage_) + ", last page " +
                    std::to_string(lastPage_);
        } else if (converted == 0 && lastPage_ < 1 && firstPage_ > pages) {
            cause = "page " + std::to_string(firstPage_) + " is past the last page, " + std::to_string(pages);
        } else if (converted == 0) {
            cause = library_->ConvertFailure();
        }
    }
    if (converted != 0) {
        document.Close();
        return 0;
    }
    // The fixed text first, so a host that looks for it still finds it; then why, as far as known.
    errorString_ = kFailedToConvert;
    if (!cause.empty()) errorString_ += ": " + cause;
    result = -11;
    RaiseOnError(onError_, eventSink_, result, errorString_);
    document.Close();
    return result;
}

long Siftx::GetNumberOfPages() {
    if (IsBlank(inputFile_)) return 0;
    if (AnyHoldsNul({&inputFile_, &passwordUser_, &passwordOwner_}))
        return RefuseNul(errorString_, onError_, eventSink_);
    OpenDocument document(*library_);
    const std::int32_t status = document.Open(inputFile_, ignoreProtect_, passwordUser_, passwordOwner_);
    long result = 0;
    if (OpenFailure(status, inputFile_, result, errorString_)) {
        RaiseOnError(onError_, eventSink_, result, errorString_);
        document.Close();
        return result;
    }
    result = library_->GetNumPages(document.handle());
    document.Close();
    return result;
}

}  // namespace pdftextctl

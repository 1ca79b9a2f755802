#include "engine/item_routing.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/document_formatting.h"
#include "engine/render_ahead.h"
#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/file_type_codes.h"
#include "platform/fileio/fileio.h"
#include "platform/textcontrol/txtextcontrol.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporaryPdfSuffix = ".tmppp123";
constexpr const char* kWordPdfAddInPage = "https://www.microsoft.com/download/details.aspx?id=7";

bool IsPdfTarget(std::int32_t type) { return type == jobs::ImageTypePdf || type == jobs::ImageTypePdfA; }

// The PDF passwords the document-formatting settings ask for; the text-control path applies them
// in the control's save, the Word path after Word has written the PDF.
bool HasPdfPasswords(const foundation::MainSettings& settings) {
    return settings.bOverridePDFSettings &&
           (!settings.sQDLPDFUserPassword.empty() || !settings.sQDLPDFMasterPassword.empty());
}

// The rendered PDF an image target is made from: "<target name>.tmppp123" inside a private folder
// (mode 0700) beside the target, so nothing else can be put in its place or read from it. The
// folder and all in it go when the object does, whatever the steps in between returned.
class TemporaryPdf {
public:
    explicit TemporaryPdf(const std::string& target) {
        const fs::path targetPath(target);
        fs::path folder = targetPath.parent_path();
        if (folder.empty()) folder = ".";
        // The rasterising step makes a missing target folder; the rendering before it needs it first.
        if (!foundation::FolderExists(foundation::ExactPath(folder.string())))
            foundation::CreateFolderTree(foundation::ExactPath(folder.string()));
        if (folder_.Create(folder.string(), "." + targetPath.filename().string()) != 0) return;
        // A target name near the file system's limit on one name leaves no room for the suffix: the
        // temporary name gives way, never the user's.
        const std::string_view suffix = kTemporaryPdfSuffix;
        path_ = folder_ / (NameWithin(targetPath.filename().string(), NAME_MAX - suffix.size()) + std::string(suffix));
    }
    TemporaryPdf(const TemporaryPdf&) = delete;
    TemporaryPdf& operator=(const TemporaryPdf&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // Removes the rendered PDF as soon as it has served (the folder goes with the object).
    void RemoveFile() const { foundation::KillFileWithRetry(foundation::ExactPath(path_)); }
    // Puts written, a file made beside the rendered PDF, in place of target through the folder held
    // since it was made: 0 or an error of the file layer.
    int Install(const std::string& written, const std::string& target) { return folder_.Install(written, target); }

private:
    // name cut to at most bytes, at a character's start.
    static std::string NameWithin(const std::string& name, std::size_t bytes) {
        if (name.size() <= bytes) return name;
        std::size_t end = bytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        return name.substr(0, end);
    }

    platform::fileio::StagingFolder folder_;
    std::string path_;
};

// Puts the input's times on every file the conversion wrote: each page of a multi-page target,
// the one target otherwise. Failures are not reported.
void CopyTimeStamps(const std::string& input, const std::vector<std::string>& written) {
    foundation::DateValue created = 0;
    foundation::DateValue accessed = 0;
    foundation::DateValue modified = 0;
    if (foundation::GetFileTimes(foundation::ExactPath(input), created, accessed, modified, true) != 0) return;
    for (const std::string& file : written)
        foundation::SetFileTimes(foundation::ExactPath(file), created, accessed, modified, true);
}

// Why an original was left where it is, as one whole sentence for the translator (a translation
// glued around an English cause would read as two languages). error: a refusal of the file layer,
// or EEXIST for a name taken in a move-to folder others may write.
std::string OriginalLeftText(foundation::Host& host, int error) {
    namespace fileio = platform::fileio;
    switch (error) {
        case ESTALE:
            return host.Translate(
                "The input was converted but left where it is: it was replaced by another file after it was listed");
        case ELOOP:
            return host.Translate(
                "The input was converted but left where it is: a link stands where the file was listed");
        case EEXIST:
            return host.Translate(
                "The input was converted but left where it is: the move-to folder, which others may write, already "
                "holds that name");
        case fileio::kForeignLink:
            return host.Translate(
                "The input was converted but left where it is: a link another user may have left below a folder "
                "others can write");
        case fileio::kSecondName:
            return host.Translate(
                "The input was converted but left where it is: it has a second name below a folder others can write");
        case fileio::kTheirFile:
            return host.Translate(
                "The input was converted but left where it is: another user's file in a folder everyone may write");
        default:
            return host.Translate(
                "The input was converted but left where it is: another user may have put or changed what lies there");
    }
}

}  // namespace

void SetUpConversionTextControl(platform::textcontrol::TXTextControl& control) {
    namespace tx = platform::textcontrol;
    control.ScrollBars = 3;
    control.ViewMode = 2;
    control.FormatSelection = true;
    control.SetLoadSaveAttribute(tx::txEnableLinks, 1);
    control.SetLoadSaveAttribute(tx::txLoadHighEditFields, 0);
    control.SetLoadSaveAttribute(tx::txLoadMSWordFields, 1);
    control.SetLoadSaveAttribute(tx::txMSWordFieldTypeNames, std::string(kMSWordFieldTypeNames));
    control.SetPageWidth(12240);
    control.SetPageHeight(15840);
}

std::string GetWordConversionMessage(std::int32_t code, WordControl& word, foundation::Host& host) {
    switch (code) {
        case WordConverted: return host.Translate("Successfully Converted");
        case WordCannotOpenSource:
            return host.Translate("Unable to open source file for processing. Check for sharing violation.");
        case WordCannotStart: return host.Translate("Unable to create Word Application. Is it installed?");
        case WordCannotEnd: return host.Translate("Unable to destroy Word Application.");
        case WordNoOutputFile: return host.Translate("Unable to create output File.");
        case WordEmptyPath: return host.Translate("Input or Output file path is empty");
        case WordPasswordProtected: return host.Translate("File is password protected");
        case WordFailedToConvert: return host.Translate("Failed to Convert. ") + host.Translate(word.ErrorString());
        case WordNeedsPdfAddIn:
            return host.Translate(
                std::string("Microsoft Office Add-in required: 'Microsoft Save as PDF or XPS'. See ") +
                kWordPdfAddInPage);
        case WordVersionTooNew: {
            std::string version = std::to_string(word.WordVersion());
            // Written as Word's version would be: no trailing zeros ("17", "16.1").
            version.erase(version.find_last_not_of('0') + 1);
            if (!version.empty() && version.back() == '.') version.pop_back();
            return host.Translate("Error 20: Version of MS Word") + ": Version (" + version + ")";
        }
        default: return "";
    }
}

std::int32_t ConvertViaWord(EngineSession& session, jobs::clsConversionOptions& item) {
    WordControl& word = session.Word();
    double version = word.WordVersion();
    if (version >= 80) version /= 10;
    std::int32_t code = WordVersionTooNew;
    if (version <= 16.1) {
        const foundation::MainSettings& settings = session.settings;
        word.SetOptimizeForSpeed(settings.bOptimizeForSpeed);
        word.SetInputPasswords(settings.sInputFile_Password, settings.sInputFile_Password_TW,
                               settings.sInputFileTemplate_Password, settings.sInputFileTemplate_Password_TW);
        code = word.OpenWordSaveAs(item.sOriginalFile, item.sTargetFile, item.lTargetFileType);
        if (code == WordConverted && !foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile)))
            code = WordNoOutputFile;
    }
    item.sErr = GetWordConversionMessage(code, word, session.host);
    item.lErr = code;
    return code;
}

namespace {

std::int32_t ProtectWordPdf(EngineSession& session, jobs::clsConversionOptions& item, TemporaryPdf& written,
                            const std::string& target) {
    const foundation::MainSettings& settings = session.settings;
    const std::string encrypted = written.Path() + ".protected";
    std::string reason;
    int error = 0;
    if (!platform::textcontrol::ProtectPdf(written.Path(), encrypted, settings.sQDLPDFUserPassword,
                                           settings.sQDLPDFMasterPassword, settings.lDocAccessPermissions, reason) ||
        (error = written.Install(encrypted, target)) != 0) {
        if (reason.empty()) reason = std::string("cannot write ") + target + ": " + platform::fileio::ErrorText(error);
        item.lErr = WordFailedToConvert;
        item.sErr = session.host.Translate("Failed to Convert. ") + reason;
        return item.lErr;
    }
    return 0;
}

}  // namespace

std::int32_t DisposeOfOriginal(EngineSession& session, jobs::clsConversionOptions& item, OriginalAfterwards order) {
    foundation::MainSettings& settings = session.settings;
    int left = 0;
    const auto moveInput = [&] {
        if (!settings.bMoveOriginalFileAfterProcessing || settings.sMoveFileToFolder.empty()) return;
        std::string& folder = settings.sMoveFileToFolder;
        if (folder.back() != '/' && folder.back() != '\\') folder += '/';
        // The folder is a setting, the sub-folder below it was found on disk.
        int error = 0;
        foundation::MoveFileToFolder(foundation::ExactPath(item.sOriginalFile),
                                     foundation::ExactPath(foundation::PathText(folder).Text() + item.sSubFolder),
                                     &error);
        // A name taken in a move-to folder others may write is never replaced: the input stays.
        if (left == 0 && (platform::fileio::IsRefusal(error) || error == EEXIST)) left = error;
    };
    const auto deleteInput = [&] {
        if (order == OriginalAfterwards::MoveOnly || !settings.bDeleteOriginalFileAfterProcessing ||
            foundation::IsSameFile(item.sOriginalFile, item.sTargetFile))
            return;
        const int error = foundation::KillOriginalFile(foundation::ExactPath(item.sOriginalFile));
        if (left == 0 && platform::fileio::IsRefusal(error)) left = error;
    };
    if (order == OriginalAfterwards::DeleteThenMove) {
        deleteInput();
        moveInput();
    } else {
        moveInput();
        deleteInput();
    }
    // Any other failure of a move or delete goes unreported, as ever; a refusal to touch what
    // another user put in the input's place is this file's failure, with its reason.
    if (left == 0) return 0;
    item.lErr = kOriginalLeftInPlace;
    item.sErr = OriginalLeftText(session.host, left) + " (" + item.sOriginalFile + ")";
    return item.lErr;
}

std::int32_t PerformConversionItem(EngineSession& session, jobs::clsConversionOptions& item) {
    PdfToImageStep& raster = session.pdfToImage;
    raster.bSkipProcessedFiles = session.settings.bSkipProcessedFiles;
    raster.lTotalTimeStart = session.lTotalTimeStart;

    // Every face (command line, job row, window, automation) reaches its files here, each with the
    // target name made for it: an output written over its own input would destroy what it is made from.
    if (foundation::IsSameFile(item.sOriginalFile, item.sTargetFile)) {
        item.lErr = kTargetIsTheInput;
        item.sErr = session.host.Translate("Source and output File are the same.");
        return item.lErr;
    }

    std::int32_t result = 0;
    std::vector<std::string> written;
    if (item.lOriginalFileType == jobs::FileTypePdf) {
        result = raster.PerformConversionItemPDFtoImageDLL(item);
        written = raster.filesWritten;
    } else {
        const std::int32_t lTargetType = item.lTargetFileType;
        const std::string sTarget = item.sTargetFile;
        const std::string sInput = item.sOriginalFile;
        const bool imageTarget = !IsPdfTarget(lTargetType);
        const bool wordPath = item.lConversionMethod == jobs::ConversionMethodWord;
        // Word writes the PDF into the private folder and it reaches the target only encrypted.
        const bool protectWordPdf = wordPath && !imageTarget && HasPdfPasswords(session.settings);
        // PDF/A forbids encryption: either path refuses the passwords with the same text, before
        // anything is loaded, and writes nothing.
        if (!imageTarget && lTargetType == jobs::ImageTypePdfA && HasPdfPasswords(session.settings)) {
            item.lErr = wordPath ? WordFailedToConvert : kConvertOutputNotSaved;
            item.sErr = session.host.Translate(platform::textcontrol::kPdfANoPasswords) + " (" + sTarget + ")";
            return item.lErr;
        }

        std::optional<TemporaryPdf> temporary;
        if (imageTarget || protectWordPdf) {
            temporary.emplace(sTarget);
            if (!temporary->Made()) {
                item.lErr = kCannotMakeTemporaryPdf;
                item.sErr = session.host.Translate("Unable to create output File.") + " (" + sTarget + ")";
                return item.lErr;
            }
        }
        if (wordPath) {
            item.lTargetFileType = jobs::WordFormatPdf;
            if (imageTarget || protectWordPdf) item.sTargetFile = temporary->Path();
            result = ConvertViaWord(session, item);
            if (result == 0 && protectWordPdf) result = ProtectWordPdf(session, item, *temporary, sTarget);
        } else {
            if (imageTarget) {
                item.lTargetFileType = jobs::ImageTypePdf;
                item.sTargetFile = temporary->Path();
            }
            if (imageTarget && session.renderAhead != nullptr && session.renderAhead->Take(item)) {
                result = item.lErr;
            } else if (imageTarget && session.renderAhead != nullptr && session.renderAhead->StoppedByPause()) {
                // Paused while the document was rendered ahead: nothing is written, as when the
                // rasterising step sees the pause, and the file is rendered when the row goes on.
                item.lTargetFileType = lTargetType;
                item.sTargetFile = sTarget;
                return 0;
            } else {
                if (session.beforeRendering) {
                    // An office the hook starts is made for the document's folder.
                    session.textControls.Office().SetDocumentFolder(fs::path(sInput).parent_path().string());
                    session.beforeRendering(sInput, session.textControls.Office());
                }
                result = session.textControls.ConvertViaTextControl(
                    item,
                    imageTarget ? TextControlWrapper::PdfUse::RasterisedOnly : TextControlWrapper::PdfUse::Output);
            }
        }
        item.lTargetFileType = lTargetType;
        item.sTargetFile = sTarget;

        if (result == 0 && imageTarget) {
            item.sOriginalFile = temporary->Path();
            result = raster.PerformConversionItemPDFtoImageDLL(item, sInput);
            written = raster.filesWritten;
            temporary->RemoveFile();
        } else if (result == 0) {
            written.push_back(sTarget);
        }
        item.sOriginalFile = sInput;
    }

    if (result != 0) return result;
    if (session.settings.bRetainInputFileTimeStamp) CopyTimeStamps(item.sOriginalFile, written);

    // The rasterising step stops (and reports success) as soon as the run flag is clear, so after a
    // pause inside the document, or with no run going on at all, pages may be missing: the input
    // then stays where it is.
    if (!session.host.bRunning()) return result;
    return DisposeOfOriginal(session, item, OriginalAfterwards::MoveThenDelete);
}

}  // namespace engine

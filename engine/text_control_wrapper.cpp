/*
 * Converts documents by loading a file into a text control and saving it in another format, and
 * turns the control's error reports into return codes and translated messages. Error events from
 * the control reach two thread-local globals through handlers that the constructor registers. Load
 * and save clear lLastTXError before each attempt and read it afterwards, next to any error a call
 * raises directly. ConvertViaTextControl runs load, formatting overrides and save on
 * TXTextControl1_ and stores the outcome on the conversion item. Free helpers turn twips into
 * numbers written with the user's decimal separator, and back.
 */
#include "engine/text_control_wrapper.h"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>
#include <thread>

#include "engine/document_formatting.h"
#include "engine/pdf_to_image.h"
#include "foundation/utilities.h"
#include "jobs/file_type_codes.h"
#include "platform/fileio/fileio.h"
#include "platform/office/office.h"
#include "platform/shell/casefold.h"
#include "platform/text/trim.h"

namespace engine {

// Last error number seen on this thread. It is zero after an attempt that had no error event. The
// wrapper also stores its own codes here, kLoadFailedWithoutEvent and kSaveUnknownFormat, so
// callers can check a single value.
constinit thread_local std::int32_t lLastTXError = 0;
// Text that belongs to lLastTXError. It is filled by RecordControlError or by the wrapper, and is
// read back after a save or load to build messages.
thread_local std::string sLastTXError;

namespace {

namespace tc = platform::textcontrol;

// Width and height assigned to the control before every load attempt, including each retry.
constexpr std::int32_t kControlWidth = 26000000;
constexpr std::int32_t kControlHeight = 260000000;
// Used for both page width and page height after a load raises kErrorControlTooSmall.
constexpr std::int32_t kLargestPage = 32767;
// With a 100 ms wait, a failing load-attribute call is retried for about ten seconds before it is
// reported.
constexpr int kLoadRetries = 100;
constexpr auto kLoadRetryWait = std::chrono::milliseconds(100);
// FontSettings values set for the length of a PDF or PDF/A save only. The control's previous value
// is put back after the save.
constexpr std::int32_t kPdfFontSettings = 0;
constexpr std::int32_t kPdfAFontSettings = 2;

// Replaces each "TX" in the description with "ZQW" and skips both matched characters. For example,
// "TX load error" is stored as "ZQW load error".
void RecordControlError(int Number, const std::string& Description) {
    lLastTXError = Number;
    std::string text;
    text.reserve(Description.size());
    for (std::size_t i = 0; i < Description.size(); ++i) {
        if (Description.compare(i, 2, "TX") == 0) {
            text += "ZQW";
            ++i;
        } else {
            text += Description[i];
        }
    }
    sLastTXError = std::move(text);
}

// What separates a load's text from the file's path.
std::string PathSeparator(bool bCommandLineMode) { return bCommandLineMode ? "\n\n" : "  "; }

// Folds both strings with the shell's case folding and searches for the word as a substring, so
// "Certificate expired" contains "certificate".
bool ContainsNoCase(std::string_view text, std::string_view word) {
    return platform::shell::FoldCase(text).find(platform::shell::FoldCase(word)) != std::u32string::npos;
}

// Code 1 gives 1440 twips per unit and code 2 gives 567. Any other code gives 0, and both
// converters treat 0 as "cannot convert".
double TwipsPerUnit(std::int16_t glnMeasurement) {
    switch (glnMeasurement) {
        case 1: return 1440.0;
        case 2: return 567.0;
        default: return 0.0;
    }
}

}  // namespace

// Accepts only an optional sign, digits and at most one user decimal separator, after trimming
// spaces and tabs. The separator becomes '.' for from_chars and a '+' is dropped. With separator
// ",", "-1,5" gives -1.5, while "1.5", "1e3", "-" and "" return false. The whole rebuilt text must
// parse, and out-of-range values fail.
bool ReadUserNumber(std::string_view text, double& value) {
    text = platform::text::TrimSpacesAndTabs(text);
    if (text.empty()) return false;
    const std::string separator = foundation::UserDecimalSeparator();
    std::string plain;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        if (text[0] == '-') plain += '-';
        ++i;
    }
    bool digits = false;
    bool decimals = false;
    while (i < text.size()) {
        if (text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            digits = true;
        } else if (!decimals && text.compare(i, separator.size(), separator) == 0) {
            plain += '.';
            i += separator.size();
            decimals = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return error == std::errc() && end == plain.data() + plain.size();
}

// Both control error handlers only record the error and set CancelDisplay. The load and save code
// then finds the error in lLastTXError after the call returns.
void TXTextControl1_Error(int Number, const std::string& Description, bool& CancelDisplay) {
    RecordControlError(Number, Description);
    CancelDisplay = true;
}

void TXTextControlOutput_Error(int Number, const std::string& Description, bool& CancelDisplay) {
    RecordControlError(Number, Description);
    CancelDisplay = true;
}

// Adds 0.0005 twip, formats to two decimals and swaps '.' for the user's separator. For example,
// 1440 twips with code 1 gives "1.00", or "1,00" with a comma separator. An unknown code gives an
// empty string.
std::string TwipsToUnitText(float twips, std::int16_t glnMeasurement) {
    const double perUnit = TwipsPerUnit(glnMeasurement);
    if (perUnit == 0.0) return "";
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.2f", (static_cast<double>(twips) + 0.0005) / perUnit);
    std::string text = digits;
    const auto point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, foundation::UserDecimalSeparator());
    return text;
}

// Returns 0 for an unknown code, unreadable text or an out-of-range result. For example, "2,5"
// with code 2 and a comma separator gives 2.5 × 567 = 1417.5, which rounds to 1418.
std::int32_t UnitTextToTwips(const std::string& text, std::int16_t glnMeasurement) {
    const double perUnit = TwipsPerUnit(glnMeasurement);
    double value = 0;
    if (perUnit == 0.0 || !ReadUserNumber(text, value)) return 0;
    // nearbyint rounds halves to even in the default rounding mode.
    const double twips = std::nearbyint(value * perUnit);
    // The negated form also rejects NaN before the cast, because NaN fails both comparisons.
    if (!(twips >= std::numeric_limits<std::int32_t>::min() && twips <= std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(twips);
}

TextControlWrapper::TextControlWrapper(foundation::Host& host, const foundation::MainSettings& settings,
                                       platform::office::Office& office)
    : host_(host), settings_(settings), office_(office), TXTextControl1_(office), TXTextControlOutput_(office) {
    TXTextControl1_.SetErrorHandler(TXTextControl1_Error);
    TXTextControlOutput_.SetErrorHandler(TXTextControlOutput_Error);
}

// Sets Left to ScaleWidth and makes the control visible. Callers that park the control put its
// earlier visibility back themselves.
void TextControlWrapper::Park(tc::TXTextControl& control) const {
    control.Left = ScaleWidth;
    if (!control.Visible) control.Visible = true;
}

// Returns 0 on success, or an error number with errorText filled. format is a reference: after a
// DOC/RTF swap the caller sees the type that actually loaded.
std::int32_t TextControlWrapper::LoadDocumentIntoTextControl(const std::string& path, std::int32_t& format,
                                                             tc::TXTextControl& control, std::string& errorText) {
    errorText.clear();
    // Shared by the DOC/RTF swap and the retries after a raised error: the swap is offered only
    // while neither has happened in this call.
    int attempts = 0;
    // What the file layer refused (another user's link, a folder swapped since it was listed, a
    // file past the size read whole), in its own words: no sharing violation or file type is to
    // blame.
    std::string refusal;
    for (;;) {
        control.Width = kControlWidth;
        control.Height = kControlHeight;
        lLastTXError = 0;
        // A raised error here is retried; it does not fail at once. It shares the attempts
        // counter, so a retry here also rules out the later DOC/RTF swap.
        const tc::TXRaisedError raised = control.SetLoadSaveAttribute(tc::txLoadImages, 1);
        if (!raised) {
            // For FileTypeOwn, Load is given an offset of 30. The size check below subtracts the
            // same offset, clamped at zero, so a 20-byte file is reported as 0.
            const std::int32_t offset = format == jobs::FileTypeOwn ? 30 : 0;
            if (const tc::TXRaisedError failed = LoadIntoTextControlWithRecovery(control, path, offset, format)) {
                lLastTXError = kLoadFailedWithoutEvent;
                const bool refused = failed.Number == tc::kRefusedFile || failed.Number == tc::kFileTooLarge;
                refusal = refused ? failed.Description : "";
                // The size and the bound in the user's language, the whole text translated.
                if (struct stat info{}; failed.Number == tc::kFileTooLarge && ::stat(path.c_str(), &info) == 0) {
                    const auto size = static_cast<std::uint64_t>(info.st_size);
                    const auto skipped = static_cast<std::uint64_t>(offset);
                    refusal = path + ": " +
                              platform::fileio::TooLargeText(size > skipped ? size - skipped : 0,
                                                             platform::office::kLargestDocumentInMemory,
                                                             host_.Translate(platform::fileio::kTooLargePattern));
                }
            }
        } else {
            if (attempts < kLoadRetries) {
                std::this_thread::sleep_for(kLoadRetryWait);
                ++attempts;
                continue;
            }
            errorText = host_.Translate("File Load Error ") + std::to_string(raised.Number) + "\r\r" + path + "\r\r" +
                        (raised.Number == tc::kErrorInvalidValue ? host_.Translate("Invalid File Format/Type specified")
                                                                 : raised.Description);
            return raised.Number;
        }

        // Zero means neither a raised error nor an error event. Pending events are let run before
        // success is returned.
        if (lLastTXError == 0) {
            host_.LetPendingEventsRun();
            return 0;
        }
        const std::string separator = PathSeparator(bCommandLineMode);
        // A refusal from the file layer takes precedence over the generic sharing-violation text.
        if (lLastTXError == kLoadFailedWithoutEvent && !refusal.empty()) {
            errorText = host_.Translate(kLoadFailedPrefix) + refusal;
            return kLoadFailedWithoutEvent;
        }
        if (lLastTXError == kLoadFailedWithoutEvent) {
            errorText = host_.Translate(
                            "File Load Error. Could be sharing violation or Invalid File Type specified for the "
                            "Original File:") +
                        separator + path;
            return kLoadFailedWithoutEvent;
        }
        // Example: a DOC input first reports kErrorFormatDoesNotFit, so attempts becomes 1, format
        // becomes RTF and the load repeats. A second such error then gives the
        // invalid-type-or-password message.
        if (lLastTXError == tc::kErrorFormatDoesNotFit) {
            if (attempts == 0) {
                attempts = 1;
                if (format == jobs::FileTypeDoc || format == jobs::FileTypeRtf) {
                    format = format == jobs::FileTypeDoc ? jobs::FileTypeRtf : jobs::FileTypeDoc;
                    continue;
                }
            }
            errorText =
                host_.Translate("Invalid File Type or password specified for the Input File:") + separator + path;
            return tc::kErrorFormatDoesNotFit;
        }
        // Any other error event is reported using the recorded control text.
        errorText = host_.Translate(kLoadFailedPrefix) + sLastTXError;
        return lLastTXError;
    }
}

// Calls Load at most twice. After the first raised error it enlarges the page if the control was
// too small and parks it, then tries again. The second raised error is returned as is, and the
// starting visibility is put back on every return.
tc::TXRaisedError TextControlWrapper::LoadIntoTextControlWithRecovery(tc::TXTextControl& control,
                                                                      const std::string& path, std::int32_t offset,
                                                                      std::int32_t format) {
    const bool wasVisible = control.Visible;
    for (int raisedErrors = 0;;) {
        tc::TXRaisedError raised = control.Load(path, offset, format);
        if (raised) ++raisedErrors;
        if (!raised || raisedErrors == 2) {
            if (control.Visible != wasVisible) control.Visible = wasVisible;
            return raised;
        }
        if (raised.Number == tc::kErrorControlTooSmall) {
            control.SetPageWidth(kLargestPage);
            control.SetPageHeight(kLargestPage);
        }
        Park(control);
    }
}

// A save runs up to three times: once more after an error event and once more after a raised
// error, in either order. A hidden control is parked before each retry and its visibility is put
// back before returning. Returns lLastTXError, or the raised number.
std::int32_t TextControlWrapper::SaveDocumentFromTextControl(const std::string& path, std::int32_t format,
                                                             tc::TXTextControl& control, std::string& errorText) {
    errorText.clear();
    const bool wasVisible = control.Visible;
    bool retriedAfterEvent = false;
    bool retriedAfterRaised = false;
    const auto restoreVisibility = [&] {
        if (control.Visible != wasVisible) control.Visible = wasVisible;
    };
    for (;;) {
        lLastTXError = 0;
        sLastTXError.clear();
        // Saved so the PDF branches can change FontSettings for one save only.
        const std::int32_t fontSettings = control.FontSettings;
        tc::TXRaisedError raised;
        switch (format) {
            case jobs::FileTypeText:
            case jobs::FileTypeUnicodeText:
            case jobs::FileTypeXml:
            // The plain-text family passes an extra false argument to Save that the other formats
            // do not pass.
            case jobs::FileTypeCss: raised = control.Save(path, 0, format, false); break;
            case jobs::FileTypeHtml:
            case jobs::FileTypeRtf:
            case jobs::FileTypeDoc:
            case jobs::FileTypeDocx: raised = control.Save(path, 0, format); break;
            case jobs::FileTypePdf:
                control.FontSettings = kPdfFontSettings;
                raised = control.Save(path, 0, format);
                break;
            case jobs::FileTypePdfA:
                control.FontSettings = kPdfAFontSettings;
                raised = control.Save(path, 0, format);
                break;
            // No Save call is made. This counts as an error event, so the same unknown format is
            // tried once more before being returned.
            default:
                lLastTXError = kSaveUnknownFormat;
                sLastTXError = host_.Translate("Unknown File Type");
                break;
        }
        // Also after a raised error: the control keeps the FontSettings its host gave it.
        if (control.FontSettings != fontSettings) control.FontSettings = fontSettings;

        if (raised) {
            if (!retriedAfterRaised) {
                retriedAfterRaised = true;
                if (!wasVisible) Park(control);
                continue;
            }
            restoreVisibility();
            errorText = host_.Translate("File Save Error ") + "[" + std::to_string(raised.Number) + "]" + " " + "\r\r" +
                        path + " " + "\r\r" + raised.Description;
            return raised.Number;
        }
        if (lLastTXError != 0 && !retriedAfterEvent) {
            retriedAfterEvent = true;
            if (!wasVisible) Park(control);
            continue;
        }
        if (lLastTXError != 0) {
            // Messages that mention a certificate or time are passed through unchanged. All others
            // get a fixed label, the number and any text.
            errorText = ContainsNoCase(sLastTXError, "certificate") || ContainsNoCase(sLastTXError, "time")
                            ? sLastTXError
                            : "Plinthcore.FileSave: Error: " + std::to_string(lLastTXError) +
                                  (sLastTXError.empty() ? "" : " " + sLastTXError);
        }
        restoreVisibility();
        return lLastTXError;
    }
}

namespace {

// The PDF an image is rendered from is ours, hidden beside the image's target: a write that failed
// there failed the image, and is told as the rasteriser tells it, with the system's reason and
// without the name of a file the user never asked for and that is gone by now.
std::string ImageNotWrittenText(foundation::Host& host, const std::string& pdf) {
    std::string cause;
    const std::string parent = std::filesystem::path(pdf).parent_path().string();
    // Strips whichever prefix matches, either the PDF itself or its folder, leaving only the
    // system's reason. For example, "Cannot write /x/a.pdf: Permission denied" gives "<translated
    // kCannotSaveOutput> Permission denied.".
    for (const std::string& prefix : {"Cannot write " + pdf + ": ", "Cannot write in " + parent + ": "}) {
        if (sLastTXError.starts_with(prefix)) cause = sLastTXError.substr(prefix.size());
    }
    return host.Translate(kCannotSaveOutput) + (cause.empty() ? "" : " " + cause + ".");
}

}  // namespace

// Loads the original into TXTextControl1_, applies formatting overrides and saves to the target.
// The item's sErr and lErr get the message and one of two wrapper result codes rather than the
// control's own numbers. Returns 0 on success.
std::int32_t TextControlWrapper::ConvertViaTextControl(jobs::clsConversionOptions& item, PdfUse pdfUse) {
    // A DOC/RTF swap changes this copy only: the item keeps its type.
    std::int32_t format = item.lOriginalFileType;
    std::string message;
    std::int32_t result = 0;
    if (LoadDocumentIntoTextControl(item.sOriginalFile, format, TXTextControl1_, message) != 0) {
        result = kConvertInputNotLoaded;
    } else {
        ApplyDocumentFormattingOverrides(TXTextControl1_, settings_);
        if (pdfUse == PdfUse::RasterisedOnly) {
            // An encrypted PDF could not be rasterised, and nobody but this run ever reads it.
            TXTextControl1_.SetLoadSaveAttribute(platform::textcontrol::txPDFUserPassword, std::string());
            TXTextControl1_.SetLoadSaveAttribute(platform::textcontrol::txPDFMasterPassword, std::string());
        }
        if (SaveDocumentFromTextControl(item.sTargetFile, item.lTargetFileType, TXTextControl1_, message) != 0) {
            result = kConvertOutputNotSaved;
            // In rasterised-only use, a write failure on the intermediate PDF is reworded as the
            // image failure.
            if (pdfUse == PdfUse::RasterisedOnly && lLastTXError == platform::textcontrol::kCannotWriteFile)
                message = ImageNotWrittenText(host_, item.sTargetFile);
        } else {
            message.clear();
        }
    }
    item.sErr = message;
    item.lErr = result;
    return result;
}

}  // namespace engine

#pragma once
// Loading a document file into a word-processing control and saving the control's document, as
// every document path of the engine does it; the conversion of one item's input to its target
// through the input control; and the twips-to-unit texts of the page-setup dialog.
//
// The control fails in several ways that the wrappers survive and turn into a result code and a
// ready-made text: a failure reported through its Error event (lLastTXError, sLastTXError below), a
// raised error, a format that does not fit the file (DOC and RTF are swapped once), and a file that
// cannot be read for a moment. Nothing here throws; no text made here holds a password (the
// control's texts never do, and the wrappers add only fixed words, numbers and paths).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_host.h"
#include "foundation/main_settings.h"
#include "jobs/conversion_options.h"
#include "platform/textcontrol/txtextcontrol.h"

namespace engine {

// ---- The last failure of the word-processing control (one pair per thread) -------------------
// The controls raise their Error event on the thread that called them, and the wrapper reads the
// pair right after the call on that same thread: the main thread's controls and those that render
// documents ahead on worker threads each see only their own failures.

// Number of the last failure reported through a control's Error event; -1234 marks a load that
// failed without an event, -1 a save in a format the wrapper does not save. The load wrapper
// clears it before each attempt, the save wrapper clears both before each attempt. Constant
// initialisation, declared here, lets every reader take the variable's address directly instead of
// through a call that would first look for an initialiser.
extern thread_local constinit std::int32_t lLastTXError;
// That failure's text, with every "TX" (exact case) written "ZQW".
extern thread_local std::string sLastTXError;

// Load result: the control's Load raised an error twice.
inline constexpr std::int32_t kLoadFailedWithoutEvent = -1234;
// Save result: the format is not one the wrapper saves in (2, 3, 7, 8 among them).
inline constexpr std::int32_t kSaveUnknownFormat = -1;

// Results of ConvertViaTextControl.
inline constexpr std::int32_t kConvertInputNotLoaded = -2;
// What a load that failed in the office (a time-out, a crash, LibreOffice's refusal) says before the
// failure's own text, which follows it directly: a phrase a reader understands, never a bare key.
inline constexpr const char* kLoadFailedPrefix = "Could not open the file: ";
inline constexpr std::int32_t kConvertOutputNotSaved = -3;

// Error event handler of the input control: stores the number and the text in lLastTXError and
// sLastTXError and keeps the control from showing a box.
void TXTextControl1_Error(int Number, const std::string& Description, bool& CancelDisplay);
// Error event handler of the output control. It stores the failure like the input control's: this
// control reports most failures only through the event, and a load or save that failed unseen
// would be taken for a success.
void TXTextControlOutput_Error(int Number, const std::string& Description, bool& CancelDisplay);

// ---- Unit texts (glnMeasurement: 1 inch, 2 centimetre) --------------------------------------

// A number as the user writes it: blanks around it, an optional sign, digits with at most one
// decimal separator of the user's locale. Nothing else (no exponent, no "inf", no grouping).
bool ReadUserNumber(std::string_view text, double& value);

// (twips + 0.0005) in inches or centimetres with two decimals, no thousands separator and the
// decimal separator of the user's locale ("1.00" for 1440 twips in inches); "" for another unit.
std::string TwipsToUnitText(float twips, std::int16_t glnMeasurement);

// The text read as a number in the user's locale (blanks around it allowed), in twips, rounded to
// the nearest whole twip with halves to even. 0 for an empty text, a text that is not a number, a
// result outside the 32-bit range, or another unit.
std::int32_t UnitTextToTwips(const std::string& text, std::int16_t glnMeasurement);

// ---- The main window's two controls and the wrappers over them ------------------------------

// Holds the input control TXTextControl1 (used for conversion) and the output control
// TXTextControlOutput (used by the append and the empty-line removal), with the Error handlers
// above installed, and what the wrappers read of the main window. One thread at a time; the
// wrappers ask host only for translations and for pending events to run.
class TextControlWrapper {
public:
    // settings must outlive the object: ConvertViaTextControl reads its document-formatting
    // overrides at each call.
    TextControlWrapper(foundation::Host& host, const foundation::MainSettings& settings,
                       platform::office::Office& office = platform::office::SharedOffice());
    TextControlWrapper(const TextControlWrapper&) = delete;
    TextControlWrapper& operator=(const TextControlWrapper&) = delete;

    // Separates a load's text from the file's path by two line feeds when set, else by two blanks.
    bool bCommandLineMode = false;
    // The main window's inner width: a control that failed is parked with its left edge here.
    std::int32_t ScaleWidth = 0;

    platform::textcontrol::TXTextControl& TXTextControl1() { return TXTextControl1_; }
    // The office both controls work in.
    platform::office::Office& Office() { return office_; }
    platform::textcontrol::TXTextControl& TXTextControlOutput() { return TXTextControlOutput_; }

    // Loads path into control as format (3 from offset 30). 0 when the document is in the control
    // (pending window events then run once). Otherwise the failure code with its text in errorText:
    // -1234 the control's Load raised an error twice; 321 the format does not fit the file, after
    // DOC (9) and RTF (5) were swapped once (format then holds the format last tried); another
    // Error event number with kLoadFailedPrefix and sLastTXError; a raised number after 100 further tries
    // 100 ms apart.
    std::int32_t LoadDocumentIntoTextControl(const std::string& path, std::int32_t& format,
                                             platform::textcontrol::TXTextControl& control, std::string& errorText);

    // Calls the control's Load, once more after a raised error (with the page enlarged after error
    // 20009 and the control parked at ScaleWidth and visible). True when a Load raised nothing; the
    // control's visibility is as before either way. refusal: the control's text when it refused
    // the file for its size (kFileTooLarge), else empty.
    bool LoadIntoTextControlWithRecovery(platform::textcontrol::TXTextControl& control, const std::string& path,
                                         std::int32_t offset, std::int32_t format, std::string& refusal);

    // Saves control's document as format at path: 1, 6, 10, 11 (the whole text), 4, 5, 9, 13, 12 (PDF,
    // with FontSettings 0) and 14 (PDF/A, with FontSettings 2). 0 when saved. Otherwise the failure
    // code, after one retry for a failure reported through the Error event and one for a raised
    // error, with its text in errorText: an event number (-1 for another format) with sLastTXError
    // when that mentions a certificate or a time, else "Plinthcore.FileSave: Error: ", the number
    // and sLastTXError as its cause ("Unknown File Type" for another format); a raised number with
    // "File Save Error [n]", the path and the description. The control's visibility and
    // FontSettings are as before.
    std::int32_t SaveDocumentFromTextControl(const std::string& path, std::int32_t format,
                                             platform::textcontrol::TXTextControl& control, std::string& errorText);

    // Loads item.sOriginalFile as item.lOriginalFileType into TXTextControl1, applies the
    // document-formatting overrides and refreshes the fields, and saves it as item.sTargetFile in
    // item.lTargetFileType. 0; -2 when the input was not loaded; -3 when the output was not saved.
    // The result goes to item.lErr and the load's or the save's text to item.sErr ("" for 0);
    // item.lOriginalFileType stays as it was after a DOC/RTF swap. The PDF settings' passwords
    // protect a PDF that is an output; a PDF rendered only to be rasterised into an image target
    // (pdfUse RasterisedOnly) is written without them, as the images are.
    enum class PdfUse { Output, RasterisedOnly };
    std::int32_t ConvertViaTextControl(jobs::clsConversionOptions& item, PdfUse pdfUse = PdfUse::Output);

private:
    void Park(platform::textcontrol::TXTextControl& control) const;

    foundation::Host& host_;
    const foundation::MainSettings& settings_;
    platform::office::Office& office_;
    platform::textcontrol::TXTextControl TXTextControl1_;
    platform::textcontrol::TXTextControl TXTextControlOutput_;
};

}  // namespace engine

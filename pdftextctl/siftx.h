#pragma once
// Siftx, the PDF-to-text control (libpagesift.so.1): converts a page range of a PDF into a text or
// HTML file through the text-extraction library, with 22 layout thresholds, and keeps its settings
// in two per-user INI files.
//
// Results: 0 success (or a blank InputFile, which calls nothing); -2, -5, -6, -7, -8 the PDF could
// not be opened (library status 1 to 5); -9 "Pagyx: Invalid arguments" (FirstPage below 0 or
// LastPage past the end; or, with the cause after it and before the PDF is opened, a path,
// password or page-break string that holds a NUL character, which would cut it short); -11
// "Pagyx: Failed to convert", then ": " and the cause where it is known (what the system said when
// the output could not be written, or the value refused: the output path, TargetFileType, the
// first page, a page that cannot be read). Every failure but a blank input also
// sets ErrorString and raises the OnError handler. A successful call leaves ErrorString alone.
// A PDF is open only inside one call: every OpenPDF is followed by exactly one ClosePDF.
//
// Settings files: the root settings file RootSettingsIni() lies at
// "<application data>/Brimwell, Inc/Pagyx/Pagyx.INI" and names the user settings file
// (StateFileUser, by default the root file itself), which holds [Properties] with 31 keys, the
// convert dialog's recent lists and its list position. Passwords are kept sealed for the user.
//
// Dispatch face: the control answers its interface _Siftx by identifier (pdftextctl/siftx_dispids.h)
// or by name, and raises OnError to a sink connected with Advise as well as to the handler set with
// SetOnError. PagesiftCreateDispatch below makes one for a host that binds by name.
//
// Threads: an instance, its handler and its dialogs belong to the thread that made it; the library
// settings and RootSettingsIni are kept per thread. Nothing here throws to the host except what the
// host's own OnError handler or event sink throws.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdftextctl/siftx_dispids.h"
#include "pdftextctl/siftx_thresholds.h"
#include "platform/dispatch/dispatchable.h"

namespace pdftextctl {

inline constexpr const char* kSiftxProgId = "Pagesift.Siftx";

class TextLibrary;
namespace detail {
class SiftxDispatchFace;
}

class Siftx final : public platform::dispatch::Dispatchable {
public:
    // OnError(lErr, sErr). For the open failures and -11, lErr is the variable the method returns and
    // sErr is ErrorString itself, so a handler that changes them changes the result and ErrorString;
    // for -9 sErr is a copy of the text (only lErr reaches the result).
    using ErrorHandler = std::function<void(long& lErr, std::string& sErr)>;

    // A control created new: RootSettingsIni and StateFileUser become the root settings path, every
    // other field its initial value (strings " ", PageBreakString "", pages 0/0, TargetFileType 1,
    // IgnoreProtect true), the thresholds their defaults. Reads no settings file.
    Siftx();
    // The control ends: writes the pointer and all settings (SaveStateFilePointer, SaveSettingsUser),
    // ignoring failures.
    ~Siftx() override;
    Siftx(const Siftx&) = delete;
    Siftx& operator=(const Siftx&) = delete;

    // ---- Host life cycle ----
    // The host loads a saved control: LoadStateFilePointer, then ReadSettingsFromStateFile.
    void ReadProperties();
    // The host saves the control: SaveStateFilePointer, then SaveSettingsUser; results ignored.
    void WriteProperties();

    // ---- Methods ----
    // Sets the 22 thresholds to their defaults; nothing else changes.
    void RestoreDefaultTextSettings();
    // Show the convert dialog or the advanced settings dialog modally on this control. They need a
    // QApplication whose thread (the GUI thread) is the calling one; called without one, from
    // another thread, or in a build without the dialogs, nothing is shown.
    void ShowConvertPDFDialog();
    void ShowConvertPDFAdvancedDialog();
    // Opens InputFile, sends the thresholds (in the library's order) and PageBreakString whatever the
    // open gave, converts FirstPage..LastPage (0 and 0: the whole document) as TargetFileType (1 text,
    // 2 HTML; any other type fails with -11 without converting) into OutputFile, closes. A blank
    // OutputFile, or one that is InputFile itself, fails with -11 without converting.
    long ConvertPDFToFile();
    // The page count of InputFile (no thresholds sent), 0 for a blank InputFile, or an open failure.
    long GetNumberOfPages();
    // Writes the pointer into the root settings file; when that fails returns false and writes
    // nothing else; otherwise WriteSettingsToStateFile.
    bool SaveSettingsUser();
    // ReadSettingsFromStateFile.
    bool LoadSettingsUser();

    // ---- Settings files ----
    // "msStateFileUser" = StateFileUser into [Properties] of the root settings file; true when written.
    bool SaveStateFilePointer();
    // RootSettingsIni from the settings location; StateFileUser from its "msStateFileUser", or the
    // root settings file when that names no existing file.
    void LoadStateFilePointer();
    // The 31 keys into [Properties] of StateFileUser, in their order; true when every key was written
    // (a value with CR or LF, which an INI line cannot hold, is not, and makes the result false).
    // Numbers are written shortest-exact (at most 15 significant digits) with the user's decimal
    // separator; passwords sealed.
    bool WriteSettingsToStateFile();
    // Reads the 31 keys (a missing key gives its default, a threshold or page value that is no number
    // gives its default); true when any value read was non-empty. When every value is empty the
    // thresholds become their defaults and the result is false. A sealed password that cannot be
    // opened reads as " ".
    bool ReadSettingsFromStateFile();
    // A number written under either decimal separator, read with the user's: the other separator is
    // replaced by the user's first; a text that is then no number gives 0.
    static double StringToDoubleForLocale(std::string_view text);
    // The same, telling a text that is no number apart: false, value untouched.
    static bool ParseNumberForLocale(std::string_view text, double& value);
    // A Double as the settings files write it: shortest text that reads back exactly (up to 15
    // significant digits), the user's decimal separator, no thousands separators.
    static std::string DoubleToStringForLocale(double value);
    // The root settings file of this thread ("" until a control was created or loaded here).
    static std::string RootSettingsIni();

    // ---- Properties ----
    const std::string& StateFileUser() const { return stateFileUser_; }
    void SetStateFileUser(std::string value) { stateFileUser_ = std::move(value); }
    const std::string& PageBreakString() const { return pageBreakString_; }
    // Stores the text and hands it to the library at once.
    void SetPageBreakString(const std::string& sPageBreakString);
    const std::string& InputFile() const { return inputFile_; }
    void SetInputFile(std::string value) { inputFile_ = std::move(value); }
    const std::string& OutputFile() const { return outputFile_; }
    void SetOutputFile(std::string value) { outputFile_ = std::move(value); }
    // "True" or "False".
    std::string IgnoreProtect() const { return ignoreProtect_ ? "True" : "False"; }
    // "True" or "False" in any case, or a number (0 false); blanks around allowed. Any other text is
    // a type mismatch: returns false and leaves the value unchanged.
    bool SetIgnoreProtect(std::string_view value);
    bool IgnoreProtectFlag() const { return ignoreProtect_; }
    const std::string& PasswordUser() const { return passwordUser_; }
    void SetPasswordUser(std::string value) { passwordUser_ = std::move(value); }
    const std::string& PasswordOwner() const { return passwordOwner_; }
    void SetPasswordOwner(std::string value) { passwordOwner_ = std::move(value); }
    long FirstPage() const { return firstPage_; }
    void SetFirstPage(long value) { firstPage_ = value; }
    long LastPage() const { return lastPage_; }
    void SetLastPage(long value) { lastPage_ = value; }
    const std::string& ErrorString() const { return errorString_; }
    void SetErrorString(std::string value) { errorString_ = std::move(value); }
    long TargetFileType() const { return targetFileType_; }
    void SetTargetFileType(long value) { targetFileType_ = value; }
    bool LogFileEnable() const { return logFileEnable_; }
    // Stores the flag and sets the library's quiet flag to 0, whatever the flag.
    void SetLogFileEnable(bool bLogOn);
    // The thresholds: no range check, but only a value the settings file can keep and read back (no
    // NaN, infinity or number whose written text reads back as none); false for any other, which
    // leaves the threshold as it was. A which outside the enumeration (a cast number such as
    // Threshold(22) or Threshold(-1)) names no threshold: the setter returns false and changes
    // nothing, the getter returns 0.
    double GetThreshold(Threshold which) const {
        const auto index = static_cast<std::size_t>(which);
        return index < thresholds_.size() ? thresholds_[index] : 0.0;
    }
    bool SetThreshold(Threshold which, double value);
    static bool IsStorableThreshold(double value);
    // The threshold whose property name is name (exact spelling); false when there is none.
    static bool ThresholdNamed(std::string_view name, Threshold& which);

    // The handler raised for every failure the two converting methods return; empty for none.
    void SetOnError(ErrorHandler handler) { onError_ = std::move(handler); }

    // ---- The dispatch face: every member of _Siftx by its identifier or name ----
    // Methods and gets return the member's value (Long, Boolean, String or Double; Empty for the
    // methods without a result). No member takes arguments: a method or get given any, or a put given
    // more than its value, fails with kDispBadParamCount. A put converts its value as automation
    // converts (numbers in texts written with a point, any locale); IgnoreProtect's put fails with
    // kDispTypeMismatch on a text that is no Boolean, and a value that does not convert fails the
    // same way, a text holding a NUL character too. A threshold takes only what the settings file
    // can keep and read back: a text under either decimal separator, and no NaN, infinity or value
    // whose written text reads back as none (kDispOverflow).
    std::optional<platform::dispatch::DispId> GetIdOfName(std::string_view name) const override;
    platform::dispatch::InvokeResult Invoke(platform::dispatch::DispId id, platform::dispatch::InvokeKind kind,
                                            std::vector<platform::dispatch::Variant>& args) override;
    using platform::dispatch::Dispatchable::Invoke;
    // OnError reaches the sink as a Method call dispid::OnError with args {lErr (Long), sErr
    // (String)}, after the SetOnError handler. Both are by reference: what the sink leaves in them is
    // read back, under the same rule as for the handler, as far as it is still there: a sink may keep
    // or clear the arguments (queue the event for later), and an argument it took away, or left as
    // another type, leaves the code or the text as they were. Always true.
    bool Advise(platform::dispatch::Dispatchable* sink) override;

private:
    std::shared_ptr<TextLibrary> library_;
    ErrorHandler onError_;
    platform::dispatch::Dispatchable* eventSink_ = nullptr;
    std::unique_ptr<detail::SiftxDispatchFace> face_;
    std::string stateFileUser_;
    std::string pageBreakString_;
    std::string inputFile_ = " ";
    std::string outputFile_ = " ";
    bool ignoreProtect_ = true;
    std::string passwordUser_ = " ";
    std::string passwordOwner_ = " ";
    long firstPage_ = 0;
    long lastPage_ = 0;
    std::string errorString_ = " ";
    long targetFileType_ = 1;
    bool logFileEnable_ = false;
    std::array<double, kThresholdCount> thresholds_{};
};

}  // namespace pdftextctl

// The dispatch entry, for hosts that bind late: a new control (created new, as Siftx() makes it)
// when progId is "Pagesift.Siftx" (any letter case), else null. The caller owns the object and
// deletes it through the Dispatchable pointer; PagesiftCreateObject below does that for C++ callers.
extern "C" platform::dispatch::Dispatchable* PagesiftCreateDispatch(const char* progId);

namespace pdftextctl {
inline std::unique_ptr<platform::dispatch::Dispatchable> PagesiftCreateObject(const char* progId) {
    return std::unique_ptr<platform::dispatch::Dispatchable>(PagesiftCreateDispatch(progId));
}
}  // namespace pdftextctl

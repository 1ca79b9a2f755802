#pragma once
// Quillfast2: the Word control (libquillfast2.so.1, programmatic identifier
// "Quillfast2.Quillfast2Ctrl"). It converts documents the way Microsoft Word's automation does, over
// a LibreOffice process of its own that implements Word's object model version 16.0: it opens a
// document with its passwords and saves it in one of Word's save formats or exports it as PDF, tells
// whether that "Word" can run, which version and build it is and whether it can write PDF, and
// forwards three text-file operations and a UTF-16 test to the Tabulane library.
//
// Results and failures: every member reports failure through its result (a negative Long, False, 0)
// with the text in ErrorString, and most also through the OnError callback (lErr, sErr) and the
// event sink connected with Advise, which run inside the failing call before it returns. Nothing leaves the control as
// an exception. OpenWordSaveAs and TestSaveAsPDF empty ErrorString as they begin: after a call that
// succeeded it holds no failure of an earlier one.
//   0  success
//  -1  TestSaveAsPDF: the save reported no failure, yet no PDF was written
//  -2  OpenWordSaveAs: the source file does not exist ("Source file does not exist " CR CR path; an
//      empty source too), or what is there is no file ("Source file is a folder, not a file " or
//      "Source file is not a regular file (a device, a FIFO or a socket) ", CR CR path)
//  -3  Word cannot be started: "Unable to create Word Application. Is it installed?" where no office
//      is installed, else "Unable to create Word Application: " and the cause (an office that ended
//      while it started, no free profile slot)
//  -4  Word cannot be ended ("Unable to destroy Word application. Is it installed?")
//  -8  OpenWordSaveAs: the source is white space alone (checked before its existence), the target is
//      empty or white space alone ("Source or Target file path is empty"), or either holds a NUL
//      character, which would cut the name short
// -10  any other failure: the office's description of it, or "Unable to open file. Could be a
//      password or network access issue" when the office could not open the document. An office
//      that crashed or hung past the time-out is -10 too ("Unable to open file: " and what happened
//      when that was during the open); the next call starts a fresh one. A password that holds a NUL
//      character, or is not UTF-8 text, is -10 before Word starts: passwords are Unicode text, and
//      bytes of another character set (a host's ANSI code page) would open or protect the document
//      with another password than the one meant.
// -9 and -11 belong to Word versions and add-ins this engine never reports; callers may still meet
// them from the main program's tables.
//
// "Word" is one LibreOffice process per control, with its own profile (never the word-processing
// control's, never the user's). It runs for the length of one call, or between calls while
// OptimizeForSpeed is True, for kCallsPerHeldWord calls at most: the next one starts a fresh Word
// (and counts in WordStarts). An office that ended from outside is replaced at the next call. An office
// sees the folder of the documents it loads and no other (its sandbox): a call on a document in
// another folder than the last ends the held office and starts one for that folder, so a host that
// keeps Word between calls converts fastest when it takes one folder's documents together.
// Passwords reach the office only in its load and store arguments over a private pipe: never a
// command line, the environment, ErrorString or a log.
//
// Threads: one control serves one thread at a time; it has no locks.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/dispatchable.h"
#include "wordctl/quillfast2_dispids.h"

#define QUILLFAST2_API __attribute__((visibility("default")))

namespace wordctl {

inline constexpr const char* kQuillfast2ProgId = "Quillfast2.Quillfast2Ctrl";
// About a hundred years: the longest time-out the clock can add to the present without overflowing.
inline constexpr std::chrono::hours kLongestOfficeCallTimeout{24 * 365 * 100};
// The calls a Word held between calls (OptimizeForSpeed) serves before it is ended and the next call
// starts a fresh one: the office keeps a little of every document it loaded (a few hundred
// kilobytes for a page with pictures), so a host that runs for days would otherwise see it grow
// without end.
inline constexpr int kCallsPerHeldWord = 100;

class QUILLFAST2_API Quillfast2Ctrl final : public platform::dispatch::Dispatchable {
public:
    // The container's persisted properties: "msStateFile" and "bUseStateFile".
    struct PropertyBag {
        std::string msStateFile;
        bool bUseStateFile = false;
    };

    // A control placed new: the default properties (StateFile the control's settings INI,
    // UseStateFile True, ErrorString " ", everything else empty or False).
    Quillfast2Ctrl();
    // A control loaded from its container's persisted properties. With bUseStateFile True every
    // other property starts empty or False (ErrorString ""); with False the defaults replace the
    // loaded StateFile, as for a control placed new.
    explicit Quillfast2Ctrl(const PropertyBag& persisted);
    // Ends a Word still held: no office process outlives its control.
    ~Quillfast2Ctrl() override;
    Quillfast2Ctrl(const Quillfast2Ctrl&) = delete;
    Quillfast2Ctrl& operator=(const Quillfast2Ctrl&) = delete;

    // What the container persists.
    PropertyBag SaveProperties();

    // The event OnError(lErr, sErr): runs inside the failing call with the code and ErrorString.
    // A handler's exception is swallowed.
    using OnErrorHandler = std::function<void(std::int32_t& lErr, std::string& sErr)>;
    void SetOnError(OnErrorHandler handler);

    // The longest one round trip with the office may take; 120 s unless set. A member call makes
    // several (the open, the save, the read-back of a protected file, the close), and each has the
    // whole time-out: one that takes longer ends the call in -10 and the office is killed. The
    // office's start is not a round trip: it has its own bound of 120 s whatever this is, so a very
    // short time-out still lets Word start and fails the first round trip. A kept Word that stopped
    // answering costs one time-out and is replaced within the call. So a whole call may take a few
    // time-outs and a start; a host that needs a bound on the call itself keeps its own clock. A
    // time-out beyond kLongestOfficeCallTimeout is taken as that, one below zero as zero.
    void SetOfficeCallTimeout(std::chrono::milliseconds timeout);

    // ---- Properties: a put stores, a get returns what was stored (except where noted) ----
    // Entries of the files-just-created list; OpenWordSaveAs empties it and nothing fills it.
    std::int32_t FilesJustCreatedCount() const;
    // Entry lIndex (from 1). An index outside the list returns "" with ErrorString set; through
    // Invoke it fails with kDispBadIndex.
    std::string FilesJustCreated(std::int32_t lIndex);
    bool Verbose() const;
    void SetVerbose(bool value);
    std::string StateFile() const;
    void SetStateFile(const std::string& value);
    bool UseStateFile() const;
    void SetUseStateFile(bool value);
    std::string ErrorString() const;
    void SetErrorString(const std::string& value);
    bool OptimizeForSpeed() const;
    // True starts Word and keeps it between calls; the property reads True only when that start
    // worked (no error is reported otherwise). False ends a held Word at once.
    void SetOptimizeForSpeed(bool value);
    // 16 once the office has answered; 0 with -3 through OnError when it cannot start (then the
    // next read tries again). The first successful read is kept for the control's life.
    double WordVersion();
    // The last number of the build text "16.0.<office version>"; same frame as WordVersion.
    std::int32_t WordBuild();
    // The open password OpenWordSaveAs gives a saved DOC (0) or ODT (23). Text, RTF, HTML and PDF
    // hold none and ignore it; the DOCX formats (12, 13, 16, 24) fail with -10 while it is set, since
    // this engine cannot encrypt them and an unprotected file must not pass for a protected one. For
    // the same reason a DOC fails with -10 and a text naming the limit when the password is longer
    // than the 15 characters the format keeps, and every protected file is read back before it
    // replaces the target: one that opens without the password, or not with it, fails with -10.
    std::string OutputFile_PassWord() const;
    void SetOutputFile_PassWord(const std::string& value);
    // Kept and returned; the office has no write password for the formats it saves.
    std::string OutputFile_PassWord_TW() const;
    void SetOutputFile_PassWord_TW(const std::string& value);
    // After an OpenWordSaveAs with no open password this reads "%&claptrap!*".
    std::string InputFile_PassWord() const;
    void SetInputFile_PassWord(const std::string& value);
    // The write passwords and the template passwords are kept and returned: a document opened
    // read-only needs no write password, and the office keeps no template passwords.
    std::string InputFile_PassWord_TW() const;
    void SetInputFile_PassWord_TW(const std::string& value);
    std::string InputFileTemplate_PassWord() const;
    void SetInputFileTemplate_PassWord(const std::string& value);
    std::string InputFileTemplate_PassWord_TW() const;
    void SetInputFileTemplate_PassWord_TW(const std::string& value);
    std::string ConvertSpecificPages() const;
    void SetConvertSpecificPages(const std::string& value);

    // ---- Methods ----
    // Opens sSourceFile read-only in Word and writes it to sTargetFile in the save format
    // lTargetType (17 PDF; 0 DOC; 6 RTF; 2, 3, 4, 5, 7 text; 8, 10 HTML; 12, 13, 16, 24 DOCX; 23 ODT;
    // any other number is -10 naming it). Results 0, -2, -3, -4, -8, -10. The target is replaced
    // only by a complete file: after a failure an existing target is left as it was. A target that
    // is the source itself (the same file, by any name) is replaced too: the converted file is saved
    // beside it, the document closed, and the new file renamed over the source, so the source's own
    // content is gone (a DOCX converted to PDF onto its own name holds PDF). OnError runs
    // once for -2, -3, -4 and -8, and with -10 for a failure after Word started: one event per
    // failing call. Word is asked for its version only for a web address.
    std::int32_t OpenWordSaveAs(const std::string& sSourceFile, const std::string& sTargetFile,
                                std::int32_t lTargetType);
    // True when the document does not open with a dummy password: a password-protected document
    // (ErrorString unchanged), or any other failure to open it, a missing file included (ErrorString
    // then holds the error number, ":" and the description). False when it opens, and when Word
    // cannot start (-3 through OnError).
    bool WordDocIsPasswordProtected(const std::string& sSourceFile);
    // True when "Word" can be started (a separate probe process). True is kept for the control's
    // life, and so is False where no office is installed at all; a start that failed for a passing
    // cause (the office killed while it started, every profile slot taken) is tried again at the
    // next call that needs Word.
    bool WordIsInstalled();
    // Saves an empty document as PDF to a private temporary name and removes it: 0 when that
    // worked, -1 when no PDF appeared, -3, -4, or -10 with the failure's description (no OnError
    // for -4 and -10).
    std::int32_t TestSaveAsPDF();
    // Always False: the office never shows a window.
    bool HideWordIfVisible();
    // True when Word's version is 15 or more and sInputFile is a web address ("http://" or
    // "https://", any letter case): OpenWordSaveAs then leaves the fetching to the office.
    bool bLoadingFromSkyDrive(const std::string& sInputFile);
    // Nothing is kept in the state file: both do nothing.
    void StateFileSave();
    void StateFileLoad();

    // Forwarders to libtabulane.so.1, loaded at the first call: its result unchanged. Their names
    // are checked first as OpenWordSaveAs checks its target: one that is empty, white space alone or
    // holds a NUL is refused with -8 (IsFileUnicode False) and OpenWordSaveAs's text in ErrorString,
    // and the library is not called. When the library or the export cannot be found they return
    // -10 (IsFileUnicode False) with the reason in ErrorString. No OnError is raised.
    bool IsFileUnicode(const std::string& sFileToTest);
    std::int32_t ConcatenateTwoTextFiles(const std::string& sSourceFile, const std::string& sTargetFile);
    std::int32_t ConcatenateTwoTextFilesEx(const std::string& sSourceFile, const std::string& sTargetFile,
                                           std::int32_t lAddPageBreak, std::int32_t lPlaceFilePath);
    std::int32_t DeleteEmptyLinesFromTextFile(const std::string& sSourceFile, const std::string& sTargetFile);

    // For the host's diagnostics: the process id of the held office program itself (soffice.bin,
    // not its sandbox's launcher; 0 when none runs), and how many office processes this control
    // has brought up, installation probes and offices killed while they started included. The
    // office a held Word starts afresh for another document folder (see above) is the same Word to
    // this count.
    pid_t WordProcessId() const;
    int WordStarts() const;

    // ---- The dispatch face: every member above by its dispatch identifier or name ----
    // Each member takes exactly its own arguments: a property get none, a put its value alone, a
    // method those it names. A call given any other number fails with kDispBadParamCount.
    std::optional<platform::dispatch::DispId> GetIdOfName(std::string_view name) const override;
    platform::dispatch::InvokeResult Invoke(platform::dispatch::DispId id, platform::dispatch::InvokeKind kind,
                                            std::vector<platform::dispatch::Variant>& args) override;
    using platform::dispatch::Dispatchable::Invoke;
    // OnError also reaches the sink as a Method call dispid::OnError with args {lErr (Long), sErr
    // (String)}, after the SetOnError handler, inside the failing call. The arguments are the sink's
    // own: it may change, keep or clear them, and the call goes on with its own code and ErrorString
    // as the handler's does. An exception from the sink is swallowed. Always true.
    bool Advise(platform::dispatch::Dispatchable* sink) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The main program's hidden instance Quillfast1, as its main window creates it: loaded with a state
// file in the system folder and state-file use on, so ErrorString starts empty.
inline std::unique_ptr<Quillfast2Ctrl> CreateQuillfast1() {
    return std::make_unique<Quillfast2Ctrl>(Quillfast2Ctrl::PropertyBag{"/etc/Quillset.INI", true});
}

}  // namespace wordctl

// The dispatch entry, for hosts that bind late: a new control when progId is
// "Quillfast2.Quillfast2Ctrl" (any letter case), else null. The caller owns the object and deletes
// it through the Dispatchable pointer; Quillfast2CreateObject below does that for C++ callers.
extern "C" QUILLFAST2_API platform::dispatch::Dispatchable* Quillfast2CreateDispatch(const char* progId);

namespace wordctl {
inline std::unique_ptr<platform::dispatch::Dispatchable> Quillfast2CreateObject(const char* progId) {
    return std::unique_ptr<platform::dispatch::Dispatchable>(Quillfast2CreateDispatch(progId));
}
}  // namespace wordctl

#pragma once
// One document at a time in an office process of its own: the office side of the Word control.
// It loads a document hidden and read-only (macros never run, links are not updated, every
// question the office asks is answered "abort"), makes a new text document, stores the document
// through a named export filter and closes it. What the results mean to a caller (error numbers,
// texts, which formats exist) is the caller's business; this layer says what the office did.
//
// Every call runs under the office's time-out (office.h): a hang or a death of the process fails
// that call with the office's number and text, the process is killed, and the document goes with
// it (DocumentLost). A web page is read from a private copy whose references reach nothing outside
// its own folder, as the text-document reader of the office, so it fetches nothing from the
// network and pulls no other file into what it exports. Passwords travel only in the load and
// store arguments over the office's private pipe, as Unicode text: a password that is not UTF-8
// would reach the office as another one (its stray bytes replaced), so Load and StoreTo refuse it
// (kOfficeFailed, kPasswordNotUtf8) before the office sees it. No call throws.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/office/office.h"

namespace platform::office {

// What a call on a document says once the office process the document lived in has ended.
inline constexpr const char* kDocumentLost = "The document was lost when the office process ended";

// What a load is asked to do.
struct DocumentLoad {
    // A local path, or a web address the office fetches itself (web true).
    std::string source;
    bool web = false;
    // An HTML page: read from a confined private copy (local pages) as a text document.
    bool webPage = false;
    // When set, asked for the name of the import filter the office read the document with: True
    // closes the document again (filterRefused), as when the name promised a structured document
    // and only a plain-text filter would read it. Runs during the load; must not call the office.
    std::function<bool(const std::string& filterName)> refuseFilter;
    // The open password; none when empty.
    std::string password;
    // The character set the office reads the document in when its detection takes it for plain
    // text; the text filter's own guess when empty.
    std::string textCharset;
};

// The text of a password refused for not being UTF-8.
inline constexpr const char* kPasswordNotUtf8 =
    "a password is not UTF-8 text: the office would take it for another password";

// What a load came to. With code 0 and none of the flags set, the document is open.
struct DocumentLoadResult {
    int code = 0;                // 0, or an OfficeErrorNumber with its text in errorText
    std::string errorText;       //
    bool opened = false;         // a text document is open
    int openError = 0;           // the document could not be opened: OpenTracedFile's errno value
    bool copyFailed = false;     // the private copy for the office could not be made
    std::uint64_t tooLarge = 0;  // the web page's size, past kLargestDocumentInMemory: not read
    bool passwordAsked = false;  // the office wanted a (different) password
    bool filterRefused = false;  // refuseFilter refused the filter that read it
    bool notText = false;        // the office opened it, but not as a text document
    std::string refusal;         // LibreOffice's own message when it refused the file
};

// How the document is written: the export filter, its options ("" none), the password ("" none;
// only for a filter that protects with one), and whether it is the text documents' PDF export (a
// document the office opened as a web page exports PDF through the web documents' filter).
struct DocumentStore {
    std::string filterName;
    std::string filterOptions;
    std::string password;
    bool pdf = false;
};

class OfficeDocument {
public:
    // settings: as for Office (the profile folder apart from other offices').
    explicit OfficeDocument(OfficeSettings settings);
    // Closes the document and ends the process.
    ~OfficeDocument();
    OfficeDocument(const OfficeDocument&) = delete;
    OfficeDocument& operator=(const OfficeDocument&) = delete;

    // Starts the office and connects. False with a text otherwise.
    bool Start(std::string& errorText);
    // The office still runs and answers.
    bool Alive();
    // Closes the document without saving and ends the process.
    void Stop();

    // The office's own version ("7.4.7.2"); 0, or an OfficeErrorNumber with its text.
    int ProductVersion(std::string& version, std::string& errorText);

    // Closes the open document without saving (failures ignored) and forgets one lost before.
    void Forget();
    // Loads the document, closing one open before.
    DocumentLoadResult Load(const DocumentLoad& load);
    // Opens a new empty text document, closing one open before; 0 or an OfficeErrorNumber.
    int NewTextDocument(std::string& errorText);
    // Stops recording changes in the open document; failures are ignored.
    void StopRecordingChanges();
    // Writes the open document to path (overwritten); 0 or an OfficeErrorNumber. A store with a
    // password is read back before it is moved to path: a file that opens without the password, or
    // not with it, fails with kOfficeFailed and nothing is written to path.
    int StoreTo(const std::string& path, const DocumentStore& store, std::string& errorText);
    // Closes the open document without saving; 0 or an OfficeErrorNumber. The document is gone
    // either way.
    int Close(std::string& errorText);

    bool HasDocument() const;
    // True when the document went with an office that ended or hung since the last load; its text
    // says so, with the failure of the call that noticed it.
    bool DocumentLost() const;
    std::string LostText() const;

    void SetCallTimeout(std::chrono::milliseconds timeout);
    // The office program the document lives in (Office::OfficeProcessId), 0 when none answers.
    pid_t ProcessId() const;
    // Office::Launches of its office.
    int Launches() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::office

#pragma once
// The "Word instance" behind the control: one LibreOffice process of the control's own, in a
// profile pool apart from the word-processing control's (and never the user's profile), with the one
// document Word would call ActiveDocument. Internal to the control; the office side (UNO) is the
// office layer's OfficeDocument, and what its results mean to Word is decided here.
//
// Every call into the office runs under the office layer's time-out: a hang or a death of the
// process fails that call with the office layer's number and text, the process is killed, and
// Alive answers False from then on. Passwords travel only in the load and store arguments over
// the office's private pipe. No call throws.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace wordctl::detail {

// A failure as Word reports one: its number (0: none) and its description.
struct WordError {
    std::int32_t number = 0;
    std::string description;
    // The file layer refused the document (fileio::IsRefusal): description says why, and no
    // password or network is to blame.
    bool refused = false;
    explicit operator bool() const { return number != 0; }
};

// Where the Word instances keep their profiles: "word-profile" beside the word-processing
// control's office profiles.
std::filesystem::path WordProfileFolder();

class WordApp {
public:
    explicit WordApp(std::chrono::milliseconds callTimeout);
    // Drops the document and ends the process.
    ~WordApp();
    WordApp(const WordApp&) = delete;
    WordApp& operator=(const WordApp&) = delete;

    // Starts the office and connects ("Word.Application" is created). False with a text otherwise.
    bool Create(std::string& errorText);
    // The office still runs and answers (Word's Version can be read).
    bool Alive();
    // Closes the document without saving and ends the process (Quit with SaveChanges False).
    void Quit();

    // "16.0." followed by the office's own version, such as "16.0.7.4.7.2".
    std::string BuildText(WordError& error);

    // Documents.Open: the document read-only and hidden, macros never run, links not updated;
    // password is its open password (none when empty). A web address is fetched by the office;
    // anything else is a local file. A document open before is closed first.
    WordError Open(const std::string& source, const std::string& password);
    // Documents.Add: a new empty text document.
    WordError Add();
    // ActiveDocument.TrackRevisions := False; failures are ignored.
    void StopTrackingRevisions();
    // Writes the document to path in a Word save format, protected by password where the format
    // allows one. path is written in place: the caller chooses a private name.
    WordError SaveAs(const std::string& path, std::int32_t wordFormat, const std::string& password);
    // ActiveDocument.Close with SaveChanges False.
    WordError Close();

    void SetCallTimeout(std::chrono::milliseconds timeout);
    pid_t ProcessId() const;
    // Whether an office process was launched for it, also one that ended before it answered.
    bool Launched() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wordctl::detail

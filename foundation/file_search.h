#pragma once
// Listing the files of a folder (optionally its sub-folders) whose names match a mask.
// No call throws: every failure ends in LastErrorNumber, LastErrorDescription and the return value.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// One found file.
struct CFile {
    std::string Filename;       // the searched folder (with its trailing "/") followed by the file name
    std::int64_t FileSize = 0;  // size in bytes (64-bit, so files of 2 GB and more are right)
};

// Error numbers of the search itself; failures to list a folder carry Windows system error numbers
// (3 "Path Not Found.", 5 "Access Denied.", ...).
inline constexpr std::int32_t kFileSearchNoMask = -2147220991;
inline constexpr std::int32_t kFileSearchNoFolder = -2147220990;
inline constexpr std::int32_t kFileSearchTooShort = -2147220989;

// The program's own text of a Windows error number the users meet most (3 "Path Not Found.", 5
// "Access Denied.", ...): LastErrorDescription holds it in English, for its shower to translate.
// "" for a number the system's text describes.
std::string_view OwnErrorText(std::int32_t windowsNumber) noexcept;

// One search and its results. Run BuildFileList or BuildFileList1, then read the properties; a new run
// on the same object starts from zero.
class CFileSearch {
public:
    // spath is a folder and a mask in one text ("/home/ann/in/*.docx"; "\" counts as "/"; a leading drive
    // letter and colon stand for the root "/"). Returns 0 on success, else the error number:
    // kFileSearchTooShort below 3 characters, kFileSearchNoMask when the mask is blank, kFileSearchNoFolder
    // when there is no folder part, or the system error of a folder that could not be listed.
    std::int32_t BuildFileList(const std::string& spath, bool bSearchSubfolders, bool bContinueOnError) noexcept;

    // spath is the folder alone, sFileMask the mask (case-insensitive, "*" and "?", ";"-separated list).
    // bExclude collects the files that do not match. Sub-folders whose names begin with "." are never
    // entered; folder links are entered, except one that leads back into a folder already being searched.
    // Only regular files (or links to them) are looked at. Without bContinueOnError no folder is opened
    // after the first error; the folders already open still finish their listing. With it the search
    // goes on and each later error overwrites the earlier. Returns LastErrorNumber.
    std::int32_t BuildFileList1(const std::string& spath, const std::string& sFileMask, bool bSearchSubfolders,
                                bool bExclude, bool bContinueOnError) noexcept;

    std::int32_t TotalSearched() const noexcept { return totalSearched_; }  // files (not folders) looked at
    std::int32_t TotalFound() const noexcept { return static_cast<std::int32_t>(files_.size()); }
    float ElapsedTime() const noexcept { return elapsedTime_; }                 // seconds, rounded to two decimals
    const std::vector<CFile>& Files() const noexcept { return files_; }         // the matches, in the order found
    std::int32_t LastErrorNumber() const noexcept { return lastErrorNumber_; }  // 0 when none
    const std::string& LastErrorDescription() const noexcept { return lastErrorDescription_; }  // "" when none
    // Whether LastErrorDescription is one of the search's own texts, in English for its shower to
    // translate (OwnErrorText's, the search's refusals of a folder swapped or reached through
    // another user's link, the texts of a path it cannot read), rather than the system's.
    bool LastErrorIsOwnText() const noexcept { return lastErrorOwnText_; }
    // The folder whose listing the last error cut off (a sub-folder, or the start folder failing
    // after its listing began), without a trailing "/"; "" when the search failed opening its start
    // folder or before it.
    const std::string& LastErrorFolder() const noexcept { return lastErrorFolder_; }
    // A line for each sub-folder the search could not list, or not to its end (no access, no
    // descriptor left, gone since its parent was listed): "Skipped: ...: <folder>: <cause>",
    // translated. Its files (and its sub-folders') are missing from Files.
    const std::vector<std::string>& Unlisted() const noexcept { return unlisted_; }
    // A line for each entry left out as one another user may have put in place: below a folder
    // others may fill (another user's, or one others may write to, such as /tmp), a link that is
    // not ours or root's (for a folder link, any such link on its way), a regular file with more
    // than one name, or a sub-folder or file swapped for a link (or another folder) between the
    // listing of its folder and its opening. Each folder is listed through the descriptor of the
    // folder checked (the start folder as its walk from "/" found it: one swapped in between fails
    // the search with Access Denied), and each file found is recorded with that folder for the
    // opens that follow (fileio's RecordListedFile): what they open is the file listed, in the
    // folder listed, or nothing.
    const std::vector<std::string>& Skipped() const noexcept { return skipped_; }

private:
    void Reset() noexcept;
    void SetError(std::int32_t number, std::string description, const std::string& folder = "") noexcept;
    void SetSystemError(int errnoValue, const std::string& folder = "") noexcept;
    void FolderFailed(int errnoValue, const std::string& folder);
    void Search();
    void Skip(const char* why, const std::string& path);

    std::string folder_;
    std::string mask_;
    bool searchSubfolders_ = false;
    int matchValue_ = 1;
    bool continueOnError_ = false;

    std::int32_t totalSearched_ = 0;
    float elapsedTime_ = 0.0f;
    std::vector<CFile> files_;
    std::vector<std::string> skipped_;
    std::vector<std::string> unlisted_;
    std::int32_t lastErrorNumber_ = 0;
    std::string lastErrorDescription_;
    bool lastErrorOwnText_ = false;
    std::string lastErrorFolder_;
};

// For tests that play another user: runs whenever the search has checked a folder (the start
// folder traced from "/", a sub-folder found in its parent's listing) and is about to open it, with
// its path (ending in "/"). What that path names may change at this moment; the search lists the
// folder it checked, or none. An empty function removes it.
void SetBeforeOpeningFolder(std::function<void(const std::string& folder)> hook);

}  // namespace foundation

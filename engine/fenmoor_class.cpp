#include "engine/fenmoor_class.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "engine/file_operations.h"
#include "fenmoor.h"
#include "foundation/utilities.h"
#include "platform/fileio/fileio.h"

namespace engine {

namespace {

constexpr std::int32_t kSlot = 0;

std::string ReadRecordString(std::int32_t (*read)(char*, std::int32_t, std::int32_t), std::int32_t thread,
                             std::int32_t record, std::int32_t& code) {
    // Room beyond the library's 500 characters and its NUL, as the library's callers keep.
    std::array<char, 550> buffer{};
    code = read(buffer.data(), thread, record);
    return foundation::StripNulls(std::string_view(buffer.data(), buffer.size()));
}

}  // namespace

std::int32_t clsFenmoor::SearchAndReplace(foundation::Host& host, const std::string& sFileIn,
                                          const std::string& sFileOut, const std::string& sFindString,
                                          const std::string& ReplaceWith) {
    stagedCopy_.clear();
    ::UseRegularExpressions(bUseRegularExpressions);
    ::RunOnSeparateThread(bRunOnSeparateThread);
    ::ByteOffsetsOnly(bByteOffsetsOnly);
    ::DoSubFolders(bDoSubFolders);
    ::WholeWordOnly(bWholeWordOnly);
    ::CaseSensitive(bCaseSensitive);
    ::MultiLine(bMultiLine);
    ::BeginningOfLine(!bBeginningOfLine);
    ::EndOfLine(!bEndOfLine);
    errno = 0;
    // In place, the library itself leaves a file it refuses as it was.
    if (foundation::IsSameFile(sFileIn, sFileOut))
        return ::SearchAndReplaceRegEx(sFileOut.c_str(), sFindString.c_str(), ReplaceWith.c_str());

    // Only the library knows whether it can write a file's text (its encoding, its characters), so
    // it works on a copy in a private folder beside the output; the copy replaces the output only
    // once the run succeeded. A refused row leaves an earlier output as it was.
    const std::filesystem::path out(sFileOut);
    platform::fileio::StagingFolder staging;
    int error = 0;
    const std::int32_t result = [&]() -> std::int32_t {
        error = staging.Create(out.parent_path().empty() ? "." : out.parent_path().string(), out.filename().string());
        if (error != 0) return -1;
        const std::string staged = staging / out.filename().string();
        long errNumber = 0;
        if (!foundation::CopyFileClearingReadOnly(host, foundation::ExactPath(sFileIn), foundation::ExactPath(staged),
                                                  errNumber)) {
            error = errno;
            return -1;
        }
        errno = 0;
        const std::int32_t library = ::SearchAndReplaceRegEx(staged.c_str(), sFindString.c_str(), ReplaceWith.c_str());
        error = errno;
        stagedCopy_ = staged;
        stagedFor_ = sFileOut;
        if (library != 0) return library;
        // The copy replaces the old output in one step (read-only or not), so there is nothing to
        // delete first, and a failed copy leaves the old output whole.
        if (!foundation::CopyFileClearingReadOnly(host, foundation::ExactPath(staged), foundation::ExactPath(sFileOut),
                                                  errNumber)) {
            error = errno;
            return -1;
        }
        return 0;
    }();
    // Removing the copy may leave its own errno behind: the reason of the failure goes last.
    staging.Remove();
    errno = result == -1 ? error : 0;
    return result;
}

std::string clsFenmoor::SearchAndReplaceErrorString(foundation::Host& host, std::int32_t lErrorCode) const {
    static constexpr std::array<const char*, 18> kExpressionErrors{
        "",
        "internal error",
        "invalid repeat counts in {}",
        "pattern error",
        "? * + invalid",
        "unbalanced {}",
        "unbalanced []",
        "collation Error - Not relevant",
        "bad class",
        "bad escape sequence",
        "empty expression",
        "unbalanced ()",
        "bad range inside []",
        "expression too big",
        "failed to get memory",
        "bad back reference",
        "bad argument",
        "match failed",
    };
    if (lErrorCode == 0) return "";
    if (lErrorCode > 0 && lErrorCode < static_cast<std::int32_t>(kExpressionErrors.size()))
        return host.Translate(kExpressionErrors[static_cast<std::size_t>(lErrorCode)]);
    switch (lErrorCode) {
        case FILE_RENAME_ERROR: return host.Translate("FILE_RENAME_ERROR");
        case THREAD_NOT_ACTIVE: return host.Translate("THREAD_NOT_ACTIVE");
        case THREAD_KILLED: return host.Translate("THREAD_KILLED");
        case INPUT_FILE_ERROR: return host.Translate("INPUT_FILE_ERROR");
        case THREAD_MAX: return host.Translate("THREAD_MAX");
        case THREAD_CREATION_ERROR: return host.Translate("THREAD_CREATION_ERROR");
        case INVALID_RECORD_NUMBER: return host.Translate("INVALID_RECORD_NUMBER");
        default: return "";
    }
}

bool clsFenmoor::SaveDataToTabFile(RunLoopWindow& host, const std::string& sReportPath) const {
    try {
        const std::int32_t count = GetSearchCountInfo(kSlot);
        std::string report;
        if (count > 0) {
            report = host.Translate("Record") + "\t" + host.Translate("Line") + "\t" + host.Translate("Column") + "\t" +
                     host.Translate("Text Found") + "\t" + host.Translate("File") + "\r\n";
        } else {
            report = host.Translate("No matches found.") + "\r\n";
        }
        for (std::int32_t record = 0; record < count; ++record) {
            // A record that cannot be read is written all the same, with what came back; the beep
            // tells the person at the window that the report has a gap.
            std::int32_t line = 0;
            std::int32_t column = 0;
            std::string text;
            std::string path;
            if (GetRecordLocusInfo(kSlot, record, line, column) != 0) host.Beep();
            if (GetRecordTextInfo(text, kSlot, record) != 0) host.Beep();
            if (GetRecordPathInfo(path, kSlot, record) != 0) host.Beep();
            report += std::to_string(record) + "\t" + std::to_string(line) + "\t" + std::to_string(column) + "\t" +
                      text + "\t" + path + "\r\n";
        }
        // Whole or not at all: a reader never meets half a report.
        return platform::fileio::ReplaceFile(sReportPath, report) == 0;
    } catch (...) {
        return false;
    }
}

std::int32_t clsFenmoor::GetRecordPathInfo(std::string& RecordPath, std::int32_t Thread,
                                           std::int32_t RecordNumber) const {
    std::int32_t code = 0;
    RecordPath = ReadRecordString(&::GetRecordPath, Thread, RecordNumber, code);
    // The library worked on the staged copy; its records speak of the output.
    if (!stagedCopy_.empty() && RecordPath == stagedCopy_) RecordPath = stagedFor_;
    return code;
}

std::int32_t clsFenmoor::GetRecordTextInfo(std::string& StringFound, std::int32_t Thread,
                                           std::int32_t RecordNumber) const {
    std::int32_t code = 0;
    StringFound = ReadRecordString(&::GetRecordText, Thread, RecordNumber, code);
    return code;
}

std::int32_t clsFenmoor::GetRecordLocusInfo(std::int32_t Thread, std::int32_t RecordNumber, std::int32_t& LineNumber,
                                            std::int32_t& ColumnNumber) const {
    return ::GetRecordLocus(Thread, RecordNumber, &LineNumber, &ColumnNumber);
}

std::int32_t clsFenmoor::GetSearchCountInfo(std::int32_t Thread) const { return ::GetSearchCount(Thread); }

double clsFenmoor::GetFolderProgressInfo(std::int32_t Thread) const { return ::GetFolderProgress(Thread); }

std::string clsFenmoor::GetCurrentFileInfo(std::int32_t Thread) const {
    const char* file = ::GetCurrentFile(Thread);
    return file == nullptr ? std::string() : std::string(file);
}

std::int32_t clsFenmoor::ErrorInfo(std::int32_t Thread) const { return ::Error(Thread); }

void clsFenmoor::KillThreadNumber(std::int32_t Thread) const { ::KillThread(Thread); }

void clsFenmoor::CleanUp() const { ::CleanUpFenmoor(); }

}  // namespace engine

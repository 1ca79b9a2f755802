// The C boundary: options, starting a run, and the getters that read a slot under its lock.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "fenmoor.h"
#include "slot_table.h"

using fenmoor::SearchThreadSlot;

namespace {

// Only bits 0 to 7 decide a switch: 0x100 gives 0 (off) and -1 gives 0xFF (on).
uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

// The return value is read back from the atomic, so callers get the stored byte (255 for -1), not
// bValue.
int32_t StoreByte(std::atomic<uint8_t>& option, int32_t value) {
    option = LowByte(value);
    return option.load();
}

// A flag that is set when its switch is off (or on, for setWhenOn).
int32_t StoreFlag(int32_t flag, bool setWhenOn, int32_t value) {
    std::atomic<int32_t>& word = fenmoor::options().flagWord;
    const bool on = LowByte(value) != 0;
    // fetch_or returns the old word, so OR-ing the flag in again yields the new word without a
    // second load: old word 1 with flag 2 returns 3.
    if (on == setWhenOn) return word.fetch_or(flag) | flag;
    // Clearing works the same way as setting: the old word is masked once more, so old word 15
    // with flag 1 returns 14.
    return word.fetch_and(~flag) & ~flag;
}

// Runs fn on an active slot under its lock; THREAD_NOT_ACTIVE otherwise.
template <typename Fn>
int32_t WithActiveSlot(int32_t lThread, Fn fn) {
    // A null from slotAt is answered before any lock is taken, because there is no mutex to lock.
    SearchThreadSlot* slot = fenmoor::slotAt(lThread);
    if (!slot) return THREAD_NOT_ACTIVE;
    std::lock_guard<std::mutex> guard(slot->lock);
    // bActive is tested only under the lock, so fn sees the same slot state as the test. Otherwise
    // the slot could be released between the test and the read.
    if (!slot->bActive) return THREAD_NOT_ACTIVE;
    return fn(*slot);
}

// GetRecordPath and GetRecordText share this helper. The field callable picks which string of the
// record is copied.
template <typename Field>
int32_t CopyRecordString(char* sBuffer, int32_t lThread, int32_t lRecord, Field field) {
    // The buffer is emptied before any check, so the caller also finds "" when the result is
    // THREAD_NOT_ACTIVE or INVALID_RECORD_NUMBER.
    if (sBuffer) sBuffer[0] = '\0';
    return WithActiveSlot(lThread, [&](SearchThreadSlot& slot) {
        if (lRecord < 0 || static_cast<std::size_t>(lRecord) >= slot.Records.size()) return INVALID_RECORD_NUMBER;
        // The view points into the slot's own storage, so the copy has to happen here, while the
        // lock is still held.
        const std::string_view text = field(slot, slot.Records[static_cast<std::size_t>(lRecord)]);
        if (sBuffer) {
            // One byte is kept for the NUL: a 700-byte path copies 500 bytes and puts the NUL at
            // index 500.
            const std::size_t n = std::min<std::size_t>(text.size(), FENMOOR_RECORD_BUFFER_SIZE - 1);
            std::memcpy(sBuffer, text.data(), n);
            sBuffer[n] = '\0';
        }
        return FENMOOR_SUCCESS;
    });
}

}  // namespace

extern "C" {

// Byte options only store the low byte of bValue, and the run reads it when it uses the option.
FENMOOR_API int32_t DoSubFolders(int32_t bValue) { return StoreByte(fenmoor::options().doSubFolders, bValue); }
FENMOOR_API int32_t WholeWordOnly(int32_t bValue) { return StoreByte(fenmoor::options().wholeWordOnly, bValue); }
FENMOOR_API int32_t ByteOffsetsOnly(int32_t bValue) { return StoreByte(fenmoor::options().byteOffsetsOnly, bValue); }
FENMOOR_API int32_t UseRegularExpressions(int32_t bValue) {
    return StoreByte(fenmoor::options().useRegularExpressions, bValue);
}
FENMOOR_API int32_t RunOnSeparateThread(int32_t bValue) {
    return StoreByte(fenmoor::options().runOnSeparateThread, bValue);
}

// The second argument says which switch position sets the flag. Turning CaseSensitive,
// BeginningOfLine or EndOfLine off sets their flag, and turning MultiLine on sets its flag.
FENMOOR_API int32_t CaseSensitive(int32_t bValue) { return StoreFlag(fenmoor::kFlagIgnoreCase, false, bValue); }
FENMOOR_API int32_t MultiLine(int32_t bValue) { return StoreFlag(fenmoor::kFlagMultiLine, true, bValue); }
FENMOOR_API int32_t BeginningOfLine(int32_t bValue) { return StoreFlag(fenmoor::kFlagNotAtLineStart, false, bValue); }
FENMOOR_API int32_t EndOfLine(int32_t bValue) { return StoreFlag(fenmoor::kFlagNotAtLineEnd, false, bValue); }

FENMOOR_API int32_t SearchAndReplaceRegEx(const char* sPath, const char* sFindString, const char* sReplaceString) {
    // bad_alloc becomes a result code so that no exception crosses the C boundary.
    try {
        return fenmoor::StartRun(sPath, sFindString, sReplaceString);
    } catch (const std::bad_alloc&) {
        return fenmoor::kOutOfMemory;
    }
}

FENMOOR_API int32_t GetRecordPath(char* sBuffer, int32_t lThread, int32_t lRecord) {
    return CopyRecordString(sBuffer, lThread, lRecord,
                            [](const SearchThreadSlot& slot, const fenmoor::SearchRecord& r) -> std::string_view {
                                // Paths are stored once per file in recordFiles, and each record
                                // holds only the index of its path.
                                return slot.recordFiles[r.file];
                            });
}

FENMOOR_API int32_t GetRecordText(char* sBuffer, int32_t lThread, int32_t lRecord) {
    return CopyRecordString(sBuffer, lThread, lRecord,
                            [](const SearchThreadSlot& slot, const fenmoor::SearchRecord& r) {
                                // All matched texts share one buffer, and a record holds its
                                // offset and length in it.
                                return std::string_view(slot.recordTexts.data() + r.textOffset, r.textLength);
                            });
}

FENMOOR_API int32_t GetRecordLocus(int32_t lThread, int32_t lRecord, int32_t* lLine, int32_t* lColumn) {
    return WithActiveSlot(lThread, [&](SearchThreadSlot& slot) {
        if (lRecord < 0 || static_cast<std::size_t>(lRecord) >= slot.Records.size()) return INVALID_RECORD_NUMBER;
        const fenmoor::SearchRecord& r = slot.Records[static_cast<std::size_t>(lRecord)];
        // Each output is written only on success and only when its pointer is non-null.
        if (lLine) *lLine = r.lLine;
        if (lColumn) *lColumn = r.lColumn;
        return FENMOOR_SUCCESS;
    });
}

FENMOOR_API int32_t GetSearchCount(int32_t lThread) {
    return WithActiveSlot(lThread, [](SearchThreadSlot& slot) {
        // The count is clamped to INT32_MAX so that a huge count cannot wrap negative and be read
        // as an error code.
        return static_cast<int32_t>(std::min<std::size_t>(slot.Records.size(), INT32_MAX));
    });
}

// bActive is not checked here, so a finished run's result stays readable while the slot still
// exists.
FENMOOR_API int32_t Error(int32_t lThread) {
    SearchThreadSlot* slot = fenmoor::slotAt(lThread);
    if (!slot) return THREAD_NOT_ACTIVE;
    std::lock_guard<std::mutex> guard(slot->lock);
    return slot->lResult;
}

FENMOOR_API double GetFolderProgress(int32_t lThread) {
    SearchThreadSlot* slot = fenmoor::slotAt(lThread);
    if (!slot) return -1.0;
    std::lock_guard<std::mutex> guard(slot->lock);
    if (!slot->bActive) return -1.0;
    // With no files counted this returns 0.0 rather than dividing by zero. With 3 of 12 files done
    // it returns 0.25.
    if (slot->lFilesInFolder == 0) return 0.0;
    return static_cast<double>(slot->lCurrentFileIndex) / slot->lFilesInFolder;
}

FENMOOR_API const char* GetCurrentFile(int32_t lThread) {
    // A copy per calling thread: the worker moves on while the caller reads.
    thread_local std::string current;
    SearchThreadSlot* slot = fenmoor::slotAt(lThread);
    if (!slot) return nullptr;
    std::lock_guard<std::mutex> guard(slot->lock);
    // Once bDone is set there is no current file, which is how a poller sees that the run has
    // ended.
    if (!slot->bActive || slot->bDone) return nullptr;
    try {
        current = slot->sPath;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The pointer stays valid until the same thread calls again, because that call overwrites
    // current.
    return current.c_str();
}

FENMOOR_API void KillThread(int32_t lThread) { fenmoor::KillSlot(lThread); }

FENMOOR_API void CleanUpFenmoor(void) { fenmoor::CleanUpAll(); }

}  // extern "C"

#include "slot_table.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <system_error>

#include "platform/text/encoding.h"

namespace fenmoor {
namespace {

// Atomics only: constant-initialised, so options set before anything else runs are never lost.
constinit Options gOptions;

struct Table {
    std::array<SearchThreadSlot, FENMOOR_SLOT_COUNT> slots;
    std::mutex startLock;    // one start or clean-up at a time, so two callers never take the same slot
    std::mutex syncRunLock;  // one synchronous run in slot 0 at a time
    // At unload or exit no worker may outlive the code it runs.
    ~Table() {
        for (SearchThreadSlot& slot : slots) {
            slot.bKill = true;
            if (slot.worker.joinable()) slot.worker.join();
        }
    }
};

Table& table() {
    static Table t;
    return t;
}

void KillThreadLocked(SearchThreadSlot& slot) {
    if (slot.bDone) {
        slot.bActive = false;
    } else {
        slot.bKill = true;
    }
}

// Frees the slot's last run and makes it active and idle. A running worker is stopped and waited for,
// so a slot is only ever reused once its thread has ended.
void ResetThreadSlot(SearchThreadSlot& slot) {
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        KillThreadLocked(slot);
    }
    if (slot.worker.joinable()) slot.worker.join();
    slot.Regex.Release();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.bActive = true;
    slot.bDone = true;
    slot.bKill = false;
    slot.bDoSubFolders = false;
    slot.sPath.clear();
    slot.sPattern.clear();
    slot.sReplaceWith.clear();
    slot.lResult = 0;
    slot.lFilesInFolder = 0;
    slot.lCurrentFileIndex = 0;
    decltype(slot.Records)().swap(slot.Records);
    std::vector<std::string>().swap(slot.recordFiles);
    LargeString().swap(slot.recordTexts);
}

int FindFreeThreadSlot() {
    for (int n = 1; n < FENMOOR_SLOT_COUNT; ++n) {
        SearchThreadSlot& slot = table().slots[n];
        std::lock_guard<std::mutex> guard(slot.lock);
        if (!slot.bActive) return n;
    }
    return THREAD_MAX;
}

// Builds a pattern that matches UTF-8 text literally: letters, digits, the blank and every character
// beyond ASCII as they are, every other byte behind a backslash (a backslash between the bytes of a
// character would break it, and such a character is literal anyway).
std::string EscapeRegExChars(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u >= 0x80;
        if (!plain) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Runs walk absolute paths and never change the process's working directory (the library runs inside
// the main program): a relative path is taken from the working directory at the start.
std::string AbsolutePath(const char* path) {
    std::string p = path ? path : "";
    if (!p.empty() && p.front() == '/') return p;
    std::string cwd(PATH_MAX, '\0');
    if (getcwd(cwd.data(), cwd.size()) == nullptr) return p;
    cwd.resize(cwd.find('\0'));
    if (cwd.back() != '/') cwd.push_back('/');
    return cwd + p;
}

// Fills a reset slot for a run and compiles its expression; the compile result is the slot's result.
void PrepareRun(SearchThreadSlot& slot, const char* path, const char* find, const char* replace) {
    const std::string findText = platform::text::DecodeLegacyText(find ? find : "");
    const bool literal = gOptions.useRegularExpressions.load() == 0;
    const std::string pattern = literal ? EscapeRegExChars(findText) : findText;
    const int compiled = slot.Regex.Compile(pattern, gOptions.flagWord.load() | kFlagUtf | kFlagUnicodeClasses);
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.bDoSubFolders = gOptions.doSubFolders.load() != 0;
    slot.sPath = AbsolutePath(path);
    slot.sPattern = pattern;
    slot.sReplaceWith = platform::text::DecodeLegacyText(replace ? replace : "");
    slot.lResult = compiled;
}

}  // namespace

Options& options() { return gOptions; }

SearchThreadSlot* slotAt(int32_t number) {
    if (number < 0 || number >= FENMOOR_SLOT_COUNT) return nullptr;
    return &table().slots[static_cast<std::size_t>(number)];
}

int32_t CheckKillRequest(SearchThreadSlot& slot) {
    std::lock_guard<std::mutex> guard(slot.lock);
    if (slot.bKill) {
        slot.bDone = true;
        slot.bActive = false;
        slot.lResult = THREAD_KILLED;
    }
    if (slot.lResult != 0) {
        slot.bDone = true;
        return slot.lResult;
    }
    return 0;
}

uint32_t AddRecordFile(SearchThreadSlot& slot, const std::string& path) {
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.recordFiles.push_back(path);
    return static_cast<uint32_t>(slot.recordFiles.size() - 1);
}

void AddRecord(SearchThreadSlot& slot, uint32_t file, std::string_view textFound, int32_t line, int32_t column) {
    std::lock_guard<std::mutex> guard(slot.lock);
    const uint64_t offset = slot.recordTexts.size();
    slot.recordTexts.append(textFound);
    slot.Records.push_back(SearchRecord{file, line, column, static_cast<uint32_t>(textFound.size()), offset});
}

void SetResult(SearchThreadSlot& slot, int32_t result) {
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.lResult = result;
}

int32_t StartRun(const char* path, const char* find, const char* replace) {
    Table& t = table();
    if (gOptions.runOnSeparateThread.load() == 0) {
        std::lock_guard<std::mutex> running(t.syncRunLock);
        SearchThreadSlot& slot = t.slots[0];
        ResetThreadSlot(slot);
        PrepareRun(slot, path, find, replace);
        SearchThreadProc(slot);
        std::lock_guard<std::mutex> guard(slot.lock);
        return slot.lResult;
    }

    std::lock_guard<std::mutex> starting(t.startLock);
    const int number = FindFreeThreadSlot();
    if (number == THREAD_MAX) return THREAD_MAX;
    SearchThreadSlot& slot = t.slots[static_cast<std::size_t>(number)];
    ResetThreadSlot(slot);
    PrepareRun(slot, path, find, replace);
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        slot.bDone = false;
    }
    try {
        // The default stack: the tiny one the Windows build asked for is below what Linux allows.
        slot.worker = std::thread([&slot] { SearchThreadProc(slot); });
    } catch (const std::system_error&) {
        // No worker will ever end this run: mark it done and free, so nothing waits for it.
        std::lock_guard<std::mutex> guard(slot.lock);
        slot.bDone = true;
        slot.bActive = false;
        slot.lResult = THREAD_CREATION_ERROR;
        return THREAD_CREATION_ERROR;
    }
    return number;
}

void KillSlot(int32_t number) {
    SearchThreadSlot* slot = slotAt(number);
    if (!slot) return;
    std::lock_guard<std::mutex> guard(slot->lock);
    KillThreadLocked(*slot);
}

void CleanUpAll() {
    Table& t = table();
    std::lock_guard<std::mutex> starting(t.startLock);
    std::lock_guard<std::mutex> running(t.syncRunLock);
    for (SearchThreadSlot& slot : t.slots) {
        ResetThreadSlot(slot);
        std::lock_guard<std::mutex> guard(slot.lock);
        KillThreadLocked(slot);
    }
}

}  // namespace fenmoor

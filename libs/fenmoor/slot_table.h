#pragma once
// The process-wide options and the table of 100 run slots, shared by the exports, the folder walk and
// the file pass. Every field a caller's thread and a worker thread both touch is guarded by the
// slot's lock (or is atomic), so polling a running slot is safe.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fenmoor.h"
#include "large_buffer.h"
#include "pattern.h"

namespace fenmoor {

// Options stay until changed; a run reads them when it uses them (a file pass once per file).
struct Options {
    std::atomic<uint8_t> doSubFolders{0};
    std::atomic<uint8_t> wholeWordOnly{0};
    std::atomic<uint8_t> byteOffsetsOnly{0};
    std::atomic<uint8_t> useRegularExpressions{1};
    std::atomic<uint8_t> runOnSeparateThread{1};
    // Compile flags, and the line-start and line-end bits of the execution flags.
    std::atomic<int32_t> flagWord{0};
};
Options& options();

// One replacement. A run can make millions, so a record is small: its file is an index into the
// slot's file list and its matched text a piece of the slot's text store.
struct SearchRecord {
    uint32_t file = 0;
    int32_t lLine = 0;
    int32_t lColumn = 0;
    uint32_t textLength = 0;
    uint64_t textOffset = 0;
};

struct SearchThreadSlot {
    std::mutex lock;  // guards every plain field below
    bool bActive = false;
    bool bDoSubFolders = false;
    bool bDone = true;  // no worker is running its search
    std::atomic<bool> bKill{false};
    std::string sPath;
    std::string sPattern;
    std::string sReplaceWith;  // UTF-8
    int32_t lResult = 0;
    int32_t lFilesInFolder = 0;
    int32_t lCurrentFileIndex = 0;
    std::vector<SearchRecord, LargeAllocator<SearchRecord>> Records;
    std::vector<std::string> recordFiles;
    LargeString recordTexts;
    // Written only while no run uses the slot (before a start, after the worker was joined). Every
    // file is searched by whole characters in UTF-8 (see file_pass.cpp), so the find and replacement
    // texts are held in UTF-8: as they are, or read as Windows-1252 where they are not UTF-8.
    Pattern Regex;
    std::thread worker;
};

// Slot number -> slot, or nullptr outside 0..99.
SearchThreadSlot* slotAt(int32_t number);

// Turns a stop request into THREAD_KILLED (the slot becomes free) and answers the slot's result when
// it is not 0; otherwise 0.
int32_t CheckKillRequest(SearchThreadSlot& slot);

// Adds a file to the slot's file list for its records; returns its index.
uint32_t AddRecordFile(SearchThreadSlot& slot, const std::string& path);

// Appends a record of a replacement in the file with that index.
void AddRecord(SearchThreadSlot& slot, uint32_t file, std::string_view textFound, int32_t line, int32_t column);

void SetResult(SearchThreadSlot& slot, int32_t result);

// The body of a run, on the caller's thread (slot 0) or on the slot's worker.
void SearchThreadProc(SearchThreadSlot& slot);

// SearchAndReplaceRegEx: a synchronous run's result, or a worker's slot number, THREAD_MAX or
// THREAD_CREATION_ERROR.
int32_t StartRun(const char* path, const char* find, const char* replace);

// Releases a finished slot or asks a running worker to stop; nothing for a number outside 0..99.
void KillSlot(int32_t number);

// Stops and waits for every worker, then frees every slot and its records.
void CleanUpAll();

// One file, see file_pass.cpp. Returns a result code; the slot's records grow by its replacements.
int32_t SearchAndReplaceInFile(SearchThreadSlot& slot, const std::string& path);

}  // namespace fenmoor

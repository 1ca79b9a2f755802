// The run slots: worker runs polled to their end or stopped, slot numbering and release, and the
// getters' answers for slots and records that are not there.
#include <cstring>

#include "test_support.h"

namespace fenmoor_test {
namespace {

using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::WriteFile;
using FenmoorRunSlots = FenmoorTest;

// A file with so many matches that a run over it is still going when a stop request follows at once.
std::string ManyMatches() {
    // 400000 copies of "cat " make a 1.6 MB text with 400000 matches.
    std::string text;
    for (int i = 0; i < 400000; ++i) text += "cat ";
    return text;
}

// Five files of "cat cat" give 10 replacements. Slot 1 is expected because the fixture freed every
// slot and worker runs never take slot 0.
TEST_F(FenmoorRunSlots, AWorkerRunIsPolledToItsEndAndItsRecordsStayUntilReleased) {
    for (int i = 0; i < 5; ++i) WriteFile(dir / ("f" + std::to_string(i) + ".txt"), "cat cat");
    RunOnSeparateThread(1);
    const int32_t slot = SearchAndReplaceRegEx((dir / "*.txt").c_str(), "cat", "dog");
    ASSERT_EQ(slot, 1);
    double progress = 0.0;
    // GetCurrentFile answers non-null only while the run goes on, so the loop ends when the worker
    // is done.
    while (const char* current = GetCurrentFile(slot)) {
        EXPECT_EQ(std::string(current).rfind(dir.path(), 0), 0u) << current;
        progress = GetFolderProgress(slot);
        EXPECT_GE(progress, 0.0);
        EXPECT_LE(progress, 1.0);
    }
    EXPECT_EQ(Error(slot), 0);
    EXPECT_EQ(GetFolderProgress(slot), 1.0);
    EXPECT_EQ(GetSearchCount(slot), 10);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadFile(dir / ("f" + std::to_string(i) + ".txt")), "dog dog");

    // KillThread on a finished slot frees it rather than stopping it. The slot then counts as not
    // active, while Error still reads its last result of 0.
    KillThread(slot);
    EXPECT_EQ(GetSearchCount(slot), THREAD_NOT_ACTIVE);
    EXPECT_EQ(Error(slot), 0);
}

TEST_F(FenmoorRunSlots, AStoppedWorkerEndsWithThreadKilledAndLeavesItsFileUnchanged) {
    const std::string file = dir / "big.txt";
    const std::string text = ManyMatches();
    WriteFile(file, text);
    RunOnSeparateThread(1);
    const int32_t slot = SearchAndReplaceRegEx(file.c_str(), "cat", "dog");
    ASSERT_EQ(slot, 1);
    // The stop request comes at once, while the 400000 matches are still being worked through.
    KillThread(slot);
    EXPECT_EQ(WaitForEnd(slot), THREAD_KILLED);
    EXPECT_EQ(GetSearchCount(slot), THREAD_NOT_ACTIVE);  // the slot is free again
    EXPECT_EQ(GetCurrentFile(slot), nullptr);
    // The original is unchanged, and the folder listing shows no leftover temporary file beside
    // it.
    EXPECT_EQ(ReadFile(file), text);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"big.txt"});
    // The freed slot is the next one taken.
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "zzz", "x"), 1);
    EXPECT_EQ(WaitForEnd(1), 0);
}

// Slot 0 is kept for synchronous runs, so workers can only use slots 1 to 99. A missing file ends
// each run with INPUT_FILE_ERROR but keeps its slot taken.
TEST_F(FenmoorRunSlots, WorkersTakeTheLowestFreeSlotUpTo99) {
    RunOnSeparateThread(1);
    const std::string missing = dir / "missing.txt";
    for (int32_t expected = 1; expected <= 99; ++expected) {
        ASSERT_EQ(SearchAndReplaceRegEx(missing.c_str(), "a", "b"), expected);
    }
    EXPECT_EQ(SearchAndReplaceRegEx(missing.c_str(), "a", "b"), THREAD_MAX);
    EXPECT_EQ(WaitForEnd(42), INPUT_FILE_ERROR);
    KillThread(42);
    // Freeing 42 makes it the lowest free slot, so the next start takes it again.
    EXPECT_EQ(SearchAndReplaceRegEx(missing.c_str(), "a", "b"), 42);
    // A compile error still gives a slot; the error is read from it.
    EXPECT_EQ(WaitForEnd(7), INPUT_FILE_ERROR);
    KillThread(7);
    EXPECT_EQ(SearchAndReplaceRegEx(missing.c_str(), "(", "b"), 7);
    // The compile error number of "(" becomes the slot's result and is what Error reports.
    EXPECT_EQ(WaitForEnd(7), 11);
}

// Three runs over the 1.6 MB file are still going when CleanUpFenmoor is called. A synchronous run
// in slot 0 also leaves that slot active, so CleanUpFenmoor has to free every kind of slot.
TEST_F(FenmoorRunSlots, CleanUpStopsRunningWorkersAndFreesEverySlot) {
    const std::string text = ManyMatches();
    RunOnSeparateThread(1);
    for (int i = 0; i < 3; ++i) {
        const std::string file = dir / ("w" + std::to_string(i) + ".txt");
        WriteFile(file, text);
        ASSERT_EQ(SearchAndReplaceRegEx(file.c_str(), "cat", "dog"), i + 1);
    }
    RunOnSeparateThread(0);
    WriteFile(dir / "s.txt", "cat");
    EXPECT_EQ(SearchAndReplaceRegEx((dir / "s.txt").c_str(), "cat", "dog"), 0);
    CleanUpFenmoor();
    for (int32_t slot = 0; slot < FENMOOR_SLOT_COUNT; ++slot) {
        EXPECT_EQ(GetSearchCount(slot), THREAD_NOT_ACTIVE) << slot;
        EXPECT_EQ(GetCurrentFile(slot), nullptr) << slot;
    }
}

TEST_F(FenmoorRunSlots, GettersAnswerForMissingSlotsAndRecords) {
    const std::string file = dir / "g.txt";
    WriteFile(file, "cat");
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "cat", "dog"), 0);
    char buffer[FENMOOR_RECORD_BUFFER_SIZE] = "junk";
    int32_t line = 77;
    int32_t column = 77;
    // Slots -1 and 100 are out of range and slot 5 was never started. Each of them answers
    // THREAD_NOT_ACTIVE and gets an emptied buffer, and progress is -1.0.
    for (const int32_t slot : {-1, 5, 100}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(GetRecordPath(buffer, slot, 0), THREAD_NOT_ACTIVE);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(GetRecordLocus(slot, 0, &line, &column), THREAD_NOT_ACTIVE);
        EXPECT_EQ(GetSearchCount(slot), THREAD_NOT_ACTIVE);
        EXPECT_EQ(GetFolderProgress(slot), -1.0);
        EXPECT_EQ(GetCurrentFile(slot), nullptr);
    }
    EXPECT_EQ(Error(100), THREAD_NOT_ACTIVE);
    // The run made a single record, index 0, so -1 and 1 are both out of range.
    for (const int32_t record : {-1, 1}) {
        std::strcpy(buffer, "junk");
        EXPECT_EQ(GetRecordText(buffer, 0, record), INVALID_RECORD_NUMBER);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(GetRecordLocus(0, record, &line, &column), INVALID_RECORD_NUMBER);
    }
    // A failing GetRecordLocus leaves line and column as they were.
    EXPECT_EQ(line, 77);
    KillThread(0);
    EXPECT_EQ(GetSearchCount(0), THREAD_NOT_ACTIVE);
    EXPECT_EQ(Error(0), 0);
}

// Segments of 100 characters are appended until the folder path exceeds 600 bytes. "x+" matches
// all 700 x's as one record.
TEST_F(FenmoorRunSlots, RecordStringsComeBackCutTo500Bytes) {
    std::string folder = dir.path();
    while (folder.size() < 600) folder += "/" + std::string(100, 'd');
    const std::string file = folder + "/f.txt";
    WriteFile(file, std::string(700, 'x'));
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "x+", "y"), 0);
    char buffer[FENMOOR_RECORD_BUFFER_SIZE];
    // Filling the buffer with '#' shows that the getters write their own terminator after the
    // first 500 bytes.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetRecordPath(buffer, 0, 0), 0);
    EXPECT_EQ(std::string(buffer), file.substr(0, 500));
    EXPECT_EQ(GetRecordText(buffer, 0, 0), 0);
    EXPECT_EQ(std::string(buffer), std::string(500, 'x'));
}

}  // namespace
}  // namespace fenmoor_test

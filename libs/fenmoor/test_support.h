#pragma once
// Helpers for the library's tests beyond the shared ones: the records of a slot, and a fixture that
// puts the process-wide options back to their defaults and gives each test a private folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fenmoor.h"
#include "testsupport/test_support.h"

namespace fenmoor_test {

struct Record {
    std::string path;
    std::string text;
    int32_t line = 0;
    int32_t column = 0;
    bool operator==(const Record&) const = default;
};

inline void PrintTo(const Record& r, std::ostream* os) {
    *os << "{" << r.path << ", \"" << r.text << "\", " << r.line << ", " << r.column << "}";
}

inline std::vector<Record> Records(int32_t slot) {
    std::vector<Record> out;
    const int32_t count = GetSearchCount(slot);
    for (int32_t i = 0; i < count; ++i) {
        char path[FENMOOR_RECORD_BUFFER_SIZE];
        char text[FENMOOR_RECORD_BUFFER_SIZE];
        Record r;
        EXPECT_EQ(GetRecordPath(path, slot, i), 0);
        EXPECT_EQ(GetRecordText(text, slot, i), 0);
        EXPECT_EQ(GetRecordLocus(slot, i, &r.line, &r.column), 0);
        r.path = path;
        r.text = text;
        out.push_back(r);
    }
    return out;
}

// Polls a worker slot until its run has ended; returns the run's result.
inline int32_t WaitForEnd(int32_t slot) {
    while (GetCurrentFile(slot) != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Error(slot);
}

inline void SetDefaultOptions() {
    DoSubFolders(0);
    WholeWordOnly(0);
    CaseSensitive(1);
    MultiLine(0);
    BeginningOfLine(1);
    EndOfLine(1);
    ByteOffsetsOnly(0);
    UseRegularExpressions(1);
    RunOnSeparateThread(1);
}

// Every test starts from the default options with synchronous runs and every slot free.
class FenmoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUpFenmoor();
        SetDefaultOptions();
        RunOnSeparateThread(0);
    }
    void TearDown() override { CleanUpFenmoor(); }

    testsupport::TempFolder dir;
};

}  // namespace fenmoor_test

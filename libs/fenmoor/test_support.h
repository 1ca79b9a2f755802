#pragma once
// Helpers shared by the library's tests: a private temporary folder, whole-file reads and writes, the
// records of a slot, and a fixture that puts the process-wide options back to their defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fenmoor.h"

namespace fenmoor_test {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fenmoor-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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

  TempFolder dir;
};

}  // namespace fenmoor_test

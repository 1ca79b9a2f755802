#include "platform/fileio/in_place_append.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fileio/fileio.h"
#include "testsupport/test_support.h"

namespace platform::fileio {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// What an append was given is kept only when it is finished: undone, dropped unfinished or cut short
// by the process's end, the file is as long as it was, and it stays the same file all along.
TEST(InPlaceAppend, KeepsWhatIsFinishedAndTruncatesBackWhatIsNot) {
    enum class End { Finish, Undo, Dropped, ProcessEnds };
    struct Case {
        const char* what;
        End end;
        std::string expected;
    };
    const Case cases[] = {
        {"finished", End::Finish, "old\nnew\n"},
        {"undone", End::Undo, "old\n"},
        {"dropped unfinished", End::Dropped, "old\n"},
        {"the process ends on a signal", End::ProcessEnds, "old\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string file = dir / "keep/real.txt";
        WriteFile(file, "old\n");
        fs::create_symlink("keep/real.txt", dir / "link.txt");
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const auto append = [&] {
            InPlaceAppend target;
            if (target.Open(dir / "link.txt") != 0 || target.OldLength() != 4) return 1;
            if (WriteAll(target.Fd(), "new\n") != 0) return 2;
            switch (c.end) {
                case End::Finish: return target.Finish() == 0 ? 0 : 3;
                case End::Undo: target.Undo(); return 0;
                case End::Dropped: return 0;
                case End::ProcessEnds:
                    // As the program's way out does: no destructor runs after it.
                    UndoUnfinishedAppendsForExit();
                    ::_exit(0);
            }
            return 4;
        };
        EXPECT_EQ(c.end == End::ProcessEnds ? testsupport::RunInChild(append) : append(), 0);
        EXPECT_EQ(ReadFile(file), c.expected);
        EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST(InPlaceAppend, OpensOnlyAnExistingRegularFile) {
    TempFolder dir;
    fs::create_directory(dir / "folder");
    WriteFile(dir / "plain", "");
    InPlaceAppend target;
    EXPECT_EQ(target.Open(dir / "missing.txt"), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
    EXPECT_EQ(target.Open(dir / "folder"), EISDIR);
    EXPECT_EQ(target.Open("/dev/null"), EINVAL);
    EXPECT_EQ(target.Open(dir / "plain/below.txt"), ENOTDIR);
}

}  // namespace
}  // namespace platform::fileio

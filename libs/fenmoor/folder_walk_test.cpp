// Which files a run visits: a single file, a folder mask, the folders one level below, and the
// paths that match nothing.
#include <sys/stat.h>

#include "test_support.h"

namespace fenmoor_test {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
using FenmoorFolderWalk = FenmoorTest;

// Collects the path of each record in the order Records(0) returns them, so the tests below check
// the visiting order as well as the set of files.
std::vector<std::string> RecordPaths() {
    std::vector<std::string> paths;
    for (const Record& r : Records(0)) paths.push_back(r.path);
    return paths;
}

TEST_F(FenmoorFolderWalk, SearchesTheFilesMatchingTheMaskWithoutRegardToCase) {
    // The file in "sub" is there to show that a walk without subfolders leaves it alone.
    for (const char* name : {"a.txt", "b.TXT", "c.log", "noext", "x[1].txt", "x1.txt", "sub/d.txt"}) {
        WriteFile(dir / name, "cat");
    }
    struct {
        const char* mask;
        std::vector<std::string> visited;
    } cases[] = {
        {"*.txt", {"a.txt", "b.TXT", "x1.txt", "x[1].txt"}},
        {"*.*", {"a.txt", "b.TXT", "c.log", "noext", "x1.txt", "x[1].txt"}},
        {"x[1]*", {"x[1].txt"}},  // "[" is an ordinary character
        {"?.log", {"c.log"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(SearchAndReplaceRegEx((dir / c.mask).c_str(), "cat|dog", "dog"), 0);
        std::vector<std::string> expected;
        for (const std::string& name : c.visited) expected.push_back(dir / name);
        EXPECT_EQ(RecordPaths(), expected);
        // Each mask walks the whole folder, so the progress ends at 1.0.
        EXPECT_EQ(GetFolderProgress(0), 1.0);
    }
    EXPECT_EQ(ReadFile(dir / "sub/d.txt"), "cat");
}

TEST_F(FenmoorFolderWalk, WithSubFoldersAlsoSearchesTheFoldersOneLevelBelow) {
    WriteFile(dir / "top.log", "cat");
    WriteFile(dir / "sub/one.txt", "cat");
    WriteFile(dir / "sub/deeper/two.txt", "cat");
    WriteFile(dir / ".hidden/three.txt", "cat");
    const std::string mask = dir / "*.txt";
    // The top folder holds no "*.txt" file, only top.log and folders. Without subfolders the mask
    // therefore matches nothing and the run fails.
    EXPECT_EQ(SearchAndReplaceRegEx(mask.c_str(), "cat", "dog"), INPUT_FILE_ERROR);
    DoSubFolders(1);
    EXPECT_EQ(SearchAndReplaceRegEx(mask.c_str(), "cat", "dog"), 0);
    // "deeper" is two levels down and ".hidden" starts with a dot, so only sub/one.txt is visited.
    EXPECT_EQ(RecordPaths(), std::vector<std::string>{dir / "sub/one.txt"});
    EXPECT_EQ(ReadFile(dir / "sub/deeper/two.txt"), "cat");
    EXPECT_EQ(ReadFile(dir / ".hidden/three.txt"), "cat");
}

TEST_F(FenmoorFolderWalk, APathThatMatchesNothingOrIsNoFileIsAnInputError) {
    WriteFile(dir / "a.txt", "cat");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // These fail in different ways: no match for a name or a mask, an unreadable folder, and a
    // FIFO named directly, which is neither a file nor a folder.
    for (const std::string& path : {dir / "missing.txt", dir / "*.zzz", dir / "nofolder/*.txt", dir / "pipe"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SearchAndReplaceRegEx(path.c_str(), "cat", "dog"), INPUT_FILE_ERROR);
        EXPECT_EQ(Error(0), INPUT_FILE_ERROR);
    }
    // A FIFO among the files of a walk is passed over, never opened.
    EXPECT_EQ(SearchAndReplaceRegEx((dir / "*").c_str(), "cat", "dog"), 0);
    EXPECT_EQ(RecordPaths(), std::vector<std::string>{dir / "a.txt"});
}

TEST_F(FenmoorFolderWalk, ARelativePathIsTakenFromTheWorkingDirectoryWhichStaysAsItWas) {
    WriteFile(dir / "rel.txt", "cat");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const int32_t result = SearchAndReplaceRegEx("rel.txt", "cat", "dog");
    const auto after = std::filesystem::current_path();
    // The old working directory is put back before any check, so later tests start from it.
    std::filesystem::current_path(before);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(after, std::filesystem::path(dir.path()));
    EXPECT_EQ(ReadFile(dir / "rel.txt"), "dog");
    // The record holds the absolute path even though the call passed a relative one.
    EXPECT_EQ(RecordPaths(), std::vector<std::string>{dir / "rel.txt"});
    EXPECT_EQ(GetFolderProgress(0), 0.0);  // a single file counts no folder
}

}  // namespace
}  // namespace fenmoor_test

#include "jobs/input_file_lists.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/recording_host.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using jobs::clsConversionOptions;
using jobs::ExpandWildcardToFileList;

class InputFileListsTest : public ::testing::Test {
protected:
    void Touch(const std::string& relative) { testsupport::WriteFile(temp_ / relative, "x"); }

    // The list with the folder's path taken off each entry.
    std::vector<std::string> Relative(const std::vector<std::string>& files) const {
        std::vector<std::string> names;
        for (const std::string& f : files) names.push_back(f.substr(temp_.path().size() + 1));
        return names;
    }

    testsupport::TempFolder temp_;
    testsupport::RecordingHost host_;
};

TEST_F(InputFileListsTest, ListsMatchesSortedWithoutRegardToCase) {
    Touch("b.doc");
    Touch("A.DOC");
    Touch("c.Doc");
    Touch("notes.txt");
    Touch("sub/a2.doc");

    clsConversionOptions item;
    std::vector<std::string> files;
    std::vector<std::string> skipped;
    std::vector<std::string> unlisted;
    EXPECT_TRUE(ExpandWildcardToFileList(host_, item, temp_ / "*.doc", files, true, true, skipped, unlisted));
    EXPECT_EQ(Relative(files), (std::vector<std::string>{"A.DOC", "b.doc", "c.Doc"}));

    item.bDoSubFolders = true;
    files.clear();
    EXPECT_TRUE(ExpandWildcardToFileList(host_, item, temp_ / "*.doc", files, true, false, skipped, unlisted));
    EXPECT_EQ(Relative(files), (std::vector<std::string>{"A.DOC", "b.doc", "c.Doc", "sub/a2.doc"}));
    EXPECT_EQ(item.sErr, "");

    files.clear();
    EXPECT_TRUE(ExpandWildcardToFileList(host_, item, temp_ / "*.pdf", files, true, false, skipped, unlisted));
    EXPECT_TRUE(files.empty());
}

// The search of a folder tree can take a while: the busy pointer shows while it runs and is
// restored before the answer, whether the search found files or failed.
TEST_F(InputFileListsTest, BusyPointerShowsWhileTheMaskIsSearched) {
    Touch("a.doc");
    for (const std::string& mask : {std::string(temp_ / "*.doc"), std::string(temp_ / "missing/*.doc")}) {
        SCOPED_TRACE(mask);
        host_.busyCalls.clear();
        clsConversionOptions item;
        std::vector<std::string> files;
        std::vector<std::string> skipped;
        std::vector<std::string> unlisted;
        ExpandWildcardToFileList(host_, item, mask, files, true, false, skipped, unlisted);
        EXPECT_EQ(host_.busyCalls, (std::vector<bool>{true, false}));
        EXPECT_FALSE(host_.busy);
    }
}

TEST_F(InputFileListsTest, FailedSearchWithNothingFoundGivesTheErrorText) {
    clsConversionOptions item;
    std::vector<std::string> files;
    std::vector<std::string> skipped;
    std::vector<std::string> unlisted;
    EXPECT_FALSE(ExpandWildcardToFileList(host_, item, temp_ / "missing/*.doc", files, true, true, skipped, unlisted));
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(item.sErr, "An error occured while searching for files: 3 : Path Not Found.");
}

// Runs the expansion as "nobody", who cannot read a locked folder, and reports
// "<result>|<sErr>|<file;...>|<unlisted line;...>", paths below root given relative to it.
std::string ExpandUnprivileged(const std::string& mask, bool continueOnError, const std::string& root) {
    const std::optional<std::string> report = testsupport::ReportAsNobody([&] {
        clsConversionOptions item;
        item.bDoSubFolders = true;
        std::vector<std::string> files;
        std::vector<std::string> skipped;
        std::vector<std::string> unlisted;
        foundation::HeadlessHost host;
        std::string out =
            std::string(ExpandWildcardToFileList(host, item, mask, files, true, continueOnError, skipped, unlisted)
                            ? "T"
                            : "F") +
            "|" + item.sErr + "|";
        for (const std::string& f : files) out += f.substr(root.size() + 1) + ";";
        out += "|";
        for (const std::string& line : unlisted) out += line + ";";
        for (std::size_t at; (at = out.find(root + "/")) != std::string::npos;) out.erase(at, root.size() + 1);
        return out;
    });
    return report.value_or("child failed");
}

// A folder the search cannot list is never dropped without a word: going on, the files found are
// kept and the folder is named with its cause, for a failure row of the run; stopping, the row's
// error names it.
TEST_F(InputFileListsTest, ErrorAfterSomeFindsKeepsThemOnlyWhenAskedToContinue) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    Touch("top2.doc");
    Touch("Top1.doc");
    Touch("locked/hidden.doc");
    for (const auto& entry : fs::recursive_directory_iterator(temp_.path())) {
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
    temp_.OpenToNobody();
    fs::permissions(fs::path(temp_ / "locked"), fs::perms::none);

    EXPECT_EQ(ExpandUnprivileged(temp_ / "*.doc", true, temp_.path()),
              "T||Top1.doc;top2.doc;|Skipped: a folder that could not be searched: locked: Access Denied.;");
    EXPECT_EQ(ExpandUnprivileged(temp_ / "*.doc", false, temp_.path()),
              "F|An error occured while searching for files: 5 : Access Denied. (locked)||");
}

// The search's own refusals of its start folder say what was refused, not a bare "Access Denied.".
TEST_F(InputFileListsTest, ARefusedStartFolderSaysWhyInWords) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to give a link away";
    // A shared drop where another user left a link to a folder of ours.
    Touch("ours/private.doc");
    const std::string drop = temp_ / "drop";
    fs::create_directories(drop);
    fs::permissions(drop, fs::perms(01777));
    fs::create_directory_symlink(temp_ / "ours", drop + "/theirs");
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::lchown((drop + "/theirs").c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    clsConversionOptions item;
    std::vector<std::string> files;
    std::vector<std::string> skipped;
    std::vector<std::string> unlisted;
    EXPECT_FALSE(ExpandWildcardToFileList(host_, item, drop + "/theirs/*.doc", files, true, true, skipped, unlisted));
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(item.sErr,
              "An error occured while searching for files: 5 : refused: a link another user may have left below a "
              "folder others can write (not followed)");
}

}  // namespace

#include "foundation/file_search.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace fs = std::filesystem;
using foundation::CFileSearch;

namespace {

class FileSearchTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Undo the locks some tests put on folders so the tree can be removed.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
        }
    }

    // Creates a file (and its folders) below the root.
    std::string Touch(const std::string& relative) {
        const std::string p = temp_ / relative;
        testsupport::WriteFile(p, "x");
        return p;
    }
    std::string Dir(const std::string& relative) {
        const std::string p = temp_ / relative;
        fs::create_directories(p);
        return p;
    }

    // The found paths relative to the root, as a set (listing order is the file system's).
    std::multiset<std::string> Found(const CFileSearch& search) const {
        std::multiset<std::string> names;
        for (const auto& f : search.Files()) names.insert(f.Filename.substr(root_.size() + 1));
        return names;
    }

    testsupport::TempFolder temp_;
    const std::string root_ = temp_.path();
};

TEST_F(FileSearchTest, MaskMatchesAnyLetterCaseAndCountsEveryFileLookedAt) {
    Touch("x.DOC");
    Touch("y.doc");
    Touch("z.docx");
    Touch("notes.txt");
    Touch(".hidden.doc");  // files are matched whatever their name; only folders with a dot are skipped
    Touch("sub/w.Doc");
    Touch("sub/deeper/v.doc");
    Touch("sub/deeper/v.pdf");

    CFileSearch search;
    EXPECT_EQ(search.BuildFileList(root_ + "/*.doc", false, false), 0);
    EXPECT_EQ(Found(search), (std::multiset<std::string>{"x.DOC", "y.doc", ".hidden.doc"}));
    EXPECT_EQ(search.TotalFound(), 3);
    EXPECT_EQ(search.TotalSearched(), 5);
    EXPECT_EQ(search.LastErrorNumber(), 0);
    EXPECT_EQ(search.LastErrorDescription(), "");
    EXPECT_GE(search.ElapsedTime(), 0.0f);

    // The same object, run again with sub-folders, starts from zero.
    EXPECT_EQ(search.BuildFileList(root_ + "/*.doc", true, false), 0);
    EXPECT_EQ(Found(search),
              (std::multiset<std::string>{"x.DOC", "y.doc", ".hidden.doc", "sub/w.Doc", "sub/deeper/v.doc"}));
    EXPECT_EQ(search.TotalSearched(), 8);

    // A ";" list of masks, and the exclusion of a mask.
    EXPECT_EQ(search.BuildFileList1(root_, "*.txt; *.docx", false, false, false), 0);
    EXPECT_EQ(Found(search), (std::multiset<std::string>{"z.docx", "notes.txt"}));
    EXPECT_EQ(search.BuildFileList1(root_ + "/", "*.doc", true, true, false), 0);
    EXPECT_EQ(Found(search), (std::multiset<std::string>{"z.docx", "notes.txt", "sub/deeper/v.pdf"}));
}

TEST_F(FileSearchTest, FoundFilesCarryTheirFolderAndTrueSize) {
    const std::string big = Touch("big.pdf");
    fs::resize_file(big, 3ull * 1024 * 1024 * 1024);  // sparse: past what 32 bits can hold
    Touch("sub/small.pdf");

    CFileSearch search;
    ASSERT_EQ(search.BuildFileList1(root_, "*.PDF", true, false, false), 0);
    ASSERT_EQ(search.TotalFound(), 2);
    for (const auto& f : search.Files()) {
        if (f.Filename == root_ + "/big.pdf") {
            EXPECT_EQ(f.FileSize, 3ll * 1024 * 1024 * 1024);
        } else {
            EXPECT_EQ(f.Filename, root_ + "/sub/small.pdf");
            EXPECT_EQ(f.FileSize, 1);
        }
    }
}

TEST_F(FileSearchTest, MalformedPathsFailWithTheirNumberAndText) {
    Touch("in/a.doc");
    const std::string regularFile = Touch("plain.txt");
    struct Case {
        std::string path;
        std::int32_t number;
        std::string text;
    } cases[] = {
        {"ab", -2147220989, "The Invalid path or filename provided."},
        {"éé", -2147220989, "The Invalid path or filename provided."},
        {"file.doc", -2147220990, "Invalid path or filename provided."},
        {root_ + "/in/", -2147220991,
         "No file mask/pattern detected. Please provide a path followed by a mask/pattern i.e. c:\\myfile*.d??"},
        {root_ + "/in\\", -2147220991,
         "No file mask/pattern detected. Please provide a path followed by a mask/pattern i.e. c:\\myfile*.d??"},
        {root_ + "/in/   ", -2147220991,
         "No file mask/pattern detected. Please provide a path followed by a mask/pattern i.e. c:\\myfile*.d??"},
        {root_ + "/missing/*.doc", 3, "Path Not Found."},
        {root_ + "/missing/deeper/*.doc", 3, "Path Not Found."},
        {regularFile + "/*.doc", 3, "Path Not Found."},
        {root_ + std::string("/in\0x/*.doc", 11), 123, "Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFileSearch search;
        EXPECT_EQ(search.BuildFileList(c.path, true, true), c.number);
        EXPECT_EQ(search.LastErrorNumber(), c.number);
        EXPECT_EQ(search.LastErrorDescription(), c.text);
        EXPECT_EQ(search.TotalFound(), 0);
        EXPECT_TRUE(search.Files().empty());
    }
}

TEST_F(FileSearchTest, BackslashesAndDriveLettersAreReadAsLinuxPaths) {
    Touch("in/a.doc");
    CFileSearch search;
    std::string windowsStyle = root_ + "\\in\\*.doc";
    EXPECT_EQ(search.BuildFileList(windowsStyle, false, false), 0);
    EXPECT_EQ(Found(search), (std::multiset<std::string>{"in/a.doc"}));
    EXPECT_EQ(search.Files()[0].Filename, root_ + "/in/a.doc");

    EXPECT_EQ(search.BuildFileList("C:" + root_ + "/in/*.doc", false, false), 0);
    EXPECT_EQ(search.Files().at(0).Filename, root_ + "/in/a.doc");

    // A drive letter followed directly by a mask is the root's files.
    EXPECT_EQ(search.BuildFileList("c:*.no-such-extension", false, false), 0);
    EXPECT_EQ(search.TotalFound(), 0);
}

TEST_F(FileSearchTest, DotFoldersAreNotEnteredButFolderLinksAre) {
    Touch("a.doc");
    Touch(".git/objects/b.doc");
    Touch(".cache/c.doc");
    Touch("docs/d.doc");
    Touch("shared/s.doc");
    fs::create_directory_symlink(fs::path(root_) / "shared", fs::path(root_) / "docs" / "link-to-shared");
    fs::create_directory_symlink(fs::path(root_) / ".git", fs::path(root_) / "visible-git");

    CFileSearch search;
    EXPECT_EQ(search.BuildFileList(root_ + "/*.doc", true, false), 0);
    EXPECT_EQ(Found(search), (std::multiset<std::string>{"a.doc", "docs/d.doc", "docs/link-to-shared/s.doc",
                                                         "shared/s.doc", "visible-git/objects/b.doc"}));
}

TEST_F(FileSearchTest, LinkLoopsEnd) {
    Touch("a/a.doc");
    Touch("a/b/b.doc");
    Touch("c/c.doc");
    fs::create_directory_symlink(root_, fs::path(root_) / "a" / "b" / "to-root");
    fs::create_directory_symlink(".", fs::path(root_) / "a" / "self");
    // Two folders whose links point at each other.
    fs::create_directory_symlink(fs::path(root_) / "a", fs::path(root_) / "c" / "to-a");
    fs::create_directory_symlink(fs::path(root_) / "c", fs::path(root_) / "a" / "to-c");

    CFileSearch search;
    EXPECT_EQ(search.BuildFileList(root_ + "/*.doc", true, false), 0);
    EXPECT_EQ(search.LastErrorNumber(), 0);
    // Each loop is cut where it would re-enter a folder already being searched.
    EXPECT_EQ(Found(search), (std::multiset<std::string>{"a/a.doc", "a/b/b.doc", "a/to-c/c.doc", "c/c.doc",
                                                         "c/to-a/a.doc", "c/to-a/b/b.doc"}));
}

TEST_F(FileSearchTest, OnlyRegularFilesAreLookedAt) {
    const std::string target = Touch("real.doc");
    fs::create_symlink(target, fs::path(root_) / "link.doc");
    fs::create_symlink(fs::path(root_) / "gone.doc", fs::path(root_) / "broken.doc");
    ASSERT_EQ(mkfifo((fs::path(root_) / "pipe.doc").c_str(), 0600), 0);

    CFileSearch search;
    EXPECT_EQ(search.BuildFileList(root_ + "/*.*", true, false), 0);
    EXPECT_EQ(Found(search), (std::multiset<std::string>{"real.doc", "link.doc"}));
    EXPECT_EQ(search.TotalSearched(), 2);
}

// Runs the search as "nobody", who cannot read locked folders (root reads every folder), and
// returns "<result>|<description>|<found;...>|<error's folder>|<unlisted line;...>", paths below
// root given relative to it.
std::string SearchUnprivileged(const std::string& path, bool continueOnError, const std::string& root) {
    const std::optional<std::string> report = testsupport::ReportAsNobody([&] {
        CFileSearch search;
        std::string out = std::to_string(search.BuildFileList(path, true, continueOnError)) + "|" +
                          search.LastErrorDescription() + "|";
        std::vector<std::string> names;
        for (const auto& f : search.Files()) names.push_back(f.Filename.substr(root.size() + 1));
        std::sort(names.begin(), names.end());
        for (const auto& n : names) out += n + ";";
        out += "|" + search.LastErrorFolder() + "|";
        for (const std::string& line : search.Unlisted()) out += line + ";";
        for (std::size_t at; (at = out.find(root + "/")) != std::string::npos;) out.erase(at, root.size() + 1);
        return out;
    });
    return report.value_or("child failed");
}

TEST_F(FileSearchTest, UnreadableFolderStopsFurtherFoldersUnlessAskedToContinue) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    Touch("top1.doc");
    Touch("top2.doc");
    Touch("locked/hidden.doc");
    Touch("open/o.doc");
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
    temp_.OpenToNobody();
    fs::permissions(fs::path(root_) / "locked", fs::perms::none);

    // Which folder the listing reaches first decides whether "open" is still entered.
    bool openBeforeLocked = false;
    for (const auto& entry : fs::directory_iterator(root_)) {
        const auto name = entry.path().filename().string();
        if (name == "open") openBeforeLocked = true;
        if (name == "locked") break;
    }

    const std::string stopped = SearchUnprivileged(root_ + "/*.doc", false, root_);
    // The folders already open finish their listing: both top-level files are found.
    // The folder that could not be listed is named with its cause, never left out without a word.
    const std::string lockedLine = "|locked|Skipped: a folder that could not be searched: locked: Access Denied.;";
    EXPECT_EQ(stopped, std::string("5|Access Denied.|") + (openBeforeLocked ? "open/o.doc;" : "") +
                           "top1.doc;top2.doc;" + lockedLine);

    const std::string continued = SearchUnprivileged(root_ + "/*.doc", true, root_);
    EXPECT_EQ(continued, "5|Access Denied.|open/o.doc;top1.doc;top2.doc;" + lockedLine);

    // The start folder's own failure is the search's: no folder below it to name.
    const std::string lockedRoot = SearchUnprivileged(root_ + "/locked/*.doc", true, root_);
    EXPECT_EQ(lockedRoot, "5|Access Denied.|||");
}

// A folder link whose way from "/" the system will not let us walk (a folder above the one we
// search, made unsearchable once we were in it) is no link of another user: what it leads to is
// listed, and no line blames another user for it.
TEST_F(FileSearchTest, AFolderLinkWhoseWayTheSystemRefusesIsNotTakenForAnotherUsersLink) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    Touch("gate/docs/top.doc");
    Touch("gate/docs/inner/i.doc");
    fs::create_directory_symlink("inner", fs::path(root_) / "gate/docs/via");
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (!entry.is_symlink()) {
            ASSERT_EQ(::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
    }
    temp_.OpenToNobody();
    const std::string docs = root_ + "/gate/docs";
    const std::string gate = root_ + "/gate";
    const std::optional<std::string> report = testsupport::ReportAsNobody([&] {
        if (::chdir(docs.c_str()) != 0 || ::chmod(gate.c_str(), 0) != 0) return std::string("cannot set up");
        CFileSearch search;
        search.BuildFileList("./*.doc", true, true);
        ::chmod(gate.c_str(), 0755);
        std::string out;
        for (const auto& line : search.Skipped()) out += line + ";";
        for (const auto& f : search.Files()) {
            if (f.Filename.ends_with("via/i.doc")) out += "via;";
        }
        return out;
    });
    EXPECT_EQ(report.value_or("child failed"), "via;");
}

}  // namespace

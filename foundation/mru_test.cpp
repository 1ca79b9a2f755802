/*
 * Drives the recent-item list against a temporary INI file. It checks both the items in memory and
 * the keys written to section "L": defaults, ordering and eviction, the end marker, reading
 * limits, skipped writes and an unusable file path.
 */
#include "foundation/mru.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini/ini.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

using Items = std::vector<std::string>;

class RecentList : public ::testing::Test {
protected:
    // The "(missing)" default tells an absent key apart from one stored as empty.
    std::string Stored(const std::string& key) const {
        return platform::ini::GetProfileString(ini_, "L", key, "(missing)");
    }

    // Declared before ini_, so the folder exists when the path is built from it; members are
    // initialised in declaration order.
    testsupport::TempFolder folder_;
    const std::string ini_ = folder_ / "settings.INI";
};

TEST_F(RecentList, DefaultsApplyOnlyWhenTheFileHoldsNoItem) {
    clsMRU list;
    list.Setup(5, ini_, "L", "a, b ,c");
    EXPECT_EQ(list.clnMRU(), (Items{"a", " b ", "c"})) << "split at commas only, last default newest";
    list.ShutDown();
    // Adding the defaults set the changed flag, but Setup clears it at its end, so ShutDown writes
    // nothing.
    EXPECT_FALSE(std::filesystem::exists(ini_)) << "defaults alone are no change to write";

    platform::ini::WriteProfileString(ini_, "L", "L1", "stored");
    clsMRU stored;
    stored.Setup(5, ini_, "L", "a,b,c");
    EXPECT_EQ(stored.clnMRU(), Items{"stored"});

    clsMRU none;
    none.Setup(5, folder_ / "other.INI", "L", "-1");
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(RecentList, AdditionsMoveDuplicatesAndDropTheOldestOfAFullList) {
    clsMRU list;
    list.Setup(3, ini_, "L", "a,b,c");
    // The list is full at 3. "A" first removes "a" ignoring case, then goes to the newest end.
    list.AddUniqueItemToCollection("A");
    EXPECT_EQ(list.clnMRU(), (Items{"b", "c", "A"})) << "moved to the newest end in the new letter case";
    list.AddUniqueItemToCollection("d");
    EXPECT_EQ(list.clnMRU(), (Items{"c", "A", "d"}));
    list.AddUniqueItemToCollection("");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.bItemExistsInMRU("a", false));
    EXPECT_FALSE(list.bItemExistsInMRU("a", true));
    EXPECT_TRUE(list.bItemExistsInMRU("A", true));
    EXPECT_EQ(list.Item(1), "c");
    EXPECT_EQ(list.Item(3), "d");
    EXPECT_EQ(list.Item(4), "");
}

TEST_F(RecentList, WritesItemsOldestFirstWithTheEndMarkerAndReadsThemBack) {
    clsMRU list;
    list.Setup(5, ini_, "L", "-1");
    for (const char* item : {"one", "  blanks kept  ", "\"quoted\"", "two"}) list.AddUniqueItemToCollection(item);
    list.ShutDown();
    EXPECT_EQ(Stored("L1"), "one");
    EXPECT_EQ(Stored("L4"), "two");
    EXPECT_EQ(Stored("L5"), "MRU_DONE");

    clsMRU again;
    again.Setup(5, ini_, "L", "x");
    EXPECT_EQ(again.clnMRU(), (Items{"one", "  blanks kept  ", "\"quoted\"", "two"}));

    // Writes L1 = MRU_DONE over the old first item; L2 to L5 remain but are never read past the
    // marker.
    again.ClearAllItemsInList();
    again.ShutDown();
    EXPECT_EQ(Stored("L1"), "MRU_DONE");
    EXPECT_EQ(Stored("L2"), "  blanks kept  ") << "keys beyond the marker stay";
    clsMRU cleared;
    // The marker at L1 reads as no items, so the default "x" applies.
    cleared.Setup(5, ini_, "L", "x");
    EXPECT_EQ(cleared.clnMRU(), Items{"x"});
}

TEST_F(RecentList, ReadingStopsAtAGapOrTheMaximumAndCutsLongValues) {
    // L3 is missing, so reading stops after L2 and L4 is never read; the 600-character value comes
    // back cut to 499.
    testsupport::WriteFile(ini_, "[L]\r\nL1=a\r\nL2=" + std::string(600, 'z') + "\r\nL4=d\r\n");
    clsMRU gap;
    gap.Setup(10, ini_, "L", "-1");
    EXPECT_EQ(gap.clnMRU(), (Items{"a", std::string(499, 'z')}));

    testsupport::WriteFile(ini_, "[L]\r\nL1=a\r\nL2=B\r\nL3=b\r\nL4=c\r\nL5=MRU_DONE\r\n");
    clsMRU twice;
    // A maximum of 3 reads L1 to L3 only, and the later "b" replaces "B".
    twice.Setup(3, ini_, "L", "-1");
    EXPECT_EQ(twice.clnMRU(), (Items{"a", "b"})) << "a repeated item takes its later place; key 4 is beyond 3";
}

TEST_F(RecentList, UnchangedClearedHistoryAndUnstorableItemsAreNotWritten) {
    clsMRU list;
    list.Setup(5, ini_, "L", "-1");
    list.AddUniqueItemToCollection("a");
    list.mbClearHistory = true;
    list.WriteCollectionToIniFile();
    EXPECT_FALSE(std::filesystem::exists(ini_));

    list.mbClearHistory = false;
    // Kept in the list but left out of the file, so b takes L2 and the marker L3.
    list.AddUniqueItemToCollection("line\nbreak");
    list.AddUniqueItemToCollection("b");
    list.WriteCollectionToIniFile();
    EXPECT_EQ(Stored("L1"), "a");
    EXPECT_EQ(Stored("L2"), "b");
    EXPECT_EQ(Stored("L3"), "MRU_DONE");

    // Setup followed by ShutDown with nothing changed leaves the file byte for byte as it was.
    const std::string before = testsupport::ReadFile(ini_);
    clsMRU unchanged;
    unchanged.Setup(5, ini_, "L", "-1");
    unchanged.ShutDown();
    EXPECT_EQ(testsupport::ReadFile(ini_), before);
}

TEST_F(RecentList, AFileThatCannotBeReadOrWrittenGivesTheDefaults) {
    // A regular file where a folder is expected makes the INI path unusable. Reading gives no
    // items, so the defaults apply, and writing loses the change; ShutDown still releases the
    // items.
    testsupport::WriteFile(folder_ / "plain", "a regular file");
    clsMRU list;
    list.Setup(5, folder_ / "plain/below.INI", "L", "a,b");
    EXPECT_EQ(list.clnMRU(), (Items{"a", "b"}));
    list.AddUniqueItemToCollection("c");
    list.ShutDown();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace foundation

/*
 * Tests SortCollection in both case modes. Fixed cases check the exact order and that the input
 * list is left unchanged. Lists whose items differ only in case, and byte strings that are not
 * valid UTF-8, are checked only as permutations. Random lists are compared with a simple ASCII
 * reference key. Heap sort is not stable, so the order among equal keys is never checked.
 */
#include "foundation/sort_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

using foundation::SortCollection;

namespace {

using List = std::vector<std::string>;

// Sorts both copies by byte order, so two lists compare equal when they hold the same items with
// the same counts, in any order.
bool SameItems(List a, List b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

TEST(SortCollection, OrdersByCharacterCodeWithOrWithoutLetterCase) {
    struct Case {
        List items;
        bool caseSensitive;
        List expected;
    } cases[] = {
        {{}, false, {}},
        {{"only"}, true, {"only"}},
        // "_" lies between the upper- and the lower-case letters.
        {{"b", "_x", "C", "a0"}, false, {"a0", "b", "C", "_x"}},
        {{"b", "_x", "C", "a0"}, true, {"C", "_x", "a0", "b"}},
        // Letters beyond ASCII fold too; their codes lie above every ASCII character.
        {{"äa", "Äb", "Zz"}, false, {"Zz", "äa", "Äb"}},
        {{"äa", "Äb", "Zz"}, true, {"Zz", "Äb", "äa"}},
        // "×" (U+00D7) lies between "Ä" and "ä".
        {{"×", "ä"}, false, {"ä", "×"}},
        {{"×", "ä"}, true, {"×", "ä"}},
        {{"/home/ann/B.doc", "/home/Ann/c.doc", "/home/ann/a.doc"},
         false,
         {"/home/ann/a.doc", "/home/ann/B.doc", "/home/Ann/c.doc"}},
    };
    for (const auto& c : cases) {
        const List before = c.items;
        EXPECT_EQ(SortCollection(c.items, c.caseSensitive), c.expected);
        // SortCollection returns a new list; the given one must come back exactly as it was.
        EXPECT_EQ(c.items, before);
    }
}

TEST(SortCollection, KeepsItemsThatDifferOnlyInCaseAndSurvivesInvalidText) {
    const List sameButCase = {"Report.doc", "REPORT.DOC", "report.doc"};
    const List sorted = SortCollection(sameButCase);
    EXPECT_TRUE(SameItems(sorted, sameButCase));

    // Only the kept items are checked here; the test fixes no order for bytes that are not valid
    // UTF-8.
    const List broken = {"\xff\xfe", "\xc3", "a\xc3(b", "\xed\xa0\x80", "", "A"};
    for (bool caseSensitive : {false, true}) EXPECT_TRUE(SameItems(SortCollection(broken, caseSensitive), broken));
}

// Every length around the heap's boundaries, with many equal keys: the result is a permutation in key order.
TEST(SortCollection, RandomListsComeOutInKeyOrder) {
    // A fixed seed makes every failing list repeat on each run.
    std::mt19937 random(20240601);
    const std::string alphabet = "aAbBzZ_.-0";
    // n steps by 1 up to 40, then by 17 (57, 74, … 295), so every small heap size is covered along
    // with some larger ones.
    for (std::size_t n = 0; n < 300; n += (n < 40 ? 1 : 17)) {
        List items(n);
        for (auto& item : items) {
            // Lengths 0 to 3 over ten characters give empty items and many duplicate keys.
            item.resize(random() % 4);
            for (auto& ch : item) ch = alphabet[random() % alphabet.size()];
        }
        for (bool caseSensitive : {false, true}) {
            SCOPED_TRACE(n);
            const List sorted = SortCollection(items, caseSensitive);
            EXPECT_TRUE(SameItems(sorted, items));
            // ASCII toupper serves as the reference because the alphabet is ASCII only.
            auto key = [&](std::string s) {
                if (!caseSensitive)
                    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                return s;
            };
            // With a strict less-than comparator, is_sorted accepts equal keys in any order, which
            // fits an unstable sort.
            EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                       [&](const std::string& a, const std::string& b) { return key(a) < key(b); }));
        }
    }
}

}  // namespace

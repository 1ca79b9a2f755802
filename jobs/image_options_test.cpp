/*
 * Checks the page-range and image-options functions of jobs/image_options.h against fixed cases
 * and worked numbers. ParseRangeString is checked for the text it leaves and the flags it returns,
 * and for the page cap. ExpandRange, RemoveEmptyEntries, RemoveDuplicates and QuickSortArray are
 * also checked on their own. The local ImageOptions struct starts every field at a sentinel, so
 * each check of ParseImageOptions shows exactly which fields a record set. BuildImageOptions
 * output is read back to show the record round-trips.
 */
#include "jobs/image_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace jobs;

TEST(ParseRangeStringTest, NormalisesAndFlags) {
    struct Case {
        const char* text;
        const char* expected;
        std::int32_t flags;
    };
    // Flags add up: "abc" gives 2 (characters dropped) plus 1 (nothing usable) = 3, "x,," gives
    // 2+4+1 = 7, and "," gives 4+1 = 5. In "1, 2" the blank counts as a dropped character. In
    // "007,7" both entries read as 7 and collapse to one.
    const Case cases[] = {
        {"", "", 1},
        {"abc", "", 3},
        {"3,1,2", "1,2,3", 0},
        {"9-5", "5,6,7,8,9", 0},
        {"1-3,2", "1,2,3", 0},
        {"p1-3", "1,2,3", 2},
        {"1,,3", "1,3", 4},
        {"1-2-3,4", "4", 4},
        {",", "", 5},
        {"7-10,4", "4,7,8,9,10", 0},
        {"007,7", "7", 0},
        {"1, 2", "1,2", 2},
        {"x,,", "", 7},
        {"3-3", "3", 0},
        {"0", "0", 0},
        {"1-3,5-6,4", "1,2,3,4,5,6", 0},
        {"2147483647", "2147483647", 0},
        {"2147483647-2147483646", "2147483646,2147483647", 0},
        // Unusable entries go with the empty ones.
        {"5-,7", "7", 4},
        {"-5", "", 5},
        {"-", "", 5},
        {"2147483648", "", 5},
        {"1-99999999999,2", "2", 4},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The input is streamed into each failure message, so a failing case can be told apart
        // within the table.
        EXPECT_EQ(ParseRangeString(text), c.flags) << '"' << c.text << '"';
        EXPECT_EQ(text, c.expected) << '"' << c.text << '"';
    }
}

// Runs of equal values, such as eleven 1s or ranges overlapping single numbers, must still sort
// and collapse to distinct numbers.
TEST(ParseRangeStringTest, RepeatedValuesSortDespiteLongRuns) {
    std::string elevenOnes = "1,1,1,1,1,1,1,1,1,1,1";
    EXPECT_EQ(ParseRangeString(elevenOnes), 0);
    EXPECT_EQ(elevenOnes, "1");

    std::string overlapping = "1-10,5";
    EXPECT_EQ(ParseRangeString(overlapping), 0);
    EXPECT_EQ(overlapping, "1,2,3,4,5,6,7,8,9,10");

    std::string many = "20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,20,1,15-12,3";
    EXPECT_EQ(ParseRangeString(many), 0);
    EXPECT_EQ(many, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
}

TEST(ParseRangeStringTest, HugeRangesStayBounded) {
    std::string huge = "1-2000000000,3";
    EXPECT_EQ(ParseRangeString(huge), 0);
    // 1-2000000000 is cut to the smallest kMaxPagesInRangeList numbers, 1..1000000. The 3 falls
    // inside that range and is merged, so the list holds one comma fewer than the cap.
    EXPECT_EQ(std::count(huge.begin(), huge.end(), ','), static_cast<std::ptrdiff_t>(kMaxPagesInRangeList - 1));
    EXPECT_EQ(huge.substr(0, 6), "1,2,3,");
    EXPECT_EQ(huge.substr(huge.size() - 8), ",1000000");

    // High page numbers in a short range are kept whole.
    std::string high = "2000000000-1999999998,5";
    EXPECT_EQ(ParseRangeString(high), 0);
    EXPECT_EQ(high, "5,1999999998,1999999999,2000000000");

    // Any range starting at 1 that reaches past the cap expands to the same 1..1000000. So its
    // length equals that of the capped list above.
    EXPECT_EQ(ExpandRange("1-2147483647").size(), huge.size());

    // A smaller cap cuts sooner, across entries as within one.
    std::string capped = "9-12,1-3,20";
    // The cap applies after merging entries: the sorted union 1,2,3,9,10,11,12,20 keeps its five
    // smallest, giving 1,2,3,9,10.
    EXPECT_EQ(ParseRangeString(capped, 5), 0);
    EXPECT_EQ(capped, "1,2,3,9,10");
    EXPECT_EQ(ExpandRange("7-2000000000", 3), "7,8,9");
}

TEST(ParseRangeStringTest, Helpers) {
    EXPECT_EQ(ExpandRange("9-5"), "5,6,7,8,9");
    EXPECT_EQ(ExpandRange("4-4"), "4");
    EXPECT_EQ(ExpandRange("4"), "4");
    EXPECT_EQ(ExpandRange("1-2-3"), "");
    EXPECT_EQ(ExpandRange("a-3"), "");

    std::vector<std::string> entries{"1", "", "3", ""};
    // 4 is RangeStringEntriesDropped. A second call finds nothing to drop and returns 0.
    EXPECT_EQ(RemoveEmptyEntries(entries), 4);
    EXPECT_EQ(entries, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(RemoveEmptyEntries(entries), 0);
    std::vector<std::string> blanks{"", ""};
    EXPECT_EQ(RemoveEmptyEntries(blanks), 4);
    EXPECT_TRUE(blanks.empty());

    std::vector<int> sorted{1, 1, 2, 3, 3, 3, 7};
    EXPECT_EQ(RemoveDuplicates(sorted), 0);
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 7}));
}

TEST(QuickSortArrayTest, SortsLikeTheStandardSortAtEverySize) {
    // The fixed seed draws the same arrays on every run, so a failing size and spread can be
    // reproduced.
    std::mt19937 random(1234);
    for (std::size_t size = 0; size < 300; ++size) {
        for (const int spread : {3, 1000}) {  // few distinct values (long runs) and many
            std::vector<int> values(size);
            for (int& v : values) v = static_cast<int>(random() % static_cast<unsigned>(spread));
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            QuickSortArray(values);
            ASSERT_EQ(values, expected) << "size " << size << " spread " << spread;
        }
    }

    // Already sorted, reversed, and a segment of a larger array only.
    std::vector<int> ascending(5000), descending(5000);
    for (int i = 0; i < 5000; ++i) {
        ascending[static_cast<std::size_t>(i)] = i;
        descending[static_cast<std::size_t>(i)] = 5000 - i;
    }
    QuickSortArray(ascending);
    QuickSortArray(descending);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_TRUE(std::is_sorted(descending.begin(), descending.end()));

    std::vector<int> segment{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5};
    // lo=2 and hi=13 are both included, so only the values 7 down to -4 are sorted. The leading 9,
    // 8 and the trailing -5 stay where they were.
    QuickSortArray(segment, 2, 13);
    EXPECT_EQ(segment, (std::vector<int>{9, 8, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, -5}));
}

// The sentinel defaults ("keep", true, -7) show which fields ParseImageOptions left untouched.
struct ImageOptions {
    std::string pages = "keep";
    std::int32_t compression = -7;
    bool append = true;
    std::int32_t quality = -7;
    std::int32_t resolution = -7;
    std::int32_t width = -7;
    std::int32_t height = -7;
    std::int32_t singleFile = -7;

    bool operator==(const ImageOptions&) const = default;
    friend void PrintTo(const ImageOptions& o, std::ostream* os) {
        *os << '"' << o.pages << "\" " << o.compression << ' ' << o.append << ' ' << o.quality << ' ' << o.resolution
            << ' ' << o.width << ' ' << o.height << ' ' << o.singleFile;
    }
};

// What the record sets over the starting values.
ImageOptions Parsed(const std::string& record, ImageOptions o = {}) {
    ParseImageOptions(record, o.pages, o.compression, o.append, o.quality, o.resolution, o.width, o.height,
                      o.singleFile);
    return o;
}

// The struct form reads the same fields; the fields a record lacks keep the start values.
TEST(ImageOptionsTest, ReadGivesTheFieldsOverTheStartValues) {
    EXPECT_EQ(ReadImageOptions("*^0^FALSE^75^100^0^0^0^^"), (ImageOptionsFields{"*", 0, false, 75, 100, 0, 0, 0}));
    const ImageOptionsFields start{"keep", 4, true, 50, 72, 10, 20, 1};
    // "1" holds no "^", so start comes back unchanged.
    EXPECT_EQ(ReadImageOptions("1", start), start);
    // In "3-5^^^x^", the empty compression keeps 4 and the empty append reads false. The "x"
    // quality reads 100, and the missing fields keep their start values.
    EXPECT_EQ(ReadImageOptions("3-5^^^x^", start), (ImageOptionsFields{"3-5", 4, false, 100, 72, 10, 20, 1}));
}

TEST(ImageOptionsTest, ParseSetsOnlyWhatTheRecordHolds) {
    // A new item's options hold no "^" and set nothing.
    EXPECT_EQ(Parsed("1"), ImageOptions{});
    // Only pages and compression are present. Append is missing rather than empty, so it keeps
    // true.
    EXPECT_EQ(Parsed("5^1"), (ImageOptions{"5", 1, true, -7, -7, -7, -7, -7}));
    // An empty append field reads False, a quality that is not a number 100; x leaves compression.
    EXPECT_EQ(Parsed("^x^^x"), (ImageOptions{"", -7, false, 100, -7, -7, -7, -7}));
    EXPECT_EQ(Parsed("*^0^FALSE^75^100^0^0^0^^"), (ImageOptions{"*", 0, false, 75, 100, 0, 0, 0}));
    // Blanks around numbers are fine; a number beyond 32 bits does not convert.
    EXPECT_EQ(Parsed("1-3 ^ 4 ^true^^300^-5^99999999999^1^"), (ImageOptions{"1-3 ", 4, true, 100, 300, -5, -7, 1}));
}

TEST(ImageOptionsTest, AppendFieldReadsWordsAndNumbers) {
    struct Case {
        const char* field;
        bool start;
        bool expected;
    };
    // "yes" is neither a known word nor a number, so the field keeps whatever start value it had.
    const Case cases[] = {{"TRUE", false, true}, {"False", true, false}, {"tRuE", false, true}, {"2", false, true},
                          {"0", true, false},    {"", true, false},      {"yes", true, true},   {"yes", false, false}};
    for (const Case& c : cases) {
        ImageOptions start;
        start.append = c.start;
        // The field under test sits in the third, append, position of an otherwise valid record.
        EXPECT_EQ(Parsed(std::string("*^0^") + c.field + "^75^", start).append, c.expected) << '"' << c.field << '"';
    }
}

TEST(ImageOptionsTest, BuildWritesEveryFieldFollowedByACaret) {
    // Quality is written as the given text, and the booleans as "TRUE"/"FALSE".
    EXPECT_EQ(BuildImageOptions("1-3", 0, false, "75", 100, 0, 0, 1), "1-3^0^FALSE^75^100^0^0^1^");
    const std::string record = BuildImageOptions("*", 4, true, "90", 300, 640, -1, 0);
    EXPECT_EQ(record, "*^4^TRUE^90^300^640^-1^0^");

    // Reading the built record back gives the values it was built from.
    EXPECT_EQ(Parsed(record), (ImageOptions{"*", 4, true, 90, 300, 640, -1, 0}));
}

}  // namespace

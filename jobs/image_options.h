#pragma once
// The image options record of a conversion item and the page ranges it names.
//
// The record is eight fields, each followed by "^": pages, TIFF compression, append to an existing TIFF
// ("TRUE"/"FALSE"), quality, resolution, width, height, single file ("*^0^FALSE^75^100^0^0^0^^" is the
// settings default). There is no escaping: no field may hold "^".
// Nothing here throws (std::bad_alloc aside).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jobs {

// The eight fields of the record as values.
struct ImageOptionsFields {
    std::string sPages;
    std::int32_t lCompression = 0;
    bool bAppend = false;
    std::int32_t lQuality = 0;
    std::int32_t lResolution = 0;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::int32_t lSingleFile = 0;
    bool operator==(const ImageOptionsFields&) const = default;
};

// The record's fields over start. A record without "^" sets nothing; a field that is missing or does
// not read as its type keeps its value from start. An empty append field reads as False; a quality
// field that is present but not a number reads as 100.
ImageOptionsFields ReadImageOptions(std::string_view sRecord, ImageOptionsFields start = {});

// ReadImageOptions with each field in an argument of its own, which keeps its value where the record
// sets nothing.
void ParseImageOptions(std::string_view sRecord, std::string& sPages, std::int32_t& lCompression, bool& bAppend,
                       std::int32_t& lQuality, std::int32_t& lResolution, std::int32_t& lWidth, std::int32_t& lHeight,
                       std::int32_t& lSingleFile);

// The record of the given values, every field followed by "^".
std::string BuildImageOptions(std::string_view sPages, std::int32_t lCompression, bool bAppend,
                              std::string_view sQuality, std::int32_t lResolution, std::int32_t lWidth,
                              std::int32_t lHeight, std::int32_t lSingleFile);

// ---- Page ranges -------------------------------------------------------------------------------

// Flags of ParseRangeString; they add up.
enum RangeStringFlags : std::int32_t {
    RangeStringClean = 0,
    RangeStringNothingUsable = 1,      // empty text, or no entry left
    RangeStringCharactersDropped = 2,  // characters other than digits, "," and "-" were removed
    RangeStringEntriesDropped = 4,     // empty or unusable entries were dropped
};

// No expansion holds more page numbers than this; the largest numbers of a longer list are left out.
// A document never has that many pages, and the rasterising step stops at the first number past the
// last page, so only absurd ranges such as 1-2000000000 are cut.
inline constexpr std::size_t kMaxPagesInRangeList = 1000000;

// Rewrites text into the ascending list of distinct page numbers it names, joined by "," ("7-10,4"
// becomes "4,7,8,9,10"), or into "" when nothing usable is left; returns RangeStringFlags. An entry is a
// number or two numbers joined by "-" in either order. An entry with more than one "-", a missing bound
// ("5-", "-5", "-") or a number beyond 2147483647 is unusable and dropped like an empty entry.
// pageCap stands in for kMaxPagesInRangeList where a caller needs the cut sooner (the fuzzer, which
// would otherwise spend its time writing megabytes of numbers for every input).
std::int32_t ParseRangeString(std::string& text, std::size_t pageCap = kMaxPagesInRangeList);

// True when text names pages a run can use: "*" anywhere (every page), or a list ParseRangeString
// reads whole once blanks and tabs are left out ("1-3, 5"). Empty text, letters ("abc") and
// entries it would drop ("5-", "1,,2") are refused. Everything that takes a page list from a person
// (the command line's switch, the image options dialog) asks this one question.
bool ReadsAsPages(std::string_view text);

// The numbers of one entry joined by ",": "9-5" gives "5,6,7,8,9", "4" gives "4". "" for an unusable
// entry. At most pageCap numbers, the smallest.
std::string ExpandRange(std::string_view entry, std::size_t pageCap = kMaxPagesInRangeList);

// Drops the empty entries, keeping the order; returns RangeStringEntriesDropped when it dropped one,
// else 0.
std::int32_t RemoveEmptyEntries(std::vector<std::string>& entries);

// Drops every element equal to the one kept before it (on a sorted array: keeps distinct values).
// Returns 0.
template <typename T>
std::int32_t RemoveDuplicates(std::vector<T>& values) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (kept == 0 || !(values[i] == values[kept - 1])) values[kept++] = values[i];
    }
    values.resize(kept);
    return 0;
}

// Sorts values[lo..hi] (both included) into ascending order in place. Indexes outside the array are
// pulled inside it.
template <typename T>
void QuickSortArray(std::vector<T>& values, std::size_t lo, std::size_t hi) {
    if (values.empty()) return;
    if (hi >= values.size()) hi = values.size() - 1;
    if (lo >= hi) return;
    std::sort(values.begin() + static_cast<std::ptrdiff_t>(lo), values.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
}

template <typename T>
void QuickSortArray(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
}

}  // namespace jobs

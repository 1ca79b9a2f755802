/*
 * Reads and writes the "^"-separated image options record, and normalises page range texts.
 * ReadImageOptions splits the record and overwrites a field only when its part reads, so every
 * other field keeps its starting value. ParseImageOptions wraps it for separate out-parameters,
 * and BuildImageOptions writes fields in the same order. ParseRangeString keeps only digits, ","
 * and "-", drops unusable entries, then sorts and merges intervals. It writes at most pageCap page
 * numbers and returns the sum of its flags.
 */
#include "jobs/image_options.h"

#include "jobs/cell_numbers.h"
#include "platform/text/trim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace jobs {
namespace {

// Accepts TRUE or FALSE in any ASCII case, or a number, which means true when nonzero. Anything
// else, such as "yes", gives none.
std::optional<bool> ReadBoolean(std::string_view field) {
    const std::string_view text = platform::text::TrimSpacesAndTabs(field);
    auto equalsNoCase = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = (text[i] >= 'a' && text[i] <= 'z') ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
            if (c != word[i]) return false;
        }
        return true;
    };
    if (equalsNoCase("TRUE")) return true;
    if (equalsNoCase("FALSE")) return false;
    if (const std::optional<double> number = ReadCellNumber(text)) return *number != 0;
    return std::nullopt;
}

// A missing part, or one that does not read as a long, leaves target unchanged.
void SetIfRead(const std::vector<std::string_view>& parts, std::size_t index, std::int32_t& target) {
    if (index >= parts.size()) return;
    if (const std::optional<std::int32_t> value = ReadLong(parts[index])) target = *value;
}

// Always yields at least one part: "" gives one empty part, and "a^^b" gives "a", "", "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Sorted by first page, then by last page, so that equal intervals end up next to each other for
// RemoveDuplicates.
struct PageInterval {
    std::int64_t first;
    std::int64_t last;
    bool operator<(const PageInterval& other) const {
        return first < other.first || (first == other.first && last < other.last);
    }
    bool operator==(const PageInterval& other) const = default;
};

// Digits only, leading zeros allowed, at most 2147483647.
std::optional<std::int64_t> ReadPageNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value below 10 × 2147483647 + 9, so it never overflows
        // int64.
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    return value;
}

// "5" gives 5–5 and "9-3" gives 3–9. "1-2-3", "-4" and "4-" give none.
std::optional<PageInterval> ReadRangeEntry(std::string_view entry) {
    const std::size_t dash = entry.find('-');
    if (dash == std::string_view::npos) {
        const std::optional<std::int64_t> page = ReadPageNumber(entry);
        if (!page) return std::nullopt;
        return PageInterval{*page, *page};
    }
    if (entry.find('-', dash + 1) != std::string_view::npos) return std::nullopt;
    const std::optional<std::int64_t> first = ReadPageNumber(entry.substr(0, dash));
    const std::optional<std::int64_t> last = ReadPageNumber(entry.substr(dash + 1));
    if (!first || !last) return std::nullopt;
    return *last < *first ? PageInterval{*last, *first} : PageInterval{*first, *last};
}

// Appends the interval's numbers, each after a "," unless out is empty, while budget lasts.
void AppendPages(std::string& out, const PageInterval& interval, std::size_t& budget) {
    char digits[16];
    // budget is shared across calls by reference, so all intervals together write at most pageCap
    // numbers.
    for (std::int64_t page = interval.first; page <= interval.last && budget > 0; ++page, --budget) {
        if (!out.empty()) out += ',';
        const auto result = std::to_chars(digits, digits + sizeof digits, page);
        out.append(digits, result.ptr);
    }
}

}  // namespace

ImageOptionsFields ReadImageOptions(std::string_view sRecord, ImageOptionsFields start) {
    ImageOptionsFields fields = std::move(start);
    const std::vector<std::string_view> parts = Split(sRecord, '^');
    // A record with no "^" is not an options record, and all fields keep their start values.
    if (parts.size() < 2) return fields;
    fields.sPages = std::string(parts[0]);
    SetIfRead(parts, 1, fields.lCompression);
    if (parts.size() > 2) {
        // An empty append field counts as FALSE. An unreadable non-empty one keeps the start
        // value.
        if (const std::optional<bool> append = ReadBoolean(parts[2].empty() ? "FALSE" : parts[2])) {
            fields.bAppend = *append;
        }
    }
    if (parts.size() > 3) {
        // A quality that is not a number at all becomes 100. A number that ReadLong rejects keeps
        // the start value.
        if (!ReadCellNumber(parts[3])) {
            fields.lQuality = 100;
        } else {
            SetIfRead(parts, 3, fields.lQuality);
        }
    }
    SetIfRead(parts, 4, fields.lResolution);
    SetIfRead(parts, 5, fields.lWidth);
    SetIfRead(parts, 6, fields.lHeight);
    SetIfRead(parts, 7, fields.lSingleFile);
    return fields;
}

void ParseImageOptions(std::string_view sRecord, std::string& sPages, std::int32_t& lCompression, bool& bAppend,
                       std::int32_t& lQuality, std::int32_t& lResolution, std::int32_t& lWidth, std::int32_t& lHeight,
                       std::int32_t& lSingleFile) {
    // The current values are the starting point, so fields the record lacks keep the caller's
    // values.
    ImageOptionsFields fields =
        ReadImageOptions(sRecord, {sPages, lCompression, bAppend, lQuality, lResolution, lWidth, lHeight, lSingleFile});
    sPages = std::move(fields.sPages);
    lCompression = fields.lCompression;
    bAppend = fields.bAppend;
    lQuality = fields.lQuality;
    lResolution = fields.lResolution;
    lWidth = fields.lWidth;
    lHeight = fields.lHeight;
    lSingleFile = fields.lSingleFile;
}

bool ReadsAsPages(std::string_view text) {
    // Any "*" is accepted as pages outright. Otherwise the blanks are removed and the text must
    // parse with no flag raised.
    if (text.find('*') != std::string_view::npos) return true;
    std::string pages;
    for (const char c : text) {
        if (c != ' ' && c != '\t') pages += c;
    }
    return ParseRangeString(pages) == RangeStringClean;
}

// Fields are written in the order ReadImageOptions reads them, indices 0 to 7. Quality goes in as
// text unchecked, and the record ends with "^".
std::string BuildImageOptions(std::string_view sPages, std::int32_t lCompression, bool bAppend,
                              std::string_view sQuality, std::int32_t lResolution, std::int32_t lWidth,
                              std::int32_t lHeight, std::int32_t lSingleFile) {
    std::string record(sPages);
    record += '^';
    record += std::to_string(lCompression) + '^';
    record += bAppend ? "TRUE^" : "FALSE^";
    record.append(sQuality);
    record += '^';
    for (const std::int32_t value : {lResolution, lWidth, lHeight, lSingleFile}) record += std::to_string(value) + '^';
    return record;
}

// Example "3,1-2,x,5-4": "x" is dropped (CharactersDropped) and its empty entry is removed
// (EntriesDropped). The intervals sort to 1–2, 3–3, 4–5, which merge into one. text becomes
// "1,2,3,4,5". text is cleared even when nothing usable remains.
std::int32_t ParseRangeString(std::string& text, std::size_t pageCap) {
    if (text.empty()) return RangeStringNothingUsable;
    std::int32_t flags = RangeStringClean;

    std::string kept;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == ',' || c == '-') kept += c;
    }
    if (kept.size() != text.size()) flags += RangeStringCharactersDropped;
    text.clear();
    if (kept.empty()) return flags + RangeStringNothingUsable;

    // An unusable entry becomes empty and goes with the empty entries.
    std::vector<std::string> entries;
    for (const std::string_view entry : Split(kept, ',')) {
        entries.emplace_back(ReadRangeEntry(entry) ? entry : std::string_view());
    }
    flags += RemoveEmptyEntries(entries);
    if (entries.empty()) return flags + RangeStringNothingUsable;

    // Ranges stay intervals until the text is written, so 1-2000000000 costs no more than 1-2.
    std::vector<PageInterval> intervals;
    intervals.reserve(entries.size());
    // Every entry left is non-empty and was readable above, so the dereference holds.
    for (const std::string& entry : entries) intervals.push_back(*ReadRangeEntry(entry));
    QuickSortArray(intervals);
    RemoveDuplicates(intervals);

    std::size_t budget = pageCap;
    PageInterval merged = intervals.front();
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        // Overlapping or touching intervals merge (3 ≤ 2 + 1). Pages fit in int32, so the + 1
        // cannot overflow.
        if (intervals[i].first <= merged.last + 1) {
            merged.last = std::max(merged.last, intervals[i].last);
        } else {
            AppendPages(text, merged, budget);
            merged = intervals[i];
        }
    }
    AppendPages(text, merged, budget);
    return flags;
}

// "4-2" gives "2,3,4". An unreadable entry gives "".
std::string ExpandRange(std::string_view entry, std::size_t pageCap) {
    std::string numbers;
    if (const std::optional<PageInterval> interval = ReadRangeEntry(entry)) {
        std::size_t budget = pageCap;
        AppendPages(numbers, *interval, budget);
    }
    return numbers;
}

std::int32_t RemoveEmptyEntries(std::vector<std::string>& entries) {
    const std::size_t before = entries.size();
    std::erase_if(entries, [](const std::string& entry) { return entry.empty(); });
    // Returns the flag only when at least one entry was removed, otherwise 0, so it adds straight
    // into ParseRangeString's flags.
    return entries.size() == before ? 0 : RangeStringEntriesDropped;
}

}  // namespace jobs

/*
 * Turns range lists such as "1-3,5" into a flat array of first/last integer pairs, merges those
 * pairs into sorted ranges for quick membership tests, and offers both through a C interface.
 * parseToDoList does the scanning. RangeSet reads only the counted pairs, so the trailing -1, -1
 * mark never becomes a range.
 */
#include "libs/tabulane/todo_list.h"

#include "libs/tabulane/tabulane.h"
#include "libs/tabulane/text_io.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

namespace tabulane {
namespace {

// Decimal conversion as atoi does it (white space, a sign, digits up to the first other
// character), but saturating where atoi's result would be undefined.
std::int32_t toNumber(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && std::isspace(static_cast<unsigned char>(token[i]))) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // kLimit is 2^31, so a negative number can reach INT32_MIN while a positive one is clamped one
    // lower, to INT32_MAX. Clamping at each digit also keeps value from overflowing on long digit
    // runs. For example, "  -12x" skips the blanks, reads the sign, stops at x and gives -12.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i)
        value = std::min(value * 10 + (token[i] - '0'), kLimit);
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

}  // namespace

ToDoList parseToDoList(std::string_view list, std::int32_t maxValue) {
    ToDoList result;
    // An empty list stores nothing and has 0 pairs.
    if (list.empty()) return result;
    // A '*' anywhere selects 1 through maxValue as a single pair, with no end mark.
    if (list.find('*') != std::string_view::npos) {
        result.items = {1, maxValue};
        result.pairs = 1;
        return result;
    }
    std::vector<std::int32_t>& items = result.items;
    std::string token;
    bool rangeOpen = false;
    // The terminator takes part in the scan as the last separator.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : '\0';
        // A dash closes the first number of a range. An empty token converts to 0, so "-5" becomes
        // the pair 0, 5.
        if (c == '-') {
            items.push_back(toNumber(token));
            token.clear();
            rangeOpen = true;
        } else if (c == ',' || c == '\0') {
            if (!token.empty()) {
                const std::int32_t n = toNumber(token);
                items.push_back(n);
                // A lone number is stored twice, as a one-number range: "1-3,5" gives 1, 3, 5, 5.
                if (!rangeOpen) items.push_back(n);
                rangeOpen = false;
                token.clear();
            }
        } else {
            token.push_back(c);
        }
        // Each pass adds at most two integers, so stopping once past kToDoItemsSize - 2 keeps
        // items within kToDoItemsSize, the room FillToDoItemsArray copies into.
        if (items.size() > kToDoItemsSize - 2) break;
    }
    // A dangling range such as "1-", or a scan cut off mid-pair, leaves 0 pairs.
    if (rangeOpen || items.size() % 2 != 0) return result;
    result.pairs = static_cast<std::int32_t>(items.size() / 2);
    // The -1, -1 end mark follows only when the list ends in a digit and room is left, so "1,2,"
    // gets none.
    if (std::isdigit(static_cast<unsigned char>(list.back())) && items.size() + 2 <= kToDoItemsSize) {
        items.push_back(-1);
        items.push_back(-1);
    }
    return result;
}

// Drops reversed pairs, sorts, then joins ranges that overlap or touch: 5-7, 1-3 and 4-4 become
// 1-7. Working in 64 bits keeps second + 1 from overflowing at INT32_MAX.
RangeSet::RangeSet(const ToDoList& list) {
    for (std::int32_t p = 0; p < list.pairs; ++p) {
        const std::int32_t first = list.items[2 * p], last = list.items[2 * p + 1];
        if (first <= last) ranges_.emplace_back(first, last);
    }
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<std::int64_t, std::int64_t>> merged;
    for (const auto& r : ranges_) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    ranges_ = std::move(merged);
}

// upper_bound finds the first range starting after number, and only the range before it can hold
// number. With 1-7 and 10-12, 9 lands before 10-12 and fails 9 <= 7.
bool RangeSet::contains(std::int64_t number) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), number,
                               [](std::int64_t n, const auto& r) { return n < r.first; });
    return it != ranges_.begin() && number <= std::prev(it)->second;
}

}  // namespace tabulane

using namespace tabulane;

extern "C" {

// Copies every stored integer, end mark included, so up to kToDoItemsSize of them, and returns the
// pair count. The result is 0 when the array is null or allocation fails.
int32_t FillToDoItemsArray(const char* sToDoList, int32_t* ToDoItems, int32_t lMaxValue) {
    return guarded(0, [&] {
        if (!ToDoItems) return 0;
        const ToDoList list = parseToDoList(text(sToDoList), lMaxValue);
        std::copy(list.items.begin(), list.items.end(), ToDoItems);
        return static_cast<int>(list.pairs);
    });
}

int32_t bIsValidToDo(const int32_t* ToDoItems, int32_t lNumber, int32_t lItemCount) {
    if (!ToDoItems) return 0;
    // lItemCount is taken as a number of pairs, capped at half of kToDoItemsSize, and the pairs
    // are scanned in order without merging.
    const int32_t pairs = std::min<int32_t>(lItemCount, kToDoItemsSize / 2);
    for (int32_t p = 0; p < pairs; ++p)
        if (ToDoItems[2 * p] <= lNumber && lNumber <= ToDoItems[2 * p + 1]) return 1;
    return 0;
}

}  // extern "C"

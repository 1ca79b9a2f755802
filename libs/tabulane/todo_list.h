#pragma once
// Range lists ("1-3,5,9-12") and the fast membership test the row and field operations use.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulane {

// Integers a range list may fill (first, last, first, last, ...).
inline constexpr std::size_t kToDoItemsSize = 25000;

struct ToDoList {
    std::vector<std::int32_t> items;  // the stored integers, the -1, -1 end mark included
    std::int32_t pairs = 0;           // 0 = empty or invalid list
};

ToDoList parseToDoList(std::string_view list, std::int32_t maxValue);

// The numbers the pairs of a list select, merged for lookup in logarithmic time.
class RangeSet {
public:
    explicit RangeSet(const ToDoList& list);
    bool contains(std::int64_t number) const;

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;
};

}  // namespace tabulane

#pragma once
// Sorting a list of texts (used on the file lists of a search). Never throws except std::bad_alloc.
#include <string>
#include <vector>

namespace foundation {

// Returns a new list holding the same items in ascending order; the given list is not changed.
// Comparison is ordinal by character code, never by locale. With bCaseSensitive false the items are
// compared by their upper-case forms (Unicode-aware; text that is not valid UTF-8 sorts without fault).
// Heap sort: not stable, so items with equal keys come out in the order the heap gives.
std::vector<std::string> SortCollection(const std::vector<std::string>& items, bool bCaseSensitive = false);

}  // namespace foundation

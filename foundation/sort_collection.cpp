#include "foundation/sort_collection.h"

#include <locale.h>
#include <wctype.h>

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/shell/casefold.h"

namespace foundation {
namespace {

// Case mapping must not depend on the user's locale, only on Unicode: use the built-in C.UTF-8
// locale when it exists, else map ASCII letters only.
locale_t CaseLocale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

char32_t ToUpper(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 0x20 : c;
    const locale_t loc = CaseLocale();
    if (loc == static_cast<locale_t>(nullptr)) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc));
}

// Upper-case key of one item as code points. The shell's folding decodes the UTF-8 (a byte that is
// not valid UTF-8 stays a distinct value) and lowers it; raising that gives the upper-case form.
std::u32string UpperKey(std::string_view s) {
    std::u32string key = platform::shell::FoldCase(s);
    for (auto& c : key) c = ToUpper(c);
    return key;
}

// Heap sort of an index array over keys[]; moves only indexes.
template <typename Key>
std::vector<std::size_t> HeapOrder(const std::vector<Key>& keys) {
    const std::size_t n = keys.size();
    std::vector<std::size_t> index(n);
    for (std::size_t i = 0; i < n; ++i) index[i] = i;
    auto key = [&](std::size_t entry) -> const Key& { return keys[index[entry]]; };
    auto siftDown = [&](std::size_t a, std::size_t m) {
        while (a < m / 2) {
            std::size_t c = 2 * a + 1;
            if (2 * a + 2 < m && key(c) < key(2 * a + 2)) c = 2 * a + 2;
            if (!(key(a) < key(c))) return;
            std::swap(index[a], index[c]);
            a = c;
        }
    };
    for (std::size_t a = n / 2; a-- > 0;) siftDown(a, n);
    for (std::size_t m = n; m-- > 1;) {
        std::swap(index[0], index[m]);
        siftDown(0, m);
    }
    return index;
}

}  // namespace

std::vector<std::string> SortCollection(const std::vector<std::string>& items, bool bCaseSensitive) {
    std::vector<std::size_t> order;
    if (bCaseSensitive) {
        // UTF-8 byte order is code-point order.
        order = HeapOrder(items);
    } else {
        std::vector<std::u32string> keys;
        keys.reserve(items.size());
        for (const auto& item : items) keys.push_back(UpperKey(item));
        order = HeapOrder(keys);
    }
    std::vector<std::string> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(items[i]);
    return sorted;
}

}  // namespace foundation

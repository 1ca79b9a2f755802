// Case folding over the one UTF-8 decoder.
#include "platform/shell/casefold.h"

#include <locale.h>
#include <wctype.h>

#include "platform/text/encoding.h"

namespace platform::shell {
namespace {

// Folded form of the character at text[i]; i moves past it. A stray byte becomes a lone low surrogate, which
// well-formed UTF-8 never yields, so it equals only the same stray byte.
char32_t Fold(std::string_view text, std::size_t& i) {
    const text::Utf8Char d = text::DecodeUtf8At(text, i);
    if (d.length == 0) return 0xDC00 + static_cast<unsigned char>(text[i++]);
    i += d.length;
    const char32_t c = d.value;
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    // Turkish dotted capital I and dotless small i would otherwise meet i and I: names that differ
    // there stay apart, as they do on Windows.
    if (c == 0x130 || c == 0x131) return c;
    // Unicode's simple case mapping, from the C library's built-in UTF-8 locale. Upper case first,
    // then lower, so that every letter of one case pair folds alike (long s and s, final and plain
    // sigma, the Kelvin sign and k).
    static const locale_t kUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (kUtf8 == locale_t{}) return c;
    const auto wide = static_cast<wint_t>(c);
    return static_cast<char32_t>(towlower_l(towupper_l(wide, kUtf8), kUtf8));
}

}  // namespace

std::u32string FoldCase(std::string_view utf8) {
    std::u32string folded;
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) folded.push_back(Fold(utf8, i));
    return folded;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (Fold(a, i) != Fold(b, j)) return false;
    }
    return i == a.size() && j == b.size();
}

}  // namespace platform::shell

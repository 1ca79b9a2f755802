#pragma once
// Our text is UTF-8; a file that is not valid UTF-8 is legacy Windows-1252 text. No call throws.
#include <string>
#include <string_view>

namespace platform::shell {

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Each byte read as Windows-1252 and written as UTF-8. The five bytes Windows-1252 leaves
// undefined become the control characters of the same number, so no byte is lost.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as it is; anything else read as Windows-1252.
std::string DecodeLegacyText(std::string_view bytes);

}  // namespace platform::shell

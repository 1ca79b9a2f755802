#pragma once
// Numbers as job rows and image-options records hold them: written by older programs that
// formatted numbers loosely, so reading is lenient in form but strict in range.
#include <cstdint>
#include <optional>
#include <string_view>

namespace jobs {

// Blanks and TABs around it ignored, an optional sign, digits with an optional fraction or
// exponent; none when empty, not such a number, or not finite.
std::optional<double> ReadCellNumber(std::string_view text);

// ReadCellNumber rounded half to even; none outside 32 bits.
std::optional<std::int32_t> ReadLong(std::string_view text);

// A number a person typed where a whole one is wanted (the command line's switches, the image
// options dialog): itself when it has no fraction and fits 32 bits, else none. Never rounded:
// "150.5" dpi is refused, not run at 150.
std::optional<std::int32_t> WholeLong(double value);

}  // namespace jobs

/*
 * Reads numbers from job cells and typed fields: ReadCellNumber parses a finite double from
 * trimmed text, ReadLong rounds that to the nearest whole number and checks the 32-bit range, and
 * WholeLong accepts only a value that is already whole and in range.
 */
#include "jobs/cell_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/trim.h"

namespace jobs {

std::optional<double> ReadCellNumber(std::string_view text) {
    text = platform::text::TrimSpacesAndTabs(text);
    // from_chars takes a leading minus but no plus, so one plus is stripped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12abc" is refused. A value out of range fails through
    // ec, and "inf" or "nan", which from_chars reads, fail isfinite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ReadLong(std::string_view text) {
    const std::optional<double> value = ReadCellNumber(text);
    if (!value) return std::nullopt;
    // nearbyint rounds in the current rounding mode, half to even by default: "2.5" gives 2 and
    // "3.5" gives 4.
    return WholeLong(std::nearbyint(*value));
}

std::optional<std::int32_t> WholeLong(double value) {
    if (!std::isfinite(value) || value != std::nearbyint(value)) return std::nullopt;
    // Both limits are exact as doubles, so 2147483648.0 is refused and 2147483647.0 is accepted.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace jobs

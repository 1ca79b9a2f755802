#pragma once
// Private to the control. The 22 layout thresholds' names, defaults, the library setter that
// receives each, the tab of the advanced settings dialog that shows it, and the three orders the
// control uses (declared, sent before a conversion, kept in a settings file). No Qt, no I/O.
#include <array>
#include <cstddef>
#include <string_view>

#include "pdftextctl/siftx_thresholds.h"

namespace pdftextctl {

struct ThresholdInfo {
    Threshold which;
    std::string_view name;    // the property's name; its settings key is "md_" + name
    double defaultValue;      // what RestoreDefaultTextSettings sets
    std::string_view setter;  // the library function that receives it
    std::string_view group;   // "Word", "Line" or "Block"
};

// Every threshold, in declared order (index = the enum's value).
const std::array<ThresholdInfo, kThresholdCount>& ThresholdTable();

inline const ThresholdInfo& InfoOf(Threshold which) { return ThresholdTable()[static_cast<std::size_t>(which)]; }

// The order in which a conversion hands the thresholds to the library.
const std::array<Threshold, kThresholdCount>& ThresholdSendOrder();

// The order of the threshold keys in a settings file.
const std::array<Threshold, kThresholdCount>& ThresholdKeyOrder();

// The threshold whose property name is name (exact spelling); false when there is none.
bool ThresholdByName(std::string_view name, Threshold& which);

}  // namespace pdftextctl

#pragma once
// The 22 layout thresholds of the Siftx control, as a host names them in GetThreshold and
// SetThreshold. Part of the control's public headers.
#include <cstddef>

namespace pdftextctl {

// In declared order.
enum class Threshold : int {
    tsWordMinSpaceWidth,
    tsWordMaxSpaceWidth,
    tsWordDefMinSpaceWidth,
    tsWordDefMaxSpaceWidth,
    tsSetDupMaxDeltaY,
    tsSetDupMaxDeltaX,
    tsLineOverlapSlack,
    tsLineMaxBaselineDelta,
    tsLineMaxFontSizeRatio,
    tsLineMinDeltaX,
    tsLineMinSubscriptOverlap,
    tsLineMinSuperscriptOverlap,
    tsLineMinSubscriptFontSizeRatio,
    tsLineMinSuperscriptFontSizeRatio,
    tsLineMaxSubscriptFontSizeRatio,
    tsLineMaxSuperscriptFontSizeRatio,
    tsLineMaxSubscriptDeltaX,
    tsLineMaxSuperscriptDeltaX,
    tsBlockMaxSpacing,
    tsBlockMaxFontSizeRatio,
    tsBlockkOverlapSlack,  // two k in a row, in its settings key too
    tsFlowMaxDeltaY,
};

inline constexpr std::size_t kThresholdCount = 22;

}  // namespace pdftextctl

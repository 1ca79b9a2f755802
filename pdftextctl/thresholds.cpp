/*
 * Builds the control's three fixed views of the thresholds as function-local statics, made on
 * first use and returned by reference. The table holds each threshold's name, default, setter name
 * and dialog group. The send order is the sequence of library calls made before a conversion, and
 * the key order is the sequence of keys in a settings file. InfoOf indexes the table by the enum
 * value and ThresholdByName scans it by name, so the table's rows must stay in declared order.
 */
#include "pdftextctl/thresholds.h"

namespace pdftextctl {

using enum Threshold;

const std::array<ThresholdInfo, kThresholdCount>& ThresholdTable() {
    // Each row's position must equal the numeric value of its first field. For example,
    // tsLineMinDeltaX is the tenth enumerator, value 9, and sits at index 9. Because the brace
    // list fills a fixed-size array, one row too many will not compile, while one row too few
    // compiles and leaves a zeroed last entry with an empty name.
    static const std::array<ThresholdInfo, kThresholdCount> table = {{
        {tsWordMinSpaceWidth, "tsWordMinSpaceWidth", 0.15, "SetwordMinSpaceWidth", "Word"},
        {tsWordMaxSpaceWidth, "tsWordMaxSpaceWidth", 2.0, "SetwordMaxSpaceWidth", "Word"},
        {tsWordDefMinSpaceWidth, "tsWordDefMinSpaceWidth", 0.09, "SetwordDefMinSpaceWidth", "Word"},
        {tsWordDefMaxSpaceWidth, "tsWordDefMaxSpaceWidth", 1.5, "SetwordDefMaxSpaceWidth", "Word"},
        {tsSetDupMaxDeltaY, "tsSetDupMaxDeltaY", 0.4, "SetdupMaxDeltaY", "Word"},
        {tsSetDupMaxDeltaX, "tsSetDupMaxDeltaX", 0.0, "SetdupMaxDeltaX", "Word"},
        {tsLineOverlapSlack, "tsLineOverlapSlack", 0.3, "SetlineOverlapSlack", "Line"},
        {tsLineMaxBaselineDelta, "tsLineMaxBaselineDelta", 0.1, "SetlineMaxBaselineDelta", "Line"},
        {tsLineMaxFontSizeRatio, "tsLineMaxFontSizeRatio", 1.4, "SetlineMaxFontSizeRatio", "Line"},
        {tsLineMinDeltaX, "tsLineMinDeltaX", -0.5, "SetlineMinDeltaX", "Line"},
        {tsLineMinSubscriptOverlap, "tsLineMinSubscriptOverlap", 0.3, "SetlineMinSubscriptOverlap", "Line"},
        {tsLineMinSuperscriptOverlap, "tsLineMinSuperscriptOverlap", 0.3, "SetlineMinSuperscriptOverlap", "Line"},
        {tsLineMinSubscriptFontSizeRatio, "tsLineMinSubscriptFontSizeRatio", 0.4, "SetlineMinSubscriptFontSizeRatio",
         "Line"},
        {tsLineMinSuperscriptFontSizeRatio, "tsLineMinSuperscriptFontSizeRatio", 0.4,
         "SetlineMinSuperscriptFontSizeRatio", "Line"},
        {tsLineMaxSubscriptFontSizeRatio, "tsLineMaxSubscriptFontSizeRatio", 1.01, "SetlineMaxSubscriptFontSizeRatio",
         "Line"},
        {tsLineMaxSuperscriptFontSizeRatio, "tsLineMaxSuperscriptFontSizeRatio", 1.01,
         "SetlineMaxSuperscriptFontSizeRatio", "Line"},
        {tsLineMaxSubscriptDeltaX, "tsLineMaxSubscriptDeltaX", 0.2, "SetlineMaxSubscriptDeltaX", "Line"},
        {tsLineMaxSuperscriptDeltaX, "tsLineMaxSuperscriptDeltaX", 0.2, "SetlineMaxSuperscriptDeltaX", "Line"},
        {tsBlockMaxSpacing, "tsBlockMaxSpacing", 2.0, "SetblkMaxSpacing", "Block"},
        {tsBlockMaxFontSizeRatio, "tsBlockMaxFontSizeRatio", 1.3, "SetblkMaxFontSizeRatio", "Block"},
        {tsBlockkOverlapSlack, "tsBlockkOverlapSlack", 0.5, "SetblkOverlapSlack", "Block"},
        {tsFlowMaxDeltaY, "tsFlowMaxDeltaY", 1.0, "SetflowMaxDeltaY", "Block"},
    }};
    // Function-local static initialization happens once, even when several threads make the first
    // call together.
    return table;
}

const std::array<Threshold, kThresholdCount>& ThresholdSendOrder() {
    // Each of the 22 enumerators appears exactly once, in an order that differs from the declared
    // one. Code that sends thresholds must therefore walk this array, not the table, to keep the
    // sequence of library calls.
    static const std::array<Threshold, kThresholdCount> order = {
        tsLineMaxSubscriptDeltaX,
        tsLineMaxSuperscriptDeltaX,
        tsBlockMaxSpacing,
        tsFlowMaxDeltaY,
        tsBlockkOverlapSlack,
        tsBlockMaxFontSizeRatio,
        tsLineMaxSubscriptFontSizeRatio,
        tsLineMinSubscriptFontSizeRatio,
        tsLineMaxSuperscriptFontSizeRatio,
        tsLineMinSuperscriptFontSizeRatio,
        tsLineMinSuperscriptOverlap,
        tsLineMinSubscriptOverlap,
        tsLineMinDeltaX,
        tsLineMaxFontSizeRatio,
        tsLineMaxBaselineDelta,
        tsLineOverlapSlack,
        tsSetDupMaxDeltaY,
        tsSetDupMaxDeltaX,
        tsWordDefMaxSpaceWidth,
        tsWordDefMinSpaceWidth,
        tsWordMaxSpaceWidth,
        tsWordMinSpaceWidth,
    };
    return order;
}

const std::array<Threshold, kThresholdCount>& ThresholdKeyOrder() {
    // Each enumerator appears exactly once, in an order that is neither declared nor strictly
    // alphabetical; for example, tsLineMaxFontSizeRatio comes after tsLineOverlapSlack. The
    // sequence of keys in a written settings file follows this array as listed.
    static const std::array<Threshold, kThresholdCount> order = {
        tsBlockkOverlapSlack,
        tsBlockMaxFontSizeRatio,
        tsBlockMaxSpacing,
        tsFlowMaxDeltaY,
        tsLineMaxBaselineDelta,
        tsLineMaxSubscriptDeltaX,
        tsLineMaxSubscriptFontSizeRatio,
        tsLineMaxSuperscriptFontSizeRatio,
        tsLineMaxSuperscriptDeltaX,
        tsLineMinDeltaX,
        tsLineMinSubscriptOverlap,
        tsLineMinSuperscriptFontSizeRatio,
        tsLineMinSubscriptFontSizeRatio,
        tsLineMinSuperscriptOverlap,
        tsLineOverlapSlack,
        tsLineMaxFontSizeRatio,
        tsSetDupMaxDeltaX,
        tsSetDupMaxDeltaY,
        tsWordDefMaxSpaceWidth,
        tsWordDefMinSpaceWidth,
        tsWordMaxSpaceWidth,
        tsWordMinSpaceWidth,
    };
    return order;
}

bool ThresholdByName(std::string_view name, Threshold& which) {
    // The scan is a linear, case-sensitive comparison over 22 rows, so "tswordminspacewidth" is
    // not found.
    for (const ThresholdInfo& info : ThresholdTable()) {
        if (info.name == name) {
            which = info.which;
            return true;
        }
    }
    // On a miss, which keeps whatever value the caller put in it. An empty name always misses,
    // since every row has a non-empty name.
    return false;
}

}  // namespace pdftextctl

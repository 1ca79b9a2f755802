#pragma once
// The dispatch identifiers of the Siftx control's default interface _Siftx and of its event
// interface __Siftx, for hosts that call it late-bound. Header only: naming them needs no link to
// the control.
//
// The identifiers number the members from 1 in the interface's slot order: the methods, the two
// properties put by reference, the plain properties, then the thresholds. They are fixed: a host
// may compile them in.
#include "platform/dispatch/dispatchable.h"

namespace pdftextctl {

// Dispatch identifiers of the interface _Siftx.
namespace dispid {
using platform::dispatch::DispId;
// Methods.
inline constexpr DispId RestoreDefaultTextSettings = 1;
inline constexpr DispId ShowConvertPDFDialog = 2;
inline constexpr DispId ShowConvertPDFAdvancedDialog = 3;
inline constexpr DispId ConvertPDFToFile = 4;
inline constexpr DispId GetNumberOfPages = 5;
inline constexpr DispId SaveSettingsUser = 6;
inline constexpr DispId LoadSettingsUser = 7;
// Properties whose put takes its value by reference (bLogOn, sPageBreakString).
inline constexpr DispId LogFileEnable = 8;
inline constexpr DispId PageBreakString = 9;
// Plain properties: String, then IgnoreProtect (a String get and put), then Long.
inline constexpr DispId InputFile = 10;
inline constexpr DispId OutputFile = 11;
inline constexpr DispId PasswordUser = 12;
inline constexpr DispId PasswordOwner = 13;
inline constexpr DispId ErrorString = 14;
inline constexpr DispId StateFileUser = 15;
inline constexpr DispId IgnoreProtect = 16;
inline constexpr DispId FirstPage = 17;
inline constexpr DispId LastPage = 18;
inline constexpr DispId TargetFileType = 19;
// The 22 thresholds (Double), in the interface's order.
inline constexpr DispId tsWordMinSpaceWidth = 20;
inline constexpr DispId tsWordMaxSpaceWidth = 21;
inline constexpr DispId tsWordDefMinSpaceWidth = 22;
inline constexpr DispId tsWordDefMaxSpaceWidth = 23;
inline constexpr DispId tsSetDupMaxDeltaX = 24;
inline constexpr DispId tsSetDupMaxDeltaY = 25;
inline constexpr DispId tsLineOverlapSlack = 26;
inline constexpr DispId tsLineMaxBaselineDelta = 27;
inline constexpr DispId tsLineMaxFontSizeRatio = 28;
inline constexpr DispId tsLineMinDeltaX = 29;
inline constexpr DispId tsLineMinSubscriptOverlap = 30;
inline constexpr DispId tsLineMinSuperscriptOverlap = 31;
inline constexpr DispId tsLineMinSuperscriptFontSizeRatio = 32;
inline constexpr DispId tsLineMaxSuperscriptFontSizeRatio = 33;
inline constexpr DispId tsLineMinSubscriptFontSizeRatio = 34;
inline constexpr DispId tsLineMaxSubscriptFontSizeRatio = 35;
inline constexpr DispId tsLineMaxSubscriptDeltaX = 36;
inline constexpr DispId tsLineMaxSuperscriptDeltaX = 37;
inline constexpr DispId tsBlockMaxSpacing = 38;
inline constexpr DispId tsBlockMaxFontSizeRatio = 39;
inline constexpr DispId tsBlockkOverlapSlack = 40;
inline constexpr DispId tsFlowMaxDeltaY = 41;
// The event OnError(lErr, sErr) on the event interface __Siftx.
inline constexpr DispId OnError = 1;
}  // namespace dispid

}  // namespace pdftextctl

#pragma once
// The dispatch identifiers of the Word control's interface _Quillfast2Ctrl and its event, for hosts
// that call it late-bound. Header only: naming them needs no link to the control.
#include "platform/dispatch/dispatchable.h"

namespace wordctl {

// Dispatch identifiers of the interface _Quillfast2Ctrl.
namespace dispid {
using platform::dispatch::DispId;
inline constexpr DispId FilesJustCreatedCount = 0x6803007D;
inline constexpr DispId FilesJustCreated = 0x6003007F;
inline constexpr DispId Verbose = 0x6803007C;
inline constexpr DispId StateFile = 0x6803007B;
inline constexpr DispId UseStateFile = 0x6803007A;
inline constexpr DispId ErrorString = 0x68030079;
inline constexpr DispId OptimizeForSpeed = 0x68030078;
inline constexpr DispId WordVersion = 0x68030075;
inline constexpr DispId WordBuild = 0x68030074;
inline constexpr DispId OutputFile_PassWord = 0x68030073;
inline constexpr DispId OutputFile_PassWord_TW = 0x68030072;
inline constexpr DispId InputFile_PassWord = 0x68030071;
inline constexpr DispId InputFile_PassWord_TW = 0x68030070;
inline constexpr DispId InputFileTemplate_PassWord = 0x6803006F;
inline constexpr DispId InputFileTemplate_PassWord_TW = 0x6803006E;
inline constexpr DispId ConvertSpecificPages = 0x6803006D;
inline constexpr DispId IsFileUnicode = 0x60030087;
inline constexpr DispId StateFileSave = 0x6003008A;
inline constexpr DispId StateFileLoad = 0x6003008B;
inline constexpr DispId bLoadingFromSkyDrive = 0x6003008C;
inline constexpr DispId OpenWordSaveAs = 0x6003008D;
inline constexpr DispId WordDocIsPasswordProtected = 0x6003008F;
inline constexpr DispId ConcatenateTwoTextFiles = 0x60030090;
inline constexpr DispId ConcatenateTwoTextFilesEx = 0x60030091;
inline constexpr DispId DeleteEmptyLinesFromTextFile = 0x60030092;
inline constexpr DispId WordIsInstalled = 0x60030093;
inline constexpr DispId TestSaveAsPDF = 0x60030094;
inline constexpr DispId HideWordIfVisible = 0x60030098;
// The event OnError on the event interface __Quillfast2Ctrl.
inline constexpr DispId OnError = 1;
}  // namespace dispid

}  // namespace wordctl

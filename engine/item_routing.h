#pragma once
// One input file of a conversion row into its target: a PDF goes straight to the rasterising step;
// any other document is rendered to a temporary PDF (by the word-processing control, or by Word for
// conversion method 1) that is rasterised and removed, or saved straight as the PDF or PDF/A
// target. After full success the file options apply: the input's time stamps onto what was
// written, then the move of the input into the move folder, or its delete.
//
// The temporary PDF is "<target name>.tmppp123" inside a private folder made beside the target, so
// no other process can put anything in its place; the folder and the file go on every path. The
// input is moved or deleted only when its own conversion succeeded and the run was not paused while
// it was converted (a pause can leave pages unwritten), never when it is the target itself.
//
// Within a mask row whose documents are rendered ahead (session.renderAhead), the document's PDF
// comes from there into the temporary PDF, with the code and text its own rendering would give.
//
// Failures are codes in the item's lErr with their texts in sErr; nothing throws. One thread.
#include <cstdint>
#include <string>

#include "engine/engine_session.h"
#include "engine/file_operations.h"
#include "jobs/conversion_options.h"

namespace engine {

// Results of the Word path (WordConversionResultCodes).
enum WordConversionResultCodes : std::int32_t {
    WordConverted = 0,
    WordCannotOpenSource = -2,
    WordCannotStart = -3,
    WordCannotEnd = -4,
    WordNoOutputFile = -7,
    WordEmptyPath = -8,
    WordPasswordProtected = -9,
    WordFailedToConvert = -10,
    WordNeedsPdfAddIn = -11,
    WordVersionTooNew = -12,
};

// Result of the rendering when no temporary PDF can be made beside the target.
inline constexpr std::int32_t kCannotMakeTemporaryPdf = -3;
// Result of a conversion whose target is its own input (the same file, or the same name): it is
// refused before anything is written, so the input stays as it was.
inline constexpr std::int32_t kTargetIsTheInput = -6;

// Result of a conversion whose input was then left where it is, though a move or delete was asked:
// its folder or its name was swapped since it was read, or another user's entry stands in the way
// (the file there is not the input read, and stays as it is), or a move-to folder others may write
// already holds its name. The text in sErr says why and names the input.
inline constexpr std::int32_t kOriginalLeftInPlace = -20;

// The order in which a row that made its output moves and deletes its input, as the settings ask.
enum class OriginalAfterwards { MoveThenDelete, DeleteThenMove, MoveOnly };

// Moves and deletes the input of a row whose output was made, as the settings ask. 0, or
// kOriginalLeftInPlace (also in item.lErr, with sErr saying why and naming the input) when the file
// layer refused to touch what now stands at the input's name or a move-to folder others may write
// already holds it. Any other failure of a move or a delete is not reported.
std::int32_t DisposeOfOriginal(EngineSession& session, jobs::clsConversionOptions& item, OriginalAfterwards order);

// Sets up the hidden input control as the main window's load does: view values, links enabled,
// Word fields loaded (of the five kinds a form or a merge uses), high-edit fields not, and a US
// Letter page for documents that bring no page size of their own.
void SetUpConversionTextControl(platform::textcontrol::TXTextControl& control);

// Converts the item's one input into its target. The item's sOriginalFile, sTargetFile and
// lTargetFileType are its own again on return. Returns the last step's code, also in item.lErr;
// kTargetIsTheInput, with nothing written, when the target names the input itself.
std::int32_t PerformConversionItem(EngineSession& session, jobs::clsConversionOptions& item);

// Renders the item's input through Word into sTargetFile as Word format lTargetFileType. Returns a
// WordConversionResultCodes value, also in item.lErr, with its text in item.sErr.
std::int32_t ConvertViaWord(EngineSession& session, jobs::clsConversionOptions& item);

// The text of a Word path code (translated); word gives the failure text (-10) and version (-12).
std::string GetWordConversionMessage(std::int32_t code, WordControl& word, foundation::Host& host);

}  // namespace engine

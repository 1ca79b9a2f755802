#pragma once
// The two row steps: a conversion row (action "C") and a special-process row (action "S"). A row
// names one input file or a folder with a mask; the step lists the files, names one target per
// file (the pattern's folder, the input's sub-folder below it unless "Save to Input folder" is set,
// the input's base name and the pattern's extension), runs the per-file step on each, shows
// progress, logs every failed file, and stops between files when the run is paused. The documents
// of a mask are rendered ahead by further offices where that applies (engine/render_ahead.h).
//
// Results: 0 every file passed; -1 the run must stop; -10000 the input gave no file to work on (a
// mask that matches nothing included), logged; otherwise the code of the last failed file, whose
// code and text the row's item (the block) then carries. One thread; nothing throws.
#include <cstdint>
#include <string>

#include "engine/engine_session.h"
#include "jobs/conversion_options.h"

namespace engine {

std::int32_t PerformBlockConversion(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& block);
std::int32_t PerformBlockSpecialized(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& block);

// The sub-folder of a listed file below the mask's folder: "a/b/" for the mask folder "/in/" and
// the file "/in/a/b/x.docx"; "" when the file lies in the mask's folder.
std::string SubFolderBelowMask(const std::string& maskFolder, const std::string& file);

}  // namespace engine

#pragma once
// The special processes a job row runs instead of a conversion ("S" followed by the process number):
// reload the next chunk of a job file (1), append (50), remove empty lines (55), search and replace
// (56) and launch a program (60). The row steps hand each item here; the result goes into the item's
// lErr and sErr and is returned. One thread: the one that owns the session's host.
#include <cstdint>

#include "engine/engine_session.h"
#include "jobs/conversion_options.h"

namespace engine {

// Runs the item's special process. Returns item.lErr: 0 when it succeeded, otherwise the failure's
// code with its text in item.sErr.
std::int32_t PerformSpecializedItem(EngineSession& session, jobs::clsConversionOptions& item);

}  // namespace engine

#pragma once
// What the process sets up first, while it still has a single thread.

#include "platform/result.h"

namespace brisquelle {

// Everything the program creates is its user's alone: the mask 077 (folders 0700, files 0600, its children's
// files too); the data folders an earlier version left open to others are closed to them
// (close_data_folders_to_others); and the child guard runs. The error is the guard's.
[[nodiscard]] Status prepare_program_process();

}  // namespace brisquelle

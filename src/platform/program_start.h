#pragma once
// What the process sets up first, while it still has a single thread.

#include "platform/result.h"

namespace brisquelle {

// The child guard runs. The error is the guard's.
[[nodiscard]] Status prepare_program_process();

}  // namespace brisquelle

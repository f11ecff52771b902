#include "core/console/console_modes.h"

namespace brisquelle {

int run_diagnose_search(ModeArgs) { return mode_not_built("--diagnose-search"); }

}  // namespace brisquelle

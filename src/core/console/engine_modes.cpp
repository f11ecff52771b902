#include "core/console/console_modes.h"

namespace brisquelle {

int run_diagnose_engine(ModeArgs) { return mode_not_built("--diagnose-engine"); }

int run_check_engine_update(ModeArgs) { return mode_not_built("--check-engine-update"); }

}  // namespace brisquelle

#include "core/console/console_modes.h"

namespace brisquelle {

int run_diagnose_player(ModeArgs) { return mode_not_built("--diagnose-player"); }

}  // namespace brisquelle

#include "core/console/console_modes.h"

namespace brisquelle {

int run_diagnose_channel(ModeArgs) { return mode_not_built("--diagnose-channel"); }

}  // namespace brisquelle

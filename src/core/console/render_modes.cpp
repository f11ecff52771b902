#include "core/console/console_modes.h"

namespace brisquelle {

int run_diagnose_render(ModeArgs) { return mode_not_built("--diagnose-render"); }

int run_diagnose_hd_render(ModeArgs) { return mode_not_built("--diagnose-hd-render"); }

int run_compare_window(ModeArgs) { return mode_not_built("--compare-window"); }

}  // namespace brisquelle

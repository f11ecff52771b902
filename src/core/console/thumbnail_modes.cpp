#include "core/console/console_modes.h"

namespace brisquelle {

int run_diagnose_thumbnail(ModeArgs) { return mode_not_built("--diagnose-thumbnail"); }

int run_clean_thumbnail_cache(ModeArgs) { return mode_not_built("--clean-thumbnail-cache"); }

}  // namespace brisquelle

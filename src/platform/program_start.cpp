#include "platform/program_start.h"

#include "platform/child_guard.h"

namespace brisquelle {

Status prepare_program_process() {
    return start_child_guard();
}

}  // namespace brisquelle

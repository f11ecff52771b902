/*
 * Sets the file mask before the later steps, so that anything they create gets it.
 */
#include "platform/program_start.h"

#include <sys/stat.h>

#include "platform/child_guard.h"
#include "platform/folders.h"

namespace brisquelle {

Status prepare_program_process() {
    ::umask(077);
    close_data_folders_to_others();
    return start_child_guard();
}

}  // namespace brisquelle

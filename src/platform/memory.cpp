#include "platform/memory.h"

#include <malloc.h>

namespace brisquelle {

void return_large_blocks_to_the_system() {
    // Setting the threshold also stops the allocator from moving it.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void return_free_pages_to_the_system() { ::malloc_trim(0); }

}  // namespace brisquelle

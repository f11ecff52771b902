#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/memory.h"

namespace {

long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// A block of `bytes` written through, which the compiler may not leave out with its free().
void* written_block(std::size_t bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// Pictures of 480 × 360 decoded, drawn and dropped one after the other, as a list scrolled by: once they are all
// freed, the process is back to what it held, though a large block freed before would have taught the allocator
// to carve blocks of that size out of its heap.
TEST(LargeBlocks, GoBackToTheSystemWhenFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
    brisquelle::return_large_blocks_to_the_system();
    const std::size_t picture = 480 * 360 * 4;
    std::free(written_block(picture + 4096));

    const long before = resident_bytes();
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) blocks.push_back(written_block(picture));
    void* last = written_block(4096);  // a small block after them keeps the heap from shrinking at its end
    ASSERT_GT(resident_bytes() - before, long(48 * picture));
    for (void* block : blocks) std::free(block);
    EXPECT_LT(resident_bytes() - before, long(4 * picture));
    std::free(last);
}

}  // namespace

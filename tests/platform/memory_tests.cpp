#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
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

// A video's decoder threads, each allocating in a heap of its own, fill them with frames under the mapping threshold
// and free them as the video closes, but for the small blocks between them that outlive it: a heap only shrinks at
// its end, and the freed pages between the blocks in use stay the process's until they are given back.
TEST(FreePages, GoBackToTheSystemFromEveryThreadsHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
    brisquelle::return_large_blocks_to_the_system();
    constexpr std::size_t kFrame = 100 * 1024;  // the colour planes of a 854 × 480 frame
    constexpr int kThreads = 4, kFrames = 160;
    const long before = resident_bytes();
    std::vector<std::vector<void*>> outliving(kThreads);
    std::vector<std::thread> decoders;
    for (std::size_t t = 0; t < kThreads; ++t) {
        decoders.emplace_back([&kept = outliving[t]] {
            std::vector<void*> frames;
            for (int i = 0; i < kFrames; ++i) {
                frames.push_back(written_block(kFrame));
                if (i % 16 == 15) kept.push_back(written_block(64));
            }
            for (void* frame : frames) std::free(frame);
        });
    }
    for (std::thread& decoder : decoders) decoder.join();
    const long held = resident_bytes() - before;
    ASSERT_GT(held, long(kThreads * kFrames * kFrame / 2));

    brisquelle::return_free_pages_to_the_system();
    EXPECT_LT(resident_bytes() - before, held / 8);
    for (const auto& kept : outliving) {
        for (void* block : kept) std::free(block);
    }
}

}  // namespace

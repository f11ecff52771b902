/*
 * Spawns short-lived threads and checks their names, their numbers and how their handles end them.
 * Bodies report through locals of the test, which are read after a join or are atomic. Thread
 * numbers come from one running sequence, so apart from the main thread's 1 the cases compare
 * neighbouring numbers instead of fixed ones. Bodies that wait poll their stop token, so a handle
 * that joined without requesting the stop would hang the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/threads.h"

namespace {

using brisquelle::ThreadHandle;

// The path resolves to whichever thread opens it, so this must run inside the thread whose name is
// wanted. getline drops the newline that ends the entry.
std::string kernel_name_of_current_thread() {
    std::ifstream comm("/proc/thread-self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(Threads, IdentityNumbersInCreationOrderAndShortKernelNames) {
    EXPECT_EQ(brisquelle::current_thread_identity().number, 1u);
    EXPECT_EQ(brisquelle::current_thread_identity().name, "main");

    // Plain variables written by the first thread; they may be read only after the join below,
    // which orders the writes before the reads.
    std::string full_name, kernel_name;
    std::uint64_t number = 0;
    auto first = ThreadHandle::spawn("subscription-news", [&](std::stop_token) {
        full_name = brisquelle::current_thread_identity().name;
        number = brisquelle::current_thread_identity().number;
        kernel_name = kernel_name_of_current_thread();
    });
    ASSERT_TRUE(first);
    auto second = ThreadHandle::spawn("mpv-service", [](std::stop_token) {});
    ASSERT_TRUE(second);
    // Holds only while no other thread takes a number between the two spawns.
    EXPECT_EQ(second->thread_number(), first->thread_number() + 1);
    const auto first_number = first->thread_number();
    EXPECT_TRUE(first->join());
    EXPECT_EQ(full_name, "subscription-news");
    // "subscription-news" has 17 bytes, so the last two are cut.
    EXPECT_EQ(kernel_name, "subscription-ne");  // the kernel keeps 15 bytes
    EXPECT_EQ(number, first_number);
    // The ASCII part takes 14 bytes and each é two, so a cut at 15 would keep half a character;
    // the name stops at 14.
    EXPECT_EQ(brisquelle::kernel_thread_name("miniatures-lo-éé"), "miniatures-lo-");  // not inside a character
}

TEST(Threads, ForeignThreadTakesTheNextNumberOnFirstAsk) {
    std::uint64_t number = 0;
    std::string name;
    // A plain std::thread never passes through spawn, so its first identity call gives it a
    // number. The second call must not use up another, or `later` would be two ahead.
    std::thread foreign([&] {
        number = brisquelle::current_thread_identity().number;
        name = brisquelle::current_thread_identity().name;
    });
    foreign.join();
    auto later = ThreadHandle::spawn("later", [](std::stop_token) {});
    ASSERT_TRUE(later);
    EXPECT_EQ(name, "unnamed");
    EXPECT_EQ(later->thread_number(), number + 1);
}

TEST(Threads, ReleaseStopsAndJoins) {
    // Declared outside the inner block, whose end destroys the handle while the body may still be
    // about to write here.
    std::atomic<bool> ended{false};
    {
        auto worker = ThreadHandle::spawn(
            "waiter",
            [&](std::stop_token stop) {
                while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ended = true;
            },
            brisquelle::kLargeThreadStack);
        ASSERT_TRUE(worker);
    }
    EXPECT_TRUE(ended);
}

TEST(Threads, BodyExceptionEndsTheThreadAndIsReported) {
    auto worker = ThreadHandle::spawn("thrower", [](std::stop_token) { throw std::runtime_error("boom"); });
    ASSERT_TRUE(worker);
    // The exception stays inside the thread; a false join is how the owner learns of it.
    EXPECT_FALSE(worker->join());
}

TEST(Threads, MovingOverAHandleStopsAndJoinsItsThreadFirst) {
    // Builds a body that counts its own ending in the given counter. It holds only a reference, so
    // the counters are declared before the handles.
    auto waiter = [](std::atomic<int>& ended) {
        return [&ended](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ended;
        };
    };
    std::atomic<int> first_ended{0}, second_ended{0};
    auto first = ThreadHandle::spawn("first", waiter(first_ended));
    auto second = ThreadHandle::spawn("second", waiter(second_ended));
    ASSERT_TRUE(first && second);
    // Read before the move, since the number goes to `first` along with the thread.
    const std::uint64_t second_number = second->thread_number();
    *first = std::move(*second);
    EXPECT_EQ(first_ended, 1);  // stopped and joined before the assignment returned
    EXPECT_EQ(second_ended, 0);
    EXPECT_FALSE(second->joinable());
    EXPECT_EQ(first->thread_number(), second_number);
    first->request_stop();
    // True because the body returned normally. The stop requested through `first` reached the
    // thread spawned as "second", as its counter shows.
    EXPECT_TRUE(first->join());
    EXPECT_EQ(second_ended, 1);
}

}  // namespace

// The stream expiry read from the addresses, with checked arithmetic, and the run's background threads.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/background_threads.h"
#include "core/controllers/playback_state.h"

namespace brisquelle {
namespace {

// Checks the expiry computed from a stream's addresses, then the group of background threads that
// is cancelled and joined as one. The expiry is the earlier of the two addresses' times, and it is
// unknown as soon as one address present lacks a readable "expire". The thread tests pass in the
// function that creates threads, so one can use real threads and the other a creation that fails.
TEST(StreamExpiry, ReadFromBothAddressesWithCheckedArithmetic) {
    struct Case {
        const char* video;
        std::optional<std::string> audio;
        std::optional<std::int64_t> expiry;
    };
    const std::int64_t n = 1'718'030'000;
    // File time counts 100 ns units from 1601, so 1718030000 s becomes 17180300000000000 +
    // 116444736000000000 = 133625036000000000. Of the two rows out of range, 910692730086 still
    // fits after the multiplication and overflows in the addition; the last one overflows in the
    // multiplication.
    const Case cases[] = {
        {"https://v.example/p?ei=a&expire=1718030000&x=1", std::nullopt, n * 10'000'000 + 116'444'736'000'000'000},
        {"https://v.example/p?expire=1718030000", "https://a.example/p?expire=1718020000",
         1'718'020'000LL * 10'000'000 + 116'444'736'000'000'000},
        {"https://v.example/p?expire=1718030000", "https://a.example/p?sig=1", std::nullopt},
        {"https://v.example/p?sig=1", std::nullopt, std::nullopt},
        {"https://v.example/p?expires=1718030000", std::nullopt, std::nullopt},
        {"https://v.example/p?expire=17180x", std::nullopt, std::nullopt},
        // Past the 64-bit range once scaled to file-time units: not known, so never reused.
        {"https://v.example/p?expire=910692730086", std::nullopt, std::nullopt},
        {"https://v.example/p?expire=9223372036854775", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        StreamInfo stream;
        stream.video_url = c.video;
        stream.audio_url = c.audio;
        EXPECT_EQ(stream_expiry(stream), c.expiry) << c.video;
    }
    // The last second that fits: the result is 4775807 units below the 64-bit maximum, less than
    // the 10000000 of one more second.
    EXPECT_EQ(unix_seconds_to_file_time(910'692'730'085), 9'223'372'036'850'000'000);
}

TEST(BackgroundThreads, CancelAndJoinRaisesEveryFlagAndWaits) {
    BackgroundThreads threads(
        [](std::string name, ThreadHandle::Body body) { return ThreadHandle::spawn(std::move(name), std::move(body)); });
    std::atomic<int> ended{0};
    std::vector<SharedCancel> flags;
    for (int i = 0; i < 3; ++i) {
        auto cancel = std::make_shared<CancelFlag>(false);
        flags.push_back(cancel);
        ASSERT_TRUE(threads.start("waiter", cancel, [cancel, &ended] {
            while (!cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ended;
        }));
    }
    // Exact without any waiting, since no body can end before its flag is raised.
    EXPECT_EQ(threads.running(), 3u);
    threads.cancel_and_join();
    // Read straight after the call: a version that raised the flags without joining could still
    // show fewer than 3.
    EXPECT_EQ(ended.load(), 3);
    for (const auto& flag : flags) EXPECT_TRUE(flag->load());
    EXPECT_EQ(threads.running(), 0u);
}

TEST(BackgroundThreads, CreationFailureIsReturned) {
    BackgroundThreads threads([](std::string, ThreadHandle::Body) -> Result<ThreadHandle> {
        return Error{"Ressource temporairement indisponible", 11};
    });
    // A null flag is accepted, and the creator's error comes back with its message unchanged.
    const Status started = threads.start("x", nullptr, [] {});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, "Ressource temporairement indisponible");
}

}  // namespace
}  // namespace brisquelle

/*
 * Runs real worker threads against a temporary folder and checks their answers and their shutdown.
 * Each request goes into one worker's own queue, while answers return through a shared queue
 * tagged with the worker's index. Both requests are refused before the cache folder appears. The
 * threads then pass to a book, whose destruction ends them.
 */
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "core/thumbnail_book.h"
#include "tools/thumbnails/thumbnail_worker.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;

// Polls up to 1000 times, 10 ms apart, so a silent worker fails the test after about ten seconds
// instead of hanging it.
std::optional<ThumbnailResult> wait_for_result(ThumbnailResultQueue& results) {
    for (int i = 0; i < 1000; ++i) {
        if (auto result = results.try_receive()) return result;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(ThumbnailWorkers, AnswerOnTheSharedQueueAndStopWhenTheBookIsReleased) {
    brisquelle::testing::TempDir dir;
    const auto folder = dir / "thumbnails";
    auto started = start_thumbnail_workers(std::make_shared<ThumbnailCache>(folder));
    ASSERT_TRUE(started.ok()) << started.error().message;
    // Kept apart from the threads, which are moved away later, so the queues can still be probed
    // once the book is gone.
    ThumbnailChannels channels = started->channels;

    // Cancelled before the worker took it: answered without touching the disk.
    ThumbnailRequest withdrawn{"aqz-KE-bpKQ", "", std::chrono::steady_clock::now(), std::make_shared<CancelFlag>(true)};
    ASSERT_EQ(channels.requests[2]->try_send(withdrawn), SendOutcome::Sent);
    auto result = wait_for_result(*channels.results);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->worker, 2u);
    EXPECT_EQ(result->video_id, "aqz-KE-bpKQ");
    EXPECT_EQ(result->outcome.error().message, "Miniature annulée");
    EXPECT_FALSE(std::filesystem::exists(folder));

    // The flag is false, so the refusal comes from the five-character id and not from
    // cancellation.
    ThumbnailRequest invalid{"short", "", std::chrono::steady_clock::now(), std::make_shared<CancelFlag>(false)};
    // Held for the later comparison, which is by pointer: an equal value in another flag would not
    // pass.
    const SharedCancel flag = invalid.cancel;
    ASSERT_EQ(channels.requests[1]->try_send(invalid), SendOutcome::Sent);
    result = wait_for_result(*channels.results);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->worker, 1u);
    EXPECT_EQ(result->cancel, flag) << "the result carries the request's own flag";
    EXPECT_EQ(result->outcome.error().message, "Identifiant de miniature invalide");
    EXPECT_FALSE(std::filesystem::exists(folder));

    // The book's release closes the queues and joins the three threads.
    { ThumbnailBook book(channels, std::move(started->threads)); }
    ThumbnailRequest late{"aqz-KE-bpKQ", "", std::chrono::steady_clock::now(), std::make_shared<CancelFlag>(false)};
    EXPECT_EQ(channels.requests[0]->try_send(late), SendOutcome::Closed);
}

}  // namespace

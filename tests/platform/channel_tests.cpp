// The channel's wait for an item: an item or a wake-up ends it; a wake-up made before the wait is kept for that
// wait and taken by it; neither takes an item.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/channel.h"

namespace {

using brisquelle::Channel;
using namespace std::chrono_literals;

TEST(Channel, AWakeUpEndsOneWaitWithoutAnItem) {
    Channel<int> channel;
    EXPECT_FALSE(channel.wait_for_item({}, 0ms));
    channel.wake();
    channel.wake();  // one wait takes both
    EXPECT_TRUE(channel.wait_for_item({}, 0ms));
    EXPECT_FALSE(channel.wait_for_item({}, 0ms));

    channel.try_send(7);
    EXPECT_TRUE(channel.wait_for_item({}, 0ms));
    EXPECT_TRUE(channel.wait_for_item({}, 0ms));  // the item stays queued
    EXPECT_EQ(channel.try_receive(), 7);

    // A wait without bound ends at a wake-up from another thread.
    std::thread waker([&] {
        std::this_thread::sleep_for(20ms);
        channel.wake();
    });
    EXPECT_TRUE(channel.wait_for_item({}, std::nullopt));
    waker.join();
    EXPECT_EQ(channel.size(), 0u);
}

}  // namespace

// The one-item hand-off: which item wins, and that a replaced item is released outside the lock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/mailbox.h"

namespace {

using brisquelle::Mailbox;

TEST(Mailbox, PutKeepsTheNewestAndOfferTheOldest) {
    Mailbox<std::string> box;
    EXPECT_FALSE(box.take());
    EXPECT_FALSE(box.put("a"));
    EXPECT_TRUE(box.put("b"));  // "a" was never taken
    EXPECT_FALSE(box.offer("c"));
    EXPECT_EQ(box.take(), "b");
    EXPECT_FALSE(box.take());
    EXPECT_TRUE(box.offer("d"));
    EXPECT_TRUE(box.put("e"));
    EXPECT_EQ(box.take(), "e");
}

// An item whose release touches the same mailbox (a frame whose last share runs a callback) must not deadlock.
TEST(Mailbox, ReplacedAndRefusedItemsAreReleasedUnlocked) {
    struct Item {
        std::function<void()> on_release;
        ~Item() {
            if (on_release) on_release();
        }
    };
    Mailbox<std::shared_ptr<Item>> box;
    int released = 0;
    auto touching = [&] {
        auto item = std::make_shared<Item>();
        item->on_release = [&] {
            EXPECT_FALSE(box.offer(nullptr));  // the box is full again by then
            ++released;
        };
        return item;
    };
    box.put(touching());
    EXPECT_TRUE(box.put(std::make_shared<Item>()));  // releases the first item
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(box.offer(touching()));  // refused, and released
    EXPECT_EQ(released, 2);
    auto kept = box.take();
    ASSERT_TRUE(kept && *kept);
    EXPECT_FALSE((*kept)->on_release);
}

TEST(Mailbox, ConsumerSeesANewerItemEachTime) {
    Mailbox<int> box;
    constexpr int kLast = 20000;
    std::thread producer([&] {
        for (int i = 1; i <= kLast; ++i) box.put(i);
    });
    int seen = 0;
    while (seen < kLast) {
        if (auto item = box.take()) {
            ASSERT_GT(*item, seen);
            seen = *item;
        }
    }
    producer.join();
    EXPECT_FALSE(box.take());
}

}  // namespace

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "core/thumbnail_book.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;

std::string video_id(int n) {
    std::string id = "id" + std::to_string(n);
    id.resize(11, '-');
    return id;
}

std::vector<ThumbnailPair> pairs(int first, int count, const std::string& url = "https://i.ytimg.com/x.jpg") {
    std::vector<ThumbnailPair> list;
    for (int i = first; i < first + count; ++i) list.push_back({video_id(i), url});
    return list;
}

DecodedImage picture() { return DecodedImage{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}}; }

// Plays the three workers: takes what the book sent and answers when told.
class BookTest : public ::testing::Test {
protected:
    struct Held {
        ThumbnailRequest request;
        unsigned worker;
    };

    BookTest() : channels_(make_thumbnail_channels()), book_(std::make_unique<ThumbnailBook>(channels_, std::array<ThreadHandle, 3>{}, clock_)) {}

    // One tick; the requests it sent are taken out of the worker queues.
    bool tick(int start, int end, Page page = Page::Search, bool player = false) {
        const bool applied = book_->thumbnail_step({player, false, page, start, end}, [&] { ++refreshes_; });
        for (unsigned worker = 0; worker < 3; ++worker) {
            while (auto request = channels_.requests[worker]->try_receive()) held_.push_back({std::move(*request), worker});
        }
        return applied;
    }

    void answer(const Held& held, Result<DecodedImage> outcome) {
        ASSERT_TRUE(channels_.results->send(
            {held.request.video_id, std::move(outcome), held.request.created, held.request.cancel, held.worker}));
    }
    void answer_oldest(Result<DecodedImage> outcome) {
        ASSERT_FALSE(held_.empty());
        answer(held_.front(), std::move(outcome));
        held_.erase(held_.begin());
    }

    std::vector<std::string> held_ids() const {
        std::vector<std::string> ids;
        for (const auto& held : held_) ids.push_back(held.request.video_id);
        return ids;
    }
    bool decoded(int n) const { return book_->thumbnail_state_for(video_id(n)) != book_->placeholder(); }

    // Requests, answers with pictures and applies until nothing is out.
    void decode_everything_visible(int rows) {
        tick(0, rows);
        while (!held_.empty()) {
            answer_oldest(picture());
            tick(0, rows);
        }
    }

    brisquelle::testing::ManualClock clock_;
    ThumbnailChannels channels_;
    std::unique_ptr<ThumbnailBook> book_;
    std::vector<Held> held_;
    int refreshes_ = 0;
};

TEST_F(BookTest, VisitsTheScreenThenTwelveBelowThenFourAbove) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 100));
    tick(0, 0);
    EXPECT_TRUE(held_.empty());
    tick(30, 20);
    EXPECT_TRUE(held_.empty());

    std::vector<std::string> order;
    tick(10, 20);
    EXPECT_EQ(held_ids(), (std::vector<std::string>{video_id(10), video_id(11), video_id(12)}));
    for (int i = 0; i < 40 && !held_.empty(); ++i) {
        order.push_back(held_.front().request.video_id);
        answer_oldest(Error{"Statut HTTP de miniature inattendu : 404"});
        tick(10, 20);
    }
    std::vector<std::string> expected;
    for (int row = 10; row < 32; ++row) expected.push_back(video_id(row));
    for (int row = 6; row < 10; ++row) expected.push_back(video_id(row));
    EXPECT_EQ(order, expected);
    EXPECT_EQ(refreshes_, 26) << "every applied result, failures too, refreshes the rows";
}

TEST_F(BookTest, FailedIdsWaitLongerAfterEachFailure) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 1));
    tick(0, 1);
    for (const int delay : {3, 10, 30, 60, 120, 300, 300, 300}) {
        ASSERT_EQ(held_.size(), 1u);
        answer_oldest(Error{"Miniature trop volumineuse"});
        EXPECT_TRUE(tick(0, 1));
        clock_.advance(std::chrono::seconds(delay) - 1ms);
        tick(0, 1);
        EXPECT_TRUE(held_.empty()) << "retried before " << delay << " s";
        clock_.advance(1ms);
        tick(0, 1);
        EXPECT_EQ(held_.size(), 1u) << "not retried after " << delay << " s";
    }
    answer_oldest(picture());
    tick(0, 1);
    EXPECT_TRUE(decoded(0));
    clock_.advance(1h);
    tick(0, 1);
    EXPECT_TRUE(held_.empty()) << "a decoded id is not asked again";
    EXPECT_EQ(thumbnail_retry_delay_seconds(0), 3u);
    EXPECT_EQ(thumbnail_retry_delay_seconds(1000), 300u);
}

TEST_F(BookTest, ANewAddressRetriesAFailedIdAtOnce) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 2));
    tick(0, 2);
    answer_oldest(Error{"Statut HTTP de miniature inattendu : 404"});
    tick(0, 2);
    answer_oldest(picture());
    tick(0, 2);
    ASSERT_TRUE(held_.empty());

    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 2, "https://i.ytimg.com/new.jpg"));
    tick(0, 2);
    ASSERT_EQ(held_ids(), std::vector<std::string>{video_id(0)});
    EXPECT_EQ(held_.front().request.thumbnail_url, "https://i.ytimg.com/new.jpg");
    EXPECT_TRUE(decoded(1)) << "a decoded picture stays";
}

TEST_F(BookTest, ReplacedListsCancelWhatTheyNoLongerShow) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 3));
    tick(0, 3);
    ASSERT_EQ(held_.size(), 3u);

    // The same rows again, then the same ids in another order: nothing listed is withdrawn.
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 3));
    auto reversed = pairs(0, 3);
    std::reverse(reversed.begin(), reversed.end());
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, reversed);
    for (const auto& held : held_) EXPECT_FALSE(held.request.cancel->load());

    // A search empties the list on screen: every request out is cancelled, and their pictures are dropped.
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, std::vector<ThumbnailPair>{});
    for (const auto& held : held_) EXPECT_TRUE(held.request.cancel->load());
    answer_oldest(picture());
    EXPECT_FALSE(tick(0, 3));
    EXPECT_EQ(refreshes_, 0);

    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 1));
    EXPECT_FALSE(decoded(0));
    tick(0, 1);
    ASSERT_EQ(held_.size(), 3u) << "the first slot is free again, the id unknown";
    EXPECT_EQ(held_.back().request.video_id, video_id(0));
    EXPECT_EQ(held_.back().worker, 0u);
}

TEST_F(BookTest, FollowsTheListOnScreen) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 1));
    book_->set_list_thumbnails(ThumbnailListKind::HomeLists, pairs(10, 1));
    book_->set_list_thumbnails(ThumbnailListKind::WatchSuggestions, pairs(20, 1));
    tick(0, 5, Page::Subscriptions);
    tick(0, 5, Page::History, true);
    tick(0, 5, Page::History);
    EXPECT_EQ(held_ids(), (std::vector<std::string>{video_id(10), video_id(20), video_id(0)}));
}

TEST_F(BookTest, KeepsListedPicturesAndAtMost160Others) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 170));
    decode_everything_visible(170);
    for (int i = 0; i < 170; ++i) ASSERT_TRUE(decoded(i)) << i;

    // 170 states held, none of them listed any more: all are forgotten.
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(200, 100));
    EXPECT_FALSE(decoded(169));

    decode_everything_visible(100);
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(300, 100));
    for (int i = 200; i < 300; ++i) ASSERT_TRUE(decoded(i)) << "100 states: kept while unlisted";
    decode_everything_visible(100);
    // 200 decoded: the 40 least recently decoded of those no list shows are dropped.
    for (int i = 200; i < 240; ++i) EXPECT_FALSE(decoded(i)) << i;
    for (int i = 240; i < 400; ++i) EXPECT_TRUE(decoded(i)) << i;
}

TEST_F(BookTest, ReleaseCancelsHeldRequestsAndClosesTheQueues) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 2));
    tick(0, 2);
    ASSERT_EQ(held_.size(), 2u);
    book_.reset();
    for (const auto& held : held_) EXPECT_TRUE(held.request.cancel->load());
    ThumbnailRequest late{video_id(5), "", clock_.now(), std::make_shared<CancelFlag>(false)};
    for (const auto& queue : channels_.requests) EXPECT_EQ(queue->try_send(late), SendOutcome::Closed);
}

TEST(ThumbnailPlaceholder, DrawsTheCyanPlayMarkOnTheDarkBackground) {
    const QImage image = make_thumbnail_placeholder();
    ASSERT_EQ(image.size(), QSize(160, 90));
    ASSERT_EQ(image.format(), QImage::Format_RGBA8888);
    const auto pixel = [&](int x, int y) {
        const uchar* p = image.constScanLine(y) + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::array<int, 4> cyan{0x00, 0xBC, 0xD4, 0xFF}, background{0x10, 0x18, 0x20, 0xFF};
    EXPECT_EQ(pixel(80, 45), cyan);
    for (int y = 0; y < 90; ++y) {
        EXPECT_EQ(pixel(66, y), background) << y;
        EXPECT_EQ(pixel(93, y), background) << y;
        EXPECT_EQ(pixel(92, y), y >= 33 && y <= 57 ? cyan : background) << y;
    }
    EXPECT_EQ(pixel(0, 0), background);
    EXPECT_EQ(pixel(67, 45), background) << "⌊1 ÷ 2⌋ is 0";
}

}  // namespace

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
    bool tick(int start, int end, const std::string& page = "Recherche", bool player = false) {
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
    // A new book over new queues: the one released closed its own.
    void fresh_book() {
        book_.reset();
        held_.clear();
        refreshes_ = 0;
        channels_ = make_thumbnail_channels();
        book_ = std::make_unique<ThumbnailBook>(channels_, std::array<ThreadHandle, 3>{}, clock_);
    }
    std::vector<Held>::iterator request_of(int n) {
        return std::find_if(held_.begin(), held_.end(),
                            [&](const Held& h) { return h.request.video_id == video_id(n); });
    }
    bool asked(int n) { return request_of(n) != held_.end(); }
    void answer_id(int n, Result<DecodedImage> outcome) {
        const auto held = request_of(n);
        ASSERT_NE(held, held_.end()) << n;
        answer(*held, std::move(outcome));
        held_.erase(held);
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

TEST_F(BookTest, VisitsTheScreenThenTheBandBelowThenTheBandAbove) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 100));
    tick(0, 0);
    EXPECT_TRUE(held_.empty());
    tick(30, 20);
    EXPECT_TRUE(held_.empty());

    struct Case {
        int start, end;
        std::vector<std::pair<int, int>> visits;  // row ranges, in order
    };
    const Case cases[] = {
        {40, 50, {{40, 50}, {50, 62}, {28, 40}}},  // twelve rows each side
        {4, 8, {{4, 8}, {8, 20}, {0, 4}}},         // the top of the list
        {40, 60, {{40, 60}, {60, 80}, {20, 40}}},  // a grid's screen: as many rows as are in view
        {90, 120, {{90, 100}, {78, 90}}},          // the end of the list
    };
    for (const Case& c : cases) {
        fresh_book();
        book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 100));
        std::vector<std::string> order;
        tick(c.start, c.end);
        for (int i = 0; i < 200 && !held_.empty(); ++i) {
            order.push_back(held_.front().request.video_id);
            answer_oldest(Error{"Statut HTTP de miniature inattendu : 404"});
            tick(c.start, c.end);
        }
        std::vector<std::string> expected;
        for (const auto& [first, end] : c.visits)
            for (int row = first; row < end; ++row) expected.push_back(video_id(row));
        EXPECT_EQ(order, expected) << c.start << "–" << c.end;
        EXPECT_EQ(refreshes_, int(expected.size())) << "every applied result, failures too, refreshes the rows";
    }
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

// A live tile whose address changes at every rebuild of its section, or that leaves the lists and comes back,
// is asked again only once its delay has passed.
TEST_F(BookTest, EveryRequestOfAFailedIdWaitsItsDelay) {
    const std::string first_url = "https://i.ytimg.com/x.jpg", new_url = "https://i.ytimg.com/new.jpg";
    struct Case {
        const char* what;
        std::function<void()> ask_again;
        const std::string& url;  // of the request once the delay has passed
    };
    const Case cases[] = {
        {"a new address",
         [&] { book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 2, new_url)); }, new_url},
        {"another list",
         [&] {
             book_->set_list_thumbnails(ThumbnailListKind::HomeLists, pairs(0, 1, new_url));
             tick(0, 1, "Accueil");
         },
         first_url},
        {"gone from every list beyond 160 states, then back",
         [&] {
             book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(1, 170));
             decode_everything_visible(170);
             book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(500, 1));
             book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 2, new_url));
         },
         new_url},
    };
    for (const Case& c : cases) {
        fresh_book();
        book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 2, first_url));
        tick(0, 2);
        answer_id(0, Error{"Statut HTTP de miniature inattendu : 404"});
        answer_id(1, picture());
        tick(0, 2);
        tick(0, 2);
        ASSERT_TRUE(held_.empty()) << c.what;

        c.ask_again();
        tick(0, 2);
        EXPECT_FALSE(asked(0)) << c.what << ": asked before its delay";
        clock_.advance(3s);
        tick(0, 2);
        ASSERT_TRUE(asked(0)) << c.what;
        EXPECT_EQ(request_of(0)->request.thumbnail_url, c.url) << c.what;
        // The second failure in a row waits 10 s, whatever asks meanwhile.
        answer_id(0, Error{"Statut HTTP de miniature inattendu : 404"});
        tick(0, 2);
        c.ask_again();
        clock_.advance(9s);
        tick(0, 2);
        EXPECT_FALSE(asked(0)) << c.what << ": the count of failures was lost";
        clock_.advance(1s);
        tick(0, 2);
        EXPECT_TRUE(asked(0)) << c.what;
    }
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
    tick(0, 5, "Abonnements");
    tick(0, 5, "Historique", true);
    tick(0, 5, "Historique");
    EXPECT_EQ(held_ids(), (std::vector<std::string>{video_id(10), video_id(20), video_id(0)}));
}

TEST_F(BookTest, ForgetsUnlistedStatesBeyond160) {
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 170));
    decode_everything_visible(170);
    EXPECT_TRUE(decoded(169));
    // 170 states held, none of them listed any more: all are forgotten.
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(200, 100));
    for (int i = 0; i < 170; ++i) EXPECT_FALSE(decoded(i)) << i;
}

// The history's 500 rows walked with the wheel, a screen of four rows at a time, each row's thumbnail a real-size
// picture: the book holds the band around the screen and the most recent others within the budget, and a row
// that comes back is asked again.
TEST_F(BookTest, HoldsTheBandAndTheMostRecentOthersWithinTheBudget) {
    const DecodedImage photo{480, 360, std::vector<std::uint8_t>(480 * 360 * 4, 0x80)};
    const qsizetype bytes = 480 * 360 * 4;
    const auto decode_band = [&](int start) {
        tick(start, start + 4);
        while (!held_.empty()) {
            answer_oldest(photo);
            tick(start, start + 4);
        }
    };
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 500));
    const std::size_t bound = 4 + 2 * kThumbnailBandRows + std::size_t(kThumbnailOthersBudget / bytes);
    std::size_t most = 0;
    for (int start = 0; start <= 496; start += 2) {
        decode_band(start);
        const int first = std::max(start - kThumbnailBandRows, 0), end = std::min(start + 4 + kThumbnailBandRows, 500);
        for (int row = first; row < end; ++row) ASSERT_TRUE(decoded(row)) << "row " << row << " of the band at " << start;
        const ThumbnailBook::Held held = book_->held_pictures();
        most = std::max(most, held.pictures);
        ASSERT_LE(held.pictures, bound) << "at " << start;
        ASSERT_EQ(held.bytes, qsizetype(held.pictures) * bytes);
    }
    EXPECT_GT(most, std::size_t(4 + 2 * kThumbnailBandRows)) << "others are kept within the budget";
    EXPECT_TRUE(decoded(496 - kThumbnailBandRows - 1)) << "the most recent others are kept";
    EXPECT_FALSE(decoded(0));

    // Another page: the list's pictures are all others now, within the budget.
    const int refreshes = refreshes_;
    tick(0, 0, "Accueil");
    EXPECT_GT(refreshes_, refreshes) << "the rows dropped were given the placeholder";
    EXPECT_LE(book_->held_pictures().bytes, kThumbnailOthersBudget);

    // Back at the top of the list: row 0 is asked again, and shows its picture once its worker has answered.
    tick(0, 4);
    ASSERT_FALSE(held_.empty());
    EXPECT_EQ(held_.front().request.video_id, video_id(0));
    decode_band(0);
    EXPECT_TRUE(decoded(0));
    EXPECT_FALSE(decoded(300));
    EXPECT_LE(book_->held_pictures().pictures, bound);

    // The video in the player keeps its picture wherever the list goes.
    ThumbnailScreen screen{false, false, "Historique", 0, 4, video_id(2)};
    book_->thumbnail_step(screen, {});
    for (int start = 4; start <= 400; start += 4) {
        screen.visible_rows_start = start;
        screen.visible_rows_end = start + 4;
        book_->thumbnail_step(screen, {});
        for (unsigned worker = 0; worker < 3; ++worker) {
            while (auto request = channels_.requests[worker]->try_receive()) {
                ASSERT_TRUE(channels_.results->send(
                    {request->video_id, photo, request->created, request->cancel, worker}));
                book_->thumbnail_step(screen, {});
            }
        }
    }
    EXPECT_FALSE(decoded(3));
    EXPECT_TRUE(decoded(2));
}

// A grid's screen of twenty cards and its band of sixty, more than the budget holds once the page is left: the
// cards that were in view are the ones kept, the first to be shown again.
TEST_F(BookTest, ThePicturesOfTheRowsInViewAreKeptFirst) {
    const DecodedImage photo{480, 360, std::vector<std::uint8_t>(480 * 360 * 4, 0x80)};
    ASSERT_LT(kThumbnailOthersBudget / (480 * 360 * 4), 60);
    book_->set_list_thumbnails(ThumbnailListKind::VideoGrid, pairs(0, 200));
    tick(40, 60);
    while (!held_.empty()) {
        answer_oldest(photo);
        tick(40, 60);
    }
    for (int row = 20; row < 80; ++row) ASSERT_TRUE(decoded(row)) << row;
    tick(0, 0, "Accueil");
    for (int row = 40; row < 60; ++row) EXPECT_TRUE(decoded(row)) << row;
    EXPECT_LE(book_->held_pictures().bytes, kThumbnailOthersBudget);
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

/*
 * Starts the subscriptions and home controllers, then routes window signals, UI ticks and finished
 * library writes to the page functions. Those functions receive a context built afresh for the
 * call, made of a controller's state and the shared pointers in `context_`. start() fills both
 * controllers and wires the signals last; entry points return early while a controller they need
 * is absent, which is also how late calls are dropped after shutdown().
 */
#include "core/controllers/channel_pages.h"

#include <span>

#include "core/controllers/home_controller.h"
#include "core/controllers/subscriptions_page.h"
#include "core/main_window/main_window.h"
#include "core/thumbnail_book.h"
#include "tools/thumbnails/channel_logos.h"

namespace brisquelle {

ChannelPages::ChannelPages() = default;
ChannelPages::~ChannelPages() { shutdown(); }

Status ChannelPages::start(ChannelPagesContext context) {
    // Stored before anything else, because subscriptions() and home_thumbnails() read it during
    // the rest of start().
    context_ = std::move(context);
    auto subscriptions = SubscriptionsController::start(channel_logo_folder());
    if (!subscriptions) return std::move(subscriptions).error();
    subscriptions_ = std::move(subscriptions).value();
    // `this->` is needed since the local variable `subscriptions` hides the method of that name.
    // The null argument stands for no current video.
    reload_subscriptions_list(this->subscriptions(nullptr));

    // The empty last member leaves the home controller on its default search,
    // search_suggestions().
    auto home = HomeController::start({context_.library_path, context_.clock, unix_seconds_now, {}});
    if (!home) return std::move(home).error();
    home_ = std::move(home).value();
    // A failed first load returns before wire_callbacks(), so no window signal is connected; the
    // controllers already made stay owned here until shutdown().
    if (Status loaded = home_->load(*context_.window, *context_.library, home_thumbnails()); !loaded) return loaded;
    wire_callbacks();
    return {};
}

// The context carries a pointer into the caller's optional, so it is built for this pass and not
// kept here.
void ChannelPages::tick(const std::optional<VideoEntry>& current_video) {
    if (!ready()) return;
    update_subscriptions_page(subscriptions(current_video ? &*current_video : nullptr));
    home_->update(*context_.window, *context_.library, home_thumbnails());
}

// Resetting an empty unique_ptr does nothing, so the destructor can call this again after an
// explicit shutdown().
void ChannelPages::shutdown() {
    // The suggestion threads, then the feed and live workers; then the subscriptions worker and its child.
    home_.reset();
    subscriptions_.reset();
}

bool ChannelPages::ready() const { return subscriptions_ && home_; }

// Dereferences `subscriptions_` without a test: callers check ready() first, and start() calls it
// only once the controller is assigned.
SubscriptionsContext ChannelPages::subscriptions(const VideoEntry* current_video) const {
    return SubscriptionsContext{subscriptions_->state(), *context_.window, *context_.library, *context_.writer,
                                *context_.grid, current_video};
}

// The lambdas capture the book pointer rather than `this`, so they depend on the book's lifetime
// and not on this object's.
HomeThumbnails ChannelPages::home_thumbnails() const {
    ThumbnailBook* book = context_.thumbnails;
    return HomeThumbnails{[book](const std::string& id) { return book->thumbnail_state_for(id); },
                          [book](std::vector<VideoEntry> rows) {
                              book->set_list_thumbnails(ThumbnailListKind::HomeLists,
                                                        std::span<const VideoEntry>(rows));
                          }};
}

// The window's home and subscriptions list kinds are the home state's list numbers.
static_assert(static_cast<int>(MainWindow::ListKind::Resume) == static_cast<int>(HomeList::Resume) &&
              static_cast<int>(MainWindow::ListKind::News) == static_cast<int>(HomeList::News) &&
              static_cast<int>(MainWindow::ListKind::Discover) == static_cast<int>(HomeList::Suggestions) &&
              static_cast<int>(MainWindow::ListKind::Latest) == static_cast<int>(HomeList::Latest) &&
              static_cast<int>(MainWindow::ListKind::Live) == static_cast<int>(HomeList::Live));

std::optional<VideoEntry> ChannelPages::home_row_at(int kind, int index) const {
    // Negative values are refused before the casts, which would turn a kind of -1 into 4294967295.
    // Upper bounds are not tested here.
    if (!home_ || kind < 0 || index < 0) return std::nullopt;
    // The qualified name reaches the free function; unqualified, the lookup would stop at this
    // member.
    return brisquelle::home_row_at(home_->state(), static_cast<std::uint32_t>(kind),
                                   static_cast<std::uint64_t>(index));
}

void ChannelPages::open_channel_videos(const SubscriptionRow& channel) {
    if (!ready()) return;
    open_subscription_videos_page(subscriptions(nullptr), channel);
}

void ChannelPages::toggle_video_channel_subscription(const VideoEntry& entry) {
    if (!ready()) return;
    // `current_video` points to an optional held elsewhere: the first `*` reaches the optional,
    // the second its video. The result is null when no video is current.
    const VideoEntry* current = *context_.current_video ? &**context_.current_video : nullptr;
    brisquelle::toggle_video_channel_subscription(subscriptions(current), entry);
}

void ChannelPages::forget_data_version() {
    if (!home_) return;
    HomeState& state = home_->state();
    // With no remembered version, the next library check counts as a change even if the database
    // reports the same version as before.
    state.library_version.reset();
    // Lifts the one-second gate of that check, so the next tick can act. If the lists are out of
    // view, the reload is held until they are shown.
    state.next_library_check = state.clock.now();
}

// Picks the page function from the kind of write that finished. Write kinds not named here are
// ignored, so a new one that concerns these pages needs its own branch.
void ChannelPages::apply_write_done(const WriteDone& done) {
    if (!ready()) return;
    const VideoEntry* current = *context_.current_video ? &**context_.current_video : nullptr;
    if (std::holds_alternative<FollowWrite>(done.write)) {
        apply_follow_written(subscriptions(current), done);
    } else if (std::holds_alternative<UnfollowWrite>(done.write)) {
        apply_unfollow_written(subscriptions(current), done);
    } else if (std::holds_alternative<ChannelDetailsWrite>(done.write)) {
        apply_channel_details_written(subscriptions(current), done);
    } else if (std::holds_alternative<MarkFeedSeenWrite>(done.write)) {
        apply_feed_marked_seen(home_->context(*context_.window, *context_.library, home_thumbnails()), done.status);
    }
}

void ChannelPages::mark_all_seen() {
    if (!context_.guard() || !ready()) return;
    // Success here only means the write is queued; its outcome comes back later through
    // apply_write_done(). A refused write goes to the same handler at once, so both failures give
    // the same notice.
    if (Result<std::uint64_t> queued = context_.writer->offer_write(MarkFeedSeenWrite{}); !queued) {
        apply_feed_marked_seen(home_->context(*context_.window, *context_.library, home_thumbnails()),
                               Status(queued.error()));
    }
}

void ChannelPages::play_home(std::uint32_t list, int index, double start) {
    if (!ready() || !context_.guard()) return;
    std::optional<HomePlay> play = play_home_item(home_->state(), list, index);
    // No item for this list and index: the click has no effect.
    if (!play) return;
    context_.play(std::move(play->entry), std::move(play->up_next), start);
}

// Called once, from start(): a second call would connect every signal twice and run each action
// twice. The window is the context object of the connections, so they last as long as it does, and
// `this` must stay alive while signals can still arrive.
void ChannelPages::wire_callbacks() {
    MainWindow* w = context_.window;
    // Each handler acts only while the run lets callbacks act and both controllers are there.
    const auto on_subscriptions = [this](auto action) {
        return [this, action](auto... arguments) {
            if (!context_.guard() || !ready()) return;
            const VideoEntry* current = *context_.current_video ? &**context_.current_video : nullptr;
            action(subscriptions(current), arguments...);
        };
    };
    // The same wrapping for home actions, which take the context alone.
    const auto on_home = [this](auto action) {
        return [this, action] {
            if (!context_.guard() || !ready()) return;
            action(home_->context(*context_.window, *context_.library, home_thumbnails()));
        };
    };
    QObject::connect(w, &MainWindow::follow_channel_submitted, w,
                     on_subscriptions([](const SubscriptionsContext& page, const QString& address) {
                         on_follow_channel_submitted(page, address.toStdString());
                     }));
    QObject::connect(w, &MainWindow::toggle_result_channel, w,
                     on_subscriptions([](const SubscriptionsContext& page, int index) {
                         on_toggle_result_channel(page, index);
                     }));
    QObject::connect(w, &MainWindow::toggle_watch_channel, w,
                     on_subscriptions([](const SubscriptionsContext& page) { on_toggle_watch_channel(page); }));
    QObject::connect(w, &MainWindow::unsubscribe_channel, w,
                     on_subscriptions([](const SubscriptionsContext& page, const QString& channel_id) {
                         on_unsubscribe_channel(page, channel_id.toStdString());
                     }));
    QObject::connect(w, &MainWindow::refresh_subscription_videos, w,
                     on_subscriptions([](const SubscriptionsContext& page) {
                         open_subscription_videos_page(page, std::nullopt);
                     }));
    QObject::connect(w, &MainWindow::view_channel_videos, w,
                     on_subscriptions([](const SubscriptionsContext& page, const QString& channel_id) {
                         on_view_channel_videos(page, channel_id.toStdString());
                     }));
    QObject::connect(w, &MainWindow::load_more_channel_videos, w,
                     on_subscriptions([](const SubscriptionsContext& page) { on_load_more_channel_videos(page); }));

    // The signals of lists 5, 4 and 3 map to Live, Latest and Suggestions, and these play from the
    // beginning; only home_item_clicked below computes a start position.
    QObject::connect(w, &MainWindow::home_list5_item_clicked, w,
                     [this](int index) { play_home(static_cast<std::uint32_t>(HomeList::Live), index, 0.0); });
    QObject::connect(w, &MainWindow::home_list4_item_clicked, w,
                     [this](int index) { play_home(static_cast<std::uint32_t>(HomeList::Latest), index, 0.0); });
    QObject::connect(w, &MainWindow::home_list3_item_clicked, w, [this](int index) {
        play_home(static_cast<std::uint32_t>(HomeList::Suggestions), index, 0.0);
    });
    QObject::connect(w, &MainWindow::home_discover_requested, w, on_home(spawn_home_discover_worker));
    QObject::connect(w, &MainWindow::home_item_clicked, w, [this](bool from_news, int index) {
        // Tested here as well as in play_home(), because home_item_start() reads the home state
        // while the arguments are evaluated, before play_home() makes its own checks.
        if (!ready()) return;
        const HomeList list = from_news ? HomeList::News : HomeList::Resume;
        play_home(static_cast<std::uint32_t>(list), index, home_item_start(home_->state(), from_news, index));
    });
    QObject::connect(w, &MainWindow::home_refresh, w, on_home(on_home_refresh_clicked));
    QObject::connect(w, &MainWindow::mark_all_seen, w, [this] { mark_all_seen(); });
}

}  // namespace brisquelle

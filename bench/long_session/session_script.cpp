// The script of varied use, in rounds until the session's length has passed: searches with more results, the
// results, the history, the favourites and channel pages scrolled, videos played from lists and changed from the
// up-next list and by autoplay, cinema mode, the mini-player while the lists are browsed, the video menu.
// Each step waits on the state it leads to (the engine's runs, the program's trace, the library, what the window
// shows), never on a guess of how long the program takes; a state not reached in its bound is counted, pictured,
// and the round goes on from a known state.

#include <thread>

#include <fmt/format.h>

#include "fixtures/fixtures.h"
#include "fixtures/gui/x_input.h"
#include "session.h"
#include "session_world.h"

namespace brisquelle::long_session {
namespace {

using namespace std::chrono_literals;

// Window coordinates of the 1320 × 780 layout with the navigation column expanded (240 px).
constexpr QPoint kSearchField(600, 28);
constexpr QPoint kLoadMore(792, 754);  // the load-more row of the results and of a channel's videos
constexpr int kResultsTop = 112;       // the first row under the discover chips
constexpr int kLibraryTop = 120;       // under a library page's title (history, favourites, a channel's videos)
constexpr double kResultsPitch = 393.68 * 9 / 16 + 16;
const QRect kResultsPictures(270, 118, 380, 600);  // the results' thumbnail column
const QRect kLibraryPictures(270, 126, 270, 590);  // the history's and the favourites' thumbnail column
const QRect kGridPictures(270, 126, 1000, 590);    // tiles: a channel's videos, the home page
const QRect kPagePictures(270, 60, 1000, 700);     // the subscriptions page
const QPoint kListMiddle(760, 420);                // where the wheel turns over a page
constexpr QPoint kNavEntry(120, 0);
constexpr int kNavHome = 85, kNavSubscriptions = 127, kNavHistory = 264, kNavFavourites = 306;
constexpr int kNavFirstChannel = 401, kNavChannelPitch = 42;
const QPoint kWatchPicture(450, 320);  // the watch page's player
const QRect kUpNextPictures(905, 128, 160, 600);
constexpr int kUpNextFirstCentre = 171, kUpNextPitch = 102;
const QPoint kMiniPlayerPicture(1004, 629);
const QPoint kFirstTile(431, 214);
// The video menu of a list row whose top is at `top`: its more button, a point of its first row, and row `k`.
QPoint more_button(int top) { return {1284, top + 14}; }
QPoint menu_probe(int top) { return {1300, top + 45}; }
QPoint menu_row(int top, int k) { return {1188, top + 52 + 40 * k}; }
enum MenuAction { kFavourite = 0, kSubscribe = 1, kChannel = 2 };

bool near(QRgb pixel, QRgb colour) {
    return std::abs(qRed(pixel) - qRed(colour)) + std::abs(qGreen(pixel) - qGreen(colour)) +
               std::abs(qBlue(pixel) - qBlue(colour)) <= 12;
}

}  // namespace

bool Session::search(const std::string& query) {
    set_step("search " + query);
    const std::size_t runs = runs_mark(), trace = trace_mark();
    click(kSearchField);
    if (!wait("the window has the keyboard", [&] { return input_->has_focus(window_); })) return false;
    // Qt activates the window a moment after the X focus arrives; a key before that is lost.
    std::this_thread::sleep_for(300ms);
    select_all();
    type(query);
    key("Return");
    count("search");
    return wait("the search of " + query + " ran", [&] { return run_since(runs, "ytsearch24:" + query).has_value(); }) &&
           wait("the results of " + query + " shown", [&] { return traced_since(trace, "search.ui.view-ready"); }) &&
           wait("the results' thumbnails drawn", [&] { return shows_pictures(kResultsPictures); });
}

bool Session::more_results(int count_asked, const std::string& query) {
    set_step(fmt::format("more results ({})", count_asked));
    const std::size_t runs = runs_mark(), trace = trace_mark();
    click(kLoadMore);
    count("more results");
    return wait(fmt::format("{} results asked", count_asked),
                [&] { return run_since(runs, fmt::format("ytsearch{}:{}", count_asked, query)).has_value(); }) &&
           wait("the longer list shown", [&] { return traced_since(trace, "search.ui.view-ready"); });
}

bool Session::scroll_list(QPoint at, QRect pictures, int notches) {
    for (int done = 0; done < notches; done += 5) {
        wheel(at, std::min(5, notches - done));
        // Scrolling goes on as a person's does once what came into view is drawn.
        if (!wait("the thumbnails scrolled into view drawn", [&] { return shows_pictures(pictures); }, 30s)) {
            return false;
        }
    }
    count("scroll");
    return true;
}

bool Session::scroll_to_top(QPoint at, int notches) {
    wheel(at, -notches);
    return true;
}

bool Session::play_at(QPoint at, const std::string& what) {
    set_step("play " + what);
    const std::size_t trace = trace_mark();
    click(at);
    count("video opened");
    if (!wait("a video opened from " + what, [&] { return traced_since(trace, "] ui.begin session="); }) ||
        !wait("the player loaded the video from " + what, [&] { return traced_since(trace, "] player.file-loaded"); })) {
        return false;
    }
    return true;
}

bool Session::watch_and_change(int changes) {
    for (int change = 0; change < changes; ++change) {
        // A few seconds of each video, as one skims.
        std::this_thread::sleep_for(4s);
        if (!wait("the up-next thumbnails drawn", [&] { return shows_pictures(kUpNextPictures); })) return false;
        const int row = 1 + change % 3;
        if (!play_at({984, kUpNextFirstCentre + kUpNextPitch * row}, fmt::format("the up-next row {}", row))) {
            return false;
        }
    }
    return true;
}

bool Session::autoplay_next() {
    set_step("autoplay");
    std::this_thread::sleep_for(3s);
    // A click on the picture gives the player the keys and pauses; Space plays again.
    const std::size_t trace = trace_mark();
    click(kWatchPicture);
    if (!wait("a click on the picture paused", [&] { return traced_count_since(trace, "] ui.pause") >= 1; })) return false;
    key("space");
    if (!wait("Space played again", [&] { return traced_count_since(trace, "] ui.pause") >= 2; })) return false;
    const std::size_t playing = trace_mark();
    key("9");  // 90 %: the end is four seconds away, and the up-next list's first video follows
    count("autoplay");
    return wait("the clip's end", [&] { return traced_since(playing, "] player.end-file"); }) &&
           wait("the next video opened by autoplay", [&] { return traced_since(playing, "] ui.begin session="); }) &&
           wait("the player loaded the next video", [&] { return traced_since(playing, "] player.file-loaded"); });
}

bool Session::scroll_watch_page() {
    set_step("watch page scrolled");
    wheel({1100, 500}, 8);
    std::this_thread::sleep_for(1s);
    wheel({1100, 500}, -12);
    count("scroll");
    return wait("the up-next thumbnails drawn", [&] { return shows_pictures(kUpNextPictures); });
}

bool Session::cinema() {
    set_step("cinema");
    double_click(kWatchPicture);
    count("cinema");
    if (!wait("cinema mode", [&] { return fullscreen(); })) return false;
    std::this_thread::sleep_for(3s);
    key("Escape");
    return wait("cinema mode left", [&] { return !fullscreen(); }) && wait("the window back to 1320 × 780", [&] {
               const auto rect = input_->screen_rect(window_);
               return rect && rect->width == 1320 && rect->height == 780;
           });
}

bool Session::to_mini_player() {
    set_step("mini-player");
    const std::size_t trace = trace_mark();
    key("Escape");
    count("mini-player");
    return wait("the mini-player", [&] { return traced_since(trace, "] ui.hide-player"); });
}

bool Session::from_mini_player() {
    set_step("watch page from the mini-player");
    const std::size_t trace = trace_mark();
    click(kMiniPlayerPicture);
    return wait("the watch page from the mini-player", [&] { return traced_since(trace, "] ui.reveal-player"); });
}

bool Session::navigate(const std::string& page) {
    set_step("page " + page);
    const int y = page == "Accueil" ? kNavHome : page == "Abonnements" ? kNavSubscriptions
                  : page == "Historique" ? kNavHistory : kNavFavourites;
    const std::size_t trace = trace_mark();
    click({kNavEntry.x(), y});
    count("page");
    return wait("the page " + page, [&] { return traced_since(trace, "] ui.navigate page=" + page); });
}

bool Session::open_followed_channel(int row) {
    set_step(fmt::format("followed channel {}", row));
    const std::size_t runs = runs_mark();
    click({kNavEntry.x(), kNavFirstChannel + kNavChannelPitch * row});
    count("channel page");
    return wait("the channel's first videos asked", [&] { return run_since(runs, "--playlist-start 1 ").has_value(); }) &&
           wait("the channel's videos drawn", [&] { return shows_pictures(kGridPictures); });
}

bool Session::more_channel_videos() {
    set_step("more channel videos");
    const std::size_t runs = runs_mark();
    click(kLoadMore);
    count("more channel videos");
    return wait("the channel's next videos asked", [&] { return run_since(runs, "--playlist-start 13 ").has_value(); });
}

bool Session::menu_action(int top, int action) {
    set_step("video menu");
    click(more_button(top));
    count("menu");
    if (!wait("the video menu", [&] {
            const QImage now = shot();
            if (now.isNull()) return false;
            const QRgb pixel = now.pixel(menu_probe(top));
            return near(pixel, qRgb(0x21, 0x25, 0x2D)) || near(pixel, qRgb(0x2B, 0x30, 0x3A));
        })) {
        return false;
    }
    const std::string favourites = library_value("SELECT COUNT(*) FROM favorites");
    const std::string followed = library_value("SELECT COUNT(*) FROM subscriptions");
    const std::size_t runs = runs_mark();
    click(menu_row(top, action));
    switch (action) {
        case kFavourite:
            return wait("the favourite changed",
                        [&] { return library_value("SELECT COUNT(*) FROM favorites") != favourites; });
        case kSubscribe:
            return wait("the channel followed or left",
                        [&] { return library_value("SELECT COUNT(*) FROM subscriptions") != followed; });
        default:
            return wait("the channel's first videos asked",
                        [&] { return run_since(runs, "--playlist-start 1 ").has_value(); }) &&
                   wait("the channel's videos drawn", [&] { return shows_pictures(kGridPictures); });
    }
}

void Session::recover() {
    set_step("recovery");
    // Closes a menu, leaves cinema mode or the watch page: the next step starts from a page of lists.
    for (int i = 0; i < 3; ++i) {
        key("Escape");
        std::this_thread::sleep_for(1s);
    }
}

void Session::first_video() {
    // The figure the curve is measured against: the first list shown and the first video playing.
    const std::string& query = world_->queries().back().text;
    if (search(query) && play_at({460, kResultsTop + static_cast<int>(kResultsPitch * 1.5)}, "the results")) {
        std::this_thread::sleep_for(5s);
        sample("first list and first video");
        const std::lock_guard hold(step_lock_);
        report_.reference = report_.samples.back();
    }
    check_over();
}

void Session::round(int number) {
    const auto& queries = world_->queries();
    const std::string& first = queries[static_cast<std::size_t>(2 * number) % queries.size()].text;
    const std::string& second = queries[static_cast<std::size_t>(2 * number + 1) % queries.size()].text;
    const auto step = [&](bool done) {
        check_over();
        if (!done) recover();
        return done;
    };

    // A search scrolled through three pages of results, then a video from it, changed from the up-next list, by
    // autoplay, in cinema mode, then sent to the mini-player.
    if (step(search(first) && scroll_list(kListMiddle, kResultsPictures, 10) && more_results(48, first) &&
             scroll_list(kListMiddle, kResultsPictures, 30) && more_results(72, first) &&
             scroll_list(kListMiddle, kResultsPictures, 40) && scroll_to_top(kListMiddle, 120) &&
             play_at({460, kResultsTop + static_cast<int>(kResultsPitch * 1.5)}, "the results"))) {
        step(watch_and_change(3) && scroll_watch_page() && autoplay_next() && cinema() && to_mini_player());
    }
    // The library's lists while the mini-player plays.
    step(navigate("Historique") && scroll_list(kListMiddle, kLibraryPictures, 25) && scroll_to_top(kListMiddle, 40) &&
         menu_action(kLibraryTop, kFavourite));
    step(navigate("Favoris") && scroll_list(kListMiddle, kLibraryPictures, 15));
    // A followed channel's videos, two pages, one of them played.
    if (step(open_followed_channel(number % 6) && more_channel_videos() &&
             scroll_list(kListMiddle, kGridPictures, 10) && scroll_to_top(kListMiddle, 20) &&
             play_at(kFirstTile, "a channel's videos"))) {
        step(watch_and_change(1) && to_mini_player());
    }
    step(navigate("Accueil") && scroll_list(kListMiddle, kGridPictures, 20));
    step(navigate("Abonnements") && scroll_list(kListMiddle, kPagePictures, 10));
    // A second search, and the video menu of its first result: follow or leave its channel, or open its page.
    step(search(second) && menu_action(kResultsTop, number % 2 == 0 ? kChannel : kSubscribe) &&
         (number % 2 != 0 || scroll_list(kListMiddle, kGridPictures, 10)));
    // Back to the video of the mini-player, on to another one.
    step(from_mini_player() && watch_and_change(1) && to_mini_player());
}

void Session::run_script() {
    first_video();
    if (!to_mini_player()) recover();
    for (int number = 0;; ++number) round(number);
}

}  // namespace brisquelle::long_session

// The video pages under load, each beside a baseline in the same run, on the software renderer under a private
// X server: scrolling a 500-row list page through 20 screens beside a bare ListView of the same rows; a 500-row
// refill with one row changed beside a model reset; a 500-row list page and grid page to their first frame
// beside a bare ListView of 500 plain delegates, made in turn with them.

#include <chrono>

#include "page_bench.h"

namespace {

using namespace brisquelle;
using bench::make_page_window;
using bench::settle;
using testing::seconds_until_presented;

std::vector<VideoItem> rows(int count, int changed = -1) { return bench::video_rows(count, changed); }
std::unique_ptr<QQuickWindow> make_window(const QByteArray& body, QObject* model) {
    return make_page_window(body, model);
}

void BM_ListPageScroll(benchmark::State& state) {
    VideoItemModel model(rows(500));
    bench::scroll_benchmark(state, "VideoListPage { objectName: 'page'; width: 1000; height: 700;"
                            " thumbnail_max_width: 280; videos: w.model }", &model,
                            QStringLiteral("list_view"), 20, 700);
}

void BM_BareListViewScroll(benchmark::State& state) {
    VideoItemModel model(rows(500));
    bench::scroll_benchmark(state, "ListView { objectName: 'view'; width: 1000; height: 700; model: w.model\n"
                            " delegate: Item { required property string title; required property string channel;"
                            " width: 980; height: 173.5\n Rectangle { width: 280; height: 157.5; radius: 12;"
                            " color: '#171A20' }\n Text { x: 296; text: parent.title; color: '#F3F5F7' }\n"
                            " Text { x: 296; y: 80; text: parent.channel; color: '#A6ADB9' } } }", &model,
                            QStringLiteral("view"), 20, 700);
}

template <bool reset>
void refill(benchmark::State& state) {
    VideoItemModel model(rows(500));
    auto window = make_window("VideoListPage { width: 1000; height: 700; thumbnail_max_width: 280;"
                              " videos: w.model }", &model);
    if (!window) return state.SkipWithError("the list page did not load");
    settle();
    // Every other round changes row 3.
    bench::refill_loop(state, *window, model, reset, [](int round) { return rows(500, round % 2 == 0 ? 3 : -1); });
}
void BM_ListPageRefillOneChanged(benchmark::State& state) { refill<false>(state); }
void BM_ListPageReset(benchmark::State& state) { refill<true>(state); }

constexpr const char* kBareList =
    "ListView { width: 1000; height: 700; model: w.model\n"
    " delegate: Item { objectName: 'bare_row'; required property string title; width: 980; height: 173.5\n"
    " Rectangle { width: 280; height: 157.5; radius: 12; color: '#171A20' }\n"
    " Text { x: 296; text: parent.title; color: '#F3F5F7' } } }";

// Seconds from the creation of a window made from `body` to its first frame; negative when it does not load.
double seconds_to_first_frame(const QByteArray& body, QObject* model) {
    const auto start = std::chrono::steady_clock::now();
    auto window = make_window(body, model);
    if (!window) return -1;
    seconds_until_presented(*window, [] {});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A window made from `body` over 500 rows, from its creation to its first frame, and in each iteration, first or
// second in turn, a window of the bare ListView: the time is the page's, the counter `beside_bare` the page's
// total over the bare view's, so that both see the machine as it was in the same moments. One window of each
// first, untimed, so that the engine knows their types; the delegate named `row` of that page window is counted:
// the objects one delegate makes.
void first_frame_loop(benchmark::State& state, const QByteArray& body, const QString& row) {
    VideoItemModel model(rows(500));
    if (auto first = make_window(body, &model)) {
        seconds_until_presented(*first, [] {});
        if (QQuickItem* made = bench::named(first->contentItem(), row))
            state.counters["objects_per_row"] = bench::objects_below(made);
    }
    if (seconds_to_first_frame(kBareList, &model) < 0) return state.SkipWithError("the bare view did not load");
    double page_total = 0, bare_total = 0;
    bool bare_first = false;
    for (auto _ : state) {
        double page = 0, bare = 0;
        if (bare_first) bare = seconds_to_first_frame(kBareList, &model);
        page = seconds_to_first_frame(body, &model);
        if (!bare_first) bare = seconds_to_first_frame(kBareList, &model);
        if (page < 0 || bare < 0) return state.SkipWithError("the window did not load");
        bare_first = !bare_first;
        page_total += page;
        bare_total += bare;
        state.SetIterationTime(page);
    }
    if (bare_total > 0) state.counters["beside_bare"] = page_total / bare_total;
}
void BM_ListPageFirstFrame(benchmark::State& state) {
    first_frame_loop(state, "VideoListPage { width: 1000; height: 700; thumbnail_max_width: 280; videos: w.model }",
                     QStringLiteral("list_row"));
}
void BM_GridPageFirstFrame(benchmark::State& state) {
    first_frame_loop(state, "VideoGridPage { width: 1000; height: 700; videos: w.model }", QStringLiteral("grid_tile"));
}

BENCHMARK(BM_ListPageScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListViewScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageRefillOneChanged)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageReset)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return brisquelle::bench::run_page_benchmarks(argc, argv); }

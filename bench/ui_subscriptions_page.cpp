// The subscriptions page under load, each beside a baseline in the same run, on the software renderer under a
// private X server: scrolling 67 latest tiles beside a bare Repeater of 67 rectangles at the same grid cells;
// a 60-row latest list refilled in place (one row changed) beside a model reset with the same rows.

#include "page_bench.h"

namespace {

using namespace brisquelle;
using bench::make_page_window;
using bench::settle;

std::vector<ResumeItem> latest_rows(int count, int changed = -1) {
    std::vector<ResumeItem> list;
    int i = 0;
    for (VideoItem& video : bench::video_rows(count, changed)) {
        ResumeItem row;
        row.video = std::move(video);
        row.date_label = QStringLiteral("%1/11/2026").arg(i % 20 + 10);
        row.is_new = i % 3 == 0;
        list.push_back(std::move(row));
        ++i;
    }
    return list;
}

std::unique_ptr<QQuickWindow> make_window(const QByteArray& body, QObject* model) {
    return make_page_window(body, model);
}

// 67 tiles in three columns are 23 rows of 309.75 from y 248: about 7400 high, ten screens of 700.
constexpr int kScreens = 10;

void BM_SubscriptionsPageScroll67Tiles(benchmark::State& state) {
    ResumeItemModel model(latest_rows(67));
    bench::scroll_benchmark(state, "SubscriptionsPage { width: 1000; height: 700; latest_videos: w.model }", &model,
                            QStringLiteral("subscriptions_view"), kScreens, 700);
}

void BM_BareRepeaterScroll67Rectangles(benchmark::State& state) {
    ResumeItemModel model(latest_rows(67));
    bench::scroll_benchmark(state, "Flickable { objectName: 'view'; width: 1000; height: 700; contentHeight: 7400;"
                            " interactive: false; clip: true\n Repeater { model: w.model\n"
                            " Rectangle { required property int index; x: (index % 3) * 332;"
                            " y: 248 + Math.floor(index / 3) * 309.75; width: 316; height: 281.75;"
                            " color: '#171A20' } } }", &model,
                            QStringLiteral("view"), kScreens, 700);
}

template <bool reset>
void refill(benchmark::State& state) {
    ResumeItemModel model(latest_rows(60));
    auto window = make_window("SubscriptionsPage { width: 1000; height: 700; latest_videos: w.model }", &model);
    if (!window) return state.SkipWithError("the subscriptions page did not load");
    settle();
    // Every other round changes row 3.
    bench::refill_loop(state, *window, model, reset,
                       [](int round) { return latest_rows(60, round % 2 == 0 ? 3 : -1); });
}
void BM_Latest60UpdateInPlace(benchmark::State& state) { refill<false>(state); }
void BM_Latest60Reset(benchmark::State& state) { refill<true>(state); }

BENCHMARK(BM_SubscriptionsPageScroll67Tiles)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRepeaterScroll67Rectangles)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latest60UpdateInPlace)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latest60Reset)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return brisquelle::bench::run_page_benchmarks(argc, argv); }

// The watch page scrolled with 24 up-next rows beside a bare Flickable of 24 rectangles at the same pitch and
// content height, in the same run, on the software renderer under a private X server.

#include "page_bench.h"

namespace {

using namespace brisquelle;
using bench::named;
using bench::settle;

std::unique_ptr<QQuickWindow> make_window(const QByteArray& body, QObject* model) {
    return bench::make_page_window(body, model, 1320, 724);
}
// The whole content (2548 px in a 724-px view), 150 px at a time.
void scroll_loop(benchmark::State& state, QQuickWindow& window, QObject* view) {
    bench::scroll_loop(state, window, view, 13, 150);
}

void BM_WatchPageScroll(benchmark::State& state) {
    VideoItemModel model(bench::video_rows(24));
    auto window = make_window("WatchPage { width: 1320; height: 724; title: 'Concert au parc'; channel: 'Nom';"
                              " views: '1 234 vues'; date: '12/03/2024'; description: 'Une soirée de musique.';"
                              " channel_initial: 'N'; suggestions: w.model }", &model);
    if (!window) return state.SkipWithError("the watch page did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("watch_view")));
}

void BM_BareFlickableScroll(benchmark::State& state) {
    VideoItemModel model(bench::video_rows(24));
    auto window = make_window("Flickable { objectName: 'view'; width: 1320; height: 724; contentHeight: 2548\n"
                              " Repeater { model: 24\n Rectangle { required property int index; x: 900;"
                              " y: 68 + 102 * index; width: 396; height: 94; color: '#171A20' } } }", &model);
    if (!window) return state.SkipWithError("the flickable did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("view")));
}

BENCHMARK(BM_WatchPageScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFlickableScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return brisquelle::bench::run_page_benchmarks(argc, argv); }

// The watch page scrolled with 24 up-next rows beside a bare Flickable of 24 rectangles at the same pitch and
// content height, in the same run, on the software renderer under a private X server.

#include "page_bench.h"

namespace {

using namespace brisquelle;

// Both scroll the whole content (2548 px in a 724-px view), 150 px at a time, in a 1320×724 window.
void BM_WatchPageScroll(benchmark::State& state) {
    VideoItemModel model(bench::video_rows(24));
    bench::scroll_benchmark(state, "WatchPage { width: 1320; height: 724; title: 'Concert au parc'; channel: 'Nom';"
                            " views: '1 234 vues'; date: '12/03/2024'; description: 'Une soirée de musique.';"
                            " channel_initial: 'N'; suggestions: w.model }", &model,
                            QStringLiteral("watch_view"), 13, 150, 1320, 724);
}

void BM_BareFlickableScroll(benchmark::State& state) {
    VideoItemModel model(bench::video_rows(24));
    bench::scroll_benchmark(state, "Flickable { objectName: 'view'; width: 1320; height: 724; contentHeight: 2548\n"
                            " Repeater { model: 24\n Rectangle { required property int index; x: 900;"
                            " y: 68 + 102 * index; width: 396; height: 94; color: '#171A20' } } }", &model,
                            QStringLiteral("view"), 13, 150, 1320, 724);
}

BENCHMARK(BM_WatchPageScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFlickableScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return brisquelle::bench::run_page_benchmarks(argc, argv); }

// The first use of a part that the window makes when first needed beside its second use: from the request to the
// frame that shows it, with the main window shown and idle on the home page before, on the software renderer
// under a private X server. The parts: the video context menu, the settings page (made again on each opening) and
// the subscriptions page (kept once made; its second show is a show of the kept page). The first use also loads
// what only that part needs, once per process: run the program once per part (--benchmark_filter).

#include <benchmark/benchmark.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "fixtures/event_loop_wait.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;

struct Gui {
    testing::Xvfb x;
    testing::GuiSession session{x, false, testing::QuickBackend::Software, "bench"};
};

enum class Part { VideoMenu, SettingsPage, SubscriptionsPage };

template <Part part>
void BM_FirstAndSecondUse(benchmark::State& state) {
    Gui gui;
    MainWindow main_window;
    QQmlApplicationEngine engine;
    std::optional<std::string> scene_error;
    auto window = load_main_window(engine, main_window, scene_error);
    if (!window) return state.SkipWithError("the window did not load");
    QQuickWindow& shown = **window;
    shown.show();
    testing::process_until([&] { return shown.isExposed(); });
    testing::process_for(1s);
    main_window.set_menu_video_url(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
    // The second request of a menu closes the first menu and opens a new one.
    const auto use = [&] {
        if (part == Part::VideoMenu) {
            QMetaObject::invokeMethod(&shown, "open_video_menu", Q_ARG(int, 0), Q_ARG(int, 0),
                                      Q_ARG(QPointF, QPointF(600, 200)));
        } else if (part == Part::SettingsPage) {
            main_window.set_settings_open(true);
        } else {
            main_window.set_current_page(Page::Subscriptions);
        }
    };
    const auto leave = [&] {
        if (part == Part::SettingsPage) main_window.set_settings_open(false);
        if (part == Part::SubscriptionsPage) main_window.set_current_page(Page::Home);
        testing::process_for(200ms);
    };
    double first = 0, second = 0;
    for (auto _ : state) {
        first = testing::seconds_until_presented(shown, use);
        leave();
        second = testing::seconds_until_presented(shown, use);
        state.SetIterationTime(first);
    }
    state.counters["first_ms"] = first * 1000;
    state.counters["second_ms"] = second * 1000;
}
BENCHMARK(BM_FirstAndSecondUse<Part::VideoMenu>)->Name("BM_VideoMenuFirstAndSecondOpen")->UseManualTime()
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstAndSecondUse<Part::SettingsPage>)->Name("BM_SettingsPageFirstAndSecondOpen")->UseManualTime()
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstAndSecondUse<Part::SubscriptionsPage>)->Name("BM_SubscriptionsPageFirstAndSecondShow")
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

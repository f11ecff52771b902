// A click on "Historique" in the navigation list, from the press to the frame that shows the page, in the run:
// the library in a temporary data folder, the workers started, the window shown under a private X server on the
// program's OpenGL path (BRISQUELLE_BENCH_RENDERER=software: the software renderer). The history holds 500 rows,
// then a screenful, then none, in the same run; between two clicks the home page is shown (untimed), which empties
// the list, and the program is then left to itself for 200 ms, less than a person takes to reach the entry. The
// program reads a list again only after a write to the library: the 500 rows are also clicked with a view of one of
// them written between two clicks, as after watching it. Each case runs six times, interleaved with the others at
// random, and is reported by its median.

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench_flags.h"
#include "core/app.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "library/database.h"
#include "library/history.h"
#include "page_bench.h"

namespace {

using namespace brisquelle;
using testing::seconds_until_presented;

constexpr int kRows = 500;

struct HistoryRun {
    testing::TempDir data;
    testing::Xvfb x;
    std::optional<testing::GuiSession> session;
    std::optional<App> app;
    QQuickItem* history_button = nullptr;

    HistoryRun() {
        ::setenv("APPDATA", (data / "roaming").c_str(), 1);
        ::setenv("LOCALAPPDATA", (data / "local").c_str(), 1);
        const char* renderer = std::getenv("BRISQUELLE_BENCH_RENDERER");
        const bool software = renderer != nullptr && std::string_view(renderer) == "software";
        session.emplace(x, !software, software ? testing::QuickBackend::Software : testing::QuickBackend::Cleared,
                        "bench");
        AppConfig config;
        config.search = [](const std::string&, std::uint64_t, const CancelFlag*) -> Result<std::vector<VideoEntry>> {
            return Error{"hors ligne"};
        };
        app.emplace(std::move(config));
        if (!app->start()) std::abort();
        app->window()->show();
        history_button = bench::named(app->window()->contentItem(), QStringLiteral("menu_history"));
        seconds_until_presented(*app->window(), [] {});
    }
    ~HistoryRun() {
        app.reset();
        session.reset();
    }
    std::filesystem::path library() const { return data / "roaming" / "Brisquelle" / kLibraryFileName; }
    // The history as `rows` views of distinct videos, written through a second connection.
    bool set_history(int rows) const {
        auto db = open_library(library());
        if (!db || !db->execute("DELETE FROM history")) return false;
        for (int i = 0; i < rows; ++i) {
            const VideoEntry entry{.id = fmt::format("vid{:08}", i), .title = fmt::format("Vidéo {}", i),
                                   .channel = fmt::format("Chaîne {}", i % 40), .duration = "4:05",
                                   .views = "1 234 vues"};
            if (!record_history_view(*db, entry)) return false;
        }
        return true;
    }
    // A second view of the newest video, written through a second connection.
    bool view_again() const {
        auto db = open_library(library());
        return db && record_history_view(*db, VideoEntry{.id = "vid00000000", .title = "Vidéo 0", .channel = "Chaîne 0",
                                                          .duration = "4:05", .views = "1 234 vues"});
    }
    // A press and a release at the middle of the "Historique" entry.
    void click_history() const {
        const QPointF at = history_button->mapToScene(history_button->boundingRect().center());
        const QPointF global = app->window()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->window(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->window(), &release);
    }
};

// Made on first use, released by main() while Qt's own statics are whole.
std::unique_ptr<HistoryRun> the_run;
HistoryRun& run() {
    if (!the_run) the_run = std::make_unique<HistoryRun>();
    return *the_run;
}

void click_loop(benchmark::State& state, int rows, bool viewed_between = false) {
    HistoryRun& r = run();
    if (r.history_button == nullptr) return state.SkipWithError("no \"Historique\" entry");
    if (!r.set_history(rows)) return state.SkipWithError("the history could not be written");
    MainWindow& mw = r.app->main_window();
    // One click first, untimed, so that the engine knows the page's types.
    seconds_until_presented(*r.app->window(), [&] { r.click_history(); });
    for (auto _ : state) {
        state.PauseTiming();
        // The program's event loop deletes what a page change lets go; the bench's event pumping does not.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        seconds_until_presented(*r.app->window(), [&] { emit mw.navigate(Page::Home); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (viewed_between && !r.view_again()) return state.SkipWithError("the view could not be written");
        QEventLoop idle;
        QTimer::singleShot(200, &idle, &QEventLoop::quit);
        idle.exec();
        state.ResumeTiming();
        state.SetIterationTime(seconds_until_presented(*r.app->window(), [&] { r.click_history(); }));
        if (mw.current_page() != Page::History || mw.video_list()->count() != rows)
            return state.SkipWithError("the click did not show the history");
    }
}

void BM_ClickHistory500Rows(benchmark::State& state) { click_loop(state, kRows); }
void BM_ClickHistory500RowsAfterAView(benchmark::State& state) { click_loop(state, kRows, true); }
// A screenful: what the page costs beyond it grows with the number of rows.
void BM_ClickHistory5Rows(benchmark::State& state) { click_loop(state, 5); }
void BM_ClickHistoryEmpty(benchmark::State& state) { click_loop(state, 0); }

BENCHMARK(BM_ClickHistory500Rows)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickHistory500RowsAfterAView)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickHistory5Rows)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickHistoryEmpty)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Each case runs six times in a random order among the others, so that a slow spell of the machine falls on
    // every case alike; the medians are the figures. The command line's own flags come after these and win.
    if (!brisquelle::bench::initialize_with(argc, argv,
                                            {"--benchmark_repetitions=6", "--benchmark_enable_random_interleaving=true",
                                             "--benchmark_report_aggregates_only=true"})) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    the_run.reset();
    benchmark::Shutdown();
    return 0;
}

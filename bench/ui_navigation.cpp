// The expanded navigation list with 500 followed channels: the frame time of a scroll step beside a bare
// Flickable holding a Column and Repeater of 500 rectangles, and one channel's logo arriving (one dataChanged,
// delegates kept) beside a model reset, on the software renderer under a private X server.

#include <benchmark/benchmark.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "core/models/list_models.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"

namespace {

using namespace brisquelle;

constexpr int kChannels = 500;

// Members are destroyed in reverse order of declaration: the windows, then the engine, the session
// and last the X server the session was built on. Keep that order when adding or moving one.
struct Gui {
    Gui() {
        engine.emplace();
        // Lets the imports of Brisquelle and Brisquelle.Core in the QML below be looked up in the
        // resources under this path.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    testing::Xvfb x;
    testing::GuiSession session{x, false, testing::QuickBackend::Software, "bench"};
    std::optional<QQmlEngine> engine;
    std::vector<std::unique_ptr<QQuickWindow>> windows;  // before the engine that made them
};

// Made on first use, torn down by main() before static destruction (the application must go while Qt's own
// statics are whole).
std::unique_ptr<Gui> the_gui;
Gui& gui() {
    if (!the_gui) the_gui = std::make_unique<Gui>();
    return *the_gui;
}

// Two calls with opposite flags differ in row 0 alone: its logo is a filled 48 × 48 picture or a
// null image, and its last field follows. The other 499 rows come out equal, so an in-place update
// has one row to report.
std::vector<ChannelItem> channels(bool first_has_logo) {
    std::vector<ChannelItem> rows;
    for (int i = 0; i < kChannels; ++i) {
        const QString name = QStringLiteral("Chaîne %1").arg(i);
        QImage logo;
        if (i == 0 && first_has_logo) {
            logo = QImage(48, 48, QImage::Format_ARGB32_Premultiplied);
            logo.fill(QColor(0x55, 0xDE, 0xC5));
        }
        rows.push_back(ChannelItem{QStringLiteral("UC%1").arg(i), name, name.left(1), QColor(0x3A, 0x6E, 0xA5), logo,
                                   i == 0 && first_has_logo});
    }
    return rows;
}

// A window made from `qml`, kept by the Gui.
QQuickWindow* window_of(const QByteArray& qml, const QVariantMap& inputs) {
    // The component may go at the end of this call, since the window it made is held in the Gui's
    // list. The result is a borrowed pointer, valid until the Gui is destroyed, or null when the
    // QML does not load or its root is not a window.
    QQmlComponent component(&*gui().engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench.qml")));
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties(inputs));
    if (window != nullptr) gui().windows.emplace_back(window);
    return window;
}

using testing::seconds_until_presented;

// Searches depth first through the visual children, without testing `root` itself. A Loader with
// the wanted name stands for the item it has loaded, so the caller gets the real content.
QQuickItem* named(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child->inherits("QQuickLoader") ? child->property("item").value<QQuickItem*>() : child;
        if (QQuickItem* found = named(child, name)) return found;
    }
    return nullptr;
}

void scroll_loop(benchmark::State& state, QQuickWindow* window, QQuickItem* flickable) {
    if (window == nullptr || flickable == nullptr) {
        state.SkipWithError("the window did not load");
        return;
    }
    // One untimed frame first, so that the content height is read after the window has been laid
    // out and shown.
    seconds_until_presented(*window, [] {});
    const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
    int step = 0;
    for (auto _ : state) {
        // Jumps 97 pixels a step and wraps at the end. The bare column is 500 × 40 + 499 × 2 =
        // 20998 high, which leaves 20274 to scroll; step 199 reaches 19303, so its 200 steps never
        // wrap. The content must exceed the view by at least one pixel, since `end` is the
        // divisor.
        const qreal y = (step++ * 97) % static_cast<int>(end);
        state.SetIterationTime(seconds_until_presented(*window, [&] { flickable->setProperty("contentY", y); }));
    }
}

// Owns the model but not the window, which the Gui keeps. The QML holds a plain pointer to the
// model, so this object must outlive the window.
struct NavigationWindow {
    NavigationWindow() {
        gui();
        // The rows are in place before the window exists, so its first load already sees all 500
        // channels.
        model.update_rows(channels(false));
        window = window_of("import QtQuick\nimport Brisquelle\nimport Brisquelle.Core\n"
                           "Window { required property ChannelItemModel channels; width: 240; height: 724;"
                           " visible: true; color: '#0E1014'\n"
                           "  NavigationPanel { objectName: 'panel'; width: 240; height: 724;"
                           " followed_channels: channels } }",
                           {{QStringLiteral("channels"), QVariant::fromValue(&model)}});
    }
    ChannelItemModel model;
    QQuickWindow* window = nullptr;
};

// Shared by the scroll case and both logo cases, so the scroll position and the rows left by one
// are what the next starts from.
std::unique_ptr<NavigationWindow> the_navigation;
NavigationWindow& navigation() {
    if (!the_navigation) the_navigation = std::make_unique<NavigationWindow>();
    return *the_navigation;
}

void BM_NavMenuScrollFrame(benchmark::State& state) {
    QQuickWindow* window = navigation().window;
    scroll_loop(state, window, window ? named(window->contentItem(), QStringLiteral("nav_menu")) : nullptr);
}

void BM_BareColumnScrollFrame(benchmark::State& state) {
    gui();
    // Static, so that a repeated run reuses the window instead of adding another to the Gui's
    // list.
    static QQuickWindow* window = window_of(
        "import QtQuick\nWindow { width: 240; height: 724; visible: true; color: '#0E1014'\n"
        "  Flickable { objectName: 'flick'; anchors.fill: parent; contentHeight: column.height\n"
        "    Column { id: column; x: 12; spacing: 2\n"
        "      Repeater { model: 500; Rectangle { width: 216; height: 40; color: '#21252D' } } } } }",
        {});
    scroll_loop(state, window, window ? named(window->contentItem(), QStringLiteral("flick")) : nullptr);
}

// One logo arriving or leaving, as the core's tick hands the list over.
void logo_loop(benchmark::State& state, bool reset) {
    NavigationWindow& n = navigation();
    if (n.window == nullptr) {
        state.SkipWithError("the window did not load");
        return;
    }
    // The model starts without a logo, so the first round adds it and each later round flips it.
    // Forty rounds, an even number, end without it again, which leaves the next logo case the same
    // start.
    bool with_logo = false;
    for (auto _ : state) {
        with_logo = !with_logo;
        // Built outside the timed call, so that only the handover to the model and the resulting
        // frame count. The rows are moved away there and must be made afresh each round.
        std::vector<ChannelItem> rows = channels(with_logo);
        state.SetIterationTime(seconds_until_presented(*n.window, [&] {
            if (reset) n.model.replace_rows(std::move(rows));
            else n.model.update_rows(std::move(rows));
        }));
    }
}

void BM_NavMenuLogoArrivesInPlace(benchmark::State& state) { logo_loop(state, false); }
void BM_NavMenuLogoArrivesByReset(benchmark::State& state) { logo_loop(state, true); }

BENCHMARK(BM_NavMenuScrollFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareColumnScrollFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
// Keep the count even: the loop relies on it to leave row 0 without a logo.
BENCHMARK(BM_NavMenuLogoArrivesInPlace)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavMenuLogoArrivesByReset)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is an error. This exits
    // before a benchmark has started the X server.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    the_gui.reset();  // the windows first, then the model they show
    // The window pointer held here is already stale, but destroying the struct does not follow it.
    the_navigation.reset();
    benchmark::Shutdown();
    return 0;
}

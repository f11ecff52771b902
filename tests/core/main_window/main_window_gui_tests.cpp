// The QML main window in this process under a private X server, brought up as the graphical start does: real
// libmpv draws on the OpenGL video path into the player surface, full screen under a window manager, the
// application font, QML code using the window's interface, and the warning guard that every test here runs under.

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <memory>
#include <future>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "core/main_window/gl_video_notifier.h"
#include "core/main_window/main_window.h"
#include "core/models/row_models.h"
#include "core/main_window/window_view.h"
#include "fixtures/event_loop_wait.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"
#include "fixtures/warning_guard.h"
#include "playback/player.h"
#include "playback/player_commands.h"
#include "window/window_properties.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

using testing::process_until;
using testing::screenshot;

// One process-wide start of the window on the OpenGL renderer, as the graphical start does it.
class OpenGlMainWindow {
public:
    // The warning guard goes in before the session and the engine exist, so it is already in place
    // while they start and the scene loads. A failed start leaves window_ null and its message in
    // error_, so a test must assert window() before it uses anything else.
    explicit OpenGlMainWindow(const testing::Xvfb& x) {
        testing::install_warning_guard();
        session_.emplace(x, true, testing::QuickBackend::Cleared, "gui_tests");
        engine_.emplace();
        auto shown = show_main_window(*engine_, main_window_, scene_error_);
        if (shown) window_ = *shown;
        else error_ = shown.error().message;
    }
    // The engine goes first, while the session its scene runs in still exists. The explicit resets
    // also end the session before main_window_ is destroyed. Plain reverse member order would
    // destroy main_window_ while the session was still up.
    ~OpenGlMainWindow() {
        engine_.reset();
        session_.reset();
    }
    QQuickWindow* window() const { return window_; }
    MainWindow& main_window() { return main_window_; }
    QQmlEngine& engine() { return *engine_; }
    const std::string& error() const { return error_; }
    // show_main_window receives this optional by reference, so a test can read it again after
    // drawing and see what has been written there since the start.
    const std::optional<std::string>& scene_error() const { return scene_error_; }

private:
    std::optional<testing::GuiSession> session_;
    MainWindow main_window_;
    std::optional<std::string> scene_error_;
    // Optional because the engine must be built after session_ in the constructor body and dropped
    // before it in the destructor.
    std::optional<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    std::string error_;
};

// Compares each channel by itself with a margin of 39, which absorbs the rounding of video
// decoding and colour conversion. Against the background 0x0E1014, that is (14, 16, 20), a pixel
// passes up to (53, 55, 59). Alpha is not compared.
bool near(QRgb pixel, QRgb expected) {
    return std::abs(qRed(pixel) - qRed(expected)) < 40 && std::abs(qGreen(pixel) - qGreen(expected)) < 40 &&
           std::abs(qBlue(pixel) - qBlue(expected)) < 40;
}

TEST(MainWindowGui, OpenGlVideoIsShownUprightInItsColours) {
    testing::Xvfb x;
    testing::TempDir dir;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    MainWindow& mw = gui.main_window();
    // The small player of a 1320 × 780 window: 400 × 225 at (904, 479), placed by the window's layout.
    mw.set_current_video_title(QStringLiteral("Essai"));
    // The sample points further down are written from these same numbers, so a change of layout
    // has to be carried over to both places.
    EXPECT_EQ(mw.video_display_x(), 904.f);
    EXPECT_EQ(mw.video_display_y(), 479.f);
    EXPECT_EQ(mw.video_display_width(), 400.f);
    EXPECT_EQ(mw.video_display_height(), 225.f);
    // The pointer away from the mini-player, which dims under it.
    QCursor::setPos(gui.window()->mapToGlobal(QPoint(100, 100)));
    // Installed before the player is created, because the player's OpenGL output is built on the
    // notifier's slot.
    auto notifier = install_gl_video_notifier(*gui.window(), mw, nullptr);
    ASSERT_TRUE(notifier);

    // The player attaches from its own thread, as the playback service does: the UI thread serves the request
    // in its before-rendering phase meanwhile.
    auto created = std::async(std::launch::async, [slot = notifier->slot]() -> Result<std::unique_ptr<Player>> {
        auto player = create_player(nullptr, PlayerSettings{.mute = true}, OpenGlOutput{slot});
        if (!player) return player;
        // Top half red, bottom half blue: a mirror or a channel swap shows at once.
        const std::string source = "av://lavfi:color=red:s=320x120[a];color=blue:s=320x120[b];[a][b]vstack";
        // The two 320 × 120 colours stacked make a 320 × 240 source. A failed send goes back
        // through the future as an error, so the assertion on this thread reports it instead of
        // the worker.
        if (auto sent = send_player_command((*player)->lib(), (*player)->handle(), {"loadfile", source, "replace"});
            !sent) {
            return sent.error();
        }
        return player;
    });
    // The event loop must keep running here. Blocking in created.get() would stop the UI thread
    // that has to serve the worker's request, and the two threads would wait for each other.
    ASSERT_TRUE(process_until([&] { return created.wait_for(0s) == std::future_status::ready; }));
    auto player = created.get();
    ASSERT_TRUE(player) << player.error().message;
    // Makes sure the pixels checked below come by the OpenGL path and not by another output.
    ASSERT_TRUE((*player)->is_opengl());

    // All three points lie on the player's middle column, x = 1104, which is inside the picture
    // even with bars at the sides. Their heights are 535 and 648, about a quarter and three
    // quarters down the 225 lines, and 459, which is 20 pixels above the player.
    const QPoint top(904 + 200, 479 + 56), bottom(904 + 200, 479 + 169), outside(904 + 200, 479 - 20);
    QImage shot;
    const bool shown = process_until([&] {
        // Zero is not the name of a texture in OpenGL, so it means that no frame has been handed
        // to the window yet. The costlier screenshot is skipped until one has.
        if (mw.video_texture().texture == 0) return false;
        shot = screenshot(x, *gui.window(), dir);
        return !shot.isNull() && near(shot.pixel(top), qRgb(255, 0, 0)) && near(shot.pixel(bottom), qRgb(0, 0, 255));
    });
    // The image stays null if no texture ever arrived. The pixel reads that follow need a real
    // one, hence an assertion that stops the test.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shown) << std::hex << "top " << shot.pixel(top) << " bottom " << shot.pixel(bottom);
    // The texture has the size of the player on screen, 400 × 225, and not the 320 × 240 of the
    // source.
    EXPECT_EQ(mw.video_texture().width, 400);
    EXPECT_EQ(mw.video_texture().height, 225);
    EXPECT_TRUE(near(shot.pixel(outside), qRgb(0x0E, 0x10, 0x14))) << std::hex << shot.pixel(outside);
    EXPECT_FALSE(gui.scene_error());

    // Dropping the player waits for the UI thread to free its context.
    auto dropped = std::async(std::launch::async, [p = std::move(*player)]() mutable { return p->shut_down(); });
    // Same rule as for the creation: shut_down runs on a worker while this thread goes on
    // processing events, since the shutdown waits for work done here.
    ASSERT_TRUE(process_until([&] { return dropped.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(dropped.get());
    // The context is released last, once the player has finished with it and while the window and
    // its scene still exist.
    notifier->state->release_gl_video_context();
}

TEST(MainWindowGui, FullScreenUnderAWindowManagerAndBack) {
    testing::Xvfb x;
    // The window manager has to run before the window is shown: on a mapped window it is the
    // manager that acts on a request for full screen and updates _NET_WM_STATE.
    x.start_window_manager();
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    QQuickWindow& window = *gui.window();
    ASSERT_TRUE(process_until([&] { return window.isExposed(); }));
    testing::XInput display(x.display());
    ASSERT_TRUE(display.ok()) << display.error();
    // Reads the state from the X server rather than from Qt, so the test sees what the window
    // manager recorded and not what Qt merely asked for.
    const auto fullscreen = [&] {
        return display.has_atom(window.winId(), "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
    };
    EXPECT_FALSE(fullscreen());

    set_window_fullscreen(window, true);
    // The state and the new size reach the client separately, so both are awaited together.
    // Checking the size right after the state could still find the old one.
    EXPECT_TRUE(process_until([&] { return fullscreen() && window.width() == 1920 && window.height() == 1080; }))
        << window.width() << "x" << window.height();

    set_window_fullscreen(window, false);
    EXPECT_TRUE(process_until([&] { return !fullscreen() && window.width() == 1320 && window.height() == 780; }))
        << window.width() << "x" << window.height();
}

// Builds a QML document; `errors` receives the component's errors, which leave nothing built.
std::unique_ptr<QObject> create_in(QQmlEngine& engine, const QByteArray& source, const char* file,
                                   const QVariantMap& initial = {}, QString* errors = nullptr) {
    QQmlComponent component(&engine);
    // The URL names no real resource. It gives the inline source a file name, which then appears
    // in messages such as qrc:/test/Deliberate.qml:3:5.
    component.setData(source, QUrl(QStringLiteral("qrc:/test/") + QLatin1String(file)));
    if (component.isError()) {
        // A caller that expects errors passes a string and judges them itself. Without one, an
        // error fails the running test at once.
        if (errors != nullptr) *errors = component.errorString();
        else ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    // Initial properties are set during creation, which QML demands for required ones, and
    // Component.onCompleted has run when this returns. The caller owns the object, which outlives
    // the local component but must go before the engine. Creation can still fail here and give
    // null, so callers check.
    return std::unique_ptr<QObject>(component.createWithInitialProperties(initial));
}

TEST(MainWindowGui, PlainTextTakesTheApplicationFont) {
    testing::Xvfb x;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    // Built in the window's own engine, with no font set in the document, so whatever it reports
    // is the default it was given.
    auto text = create_in(gui.engine(), "import QtQuick\nText { text: \"Accueil\" }\n", "PlainText.qml");
    ASSERT_NE(text, nullptr);
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.family().toStdString(), "Segoe UI");
    // QFont gives -1 here when the size was set in points, so this also checks that the
    // application font is sized in pixels.
    EXPECT_EQ(font.pixelSize(), 14);
}

TEST(MainWindowGui, AQmlWarningFailsTheTest) {
    testing::Xvfb x;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    // The document runs in an engine of its own, so the guard has to catch warnings from engines
    // other than the window's.
    QQmlEngine engine;
    ::testing::TestPartResultArray failures;
    // Declared outside the block so that it can be checked after the reporter is gone, when
    // failures count for this test again.
    std::unique_ptr<QObject> item;
    {
        // The failures the guard reports are collected here instead of failing this test.
        ::testing::ScopedFakeTestPartResultReporter collect(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // The reporter intercepts this thread only, which suffices because the binding is
        // evaluated during the call. An undefined name in a binding is a warning and not an error:
        // the item is still built, which the check after the block relies on.
        item = create_in(engine, "import QtQuick\nItem {\n    width: missing_width\n}\n", "Deliberate.qml");
    }
    EXPECT_NE(item, nullptr);
    // An assertion, since reading result 0 from an empty array would abort the whole test program.
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    // The faulty expression is on the third line of the source and its property starts after four
    // spaces, hence 3:5. The guard must keep this position in its message.
    EXPECT_NE(message.find("qrc:/test/Deliberate.qml:3:5: ReferenceError: missing_width is not defined"),
              std::string::npos)
        << message;
}

TEST(MainWindowGui, CallbacksRaisedByQmlReachTheCoreHandlers) {
    testing::Xvfb x;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    MainWindow& mw = gui.main_window();
    QStringList searched;
    std::vector<std::pair<int, int>> favorites;
    // A value the document never sends, so a seek that does not arrive cannot pass unnoticed.
    float seeked = -1;
    // Connections to a lambda without a context object are called directly by the emitter, so the
    // results are complete as soon as the document has been created.
    QObject::connect(&mw, &MainWindow::search_requested, [&](const QString& q) { searched << q; });
    QObject::connect(&mw, &MainWindow::item_favorite_toggled,
                     [&](MainWindow::ListKind kind, int index) {
                         favorites.emplace_back(static_cast<int>(kind), index);
                     });
    QObject::connect(&mw, &MainWindow::seek, [&](float s) { seeked = s; });
    mw.set_status_text(QStringLiteral("Recherche…"));

    QQmlEngine engine;
    auto probe = create_in(engine, R"(
import QtQuick
import Brisquelle.Core
QtObject {
    required property MainWindow mainWindow
    property string seen: mainWindow.status_text
    property int chips: mainWindow.discover_chips.count
    Component.onCompleted: {
        mainWindow.search_requested("chat « noir »")
        mainWindow.item_favorite_toggled(MainWindow.ListKind.UpNext, 2)
        mainWindow.seek(12.5)
        mainWindow.hide_player()  // no handler connected: nothing happens
    }
}
)", "Probe.qml", {{QStringLiteral("mainWindow"), QVariant::fromValue(&mw)}});
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(searched, QStringList{QStringLiteral("chat « noir »")});
    // UpNext has the value 6 in ListKind. The pair shows that the name used in QML arrives as the
    // C++ value, with the index unchanged.
    EXPECT_EQ(favorites, (std::vector<std::pair<int, int>>{{6, 2}}));
    EXPECT_EQ(seeked, 12.5f);
    EXPECT_EQ(probe->property("seen").toString(), QStringLiteral("Recherche…"));
    EXPECT_EQ(probe->property("chips").toInt(), 1);

    // Bindings follow the core's writes at once.
    mw.set_status_text(QStringLiteral("Aucun résultat."));
    // No events are processed between the write and this read: the change signal re-evaluates the
    // binding inside the setter.
    EXPECT_EQ(probe->property("seen").toString(), QStringLiteral("Aucun résultat."));
}

// Each page by its QML name: the QML side raises `navigate` with the page C++ declares under that name, and
// reads the page written back with its caption.
TEST(MainWindowGui, QmlNavigatesByThePagesOfTheCore) {
    testing::Xvfb x;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    MainWindow& mw = gui.main_window();
    std::vector<Page> navigated;
    // Stands in for the core: it records the request and writes the page back, which is what makes
    // the bindings of the document move.
    QObject::connect(&mw, &MainWindow::navigate, [&](Page page) {
        navigated.push_back(page);
        mw.set_current_page(page);
    });
    // The names come from the enumeration itself, so a page added in C++ is tested here without a
    // new line.
    const QMetaEnum pages = QMetaEnum::fromType<Page>();
    QQmlEngine engine;
    for (int i = 0; i < pages.keyCount(); ++i) {
        const auto page = static_cast<Page>(pages.value(i));
        SCOPED_TRACE(pages.key(i));
        navigated.clear();
        const QByteArray source = QByteArray(R"(
import QtQuick
import Brisquelle.Core
QtObject {
    required property MainWindow mainWindow
    readonly property string caption: PageCaptions.text(mainWindow.current_page)
    readonly property bool shown: mainWindow.current_page === Page.)") + pages.key(i) + R"(
    Component.onCompleted: mainWindow.navigate(Page.)" + pages.key(i) + R"()
}
)";
        // From the second round on, current_page still holds the preceding page while the bindings
        // are first evaluated. onCompleted then navigates, so caption and shown have to follow a
        // real change.
        auto probe = create_in(engine, source, "Navigate.qml", {{QStringLiteral("mainWindow"), QVariant::fromValue(&mw)}});
        ASSERT_NE(probe, nullptr);
        // Exactly one entry: writing the page back must not raise navigate again.
        EXPECT_EQ(navigated, std::vector<Page>{page});
        EXPECT_TRUE(probe->property("shown").toBool());
        EXPECT_EQ(probe->property("caption").toString(), page_caption(page));
    }
}

TEST(MainWindowGui, InterfaceTypesCannotBeMadeInQml) {
    testing::Xvfb x;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    QQmlEngine engine;
    for (const char* type : {"MainWindow", "VideoItemModel", "ResumeItemModel", "LabelListModel",
                             "ChannelItemModel"}) {
        QString errors;
        const QByteArray source =
            QByteArray("import QtQuick\nimport Brisquelle.Core\nQtObject {\n    property var made: ") + type +
            " {}\n}\n";
        // The errors are wanted here, so they go into the string and do not fail the test. Null
        // means that nothing was built.
        EXPECT_EQ(create_in(engine, source, "Made.qml", {}, &errors), nullptr) << type;
        EXPECT_NE(errors.indexOf(QStringLiteral("Built by the application core.")), -1)
            << type << ": " << errors.toStdString();
    }
}

VideoItem video(const char* id, const char* title) {
    VideoItem item;
    item.id = QString::fromUtf8(id);
    item.title = QString::fromUtf8(title);
    return item;
}

// itemAt is called by name through the meta-object, because the C++ class of Repeater is not
// public. The result stays null if the call fails or no delegate exists at that index.
QQuickItem* delegate_at(QObject* repeater, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

TEST(MainWindowGui, ARefillKeepsTheDelegatesOfKeptRows) {
    testing::Xvfb x;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    // Declared before the engine and the list so that it is destroyed after them; the Repeater
    // refers to it until then.
    VideoItemModel model({video("aaaaaaaaaaa", "Un"), video("bbbbbbbbbbb", "Deux"), video("ccccccccccc", "Trois")});
    QQmlEngine engine;
    auto list = create_in(engine, R"(
import QtQuick
import Brisquelle.Core
Column {
    required property VideoItemModel rows
    property Repeater repeater: shown
    Repeater {
        id: shown
        model: rows
        Text {
            required property string title
            text: title
            textFormat: Text.PlainText
        }
    }
}
)", "Rows.qml", {{QStringLiteral("rows"), QVariant::fromValue(&model)}});
    ASSERT_NE(list, nullptr);
    QObject* repeater = list->property("repeater").value<QObject*>();
    ASSERT_NE(repeater, nullptr);
    // The addresses are kept to tell a delegate that was updated from one that was built again
    // with the same text.
    QQuickItem* first = delegate_at(repeater, 0);
    QQuickItem* second = delegate_at(repeater, 1);

    // One title changes, one row goes, and the list ends with a new one.
    model.update_rows({video("aaaaaaaaaaa", "Un"), video("bbbbbbbbbbb", "Deux (suite)")});
    EXPECT_EQ(repeater->property("count").toInt(), 2);
    EXPECT_EQ(delegate_at(repeater, 0), first);
    EXPECT_EQ(delegate_at(repeater, 1), second);
    // Read through the old pointer: the changed title reached the existing delegate by its
    // required property.
    EXPECT_EQ(second->property("text").toString(), QStringLiteral("Deux (suite)"));
    model.update_rows(
        {video("aaaaaaaaaaa", "Un"), video("bbbbbbbbbbb", "Deux (suite)"), video("ddddddddddd", "Quatre")});
    EXPECT_EQ(delegate_at(repeater, 0), first);
    ASSERT_NE(delegate_at(repeater, 2), nullptr);
    EXPECT_EQ(delegate_at(repeater, 2)->property("text").toString(), QStringLiteral("Quatre"));
}

}  // namespace
}  // namespace brisquelle

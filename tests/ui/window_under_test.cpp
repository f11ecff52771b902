/*
 * Starts one X server and Qt session for the test program and gives each test its own engine
 * showing the main window. The environment must be set up before a WindowUnderTest is constructed,
 * and its constructor waits for the window to be exposed and runs one grab. Tests then look items
 * up by object name, add QML of their own, resize, and compare grabbed pixels. These steps run the
 * event loop where they must wait for the window, so they belong on the GUI thread.
 */
#include "window_under_test.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/warning_guard.h"

namespace brisquelle::testing {
namespace {

// The X server and the Qt application, shared by every test of the program.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        x_ = std::make_unique<Xvfb>();
        // Only the exact value "opengl" selects OpenGL; any other value gets the software backend.
        const bool opengl = renderer_name() == "opengl";
        install_warning_guard();
        session_ = std::make_unique<GuiSession>(*x_, opengl, opengl ? QuickBackend::Cleared : QuickBackend::Software,
                                                "ui_tests");
    }
    void TearDown() override {
        // The session was built on the X server, so it ends first, while its display still exists.
        session_.reset();
        x_.reset();
    }

private:
    std::unique_ptr<Xvfb> x_;
    std::unique_ptr<GuiSession> session_;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership and
// deletes the object, hence the bare new.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

std::string renderer_name() {
    const char* name = std::getenv("BRISQUELLE_TEST_RENDERER");
    return name != nullptr ? name : "opengl";
}

WindowUnderTest::WindowUnderTest() {
    engine_.emplace();
    auto shown = show_main_window(*engine_, main_window_, scene_error_);
    // On failure window_ stays null, so ok() is false and MainWindowTest::SetUp stops the test.
    if (!shown) {
        error_ = shown.error().message;
        return;
    }
    window_ = *shown;
    if (!process_until([this] { return window_->isExposed(); })) error_ = "la fenêtre n’a pas été exposée";
    grab();
}

WindowUnderTest::~WindowUnderTest() {
    // Reset by hand because members die in reverse order: scene_error_ would go before the engine
    // that may still report into it.
    engine_.reset();
    EXPECT_FALSE(scene_error_) << *scene_error_;
}

void WindowUnderTest::resize(int width, int height) {
    window_->resize(width, height);
    // The window's size properties follow once the X server has confirmed the new size.
    EXPECT_TRUE(process_until([&] {
        return window_->property("width").toInt() == width && window_->property("height").toInt() == height &&
               window_->contentItem()->width() == width && window_->contentItem()->height() == height;
    })) << window_->property("width").toInt() << "×" << window_->property("height").toInt();
}

QList<QQuickItem*> WindowUnderTest::items(const QString& name) {
    QList<QQuickItem*> found;
    // Walks visual children, parent before child, starting with the content item itself.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (name.isEmpty() || item->objectName() == name) found.append(item);
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(window_->contentItem());
    return found;
}

QQuickItem* WindowUnderTest::find(const char* name) {
    const auto found = items(QString::fromLatin1(name));
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem* WindowUnderTest::create(const QString& qml, qreal x, qreal y) {
    QQmlComponent component(&*engine_);
    component.setData(("import QtQuick\nimport Brisquelle\n" + qml).toUtf8(), QUrl(QStringLiteral("qrc:/test.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    EXPECT_NE(item, nullptr) << component.errorString().toStdString();
    if (item == nullptr) return nullptr;
    // The QObject parent owns the item; the visual parent below gets it drawn and found by
    // items().
    item->setParent(window_->contentItem());
    item->setParentItem(window_->contentItem());
    item->setPosition(QPointF(x, y));
    return item;
}

bool WindowUnderTest::exists(const char* name) { return find(name) != nullptr; }

QRectF WindowUnderTest::scene_rect(const QQuickItem& item) {
    return QRectF(item.mapToScene(QPointF(0, 0)), QSizeF(item.width(), item.height()));
}

QImage WindowUnderTest::grab() {
    // Let pending polish and bindings settle, then read the frame the window shows.
    process_for(std::chrono::milliseconds(30));
    return window_->grabWindow().convertToFormat(QImage::Format_RGB32);
}

QFont WindowUnderTest::window_font() const {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(14);
    return font;
}

QRectF MainWindowTest::rect(const char* name) {
    QQuickItem* item = w.find(name);
    EXPECT_NE(item, nullptr) << name;
    return item != nullptr ? WindowUnderTest::scene_rect(*item) : QRectF();
}

// Each channel is compared separately, bounds included, and alpha is ignored: with tolerance 6,
// 106 matches 100 but 107 does not.
bool near(QRgb pixel, QColor expected, int tolerance) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

}  // namespace brisquelle::testing

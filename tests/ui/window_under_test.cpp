#include "window_under_test.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "fixtures/warning_guard.h"
#include "window/event_loop.h"

namespace brisquelle::testing {
namespace {

// The X server, the application and the UI event loop, shared by every test of the program.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        x_ = std::make_unique<Xvfb>();
        runtime_ = std::make_unique<TempDir>();
        ::setenv("DISPLAY", x_->display().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_->path().c_str(), 1);
        for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY"}) ::unsetenv(name);
        const bool opengl = renderer_name() == "opengl";
        if (!opengl) ::setenv("QT_QUICK_BACKEND", "software", 1);
        prepare_window_rendering(opengl);
        install_warning_guard();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        loop_ = std::make_unique<UiEventLoop>();
    }
    void TearDown() override {
        loop_.reset();
        app_.reset();
        runtime_.reset();
        x_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<Xvfb> x_;
    std::unique_ptr<TempDir> runtime_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<UiEventLoop> loop_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

std::string renderer_name() {
    const char* name = std::getenv("BRISQUELLE_TEST_RENDERER");
    return name != nullptr ? name : "opengl";
}

bool process_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void process_for(std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

WindowUnderTest::WindowUnderTest() {
    engine_.emplace();
    auto shown = show_main_window(*engine_, main_window_, scene_error_);
    if (!shown) {
        error_ = shown.error().message;
        return;
    }
    window_ = *shown;
    if (!process_until([this] { return window_->isExposed(); })) error_ = "la fenêtre n’a pas été exposée";
    grab();
}

WindowUnderTest::~WindowUnderTest() {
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
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (name.isEmpty() || item->objectName() == name) found.append(item);
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(window_->contentItem());
    return found;
}

QQuickItem* WindowUnderTest::find(const char* name) {
    const auto found = items(QString::fromLatin1(name));
    if (found.isEmpty()) return nullptr;
    QQuickItem* item = found.first();
    if (item->inherits("QQuickLoader")) return item->property("item").value<QQuickItem*>();
    return item;
}

QQuickItem* WindowUnderTest::create(const QString& qml, qreal x, qreal y) {
    QQmlComponent component(&*engine_);
    component.setData(("import QtQuick\nimport Brisquelle\n" + qml).toUtf8(), QUrl(QStringLiteral("qrc:/test.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    EXPECT_NE(item, nullptr) << component.errorString().toStdString();
    if (item == nullptr) return nullptr;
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

bool near(QRgb pixel, QColor expected, int tolerance) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

}  // namespace brisquelle::testing

// The settings page of the running application, on both renderers: clicks in the real window reach the real
// handlers, which write the real library, and what they answer shows on the page.

#include "app_fixture.h"

#include <QQuickItem>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/video_entry.h"
#include "library/database.h"
#include "library/history.h"
#include "library/queries.h"
#include "tools/engine/engine_state.h"

namespace brisquelle::app_test {
namespace {

// In the parent: a release service whose latest release is the stub engine's own version. Nothing in the child,
// which reaches the parent's.
void serve_releases_up_to_date(std::optional<t::SiteServer>& releases) {
    if (t::in_program_folder()) return;
    releases.emplace(std::vector<t::SiteCase>{
        {.path = "/repos/yt-dlp/yt-dlp/releases/latest",
         .host = "api.github.com",
         .content_type = "application/json",
         .body = R"({"tag_name":"2025.01.15","draft":false,"prerelease":false})"}});
}

class SettingsInApp : public AppFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Runs the test in a program folder with the stub engine (and `releases` as the release service), on the
    // renderer of the test's parameter.
    bool enter_on_renderer(const t::SiteServer* releases = nullptr) {
        t::ProgramFolderSetup setup;
        setup.site = releases;
        setup.stub_engine = true;
        std::vector<std::string> env;
        if (!GetParam()) env.push_back("BRISQUELLE_VIDEO_OUTPUT=software");
        if (!enter(setup, env)) return false;
        bring_up(GetParam());
        return true;
    }
};

// A click at the middle of `target`.
void click_centre(QQuickWindow& window, QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

TEST_P(SettingsInApp, ChoicesAndClearingReachTheLibrary) {
    const bool opengl = GetParam();
    // The release service answers the update check with the engine's own version.
    std::optional<t::SiteServer> releases;
    serve_releases_up_to_date(releases);
    if (!enter_on_renderer(releases ? &*releases : nullptr)) return;
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        const VideoEntry seen{.id = "bbbbbbbbbbb", .title = "Vue", .channel = "Chaîne"};
        const VideoEntry kept{.id = "ccccccccccc", .title = "Gardée", .channel = "Chaîne"};
        ASSERT_TRUE(record_history_view(*db, seen));
        ASSERT_TRUE(upsert_video(*db, kept));
        ASSERT_TRUE(db->execute("INSERT INTO favorites(id) VALUES('ccccccccccc')"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_EQ(app.opengl_output(), opengl);
    MainWindow& mw = app.main_window();
    QQuickWindow& window = *app.window();
    ASSERT_TRUE(show_window(app, QSize(1296, 900)));
    const auto item = [&](const char* name) { return find_item(window.contentItem(), QString::fromLatin1(name)); };
    const auto click = [&](QQuickItem* target) {
        click_centre(window, target);
        process_for(50ms);
    };
    const auto text = [&](const char* name) { return item(name)->property("text").toString().toStdString(); };

    emit mw.navigate(QStringLiteral("Réglages"));
    ASSERT_TRUE(process_until([&] { return item("settings_page") != nullptr; }));
    ASSERT_TRUE(process_until([&] { return !mw.engine_busy(); }));
    EXPECT_EQ(text("engine_summary_text").rfind("yt-dlp : 2025.01.15", 0), 0u) << text("engine_summary_text");

    // The 60-second buffer: stored, and its summary under the box.
    QQuickItem* combo = item("buffer_combo");
    click(combo);
    auto* popup = combo->property("popup").value<QObject*>();
    ASSERT_TRUE(process_until([&] { return popup->property("opened").toBool(); }));
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(popup->property("contentItem").value<QQuickItem*>(), "itemAtIndex",
                              Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 2));
    click(entry);
    ASSERT_TRUE(process_until([&] { return mw.buffer_choice() == 2; }));
    // Stored by the library writer.
    EXPECT_TRUE(process_until(
        [&] { return query_text(library_file(), "SELECT value FROM settings WHERE key='buffer_seconds'") == "60"; }));
    EXPECT_EQ(text("buffer_summary_text"),
              "Tampon cible 60 s : 128 Mio avant, 16 Mio arrière par démuxeur. "
              "Démarrage sans attendre le remplissage complet.");
    EXPECT_EQ(combo->property("currentIndex").toInt(), 2);

    // A switch: stored as "0".
    click(find_item(item("autoplay_row"), QStringLiteral("settings_row_switch")));
    EXPECT_FALSE(mw.autoplay_enabled());
    EXPECT_TRUE(process_until(
        [&] { return query_text(library_file(), "SELECT value FROM settings WHERE key='autoplay'") == "0"; }));

    // The two-click clearing: the history goes, the favourite stays.
    QQuickItem* clear = item("history_clear_button");
    click(clear);
    EXPECT_EQ(query_text(library_file(), "SELECT COUNT(*) FROM history"), "1");
    click(clear);
    EXPECT_TRUE(process_until(
        [&] { return mw.status_text().toStdString() == "Historique effacé. Vos favoris sont conservés."; }));
    EXPECT_EQ(query_text(library_file(), "SELECT COUNT(*) FROM history"), "0");
    EXPECT_EQ(query_text(library_file(), "SELECT COUNT(*) FROM favorites"), "1");
    EXPECT_EQ(text("history_clear_button"), "Effacer l’historique");

    // The update check: the button turns busy and the message line says the work runs in the background.
    QQuickItem* view = item("settings_scroll_view");
    view->setProperty("contentY", view->property("contentHeight").toReal() - view->height());
    process_for(50ms);
    // The stub's check ends within a few ticks; the page is read when the handler answers.
    std::vector<std::string> seen;
    QObject context;
    QObject::connect(&mw, &MainWindow::engine_message_changed, &context, [&] {
        if (seen.empty())
            seen = {text("engine_check_button"), item("engine_check_button")->isEnabled() ? "enabled" : "disabled",
                    text("engine_message_text")};
    });
    click(item("engine_check_button"));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Opération en cours…", "disabled",
                                        "Opération du moteur en arrière-plan… Lecture et navigation disponibles."}));
    ASSERT_TRUE(process_until([&] { return !mw.engine_busy(); }));
    // The worker's answer replaces the message, and the button is back.
    EXPECT_EQ(text("engine_message_text"), "Le moteur est à jour pour le canal stable.");
    EXPECT_EQ(text("engine_check_button"), "Rechercher une mise à jour");
    EXPECT_TRUE(item("engine_check_button")->isEnabled());

    // Leaving the page drops it.
    emit mw.navigate(QStringLiteral("Accueil"));
    ASSERT_TRUE(process_until([&] { return item("settings_page") == nullptr; }));
}

// Another program holds the library's write lock for longer than the busy time-out (a second instance, a feed
// refresh): clicks on the switches and on the history clearing leave the window drawing, the switches and the
// window's mirrors keep the user's choice, nothing is reported, and all of it is stored once the lock is free.
TEST_P(SettingsInApp, ChoicesWaitForAnotherProgramsLockWhileTheWindowDraws) {
    if (!enter_on_renderer()) return;
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        ASSERT_TRUE(record_history_view(*db, VideoEntry{.id = "bbbbbbbbbbb", .title = "Vue", .channel = "Chaîne"}));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    QQuickWindow& window = *app.window();
    ASSERT_TRUE(show_window(app, QSize(1296, 900)));
    const auto item = [&](const char* name) { return find_item(window.contentItem(), QString::fromLatin1(name)); };
    const auto click = [&](QQuickItem* target) { click_centre(window, target); };
    emit mw.navigate(QStringLiteral("Réglages"));
    ASSERT_TRUE(process_until([&] { return item("settings_page") != nullptr; }));
    const auto stored = [&](const std::string& key) {
        return query_text(library_file(), "SELECT value FROM settings WHERE key='" + key + "'");
    };
    const auto history_rows = [&] { return query_text(library_file(), "SELECT COUNT(*) FROM history"); };
    struct Case {
        const char* row;
        const char* key;
        bool (MainWindow::*mirror)() const;
    };
    const Case cases[] = {{"home_discover_row", "home_discover", &MainWindow::home_discover_enabled},
                          {"autoplay_row", "autoplay", &MainWindow::autoplay_enabled},
                          {"history_row", "history", &MainWindow::history_enabled}};
    const auto shown_off = [&](const Case& c) {
        QQuickItem* toggle = find_item(item(c.row), QStringLiteral("settings_row_switch"));
        return toggle != nullptr && !toggle->property("checked").toBool() && !(mw.*c.mirror)();
    };
    const QString status_before = mw.status_text();

    FrameCount frames(window);
    t::LibraryLockHolder holder(library_file());
    ASSERT_TRUE(holder.holding());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QQuickItem* toggle = find_item(item(c.row), QStringLiteral("settings_row_switch"));
        ASSERT_NE(toggle, nullptr);
        ASSERT_TRUE(toggle->property("checked").toBool());
        click(toggle);
        EXPECT_TRUE(shown_off(c));
    }
    click(item("history_clear_button"));
    click(item("history_clear_button"));
    EXPECT_EQ(mw.notice_text().toStdString(), "");
    EXPECT_EQ(mw.status_text(), status_before);
    ASSERT_TRUE(frames.draw_for(30, 3500ms));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_TRUE(shown_off(c));
        EXPECT_EQ(stored(c.key), "");  // no row yet: the lock is held
    }
    EXPECT_EQ(history_rows(), "1");
    EXPECT_EQ(mw.notice_text().toStdString(), "");
    EXPECT_EQ(mw.status_text(), status_before);

    holder.release();
    ASSERT_TRUE(process_until([&] {
        return stored("home_discover") == "0" && stored("autoplay") == "0" && stored("history") == "0" &&
               history_rows() == "0";
    }));
    EXPECT_TRUE(process_until(
        [&] { return mw.status_text() == QStringLiteral("Historique effacé. Vos favoris sont conservés."); }));
    for (const Case& c : cases) EXPECT_TRUE(shown_off(c)) << c.row;
    EXPECT_EQ(mw.notice_text().toStdString(), "");
}

// An engine store that cannot be read ends the engine worker: every later request says why, not that an
// operation runs.
class EngineInApp : public AppFixture {};

TEST_F(EngineInApp, RequestsAfterAStoreFailureRepeatTheStoresText) {
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    const std::filesystem::path engine_root = roaming() / "engines" / "yt-dlp";
    std::filesystem::create_directories(engine_root);
    t::write_file(engine_root / "state.json", "{\"last_check\": ");
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_TRUE(show_window(app));
    QQuickWindow& window = *app.window();
    const auto item = [&](const char* name) { return find_item(window.contentItem(), QString::fromLatin1(name)); };
    const auto message = [&] { return item("engine_message_text")->property("text").toString().toStdString(); };
    const std::string corrupt = "État des mises à jour corrompu. Conservez state.json pour diagnostic.";

    emit mw.navigate(QStringLiteral("Réglages"));
    ASSERT_TRUE(process_until([&] { return item("settings_page") != nullptr && message() == corrupt; }))
        << message();
    QQuickItem* view = item("settings_scroll_view");
    view->setProperty("contentY", view->property("contentHeight").toReal() - view->height());
    process_for(50ms);
    for (int press = 0; press < 2; ++press) {
        QQuickItem* check = item("engine_check_button");
        ASSERT_NE(check, nullptr);
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          check->mapToScene(QPointF(check->width() / 2, check->height() / 2)).toPoint());
        process_for(50ms);
        EXPECT_EQ(message(), corrupt) << "press " << press;
        EXPECT_FALSE(mw.engine_busy());
    }
}

// A second instance checks for an update on the same data folders: the settings page, shown again, has the
// last-check time that state.json now holds.
TEST_F(EngineInApp, ShownAgainTheSettingsPageHasWhatAnotherInstanceWrote) {
    std::optional<t::SiteServer> releases;
    serve_releases_up_to_date(releases);
    t::ProgramFolderSetup setup;
    setup.site = releases ? &*releases : nullptr;
    setup.stub_engine = true;
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_TRUE(show_window(app));
    QQuickWindow& window = *app.window();
    const auto last_check = [&]() -> std::string {
        QQuickItem* line = find_item(window.contentItem(), QStringLiteral("engine_last_check_text"));
        return line == nullptr ? std::string() : line->property("text").toString().toStdString();
    };
    emit mw.navigate(QStringLiteral("Réglages"));
    ASSERT_TRUE(process_until([&] { return !mw.engine_busy() && last_check() == "Dernière vérification : Jamais"; }))
        << last_check();
    emit mw.navigate(QStringLiteral("Accueil"));

    const std::unique_ptr<t::SiteServer> site = t::SiteServer::attach_from_environment();
    ASSERT_NE(site, nullptr);
    t::ProgramFolderSetup other;
    other.site = site.get();
    other.stub_engine = true;
    t::TestProgramFolder folder(t::built_program(), other);
    const t::CommandResult checked = t::run_command({folder.executable().string(), "--check-engine-update"});
    ASSERT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    const auto state = read_engine_state(roaming() / "engines" / "yt-dlp");
    ASSERT_TRUE(state && state->last_check) << checked.out;
    const t::CommandResult date = t::run_command(
        {"date", "-u", "-d", "@" + std::to_string(*state->last_check), "+%d/%m/%Y %H:%M UTC"});
    const std::string when = date.out.substr(0, date.out.find('\n'));

    emit mw.navigate(QStringLiteral("Réglages"));
    EXPECT_TRUE(process_until([&] { return last_check() == "Dernière vérification : " + when; })) << last_check();
}

INSTANTIATE_TEST_SUITE_P(Renderers, SettingsInApp, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "opengl" : "software"; });

}  // namespace
}  // namespace brisquelle::app_test

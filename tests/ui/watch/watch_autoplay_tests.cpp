// Autoplay inside the application run, in the real window under a window manager, driven through the X server:
// the user types in the search box while a short clip ends and the next one starts, on the watch page and from
// the mini-player over "Historique" and "Recherche". Every letter (player shortcuts among them) lands in the
// box; the player stays where it was, the page too; the watch page shows the new video from its top. A video the
// user opens from "À suivre" still shows the watch page from its top with the keys on the player. On both video
// paths and both renderers, under LANG=fr_FR.UTF-8 and without a sound output.

#include "app_fixture.h"

#include <QQuickItem>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "fixtures/gui/x_input.h"

namespace brisquelle::app_test {
namespace {

// Every extraction answers the short clip; the searches (the header's and the watch page's suggestions) answer
// the 24 recorded entries.
struct Site {
    t::TempDir media;
    std::filesystem::path clip = t::make_clip(media.path(), {.width = 320, .height = 240, .fps = 30, .seconds = 3});
    t::SiteServer server{{.path = "/clip.mp4", .content_type = "video/mp4", .body = t::read_file(clip)}};
    t::ProgramFolderSetup setup() const {
        t::ProgramFolderSetup s;
        s.site = &server;
        s.stub_engine = true;
        s.stub_rules = {
            {.when = "ytsearch", .stdout_bytes = t::youtube_data("search_24.json")},
            {.when = "bv*", .stdout_bytes = t::combined_extraction(
                                fmt::format("https://127.0.0.1:{}/clip.mp4", server.port()), 320, 240)},
        };
        return s;
    }
};

class AutoplayWhileTyping : public AppFixture, public ::testing::WithParamInterface<bool> {
protected:
    QQuickItem* item(App& app, const char* name) {
        return find_item(app.window()->contentItem(), QString::fromUtf8(name));
    }
    // The item's centre on the screen.
    QPoint on_screen(App& app, QQuickItem* shown) {
        return app.window()->mapToGlobal(shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2)))
            .toPoint();
    }
    void click(t::XInput& input, QPoint at) {
        input.move_pointer(at.x(), at.y());
        process_for(50ms);
        input.click();
        process_for(50ms);
    }
};

TEST_P(AutoplayWhileTyping, KeysStayInTheSearchBoxAndThePlayerWhereItIs) {
    const bool opengl = GetParam();
    std::optional<Site> site;
    if (!t::in_program_folder()) site.emplace();
    std::vector<std::string> env = t::locale_environment("fr_FR.UTF-8");
    if (!opengl) env.push_back("BRISQUELLE_VIDEO_OUTPUT=software");
    if (site) {
        for (std::string& entry : t::no_sound_environment(site->media.path())) env.push_back(std::move(entry));
    }
    if (!enter(site ? site->setup() : t::ProgramFolderSetup{}, env)) return;
    bring_up(opengl, opengl ? t::QuickBackend::Cleared : t::QuickBackend::Software);
    x_->start_window_manager();
    t::XInput input(x_->display());
    ASSERT_TRUE(input.ok()) << input.error();
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    mw.set_muted(true);
    ASSERT_TRUE(show_window(app));
    ASSERT_TRUE(mw.autoplay_enabled());

    emit mw.search_requested(QStringLiteral("jazz"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy() && app.shown_entries().size() == 24; }));
    // The user's opening: the watch page, the keys on the player.
    emit mw.play_result(0);
    ASSERT_TRUE(process_until([&] { return mw.playback_started() && mw.watch_suggestions_available(); }, 60s))
        << mw.status_text().toStdString();
    QQuickItem* key_scope = item(app, "player_key_scope");
    ASSERT_NE(key_scope, nullptr);
    EXPECT_TRUE(key_scope->hasActiveFocus());

    QQuickItem* field = item(app, "search_field");
    QQuickItem* watch_view = item(app, "watch_view");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(watch_view, nullptr);
    const auto scroll = [&] { return watch_view->property("contentY").toReal(); };
    // Player shortcuts, each of which would change the window if it reached the player: the wide layout, the
    // mini-player, cinema mode, pause, mute, next, seeks.
    const std::string letters = "tifkmnjl";
    struct Case {
        Page page;  // Watch: the watch page; else the mini-player over that page
    };
    const Case cases[] = {{Page::Watch}, {Page::History}, {Page::Search}};
    for (const Case& c : cases) {
        SCOPED_TRACE(page_caption(c.page).toStdString());
        const bool watch_page = c.page == Page::Watch;
        if (watch_page) {
            // Scrolled down the up-next list.
            input.move_pointer(on_screen(app, watch_view).x(), on_screen(app, watch_view).y() + 200);
            process_for(50ms);
            input.wheel(-5);
            ASSERT_TRUE(process_until([&] { return scroll() > 0; }));
        } else {
            emit mw.navigate(c.page);
            ASSERT_TRUE(process_until([&] { return item(app, "now_playing_bar") != nullptr; }));
        }
        const bool player_visible = mw.player_visible();
        const Page page = mw.current_page();
        const std::string playing = app.state().current_video->id;
        const std::uint64_t session = app.state().session;

        // Into the search box, emptied; then a letter every 100 ms until the next video plays, and a few more.
        click(input, on_screen(app, field));
        // The click comes through the X server, later on a busy machine.
        ASSERT_TRUE(process_until([&] { return field->hasActiveFocus(); }));
        field->setProperty("text", QString());
        std::string typed;
        int after_start = 0;
        while (after_start < 6 && typed.size() < 400) {
            const std::string letter(1, letters[typed.size() % letters.size()]);
            ASSERT_TRUE(input.key(letter));
            typed += letter;
            process_for(100ms);
            if (app.state().session != session && mw.playback_started()) ++after_start;
        }
        ASSERT_NE(app.state().current_video->id, playing) << "autoplay opened no other video";
        EXPECT_TRUE(process_until([&] { return field->property("text").toString().size() == qsizetype(typed.size()); },
                                  t::kPromptly));
        EXPECT_EQ(field->property("text").toString().toStdString(), typed);
        EXPECT_TRUE(field->hasActiveFocus());
        EXPECT_EQ(mw.player_visible(), player_visible);
        EXPECT_EQ(mw.current_page(), page);
        EXPECT_FALSE(mw.wide_watch_layout());
        EXPECT_FALSE(mw.cinema_mode());
        EXPECT_TRUE(mw.muted());
        EXPECT_EQ(item(app, "now_playing_bar") != nullptr, !watch_page);
        // The watch page shows the new video from its top, shown now or later.
        EXPECT_EQ(scroll(), 0);
        if (!watch_page) {
            emit mw.show_player();
            ASSERT_TRUE(process_until([&] { return mw.player_visible(); }));
        }
    }

    // A video the user opens from "À suivre", with the list scrolled down: the page from its top, the keys on the
    // player.
    input.move_pointer(on_screen(app, watch_view).x(), on_screen(app, watch_view).y() + 200);
    process_for(50ms);
    input.wheel(-3);
    ASSERT_TRUE(process_until([&] { return scroll() > 0; }));
    QList<QQuickItem*> rows = items_named(app.window()->contentItem(), QStringLiteral("up_next_row"));
    QQuickItem* row = nullptr;
    for (QQuickItem* candidate : rows) {
        const QPointF at = candidate->mapToItem(watch_view, QPointF(40, 40));
        if (candidate->isVisible() && at.y() > 0 && at.y() < watch_view->height()) row = candidate;
    }
    ASSERT_NE(row, nullptr) << rows.size() << " rows";
    const std::uint64_t session = app.state().session;
    click(input, app.window()->mapToGlobal(row->mapToScene(QPointF(40, 40))).toPoint());
    ASSERT_TRUE(process_until([&] { return app.state().session != session; }));
    EXPECT_TRUE(process_until([&] { return scroll() == 0; }));
    EXPECT_TRUE(key_scope->hasActiveFocus());
    EXPECT_TRUE(mw.player_visible());
}

INSTANTIATE_TEST_SUITE_P(Outputs, AutoplayWhileTyping, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGl" : "Software"; });

}  // namespace
}  // namespace brisquelle::app_test

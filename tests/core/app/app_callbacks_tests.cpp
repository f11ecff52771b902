// Every callback of the main window has exactly one handler after start-up, and each does its work: a table
// walked in order over one run whose library holds a favourite without a known channel.

#include "app_fixture.h"

#include <QCursor>
#include <QQuickItem>
#include <QMetaMethod>

#include <set>

#include "base/video_entry.h"
#include "library/database.h"
#include "library/queries.h"

namespace brisquelle::app_test {
namespace {

// QObject::receivers is protected; the window's connections are counted through it.
struct ReceiverCount : MainWindow {
    // Counts connections, so one handler connected twice gives 2. The signature must carry its
    // leading code, which the table leaves out and the loop adds.
    static int of(MainWindow& window, const char* signature) {
        return static_cast<ReceiverCount&>(window).receivers(signature);
    }
};

constexpr const char* kLonely = "aaaaaaaaaaa";  // a favourite whose channel the library does not know

// Reads the library file itself and not the window's state, so a settings row passes once the
// handler has stored the value. It is queried anew at each poll.
std::string setting(const std::filesystem::path& library, const std::string& key) {
    return query_text(library, "SELECT value FROM settings WHERE key='" + key + "'");
}

class AppCallbacks : public AppFixture {};

// The rows run against one application and share its state, so their order is part of the test. A
// callback without an observable effect is still emitted and its connection counted.
TEST_F(AppCallbacks, EachCallbackHasOneHandlerThatDoesItsWork) {
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    // The stub's answers are needed where the program folder is being prepared; inside it the
    // recorded search is not read again.
    if (!t::in_program_folder()) {
        setup.stub_rules = {{.when = "ytsearch", .stdout_bytes = t::read_file(
                                                     t::source_dir() / "tests/tools/youtube/data/search_24.json")}};
    }
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        // The enclosing block ends this connection before the application opens the same library.
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        // The entry names a channel but has no channel id. That is what makes the channel
        // callbacks below answer that the channel is not identified.
        ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = kLonely, .title = "Sans chaîne", .channel = "Quelqu’un"}));
        // The id repeats kLonely, so the favourites page shows exactly this video.
        ASSERT_TRUE(db->execute("INSERT INTO favorites(id) VALUES('aaaaaaaaaaa')"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    // The markup hands its player item over; revealing the player gives it the keyboard focus.
    QQuickItem player_item(app.window()->contentItem());
    // Must come before the walk: the row for show_player expects this very item to have the focus.
    mw.set_player_item(&player_item);
    const auto lib = library_file();
    // The engine worker's first report, which would overwrite the engine rows' message, comes first.
    ASSERT_TRUE(process_until([&] { return !mw.engine_busy(); }));
    const std::string unidentified = "La chaîne de cette vidéo n’est pas identifiée.";
    const auto notice = [&] { return mw.notice_text().toStdString(); };
    const auto status = [&] { return mw.status_text().toStdString(); };
    // Accepts two messages because the three engine rows follow one another without waiting. The
    // first may start an operation that is still running when the next asks for its own; being
    // told so is also proof that the handler ran.
    const auto engine_answered = [&] {
        const std::string m = mw.engine_message().toStdString();
        return m == "Opération du moteur en arrière-plan… Lecture et navigation disponibles." ||
               m == "Une opération du moteur est déjà en cours.";
    };
    // Waits inside a row's own condition, so the checks joined after it with && read the finished
    // search and not the list from before it.
    const auto wait_search = [&] { return process_until([&] { return !mw.search_busy(); }); };

    struct Row {
        const char* signature;  // as SIGNAL() writes it, without the leading code
        // Emits the signal, after any preparation the row needs.
        std::function<void()> act;
        std::function<bool()> done;  // the handler's effect; empty where it shows only outside the window
    };
    const auto channels_status = [&] { return mw.subscriptions_status_text().toStdString(); };
    // Each row starts from what the earlier ones left. The favourites page opened by navigate
    // supplies row 0 for the menu and favourite rows, and those take the one favourite out, put it
    // back and take it out again. Moving a row can therefore break others.
    const std::vector<Row> rows = {
        // The channel pages' callbacks, on a library that follows no channel.
        {"follow_channel_submitted(QString)",
         [&] { emit mw.follow_channel_submitted(QStringLiteral("pas une adresse")); },
         [&] {
             // The refused address must also leave the follow form free for another try, hence the
             // second condition.
             return channels_status() == "Adresse de chaîne invalide : utilisez https://www.youtube.com/@nom, "
                                         "/channel/UC…, /c/nom ou /user/nom." && !mw.follow_busy();
         }},
        {"refresh_subscription_videos()", [&] { emit mw.refresh_subscription_videos(); },
         [&] { return channels_status() == "Aucune chaîne suivie à consulter."; }},
        {"toggle_result_channel(int)", [&] { emit mw.toggle_result_channel(5); },
         [&] { return channels_status() == "Cette vidéo n’est plus dans les résultats. Relancez la recherche."; }},
        {"unsubscribe_channel(QString)",
         [&] { emit mw.unsubscribe_channel(QStringLiteral("UCabcdefghijklmnopqrstuv")); },
         [&] { return channels_status() == "Abonnement supprimé ; lecture inchangée."; }},
        {"view_channel_videos(QString)",
         [&] { emit mw.view_channel_videos(QStringLiteral("UCabcdefghijklmnopqrstuv")); }, {}},
        {"load_more_channel_videos()", [&] { emit mw.load_more_channel_videos(); }, {}},
        {"toggle_watch_channel()", [&] { emit mw.toggle_watch_channel(); }, {}},
        {"home_refresh()", [&] { emit mw.home_refresh(); }, {}},
        {"mark_all_seen()", [&] { emit mw.mark_all_seen(); }, {}},
        {"home_discover_requested()", [&] { emit mw.home_discover_requested(); }, {}},
        // No home row at these indexes: nothing opens.
        {"home_item_clicked(bool,int)", [&] { emit mw.home_item_clicked(true, 0); },
         [&] { return !app.state().current_video; }},
        {"home_discover_item_clicked(int)", [&] { emit mw.home_discover_item_clicked(-1); },
         [&] { return !app.state().current_video; }},
        {"subscriptions_latest_item_clicked(int)", [&] { emit mw.subscriptions_latest_item_clicked(0); },
         [&] { return !app.state().current_video; }},
        {"subscriptions_live_item_clicked(int)", [&] { emit mw.subscriptions_live_item_clicked(0); },
         [&] { return !app.state().current_video; }},
        {"navigate(brisquelle::window_page::Page)", [&] { emit mw.navigate(Page::Favorites); },
         [&] { return status() == "Bibliothèque locale" && mw.video_list()->rows().size() == 1; }},
        {"video_menu_requested(brisquelle::MainWindow::ListKind,int)",
         [&] { emit mw.video_menu_requested(MainWindow::ListKind::Results, 0); },
         [&] {
             // The list kind is Results although the favourites page is open: both show their rows
             // in the same video list. Row 0 is the lone favourite, so the label offers to remove
             // it.
             return mw.menu_video_url().toStdString() == std::string("https://www.youtube.com/watch?v=") + kLonely &&
                    mw.menu_favorite_label().toStdString() == "Retirer des favoris";
         }},
        {"menu_link_copied()", [&] { emit mw.menu_link_copied(); }, [&] { return notice() == "Lien copié"; }},
        {"copy_link(QString)", [&] { emit mw.copy_link(QStringLiteral("x")); }, [&] { return notice() == "Lien copié"; }},
        {"menu_channel_requested()", [&] { emit mw.menu_channel_requested(); },
         [&] { return notice() == unidentified; }},
        {"item_channel_requested(brisquelle::MainWindow::ListKind,int)",
         [&] { emit mw.item_channel_requested(MainWindow::ListKind::Results, 0); },
         [&] { return notice() == unidentified; }},
        {"menu_subscription_toggled()", [&] { emit mw.menu_subscription_toggled(); }, {}},
        {"item_favorite_toggled(brisquelle::MainWindow::ListKind,int)",
         [&] { emit mw.item_favorite_toggled(MainWindow::ListKind::Results, 0); },
         [&] { return notice() == "Retirée des favoris" && mw.video_list()->rows().empty(); }},
        {"menu_favorite_toggled()", [&] { emit mw.menu_favorite_toggled(); },
         [&] { return notice() == "Ajoutée aux favoris" && mw.video_list()->rows().size() == 1; }},
        {"tile_favorite_toggled(int)", [&] { emit mw.tile_favorite_toggled(0); },
         [&] { return notice() == "Retirée des favoris"; }},
        {"autoplay_toggled(bool)", [&] { emit mw.autoplay_toggled(false); },
         [&] { return setting(lib, "autoplay") == "0"; }},
        {"home_discover_toggled(bool)", [&] { emit mw.home_discover_toggled(false); },
         [&] { return setting(lib, "home_discover") == "0"; }},
        {"history_toggled(bool)", [&] { emit mw.history_toggled(false); },
         [&] { return setting(lib, "history") == "0"; }},
        {"buffer_selected(int)", [&] { emit mw.buffer_selected(0); },
         [&] { return setting(lib, "buffer_seconds") == "15" && mw.buffer_choice() == 0; }},
        {"history_clear_requested()", [&] { emit mw.history_clear_requested(); },
         [&] { return status() == "Historique effacé. Vos favoris sont conservés."; }},
        {"engine_check_requested()", [&] { mw.set_engine_busy(false); emit mw.engine_check_requested(); },
         engine_answered},
        {"engine_install_requested()", [&] { mw.set_engine_busy(false); emit mw.engine_install_requested(); },
         engine_answered},
        {"engine_rollback_requested()", [&] { mw.set_engine_busy(false); emit mw.engine_rollback_requested(); },
         engine_answered},
        // The favourite without a channel as the current video (its extraction fails: the stub has no answer).
        {"play_result(int)",
         [&] {
             // The tile row just before removed the favourite. The menu still refers to that
             // video, so this puts it back; navigate then fills the list again, and index 0 exists
             // when play_result asks for it.
             emit mw.menu_favorite_toggled();
             emit mw.navigate(Page::Favorites);
             emit mw.play_result(0);
         },
         [&] { return app.state().current_video && app.state().current_video->id == kLonely; }},
        {"watch_channel_requested()", [&] { emit mw.watch_channel_requested(); },
         [&] { return notice() == unidentified; }},
        {"watch_favorite_toggled()", [&] { emit mw.watch_favorite_toggled(); },
         [&] { return notice() == "Retirée des favoris" && !mw.current_video_favorite(); }},
        {"quality_changed(QString)",
         [&] {
             // The extraction started by play_result has to end first. A failed ASSERT leaves this
             // lambda alone, not the test: the signal is then not emitted, and the row's condition
             // reports the failure.
             ASSERT_TRUE(process_until([&] { return !mw.stream_loading(); }));
             emit mw.quality_changed(QStringLiteral("480p"));
         },
         [&] { return app.state().requested_quality == StreamQuality::lines(480); }},
        {"pause_toggle()",
         [&] {
             // Waits for the attempt started by the quality change. Otherwise the loading state
             // checked next could still be that attempt's.
             ASSERT_TRUE(process_until([&] { return !mw.stream_loading(); }));
             // With the extraction failed there is no stream to pause, so the callback starts a
             // new attempt: session 3 and loading again. Stopping later moves the session on to 4,
             // so an added row that opens a session in between changes both numbers.
             emit mw.pause_toggle();
         },
         [&] { return app.state().session == 3 && mw.stream_loading(); }},
        {"show_player()", [&] { mw.set_player_visible(false); emit mw.show_player(); },
         [&] { return mw.player_visible() && player_item.hasFocus(); }},
        {"cinema_toggle()", [&] { emit mw.cinema_toggle(); }, [&] { return mw.cinema_mode(); }},
        {"cinema_leave()", [&] { emit mw.cinema_leave(); }, [&] { return !mw.cinema_mode(); }},
        {"hide_player()", [&] { emit mw.hide_player(); }, [&] { return !mw.player_visible(); }},
        {"stop_playback()", [&] { emit mw.stop_playback(); },
         [&] { return mw.current_video_title().isEmpty() && app.state().session == 4 && app.state().stopped; }},
        {"pointer_visibility_changed(bool)", [&] { emit mw.pointer_visibility_changed(false); },
         [&] { return app.window()->cursor().shape() == Qt::BlankCursor; }},
        {"seek(float)", [&] { emit mw.seek(3.0f); }, {}},
        {"back_to_live()", [&] { emit mw.back_to_live(); }, {}},
        {"speed_changed(float)", [&] { emit mw.speed_changed(1.5f); }, {}},
        {"volume_set(float)", [&] { emit mw.volume_set(40.0f); }, {}},
        {"mute_changed(bool)", [&] { emit mw.mute_changed(true); }, {}},
        {"input_trace(QString)", [&] { emit mw.input_trace(QStringLiteral("k")); }, {}},
        {"play_up_next()", [&] { emit mw.play_up_next(); }, {}},
        {"watch_list_item_clicked(int)", [&] { emit mw.watch_list_item_clicked(-1); }, {}},
        {"search_requested(QString)", [&] { emit mw.search_requested(QStringLiteral("jazz")); },
         [&] { return wait_search() && mw.video_list()->rows().size() == 24; }},
        {"search_with_count()", [&] { emit mw.search_with_count(); },
         [&] { return wait_search() && app.last_search().count == 48; }},
        {"discover_chip_chosen(int)", [&] { emit mw.discover_chip_chosen(3); },
         [&] {
             // The chip and its query are checked before the wait. Since && stops at the first
             // false, the wait begins once the last search is this one and not the earlier "jazz".
             return mw.selected_discover_chip() == 3 && app.last_search().query == "en direct" && wait_search();
         }},
    };
    std::set<std::string> covered;
    for (const Row& row : rows) {
        covered.insert(row.signature);
        // "2" is the code that Qt's SIGNAL() puts before a signature; receivers expects it. For
        // pause_toggle() the text becomes "2pause_toggle()".
        const std::string signal = std::string("2") + row.signature;
        // Zero would mean a control that does nothing; two would run the work twice, so that a
        // favourite toggle would undo itself.
        EXPECT_EQ(ReceiverCount::of(mw, signal.c_str()), 1) << row.signature;
        // Two neighbouring rows expect "Lien copié", and several expect the same message about the
        // channel. Without clearing, a notice left by an earlier row would let a later one pass
        // with no work done.
        mw.set_notice_text({});
        row.act();
        // Calling an empty std::function throws, so rows without a visible effect skip the wait.
        if (row.done) {
            // EXPECT and not ASSERT: one failing row is reported with its signature and the status
            // text, and the walk goes on.
            EXPECT_TRUE(process_until(row.done, 10s)) << row.signature << " : " << status();
        }
    }
    // Every callback the window declares is in the table (property notifications aside).
    const QMetaObject& meta = MainWindow::staticMetaObject;
    // methodOffset is the index of the first method MainWindow itself declares, which leaves out
    // the signals inherited from QObject, such as destroyed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal) continue;
        // Both conditions are needed. quality_changed(QString) ends in "_changed" too, but its
        // parameter marks it as a callback, so it must have a row.
        if (method.parameterCount() == 0 && method.name().endsWith("_changed")) continue;
        // A signal added to the window without a row fails here. The table has to spell signatures
        // as Qt normalises them, without a space after a comma: "home_item_clicked(bool,int)".
        EXPECT_TRUE(covered.count(method.methodSignature().toStdString())) << method.methodSignature().toStdString();
    }
}

}  // namespace
}  // namespace brisquelle::app_test

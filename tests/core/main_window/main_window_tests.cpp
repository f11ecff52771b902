// MainWindow's interface: every default right after construction, and every callback reaching its handler.

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QVariant>

#include <gtest/gtest.h>

#include "core/main_window/main_window.h"

namespace brisquelle {
namespace {

struct Expected {
    const char* name;
    QVariant value;
};

TEST(MainWindowInterface, EveryPropertyStartsAtItsDefault) {
    MainWindow window;
    const QString empty;
    const std::vector<Expected> table = {
        {"current_page", QStringLiteral("Accueil")}, {"settings_open", false}, {"player_visible", false},
        {"cinema_mode", false}, {"navigation_hidden", false}, {"navigation_expanded", true},
        {"navigation_drawer_open", false}, {"navigation_width", 0.0f}, {"wide_watch_layout", false},
        {"status_text", QStringLiteral("Vos vidéos et vos chaînes, à portée de main.")}, {"notice_text", empty},
        {"error_message", empty}, {"graphics_status", QStringLiteral("Rendu logiciel")},
        {"render_size_text", QStringLiteral("rendu 960×540")}, {"stream_details_text", empty},
        {"search_busy", false}, {"search_has_more", false}, {"first_visible_row", 0.0f},
        {"visible_row_end", 0.0f}, {"selected_discover_chip", 0}, {"current_video_title", empty},
        {"current_video_channel", empty}, {"current_video_url", empty}, {"current_video_views", empty},
        {"current_video_followers", empty}, {"current_video_date", empty}, {"current_video_thumbnail", QImage()},
        {"current_video_has_thumbnail", false}, {"current_channel_initial", empty},
        {"current_channel_color", QColor(Qt::transparent)}, {"current_video_favorite", false},
        {"current_channel_subscribed", false}, {"watch_suggestions_available", false},
        {"watch_suggestions_loading", false}, {"video_frame", QImage()}, {"playback_position", 0.0f},
        {"playback_duration", 0.0f}, {"stream_loading", false}, {"playback_started", false}, {"playing", false},
        {"buffering", false}, {"is_live", false}, {"live_window_available", false}, {"live_window_length", 0.0f},
        {"live_window_position", 0.0f}, {"volume", 70.0f}, {"muted", false}, {"selected_quality", 0},
        {"video_panel_width", 0.0f}, {"video_panel_height", 0.0f}, {"video_display_width", 0.0f},
        {"video_display_height", 0.0f}, {"video_display_x", 0.0f}, {"video_display_y", 0.0f},
        {"autoplay_enabled", true}, {"home_discover_enabled", true}, {"history_enabled", true},
        {"buffer_choice", 1},
        {"buffer_summary", QStringLiteral("Le démarrage n’attend pas le remplissage complet du tampon.")},
        {"engine_busy", true}, {"engine_summary", QStringLiteral("Détection…")},
        {"engine_last_check", QStringLiteral("Jamais")}, {"engine_message", empty},
        {"engine_update_available", false}, {"engine_rollback_available", false}, {"follow_busy", false},
        {"subscriptions_busy", false}, {"subscriptions_status_text", empty}, {"live_check_busy", false},
        {"live_status_text", empty}, {"channel_videos_title", empty}, {"channel_videos_has_more", false},
        {"channel_videos_loading", false}, {"has_subscriptions", false}, {"news_count", 0},
        {"home_refresh_busy", false}, {"home_status_text", empty}, {"home_suggestions_busy", false},
        {"menu_favorite_label", QStringLiteral("Ajouter aux favoris")},
        {"menu_subscribe_label", QStringLiteral("S’abonner à la chaîne")}, {"menu_video_url", empty},
    };
    for (const Expected& row : table) {
        const QVariant actual = window.property(row.name);
        ASSERT_TRUE(actual.isValid()) << row.name;
        EXPECT_EQ(actual.metaType(), row.value.metaType()) << row.name;
        EXPECT_EQ(actual, row.value) << row.name;
    }
    EXPECT_EQ(window.discover_chips()->rows(), std::vector<QString>{QStringLiteral("Tout")});
    EXPECT_EQ(window.quality_options()->rows(), std::vector<QString>{QStringLiteral("Auto")});
    for (const char* model : {"video_list", "watch_suggestions", "live_videos", "latest_videos", "followed_channels",
                              "home_resume_list", "home_news_list", "home_discover_list"}) {
        auto* list = window.property(model).value<QAbstractListModel*>();
        ASSERT_NE(list, nullptr) << model;
        EXPECT_EQ(list->rowCount(), 0) << model;
    }
}

TEST(MainWindowInterface, SettersNotifyOnlyOnChange) {
    MainWindow window;
    int changes = 0;
    QObject::connect(&window, &MainWindow::notice_text_changed, [&] { ++changes; });
    window.set_notice_text(QStringLiteral("Lien copié"));
    window.set_notice_text(QStringLiteral("Lien copié"));
    window.set_notice_text(QString());
    EXPECT_EQ(changes, 2);
}

TEST(MainWindowInterface, FiftyFiveCallbacksInOrderEachReachItsHandler) {
    const QStringList order = {
        "mark_all_seen", "follow_channel_submitted", "autoplay_toggled", "hide_player", "load_more_channel_videos",
        "view_channel_videos", "engine_check_requested", "discover_chip_chosen", "fullscreen_toggled",
        "history_clear_requested", "stop_playback", "copy_link", "watch_channel_requested", "home_discover_toggled",
        "home_discover_requested", "home_list3_item_clicked", "tile_favorite_toggled", "favorite_current_toggled_b",
        "cinema_toggle", "home_item_clicked", "input_trace", "engine_install_requested", "cinema_leave",
        "menu_channel_requested", "menu_link_copied", "menu_favorite_toggled", "video_menu_requested",
        "menu_subscription_toggled", "search_with_count", "navigate", "play_up_next", "pause_toggle", "play_result",
        "quality_changed", "home_refresh", "refresh_subscription_videos", "unsubscribe_channel", "back_to_live",
        "engine_rollback_requested", "history_toggled", "item_channel_requested", "item_favorite_toggled",
        "search_requested", "seek", "buffer_selected", "mute_changed", "volume_changed", "show_player",
        "speed_changed", "close_session", "toggle_result_channel", "toggle_watch_channel", "home_list5_item_clicked",
        "home_list4_item_clicked", "watch_list_item_clicked"};
    ASSERT_EQ(order.size(), 55);

    MainWindow window;
    const QMetaObject* meta = window.metaObject();
    // Callbacks are the signals that notify no property.
    auto is_callback = [meta](const QMetaMethod& m) {
        if (m.methodType() != QMetaMethod::Signal) return false;
        for (int p = meta->propertyOffset(); p < meta->propertyCount(); ++p) {
            if (meta->property(p).notifySignalIndex() == m.methodIndex()) return false;
        }
        return true;
    };
    std::vector<std::string> declared, expected_order;
    for (const QString& name : order) expected_order.push_back(name.toStdString());
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (is_callback(meta->method(i))) declared.push_back(meta->method(i).name().toStdString());
    }
    EXPECT_EQ(declared, expected_order);

    int reached = 0;
    bool flag = true;
    int number = 7;
    float real = 1.5f;
    QString text = QStringLiteral("Réglages");
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod signal = meta->method(i);
        if (!is_callback(signal)) continue;
        // A handler connected the way the core connects one, seeing the callback's arguments.
        QSignalSpy spy(&window, signal);
        QVariantList expected;
        QGenericArgument generic[2];
        for (int p = 0; p < signal.parameterCount(); ++p) {
            switch (signal.parameterType(p)) {
            case QMetaType::Bool: generic[p] = QGenericArgument("bool", &flag); expected << flag; break;
            case QMetaType::Int: generic[p] = QGenericArgument("int", &number); expected << number; break;
            case QMetaType::Float: generic[p] = QGenericArgument("float", &real); expected << real; break;
            case QMetaType::QString: generic[p] = QGenericArgument("QString", &text); expected << text; break;
            default: FAIL() << signal.methodSignature().toStdString();
            }
        }
        ASSERT_TRUE(signal.invoke(&window, Qt::DirectConnection, generic[0], generic[1]));
        ASSERT_EQ(spy.count(), 1) << signal.name().toStdString();
        EXPECT_EQ(spy.at(0), expected) << signal.name().toStdString();
        ++reached;
    }
    EXPECT_EQ(reached, 55);
}

// "Lien copié" must not be claimed when nothing reached a clipboard (here: no GUI application at all).
TEST(MainWindowInterface, CopyWithoutAClipboardReportsNoCopy) {
    MainWindow window;
    QSignalSpy copied(&window, &MainWindow::copy_link);
    window.copy_to_clipboard(QStringLiteral("https://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(copied.count(), 0);
}

}  // namespace
}  // namespace brisquelle

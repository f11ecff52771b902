/*
 * Holds what the window shows as properties and passes on what the user does as signals. Each
 * setter returns early when the value is equal; otherwise it stores the value before emitting the
 * change signal, so a handler of that signal reads the new value. Raising a callback writes no
 * property here: a connected handler has to call the setter, whose change signal then refreshes
 * the QML bindings. Copying to the clipboard is the exception, as this object does the work itself
 * and signals afterwards.
 */
#pragma once
// MainWindow: the window's whole interface towards the application core. The core writes the properties and
// connects one handler to each callback signal; the QML main window binds to the properties and raises the
// callbacks. A callback without a connected handler does nothing. UI thread.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/foreign_types.h"
#include "core/main_window/page.h"
#include "core/main_window/property_macros.h"
#include "core/main_window/video_texture.h"
#include "core/models/list_models.h"
#include "core/models/row_models.h"

namespace brisquelle {

// The property macros end in a private section, so hand-written members after them need their own
// access label. The list models made by macros are member initialisers with this object as parent:
// they exist before the constructor's body runs and are deleted with the window. As an example of
// a setter, set_volume(70) right after construction emits nothing, while set_volume(55) stores 55
// and emits volume_changed once.
class MainWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application core.")

    // Page and navigation
    BRISQUELLE_PROPERTY(brisquelle::window_page::Page, current_page, Page::Home)
    BRISQUELLE_PROPERTY(bool, settings_open, false)
    BRISQUELLE_PROPERTY(bool, player_visible, false)
    BRISQUELLE_PROPERTY(bool, cinema_mode, false)
    BRISQUELLE_PROPERTY(bool, navigation_hidden, false)
    BRISQUELLE_PROPERTY(bool, navigation_expanded, true)
    BRISQUELLE_PROPERTY(bool, navigation_drawer_open, false)
    BRISQUELLE_PROPERTY(float, navigation_width, 0.0f)
    BRISQUELLE_PROPERTY(bool, wide_watch_layout, false)

    // Status lines and notices
    BRISQUELLE_PROPERTY(QString, status_text, QStringLiteral("Vos vidéos et vos chaînes, à portée de main."))
    BRISQUELLE_PROPERTY(QString, notice_text, QString())
    BRISQUELLE_PROPERTY(QString, error_message, QString())
    BRISQUELLE_PROPERTY(QString, graphics_status, QStringLiteral("Rendu logiciel"))
    // The stream's decoded height and decoding ("720p · logiciel"), empty until the stream reports them.
    BRISQUELLE_PROPERTY(QString, render_size_text, QString())

    // Search and video lists
    BRISQUELLE_PROPERTY(bool, search_busy, false)
    BRISQUELLE_PROPERTY(bool, search_has_more, false)
    BRISQUELLE_MODEL_PROPERTY(VideoItemModel, video_list)
    BRISQUELLE_PROPERTY(float, first_visible_row, 0.0f)
    BRISQUELLE_PROPERTY(float, visible_row_end, 0.0f)
    BRISQUELLE_PROPERTY(int, selected_discover_chip, 0)
    Q_PROPERTY(brisquelle::LabelListModel* discover_chips READ discover_chips CONSTANT FINAL)

    // The video in the player
    BRISQUELLE_PROPERTY(QString, current_video_title, QString())
    BRISQUELLE_PROPERTY(QString, current_video_channel, QString())
    BRISQUELLE_PROPERTY(QString, current_video_url, QString())
    BRISQUELLE_PROPERTY(QString, current_video_views, QString())
    BRISQUELLE_PROPERTY(QString, current_video_followers, QString())
    BRISQUELLE_PROPERTY(QString, current_video_description, QString())
    BRISQUELLE_PROPERTY(QString, current_video_date, QString())
    BRISQUELLE_IMAGE_PROPERTY(current_video_thumbnail)
    BRISQUELLE_PROPERTY(bool, current_video_has_thumbnail, false)
    BRISQUELLE_PROPERTY(QString, current_channel_initial, QString())
    BRISQUELLE_IMAGE_PROPERTY(current_channel_logo)
    BRISQUELLE_PROPERTY(bool, current_channel_has_logo, false)
    BRISQUELLE_PROPERTY(QColor, current_channel_color, QColor(Qt::transparent))
    BRISQUELLE_PROPERTY(bool, current_video_favorite, false)
    BRISQUELLE_PROPERTY(bool, current_channel_subscribed, false)
    BRISQUELLE_MODEL_PROPERTY(VideoItemModel, watch_suggestions)
    BRISQUELLE_PROPERTY(bool, watch_suggestions_available, false)
    BRISQUELLE_PROPERTY(bool, watch_suggestions_loading, false)

    // Player state
    BRISQUELLE_IMAGE_PROPERTY(video_frame)
    BRISQUELLE_PROPERTY(brisquelle::VideoTexture, video_texture, VideoTexture{})
    BRISQUELLE_PROPERTY(float, playback_position, 0.0f)
    BRISQUELLE_PROPERTY(float, playback_duration, 0.0f)
    BRISQUELLE_PROPERTY(bool, stream_loading, false)
    BRISQUELLE_PROPERTY(bool, playback_started, false)
    BRISQUELLE_PROPERTY(bool, playing, false)
    BRISQUELLE_PROPERTY(bool, buffering, false)
    BRISQUELLE_PROPERTY(bool, is_live, false)
    BRISQUELLE_PROPERTY(bool, live_window_available, false)
    BRISQUELLE_PROPERTY(float, live_window_length, 0.0f)
    BRISQUELLE_PROPERTY(float, live_window_position, 0.0f)
    BRISQUELLE_PROPERTY(float, volume, 70.0f)
    BRISQUELLE_PROPERTY(bool, muted, false)
    Q_PROPERTY(brisquelle::LabelListModel* quality_options READ quality_options CONSTANT FINAL)
    BRISQUELLE_PROPERTY(int, selected_quality, 0)
    BRISQUELLE_PROPERTY(float, video_panel_width, 0.0f)
    BRISQUELLE_PROPERTY(float, video_panel_height, 0.0f)
    BRISQUELLE_PROPERTY(float, video_display_width, 0.0f)
    BRISQUELLE_PROPERTY(float, video_display_height, 0.0f)
    BRISQUELLE_PROPERTY(float, video_display_x, 0.0f)
    BRISQUELLE_PROPERTY(float, video_display_y, 0.0f)

    // Settings mirrors
    BRISQUELLE_PROPERTY(bool, autoplay_enabled, true)
    BRISQUELLE_PROPERTY(bool, home_discover_enabled, true)
    BRISQUELLE_PROPERTY(bool, history_enabled, true)
    BRISQUELLE_PROPERTY(int, buffer_choice, 1)
    BRISQUELLE_PROPERTY(QString, buffer_summary,
                        QStringLiteral("Le démarrage n’attend pas le remplissage complet du tampon."))

    // Engine
    BRISQUELLE_PROPERTY(bool, engine_busy, true)
    BRISQUELLE_PROPERTY(QString, engine_summary, QStringLiteral("Détection…"))
    BRISQUELLE_PROPERTY(QString, engine_last_check, QStringLiteral("Jamais"))
    BRISQUELLE_PROPERTY(QString, engine_message, QString())
    BRISQUELLE_PROPERTY(bool, engine_update_available, false)
    BRISQUELLE_PROPERTY(bool, engine_rollback_available, false)

    // Channels and subscriptions
    BRISQUELLE_MODEL_PROPERTY(ChannelItemModel, followed_channels)
    BRISQUELLE_PROPERTY(bool, follow_busy, false)
    BRISQUELLE_PROPERTY(bool, subscriptions_busy, false)
    BRISQUELLE_PROPERTY(QString, subscriptions_status_text, QString())
    BRISQUELLE_MODEL_PROPERTY(VideoItemModel, live_videos)
    BRISQUELLE_MODEL_PROPERTY(ResumeItemModel, latest_videos)
    BRISQUELLE_PROPERTY(bool, live_check_busy, false)
    BRISQUELLE_PROPERTY(QString, live_status_text, QString())
    // The last live check left channels unverified or could not start.
    BRISQUELLE_PROPERTY(bool, live_check_incomplete, false)
    BRISQUELLE_PROPERTY(QString, channel_videos_title, QString())
    BRISQUELLE_PROPERTY(bool, channel_videos_has_more, false)
    BRISQUELLE_PROPERTY(bool, channel_videos_loading, false)

    // Home page
    BRISQUELLE_MODEL_PROPERTY(ResumeItemModel, home_resume_list)
    BRISQUELLE_MODEL_PROPERTY(ResumeItemModel, home_news_list)
    BRISQUELLE_MODEL_PROPERTY(VideoItemModel, home_discover_list)
    BRISQUELLE_PROPERTY(bool, has_subscriptions, false)
    BRISQUELLE_PROPERTY(int, news_count, 0)
    BRISQUELLE_PROPERTY(bool, home_refresh_busy, false)
    BRISQUELLE_PROPERTY(QString, home_status_text, QString())
    BRISQUELLE_PROPERTY(bool, home_suggestions_busy, false)

    // Video context menu
    BRISQUELLE_PROPERTY(QString, menu_favorite_label, QStringLiteral("Ajouter aux favoris"))
    BRISQUELLE_PROPERTY(QString, menu_subscribe_label, QStringLiteral("S’abonner à la chaîne"))
    BRISQUELLE_PROPERTY(QString, menu_video_url, QString())

public:
    // The list a row index of a callback belongs to: the list and grid pages' results, the home page's resume,
    // news and discover lists, the subscriptions page's latest and live lists, the watch page's suggestions.
    enum class ListKind { Results = 0, Resume = 1, News = 2, Discover = 3, Latest = 4, Live = 5, UpNext = 6 };
    // Puts the enumeration in the meta-object, so that QML can name its values and pass them to
    // the signals below. With (Live, 3) a handler looks up row 3 of the live list.
    Q_ENUM(ListKind)

    explicit MainWindow(QObject* parent = nullptr);

    // Only the pointer is constant; the rows behind it may change. Another object put in its place
    // would go unnoticed, since a CONSTANT property has no signal that makes bindings read it
    // again.
    LabelListModel* discover_chips() const { return discover_chips_; }
    LabelListModel* quality_options() const { return quality_options_; }

    // Puts `text` on the system clipboard, then raises `copy_link` with it once the clipboard holds it.
    Q_INVOKABLE void copy_to_clipboard(const QString& text);

    // The player item of the watch page, which takes the keyboard focus when the player is shown.
    Q_INVOKABLE void set_player_item(QObject* item) { player_item_ = item; }
    // Null until set_player_item has been called, and null again once the item is destroyed,
    // because a QPointer clears itself; check it before each use. The window does not own the
    // item.
    QObject* player_item() const { return player_item_; }

signals:
    // The 54 callbacks, in their order of declaration.
    void mark_all_seen();
    void follow_channel_submitted(QString address);
    void autoplay_toggled(bool on);
    void hide_player();
    void load_more_channel_videos();
    // Names the channel by id and not by row, so the request still means the same channel after
    // the followed list has been reset or reordered.
    void view_channel_videos(QString channel_id);
    void engine_check_requested();
    void discover_chip_chosen(int index);
    void pointer_visibility_changed(bool visible);
    void history_clear_requested();
    void stop_playback();
    // Says that the copy has already happened. Raising it directly from QML skips
    // copy_to_clipboard and may announce a link that the clipboard does not hold.
    void copy_link(QString link);
    void watch_channel_requested();
    void home_discover_toggled(bool on);
    void home_discover_requested();
    void home_discover_item_clicked(int index);
    void tile_favorite_toggled(int index);
    void watch_favorite_toggled();
    void cinema_toggle();
    void home_item_clicked(bool from_news, int index);
    void input_trace(QString text);
    void engine_install_requested();
    void cinema_leave();
    void menu_channel_requested();
    void menu_link_copied();
    void menu_favorite_toggled();
    // The index is a row position at the moment of the signal. A list reset before the handler
    // looks it up can leave it past the end or on another video, so check it against the row
    // count.
    void video_menu_requested(brisquelle::MainWindow::ListKind list_kind, int index);
    void menu_subscription_toggled();
    void search_with_count();
    void navigate(brisquelle::window_page::Page page);
    void play_up_next();
    void pause_toggle();
    void play_result(int index);
    // Not the change signal of selected_quality, which is selected_quality_changed and has no
    // argument. This one carries a label while the property holds an index, so a handler that sets
    // the property has to find the label's row in quality_options.
    void quality_changed(QString label);
    void home_refresh();
    void refresh_subscription_videos();
    void unsubscribe_channel(QString channel_id);
    void back_to_live();
    void engine_rollback_requested();
    void history_toggled(bool on);
    void item_channel_requested(brisquelle::MainWindow::ListKind list_kind, int index);
    void item_favorite_toggled(brisquelle::MainWindow::ListKind list_kind, int index);
    void search_requested(QString query);
    // A float has 24 significant bits: at 36000 s (ten hours) neighbouring values lie 1/256 s
    // apart, about 4 ms, and the step doubles at each further power of two.
    void seek(float seconds);
    void buffer_selected(int choice);
    // Easily mixed up with muted_changed, the change signal of the muted property, which has no
    // argument. A handler connected to that one would also run on the core's own writes.
    void mute_changed(bool muted);
    void volume_set(float volume);
    void show_player();
    // No property here mirrors the speed, so the factor is lost unless the handler keeps it.
    void speed_changed(float factor);
    void toggle_result_channel(int index);
    void toggle_watch_channel();
    void subscriptions_live_item_clicked(int index);
    void subscriptions_latest_item_clicked(int index);
    void watch_list_item_clicked(int index);

private:
    // The constructor fills it with the single row "Tout", so the initial selected_discover_chip
    // of 0 is a valid row. Its QObject parent deletes it, hence no delete here.
    LabelListModel* discover_chips_;
    // Starts with the single row "Auto", which selected_quality 0 points at. Nothing here ties the
    // two together: if index 4 was selected and the list shrinks to two rows, the index stays 4
    // until it is set again.
    LabelListModel* quality_options_;
    QPointer<QObject> player_item_;
};

}  // namespace brisquelle

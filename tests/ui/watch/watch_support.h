#pragma once
// The watch page shown in the real window: a current video (the player is revealed) and lookups among the
// page's parts.

#include <QCursor>
#include <QImage>
#include <QQuickItem>
#include <QString>

#include "../pages_support.h"

namespace brisquelle::testing {

// A 16:9 picture of one colour, the video frame the player shows.
inline QImage solid_frame(QColor colour) {
    QImage frame(320, 180, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

// Opens a video in the window's state: a title, its stream playing (no replay disc over the picture), the
// pointer on the header (the player shows no controls), the player revealed, the page drawn once.
inline QQuickItem* show_watch_page(WindowUnderTest& w) {
    QCursor::setPos(w.window().mapToGlobal(QPoint(2, 2)));
    w.mw().set_playback_started(true);
    w.mw().set_playing(true);
    w.mw().set_current_video_title(QStringLiteral("Concert au parc"));
    w.mw().set_current_video_channel(QStringLiteral("Chaîne du parc"));
    w.mw().set_current_channel_initial(QStringLiteral("C"));
    w.mw().set_player_visible(true);
    w.grab();
    return w.find("watch_page");
}

inline QQuickItem* part(WindowUnderTest& w, const char* name) {
    return first_below(w.find("watch_page"), QString::fromUtf8(name));
}

inline QRectF rect_of(QQuickItem* item) { return WindowUnderTest::scene_rect(*item); }

}  // namespace brisquelle::testing

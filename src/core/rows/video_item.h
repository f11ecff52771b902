#pragma once
// The rows that the window's video lists show, built on the UI thread from VideoEntry values.

#include <QColor>
#include <QImage>
#include <QString>

namespace brisquelle {

// One row of a video list model. UI thread.
struct VideoItem {
    QString id;
    QString title;
    QString channel;
    QString initial;       // upper-case form of the channel name's first character
    QString duration;      // label
    QString views;         // label
    QString details;       // secondary text
    QImage thumbnail;      // decoded thumbnail or the placeholder
    QImage logo;           // channel logo, or a null image
    bool has_logo = false;
    float progress = 0;    // watch progress, 0 to 1
    QColor avatar_color;
    bool favorite = false;
    bool live = false;
    bool subscribed = false;
    QString channel_id;    // no role: finds the rows of a channel whose logo arrives

    friend bool operator==(const VideoItem&, const VideoItem&) = default;
};

// One row of the home page's resume list or of its latest-publications list. UI thread.
struct ResumeItem {
    QString resume_label;  // resume list only
    QString date_label;    // latest publications only
    VideoItem video;
    bool is_new = false;

    friend bool operator==(const ResumeItem&, const ResumeItem&) = default;
};

}  // namespace brisquelle

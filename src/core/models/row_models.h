#pragma once
// List models of the window's video lists: value rows in a vector, roles from Qt::UserRole + 1, a notifying count.
// Changes are diffs: set_row notifies only the roles that changed; replace_rows resets the whole list.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>

#include <vector>

#include "core/rows/video_item.h"

namespace brisquelle {

// Roles of a VideoItem row; ResumeItem rows carry the same roles followed by their own.
enum VideoItemRole : int {
    VideoIdRole = Qt::UserRole + 1,  // QML name "videoId" ("id" is reserved in QML)
    TitleRole,
    ChannelRole,
    InitialRole,
    DurationRole,
    ViewsRole,
    DetailsRole,
    ThumbnailRole,     // QImage
    LogoRole,          // QImage
    HasLogoRole,
    ProgressRole,      // float, 0 to 1
    AvatarColourRole,  // QColor
    FavouriteRole,
    LiveRole,
    SubscribedRole,
    ResumeLabelRole,   // ResumeItem only
    DateLabelRole,     // ResumeItem only
    IsNewRole,         // ResumeItem only
};

// Common base: the count property and its signal. UI thread.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

signals:
    void countChanged();
};

// Rows of `video_list` and of the other video grids. UI thread.
class VideoItemModel : public RowListModel {
    Q_OBJECT

public:
    explicit VideoItemModel(std::vector<VideoItem> rows = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return role_names(); }
    static QHash<int, QByteArray> role_names();

    const std::vector<VideoItem>& rows() const { return rows_; }
    // Stores the row at `index`; emits one dataChanged with the roles that differ, nothing when equal.
    void set_row(int index, VideoItem row);
    // Resets the model to the given rows (the view rebuilds the whole list).
    void replace_rows(std::vector<VideoItem> rows);

private:
    std::vector<VideoItem> rows_;
};

// Rows of the home page's resume and latest-publications lists. UI thread.
class ResumeItemModel : public RowListModel {
    Q_OBJECT

public:
    explicit ResumeItemModel(std::vector<ResumeItem> rows = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return role_names(); }
    static QHash<int, QByteArray> role_names();

    const std::vector<ResumeItem>& rows() const { return rows_; }
    void set_row(int index, ResumeItem row);
    void replace_rows(std::vector<ResumeItem> rows);

private:
    std::vector<ResumeItem> rows_;
};

}  // namespace brisquelle

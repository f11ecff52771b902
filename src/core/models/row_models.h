#pragma once
// The window's list model shape (value rows in a vector, roles from Qt::UserRole + 1, a notifying count) and the
// models of its video lists. Changes are diffs: set_row and update_rows notify only the rows and roles that
// changed; replace_rows resets the whole list.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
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
    AvatarColorRole,   // QColor
    FavoriteRole,
    LiveRole,
    SubscribedRole,
    ResumeLabelRole,   // ResumeItem only
    DateLabelRole,     // ResumeItem only
    IsNewRole,         // ResumeItem only
};

// Common base: the count property and its signal. UI thread.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

signals:
    void countChanged();
};

// The one model shape, for any row type: value rows in a vector, data() reading only its row, set_row
// notifying only the roles that differ, replace_rows resetting the list. A model names its roles and says how
// a row answers a role and which roles differ between two rows. UI thread.
template <class Row>
class RowVectorModel : public RowListModel {
public:
    explicit RowVectorModel(std::vector<Row> rows, QObject* parent) : RowListModel(parent), rows_(std::move(rows)) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
        return role_value(rows_[static_cast<std::size_t>(index.row())], role);
    }

    const std::vector<Row>& rows() const { return rows_; }
    // Stores the row at `index` (fields that no role shows included); emits one dataChanged with the roles that
    // differ, nothing when none does or when out of range.
    void set_row(int index, Row row) {
        if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return;
        const QList<int> roles = changed_roles(rows_[static_cast<std::size_t>(index)], row);
        rows_[static_cast<std::size_t>(index)] = std::move(row);
        if (roles.isEmpty()) return;
        const QModelIndex at = this->index(index);
        emit dataChanged(at, at, roles);
    }
    // Refills the list in place: rows of the common prefix are updated (one dataChanged each with only the
    // differing roles), rows beyond it are inserted or removed at the end. Delegates of kept rows survive.
    void update_rows(std::vector<Row> rows) {
        const std::size_t kept = std::min(rows.size(), rows_.size());
        for (std::size_t i = 0; i < kept; ++i) set_row(static_cast<int>(i), std::move(rows[i]));
        if (rows.size() > rows_.size()) {
            beginInsertRows(QModelIndex(), static_cast<int>(rows_.size()), static_cast<int>(rows.size()) - 1);
            rows_.insert(rows_.end(), std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(kept)),
                         std::make_move_iterator(rows.end()));
            endInsertRows();
            emit countChanged();
        } else if (rows.size() < rows_.size()) {
            beginRemoveRows(QModelIndex(), static_cast<int>(rows.size()), static_cast<int>(rows_.size()) - 1);
            rows_.resize(rows.size());
            endRemoveRows();
            emit countChanged();
        }
    }
    // Adds rows at the end.
    void append_rows(std::vector<Row> rows) {
        if (rows.empty()) return;
        const int first = static_cast<int>(rows_.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        endInsertRows();
        emit countChanged();
    }
    // Resets the model to the given rows (the view rebuilds the whole list); only where a list is replaced whole.
    void replace_rows(std::vector<Row> rows) {
        const bool count_changes = rows.size() != rows_.size();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        if (count_changes) emit countChanged();
    }

protected:
    virtual QVariant role_value(const Row& row, int role) const = 0;
    virtual QList<int> changed_roles(const Row& before, const Row& after) const = 0;

private:
    std::vector<Row> rows_;
};

// Rows of `video_list` and of the other video grids. UI thread.
class VideoItemModel : public RowVectorModel<VideoItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application core.")
    // Declared again here: the type information of a class reached through the row template does not see
    // the base's property.
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    explicit VideoItemModel(std::vector<VideoItem> rows = {}, QObject* parent = nullptr)
        : RowVectorModel(std::move(rows), parent) {}
    QHash<int, QByteArray> roleNames() const override { return role_names(); }
    static QHash<int, QByteArray> role_names();

    // Refills the list. While the rows shown keep their ids and places (the new list only adds or drops rows at
    // its end: more results of the same search, the same list read again) it is updated in place, and a view
    // keeps its scroll, hover and focus; another list replaces the rows, and a view opens it at the top.
    void refill_rows(std::vector<VideoItem> rows);

protected:
    QVariant role_value(const VideoItem& row, int role) const override;
    QList<int> changed_roles(const VideoItem& before, const VideoItem& after) const override;
};

// Rows of the home page's resume and latest-publications lists. UI thread.
class ResumeItemModel : public RowVectorModel<ResumeItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application core.")
    // Declared again here: the type information of a class reached through the row template does not see
    // the base's property.
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    explicit ResumeItemModel(std::vector<ResumeItem> rows = {}, QObject* parent = nullptr)
        : RowVectorModel(std::move(rows), parent) {}
    QHash<int, QByteArray> roleNames() const override { return role_names(); }
    static QHash<int, QByteArray> role_names();

protected:
    QVariant role_value(const ResumeItem& row, int role) const override;
    QList<int> changed_roles(const ResumeItem& before, const ResumeItem& after) const override;
};

// Edits the video of every row in place: `change` edits a copy of the row's VideoItem and returns whether it
// changed it; only those rows are stored.
template <class Change>
void change_video_rows(VideoItemModel& model, Change change) {
    for (std::size_t i = 0; i < model.rows().size(); ++i) {
        VideoItem row = model.rows()[i];
        if (change(row)) model.set_row(static_cast<int>(i), std::move(row));
    }
}
template <class Change>
void change_video_rows(ResumeItemModel& model, Change change) {
    for (std::size_t i = 0; i < model.rows().size(); ++i) {
        ResumeItem row = model.rows()[i];
        if (change(row.video)) model.set_row(static_cast<int>(i), std::move(row));
    }
}

}  // namespace brisquelle

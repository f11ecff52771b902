#pragma once
// The window's list model shape (value rows in a vector, roles from Qt::UserRole + 1 named by one table, a
// notifying count) and the models of its video lists. Changes are diffs: set_row and update_rows notify only the
// rows and roles that changed; replace_rows resets the whole list.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <span>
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

// One role of a row type: its number, its QML name, how a row answers it and whether two rows differ in it. A
// model's roles are one table of these, numbered in order from Qt::UserRole + 1, which drives its data(), its
// dataChanged roles and its roleNames() alike.
template <class Row>
struct RowRole {
    int role;
    const char* name;
    QVariant (*value)(const Row&);
    bool (*differs)(const Row&, const Row&);
};

namespace row_role_detail {

template <class Member>
struct member_pointer;
template <class Object, class Field>
struct member_pointer<Field Object::*> {
    using object = Object;
};

template <auto Member, auto... Rest, class Object>
const auto& reach(const Object& object) {
    if constexpr (sizeof...(Rest) == 0) {
        return object.*Member;
    } else {
        return reach<Rest...>(object.*Member);
    }
}

}  // namespace row_role_detail

// The role of the field that the member pointers `Path` reach from a row (the row's own member first): the field
// as a QVariant, compared with !=.
template <auto First, auto... Rest>
constexpr auto field_role(int role, const char* name) {
    using Row = typename row_role_detail::member_pointer<decltype(First)>::object;
    return RowRole<Row>{
        role, name, [](const Row& row) { return QVariant::fromValue(row_role_detail::reach<First, Rest...>(row)); },
        [](const Row& a, const Row& b) {
            return row_role_detail::reach<First, Rest...>(a) != row_role_detail::reach<First, Rest...>(b);
        }};
}

// Whether the table numbers its roles Qt::UserRole + 1, + 2... in order, as the models look them up.
template <class Row, std::size_t N>
constexpr bool roles_in_order(const std::array<RowRole<Row>, N>& roles) {
    for (std::size_t i = 0; i < N; ++i) {
        if (roles[i].role != Qt::UserRole + 1 + static_cast<int>(i)) return false;
    }
    return true;
}

template <class Row, std::size_t A, std::size_t B>
constexpr std::array<RowRole<Row>, A + B> joined_roles(const std::array<RowRole<Row>, A>& first,
                                                       const std::array<RowRole<Row>, B>& then) {
    std::array<RowRole<Row>, A + B> roles{};
    std::copy(first.begin(), first.end(), roles.begin());
    std::copy(then.begin(), then.end(), roles.begin() + A);
    return roles;
}

template <class Row>
QHash<int, QByteArray> role_names_of(std::span<const RowRole<Row>> roles) {
    QHash<int, QByteArray> names;
    for (const RowRole<Row>& role : roles) names.insert(role.role, role.name);
    return names;
}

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
// notifying only the roles that differ, replace_rows resetting the list. A model gives its table of roles (static,
// in order). UI thread.
template <class Row>
class RowVectorModel : public RowListModel {
public:
    RowVectorModel(std::vector<Row> rows, std::span<const RowRole<Row>> roles, QObject* parent)
        : RowListModel(parent), rows_(std::move(rows)), roles_(roles) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
        return role_value(rows_[static_cast<std::size_t>(index.row())], role);
    }
    QHash<int, QByteArray> roleNames() const override { return role_names_of(roles_); }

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
    virtual QVariant role_value(const Row& row, int role) const {
        const int at = role - (Qt::UserRole + 1);
        if (at < 0 || static_cast<std::size_t>(at) >= roles_.size()) return {};
        return roles_[static_cast<std::size_t>(at)].value(row);
    }

private:
    QList<int> changed_roles(const Row& before, const Row& after) const {
        QList<int> roles;
        for (const RowRole<Row>& role : roles_) {
            if (role.differs(before, after)) roles.append(role.role);
        }
        return roles;
    }

    std::vector<Row> rows_;
    std::span<const RowRole<Row>> roles_;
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
    explicit VideoItemModel(std::vector<VideoItem> rows = {}, QObject* parent = nullptr);
    static QHash<int, QByteArray> role_names();

    // Refills the list. While the rows shown keep their ids and places (the new list only adds or drops rows at
    // its end: more results of the same search, the same list read again) it is updated in place, and a view
    // keeps its scroll, hover and focus; another list replaces the rows, and a view opens it at the top.
    void refill_rows(std::vector<VideoItem> rows);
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
    explicit ResumeItemModel(std::vector<ResumeItem> rows = {}, QObject* parent = nullptr);
    static QHash<int, QByteArray> role_names();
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

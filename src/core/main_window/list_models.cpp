/*
 * Feeds two flat lists, plain labels and channel tiles, to Qt views. Each model owns its rows and
 * exposes their fields through named roles. Replacing the rows resets the model and announces a
 * new count only when the size differs, while a single channel can be updated in place, announcing
 * just the roles that changed.
 */
#include "core/main_window/list_models.h"

#include <utility>

namespace brisquelle {

LabelListModel::LabelListModel(QStringList rows, QObject* parent) : RowListModel(parent), rows_(std::move(rows)) {}

int LabelListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children: Qt expects 0 for any valid parent.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LabelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
    // DisplayRole gives the same text, so views that know only Qt's standard roles can show the
    // labels too.
    if (role == LabelRole || role == Qt::DisplayRole) return rows_[index.row()];
    return {};
}

QHash<int, QByteArray> LabelListModel::role_names() { return {{LabelRole, "label"}}; }

void LabelListModel::replace_rows(QStringList rows) {
    // Equal rows cause no reset, which would make views rebuild their items.
    if (rows == rows_) return;
    // The comparison has to be made before the move, when rows_ still holds the old size.
    const bool count_changes = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    // The signal comes after the reset has ended, so a listener reading the count gets the new
    // one.
    if (count_changes) emit countChanged();
}

ChannelItemModel::ChannelItemModel(std::vector<ChannelItem> rows, QObject* parent)
    : RowListModel(parent), rows_(std::move(rows)) {}

int ChannelItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ChannelItemModel::data(const QModelIndex& index, int role) const {
    // The negative test comes before the cast: -1 as size_t would be a huge number.
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return {};
    const ChannelItem& item = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case ChannelIdRole: return item.id;
    case NameRole: return item.name;
    case InitialRole: return item.initial;
    case AvatarColorRole: return item.avatar_color;
    case LogoRole: return item.logo;
    case HasLogoRole: return item.has_logo;
    default: return {};
    }
}

QHash<int, QByteArray> ChannelItemModel::role_names() {
    return {{ChannelIdRole, "channelId"}, {NameRole, "name"},   {InitialRole, "initial"},
            {AvatarColorRole, "avatarColor"}, {LogoRole, "logo"}, {HasLogoRole, "hasLogo"}};
}

void ChannelItemModel::set_row(int index, ChannelItem row) {
    if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return;
    ChannelItem& old = rows_[static_cast<size_t>(index)];
    // Collects the roles whose values differ, so bindings to other fields are not evaluated again.
    // If only the logo arrives, LogoRole is reported, plus HasLogoRole if that flag flips too. The
    // comparison must precede the move into the old row.
    QList<int> roles;
    if (old.id != row.id) roles.append(ChannelIdRole);
    if (old.name != row.name) roles.append(NameRole);
    if (old.initial != row.initial) roles.append(InitialRole);
    if (old.avatar_color != row.avatar_color) roles.append(AvatarColorRole);
    if (old.logo != row.logo) roles.append(LogoRole);
    if (old.has_logo != row.has_logo) roles.append(HasLogoRole);
    // An identical row changes nothing and sends no signal.
    if (roles.isEmpty()) return;
    old = std::move(row);
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at, roles);
}

void ChannelItemModel::replace_rows(std::vector<ChannelItem> rows) {
    const bool count_changes = rows.size() != rows_.size();
    // Unlike the label model, this one resets even when the new rows equal the old ones; set_row
    // is the lighter way to change a single channel.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (count_changes) emit countChanged();
}

}  // namespace brisquelle

#include "core/models/list_models.h"

namespace brisquelle {

QHash<int, QByteArray> LabelListModel::role_names() { return {{LabelRole, "label"}}; }

QVariant LabelListModel::role_value(const QString& row, int role) const {
    return role == LabelRole || role == Qt::DisplayRole ? QVariant(row) : QVariant();
}

QList<int> LabelListModel::changed_roles(const QString& before, const QString& after) const {
    return before == after ? QList<int>{} : QList<int>{LabelRole};
}

QHash<int, QByteArray> ChannelItemModel::role_names() {
    return {{ChannelIdRole, "channelId"}, {NameRole, "name"},   {InitialRole, "initial"},
            {AvatarColorRole, "avatarColor"}, {LogoRole, "logo"}, {HasLogoRole, "hasLogo"}};
}

QVariant ChannelItemModel::role_value(const ChannelItem& row, int role) const {
    switch (role) {
    case ChannelIdRole: return row.id;
    case NameRole: return row.name;
    case InitialRole: return row.initial;
    case AvatarColorRole: return row.avatar_color;
    case LogoRole: return row.logo;
    case HasLogoRole: return row.has_logo;
    default: return {};
    }
}

QList<int> ChannelItemModel::changed_roles(const ChannelItem& before, const ChannelItem& after) const {
    QList<int> roles;
    if (before.id != after.id) roles.append(ChannelIdRole);
    if (before.name != after.name) roles.append(NameRole);
    if (before.initial != after.initial) roles.append(InitialRole);
    if (before.avatar_color != after.avatar_color) roles.append(AvatarColorRole);
    if (before.logo != after.logo) roles.append(LogoRole);
    if (before.has_logo != after.has_logo) roles.append(HasLogoRole);
    return roles;
}

}  // namespace brisquelle

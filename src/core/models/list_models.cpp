/*
 * Supplies the role tables that let the shared row-vector base serve label and channel rows. The
 * constructors and role_names read the same table, so a role's QML name and the way its value is
 * read stay together.
 */
#include "core/models/list_models.h"

namespace brisquelle {
namespace {

constexpr std::array label_roles{
    RowRole<QString>{LabelListModel::LabelRole, "label", [](const QString& row) { return QVariant(row); },
                     [](const QString& a, const QString& b) { return a != b; }},
};

constexpr std::array channel_roles{
    field_role<&ChannelItem::id>(ChannelItemModel::ChannelIdRole, "channelId"),
    field_role<&ChannelItem::name>(ChannelItemModel::NameRole, "name"),
    field_role<&ChannelItem::initial>(ChannelItemModel::InitialRole, "initial"),
    field_role<&ChannelItem::avatar_color>(ChannelItemModel::AvatarColorRole, "avatarColor"),
    field_role<&ChannelItem::logo>(ChannelItemModel::LogoRole, "logo"),
    field_role<&ChannelItem::has_logo>(ChannelItemModel::HasLogoRole, "hasLogo"),
};

// Runs at compile time, so a table that fails the order check stops the build.
static_assert(roles_in_order(label_roles) && roles_in_order(channel_roles));

}  // namespace

LabelListModel::LabelListModel(std::vector<QString> rows, QObject* parent)
    : RowVectorModel(std::move(rows), label_roles, parent) {}

QHash<int, QByteArray> LabelListModel::role_names() { return role_names_of<QString>(label_roles); }

// Answers DisplayRole as well, for readers that know nothing of LabelRole: a row "Auto" gives
// "Auto" for both, the second through the table.
QVariant LabelListModel::role_value(const QString& row, int role) const {
    return role == Qt::DisplayRole ? QVariant(row) : RowVectorModel::role_value(row, role);
}

ChannelItemModel::ChannelItemModel(std::vector<ChannelItem> rows, QObject* parent)
    : RowVectorModel(std::move(rows), channel_roles, parent) {}

QHash<int, QByteArray> ChannelItemModel::role_names() { return role_names_of<ChannelItem>(channel_roles); }

}  // namespace brisquelle

#include "core/models/row_models.h"

#include <algorithm>
#include <cstddef>

namespace brisquelle {
namespace {

QVariant video_role_value(const VideoItem& item, int role) {
    switch (role) {
    case VideoIdRole: return item.id;
    case TitleRole: return item.title;
    case ChannelRole: return item.channel;
    case InitialRole: return item.initial;
    case DurationRole: return item.duration;
    case ViewsRole: return item.views;
    case DetailsRole: return item.details;
    case ThumbnailRole: return item.thumbnail;
    case LogoRole: return item.logo;
    case HasLogoRole: return item.has_logo;
    case ProgressRole: return item.progress;
    case AvatarColorRole: return item.avatar_color;
    case FavoriteRole: return item.favorite;
    case LiveRole: return item.live;
    case SubscribedRole: return item.subscribed;
    default: return {};
    }
}

QList<int> changed_video_roles(const VideoItem& a, const VideoItem& b) {
    QList<int> roles;
    auto check = [&roles](bool differs, int role) {
        if (differs) roles.append(role);
    };
    check(a.id != b.id, VideoIdRole);
    check(a.title != b.title, TitleRole);
    check(a.channel != b.channel, ChannelRole);
    check(a.initial != b.initial, InitialRole);
    check(a.duration != b.duration, DurationRole);
    check(a.views != b.views, ViewsRole);
    check(a.details != b.details, DetailsRole);
    check(a.thumbnail != b.thumbnail, ThumbnailRole);
    check(a.logo != b.logo, LogoRole);
    check(a.has_logo != b.has_logo, HasLogoRole);
    check(a.progress != b.progress, ProgressRole);
    check(a.avatar_color != b.avatar_color, AvatarColorRole);
    check(a.favorite != b.favorite, FavoriteRole);
    check(a.live != b.live, LiveRole);
    check(a.subscribed != b.subscribed, SubscribedRole);
    return roles;
}

QList<int> changed_resume_roles(const ResumeItem& a, const ResumeItem& b) {
    QList<int> roles = changed_video_roles(a.video, b.video);
    if (a.resume_label != b.resume_label) roles.append(ResumeLabelRole);
    if (a.date_label != b.date_label) roles.append(DateLabelRole);
    if (a.is_new != b.is_new) roles.append(IsNewRole);
    return roles;
}

QHash<int, QByteArray> video_role_names() {
    return {
        {VideoIdRole, "videoId"},   {TitleRole, "title"},         {ChannelRole, "channel"},
        {InitialRole, "initial"},   {DurationRole, "duration"},   {ViewsRole, "views"},
        {DetailsRole, "details"},   {ThumbnailRole, "thumbnail"}, {LogoRole, "logo"},
        {HasLogoRole, "hasLogo"},   {ProgressRole, "progress"},   {AvatarColorRole, "avatarColor"},
        {FavoriteRole, "favorite"}, {LiveRole, "live"},           {SubscribedRole, "subscribed"},
    };
}

}  // namespace

QVariant VideoItemModel::role_value(const VideoItem& row, int role) const { return video_role_value(row, role); }

QList<int> VideoItemModel::changed_roles(const VideoItem& before, const VideoItem& after) const {
    return changed_video_roles(before, after);
}

QHash<int, QByteArray> VideoItemModel::role_names() { return video_role_names(); }

void VideoItemModel::refill_rows(std::vector<VideoItem> rows) {
    const std::vector<VideoItem>& shown = this->rows();
    const std::size_t common = std::min(shown.size(), rows.size());
    const auto same_id = [](const VideoItem& a, const VideoItem& b) { return a.id == b.id; };
    const auto end = shown.begin() + static_cast<std::ptrdiff_t>(common);
    const bool same_places = common > 0 && std::equal(shown.begin(), end, rows.begin(), same_id);
    if (same_places) {
        update_rows(std::move(rows));
    } else {
        replace_rows(std::move(rows));
    }
}

QVariant ResumeItemModel::role_value(const ResumeItem& row, int role) const {
    switch (role) {
    case ResumeLabelRole: return row.resume_label;
    case DateLabelRole: return row.date_label;
    case IsNewRole: return row.is_new;
    default: return video_role_value(row.video, role);
    }
}

QList<int> ResumeItemModel::changed_roles(const ResumeItem& before, const ResumeItem& after) const {
    return changed_resume_roles(before, after);
}

QHash<int, QByteArray> ResumeItemModel::role_names() {
    QHash<int, QByteArray> names = video_role_names();
    names.insert(ResumeLabelRole, "resumeLabel");
    names.insert(DateLabelRole, "dateLabel");
    names.insert(IsNewRole, "isNew");
    return names;
}

}  // namespace brisquelle

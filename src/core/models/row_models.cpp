/*
 * Binds the video and resume row types to constant role tables and picks how a video list is
 * refilled. The base class answers data(), roleNames() and change detection from these tables, so
 * a field shown to QML needs an entry here as well as a role number.
 */
#include "core/models/row_models.h"

#include <algorithm>
#include <cstddef>

namespace brisquelle {
namespace {

// The roles of a video, for rows whose VideoItem the member pointers `Prefix` reach (none: the row is one).
template <auto... Prefix>
constexpr std::array video_roles{
    field_role<Prefix..., &VideoItem::id>(VideoIdRole, "videoId"),
    field_role<Prefix..., &VideoItem::title>(TitleRole, "title"),
    field_role<Prefix..., &VideoItem::channel>(ChannelRole, "channel"),
    field_role<Prefix..., &VideoItem::initial>(InitialRole, "initial"),
    field_role<Prefix..., &VideoItem::duration>(DurationRole, "duration"),
    field_role<Prefix..., &VideoItem::views>(ViewsRole, "views"),
    field_role<Prefix..., &VideoItem::details>(DetailsRole, "details"),
    field_role<Prefix..., &VideoItem::thumbnail>(ThumbnailRole, "thumbnail"),
    field_role<Prefix..., &VideoItem::logo>(LogoRole, "logo"),
    field_role<Prefix..., &VideoItem::has_logo>(HasLogoRole, "hasLogo"),
    field_role<Prefix..., &VideoItem::progress>(ProgressRole, "progress"),
    field_role<Prefix..., &VideoItem::avatar_color>(AvatarColorRole, "avatarColor"),
    field_role<Prefix..., &VideoItem::favorite>(FavoriteRole, "favorite"),
    field_role<Prefix..., &VideoItem::live>(LiveRole, "live"),
    field_role<Prefix..., &VideoItem::subscribed>(SubscribedRole, "subscribed"),
};

// The fifteen video roles come first, so the resume label gets Qt::UserRole + 16 and keeps
// matching its enum value.
constexpr auto resume_roles = joined_roles(video_roles<&ResumeItem::video>, std::array{
    field_role<&ResumeItem::resume_label>(ResumeLabelRole, "resumeLabel"),
    field_role<&ResumeItem::date_label>(DateLabelRole, "dateLabel"),
    field_role<&ResumeItem::is_new>(IsNewRole, "isNew"),
});

// role_value uses the role number as an index into the table, so an entry out of order would
// answer with another field; this stops the build instead.
static_assert(roles_in_order(video_roles<>) && roles_in_order(resume_roles));

}  // namespace

// The base keeps only a span of the table, which stays valid because the table is a
// namespace-scope constant.
VideoItemModel::VideoItemModel(std::vector<VideoItem> rows, QObject* parent)
    : RowVectorModel(std::move(rows), video_roles<>, parent) {}

QHash<int, QByteArray> VideoItemModel::role_names() { return role_names_of<VideoItem>(video_roles<>); }

void VideoItemModel::refill_rows(std::vector<VideoItem> rows) {
    const std::vector<VideoItem>& shown = this->rows();
    const std::size_t common = std::min(shown.size(), rows.size());
    const auto same_id = [](const VideoItem& a, const VideoItem& b) { return a.id == b.id; };
    const auto end = shown.begin() + static_cast<std::ptrdiff_t>(common);
    // Compares only the common prefix: A, B, C refilled with A, B matches and drops C at the end,
    // while B, A resets. Comparing zero rows would count as equal, so `common > 0` sends filling
    // or emptying a list to the reset.
    const bool same_places = common > 0 && std::equal(shown.begin(), end, rows.begin(), same_id);
    if (same_places) {
        update_rows(std::move(rows));
    } else {
        replace_rows(std::move(rows));
    }
}

ResumeItemModel::ResumeItemModel(std::vector<ResumeItem> rows, QObject* parent)
    : RowVectorModel(std::move(rows), resume_roles, parent) {}

QHash<int, QByteArray> ResumeItemModel::role_names() { return role_names_of<ResumeItem>(resume_roles); }

}  // namespace brisquelle

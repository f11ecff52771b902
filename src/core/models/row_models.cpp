#include "core/models/row_models.h"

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

constexpr auto resume_roles = joined_roles(video_roles<&ResumeItem::video>, std::array{
    field_role<&ResumeItem::resume_label>(ResumeLabelRole, "resumeLabel"),
    field_role<&ResumeItem::date_label>(DateLabelRole, "dateLabel"),
    field_role<&ResumeItem::is_new>(IsNewRole, "isNew"),
});

static_assert(roles_in_order(video_roles<>) && roles_in_order(resume_roles));

}  // namespace

VideoItemModel::VideoItemModel(std::vector<VideoItem> rows, QObject* parent)
    : RowVectorModel(std::move(rows), video_roles<>, parent) {}

QHash<int, QByteArray> VideoItemModel::role_names() { return role_names_of<VideoItem>(video_roles<>); }

ResumeItemModel::ResumeItemModel(std::vector<ResumeItem> rows, QObject* parent)
    : RowVectorModel(std::move(rows), resume_roles, parent) {}

QHash<int, QByteArray> ResumeItemModel::role_names() { return role_names_of<ResumeItem>(resume_roles); }

}  // namespace brisquelle

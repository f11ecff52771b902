/*
 * Chooses between updating a shown model and building a new one by comparing video ids position by
 * position. Both public overloads forward to one template, which reads ids through the video_id_of
 * overloads, so a resume row is matched by its nested video.
 */
#include "core/models/refresh_rows.h"

#include <utility>

namespace brisquelle {
namespace {

const QString& video_id_of(const VideoItem& row) { return row.id; }
const QString& video_id_of(const ResumeItem& row) { return row.video.id; }

template <class Model, class Row>
std::unique_ptr<Model> refresh(Model* current, std::vector<Row> rows) {
    if (!current) {
        if (rows.empty()) return nullptr;
        return std::make_unique<Model>(std::move(rows));
    }
    const std::vector<Row>& shown = current->rows();
    bool same_ids = shown.size() == rows.size();
    // Stops at the first mismatch: ids A, B against B, A already differ at index 0, which leads to
    // a new model.
    for (std::size_t i = 0; same_ids && i < rows.size(); ++i) same_ids = video_id_of(shown[i]) == video_id_of(rows[i]);
    if (!same_ids) return std::make_unique<Model>(std::move(rows));
    for (std::size_t i = 0; i < rows.size(); ++i) current->set_row(static_cast<int>(i), std::move(rows[i]));
    return nullptr;
}

}  // namespace

std::unique_ptr<ResumeItemModel> refresh_rows_in_place(ResumeItemModel* current, std::vector<ResumeItem> rows) {
    return refresh(current, std::move(rows));
}

std::unique_ptr<VideoItemModel> refresh_rows_in_place(VideoItemModel* current, std::vector<VideoItem> rows) {
    return refresh(current, std::move(rows));
}

}  // namespace brisquelle

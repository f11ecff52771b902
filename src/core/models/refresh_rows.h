#pragma once
// Refreshing a list that the window shows without redrawing the rows that did not change.

#include <memory>
#include <vector>

#include "core/models/row_models.h"

namespace brisquelle {

// UI thread. Same count and the same video ids in the same order: the changed rows are set into `current` in place
// (nothing is notified when nothing changed) and nullptr is returned. Otherwise a new model holding `rows` is
// returned for the caller to set on the list property; with no model and no rows, nothing happens (nullptr).
std::unique_ptr<ResumeItemModel> refresh_rows_in_place(ResumeItemModel* current, std::vector<ResumeItem> rows);
std::unique_ptr<VideoItemModel> refresh_rows_in_place(VideoItemModel* current, std::vector<VideoItem> rows);

}  // namespace brisquelle

#pragma once
// The rows of every list of the window take the thumbnails decoded since they were built, in place: the grid's
// rows follow its entries row for row, the other lists match by id. The thumbnail book's step calls it when it
// applied a result. UI thread.

#include <vector>

#include "base/video_entry.h"

namespace brisquelle {

class MainWindow;
class ThumbnailBook;

void show_decoded_thumbnails(MainWindow& window, const ThumbnailBook& book, const std::vector<VideoEntry>& grid);

}  // namespace brisquelle

#pragma once
// Makes the C++ types of the main window known to QML (module "Brisquelle.Core"). UI thread, before the QML
// main window is loaded; repeated calls change nothing.

namespace brisquelle {

void register_main_window_types();

}  // namespace brisquelle

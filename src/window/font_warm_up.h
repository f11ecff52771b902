#pragma once
// Fontconfig's start (reading its configuration and font caches) on a thread of its own, begun once the
// application object has set the locale (fontconfig reads numbers in it) and while the window is being made: the
// window's first text then finds it done. Owned by the graphical start (UI thread); the returned handle joins
// the thread when released.

#include "platform/threads.h"

namespace brisquelle {

// A failed thread start only loses the head start: Qt then initialises fontconfig itself.
[[nodiscard]] Result<ThreadHandle> start_font_warm_up();

}  // namespace brisquelle

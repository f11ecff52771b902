#pragma once
// The graphical start and the start-up state that main and the application run share.

#include <string>
#include <vector>

#include "platform/result.h"
#include "playback/render_mode.h"

namespace brisquelle {

// BRISQUELLE_SW_RENDER, read each call: "540" Stable, "720"/"1080" Ceiling, "adaptive" Adaptive; absent or not
// valid UTF-8, Stable silently; any other value writes one warning line on standard error and yields Stable.
SoftwareRenderMode read_software_render_mode();

// Brings up the window and runs the application; `arguments` are those after the program name. With
// `copy_status`, a software re-launch is waited for and its exit status stored there (the copy wrote its own
// report and failure line); without it the copy is left running.
Status start_gui(const std::vector<std::string>& arguments, int* copy_status = nullptr);

// The start-up error box, when a display can be opened; returns once it is closed.
void show_startup_error(const std::string& error_text);

}  // namespace brisquelle

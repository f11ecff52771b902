#pragma once
// The program folder and the per-user data folders.

#include <filesystem>

#include "platform/result.h"

namespace brisquelle {

// The folder of the running executable (readlink of /proc/self/exe).
Result<std::filesystem::path> program_folder();
Result<std::filesystem::path> own_executable_path();

// Roaming data: $APPDATA/Brisquelle, else $XDG_DATA_HOME/Brisquelle, else $HOME/.local/share/Brisquelle,
// the first whose variable holds an absolute path; else "Dossier AppData introuvable". Not created here.
Result<std::filesystem::path> roaming_data_dir();

// Local data: $LOCALAPPDATA/Brisquelle, else $XDG_CACHE_HOME/Brisquelle, else $HOME/.cache/Brisquelle; last, a
// private folder of this user (mode 0700, owner checked) in the temporary folder. Never fails.
std::filesystem::path local_data_dir();

// Takes the group's and others' rights off the roaming and local data folders where they are real folders of
// this user: what an earlier version created in them with wider rights is then out of others' reach, its own
// modes untouched. Does nothing to a folder that is missing, a link or another user's; errors change nothing.
void close_data_folders_to_others();

// $TMPDIR when absolute, else /tmp.
std::filesystem::path temporary_folder();

}  // namespace brisquelle

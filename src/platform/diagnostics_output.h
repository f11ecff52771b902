#pragma once
// The one diagnostics output: the workspace folder and the volume it must lie on, read once from the
// environment; the findmnt check of a folder; and output folders that are created, checked and written through
// their own descriptors, so the folder that passed the check is the one written to. Every diagnostic that
// writes files (frame-integrity captures, the window comparison, the window framebuffer capture) goes through
// open_guarded_folder.

#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace brisquelle {

inline constexpr std::string_view kOutputRefused = "Sortie refusée hors ext4 externe";

// Thread-safe (immutable once read).
struct DiagnosticsOutput {
    std::filesystem::path root;       // BRISQUELLE_WORKSPACE_DIR; empty when unset or not absolute
    std::string volume_fstype = "ext4";
    std::string volume_id;            // BRISQUELLE_WORKSPACE_VOLUME_ID: findmnt's UUID, 36 characters
};

// Read from the environment at the first call; later calls return the same values.
const DiagnosticsOutput& diagnostics_output();
// The same reading, done now (tests, and the first call above).
DiagnosticsOutput read_diagnostics_output();

// True when findmnt's output (decoded as UTF-8 with replacements) splits on white space into exactly the two
// words `fstype` and `volume_id`; a volume id that is not 36 characters never matches.
bool volume_words_match(std::string_view findmnt_output, std::string_view fstype, std::string_view volume_id);

enum class GuardOutcome { Passed, Refused, NotRunnable };
struct GuardVerdict {
    GuardOutcome outcome = GuardOutcome::Refused;
    std::string error_text;  // NotRunnable: the system's text
};

// findmnt -n -T <folder> -o FSTYPE,UUID (found on PATH, a bounded captured run) must exit with 0 and print the
// expected words. Blocks the calling thread for at most the run's time limit.
GuardVerdict check_diagnostics_output_volume(const std::filesystem::path& folder, const DiagnosticsOutput& output);

// One output folder that passed the guard. Files are created new inside it through its descriptor.
// Owned by the thread that opened it.
class GuardedFolder {
public:
    const std::filesystem::path& path() const { return path_; }
    // Creates `name` (it must not exist, links are not followed) and writes all of `bytes`.
    Status write_new_file(std::string_view name, std::string_view bytes) const;
    // Creates the folder `name` inside (it must not exist) on the same file system and opens it the same way.
    Result<GuardedFolder> make_subfolder(std::string_view name) const;

private:
    friend Result<GuardedFolder> open_guarded_folder(const DiagnosticsOutput&, std::initializer_list<std::string_view>,
                                                     std::string_view);
    std::filesystem::path path_;
    UniqueFd fd_;
    dev_t device_ = 0;
};

// Creates root/<parents...>/<leaf> without following a link at any step and without leaving the root's file
// system, the leaf new; then runs the guard on that very folder. When the guard does not pass, every folder this
// call created is removed again. Errors: kOutputRefused (no absolute root, a link or another file system on the
// way, or the guard refused), findmnt's start failure, or the system's text of a folder operation.
Result<GuardedFolder> open_guarded_folder(const DiagnosticsOutput& output,
                                          std::initializer_list<std::string_view> parents, std::string_view leaf);

// Writes all of `bytes` to an open descriptor (short writes and EINTR retried); the error is the system's text.
Status write_all_bytes(int fd, std::string_view bytes);

// Unix time in nanoseconds as decimal text (0 before 1970).
std::string unix_nanoseconds_text();

}  // namespace brisquelle

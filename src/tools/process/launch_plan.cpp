/*
 * Turns a run request into the exact argument list and environment for the child, without starting
 * it. The steps depend on each other: the program's own folder gives the child's PATH, and that
 * PATH is then used to look up a bare program name. curl alone gets extra arguments, which tie it
 * to the certificate bundle in that same folder. The first missing piece ends the planning with an
 * error, so a plan is returned only when complete.
 */
#include "tools/process/launch_plan.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/folders.h"
#include "platform/process.h"

namespace brisquelle::process {
namespace {

namespace fs = std::filesystem;

bool is_file(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);  // links followed
}

bool is_program_folder_tool(const std::string& program) { return program == "curl" || program == "gpgv"; }

// The program folder first, then this program's own PATH unchanged; a folder holding the separator cannot be
// joined.
Result<std::string> child_path(const fs::path& program_folder) {
    const std::string folder = program_folder.string();
    if (folder.find(':') != std::string::npos) return Error{"path segment contains separator `:`", 0};
    const char* own = std::getenv("PATH");
    // With PATH unset the folder stands alone, without a trailing separator, which would add an
    // empty entry meaning the current folder.
    return own == nullptr ? folder : folder + ":" + own;
}

}  // namespace

Result<LaunchPlan> plan_launch(const ProcessRun& run) {
    std::string executable = run.program;
    // These two have no fallback: when the file is not beside the program, the run fails even if
    // PATH holds a tool of the same name.
    if (is_program_folder_tool(run.program)) {
        auto self = own_executable_path();
        if (!self) return std::move(self).error();
        const fs::path tool = self->parent_path() / run.program;
        if (!is_file(tool)) return Error{fmt::format("{} manque dans le dossier de Brisquelle", tool.string()), 0};
        executable = tool.string();
    }

    auto self = own_executable_path();
    if (!self) return std::move(self).error();
    if (!self->has_parent_path()) return Error{"Dossier de Brisquelle introuvable", 0};
    const fs::path folder = self->parent_path();

    auto path = child_path(folder);
    if (!path) return std::move(path).error();
    std::vector<std::string> overrides = {"PATH=" + *path};
    if (run.temporary_folder) {
        // Programs differ in which of these names they read, so all three point to the same
        // folder.
        for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
            overrides.push_back(fmt::format("{}={}", name, run.temporary_folder->string()));
        }
    }

    LaunchPlan plan;
    // A program containing a slash skips the search and is used as given.
    if (!is_program_folder_tool(run.program) && executable.find('/') == std::string::npos) {
        // A bare name is searched in the child's PATH only, as posix_spawnp would, never in the current folder.
        auto found = find_program_in(executable, *path);
        if (!found) {
            return Error{fmt::format("Impossible de lancer {} : {}. Vérifiez son installation.", run.program,
                                     system_error_text(ENOENT)),
                         ENOENT};
        }
        executable = std::move(*found);
    }
    plan.argv.push_back(executable);
    // Tests the requested name, because the executable is a full path by now. A curl given by its
    // full path therefore gets no certificate arguments.
    if (run.program == "curl") {
        const fs::path bundle = folder / "cacert.pem";
        if (!is_file(bundle)) {
            return Error{"cacert.pem manque dans le dossier de Brisquelle. Réextrayez l'archive complète pour "
                         "rétablir les certificats HTTPS.",
                         0};
        }
        auto arguments = curl_ca_args(run.arguments, bundle);
        plan.argv.insert(plan.argv.end(), arguments.begin(), arguments.end());
    } else {
        plan.argv.insert(plan.argv.end(), run.arguments.begin(), run.arguments.end());
    }
    // Keeps a Python child from writing .pyc files beside the modules it imports.
    overrides.push_back("PYTHONDONTWRITEBYTECODE=1");
    plan.environment = environment_with(overrides);
    return plan;
}

}  // namespace brisquelle::process

namespace brisquelle {

std::vector<std::string> curl_ca_args(const std::vector<std::string>& arguments, const std::filesystem::path& bundle) {
    // curl skips its default configuration file only when --disable is the very first argument, so
    // it has to stay ahead of --cacert. For example, "--disable", "--silent" becomes "--disable",
    // "--cacert", the bundle, "--silent".
    std::vector<std::string> result = {"--disable", "--cacert", bundle.string()};
    const bool leading_disable = !arguments.empty() && arguments.front() == "--disable";
    result.insert(result.end(), arguments.begin() + (leading_disable ? 1 : 0), arguments.end());
    return result;
}

}  // namespace brisquelle

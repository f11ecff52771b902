/*
 * Fetches one file by running curl once per hop and deciding here, from the status curl prints,
 * whether to stop, fail or follow a redirect. Each pass checks the address, clears the output
 * path, runs curl, then reads the status. A redirect only replaces the target and goes back to the
 * top, so no address reaches curl before the host check. A 200 ends the loop with a look at the
 * file on disk.
 */
#include "tools/engine/release_download.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "base/hosts.h"
#include "platform/files.h"
#include "base/text.h"

namespace brisquelle {

bool is_release_address(const WebAddress& address) {
    return address.scheme == "https" && address.username.empty() && address.password.empty() && !address.port &&
           std::find(hosts::kReleaseHosts.begin(), hosts::kReleaseHosts.end(), address.host) !=
               hosts::kReleaseHosts.end();
}

namespace {

// Two seconds above curl's own --max-time of 60, so that curl normally ends by itself first. It
// applies to each request, not to the whole chain of redirects.
constexpr std::uint64_t kRequestTimeLimitSeconds = 62;
constexpr std::string_view kRefused = "La source officielle a refusé le téléchargement ; moteur inchangé.";
constexpr std::string_view kEmptyOrTooLarge = "Téléchargement vide ou trop volumineux.";

Error failure(std::string_view message) { return Error{std::string(message), 0}; }

std::vector<std::string> curl_arguments(const std::string& address, const std::filesystem::path& output,
                                        std::uint64_t size_cap) {
    // Without --location curl reports a redirect instead of following it. The body goes to the
    // file, which leaves standard output to the two --write-out lines: the status, then the
    // redirect target. The "--" keeps the address from being read as an option.
    return {"--disable",
            "--silent",
            "--show-error",
            "--connect-timeout", "8",
            "--max-time", "60",
            "--proto", "=https",
            "--max-filesize", std::to_string(size_cap),
            "--output", output.string(),
            "--write-out", "%{http_code}\n%{redirect_url}\n",
            "--user-agent", "Brisquelle-engine-updater",
            "--",
            address};
}

Status check_body(const std::filesystem::path& output, std::uint64_t size_cap) {
    struct stat info {};
    // lstat does not follow links, so a link at the output path fails the regular-file test below.
    if (::lstat(output.c_str(), &info) != 0) return system_error(errno);
    if (!S_ISREG(info.st_mode) || info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) > size_cap) {
        return failure(kEmptyOrTooLarge);
    }
    return {};
}

}  // namespace

Status download_release_file(std::string_view address, const std::filesystem::path& output, std::uint64_t size_cap,
                             const CancelFlag* cancel) {
    auto target = parse_web_address(address);
    if (!target) return failure("Adresse officielle invalide");
    // The count starts at 1 and is compared after a redirect has been received: the third request
    // may still lead to a fourth, but a redirect answered to the fourth ends in an error.
    for (int requests = 1;; ++requests) {
        if (!is_release_address(*target)) return failure("Redirection hors des sources officielles refusée.");
        if (!is_valid_utf8(output.native())) return failure("Chemin invalide");
        // curl opens the output path following links: whatever sits there (a link planted to another file, the
        // previous hop's body) goes first, so only the output path is ever written.
        ::unlink(output.c_str());

        // The serialized form of the parsed address is passed, so curl gets what was checked
        // rather than the caller's raw text.
        const ProcessOutput run = run_process(ProcessRun{"curl", curl_arguments(target->serialized, output, size_cap),
                                                         kRequestTimeLimitSeconds, cancel, std::nullopt, false});
        if (!run) return failure("Téléchargement impossible. Vérifiez la connexion ; le moteur actuel est conservé.");

        const std::string text = lossy_utf8(run.value());
        const auto lines = split_lines(text);
        const std::string_view status = lines.empty() ? std::string_view() : lines.front();
        if (status.size() != 3) return failure(kRefused);
        // Without --fail curl also exits with 0 on an HTTP error such as 404, so a successful run
        // proves nothing until the status is read.
        if (status == "200") return check_body(output, size_cap);
        if (status == "301" || status == "302" || status == "303" || status == "307" || status == "308") {
            if (lines.size() < 2) return failure("Redirection manquante");
            target = parse_web_address(lines[1]);
            if (!target) return failure("Redirection invalide");
            if (requests >= kMostReleaseRequests) return failure("Trop de redirections ; téléchargement refusé.");
            continue;
        }
        if (status == "403" || status == "429") {
            return failure("GitHub limite les requêtes. Réessayez plus tard ; moteur inchangé.");
        }
        return failure(kRefused);
    }
}

}  // namespace brisquelle

// run_process with scripted children: caps, limits, cancel, descendants holding the pipes, and no child left.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "children.h"
#include "fixtures/fixtures.h"
#include "platform/folders.h"
#include "tools/process/process_runner.h"

namespace {

using namespace std::chrono_literals;
using brisquelle::CancelFlag;
using brisquelle::ProcessOutput;
using brisquelle::ProcessRun;
using brisquelle::run_process;
using runner_test::shell_run;

constexpr const char* kTooLarge = "Réponse trop volumineuse";
constexpr const char* kTimedOut = "Délai dépassé : vérifiez votre connexion puis réessayez.";
constexpr const char* kCancelled = "Chargement annulé.";
constexpr const char* kExtractionFailed = "Échec de l’extraction. Vérifiez la version de yt-dlp et réessayez.";
// Reported in place of kTimedOut when an isolated run's child has exited but its output cannot be
// read to the end within the limit.
constexpr const char* kCollectionTimedOut = "Délai dépassé pendant la collecte de la recherche. Réessayez.";

// Gives the number of bytes and not the bytes, which keeps failure messages readable when a child
// prints 8 MiB.
std::string outcome(const ProcessOutput& output) {
    return output ? "ok:" + std::to_string(output.value().size()) : "error:" + output.error().message;
}

// Runs end at once or at a time limit of a second or two; the bound is the harness's prompt one, and what a run
// would take without its kill (the children sleep two minutes) is far beyond it.
constexpr double kPrompt = brisquelle::testing::kPromptly.count();

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every process a script recorded has ended, and so has every member of the leader's group.
void expect_nothing_left(const std::vector<pid_t>& pids) {
    // Protects front() below from an empty list and keeps a script that never ran from passing as
    // a clean end. ASSERT leaves just this helper; the calling test goes on.
    ASSERT_FALSE(pids.empty()) << "the script recorded no pid";
    for (const pid_t pid : pids) EXPECT_TRUE(runner_test::process_ended(pid)) << "pid " << pid << " still runs";
    // The first recorded pid is the shell's, which is also the group's id. The group keeps that id
    // after its leader exits, so this finds descendants that no script recorded.
    const auto members = runner_test::live_group_members(pids.front());
    EXPECT_TRUE(members.empty()) << "group " << pids.front() << " still has " << members.size() << " members, first "
                                 << (members.empty() ? 0 : members.front());
}

// A test wraps its commands with script(), runs them, and reads the pids back with recorded(). The
// pid file is the one link between the child and the checks, so a background process counts only
// if the body appends its pid as well.
class RunProcess : public ::testing::Test {
protected:
    brisquelle::testing::TempDir dir;
    // Must stay below dir, since members are initialised in the order of their declaration.
    std::string pids = (dir / "pids").string();
    // Records the shell's pid (the group leader) first.
    std::string script(const std::string& body) const { return fmt::format("echo $$ >> '{}'; {}", pids, body); }
    // Empty when the file does not exist, as when the shell was killed before its first command.
    std::vector<pid_t> recorded() const { return runner_test::read_pids(pids); }
    // Runs after a failed ASSERT too, and before dir is destroyed, so the pid file can still be
    // read.
    void TearDown() override { runner_test::kill_leftovers(recorded()); }
};

TEST_F(RunProcess, OutcomesOfScriptedChildren) {
    struct Case {
        const char* name;
        std::string body;
        std::uint64_t time_limit;
        std::string expected;
        double at_most_seconds = kPrompt;
        bool records_pid = true;  // false where the child may be killed before its first command
    };
    // The caps are 8 MiB for standard output (8388608 bytes) and 64 KiB for standard error
    // (65536); one byte more is an error. Adding UINT64_MAX seconds to the current time would
    // overflow, and a deadline wrapped into the past would end that run at once instead of giving
    // "ok:2". A background sleep inherits the pipes, so they stay open after the shell exits, and
    // a run that is not isolated waits for them until its time limit.
    const std::vector<Case> cases = {
        {"stdout exactly at its cap", "head -c 8388608 /dev/zero", 20, "ok:8388608"},
        {"stdout one byte past its cap", "head -c 8388609 /dev/zero", 20, std::string("error:") + kTooLarge},
        {"stderr exactly at its cap", "head -c 65536 /dev/zero >&2; printf ok", 20, "ok:2"},
        {"stderr one byte past its cap", "head -c 65537 /dev/zero >&2", 20, std::string("error:") + kTooLarge},
        {"status 0 ignores stderr", "echo 'Sign in' >&2; printf abc", 20, "ok:3"},
        {"status 1 with empty stderr", "exit 1", 20, std::string("error:") + kExtractionFailed},
        {"status 3 classified by stderr", "echo 'confirm you are not a bot' >&2; exit 3", 20,
         "error:YouTube demande une vérification. Réessayez plus tard."},
        {"killed by a signal", "kill -9 $$", 20, std::string("error:") + kExtractionFailed},
        {"standard input is empty", "cat", 20, "ok:0"},
        {"time limit 0", "sleep 120", 0, std::string("error:") + kTimedOut, kPrompt, false},
        {"the largest time limit", "sleep 0.2; printf ok", UINT64_MAX, "ok:2"},
        {"time limit 1", "sleep 120", 1, std::string("error:") + kTimedOut},
        {"a grandchild holds the pipes after the exit", "sleep 120 & echo $! >> '" + pids + "'; echo hi", 1,
         std::string("error:") + kTimedOut},
        {"a grandchild holds the pipes at the time limit", "sleep 120 & echo $! >> '" + pids + "'; sleep 120", 1,
         std::string("error:") + kTimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripts append, so without this the pids of the last row would come first and the
        // wrong group would be checked.
        std::filesystem::remove(pids);
        const auto start = std::chrono::steady_clock::now();
        const auto output = run_process(shell_run(script(c.body), c.time_limit));
        EXPECT_EQ(outcome(output), c.expected);
        EXPECT_LT(seconds_since(start), c.at_most_seconds);
        // With a time limit of 0 the file may be empty, which expect_nothing_left would report as
        // a failure.
        if (c.records_pid) expect_nothing_left(recorded());
        // Done per row, because the next one deletes the file and TearDown would then know just
        // the last row's pids.
        runner_test::kill_leftovers(recorded());
    }
}

TEST_F(RunProcess, StdoutBytesArriveUnchanged) {
    const auto output = run_process(shell_run(script("printf 'a\\0b\\r\\n\\377'")));
    ASSERT_TRUE(output) << output.error().message;
    // The length is given because a string built from the literal alone would stop at the zero
    // byte. The six bytes are a, NUL, b, CR, LF and 0xff, so neither line endings nor invalid
    // UTF-8 may be altered.
    EXPECT_EQ(output.value(), std::string("a\0b\r\n\xff", 6));
}

TEST_F(RunProcess, CancelSetBeforeTheStartStillStartsAndKills) {
    CancelFlag cancel{true};
    auto run = shell_run(script("sleep 120"), 20);
    run.cancel = &cancel;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(run_process(run)), std::string("error:") + kCancelled);
    EXPECT_LT(seconds_since(start), kPrompt);
    // The list may be empty here, since the shell can be killed before it records itself;
    // expect_nothing_left would not accept that.
    for (const pid_t pid : recorded()) EXPECT_TRUE(runner_test::process_ended(pid));
}

TEST_F(RunProcess, CancelEndsTheRunWithItsDescendants) {
    struct Case {
        const char* name;
        std::string body;
        bool isolated;
    };
    const std::vector<Case> cases = {
        {"child and grandchild running", "sleep 120 & echo $! >> '" + pids + "'; sleep 120", false},
        {"child gone, grandchild holds the pipes", "sleep 120 & echo $! >> '" + pids + "'; echo hi", false},
        {"isolated child running", "sleep 120 & echo $! >> '" + pids + "'; sleep 120", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(pids);
        CancelFlag cancel{false};
        // Both this limit and the sleep of 120 seconds lie far beyond the prompt bound, so a quick
        // end must come from the cancel.
        auto run = shell_run(script(c.body), 300);
        run.cancel = &cancel;
        run.isolated = c.isolated;
        const auto start = std::chrono::steady_clock::now();
        // Cancelled during the run, once the script has recorded its shell and its background child.
        std::jthread canceller([&] {
            const auto deadline = std::chrono::steady_clock::now() + brisquelle::testing::kPromptly;
            // Two recorded pids show that the background child exists, so the cancel has a
            // descendant to reach. If they do not appear in time the flag is set anyway, and the
            // run cannot hang until its limit.
            while (recorded().size() < 2 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            cancel = true;
        });
        EXPECT_EQ(outcome(run_process(run)), std::string("error:") + kCancelled);
        EXPECT_LT(seconds_since(start), kPrompt);
        // The thread reads the pid file and uses this turn's locals, so it has to finish before
        // the next turn removes the file.
        canceller.join();
        expect_nothing_left(recorded());
    }
}

TEST_F(RunProcess, IsolatedRunKillsWhatTheChildLeftBehind) {
    // The same shape of script times out when the run is not isolated, because the sleep keeps the
    // pipes open. An isolated run kills the rest of the group once the child exits, so the pipes
    // close and the two bytes of "hi" are returned.
    auto run = shell_run(script("sleep 120 & echo $! >> '" + pids + "'; printf hi"), 300);
    run.isolated = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(run_process(run)), "ok:2");
    EXPECT_LT(seconds_since(start), kPrompt);
    expect_nothing_left(recorded());
}

// A descendant in a session of its own escapes the group kill; the call is bounded all the same.
TEST_F(RunProcess, EscapedDescendantCannotHoldTheCall) {
    struct Case {
        const char* name;
        std::string body;
        bool isolated;
        std::string expected;
    };
    // The escaped shell records itself once it has its own session; the child waits for that before going on.
    const std::string escape = "setsid sh -c 'echo $$ >> \"$0\"; exec sleep 120' '" + pids + "' & while [ $(wc -l < '" +
                               pids + "') -lt 2 ]; do sleep 0.01; done; ";
    // In the escape script, $0 is the pid file, passed as the argument after the inner script.
    // exec replaces the shell without changing its pid, so the recorded number belongs to the
    // sleep itself. setsid takes it out of the group but leaves it the pipes, so even the isolated
    // run cannot get them closed and has to give up at the limit of one second.
    const std::vector<Case> cases = {
        {"isolated, child exits", escape + "printf hi", true, std::string("error:") + kCollectionTimedOut},
        {"not isolated, time limit", escape + "sleep 120", false, std::string("error:") + kTimedOut},
        {"not isolated, child exits", escape + "printf hi", false, std::string("error:") + kTimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(pids);
        auto run = shell_run(script(c.body), 1);
        run.isolated = c.isolated;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(run_process(run)), c.expected);
        EXPECT_LT(seconds_since(start), kPrompt);
        const auto pids_seen = recorded();
        // The indexes below need both pids, the shell's and the escaped process's. If this fails,
        // TearDown still kills what was recorded.
        ASSERT_EQ(pids_seen.size(), 2u);
        EXPECT_TRUE(runner_test::process_ended(pids_seen[0]));
        // The group kill cannot reach the escaped process, so the test ends it by its pid. That is
        // also why expect_nothing_left is not used here.
        runner_test::kill_leftovers(pids_seen);
        EXPECT_TRUE(runner_test::process_ended(pids_seen[1]));
    }
}

TEST_F(RunProcess, ProgramsThatCannotStart) {
    struct Case {
        std::string program;
        std::string expected;
    };
    // One path is given in full and one name has to be searched for; a failed launch must be told
    // in the same words for both.
    const std::vector<Case> cases = {
        {"/nonexistent/tool",
         "Impossible de lancer /nonexistent/tool : No such file or directory. Vérifiez son installation."},
        {"brisquelle-no-such-tool",
         "Impossible de lancer brisquelle-no-such-tool : No such file or directory. Vérifiez son installation."},
    };
    for (const auto& c : cases) {
        ProcessRun run;
        run.program = c.program;
        run.time_limit_seconds = 5;
        EXPECT_EQ(outcome(run_process(run)), "error:" + c.expected);
    }
}

TEST_F(RunProcess, ABareNameIsNeverAFileOfTheCurrentFolder) {
    const auto tool = dir / "brisquelle-cwd-tool";
    brisquelle::testing::write_file(tool, "#!/bin/sh\nprintf ran\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // assertion. Otherwise later tests would start in a folder that is deleted with dir.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ProcessRun run;
    run.program = "brisquelle-cwd-tool";
    run.time_limit_seconds = 5;
    // The file exists, is executable and would print "ran", so the way names are looked up is all
    // that keeps it from starting.
    const auto output = run_process(run);
    std::filesystem::current_path(previous);
    EXPECT_EQ(outcome(output),
              "error:Impossible de lancer brisquelle-cwd-tool : No such file or directory. Vérifiez son installation.");
}

TEST_F(RunProcess, ChildEnvironmentAndBareNames) {
    ProcessRun run;
    run.program = "sh";  // found through the child's PATH
    // The bars keep the five values apart, so an unset variable shows as an empty field instead of
    // shifting the others.
    run.arguments = {"-c", "printf '%s|%s|%s|%s|%s' \"$PATH\" \"$TMPDIR\" \"$TEMP\" \"$TMP\" \"$PYTHONDONTWRITEBYTECODE\""};
    run.time_limit_seconds = 5;
    // The space in the name shows that the value reaches the child whole.
    run.temporary_folder = dir / "engine tmp";
    const auto output = run_process(run);
    ASSERT_TRUE(output) << output.error().message;
    const auto folder = brisquelle::program_folder();
    ASSERT_TRUE(folder);
    const std::string tmp = (dir / "engine tmp").string();
    // The child's PATH is the program folder followed by the parent's own PATH, so tools in the
    // folder are found first. The three temporary variables must name the same folder.
    EXPECT_EQ(output.value(), fmt::format("{}:{}|{}|{}|{}|1", folder->string(), std::getenv("PATH"), tmp, tmp, tmp));
}

}  // namespace

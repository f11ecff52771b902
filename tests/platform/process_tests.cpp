#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/fixtures.h"
#include "platform/captured_run.h"
#include "platform/child_guard.h"
#include "platform/process.h"

namespace {

using brisquelle::spawn_process;

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

TEST(Process, CapturesOutputWithTheGivenEnvironment) {
    auto child = spawn_process({.argv = {"/bin/sh", "-c", "printf '%s' \"$BRISQUELLE_PROBE\"; read x; echo \"[$x]\""},
                                .environment = brisquelle::environment_with({"BRISQUELLE_PROBE=valeur"}),
                                .capture_stdout = true});
    ASSERT_TRUE(child);
    EXPECT_EQ(read_all(child->stdout_pipe().get()), "valeur[]\n");  // standard input is /dev/null
    EXPECT_EQ(brisquelle::exit_code_of(child->wait()), 0);
}

TEST(Process, MissingProgramIsAnError) {
    auto child = spawn_process({.argv = {"/nonexistent/tool"}});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().message, "No such file or directory");
}

// Gone, or a zombie waiting for init to reap it.
bool has_ended(pid_t pid) {
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return true;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    return !read || std::string(line).find(") Z") != std::string::npos;
}

// Waits (at most the harness's prompt bound) until a killed process has ended.
void wait_ended(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + brisquelle::testing::kPromptly;
    while (!has_ended(pid) && std::chrono::steady_clock::now() < deadline) usleep(10'000);
}

TEST(Process, ReleaseKillsTheWholeGroup) {
    pid_t grandchild = 0;
    {
        auto child = spawn_process({.argv = {"/bin/sh", "-c", "sleep 60 & echo $!; wait"}, .capture_stdout = true});
        ASSERT_TRUE(child);
        char buffer[32] = {};
        ASSERT_GT(::read(child->stdout_pipe().get(), buffer, sizeof buffer - 1), 0);
        grandchild = std::stoi(buffer);
        ASSERT_FALSE(has_ended(grandchild));
    }
    wait_ended(grandchild);
    EXPECT_TRUE(has_ended(grandchild));
}

TEST(Process, EmptyHandlesRefuseAndLeaveOtherChildrenAlone) {
    auto sibling = spawn_process({.argv = {"/bin/sh", "-c", "exit 7"}});
    ASSERT_TRUE(sibling);
    while (!sibling->try_wait().value()) usleep(1000);  // ended, still unreaped

    brisquelle::ChildProcess empty;
    auto moved = spawn_process({.argv = {"/bin/true"}});
    ASSERT_TRUE(moved);
    brisquelle::ChildProcess taker = std::move(moved.value());
    auto detached = spawn_process({.argv = {"/bin/true"}});
    ASSERT_TRUE(detached);
    detached->detach();
    for (brisquelle::ChildProcess* handle : {&empty, &moved.value(), &detached.value()}) {
        EXPECT_FALSE(handle->wait());
        EXPECT_FALSE(handle->try_wait());
        handle->kill();
    }
    // None of them took the sibling's status.
    EXPECT_EQ(brisquelle::exit_code_of(sibling->wait()), 7);
    EXPECT_EQ(brisquelle::exit_code_of(taker.wait()), 0);
}

TEST(Process, AChildReapedElsewhereIsAFailedWaitNotASuccess) {
    auto child = spawn_process({.argv = {"/bin/sh", "-c", "exit 3"}});
    ASSERT_TRUE(child);
    int status = 0;
    ASSERT_EQ(::waitpid(child->pid(), &status, 0), child->pid());
    const auto waited = child->wait();
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().code, ECHILD);
    EXPECT_EQ(brisquelle::exit_code_of(waited), std::nullopt);
}

TEST(Process, AnEndedLeaderStaysUnreapedSoItsGroupCanBeKilled) {
    auto child = spawn_process({.argv = {"/bin/sh", "-c", "sleep 60 & echo $!; exit 5"}, .capture_stdout = true});
    ASSERT_TRUE(child);
    char buffer[32] = {};
    ASSERT_GT(::read(child->stdout_pipe().get(), buffer, sizeof buffer - 1), 0);
    const pid_t grandchild = std::stoi(buffer);
    std::optional<int> status;
    while (!(status = child->try_wait().value())) usleep(1000);
    EXPECT_EQ(brisquelle::exit_code_of(*status), 5);
    EXPECT_TRUE(has_ended(child->pid()));  // a zombie
    EXPECT_FALSE(has_ended(grandchild));
    child->kill();
    wait_ended(grandchild);
    EXPECT_TRUE(has_ended(grandchild));
    EXPECT_EQ(brisquelle::exit_code_of(child->wait()), 5);
    EXPECT_EQ(brisquelle::exit_code_of(child->wait()), 5);  // the reaped status again, no second waitpid
}

class ProgramSearch : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("brisquelle-search-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "bin");
        std::filesystem::create_directories(root_ / "tool");  // a folder of the program's name
        for (const auto& file : {root_ / "tool-here", root_ / "bin" / "tool-bin", root_ / "bin" / "plain"}) {
            std::ofstream(file) << "#!/bin/sh\n";
            std::filesystem::permissions(file, file.filename() == "plain" ? std::filesystem::perms::owner_read
                                                                          : std::filesystem::perms::owner_all);
        }
        old_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_folder_);
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_, old_folder_;
};

TEST_F(ProgramSearch, OnlyExecutableFilesOfAbsoluteFolders) {
    const std::string bin = (root_ / "bin").string();
    struct Case {
        std::string name, path;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {"tool-bin", "/nonexistent:" + bin, bin + "/tool-bin"},
        {"tool-here", "", std::nullopt},              // an empty PATH is not the current folder
        {"tool-here", "/nonexistent::", std::nullopt},  // nor is an empty entry
        {"tool-here", ".", std::nullopt},
        {"tool-bin", "bin", std::nullopt},            // relative entries are skipped
        {"tool", root_.string(), std::nullopt},       // a folder
        {"plain", bin, std::nullopt},                 // not executable
        {"bin/tool-bin", root_.string(), std::nullopt},
        {"", bin, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brisquelle::find_program_in(c.name, c.path), c.found) << c.name << " in " << c.path;
    }
    EXPECT_EQ(brisquelle::find_program_on_path("sh").value_or("").substr(0, 1), "/");
}

TEST(CapturedRun, ReadsBothPipesPastThePipeBufferWithinTheirCaps) {
    // 200 KiB on standard error before anything on standard output: reading one pipe alone would block for ever.
    const auto run = brisquelle::run_captured(
        {.argv = {"sh", "-c", "head -c 204800 /dev/zero >&2; printf 100; exit 4"}, .output_cap = 204800});
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(run->standard_output, "100");
    EXPECT_EQ(run->standard_error.size(), 204800u);
    EXPECT_EQ(brisquelle::exit_code_of(run->wait_status), 4);
}

// A large cap is a bound, not a reserve: a short output takes the room of its bytes (it used to take a zeroed
// megabyte per read and keep four).
TEST(CapturedRun, AShortOutputUnderALargeCapTakesLittleRoom) {
    const auto run = brisquelle::run_captured({.argv = {"sh", "-c", "printf 100; printf abc >&2"},
                                               .output_cap = 32 * 1024 * 1024});
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(run->standard_output, "100");
    EXPECT_EQ(run->standard_error, "abc");
    EXPECT_LT(run->standard_output.capacity(), 4096u);
    EXPECT_LT(run->standard_error.capacity(), 4096u);
}

// A descriptor this process inherited (or opened) without close-on-exec stays here; the child gets its three
// standard streams only.
TEST(Process, OnlyTheStandardStreamsReachTheChild) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);  // no close-on-exec, as a descriptor given by the parent would be
    ASSERT_EQ(::dup2(ends[1], 47), 47);
    auto child = spawn_process(
        {.argv = {"/bin/sh", "-c", "for fd in 0 1 2 47; do test -e /proc/self/fd/$fd && echo $fd; done; exit 0"},
         .capture_stdout = true});
    ::close(47);
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_TRUE(child);
    EXPECT_EQ(read_all(child->stdout_pipe().get()), "0\n1\n2\n");
    EXPECT_EQ(brisquelle::exit_code_of(child->wait()), 0);
}

// The children of a program that is killed end with it, their descendants too: the test runs again in a child
// process that starts the guard, spawns a group (a shell and the sleep it started), writes their pids, then is
// killed, alone or with its whole process group.
TEST(ChildGuard, TheChildrenOfAKilledProgramEndWithIt) {
    if (const char* pids_file = std::getenv("BRISQUELLE_GUARDED_PIDS")) {
        ASSERT_TRUE(brisquelle::start_child_guard());
        auto child = spawn_process({.argv = {"/bin/sh", "-c", "sleep 300 & echo $$ $!; wait"}, .capture_stdout = true});
        ASSERT_TRUE(child);
        char line[64] = {};
        ASSERT_GT(::read(child->stdout_pipe().get(), line, sizeof line - 1), 0);
        brisquelle::testing::write_file(pids_file, line);
        const bool whole_group = std::getenv("BRISQUELLE_KILL_GROUP") != nullptr;
        whole_group ? ::killpg(::getpgrp(), SIGKILL) : ::kill(::getpid(), SIGKILL);
        return;
    }
    using namespace std::chrono_literals;
    namespace t = brisquelle::testing;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    for (const bool whole_group : {false, true}) {
        t::TempDir dir;
        std::vector<std::string> env = {"BRISQUELLE_GUARDED_PIDS=" + (dir / "pids").string()};
        if (whole_group) env.emplace_back("BRISQUELLE_KILL_GROUP=1");
        const t::ChildTest run = t::rerun_test(self, "ChildGuard.TheChildrenOfAKilledProgramEndWithIt", env, 60s);
        EXPECT_EQ(run.command.exit_code, -1) << run.command.out << run.command.err;
        std::istringstream words(t::read_file(dir / "pids"));
        std::vector<pid_t> pids;
        for (pid_t pid = 0; words >> pid;) pids.push_back(pid);
        ASSERT_EQ(pids.size(), 2u) << t::read_file(dir / "pids");
        for (const pid_t pid : pids) {
            wait_ended(pid);
            EXPECT_TRUE(has_ended(pid)) << (whole_group ? "group killed, " : "program killed, ") << pid;
            ::kill(pid, SIGKILL);  // whatever the verdict, nothing stays behind
        }
    }
}

TEST(CapturedRun, BoundsAndFailures) {
    using namespace std::chrono_literals;
    struct Case {
        brisquelle::CapturedRun run;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{.argv = {"sh", "-c", "head -c 1025 /dev/zero"}, .output_cap = 1024}, "Réponse trop volumineuse"},
        {{.argv = {"sh", "-c", "head -c 1025 /dev/zero >&2"}, .output_cap = 1024}, "Réponse trop volumineuse"},
        // A descendant keeps the pipes open after the leader ended.
        {{.argv = {"sh", "-c", "sleep 60 & exit 0"}, .time_limit = 300ms}, "Délai dépassé"},
        {{.argv = {"sh", "-c", "exec >&- 2>&-; sleep 60"}, .time_limit = 300ms}, "Délai dépassé"},
        {{.argv = {"brisquelle-no-such-tool"}}, "No such file or directory"},
        {{.argv = {}}, "Programme manquant"},
    };
    for (const auto& c : cases) {
        const auto run = brisquelle::run_captured(c.run);
        ASSERT_FALSE(run) << c.message;
        EXPECT_EQ(run.error().message, c.message);
    }
}

}  // namespace

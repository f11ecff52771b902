#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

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
    for (int i = 0; i < 200 && !has_ended(grandchild); ++i) usleep(10'000);
    EXPECT_TRUE(has_ended(grandchild));
}

TEST(Process, FindsProgramsOnPath) {
    EXPECT_EQ(brisquelle::find_program_on_path("sh").value_or("").substr(0, 1), "/");
    EXPECT_FALSE(brisquelle::find_program_on_path("brisquelle-no-such-tool"));
    EXPECT_FALSE(brisquelle::find_program_on_path("bin/sh"));
}

}  // namespace

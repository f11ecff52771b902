/*
 * Checks the trace log from outside, by running a separate probe program and reading what it wrote
 * on standard error. A helper builds the child's arguments and environment, runs it and checks its
 * exit code; others split the output and strip the line heads. The filter tests compare the
 * surviving messages, the head tests match whole lines against one regular expression, and the
 * last test reads an allocation count from standard output. Only the prefix table calls the filter
 * directly in this process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "base/trace.h"
#include "fixtures/fixtures.h"

namespace {

using brisquelle::TraceSwitches;
using brisquelle::trace_filter_passes;
namespace testing_fx = brisquelle::testing;

// Bare names stand for switches the child must run without, so a trace variable set in the
// developer's shell cannot change a result.
const std::vector<std::string> kAllSwitchesOff = {"BRISQUELLE_PERF_TRACE", "BRISQUELLE_SEARCH_TRACE",
                                                  "BRISQUELLE_PLAYER_TRACE", "BRISQUELLE_CADENCE_TRACE",
                                                  "BRISQUELLE_FRAME_CAPTURE"};

// A final newline adds no empty line, so the size of the result is the number of lines written.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the probe with every switch off except `env`; yields what it wrote on standard error, line by line.
testing_fx::CommandResult probe(std::vector<std::string> args, const std::vector<std::string>& env) {
    std::vector<std::string> all_env = kAllSwitchesOff;
    all_env.insert(all_env.end(), env.begin(), env.end());
    args.insert(args.begin(), TRACE_PROBE);
    auto result = testing_fx::run_command(args, all_env, std::chrono::seconds(30));
    // An expectation, not an assertion, since this function returns a value; the test goes on
    // after a failed run and its own checks then report too.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result;
}

// The message part of each written line.
std::vector<std::string> messages_written(const std::vector<std::string>& messages, const std::vector<std::string>& env) {
    std::vector<std::string> args = {"lines"};
    args.insert(args.end(), messages.begin(), messages.end());
    std::vector<std::string> written;
    // The head ends at the first "] ". Later brackets in the message are kept, but a thread name
    // containing that pair would cut too early.
    for (const auto& line : lines_of(probe(args, env).err)) written.push_back(line.substr(line.find("] ") + 2));
    return written;
}

// The tests read groups by number: 1 seconds, 2 milliseconds, 3 elapsed milliseconds, 4 process
// id, 5 kernel thread id, 6 thread number, 7 thread name, 8 message. A new group in the middle
// shifts those after it, and a thread name with a blank would not match.
const std::regex kHead(R"(^\[brisquelle (\d+)\.(\d{3}) \+(\d+)ms pid=(\d+) tid=(\d+) ThreadId\((\d+)\) (\S+)\] (.*)$)");

TEST(TraceSwitch, OnlyExactlyOneTurnsItOn) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1", true}, {"1 ", false}, {" 1", false}, {"01", false}, {"true", false}, {"", false}, {"0", false}};
    for (const auto& [value, on] : cases) {
        const auto written = messages_written({"perf.probe value"}, {"BRISQUELLE_PERF_TRACE=" + value});
        EXPECT_EQ(written.size(), on ? 1u : 0u) << "value '" << value << "'";
    }
    EXPECT_TRUE(messages_written({"perf.probe"}, {}).empty());
}

TEST(TraceFilter, EachSwitchPassesItsLines) {
    // The list pairs lines that pass with near misses: "player.initialize.begin" passes the
    // general filter, while "player.initialize" lacks the dot that ends the prefix. "ab" is
    // shorter than any prefix in the table below.
    const std::vector<std::string> messages = {"search.ui.apply.begin", "ui.navigate page=Accueil",
                                               "perf.cadence stage=ui-tick", "player.initialize.begin",
                                               "player.initialize", "thumbnail.cache.hit", "ab", "other.key x=1"};
    EXPECT_THAT(messages_written(messages, {"BRISQUELLE_PERF_TRACE=1"}),
                ::testing::ElementsAre("ui.navigate page=Accueil", "perf.cadence stage=ui-tick",
                                       "player.initialize.begin", "thumbnail.cache.hit"));
    // The search switch passes the general set plus "search." lines; the cadence switch passes the
    // general set alone.
    EXPECT_THAT(messages_written(messages, {"BRISQUELLE_SEARCH_TRACE=1"}),
                ::testing::ElementsAre("search.ui.apply.begin", "ui.navigate page=Accueil",
                                       "perf.cadence stage=ui-tick", "player.initialize.begin",
                                       "thumbnail.cache.hit"));
    EXPECT_THAT(messages_written(messages, {"BRISQUELLE_CADENCE_TRACE=1"}),
                ::testing::ElementsAre("ui.navigate page=Accueil", "perf.cadence stage=ui-tick",
                                       "player.initialize.begin", "thumbnail.cache.hit"));
    // The player switch filters nothing, so the whole list comes back in its order.
    EXPECT_EQ(messages_written(messages, {"BRISQUELLE_PLAYER_TRACE=1"}), messages);
}

TEST(TraceFilter, GeneralPrefixTable) {
    // The switches not named keep their defaults, so this table tests the general prefixes without
    // the search or player rules.
    const TraceSwitches perf{.perf = true};
    const std::vector<std::string> passing = {
        "perf.x", "thumbnail.x", "resolve.x", "ui.begin", "ui.play", "ui.pause", "ui.close-session",
        "ui.stop-session", "ui.navigate", "ui.hide-player", "ui.reveal-player", "ui.window-close",
        "player.initialize.x", "player.render-context.x", "player.option", "player.api.error",
        "player.setup.failed", "player.file-loaded", "player.end-file", "player.command"};
    for (const auto& message : passing) EXPECT_TRUE(trace_filter_passes(perf, message)) << message;
    // Shorter than the prefix, another case, a leading blank, or a prefix without its dot.
    for (const std::string message : {"perf", "Perf.x", " perf.x", "thumbnail", "player.render-context",
                                      "search.ui", "ui.playing-not"}) {
        const bool expected = message == "ui.playing-not";  // "ui.play" is a plain prefix without a dot
        EXPECT_EQ(trace_filter_passes(perf, message), expected) << message;
    }
    EXPECT_TRUE(trace_filter_passes({.search = true}, "search.x"));
    EXPECT_FALSE(trace_filter_passes({.cadence = true}, "search.x"));
    // Even an empty message passes with the player switch on, so no prefix is looked at in that
    // case.
    EXPECT_TRUE(trace_filter_passes({.player = true}, ""));
}

TEST(TraceHead, FirstLineAtZeroWithProcessAndThreadIds) {
    const auto result = probe({"tid"}, {"BRISQUELLE_PERF_TRACE=1"});
    const auto lines = lines_of(result.err);
    ASSERT_EQ(lines.size(), 1u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, kHead)) << lines[0];
    const std::string tid = lines_of(result.out).at(0);
    EXPECT_EQ(match[3], "0");
    // On Linux a process's first thread has the process id as its kernel thread id, so one number
    // printed by the child checks both fields.
    EXPECT_EQ(match[4], tid);  // the main thread's id is the process id
    EXPECT_EQ(match[5], tid);
    EXPECT_EQ(match[6], "1");
    EXPECT_EQ(match[7], "main");
    EXPECT_EQ(match[8], "perf.probe tid");
    // The first field is Unix time in seconds; a count started at boot or at process start would
    // be far below this.
    EXPECT_GT(std::stoll(match[1]), 1'700'000'000);
}

TEST(TraceHead, ConcurrentThreadsWriteWholeLines) {
    const auto lines = lines_of(probe({"threads", "4"}, {"BRISQUELLE_PERF_TRACE=1"}).err);
    // 4 writers of 200 lines each. Merged lines lower the count and split ones raise it; the
    // pattern below catches tears that leave the count unchanged.
    ASSERT_EQ(lines.size(), 800u);
    std::set<std::string> threads;
    std::set<std::string> tids;
    for (const auto& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, kHead)) << line;
        // Each message is whole: its key at the start and its full payload at the end.
        EXPECT_EQ(match[8].str().rfind("perf.probe writer=", 0), 0u) << line;
        // 301 is the blank before the payload plus its 300 characters, so a payload cut short or
        // mixed with another writer's fails.
        EXPECT_EQ(match[8].str().substr(match[8].str().size() - 301), " " + std::string(300, 'x')) << line;
        threads.insert("ThreadId(" + match[6].str() + ") " + match[7].str());
        tids.insert(match[5]);
    }
    // The main thread is number 1 and the writers follow in spawn order. Numbering threads by
    // their first trace line instead would let the scheduler change these pairs.
    EXPECT_EQ(threads, (std::set<std::string>{"ThreadId(2) writer-0", "ThreadId(3) writer-1",
                                              "ThreadId(4) writer-2", "ThreadId(5) writer-3"}));
    EXPECT_EQ(tids.size(), 4u);
}

// The trace log's lines and the present trace's, written at once by several threads: every line whole.
TEST(TraceHead, TraceAndPresentTraceLinesOfConcurrentThreadsStayWhole) {
    // Present-trace lines have a shorter head without process or thread fields, so a whole line
    // matches just one of the two patterns. The writer is a single digit, enough for the 4 started
    // here.
    const std::regex present(R"(^\[brisquelle-present \d+\.\d{3}\] perf\.present\.probe writer=\d (x{300})$)");
    auto lines = lines_of(probe({"mixed", "4"}, {"BRISQUELLE_PERF_TRACE=1"}).err);
    ASSERT_FALSE(lines.empty());
    // The child writes this line itself before it starts any thread, so it must come first; it is
    // removed before the counts.
    EXPECT_EQ(lines.front(), "probe");
    lines.erase(lines.begin());
    EXPECT_EQ(lines.size(), 1600u);
    std::size_t traced = 0, presented = 0;
    // At most four samples of 120 characters keep a failure readable. Further torn lines are not
    // listed, but the two totals still miss them.
    std::vector<std::string> torn;  // the first few
    for (const auto& line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, kHead) && match[8].str().rfind("perf.probe writer=", 0) == 0 &&
            match[8].str().ends_with(" " + std::string(300, 'x'))) {
            ++traced;
        } else if (std::regex_match(line, present)) {
            ++presented;
        } else if (torn.size() < 4) {
            torn.push_back(line.substr(0, 120));
        }
    }
    EXPECT_EQ(traced, 800u);
    EXPECT_EQ(presented, 800u);
    EXPECT_THAT(torn, ::testing::IsEmpty());
}

TEST(TraceCost, SilentCallsAllocateNothing) {
    // The probe counts calls of its replaced operator new around 1000 rounds of one plain and one
    // formatted call. Zero means the filter decides before any text is built on the heap.
    const auto result = probe({"allocations"}, {});
    EXPECT_EQ(lines_of(result.out).at(0), "0");
    EXPECT_EQ(result.err, "");
}

}  // namespace

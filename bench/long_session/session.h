#pragma once
// A long session of the built program: started in its real window under a private X server with a window
// manager, in the user's locale and without any sound output, against the fixture site and the stub engine of
// the session's world, and driven through the X server's input by a script of varied use (session_script.cpp)
// while its memory is sampled at a fixed period.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "process_memory.h"

namespace brisquelle::testing {
class BackgroundProgram;
class SiteServer;
class TempDir;
class TestProgramFolder;
class XInput;
class Xvfb;
}  // namespace brisquelle::testing

namespace brisquelle::long_session {

namespace fs = std::filesystem;
class SessionWorld;

struct SessionOptions {
    bool opengl = true;
    std::chrono::seconds length = std::chrono::minutes(30);
    std::chrono::seconds period = std::chrono::minutes(2);  // between memory samples
    fs::path cache;  // pictures and clips, kept between runs
    fs::path out;    // the program's output, the samples and a picture of the window at each missed state
};

struct SessionReport {
    std::string setup_error;                 // the session could not start
    std::vector<MemorySample> samples;       // at the start, then every period, then at the end
    std::optional<MemorySample> reference;   // after the first list shown and the first video played
    std::map<std::string, int> actions;      // what the script did, by kind
    int videos_loaded = 0;                   // files the player loaded
    std::vector<std::string> missed;         // states the program did not reach within their bound
    std::vector<std::string> faults;         // warnings and failures in the program's output
    int other_lines = 0;                     // output of the libraries below (the sound ones without a server)
    bool ended_early = false;                // the program ended during the session
    std::optional<int> exit_code;            // after its window was closed
    double load_at_start = 0, load_at_end = 0;
};

// Runs the whole session; every server, child and folder it makes is gone when it returns.
SessionReport run_session(const SessionOptions& options);

// The program and the means to drive it and to read its states. Coordinates are the window's own.
class Session {
public:
    Session(const SessionOptions& options, SessionReport& report);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The script's whole run (session_script.cpp).
    void run_script();

    // Raised inside the script once the session's length has passed or the program has ended.
    struct Over {};

private:
    friend SessionReport run_session(const SessionOptions& options);

    void start();
    void finish();

    // ---- Input, through XTest ----
    void move_to(QPoint at);
    void click(QPoint at);
    void double_click(QPoint at);
    void wheel(QPoint at, int notches);  // positive: towards the user (the content moves up)
    void key(const std::string& keysym);
    void type(const std::string& text);
    void select_all();
    void close_window();

    // ---- States ----
    QImage shot();
    // Polls `done` until it holds; past `bound` the state counts as missed (with a picture of the window).
    bool wait(const std::string& what, const std::function<bool()>& done,
              std::chrono::milliseconds bound = std::chrono::seconds(60));
    // Raises Over once the session is over.
    void check_over();
    bool time_up() const;
    std::chrono::steady_clock::time_point started() const { return started_; }
    // The program's output lines (trace and Qt messages) and the engine's runs, each joined by blanks; a mark is
    // the count of lines read so far.
    std::size_t trace_mark();
    bool traced_since(std::size_t mark, const std::string& text);
    int traced_count_since(std::size_t mark, const std::string& text);
    std::size_t runs_mark();
    std::optional<std::string> run_since(std::size_t mark, const std::string& text);
    std::string library_value(const std::string& sql) const;
    bool fullscreen();
    // Whether `area` shows pictures: at least `colours` distinct colours (32 levels a channel, every 4 px).
    bool shows_pictures(QRect area, std::size_t colours = 40);
    void count(const std::string& action) { ++report_.actions[action]; }
    void sample(const std::string& label);
    void set_step(const std::string& step);

    // ---- Script steps (session_script.cpp) ----
    bool search(const std::string& query);
    bool more_results(int count, const std::string& query);
    bool scroll_list(QPoint at, QRect pictures, int notches);
    bool play_at(QPoint at, const std::string& what);
    bool watch_and_change(int changes);
    bool autoplay_next();
    bool scroll_watch_page();
    bool cinema();
    bool to_mini_player();
    bool from_mini_player();
    bool navigate(const std::string& page);
    bool open_followed_channel(int row);
    bool more_channel_videos();
    bool menu_action(int row_top, int action);
    bool scroll_to_top(QPoint at, int notches);
    void recover();
    void first_video();
    void round(int number);

    const SessionOptions& options_;
    SessionReport& report_;
    std::unique_ptr<testing::TempDir> scratch_, data_, shots_;
    std::unique_ptr<SessionWorld> world_;
    std::unique_ptr<testing::Xvfb> x_;
    std::unique_ptr<testing::XInput> input_;
    std::unique_ptr<testing::SiteServer> site_;
    std::unique_ptr<testing::TestProgramFolder> folder_;
    std::unique_ptr<testing::BackgroundProgram> program_;
    unsigned long window_ = 0;
    std::chrono::steady_clock::time_point started_;
    fs::path log_, runs_;
    std::vector<std::string> trace_, runs_lines_;
    std::size_t trace_read_ = 0, runs_read_ = 0;  // bytes of each file read so far
    std::string trace_partial_, runs_partial_;
    std::mutex step_lock_;
    std::string step_;  // what the script is doing, for the samples' labels
};

}  // namespace brisquelle::long_session

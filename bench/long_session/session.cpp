/*
 * Launches the program under its own X server and fixtures, drives it by simulated input and
 * judges its progress from its log, the stub engine's run file and screenshots. run_session() sets
 * the order: start, a first sample, then the script on the calling thread beside a sampler thread,
 * then closing and tallying. The script takes a mark, acts, and waits for something new after that
 * mark. Over unwinds it when time is up or the program has gone. The two threads share the step
 * label and the sample list, both guarded by step_lock_.
 */
#include "session.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"
#include "session_world.h"

namespace brisquelle::long_session {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kEngineVersion = "2025.01.15";

// Qt's own messages carry their kind, so that a warning is told from the trace.
constexpr const char* kMessagePattern = "[qt %{type}] %{if-category}%{category}: %{endif}%{message}";

// Output lines that are failures whatever the script did: Qt's warnings and worse, and the program's failures.
bool is_fault(const std::string& line) {
    // The kind must open the line, as the message pattern puts it; debug and info messages are not
    // faults.
    for (const char* kind : {"[qt warning]", "[qt critical]", "[qt fatal]"}) {
        if (line.rfind(kind, 0) == 0) return true;
    }
    for (const char* key : {"] ui.playback-failure", "] ui.player-error", "] player.api.error", "] thumbnail.failed",
                            "] resolve.rejected", "] perf.gl.render-failed", "] perf.gl.target-failed"}) {
        if (line.find(key) != std::string::npos) return true;
    }
    return false;
}

// Appends the complete lines added to `file` since `offset` bytes.
void read_lines(const fs::path& file, std::size_t& offset, std::string& partial, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    // A file not yet created leaves the offset alone, so a later call starts from its first byte.
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(offset));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The offset counts the unfinished tail as well, since those bytes now live in `partial` and
    // must not be read twice.
    offset += chunk.size();
    partial += chunk;
    std::size_t start = 0;
    for (std::size_t end; (end = partial.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(partial.substr(start, end - start));
    }
    // Keeps the tail for the next call: "ab\ncd" yields "ab" and holds "cd", and a following "e\n"
    // completes "cde".
    partial.erase(0, start);
}

// The mask keeps the top five bits of each channel, so 0x12 and 0x17 both count as 0x10 and slight
// shading adds no colours. An empty intersection gives 0.
std::size_t distinct_colours(const QImage& shot, const QRect& area) {
    std::set<QRgb> colours;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 4) {
        for (int x = inside.left(); x <= inside.right(); x += 4) colours.insert(shot.pixel(x, y) & 0xF8F8F8);
    }
    return colours.size();
}

}  // namespace

// Both arguments are held by reference and must outlive the session.
Session::Session(const SessionOptions& options, SessionReport& report) : options_(options), report_(report) {}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the full types.
Session::~Session() = default;

// Builds the surroundings before the program: the display must exist before input can attach to
// it, and the site must have its port before the stub's rules can name it. A failure throws, and
// run_session() turns it into the setup error.
void Session::start() {
    fs::create_directories(options_.out);
    scratch_ = std::make_unique<testing::TempDir>();
    data_ = std::make_unique<testing::TempDir>();
    shots_ = std::make_unique<testing::TempDir>();
    world_ = std::make_unique<SessionWorld>(options_.cache, scratch_->path());

    x_ = std::make_unique<testing::Xvfb>();
    x_->start_window_manager();
    input_ = std::make_unique<testing::XInput>(x_->display());
    if (!input_->ok()) throw std::runtime_error(input_->error());

    // Ten minutes beyond the session cover the setup and the close: a 30-minute session gives the
    // site 40 minutes.
    const auto lifetime = std::chrono::duration_cast<std::chrono::seconds>(options_.length) + 10min;
    site_ = std::make_unique<testing::SiteServer>(world_->site_cases(), lifetime);
    testing::ProgramFolderSetup setup;
    setup.site = site_.get();
    setup.stub_engine = true;
    setup.stub_version = kEngineVersion;
    setup.stub_rules = world_->stub_rules(site_->port(), kEngineVersion);
    folder_ = std::make_unique<testing::TestProgramFolder>(testing::built_program(), setup);
    runs_ = folder_->stub()->runs_file();

    const fs::path& data = data_->path();
    world_->seed_library(data / "roaming" / "Brisquelle" / "library.sqlite");
    fs::create_directories(data / "home");
    fs::create_directories(data / "runtime");
    // The XDG convention wants this folder open to its owner alone; Qt warns otherwise, and a Qt
    // warning would count as a fault.
    fs::permissions(data / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> env = {
        "DISPLAY=" + x_->display(), "HOME=" + (data / "home").string(), "APPDATA=" + (data / "roaming").string(),
        "LOCALAPPDATA=" + (data / "local").string(), "XDG_RUNTIME_DIR=" + (data / "runtime").string(),
        // The trace of what the window and the player do, the script's states.
        "BRISQUELLE_SEARCH_TRACE=1", std::string("QT_MESSAGE_PATTERN=") + kMessagePattern, "QT_QPA_PLATFORM",
        "QT_QUICK_BACKEND", "WAYLAND_DISPLAY", "BRISQUELLE_VIDEO_OUTPUT", "BRISQUELLE_PLAYER_TRACE",
        "BRISQUELLE_PERF_TRACE", "BRISQUELLE_CADENCE_TRACE", "BRISQUELLE_FRAME_CAPTURE"};
    for (std::string& entry : testing::locale_environment("fr_FR.UTF-8")) env.push_back(std::move(entry));
    for (std::string& entry : testing::no_sound_environment(data)) env.push_back(std::move(entry));
    std::vector<std::string> argv = {folder_->executable().string()};
    if (!options_.opengl) argv.push_back("--software");

    log_ = options_.out / "program.log";
    // A reused output folder may hold an earlier log, whose lines would be taken for this run's.
    fs::remove(log_);
    // Set before the launch, so startup time counts in both the sample minutes and the session's
    // length.
    started_ = Clock::now();
    program_ = std::make_unique<testing::BackgroundProgram>(argv, env, log_);
    const auto shown_by = Clock::now() + 60s;
    while (window_ == 0) {
        if (!program_->running()) throw std::runtime_error("the program ended before it showed its window");
        if (Clock::now() > shown_by) throw std::runtime_error("the program showed no 1320 × 780 window");
        const auto windows = input_->windows_of_process(program_->pid());
        if (!windows.empty()) {
            const auto rect = input_->screen_rect(windows.front());
            // The exact size tells the main window from another that the process may show first.
            if (rect && rect->width == 1320 && rect->height == 780) window_ = windows.front();
        }
        std::this_thread::sleep_for(100ms);
    }
    // The header is drawn: the first frames are there.
    if (!wait("the window's first frame", [&] { return distinct_colours(shot(), QRect(0, 0, 1320, 52)) > 2; })) {
        throw std::runtime_error("the window drew nothing");
    }
}

// Runs after the sampler has been joined, so it can use the program and the report without a lock.
void Session::finish() {
    if (program_ && program_->running()) {
        close_window();
        const auto bound = Clock::now() + 60s;
        while (program_->running() && Clock::now() < bound) std::this_thread::sleep_for(100ms);
        report_.exit_code = program_->exit_code();
    }
    program_.reset();
    // Reads the log once more, so that lines written during the close are judged too.
    trace_mark();
    // trace_ holds all the lines since the launch, so one pass here counts each of them once.
    for (const std::string& line : trace_) {
        if (is_fault(line)) report_.faults.push_back(line);
        if (line.rfind("[brisquelle ", 0) != 0 && line.rfind("[qt ", 0) != 0) ++report_.other_lines;
        if (line.find("] player.file-loaded") != std::string::npos) ++report_.videos_loaded;
    }
}

// ---- Input ----

void Session::move_to(QPoint at) {
    // The position is looked up at each move, so the window's own coordinates still hold if the
    // window has moved.
    const auto rect = input_->screen_rect(window_);
    input_->move_pointer(at.x() + (rect ? rect->x : 0), at.y() + (rect ? rect->y : 0));
}

void Session::click(QPoint at) {
    move_to(at);
    input_->click();
}

void Session::double_click(QPoint at) {
    move_to(at);
    input_->double_click();
}

void Session::wheel(QPoint at, int notches) {
    move_to(at);
    // A person turns a wheel a few notches at a time.
    for (int done = 0; done < std::abs(notches); ++done) {
        // The sign flips here: positive notches, towards the user, are passed on as -1. With 7
        // notches the pauses fall after the third and the sixth.
        input_->wheel(notches > 0 ? -1 : 1);
        if (done % 3 == 2) std::this_thread::sleep_for(60ms);
    }
}

void Session::key(const std::string& keysym) {
    if (!input_->key(keysym)) throw std::runtime_error("the keyboard map lacks " + keysym);
}

void Session::type(const std::string& text) {
    // Each character serves as its own keysym name, which holds for letters and digits; the blank
    // needs its name spelled out, and so would punctuation.
    for (const char c : text) key(c == ' ' ? std::string("space") : std::string(1, c));
}

void Session::select_all() {
    input_->key_down("Control_L");
    key("a");
    input_->key_up("Control_L");
}

void Session::close_window() { input_->close_window(window_); }

// ---- States ----

QImage Session::shot() { return testing::screenshot(*x_, window_, *shots_); }

bool Session::time_up() const { return Clock::now() - started_ >= options_.length; }

void Session::check_over() {
    // Tested before the time, so a program that ended is recorded even when the length has passed
    // as well.
    if (!program_->running()) {
        report_.ended_early = true;
        throw Over{};
    }
    if (time_up()) throw Over{};
}

bool Session::wait(const std::string& what, const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    // The state is tested first, so one already reached returns true even if the session is over.
    // A miss is recorded and returns false, leaving the caller to carry on; Over is what stops the
    // script.
    while (!done()) {
        check_over();
        if (Clock::now() > deadline) {
            const double minute = std::chrono::duration<double>(Clock::now() - started_).count() / 60;
            // Numbered before the entry is added, so the first miss gets missed-01.png.
            const std::string name = fmt::format("missed-{:02}.png", report_.missed.size() + 1);
            report_.missed.push_back(fmt::format("minute {:.1f}: {} (window: {})", minute, what,
                                                 (options_.out / name).string()));
            shot().save(QString::fromStdString((options_.out / name).string()));
            return false;
        }
        std::this_thread::sleep_for(200ms);
    }
    return true;
}

std::size_t Session::trace_mark() {
    read_lines(log_, trace_read_, trace_partial_, trace_);
    return trace_.size();
}

// With a mark of 40 and three new lines, indexes 40 to 42 are searched. The mark must be taken
// before the action, or a quick answer would fall ahead of it.
int Session::traced_count_since(std::size_t mark, const std::string& text) {
    trace_mark();
    int found = 0;
    for (std::size_t i = mark; i < trace_.size(); ++i) found += trace_[i].find(text) != std::string::npos;
    return found;
}

bool Session::traced_since(std::size_t mark, const std::string& text) { return traced_count_since(mark, text) > 0; }

// Each line of the run file is a JSON array of strings, joined by blanks so that callers can
// search for a stretch of the command.
std::size_t Session::runs_mark() {
    std::vector<std::string> lines;
    read_lines(runs_, runs_read_, runs_partial_, lines);
    for (const std::string& line : lines) {
        // With exceptions turned off, a malformed line gives a discarded value, which is no array
        // and is skipped.
        const auto run = nlohmann::json::parse(line, nullptr, false);
        if (!run.is_array()) continue;
        std::string joined;
        for (const auto& word : run) joined += (joined.empty() ? "" : " ") + word.get<std::string>();
        runs_lines_.push_back(std::move(joined));
    }
    return runs_lines_.size();
}

std::optional<std::string> Session::run_since(std::size_t mark, const std::string& text) {
    runs_mark();
    for (std::size_t i = mark; i < runs_lines_.size(); ++i) {
        if (runs_lines_[i].find(text) != std::string::npos) return runs_lines_[i];
    }
    return std::nullopt;
}

std::string Session::library_value(const std::string& sql) const {
    return testing::query_text(data_->path() / "roaming" / "Brisquelle" / "library.sqlite", sql);
}

bool Session::fullscreen() { return input_->has_atom(window_, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"); }

bool Session::shows_pictures(QRect area, std::size_t colours) {
    const QImage now = shot();
    return !now.isNull() && distinct_colours(now, area) >= colours;
}

void Session::set_step(const std::string& step) {
    // The script writes the step while the sampler may be copying it for a label.
    const std::lock_guard hold(step_lock_);
    step_ = step;
}

// Called from both threads. The slow reading of /proc happens outside the lock, which covers just
// the label and the append; a process that is gone adds no sample.
void Session::sample(const std::string& label) {
    std::optional<MemorySample> taken = sample_process(program_->pid());
    if (!taken) return;
    taken->minute = std::chrono::duration<double>(Clock::now() - started_).count() / 60;
    {
        const std::lock_guard hold(step_lock_);
        taken->label = label.empty() ? step_ : label;
        report_.samples.push_back(*taken);
    }
}

SessionReport run_session(const SessionOptions& options) {
    SessionReport report;
    std::ifstream("/proc/loadavg") >> report.load_at_start;
    Session session(options, report);
    try {
        session.start();
    } catch (const std::exception& error) {
        report.setup_error = error.what();
        return report;
    } catch (const Session::Over&) {
        report.setup_error = "the program ended at its start";
        return report;
    }
    session.sample("window shown");
    // The sampler keeps its period whatever the script waits on.
    std::mutex lock;
    std::condition_variable stop;
    bool stopping = false;
    std::thread sampler([&] {
        std::unique_lock hold(lock);
        // Each tick is counted from the start and not from the last wake-up, so delays do not add
        // up: 30 minutes at a period of 2 gives ticks at 2, 4 and so on to 30.
        for (auto next = session.started() + options.period; next <= session.started() + options.length;
             next += options.period) {
            // Returns true once stopping is set, which ends the thread at once instead of after a
            // whole period; a timeout returns false and leads to a sample.
            if (stop.wait_until(hold, next, [&] { return stopping; })) return;
            session.sample({});
        }
    });
    try {
        // Over is an ordinary way out of the script, so it is caught and the closing steps still
        // run.
        session.run_script();
    } catch (const Session::Over&) {
    }
    {
        // Setting the flag under the lock keeps the wake-up from falling between the sampler's
        // test of it and its wait.
        const std::lock_guard hold(lock);
        stopping = true;
    }
    stop.notify_all();
    // Must come before the lines below, which read the samples without a lock and release the
    // program that the sampler uses.
    sampler.join();
    // The end of the session, unless the last period's sample was it.
    const double minutes = std::chrono::duration<double>(options.length).count() / 60;
    // For 30 minutes, a last sample at 28 is below 29.95 and "end" is added; one at 30 already
    // serves as the end.
    if (!report.ended_early && report.samples.back().minute < minutes - 0.05) session.sample("end");
    session.finish();
    std::ifstream("/proc/loadavg") >> report.load_at_end;
    return report;
}

}  // namespace brisquelle::long_session

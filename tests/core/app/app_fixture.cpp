/*
 * Reads process state from /proc, walks the Qt Quick item tree, waits on windows and frames, and
 * gives each test its own process, data folders and display. A test calls an enter method first
 * and goes on only when it returns true, then bring_up(), and only then builds its App. The
 * message handler that bring_up() installs fills the list behind qt_warnings(), which TearDown()
 * checks.
 */
#include "app_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace brisquelle::app_test {

std::vector<std::string>& qt_warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

namespace {
void record_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    qt_warnings().push_back(text.toStdString());
}
}  // namespace

std::multiset<std::string> thread_names() {
    std::multiset<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return names;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        // A thread that ended since the listing gives an empty name, which no non-empty prefix
        // matches.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    ::closedir(tasks);
    return names;
}

bool thread_running(const std::string& prefix) {
    for (const std::string& name : thread_names()) {
        // Searching backwards from position 0 can match only at the start. A prefix longer than
        // the kernel's 15 bytes would never match.
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

bool show_window(App& app) {
    app.window()->show();
    return process_until([&] { return app.window()->isExposed(); });
}

bool show_window(App& app, QSize size) {
    app.window()->show();
    app.window()->resize(size);
    return process_until([&] { return app.window()->isExposed() && app.window()->size() == size; });
}

QQuickItem* find_item(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        // Depth first: a child is tested before its own descendants, and those before its next
        // sibling. `root` itself is not tested.
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

namespace {
// Sleeps without running the Qt event loop, so `done` must depend on other threads or the kernel,
// not on a queued event.
bool poll_threads(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + t::kPromptly;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}
}  // namespace

bool thread_started(const std::string& prefix) {
    return poll_threads([&] { return thread_running(prefix); });
}

bool thread_gone(const std::string& prefix) {
    return poll_threads([&] { return !thread_running(prefix); });
}

std::vector<std::string> child_processes() {
    std::vector<std::string> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return children;
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // A command name may itself hold spaces and parentheses, so the last ')' ends it: "42 (a)
        // b) S 7" gives the command "a) b", state S and parent 7. A process that ended meanwhile
        // gives an empty line and is skipped.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        const std::string command = line.substr(line.find('(') + 1, close - line.find('(') - 1);
        // Direct children only. The state is not looked at, so a child that has exited but was not
        // yet waited for still counts.
        if (ppid == ::getpid() && command != "Xvfb" && command != "openbox") children.push_back(command);
    }
    ::closedir(proc);
    return children;
}

QList<QQuickItem*> items_named(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) found.append(child);
        found.append(items_named(child, name));
    }
    return found;
}

FrameCount::FrameCount(QQuickWindow& window) : window_(window) {
    // With `context_` as receiver, the connection ends with this object, so the lambda never runs
    // on a dead `this`.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &context_, [this] { ++frames_; });
}

bool FrameCount::draw_for(int frames, std::chrono::milliseconds held) {
    const int from = frames_;
    const auto since = std::chrono::steady_clock::now();
    return process_until([&] {
        window_.update();
        // Both conditions must hold: from 10 frames with `frames` at 3, it ends at 13 or later,
        // once `held` has also passed.
        return frames_ - from >= frames && std::chrono::steady_clock::now() - since >= held;
    });
}

bool AppFixture::enter(const t::ProgramFolderSetup& setup, std::vector<std::string> env) {
    env.push_back("APPDATA=" + (data_ / "roaming").string());
    env.push_back("LOCALAPPDATA=" + (data_ / "local").string());
    return t::run_in_program_folder(setup, env);
}

bool AppFixture::enter_with_stub(std::vector<t::StubRule> rules) {
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!t::in_program_folder()) setup.stub_rules = std::move(rules);
    return enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"});
}

bool AppFixture::enter_with_results() {
    std::vector<t::StubRule> rules;
    if (!t::in_program_folder()) {
        auto stream = nlohmann::json::parse(t::youtube_data("extraction_combined.json"));
        // An address on this machine keeps playback off the network.
        stream["url"] = "https://127.0.0.1:9/clip.mp4";
        rules = {{.when = "ytsearch", .stdout_bytes = t::youtube_data("search_24.json")},
                 {.when = "bv*", .stdout_bytes = stream.dump()}};
    }
    // The parent stops here, so only the child opens a display.
    if (!enter_with_stub(std::move(rules))) return false;
    bring_up(false);
    return true;
}

void AppFixture::bring_up(bool opengl, t::QuickBackend backend) {
    x_.emplace();
    // Installed before the session exists, so warnings raised while it is built count too.
    qInstallMessageHandler(record_qt_message);
    session_.emplace(*x_, opengl, backend, "app_tests");
}

AppConfig AppFixture::config() {
    AppConfig config;
    // The configuration points at the fixture's clock, so moving `clock_` moves the application's
    // time.
    config.clock = &clock_;
    return config;
}

// Runs after the test body's locals are gone, so warnings from the App's shutdown are included.
void AppFixture::TearDown() {
    std::string joined;
    for (const std::string& warning : qt_warnings()) joined += warning + "\n";
    EXPECT_TRUE(qt_warnings().empty()) << joined;
}

}  // namespace brisquelle::app_test

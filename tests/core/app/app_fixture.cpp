#include "app_fixture.h"

#include <dirent.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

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

bool process_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void process_for(std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::multiset<std::string> thread_names() {
    std::multiset<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return names;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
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
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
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
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        const std::string command = line.substr(line.find('(') + 1, close - line.find('(') - 1);
        if (ppid == ::getpid() && command != "Xvfb" && command != "openbox") children.push_back(command);
    }
    ::closedir(proc);
    return children;
}

std::string query_text(const std::filesystem::path& library, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 3000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            if (const unsigned char* text = sqlite3_column_text(stmt, 0)) out = reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

QImage screenshot(const t::Xvfb& x, const QWindow& window, const t::TempDir& dir) {
    const std::string file = (dir / "shot.png").string();
    const auto shot = t::run_command(
        {"import", "-display", x.display(), "-window", std::to_string(window.winId()), file}, {}, 20s);
    if (shot.exit_code != 0) return {};
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

bool AppFixture::enter(const t::ProgramFolderSetup& setup, std::vector<std::string> env) {
    env.push_back("APPDATA=" + (data_ / "roaming").string());
    env.push_back("LOCALAPPDATA=" + (data_ / "local").string());
    return t::run_in_program_folder(setup, env);
}

void AppFixture::bring_up(bool opengl) {
    // Qt wants a private runtime folder for the user.
    const auto runtime = data_ / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    x_.emplace();
    ::setenv("DISPLAY", x_->display().c_str(), 1);
    for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY"}) ::unsetenv(name);
    prepare_window_rendering(opengl);
    qInstallMessageHandler(record_qt_message);
    qapp_.emplace(argc_, argv_);
    loop_.emplace();
}

AppConfig AppFixture::config() {
    AppConfig config;
    config.clock = &clock_;
    return config;
}

void AppFixture::TearDown() {
    std::string joined;
    for (const std::string& warning : qt_warnings()) joined += warning + "\n";
    EXPECT_TRUE(qt_warnings().empty()) << joined;
}

}  // namespace brisquelle::app_test

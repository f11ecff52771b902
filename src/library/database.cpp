#include "library/database.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "library/schema.h"

namespace brisquelle {
namespace {

Error sqlite_error(sqlite3* db, int code) {
    if (db) return Error{sqlite3_errmsg(db), sqlite3_extended_errcode(db)};
    return Error{sqlite3_errstr(code), code};
}

const char* storage_class_name(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "entier";
    case SQLITE_FLOAT: return "réel";
    case SQLITE_TEXT: return "texte";
    case SQLITE_BLOB: return "blob";
    default: return "NULL";
    }
}

}  // namespace

LibraryConnection::LibraryConnection(LibraryConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

LibraryConnection& LibraryConnection::operator=(LibraryConnection&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

LibraryConnection::~LibraryConnection() {
    if (db_) sqlite3_close_v2(db_);
}

Status LibraryConnection::execute(const char* sql) const {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_error(db_, rc);
    return {};
}

Error LibraryConnection::last_error() const { return sqlite_error(db_, sqlite3_errcode(db_)); }

Result<Statement> Statement::prepare(const LibraryConnection& db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return sqlite_error(db.get(), rc);
    }
    return Statement(db.get(), stmt);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Status Statement::bind_text(int index, std::string_view text) {
    const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) return sqlite_error(db_, rc);
    return {};
}

Status Statement::bind_double(int index, double value) {
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) return sqlite_error(db_, rc);
    return {};
}

Status Statement::bind_int(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) return sqlite_error(db_, rc);
    return {};
}

Result<bool> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return sqlite_error(db_, rc);
}

Status Statement::run() {
    Result<bool> stepped = step();
    if (!stepped) return std::move(stepped).error();
    return {};
}

Status Statement::step_to_row() {
    Result<bool> row = step();
    if (!row) return std::move(row).error();
    if (!*row) return Error{"La bibliothèque n’a renvoyé aucune ligne.", SQLITE_DONE};
    return {};
}

Error Statement::column_type_error(int column) const {
    return Error{fmt::format("Valeur inattendue dans la bibliothèque : colonne {} de type {}", column,
                             storage_class_name(sqlite3_column_type(stmt_, column))),
                 SQLITE_MISMATCH};
}

Result<std::string> Statement::column_text(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return column_type_error(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (!text) return sqlite_error(db_, SQLITE_NOMEM);
    return std::string(text, static_cast<std::size_t>(size));
}

Result<std::int64_t> Statement::column_int(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return column_type_error(column);
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

Result<double> Statement::column_double(int column) const {
    const int type = sqlite3_column_type(stmt_, column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return column_type_error(column);
    return sqlite3_column_double(stmt_, column);
}

Result<Transaction> Transaction::begin(const LibraryConnection& db) {
    Status begun = db.execute("BEGIN DEFERRED");
    if (!begun) return std::move(begun).error();
    return Transaction(&db);
}

Result<Transaction> Transaction::begin_immediate(const LibraryConnection& db) {
    Status begun = db.execute("BEGIN IMMEDIATE");
    if (!begun) return std::move(begun).error();
    return Transaction(&db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Transaction::~Transaction() {
    // A failed statement may already have ended the transaction; ROLLBACK then fails harmlessly.
    if (db_ && !sqlite3_get_autocommit(db_->get())) (void)db_->execute("ROLLBACK");
}

Status Transaction::commit() {
    Status committed = db_->execute("COMMIT");
    if (committed) db_ = nullptr;
    return committed;
}

Result<LibraryConnection> open_library(const std::filesystem::path& path) {
    // Checked before any folder is made: the system calls would stop at the NUL and create a truncated path.
    const std::string& name = path.native();
    if (name.find('\0') != std::string::npos) return Error{"Chemin de bibliothèque invalide", SQLITE_CANTOPEN};
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return Error{ec.message(), ec.value()};
    }

    // The path is a file name, never a URI. Leaving out SQLITE_OPEN_URI is not enough: a build of SQLite may read
    // URIs for every open, and it does so for a name that starts with "file:", which an absolute path never does
    // and a relative one does not once it starts with "./".
    const std::string file_name = path.is_relative() ? "./" + name : name;
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file_name.c_str(), &raw, flags, nullptr);
    LibraryConnection db(raw);  // closes the handle on every failure below, including a failed open
    if (rc != SQLITE_OK) return sqlite_error(raw, rc);
    if (sqlite3_busy_timeout(db.get(), 3000) != SQLITE_OK) return db.last_error();
    if (Status created = create_library_schema(db); !created) return std::move(created).error();
    return db;
}

Result<bool> query_flag(const LibraryConnection& db, std::string_view sql, std::optional<std::string_view> key) {
    Result<Statement> query = Statement::prepare(db, sql);
    if (!query) return std::move(query).error();
    if (key) {
        if (Status bound = query->bind_text(1, *key); !bound) return std::move(bound).error();
    }
    if (Status stepped = query->step_to_row(); !stepped) return std::move(stepped).error();
    Result<std::int64_t> value = query->column_int(0);
    if (!value) return std::move(value).error();
    return *value != 0;
}

}  // namespace brisquelle

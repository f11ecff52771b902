/*
 * Opens the library file and wraps SQLite's C calls so that handles are released by destructors
 * and refusals come back as Error values with a French reason. open_library yields a connection;
 * Statement::prepare and Transaction work on it and hold plain pointers to it or its handle, so it
 * has to outlive them. A statement is prepared, bound, stepped, then read by column, as query_flag
 * does from end to end. Failures of SQLite calls pass through sqlite_error, which reads the
 * connection's latest error and so must run before another call on that connection.
 */
#include "library/database.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "base/trace.h"
#include "library/schema.h"

namespace brisquelle {
namespace {

// Why the library refused, in the user's words, from SQLite's primary result code. Only the program's own SQL
// runs, so the remaining codes mean a library made or changed by something else: SQLite's words then name what
// it did not find.
std::string failure_reason(int code, const char* words) {
    // The low byte of an extended result code is its primary code: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff is 10, SQLITE_IOERR. One case thus covers a whole family of codes.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "bibliothèque occupée par une autre écriture";
    case SQLITE_FULL: return "disque plein";
    case SQLITE_READONLY: return "bibliothèque en lecture seule";
    case SQLITE_IOERR: return "erreur de lecture ou d’écriture du disque";
    case SQLITE_CORRUPT: return "fichier de bibliothèque endommagé";
    case SQLITE_NOTADB: return "fichier endommagé ou d’un autre format";
    case SQLITE_CANTOPEN: return "fichier de bibliothèque inaccessible";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "accès refusé";
    case SQLITE_NOMEM: return "mémoire insuffisante";
    case SQLITE_TOOBIG: return "valeur trop longue";
    case SQLITE_CONSTRAINT: return fmt::format("contrainte de la bibliothèque non respectée ({})", words);
    default: return fmt::format("structure de la bibliothèque inattendue ({})", words);
    }
}

Error sqlite_error(sqlite3* db, int code) {
    // With a connection, its extended code replaces the one passed in. Without one, as when a
    // failed open gives no handle, the passed code is kept and sqlite3_errstr supplies generic
    // words for it.
    if (db) code = sqlite3_extended_errcode(db);
    return Error{failure_reason(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)), code};
}

// What the user can do about a library that does not open; the file itself is never changed by the failure.
const char* open_advice(int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "Elle n’a pas été modifiée : déplacez-la ou renommez-la, puis relancez Brisquelle pour en commencer "
               "une nouvelle.";
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
        return "Vérifiez que vous pouvez modifier ce fichier et écrire dans son dossier, puis relancez Brisquelle.";
    case SQLITE_FULL: return "Libérez de la place sur ce disque, puis relancez Brisquelle.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "Fermez l’autre programme qui l’utilise, ou attendez qu’il ait fini, puis relancez Brisquelle.";
    default: return "Elle n’a pas été modifiée ; relancez Brisquelle, et déplacez-la si l’erreur revient.";
    }
}

// The cause's code is carried over unchanged, so the longer sentence can still be classified by
// code.
Error open_failure(const std::filesystem::path& path, const Error& cause) {
    return Error{fmt::format("La bibliothèque {} ne peut pas être ouverte : {}. {}", path.string(), cause.message,
                             open_advice(cause.code)),
                 cause.code};
}

const char* storage_class_name(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "entier";
    case SQLITE_FLOAT: return "réel";
    case SQLITE_TEXT: return "texte";
    case SQLITE_BLOB: return "blob";
    // SQLITE_NULL is the one storage class left for the default case.
    default: return "NULL";
    }
}

}  // namespace

// Taking the handle and leaving null behind ensures that only one of the two objects closes it.
LibraryConnection::LibraryConnection(LibraryConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

LibraryConnection& LibraryConnection::operator=(LibraryConnection&& other) noexcept {
    if (this != &other) {
        // sqlite3_close_v2 accepts a connection that still has unfinalized statements: SQLite
        // keeps it alive until the last one is finalized, where sqlite3_close would refuse with
        // SQLITE_BUSY.
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

LibraryConnection::~LibraryConnection() {
    if (db_) sqlite3_close_v2(db_);
}

Status LibraryConnection::execute(const char* sql) const {
    // sqlite3_exec stops at the first statement that fails. Those before it in the text keep their
    // effect unless an enclosing transaction is rolled back.
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_error(db_, rc);
    return {};
}

Error LibraryConnection::last_error() const { return sqlite_error(db_, sqlite3_errcode(db_)); }

// SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name; only 1
// counts here.
bool LibraryConnection::read_only() const { return sqlite3_db_readonly(db_, "main") == 1; }

Result<Statement> Statement::prepare(const LibraryConnection& db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so `sql` needs no terminating NUL. The null last argument drops the
    // position of any remaining text: only the first statement is compiled.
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
        // The old statement is released before its pointer is overwritten. Finalizing null does
        // nothing, so a moved-from object can be assigned to or destroyed.
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Status Statement::bind_text(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may
    // disappear before the statement is stepped.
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
    // A row is not an error here: the boolean is dropped and only a failed step is reported.
    Result<bool> stepped = step();
    if (!stepped) return std::move(stepped).error();
    return {};
}

Status Statement::step_to_row() {
    Result<bool> row = step();
    if (!row) return std::move(row).error();
    // SQLITE_DONE is not a failure to SQLite, so this error is built by hand instead of by
    // sqlite_error. On success the statement stays on its row, ready for the column reads.
    if (!*row) return Error{"La bibliothèque n’a renvoyé aucune ligne.", SQLITE_DONE};
    return {};
}

Error Statement::column_type_error(int column) const {
    const char* type = storage_class_name(sqlite3_column_type(stmt_, column));
    // A column computed by the query (COALESCE, EXISTS) has no table: its place in the row names it.
    const char* table = sqlite3_column_table_name(stmt_, column);
    // The origin name is the column's name in its table, not an alias given by the query.
    const char* name = sqlite3_column_origin_name(stmt_, column);
    if (table && name) {
        return Error{fmt::format("Valeur inattendue dans la bibliothèque : {}.{} de type {}", table, name, type),
                     SQLITE_MISMATCH};
    }
    return Error{fmt::format("Valeur inattendue dans la bibliothèque : colonne {} de type {}", column, type),
                 SQLITE_MISMATCH};
}

Result<std::string> Statement::column_text(int column) const {
    // The type is tested before the value is read, because sqlite3_column_text converts other
    // types to text and would hide the mismatch.
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return column_type_error(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The size is asked after the text, so that it counts the UTF-8 bytes just returned. Building
    // the string from it keeps NUL characters stored inside the value.
    const int size = sqlite3_column_bytes(stmt_, column);
    // The value is known to be TEXT, so a null pointer here means that memory ran out, not that
    // the column is NULL.
    if (!text) return sqlite_error(db_, SQLITE_NOMEM);
    return std::string(text, static_cast<std::size_t>(size));
}

Result<std::int64_t> Statement::column_int(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return column_type_error(column);
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

Result<double> Statement::column_double(int column) const {
    const int type = sqlite3_column_type(stmt_, column);
    // Integers are accepted too, since a whole number can be stored as one: a stored 3 is read as
    // 3.0.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return column_type_error(column);
    return sqlite3_column_double(stmt_, column);
}

Result<Transaction> Transaction::begin(const LibraryConnection& db) {
    Status begun = db.execute("BEGIN DEFERRED");
    if (!begun) return std::move(begun).error();
    // The transaction keeps the address of the connection object, not its handle, so that object
    // must be neither moved nor destroyed before the transaction ends.
    return Transaction(&db);
}

Result<Transaction> Transaction::begin_immediate(const LibraryConnection& db) {
    Status begun = db.execute("BEGIN IMMEDIATE");
    if (!begun) return std::move(begun).error();
    return Transaction(&db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

// Does nothing after a successful commit or a move, both of which leave db_ null. SQLite turns
// autocommit off while a transaction is open, so a zero from sqlite3_get_autocommit means there is
// something to roll back.
Transaction::~Transaction() {
    // A failed statement may already have ended the transaction; ROLLBACK then fails harmlessly.
    if (db_ && !sqlite3_get_autocommit(db_->get())) (void)db_->execute("ROLLBACK");
}

Status Transaction::commit() {
    Status committed = db_->execute("COMMIT");
    // db_ is cleared only on success. After a refused COMMIT, such as a busy one, the object can
    // try again, or its destructor rolls back. Once committed it must not be committed again,
    // because db_ is dereferenced without a test.
    if (committed) db_ = nullptr;
    return committed;
}

Result<LibraryConnection> open_library(const std::filesystem::path& path) {
    // Checked before any folder is made: the system calls would stop at the NUL and create a truncated path.
    const std::string& name = path.native();
    if (name.find('\0') != std::string::npos) return Error{"Chemin de bibliothèque invalide", SQLITE_CANTOPEN};
    if (path.has_parent_path()) {
        std::error_code ec;
        // A folder that already exists is not an error, so this also runs on ordinary starts.
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) {
            return Error{fmt::format("Le dossier {} de la bibliothèque ne peut pas être créé : {}. Vérifiez que vous "
                                     "pouvez y écrire, puis relancez Brisquelle.",
                                     path.parent_path().string(), ec.message()),
                         ec.value()};
        }
    }

    // The path is a file name, never a URI. Leaving out SQLITE_OPEN_URI is not enough: a build of SQLite may read
    // URIs for every open, and it does so for a name that starts with "file:", which an absolute path never does
    // and a relative one does not once it starts with "./".
    const std::string file_name = path.is_relative() ? "./" + name : name;
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file_name.c_str(), &raw, flags, nullptr);
    LibraryConnection db(raw);  // closes the handle on every failure below, including a failed open
    // A failed open usually still returns a handle, which carries the error text. It is read here,
    // before `db` closes it on return.
    if (rc != SQLITE_OK) return open_failure(path, sqlite_error(raw, rc));
    // Set before the schema step so that its statements also wait up to 3,000 ms for another
    // program's lock instead of failing at once.
    if (sqlite3_busy_timeout(db.get(), 3000) != SQLITE_OK) return open_failure(path, db.last_error());
    if (Status created = create_library_schema(db); !created) return open_failure(path, created.error());
    return db;
}

bool is_lock_refusal(const Error& error) {
    // Masking also catches the extended forms: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
    // SQLITE_BUSY.
    const int primary = error.code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void trace_unreadable_rows(std::size_t count, const Error& first) {
    trace_line_fmt("library.rows.unreadable count={} first={}", count, first.message);
}

std::string read_only_library_text(const std::filesystem::path& path) {
    return fmt::format("La bibliothèque {} est en lecture seule : vos réglages, favoris, abonnements et votre "
                       "historique ne seront pas enregistrés. Rendez ce fichier modifiable, puis relancez Brisquelle.",
                       path.string());
}

Result<bool> query_flag(const LibraryConnection& db, std::string_view sql, std::optional<std::string_view> key) {
    Result<Statement> query = Statement::prepare(db, sql);
    if (!query) return std::move(query).error();
    // Without a key nothing is bound, and SQLite treats an unbound parameter as NULL.
    if (key) {
        if (Status bound = query->bind_text(1, *key); !bound) return std::move(bound).error();
    }
    // A query without a row is an error, not false; so is a first column that is not an integer,
    // NULL included. EXISTS meets both conditions, as it always gives one row holding 0 or 1.
    if (Status stepped = query->step_to_row(); !stepped) return std::move(stepped).error();
    Result<std::int64_t> value = query->column_int(0);
    if (!value) return std::move(value).error();
    return *value != 0;
}

}  // namespace brisquelle

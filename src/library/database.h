#pragma once
// The library database: RAII forms of an SQLite connection and statement, and the one way to open the library.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace brisquelle {

// One SQLite connection, opened without SQLite's mutex. Owned by the thread that opened it; never shared.
class LibraryConnection {
public:
    LibraryConnection() = default;
    explicit LibraryConnection(sqlite3* db) : db_(db) {}
    LibraryConnection(LibraryConnection&& other) noexcept;
    LibraryConnection& operator=(LibraryConnection&& other) noexcept;
    LibraryConnection(const LibraryConnection&) = delete;
    LibraryConnection& operator=(const LibraryConnection&) = delete;
    ~LibraryConnection();

    sqlite3* get() const { return db_; }
    bool valid() const { return db_ != nullptr; }

    // Runs one or more statements without parameters (fixed SQL of this program only).
    Status execute(const char* sql) const;
    // The connection's last error, as a library error (below).
    Error last_error() const;
    // The file opened for reading only (the system refused to let it be written): every write will fail.
    bool read_only() const;

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement of a connection. Parameters are numbered from 1 and always bound, never spliced in.
class Statement {
public:
    static Result<Statement> prepare(const LibraryConnection& db, std::string_view sql);

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Status bind_text(int index, std::string_view text);
    Status bind_double(int index, double value);
    Status bind_int(int index, std::int64_t value);

    // True while a row is available, false once the statement is done.
    Result<bool> step();
    // Steps a statement that returns no row.
    Status run();
    // Steps a statement that must give one row.
    Status step_to_row();

    // Column reads: NULL or a value of another storage class is an error.
    Result<std::string> column_text(int column) const;
    Result<std::int64_t> column_int(int column) const;
    Result<double> column_double(int column) const;

private:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Error column_type_error(int column) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    static Result<Transaction> begin(const LibraryConnection& db);  // deferred
    // Takes the write lock at once, waiting for it within the busy time-out. A deferred transaction that has
    // read cannot wait for the lock when it starts writing: SQLite refuses at once to avoid a deadlock.
    static Result<Transaction> begin_immediate(const LibraryConnection& db);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    Status commit();

private:
    explicit Transaction(const LibraryConnection* db) : db_(db) {}
    const LibraryConnection* db_ = nullptr;  // null once committed or rolled back
};

// Library errors: the message says, in French, why SQLite refused ("disque plein", "bibliothèque en lecture
// seule", …), lower-case and without a final stop, to follow "… non enregistré : "; the code is SQLite's extended
// result code. A value of another storage class than the program stores is "Valeur inattendue dans la
// bibliothèque : " and its table and column.

// Opens (and creates when missing) the library file named by `path` (an ordinary file name, never read as a
// URI), configures the connection and runs the migrations the file lacks. The only way a library connection is
// made. A failure is one French sentence naming the file, why it does not open and what the user can do; the file
// is left as it was.
Result<LibraryConnection> open_library(const std::filesystem::path& path);

// Whether a library error is another connection's lock (SQLite's busy or locked): the write can be tried again.
bool is_lock_refusal(const Error& error);

// What the window says at start when the library at `path` opened read-only.
std::string read_only_library_text(const std::filesystem::path& path);

// The first column of a query's one row as a truth value (an EXISTS query); `key` is bound to ?1 when given.
Result<bool> query_flag(const LibraryConnection& db, std::string_view sql,
                        std::optional<std::string_view> key = std::nullopt);

// Tells the trace that `count` rows of a read could not be read and were left out, and why the first was not.
void trace_unreadable_rows(std::size_t count, const Error& first);

// Collects rows until the statement ends. A row that `read_row` cannot read (a value that another program
// stored) is left out and the others are kept; a failed step ends the walk with its error.
template <class Row, class ReadRow>
Result<std::vector<Row>> collect_readable_rows(Statement& statement, ReadRow read_row) {
    std::vector<Row> rows;
    std::size_t unreadable = 0;
    std::optional<Error> first;
    for (;;) {
        Result<bool> more = statement.step();
        if (!more) return std::move(more).error();
        if (!*more) break;
        Result<Row> row = read_row(statement);
        if (row) {
            rows.push_back(std::move(row).value());
        } else if (unreadable++ == 0) {
            first = std::move(row).error();
        }
    }
    if (first) trace_unreadable_rows(unreadable, *first);
    return rows;
}

// The file name of the library in the roaming data folder.
inline constexpr const char* kLibraryFileName = "library.sqlite";

}  // namespace brisquelle

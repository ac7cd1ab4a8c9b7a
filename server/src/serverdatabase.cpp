/*
 * Wraps one SQLite connection and its prepared statements so that handles are released by
 * destructors and failures to open, prepare, step or run a script become exceptions. A statement
 * is prepared, bound, stepped, then read column by column. Parameters count from 1 but columns
 * from 0, and column reads are valid only after step has returned true.
 */
#include "serverdatabase.h"

#include <sqlite3.h>
#include <stdexcept>

namespace
{

[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

ServerDatabase::Statement::Statement(sqlite3 *db, std::string_view sql)
    : m_db(db)
{
    // On an error SQLite sets the handle to null, so throwing here leaves nothing to finalize.
    if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        fail(db, "prepare");
    }
}

ServerDatabase::Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

ServerDatabase::Statement &ServerDatabase::Statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, sqlite3_int64(value));
    return *this;
}

ServerDatabase::Statement &ServerDatabase::Statement::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

ServerDatabase::Statement &ServerDatabase::Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so callers may bind
    // temporaries that are gone before the statement runs.
    sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

ServerDatabase::Statement &ServerDatabase::Statement::bind(int index, std::nullptr_t)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

ServerDatabase::Statement &ServerDatabase::Statement::bind(int index, const std::optional<std::int64_t> &value)
{
    return value ? bind(index, *value) : bind(index, nullptr);
}

ServerDatabase::Statement &ServerDatabase::Statement::bind(int index, const std::optional<std::string> &value)
{
    return value ? bind(index, std::string_view(*value)) : bind(index, nullptr);
}

ServerDatabase::Statement &ServerDatabase::Statement::bindBlob(int index, std::string_view bytes)
{
    sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

bool ServerDatabase::Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(m_db, "step");
}

// Steps to the end and discards any rows, as a write takes full effect only when the statement
// completes.
void ServerDatabase::Statement::run()
{
    while (step()) { }
}

void ServerDatabase::Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps old bindings, so they are cleared separately; a parameter not bound
    // again is then NULL and not the previous value.
    sqlite3_clear_bindings(m_stmt);
}

bool ServerDatabase::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t ServerDatabase::Statement::integer(int column) const
{
    return std::int64_t(sqlite3_column_int64(m_stmt, column));
}

std::optional<std::int64_t> ServerDatabase::Statement::optionalInteger(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return integer(column);
}

double ServerDatabase::Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string ServerDatabase::Statement::text(int column) const
{
    // Blob columns are read through here too: the bytes come back unchanged.
    const void *data = sqlite3_column_blob(m_stmt, column);
    // Asked for after the blob pointer, the order SQLite recommends, so the size matches the
    // fetched form. NULL and zero-length values both give a null pointer and so an empty string;
    // optionalText tells them apart.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string(static_cast<const char *>(data), std::size_t(size)) : std::string();
}

std::optional<std::string> ServerDatabase::Statement::optionalText(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return text(column);
}

ServerDatabase::ServerDatabase(const std::string &path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // An empty path opens a private in-memory database that vanishes with the connection.
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails. The message belongs to it, so
        // it is copied before the close.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // SQLite enforces foreign keys per connection, and only when asked, so the ON DELETE rules in
    // the schema depend on this line.
    execScript("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
}

ServerDatabase::~ServerDatabase()
{
    // The v2 close waits for statements that are still open, so one that outlives this object can
    // still be finalized.
    sqlite3_close_v2(m_db);
}

void ServerDatabase::execScript(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied first, because the buffer is SQLite's and must be released with sqlite3_free
        // before the throw.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sql: " + message);
    }
}

// The value belongs to the connection, not to a statement, so read it before another insert runs
// on this object, including one from another thread.
std::int64_t ServerDatabase::lastInsertId() const
{
    return std::int64_t(sqlite3_last_insert_rowid(m_db));
}

int ServerDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

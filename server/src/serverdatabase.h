#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection shared by all worker threads. Callers hold lock() for the whole of one
// operation, so each read-modify-write is atomic; every statement is prepared and bound, never
// assembled from input.
class ServerDatabase
{
public:
    class Statement
    {
    public:
        Statement(sqlite3 *db, std::string_view sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        Statement &bind(int index, std::int64_t value);
        Statement &bind(int index, int value) { return bind(index, std::int64_t(value)); }
        Statement &bind(int index, double value);
        Statement &bind(int index, std::string_view text);
        Statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
        Statement &bind(int index, const std::string &text) { return bind(index, std::string_view(text)); }
        Statement &bind(int index, std::nullptr_t);
        Statement &bind(int index, const std::optional<std::int64_t> &value);
        Statement &bind(int index, const std::optional<std::string> &value);
        Statement &bindBlob(int index, std::string_view bytes);

        // True while a row is available; throws on an SQLite error.
        bool step();
        // Runs a statement that returns no rows.
        void run();
        // Makes the statement ready to be bound and run again.
        void reset();

        [[nodiscard]] bool isNull(int column) const;
        [[nodiscard]] std::int64_t integer(int column) const;
        [[nodiscard]] std::optional<std::int64_t> optionalInteger(int column) const;
        [[nodiscard]] double real(int column) const;
        [[nodiscard]] std::string text(int column) const;
        [[nodiscard]] std::optional<std::string> optionalText(int column) const;

    private:
        sqlite3 *m_db;
        sqlite3_stmt *m_stmt = nullptr;
    };

    explicit ServerDatabase(const std::string &path);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(m_mutex); }
    [[nodiscard]] Statement prepare(std::string_view sql) { return Statement(m_db, sql); }
    // Fixed schema text only (several statements), never input.
    void execScript(const char *sql);
    [[nodiscard]] std::int64_t lastInsertId() const;
    [[nodiscard]] int changes() const;

private:
    sqlite3 *m_db = nullptr;
    std::recursive_mutex m_mutex;
};

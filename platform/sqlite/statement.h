// SQLite for the stores: a connection that closes itself and one prepared
// statement. The SQL text is always the program's own; every value from
// outside goes in through Bind.
//
// Codes are SQLite's. A failed prepare or bind keeps its code and Step
// answers it without stepping, so the caller sees the first fault instead of
// a misuse. Costs one allocation per statement; nothing here includes sqlite3.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace siren {

struct SqliteClose {
    void operator()(sqlite3* db) const;
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteClose>;

class SqlStatement {
public:
    SqlStatement(sqlite3* db, std::string_view sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // SQLite copies the text, so a temporary may be bound.
    SqlStatement& Bind(int index, std::string_view text);
    SqlStatement& Bind(int index, int64_t value);
    // SQLITE_ROW, SQLITE_DONE or the error.
    int Step();
    // Ready to step again, with no values bound.
    void Reset();

    [[nodiscard]] int64_t Int(int column) const;
    // Valid until the next Step or Reset; empty for NULL.
    [[nodiscard]] std::string_view Text(int column) const;

    // The last code; SQLITE_OK, SQLITE_ROW or SQLITE_DONE when nothing failed.
    [[nodiscard]] int code() const { return rc_; }
    [[nodiscard]] bool failed() const;
    // SQLite's words for the failure; empty when nothing failed.
    [[nodiscard]] std::string error() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = 0;
};

}  // namespace siren

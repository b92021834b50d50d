/*
 * Wraps one prepared SQLite statement around a single result code, rc_. The constructor prepares,
 * and Bind and Step do nothing once rc_ holds a failure, so calls can be chained and checked once
 * after Step. Columns are read after a Step that gave SQLITE_ROW.
 */
#include "platform/sqlite/statement.h"

#include <sqlite3.h>

#include <climits>

namespace siren {

void SqliteClose::operator()(sqlite3* db) const {
    // The v2 form waits for statements not yet finalized, so a SqlStatement may outlive the
    // connection's owner.
    sqlite3_close_v2(db);
}

SqlStatement::SqlStatement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sql.size() > size_t(INT_MAX)) {
        rc_ = SQLITE_TOOBIG;
        return;
    }
    rc_ = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt_, nullptr);
    if (rc_ == SQLITE_OK && !stmt_) rc_ = SQLITE_MISUSE;  // the text held no statement
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(stmt_);
}

SqlStatement& SqlStatement::Bind(int index, std::string_view text) {
    if (!failed() && text.size() > size_t(INT_MAX)) rc_ = SQLITE_TOOBIG;
    if (!failed())
        rc_ = sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, int64_t value) {
    if (!failed()) rc_ = sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

int SqlStatement::Step() {
    if (!failed()) rc_ = sqlite3_step(stmt_);
    return rc_;
}

void SqlStatement::Reset() {
    // A failed prepare has no statement, so its code survives a Reset.
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    rc_ = SQLITE_OK;
}

int64_t SqlStatement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string_view SqlStatement::Text(int column) const {
    // Text is fetched before its byte count, because fetching may convert the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(stmt_, column)))
                : std::string_view();
}

bool SqlStatement::failed() const {
    return rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE;
}

std::string SqlStatement::error() const {
    if (!failed()) return {};
    // The connection's message when it is about this failure, not an older one.
    if (db_ && (sqlite3_errcode(db_) & 0xff) == (rc_ & 0xff)) return sqlite3_errmsg(db_);
    // Covers codes set here without SQLite, such as SQLITE_TOOBIG.
    return sqlite3_errstr(rc_);
}

}  // namespace siren

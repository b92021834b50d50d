/*
 * Runs SqlStatement against a private in-memory database and checks its binding, stepping, reset
 * and error reporting. Memory supplies a connection with table t; statements are then prepared on
 * it, given values through chained Bind calls and run by Step. A fault in preparing or binding is
 * kept and comes out at Step, which is why the chains need no checks in between.
 */
#include "platform/sqlite/statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace siren {
namespace {

// Each call opens a separate database, since ":memory:" is private to its connection. The checks
// are EXPECT because ASSERT cannot be used in a function that returns a value.
SqliteDb Memory() {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    SqliteDb db(raw);
    SqlStatement create(raw, "CREATE TABLE t (k TEXT NOT NULL, v INTEGER NOT NULL)");
    EXPECT_EQ(create.Step(), SQLITE_DONE) << create.error();
    return db;
}

TEST(SqlStatement, BoundTextArrivesAsItIsAndResetForgetsTheValues) {
    SqliteDb db = Memory();
    // The length is explicit because the text holds a zero byte: 21 characters before it, the byte
    // itself and 4 after it make 26. Without the length the string would end at the zero.
    const std::string hostile("a'); DROP TABLE t; --\0tail", 26);
    SqlStatement insert(db.get(), "INSERT INTO t (k, v) VALUES (?1, ?2)");
    // 1 << 40 does not fit in 32 bits, so a narrowed integer would show when it is read back.
    EXPECT_EQ(insert.Bind(1, std::string(hostile)).Bind(2, int64_t{1} << 40).Step(), SQLITE_DONE);
    insert.Reset();
    // Nothing is bound after a reset: the NOT NULL column refuses the row.
    EXPECT_EQ(insert.Step(), SQLITE_CONSTRAINT);
    EXPECT_NE(insert.error().find("NOT NULL"), std::string::npos) << insert.error();

    SqlStatement select(db.get(), "SELECT k, v FROM t");
    ASSERT_EQ(select.Step(), SQLITE_ROW) << select.error();
    EXPECT_EQ(select.Text(0), hostile);
    EXPECT_EQ(select.Int(1), int64_t{1} << 40);
    // One row and then the end: the insert after the reset stored nothing.
    EXPECT_EQ(select.Step(), SQLITE_DONE);
    EXPECT_FALSE(select.failed());
    EXPECT_EQ(select.error(), "");
}

TEST(SqlStatement, TheFirstFaultIsWhatStepAnswers) {
    SqliteDb db = Memory();
    struct Case {
        const char* sql;
        int bindIndex;  // 0: no bind
        int code;
        const char* says;
    };
    // In the second case the later bind must not replace the prepare error. The blank text
    // prepares to no statement at all, which surfaces as misuse.
    const Case cases[] = {
        {"SELECT * FROM nope", 0, SQLITE_ERROR, "no such table: nope"},
        {"SELECT * FROM nope", 1, SQLITE_ERROR, "no such table: nope"},
        // The insert would succeed with ?1 bound; the bad bind must stop it.
        {"INSERT INTO t (k, v) VALUES (?1, 0)", 2, SQLITE_RANGE, "column index out of range"},
        {"  ", 0, SQLITE_MISUSE, "bad parameter or other API misuse"},
    };
    for (const Case& c : cases) {
        SqlStatement s(db.get(), c.sql);
        // The valid bind of ?1 comes after the faulty one and must not clear its error.
        if (c.bindIndex) s.Bind(c.bindIndex, "x").Bind(1, "y");
        EXPECT_EQ(s.Step(), c.code) << c.sql;
        EXPECT_TRUE(s.failed()) << c.sql;
        EXPECT_EQ(s.error(), c.says) << c.sql;
    }
    SqlStatement count(db.get(), "SELECT count(*) FROM t");
    ASSERT_EQ(count.Step(), SQLITE_ROW);
    EXPECT_EQ(count.Int(0), 0) << "a refused statement wrote nothing";
}

}  // namespace
}  // namespace siren

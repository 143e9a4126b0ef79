/*
 * Tests the SQLite wrapper against real database files, from opening and limits through queries
 * and bound parameters to the SqlUtil converters. Where an independent answer matters, it comes
 * from the sqlite3 command-line tool or from direct library calls. The wrapper works through a
 * shared static interface, which the fixture installs before a test opens a database. The
 * SQLITE_OPEN_ macros are removed ahead of SQLiteBase.h because the preprocessor would replace
 * names spelled the same in it.
 */
#include <sqlite3.h>
#undef SQLITE_OPEN_READONLY
#undef SQLITE_OPEN_READWRITE
#undef SQLITE_OPEN_CREATE

#include <gtest/gtest.h>

#include "foundation/SQLiteBase.h"

#include <cstdlib>
#include <map>

#include "UtilsTestSupport.h"

using SQLiteWrapper::SQLiteBase;
using SQLiteWrapper::SqliteError;
using SQLiteWrapper::SqlParam;
using Type = SQLiteBase::SQLiteDataTypes;

namespace {

class SQLiteBaseTest : public ::testing::Test {
  protected:
    // The interface is static and stays installed for later tests, so it is created only when none
    // is there yet.
    void SetUp() override {
        if (!SQLiteBase::sqliteInterface) SQLiteBase::sqliteInterface = std::make_shared<SqliteInterface>();
    }
    // Runs SQL through the sqlite3 command-line tool, an implementation independent of ours.
    void Cli(const std::string& db, const std::string& sql) {
        // SQL goes in through a file, so its quotes and semicolons need no shell escaping. A
        // failing ASSERT leaves only this helper; the calling test runs on.
        utils_test::WriteFile(dir / "cli.sql", sql);
        const std::string cmd = "sqlite3 '" + db + "' < '" + (dir / "cli.sql") + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    struct Field {
        SQLiteBase::FieldValue value;
        Type type;
    };
    // Copies each row into a map by column name, so values outlive the reader. If two columns
    // share a name, emplace keeps the first.
    std::vector<std::map<std::string, Field>> Rows(SQLiteBase& db, const std::string& sql) {
        std::vector<std::map<std::string, Field>> rows;
        auto reader = db.ExecuteQuery(sql);
        while (reader->Step()) {
            auto& row = rows.emplace_back();
            reader->ReadRow([&](const std::string& name, const SQLiteBase::FieldValue& v, Type t) {
                row.emplace(name, Field{v, t});
            });
        }
        reader->Dispose();
        return rows;
    }
    utils_test::TempDir dir;
};

}  // namespace

TEST_F(SQLiteBaseTest, OpeningAMissingFileReadOnlyFailsAndReadWriteCreatesIt) {
    const std::string path = dir / "new.db";
    SQLiteBase db;
    try {
        db.OpenDatabase(path, true);
        // FAIL records the failure and returns from the test, so the catch block below cannot hide
        // it.
        FAIL() << "opened a missing file read-only";
    } catch (const SqliteError& e) {
        EXPECT_STREQ(e.what(), ("Error with opening database " + path + "!").c_str());
    }
    // A failed open must leave the object closed and usable, since the same object opens the file
    // next.
    EXPECT_FALSE(db.isOpen());
    db.OpenDatabase(path, false);
    EXPECT_TRUE(db.isOpen());
    EXPECT_TRUE(std::filesystem::exists(path));
    db.CloseDatabase();
    db.CloseDatabase();  // closes once
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SQLiteBaseTest, RecordsTheAttachLimitAtTheFirstOpen) {
    SQLiteBase db(dir / "a.db", false);
    // SQLite cuts the request to its built-in maximum; ask the library itself what that gives.
    sqlite3* raw = nullptr;
    // sqlite3_limit returns the value from before the call, so the limit really applied takes a
    // second call; -1 reads it without changing it.
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 50);
    const int expected = sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, -1);
    sqlite3_close(raw);
    EXPECT_EQ(SQLiteBase::MAX_ATTACH, expected);
    // 7 is the number of SQLITE_LIMIT_ATTACHED. Asking for 50 again is cut to the same maximum,
    // and the second database opened below must leave the static value alone.
    const int32_t now = db.SetLimit(7, 50);
    EXPECT_EQ(now, SQLiteBase::MAX_ATTACH);
    SQLiteBase other(dir / "b.db", false);
    EXPECT_EQ(SQLiteBase::MAX_ATTACH, now);
}

// Both statements fail to compile, so the exception comes from the Execute call itself, before any
// Step. The wrapper's text comes first, with the query in quotes, then SQLite's own message on a
// new line.
TEST_F(SQLiteBaseTest, ErrorTextsCarryTheQueryAndSqlitesMessage) {
    SQLiteBase db(dir / "e.db", false);
    try {
        db.ExecuteQuery("SELEC 1");
        FAIL();
    } catch (const SqliteError& e) {
        const std::string text = e.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check. The double space is part of the expected text.
        EXPECT_EQ(text.rfind("Error with executing  query: \"SELEC 1\"!\n", 0), 0u) << text;
        EXPECT_NE(text.find("syntax error"), std::string::npos) << text;
    }
    try {
        db.ExecuteNonQuery("INSERT INTO nowhere VALUES (1)");
        FAIL();
    } catch (const SqliteError& e) {
        const std::string text = e.what();
        EXPECT_EQ(
            text,
            "Error with executing non-query: \"INSERT INTO nowhere VALUES (1)\"!\nno such table: nowhere");
    }
}

// The type code belongs to the value, not the column: n gives TEXT for the NULL in the first row
// and an integer for the 7 in the second. std::get throws when the variant holds another type, so
// it checks the stored type too.
TEST_F(SQLiteBaseTest, RowsKeepTypesNullsBlobsAnd64BitIntegers) {
    const std::string path = dir / "t.db";
    Cli(path,
        "CREATE TABLE t(i INTEGER, r REAL, s TEXT, b BLOB, n);"
        "INSERT INTO t VALUES (9007199254740993, 2.5, 'text', X'616200FF', NULL);"
        "INSERT INTO t VALUES (-1, 0.0, '', X'', 7);");
    SQLiteBase db(path, true);
    auto rows = Rows(db, "SELECT i, r, s, b, n FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["i"].type, Type::INT);
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double would
    // give 9007199254740992.
    EXPECT_EQ(std::get<int64_t>(rows[0]["i"].value), 9007199254740993LL);
    EXPECT_EQ(rows[0]["r"].type, Type::FLOAT);
    EXPECT_EQ(std::get<double>(rows[0]["r"].value), 2.5);
    EXPECT_EQ(std::get<std::string>(rows[0]["s"].value), "text");
    EXPECT_EQ(rows[0]["b"].type, Type::TEXT);  // a blob arrives as text, cut at its zero byte
    EXPECT_EQ(std::get<std::string>(rows[0]["b"].value), "ab");
    EXPECT_EQ(rows[0]["n"].type, Type::TEXT);  // NULL arrives as empty text
    EXPECT_EQ(std::get<std::string>(rows[0]["n"].value), "");
    EXPECT_EQ(std::get<std::string>(rows[1]["b"].value), "");
    EXPECT_EQ(std::get<int64_t>(rows[1]["n"].value), 7);
}

// The quote and the DROP travel as a bound value and never become part of the SQL, so the table
// survives and the same text finds its row again.
TEST_F(SQLiteBaseTest, BoundParametersCarryOutsideTextUnchanged) {
    SQLiteBase db(dir / "p.db", false);
    db.ExecuteNonQuery("CREATE TABLE u(name TEXT, v INTEGER, d REAL, z)");
    const std::string hostile = "x'); DROP TABLE u; --";
    // 2^40 does not fit 32 bits, so it shows that integers are bound at full width. The monostate
    // entry fills z, the column without a type.
    const std::vector<SqlParam> params = {hostile, int64_t{1} << 40, 1.25, std::monostate{}};
    db.ExecuteNonQuery("INSERT INTO u VALUES (?, ?, ?, ?)", params);
    const std::vector<SqlParam> key = {hostile};
    auto reader = db.ExecuteQuery("SELECT name, v, d, z FROM u WHERE name = ?", key);
    ASSERT_TRUE(reader->Step());
    std::vector<std::string> seen;
    reader->ReadRow([&](const std::string& n, const SQLiteBase::FieldValue& v, Type) {
        if (n == "name") {
            EXPECT_EQ(std::get<std::string>(v), hostile);
        }
        if (n == "v") {
            EXPECT_EQ(std::get<int64_t>(v), int64_t{1} << 40);
        }
        seen.push_back(n);
    });
    // Columns are handed over in SELECT order, and the one bound from monostate is delivered too,
    // not skipped.
    EXPECT_EQ(seen, (std::vector<std::string>{"name", "v", "d", "z"}));
    EXPECT_FALSE(reader->Step());
    // Table and column names cannot be bound as parameters, so they need a check of their own. A
    // space, a semicolon or a leading digit is refused.
    EXPECT_TRUE(SqlUtil::IsSafeIdentifier("ver_data2"));
    EXPECT_FALSE(SqlUtil::IsSafeIdentifier("t; DROP"));
    EXPECT_FALSE(SqlUtil::IsSafeIdentifier("1abc"));
}

TEST_F(SQLiteBaseTest, ConvertersFollowTheTypeCode) {
    // A type code the converter does not take gives 0; 3.5 is not rounded or cut to 3.
    EXPECT_EQ(SqlUtil::SafeGetInt(3.5, Type::FLOAT), 0);
    EXPECT_EQ(SqlUtil::SafeGetInt(std::string("42"), Type::TEXT), 42);
    EXPECT_EQ(SqlUtil::SafeGetInt(int64_t{7}, Type::INT), 7);
    EXPECT_EQ(SqlUtil::SafeGetLong(int64_t{1} << 40, Type::INT), int64_t{1} << 40);
    // Integers are cut to their low bits: 0x1FF keeps 0xFF, and 0x18000 below keeps 0x8000, which
    // is -32768 as a signed short. Text is treated differently: "300" does not fit a byte and
    // gives 0, not its low bits.
    EXPECT_EQ(SqlUtil::SafeGetByte(int64_t{0x1FF}, Type::INT), 0xFF);
    EXPECT_EQ(SqlUtil::SafeGetByte(std::string("300"), Type::TEXT), 0);
    EXPECT_EQ(SqlUtil::SafeGetShort(int64_t{0x18000}, Type::INT), static_cast<int16_t>(0x8000));
    EXPECT_EQ(SqlUtil::SafeGetUint(int64_t{-1}, Type::INT), 0xFFFFFFFFu);
    EXPECT_EQ(SqlUtil::SafeGetDouble(2.75, Type::FLOAT), 2.75);
    EXPECT_FLOAT_EQ(SqlUtil::SafeGetFloat(std::string("1.5"), Type::TEXT), 1.5f);
    EXPECT_EQ(SqlUtil::SafeGetStr(int64_t{5}, Type::INT), "5");
    EXPECT_EQ(SqlUtil::SafeGetIntArr(std::string(""), Type::TEXT), std::vector<int32_t>{});
    // Empty and unreadable pieces become 0 instead of being dropped, so later entries keep their
    // positions.
    EXPECT_EQ(SqlUtil::SafeGetIntArr(std::string("1||x"), Type::TEXT), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(SqlUtil::SafeGetDoubleArr(std::string("0.5|2"), Type::TEXT), (std::vector<double>{0.5, 2}));
    // Empty text differs by element type: a string list gets one empty entry, while the integer
    // list above is empty.
    EXPECT_EQ(SqlUtil::SafeGetStrArr(std::string(""), Type::TEXT), std::vector<std::string>{""});
    EXPECT_EQ(SqlUtil::SafeGetStrArr(std::string("a||b"), Type::TEXT),
              (std::vector<std::string>{"a", "", "b"}));
}

/*
 * Tests the merge of downloaded SQLite tables into a target database, along with the connection
 * manager it relies on. Databases are built and read back with the sqlite3 command-line tool, so
 * the merge code does not vouch for itself. The fixture points the data root at a temporary
 * folder, and a merge test opens the target through DBManager, hands it to ResUpdateDbMerge as db,
 * calls UpdateDb and closes the connection before looking at the file. The small helpers for
 * hashing, ordering, copying and header reading are tested directly.
 */
#include "startup/ResUpdateDbMerge.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ZipTestSupport.h"
#include "assets/DBManager.h"
#include "foundation/FileUtilNew.h"

using namespace zip_test;
using Zentho::Sys::DBManager;
using Zentho::Sys::ResUpdateDbMerge;
using Zentho::util::FileUtilNew;

namespace {

// Runs the sqlite3 command-line tool on `db` and returns its output.
std::string Sqlite(const std::string& db, const std::string& sql) {
    std::string out;
    // The SQL sits inside double quotes for the shell, so a double quote in it must arrive here as
    // a backslash and a quote. Error output is merged in, which makes a failed statement show up
    // in the comparison.
    const std::string cmd = "sqlite3 -batch '" + db + "' \"" + sql + "\" 2>&1";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

class MergeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileUtilNew::ResetForTests();
        FileUtilNew::SetDataRootOverride(root.path().string());
    }
    void TearDown() override {
        // Connections are closed here, before the members go and the temporary folder with the
        // databases is removed.
        DBManager::Dispose();
        FileUtilNew::ResetForTests();
    }
    LogCapture logs;
    TempDir root;
};

}  // namespace

TEST_F(MergeTest, ManagerKeepsOneConnectionPerPathAndMode) {
    const std::string a = root / "a.db", b = root / "b.db";
    Sqlite(a, "create table t(x);");
    auto& mgr = DBManager::Instance();
    auto ro = mgr.GetReadOnlyDB(a);
    auto rw = mgr.GetReadWriteOnlyDB(a);
    EXPECT_NE(ro, rw);
    EXPECT_EQ(ro, mgr.GetDB(a, true));
    EXPECT_EQ(rw, mgr.GetDB(a, false));
    auto other = mgr.GetReadWriteOnlyDB(b);
    // By path: the read-write connection goes first, then the read-only one.
    mgr.CloseDB(a);
    EXPECT_FALSE(rw->isOpen());
    EXPECT_TRUE(ro->isOpen());
    mgr.CloseDB(a);
    EXPECT_FALSE(ro->isOpen());
    EXPECT_TRUE(other->isOpen());
    // ro still holds the closed connection, so a new one cannot turn up at the same address and
    // look equal by chance.
    EXPECT_NE(mgr.GetReadOnlyDB(a), ro);  // forgotten, so opened anew
    // By connection: forgotten and closed.
    mgr.CloseDB(other);
    EXPECT_FALSE(other->isOpen());
    EXPECT_NE(mgr.GetReadWriteOnlyDB(b), other);
    auto kept = mgr.GetReadOnlyDB(b);
    DBManager::Dispose();
    EXPECT_FALSE(kept->isOpen());
}

TEST_F(MergeTest, HashAndOrderingHelpers) {
    // Each unit is added to 31 times the hash so far: 97 * 31 + 98 = 3105, then 3105 * 31 + 99 =
    // 96354.
    EXPECT_EQ(ResUpdateDbMerge::calcStringHash("abc"), 96354u);
    EXPECT_EQ(ResUpdateDbMerge::calcStringHash(""), 0u);
    // UTF-16 code units: U+4E2D is one unit, U+1F600 two.
    EXPECT_EQ(ResUpdateDbMerge::calcStringHash("中"), 0x4E2Du);
    EXPECT_EQ(ResUpdateDbMerge::calcStringHash("😀"), 0xD83Du * 31u + 0xDE00u);
    // The first hash has its top bit set. A comparison through a signed difference would see -2
    // and put big before small, so the order must be unsigned.
    ResUpdateDbMerge::DbUpdateItem big{0xFFFFFFFFu, "a", 0, ""}, small{1, "b", 0, ""};
    EXPECT_EQ(ResUpdateDbMerge::compDbUpdateItem(big, small), 1);
    EXPECT_EQ(ResUpdateDbMerge::compDbUpdateItem(small, big), -1);
    EXPECT_EQ(ResUpdateDbMerge::compDbUpdateItem(small, small), 0);
}

TEST_F(MergeTest, CopyTableStopsAtAShortRead) {
    // With a 3-byte buffer the 7 bytes need reads of 3, 3 and 1, so the last one must be cut to
    // what is left and the "h" must stay unread. The 4-byte source runs dry, which answers false
    // but keeps what was already written.
    std::vector<uint8_t> buff(3);
    std::istringstream full("abcdefgh");
    std::ostringstream out;
    EXPECT_TRUE(ResUpdateDbMerge::copyTable(full, out, buff, 7));
    EXPECT_EQ(out.str(), "abcdefg");
    std::istringstream shortSrc("abcd");
    std::ostringstream out2;
    EXPECT_FALSE(ResUpdateDbMerge::copyTable(shortSrc, out2, buff, 7));
    EXPECT_EQ(out2.str(), "abcd");
}

TEST_F(MergeTest, HeaderReaderIsBoundsChecked) {
    struct Case {
        const char* what;
        // A well-formed file is 4 signature bytes, 2 zero bytes, the length as a little-endian
        // 32-bit number, 4 zero bytes, the name with its ending zero, and then the data.
        std::string pyBytes;  // python expression of the file's bytes
        std::optional<std::string> name;
    } cases[] = {
        {"well formed",
         "b'\\x9f\\xda\\x01\\x00' + b'\\0\\0' + struct.pack('<I', 40) + b'\\0'*4 + b'hero\\0' + b'x'*40",
         "hero"},
        {"wrong signature",
         "b'\\x9f\\xda\\x02\\x00' + b'\\0\\0' + struct.pack('<I', 40) + b'\\0'*4 + b'hero\\0' + b'x'*40",
         std::nullopt},
        {"len beyond the file",
         "b'\\x9f\\xda\\x01\\x00' + b'\\0\\0' + struct.pack('<I', 4000) + b'\\0'*4 + b'hero\\0'",
         std::nullopt},
        {"no end within len",
         "b'\\x9f\\xda\\x01\\x00' + b'\\0\\0' + struct.pack('<I', 8) + b'\\0'*4 + b'heroes\\0' + b'x'*9",
         std::nullopt},
        {"len below 4", "b'\\x9f\\xda\\x01\\x00' + b'\\0\\0' + struct.pack('<I', 2) + b'\\0'*4 + b'a\\0'",
         std::nullopt},
        {"short header", "b'\\x9f\\xda\\x01'", std::nullopt},
    };
    for (const auto& c : cases) {
        auto data = std::make_shared<Zentho::Sys::VerData>();
        data->id = "tbl";
        // The file must lie where VerData derives its path from the id, since readItem gets only
        // the record and finds the file itself.
        const std::string rel = data->GetFileName(false);
        Python(root.path().string(),
               "import struct, sys, os\nos.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)\n"
               "open(sys.argv[1], 'wb').write(" +
                   c.pyBytes + ")\n",
               {root / rel});
        Zentho::util::ByteArray bt(false);
        std::vector<ResUpdateDbMerge::DbUpdateItem> items;
        ResUpdateDbMerge merge;
        // A refused header must also leave items empty, so a caller never sees a half-read entry.
        EXPECT_EQ(merge.readItem(bt, items, *data), c.name.has_value()) << c.what;
        if (c.name) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].dbname, *c.name);
            EXPECT_EQ(items[0].hash, ResUpdateDbMerge::calcStringHash(*c.name));
            EXPECT_EQ(items[0].len, 40u);
            EXPECT_EQ(items[0].fn, root / rel);
        } else {
            EXPECT_TRUE(items.empty()) << c.what;
        }
    }
}

TEST_F(MergeTest, MergesTwoTablesIntoTheTarget) {
    const std::string src = root / "down/src.db", target = root / "target.db";
    std::filesystem::create_directories(root / "down");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. A copy that passed through
    // floating point would come back ending in 992.
    Sqlite(src,
           "create table hero(id integer, name text); insert into hero values(1,'a'),(2,'b');"
           "create table item(id integer primary key, big integer); insert into item values(7, "
           "9007199254740993);");
    // The target's hero has another column and a stale row, so the result shows whether the table
    // is replaced rather than added to. The keep table is in no source and must survive.
    Sqlite(target,
           "create table hero(old); insert into hero values('stale'); create table keep(k); insert into keep "
           "values(1);");
    ResUpdateDbMerge merge;
    merge.db = DBManager::Instance().GetReadWriteOnlyDB(target);
    EXPECT_TRUE(merge.UpdateDb(src));
    EXPECT_EQ(merge.updateDbCnt, 2);
    DBManager::Instance().CloseDB(merge.db);
    EXPECT_EQ(Sqlite(target, "select * from hero; select * from item; select * from keep;"),
              "1|a\n2|b\n7|9007199254740993\n1\n");
}

TEST_F(MergeTest, RefusesHostileNamesAndSourcesOutsideTheDataRoot) {
    TempDir outside;
    const std::string src = root / "src.db", target = root / "target.db", far = outside / "far.db";
    // Once the shell has taken the backslashes, the first table's name is x"; drop table keep; --
    // with a real quote in it. Pasted into SQL without doubling that quote, it would end the name
    // and drop keep.
    Sqlite(src,
           "create table \\\"x\\\"\\\"; drop table keep; --\\\"(a); create table good(a); insert into good "
           "values(5);");
    Sqlite(far, "create table good(a);");
    Sqlite(target, "create table keep(k); insert into keep values(1);");
    ResUpdateDbMerge merge;
    merge.db = DBManager::Instance().GetReadWriteOnlyDB(target);
    // One refused table makes the whole answer false, yet the good table beside it is still
    // merged, as the 5 in the output below shows.
    EXPECT_FALSE(merge.UpdateDb(src));
    EXPECT_FALSE(merge.UpdateDb(far));
    // Starts with the data root's own path but leaves it through "..", so comparing the text of
    // the prefix would let it pass. The two temporary folders are taken to share a parent.
    EXPECT_FALSE(merge.UpdateDb(
        (root.path() / ".." / std::filesystem::path(outside / "far.db").parent_path().filename() / "far.db")
            .string()));
    DBManager::Instance().CloseDB(merge.db);
    EXPECT_EQ(Sqlite(target, "select * from keep; select * from good;"), "1\n5\n");
    EXPECT_EQ(logs.Count("refused table"), 1u);
}

TEST_F(MergeTest, OnlyOneCreateTableOfThatTableIsAccepted) {
    // The accepted rows vary case, quoting and table options, and one holds a semicolon inside a
    // string, which ends nothing. The refused rows bring a second statement, another or a
    // schema-qualified name, AS SELECT, a comment, an open bracket, or no CREATE TABLE at all.
    struct Case {
        const char* sql;
        bool ok;
    } cases[] = {
        {"CREATE TABLE hero(id integer, name text)", true},
        {"create table \"hero\" (id, note text default 'a;b')", true},
        {"CREATE TABLE IF NOT EXISTS [hero](id) WITHOUT ROWID", true},
        {"CREATE TABLE hero(id); DROP TABLE keep", false},
        {"CREATE TABLE other(id)", false},
        {"CREATE TABLE main.hero(id)", false},
        {"CREATE TABLE hero AS SELECT * FROM keep", false},
        {"CREATE TABLE hero(id) -- tail", false},
        {"CREATE TABLE hero(id /* c */)", false},
        {"CREATE TABLE hero(id", false},
        {"DROP TABLE hero", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ResUpdateDbMerge::IsCreateTableOf(c.sql, "hero"), c.ok) << c.sql;
}

TEST_F(MergeTest, ReopensTheTargetAtTheAttachLimit) {
    const std::string src = root / "many.db", target = root / "target.db";
    Sqlite(target, "select 1;");
    ResUpdateDbMerge merge;
    merge.db = DBManager::Instance().GetReadWriteOnlyDB(target);
    const int limit = SQLiteWrapper::SQLiteBase::MAX_ATTACH;
    ASSERT_GT(limit, 0);
    std::string sql;
    // Makes one table more than the limit: with a limit of 10 that is t0 to t10, eleven tables.
    // The last one no longer fits on the first connection.
    for (int i = 0; i <= limit; ++i)
        sql += "create table t" + std::to_string(i) + "(a); insert into t" + std::to_string(i) + " values(" +
               std::to_string(i) + ");";
    Sqlite(src, sql);
    EXPECT_TRUE(merge.UpdateDb(src));
    EXPECT_EQ(merge.updateDbCnt, 1);
    // The merge went on in data.tmp, so merge.db is no longer the connection set above. The new
    // file holds just the last table, and the count of 1 covers only that one.
    EXPECT_EQ(merge.db->dbPath(), root / "data.tmp");
    DBManager::Instance().CloseDB(merge.db);
    EXPECT_EQ(Sqlite(root / "data.tmp", "select name from sqlite_master;"),
              "t" + std::to_string(limit) + "\n");
}

TEST_F(MergeTest, SkippedAndMissingFilesAnswerTrue) {
    ResUpdateDbMerge merge;
    // The reserved name is passed over silently: the single log line counted below belongs to
    // none.db.
    EXPECT_TRUE(merge.UpdateDb(ResUpdateDbMerge::dbhash()));
    EXPECT_TRUE(merge.UpdateDb(root / "none.db"));
    EXPECT_EQ(logs.Count("文件路径不存在或者容量为0："), 1u);
    // The skipped name is the MD5 of "data/data.db" (python's hashlib).
    EXPECT_EQ(ResUpdateDbMerge::dbhash(),
              Python(root.path().string(),
                     "import hashlib\nprint(hashlib.md5(b'data/data.db').hexdigest(), end='')\n", {}));
}

// Links above the data root are the user's choice: a root reached through one still merges (SQLite opens and
// attaches with SQLITE_OPEN_NOFOLLOW, so it is handed names with those links resolved).
TEST_F(MergeTest, MergesUnderADataRootReachedThroughALink) {
    TempDir above;
    std::filesystem::create_directories(above / "real/down");
    std::filesystem::create_directory_symlink(above / "real", above / "linked");
    const std::filesystem::path linked = std::filesystem::path(above / "linked");
    FileUtilNew::ResetForTests();
    FileUtilNew::SetDataRootOverride(linked.string());
    // Both paths keep the link in them on purpose; resolving it is left to the code under test.
    const std::string src = (linked / "down/src.db").string(), target = (linked / "target.db").string();
    Sqlite(src, "create table hero(id integer); insert into hero values(5);");
    Sqlite(target, "create table keep(k);");
    ResUpdateDbMerge merge;
    merge.db = DBManager::Instance().GetReadWriteOnlyDB(target);
    EXPECT_TRUE(merge.UpdateDb(src));
    DBManager::Instance().CloseDB(merge.db);
    EXPECT_EQ(Sqlite(target, "select * from hero;"), "5\n");
}

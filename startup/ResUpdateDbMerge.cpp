/*
 * Merges the tables of a source SQLite file into the target database db, and reads and copies
 * table files that carry a binary header. UpdateDb checks the source path, lists its tables, and
 * replaces each one IsCreateTableOf accepts through an attached copy of the source. db and
 * updateDbCnt live on between calls, the count numbering the attachments made on db. Separately,
 * readItem turns a file into a DbUpdateItem using readTableString and calcStringHash,
 * compDbUpdateItem orders items by hash, and copyTable moves a set number of bytes between
 * streams.
 */
#include "startup/ResUpdateDbMerge.h"

#include <algorithm>
#include <cctype>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>

#include "assets/DBManager.h"
#include "engine/platform/SafeFile.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "foundation/Utf16Text.h"

namespace fs = std::filesystem;
using SQLiteWrapper::SQLiteBase;
using Zentho::util::LoggerHelper;

namespace Zentho::Sys {
namespace {

// Both paths are resolved through links and ".." first, then compared part by part and not as
// text. With the root /a/b, /a/b/c.db passes, /a/bc/c.db differs at the second part and fails, and
// the root itself fails because nothing is left after it.
bool UnderDataRoot(const std::string& path) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(Zentho::util::FileUtilNew::GetPersisitPath(), ec);
    if (ec || root.empty()) return false;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end() && q != p.end();
}

// Quotes inside the name are not doubled, so callers must pass names that contain none; UpdateDb
// tests IsSafeIdentifier first.
std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads b for the full length of
    // a.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads one word (letters, digits, "_") at `at`.
std::string_view Word(std::string_view s, size_t& at) {
    // When no word starts here, the result is empty and `at` does not move, so a keyword or table
    // name comparison simply fails.
    const size_t start = at;
    while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_')) ++at;
    return s.substr(start, at - start);
}

void SkipSpace(std::string_view s, size_t& at) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
}

}  // namespace

const std::string& ResUpdateDbMerge::dbhash() {
    // The argument is the literal path text, not a file's content. UpdateDb returns true at once
    // for a name equal to this sum.
    static const std::string hash = Zentho::util::CommonUtil::Md5Sum(std::string_view("data/data.db"));
    return hash;
}

// UpdateDb runs the source's stored SQL verbatim, so this accepts a single CREATE TABLE for
// exactly the table it drops and refills. A TEMP table, a schema prefix such as main.t, and CREATE
// TABLE ... AS SELECT without a column list are all refused.
bool ResUpdateDbMerge::IsCreateTableOf(std::string_view sql, std::string_view name) {
    size_t at = 0;
    // Moves `at` only when the word matches, so a failed keyword can be read again as something
    // else.
    auto keyword = [&](std::string_view kw) {
        SkipSpace(sql, at);
        size_t probe = at;
        if (!EqualNoCase(Word(sql, probe), kw)) return false;
        at = probe;
        return true;
    };
    if (!keyword("CREATE") || !keyword("TABLE")) return false;
    const size_t beforeIf = at;
    // A partial match is rewound: in "CREATE TABLE if (x)" IF matches but NOT does not, and "if"
    // is then read as the table's name.
    if (!(keyword("IF") && keyword("NOT") && keyword("EXISTS"))) at = beforeIf;
    SkipSpace(sql, at);
    if (at >= sql.size()) return false;
    std::string_view table;
    const char open = sql[at];
    const char close = open == '[' ? ']' : open;
    if (open == '"' || open == '`' || open == '[' || open == '\'') {
        const size_t end = sql.find(close, at + 1);
        if (end == std::string_view::npos) return false;
        table = sql.substr(at + 1, end - at - 1);
        at = end + 1;
    } else {
        table = Word(sql, at);
    }
    if (!EqualNoCase(table, name)) return false;
    SkipSpace(sql, at);
    if (at >= sql.size() || sql[at] != '(') return false;
    // The column list: quoted texts are passed over; outside them no comment and no second statement, and
    // after the list only words such as WITHOUT ROWID.
    int depth = 0;
    // The scan starts on the opening bracket, so depth is 1 after the first step. For "(a INT
    // CHECK(a>0))" it runs 1, 2, 1, 0 and stops just past the last bracket. A semicolon inside
    // quotes is skipped with the quoted text.
    for (; at < sql.size(); ++at) {
        const char c = sql[at];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char end = c == '[' ? ']' : c;
            const size_t stop = sql.find(end, at + 1);
            if (stop == std::string_view::npos) return false;
            at = stop;  // a doubled quote reopens at the next step, as SQL escapes it
            continue;
        }
        if (c == ';' || (c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') ||
            (c == '/' && at + 1 < sql.size() && sql[at + 1] == '*'))
            return false;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            ++at;
            break;
        }
    }
    // A nonzero depth means the text ended inside the column list.
    if (depth != 0) return false;
    for (; at < sql.size(); ++at) {
        const char c = sql[at];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ',' ||
              std::isspace(static_cast<unsigned char>(c))))
            return false;
    }
    return true;
}

bool ResUpdateDbMerge::UpdateDb(const std::string& fn) {
    if (fn == dbhash()) return true;
    std::error_code ec;
    // A missing or empty source is logged but counts as success, since there is nothing to merge.
    if (!fs::is_regular_file(fn, ec) || fs::file_size(fn, ec) == 0) {
        LoggerHelper::Error("文件路径不存在或者容量为0：" + fn, false);
        return true;
    }
    if (!UnderDataRoot(fn)) {
        LoggerHelper::Error("update db table error2:" + fn + " is not under the data root", false);
        return false;
    }
    if (!db) {
        LoggerHelper::Error("update db table error2:no target database", false);
        return false;
    }
    // The attached copy is opened by SQLite under the target's no-link rule: hand it the checked name.
    std::string why;
    // The suffixes are those of the side files SQLite keeps next to a database: its rollback
    // journal, write-ahead log and shared memory.
    const auto attachName = Engine::SafeFile::PathForOwnOpen(fn, {"-journal", "-wal", "-shm"}, &why);
    if (!attachName) {
        LoggerHelper::Error("update db table error2:" + why, false);
        return false;
    }
    bool result = true;
    std::shared_ptr<SQLiteBase> src;
    try {
        src = DBManager::Instance().GetReadWriteOnlyDB(fn);
        struct Row {
            std::string name, sql;
        };
        // All rows are gathered and the reader released before the first table is copied, so the
        // listing statement is no longer open on the source while db attaches and reads the same
        // file.
        std::vector<Row> rows;
        auto reader = src->ExecuteQuery("SELECT name,sql FROM sqlite_master WHERE type='table';");
        while (reader->Step()) {
            Row row;
            reader->ReadRow(
                [&](const std::string& col, const SQLiteBase::FieldValue& v, SQLiteBase::SQLiteDataTypes) {
                    // A NULL sql leaves row.sql empty, and IsCreateTableOf then refuses the row
                    // because it finds no CREATE.
                    const auto* text = std::get_if<std::string>(&v);
                    if (col == "name" && text) row.name = *text;
                    if (col == "sql" && text) row.sql = *text;
                });
            rows.push_back(std::move(row));
        }
        reader.reset();
        try {
            Zentho::util::RefusalLog refused("update db tables");
            for (const Row& row : rows) {
                if (row.name.empty()) continue;
                if (!SqlUtil::IsSafeIdentifier(row.name) || row.name.rfind("sqlite_", 0) == 0 ||
                    !IsCreateTableOf(row.sql, row.name)) {
                    if (refused.Note())
                        LoggerHelper::Error("update db table" + fn + ", error:refused table " +
                                                Zentho::util::QuoteOutside(row.name),
                                            false);
                    // A refused table makes the whole call return false, but the remaining tables
                    // are still merged.
                    result = false;
                    continue;
                }
                // The source is attached once per table under a new alias: db1, db2 and so on. The
                // count runs on from earlier calls because their attachments are still open on db,
                // and a repeated alias would make the attach fail.
                ++updateDbCnt;
                const std::string alias = "db" + std::to_string(updateDbCnt);
                // "main." throughout: an unqualified drop of a table the target lacks would find it in a
                // database attached for an earlier table (the source file itself) and drop it there.
                db->ExecuteNonQuery("drop table if exists main." + Quoted(row.name));
                // The preceding drop matters here: without it an existing table would make a plain
                // CREATE fail, or survive an IF NOT EXISTS with its old columns.
                db->ExecuteNonQuery(row.sql);
                const SQLiteWrapper::SqlParam path[] = {*attachName};
                db->ExecuteNonQuery("attach database ? as " + alias, path);
                // SELECT * fills columns by position, which fits because the table was just
                // created from the source's own statement.
                db->ExecuteNonQuery("insert into  main." + Quoted(row.name) + "   SELECT * FROM " + alias +
                                    "." + Quoted(row.name) + ";");
                if (updateDbCnt >= SQLiteBase::MAX_ATTACH) {
                    // Reopening drops the attachments.
                    DBManager::Instance().CloseDB(db);
                    db = DBManager::Instance().GetReadWriteOnlyDB(
                        Zentho::util::FileUtilNew::GetPersisitPath() + "/data.tmp");
                    // These settings belong to a connection and not to the file, so the reopened
                    // one needs them again.
                    for (const char* pragma : {"PRAGMA synchronous=OFF", "PRAGMA count_changes=OFF",
                                               "PRAGMA journal_mode=MEMORY", "PRAGMA temp_store=MEMORY"})
                        db->ExecuteNonQuery(pragma);
                    updateDbCnt = 0;
                }
            }
            if (const std::string s = refused.Summary(); !s.empty()) LoggerHelper::Error(s, false);
        } catch (const std::exception& ex) {
            // An exception ends the loop: tables not yet reached are skipped, and nothing here
            // rolls back those already merged.
            LoggerHelper::Error("update db table" + fn + ", error:" + ex.what(), false);
            result = false;
        }
    } catch (const std::exception& ex) {
        LoggerHelper::Error(std::string("update db table error2:") + ex.what(), false);
        result = false;
    }
    // Reached on success and after either catch; src is null only when opening the source failed.
    if (src) DBManager::Instance().CloseDB(src);
    return result;
}

bool ResUpdateDbMerge::readItem(Zentho::util::ByteArray& bt, std::vector<DbUpdateItem>& items,
                                VerData& data) {
    const std::string rel = data.GetFileName(false);
    // Refuses ".." anywhere in the name, even inside a longer part such as "a..b", so the joined
    // path cannot climb out of the persistent folder by its text.
    if (rel.empty() || rel.find("..") != std::string::npos || rel.front() == '/') return false;
    const std::string path = Zentho::util::FileUtilNew::GetPersisitPath() + "/" + rel;
    // A stream over the descriptor the safe reader opened: a FIFO, a folder or a link there is no table.
    std::string error;
    Engine::UniqueFd fd = Engine::SafeFile::OpenForRead(
        path, Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Asset), &error);
    if (!fd) {
        if (!error.empty()) LoggerHelper::Error(error, false);
        return false;
    }
    // release() hands the descriptor to the stream buffer, which closes it on every return below.
    // The stream named fs hides the namespace alias, yet fs::file_size still compiles because
    // lookup before "::" ignores variables.
    __gnu_cxx::stdio_filebuf<char> file(fd.release(), std::ios::in | std::ios::binary);
    std::istream fs(&file);
    uint8_t head[10];
    if (!fs.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    bt.reset();
    bt.write(std::span<const uint8_t>(head, sizeof head));
    if (!std::equal(head, head + 4, NEW_DB_HEAD)) return false;
    // Steps over the four head bytes and a two-byte field to reach the length at offsets 6 to 9.
    bt.readUnsignedInt();
    bt.readUnsignedShort();
    const uint32_t len = bt.readUnsignedInt();
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // The sum is widened to 64 bits, since a length of 4294967295 plus 4 would wrap to 3 in 32
    // bits and pass.
    if (ec || size < static_cast<uint64_t>(len) + 4) return false;
    fs.seekg(14);
    std::vector<uint8_t> buff(256);
    // The name starts at offset 14 and is searched for in len - 4 bytes: a length of 100 covers
    // offsets 14 to 109. Items is appended to only once a name is found.
    const auto name = readTableString(fs, buff, len);
    if (!name) return false;
    items.push_back({calcStringHash(*name), *name, len, path});
    return true;
}

std::optional<std::string> ResUpdateDbMerge::readTableString(std::istream& fs, std::vector<uint8_t>& buff,
                                                             uint32_t len) {
    // Lengths up to 4 are refused because len - 4 would be zero or wrap to a huge unsigned value.
    if (len <= 4 || buff.empty()) return std::nullopt;
    const uint64_t limit = len - 4;
    const size_t block = static_cast<size_t>(std::min<uint64_t>({limit, 256, buff.size()}));
    std::string out;
    // Reads block by block until a zero byte. With len 600 and a 256-byte buffer the reads are at
    // most 256, 256 and 84 bytes; a zero at position 300 yields 256 + 44 characters. The stream is
    // then left past the block read, not just behind the zero. Without a zero in range there is no
    // result.
    for (uint64_t readSoFar = 0; readSoFar < limit;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block, limit - readSoFar));
        fs.read(reinterpret_cast<char*>(buff.data()), static_cast<std::streamsize>(want));
        const auto got = static_cast<size_t>(fs.gcount());
        const auto zero = std::find(buff.begin(), buff.begin() + static_cast<std::ptrdiff_t>(got), 0);
        out.append(buff.begin(), zero);
        if (zero != buff.begin() + static_cast<std::ptrdiff_t>(got)) return out;
        if (got < want) return std::nullopt;
        readSoFar += got;
    }
    return std::nullopt;
}

uint32_t ResUpdateDbMerge::calcStringHash(std::string_view val) {
    uint32_t h = 0;
    // Works on UTF-16 units, not UTF-8 bytes, so non-ASCII names depend on the conversion. For
    // "ab" it gives 97 * 31 + 98 = 3105, and larger values wrap modulo 2^32.
    for (char16_t c : Zentho::util::Utf8ToUtf16(val)) h = h * 31u + c;
    return h;
}

int ResUpdateDbMerge::compDbUpdateItem(const DbUpdateItem& a, const DbUpdateItem& b) {
    // Compared and not subtracted: 0 - 4000000000 wraps to 294967296 and would sort the smaller
    // hash last. Different names with equal hashes compare as 0.
    return a.hash > b.hash ? 1 : a.hash < b.hash ? -1 : 0;
}

bool ResUpdateDbMerge::copyTable(std::istream& src, std::ostream& dest, std::vector<uint8_t>& buff,
                                 uint32_t tblen) {
    // An empty buffer would ask for 0 bytes each round and never finish, so it succeeds only for
    // an empty table.
    if (buff.empty()) return tblen == 0;
    uint64_t left = tblen;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buff.size()));
        src.read(reinterpret_cast<char*>(buff.data()), static_cast<std::streamsize>(want));
        const auto got = static_cast<size_t>(src.gcount());
        dest.write(reinterpret_cast<const char*>(buff.data()), static_cast<std::streamsize>(got));
        if (!dest) return false;
        left -= got;
        // A short read ends the copy after its bytes were written, so a false result can leave a
        // partial table in dest. For 600 bytes and a 256-byte buffer the full rounds are 256, 256
        // and 88.
        if (got < want) break;
    }
    return left == 0;
}

}  // namespace Zentho::Sys

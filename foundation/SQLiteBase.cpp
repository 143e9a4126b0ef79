/*
 * Opens SQLite databases, runs statements on them and turns column values into the types callers
 * ask for. SQLiteBase reaches the library through one shared, replaceable interface, which must be
 * installed before a database is opened; SqliteInterface forwards those calls to the C functions.
 * A query is prepared, bound and handed to a reader that steps and finalizes it through the base,
 * while ReadRow delivers each column to a callback. SqlUtil then converts such values, giving zero
 * for text that is not a number. The macros are undefined after the include because SQLiteBase has
 * members with the same names.
 */
#include <sqlite3.h>
#undef SQLITE_OPEN_READONLY
#undef SQLITE_OPEN_READWRITE
#undef SQLITE_OPEN_CREATE

#include "foundation/SQLiteBase.h"

#include <charconv>
#include <cmath>

#include "engine/platform/SafeFile.h"
#include "foundation/StringTools.h"

namespace SQLiteWrapper {

// Shared by all connections; while it is empty, api() throws std::logic_error.
std::shared_ptr<ISqliteInterface> SQLiteBase::sqliteInterface;
// Zero means not yet known; the first successful open fills it in.
int32_t SQLiteBase::MAX_ATTACH = 0;

namespace {
constexpr int32_t kLimitAttached = 7;  // SQLITE_LIMIT_ATTACHED
}

SQLiteBase::SQLiteBase(const std::string& baseName, bool bReadonly) : dbPath_(baseName) {
    OpenDatabase(baseName, bReadonly);
}

// Dispose of readers first: they hold a pointer to this object and finalize their statements
// through it.
SQLiteBase::~SQLiteBase() {
    CloseDatabase();
}

ISqliteInterface& SQLiteBase::api() const {
    if (!sqliteInterface) throw std::logic_error("SQLite binding is not installed");
    return *sqliteInterface;
}

// Returns a copy, because SQLite may overwrite its message on the next call for the connection.
// Without an open database the result is empty.
std::string SQLiteBase::ErrorMessage() const {
    const char* msg = database_ ? api().Isqlite3_errmsg(database_) : nullptr;
    return msg ? std::string(msg) : std::string();
}

// The previous connection is closed before anything can fail, so after an exception the object has
// no open database.
void SQLiteBase::OpenDatabase(const std::string& baseName, bool bReadonly) {
    dbPath_ = baseName;
    CloseDatabase();
    // No link at the name or on the way below a write root, no hard link, FIFO or device at the database
    // or its journals: SQLite writes them in place.
    const bool special = baseName.empty() || baseName == ":memory:" || baseName.starts_with("file:");
    std::string path = baseName, why;
    // Names that SQLite interprets itself go through unchanged. For other names the checked path
    // is opened, and a refusal is reported with its reason.
    if (!special) {
        auto checked = Engine::SafeFile::PathForOwnOpen(baseName, {"-journal", "-wal", "-shm"}, &why);
        if (!checked) throw SqliteError("Error with opening database " + baseName + "! " + why);
        path = *checked;
    }
    // A read-only open fails when the file is missing, whereas the other mode creates it.
    const int32_t flags = bReadonly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* db = nullptr;
    const int32_t rc = api().Isqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQL_OK) {
        // SQLite hands out a handle even for a failed open; release it so nothing leaks.
        if (db) api().Isqlite3_close(db);
        database_ = nullptr;
        throw SqliteError("Error with opening database " + baseName + "!");
    }
    database_ = db;
    // sqlite3_limit returns the previous value and cuts a request down to the library's built-in
    // maximum. The first call therefore sets the limit and the second reads what was really
    // granted: with a maximum of 10, asking for 50 twice leaves 10 in MAX_ATTACH.
    SetLimit(kLimitAttached, 50);
    if (MAX_ATTACH < 1) MAX_ATTACH = SetLimit(kLimitAttached, 50);
}

// Returns the limit in force before the call; a negative value only reads it.
int32_t SQLiteBase::SetLimit(int32_t id, int32_t val) {
    return api().Isqlite3_limit(database_, id, val);
}

void SQLiteBase::CloseDatabase() {
    if (!database_) return;
    api().Isqlite3_close(database_);
    database_ = nullptr;
}

// Runs every statement in the text, separated by semicolons. The overload with parameters runs the
// first one only.
void SQLiteBase::ExecuteNonQuery(const std::string& query) {
    const int32_t rc = api().Isqlite3_exec(database_, query.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQL_OK)
        throw SqliteError("Error with executing non-query: \"" + query + "\"!\n" + ErrorMessage());
}

// Compiles the first statement of the text and gives its ownership to the caller. Text holding
// only blanks or comments succeeds with a null statement.
sqlite3_stmt* SQLiteBase::Prepare(const std::string& query) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int32_t rc =
        api().Isqlite3_prepare_v2(database_, query.c_str(), static_cast<int32_t>(query.size()), &stmt, &tail);
    if (rc != SQL_OK) {
        if (stmt) api().Isqlite3_finalize(stmt);
        throw SqliteError("Error with executing  query: \"" + query + "\"!\n" + ErrorMessage());
    }
    return stmt;
}

// Binds by position, params[0] to SQLite's index 1. On failure it finalizes the statement before
// throwing, so callers must not finalize it again. Too many parameters are an error, while
// placeholders without a value stay NULL.
void SQLiteBase::Bind(sqlite3_stmt* stmt, const std::string& query, std::span<const SqlParam> params) {
    auto& a = api();
    for (size_t i = 0; i < params.size(); ++i) {
        const auto idx = static_cast<int32_t>(i + 1);
        const SqlParam& p = params[i];
        int32_t rc = SQL_OK;
        if (std::holds_alternative<std::monostate>(p))
            rc = a.Isqlite3_bind_null(stmt, idx);
        else if (auto* v = std::get_if<int64_t>(&p))
            rc = a.Isqlite3_bind_int64(stmt, idx, *v);
        else if (auto* d = std::get_if<double>(&p))
            rc = a.Isqlite3_bind_double(stmt, idx, *d);
        else if (auto* s = std::get_if<std::string>(&p))
            rc = a.Isqlite3_bind_text(stmt, idx, *s);
        else if (auto* b = std::get_if<std::vector<uint8_t>>(&p))
            rc = a.Isqlite3_bind_blob(stmt, idx, *b);
        if (rc != SQL_OK) {
            // The message is copied first, as finalizing can change it.
            std::string msg = ErrorMessage();
            a.Isqlite3_finalize(stmt);
            throw SqliteError("Error with executing  query: \"" + query + "\"!\n" + msg);
        }
    }
}

void SQLiteBase::ExecuteNonQuery(const std::string& query, std::span<const SqlParam> params) {
    sqlite3_stmt* stmt = nullptr;
    try {
        stmt = Prepare(query);
    } catch (const SqliteError&) {
        // Rethrown so that the text names a non-query; the connection still holds the message of
        // the failed prepare.
        throw SqliteError("Error with executing non-query: \"" + query + "\"!\n" + ErrorMessage());
    }
    Bind(stmt, query, params);
    int32_t rc;
    // Rows are stepped over and dropped, so that a statement which returns some still runs to its
    // end.
    while ((rc = api().Isqlite3_step(stmt)) == SQL_ROW) {
    }
    if (rc != SQL_DONE) {
        std::string msg = ErrorMessage();
        api().Isqlite3_finalize(stmt);
        throw SqliteError("Error with executing non-query: \"" + query + "\"!\n" + msg);
    }
    api().Isqlite3_finalize(stmt);
}

// The reader receives the statement and a pointer to this object, so it must not be used after
// this object is gone.
std::unique_ptr<SQliteDataReader> SQLiteBase::ExecuteQuery(const std::string& query) {
    return std::make_unique<SQliteDataReader>(this, Prepare(query));
}

std::unique_ptr<SQliteDataReader> SQLiteBase::ExecuteQuery(const std::string& query,
                                                           std::span<const SqlParam> params) {
    sqlite3_stmt* stmt = Prepare(query);
    Bind(stmt, query, params);
    return std::make_unique<SQliteDataReader>(this, stmt);
}

// True means a row is ready to read. The end of the rows and an error both give false.
bool SQLiteBase::Step(sqlite3_stmt* statement) {
    return api().Isqlite3_step(statement) == SQL_ROW;
}

// Calls back once per column, from left to right. The statement must be standing on a row, that
// is, Step has just returned true.
void SQLiteBase::ReadRow(sqlite3_stmt* statement, const OnReadField& cb) {
    auto& a = api();
    const int32_t n = a.Isqlite3_column_count(statement);
    for (int32_t i = 0; i < n; ++i) {
        const char* namePtr = a.Isqlite3_column_name(statement, i);
        const std::string name = namePtr ? namePtr : "";
        // The cases are SQLite's type codes: 1 integer, 2 float, 3 text, 4 blob. The type is asked
        // for before the value is read, because reading can convert it.
        switch (a.Isqlite3_column_type(statement, i)) {
            case 1:
                cb(name, a.Isqlite3_column_int64(statement, i), SQLiteDataTypes::INT);
                break;
            case 2:
                cb(name, a.Isqlite3_column_double(statement, i), SQLiteDataTypes::FLOAT);
                break;
            case 3: {
                // The text is copied into a string, since SQLite's pointer is only good until the
                // statement moves on.
                const auto* t = a.Isqlite3_column_text(statement, i);
                cb(name, std::string(t ? reinterpret_cast<const char*>(t) : ""), SQLiteDataTypes::TEXT);
                break;
            }
            case 4: {
                // A blob is delivered as text, read within its own length and up to its first zero byte.
                const auto* p = static_cast<const char*>(a.Isqlite3_column_blob(statement, i));
                // The length is read after the blob pointer, the order SQLite advises, so that it
                // describes the data just fetched.
                const int32_t len = a.Isqlite3_column_bytes(statement, i);
                // A zero-length blob comes back as a null pointer and is treated as empty text.
                // The four bytes a, b, 0, c are delivered as "ab".
                std::string_view raw(p ? p : "", p && len > 0 ? static_cast<size_t>(len) : 0);
                if (auto z = raw.find('\0'); z != std::string_view::npos) raw = raw.substr(0, z);
                cb(name, std::string(raw), SQLiteDataTypes::TEXT);
                break;
            }
            default:
                // NULL arrives as empty text, so the callback cannot tell it from an empty string;
                // SqlUtil's number conversions turn it into 0.
                cb(name, std::string(), SQLiteDataTypes::TEXT);
                break;
        }
    }
}

void SQLiteBase::Dispose(sqlite3_stmt* statement) {
    api().Isqlite3_finalize(statement);
}

// Clearing the pointer makes a second call do nothing, so the statement is finalized just once.
void SQliteDataReader::Dispose() {
    if (!statement_) return;
    db_->Dispose(statement_);
    statement_ = nullptr;
}

}  // namespace SQLiteWrapper

// Every open refuses a link anywhere in the name (SQLITE_OPEN_NOFOLLOW): OpenDatabase hands over the name
// the safe writer checked, with the links above the root resolved.
int32_t SqliteInterface::Isqlite3_open(const char* f, sqlite3** db) {
    using Base = SQLiteWrapper::SQLiteBase;
    return sqlite3_open_v2(
        f, db, Base::SQLITE_OPEN_READWRITE | Base::SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
}
int32_t SqliteInterface::Isqlite3_open_v2(const char* f, sqlite3** db, int32_t flags, const char* vfs) {
    return sqlite3_open_v2(f, db, flags | SQLITE_OPEN_NOFOLLOW, vfs);
}
// SQLite answers busy and keeps the connection open while any of its statements is not finalized.
int32_t SqliteInterface::Isqlite3_close(sqlite3* db) {
    return sqlite3_close(db);
}
int32_t SqliteInterface::Isqlite3_exec(sqlite3* db, const char* q, int (*cb)(void*, int, char**, char**),
                                       void* arg, char** err) {
    return sqlite3_exec(db, q, cb, arg, err);
}
const char* SqliteInterface::Isqlite3_errmsg(sqlite3* db) {
    return sqlite3_errmsg(db);
}
int32_t SqliteInterface::Isqlite3_prepare_v2(sqlite3* db, const char* q, int32_t len, sqlite3_stmt** st,
                                             const char** tail) {
    return sqlite3_prepare_v2(db, q, len, st, tail);
}
int32_t SqliteInterface::Isqlite3_step(sqlite3_stmt* st) {
    return sqlite3_step(st);
}
int32_t SqliteInterface::Isqlite3_column_count(sqlite3_stmt* st) {
    return sqlite3_column_count(st);
}
const char* SqliteInterface::Isqlite3_column_name(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_name(st, c);
}
int32_t SqliteInterface::Isqlite3_column_type(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_type(st, c);
}
int32_t SqliteInterface::Isqlite3_column_int(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_int(st, c);
}
double SqliteInterface::Isqlite3_column_double(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_double(st, c);
}
const unsigned char* SqliteInterface::Isqlite3_column_text(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_text(st, c);
}
const void* SqliteInterface::Isqlite3_column_blob(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_blob(st, c);
}
int32_t SqliteInterface::Isqlite3_finalize(sqlite3_stmt* st) {
    return sqlite3_finalize(st);
}
int32_t SqliteInterface::Isqlite3_limit(sqlite3* db, int32_t id, int32_t v) {
    return sqlite3_limit(db, id, v);
}
int64_t SqliteInterface::Isqlite3_column_int64(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_int64(st, c);
}
int32_t SqliteInterface::Isqlite3_column_bytes(sqlite3_stmt* st, int32_t c) {
    return sqlite3_column_bytes(st, c);
}
int32_t SqliteInterface::Isqlite3_bind_null(sqlite3_stmt* st, int32_t i) {
    return sqlite3_bind_null(st, i);
}
int32_t SqliteInterface::Isqlite3_bind_int64(sqlite3_stmt* st, int32_t i, int64_t v) {
    return sqlite3_bind_int64(st, i, v);
}
int32_t SqliteInterface::Isqlite3_bind_double(sqlite3_stmt* st, int32_t i, double v) {
    return sqlite3_bind_double(st, i, v);
}
// The explicit length means no closing zero byte is needed. SQLITE_TRANSIENT makes SQLite take its
// own copy, so the caller's parameters may go away while a reader is still stepping; the blob
// version relies on the same.
int32_t SqliteInterface::Isqlite3_bind_text(sqlite3_stmt* st, int32_t i, std::string_view v) {
    return sqlite3_bind_text64(st, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}
int32_t SqliteInterface::Isqlite3_bind_blob(sqlite3_stmt* st, int32_t i, std::span<const uint8_t> v) {
    return sqlite3_bind_blob64(st, i, v.data(), v.size(), SQLITE_TRANSIENT);
}

namespace {

using Value = SqlUtil::Value;
using Type = SqlUtil::Type;

std::string TextForm(const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return StringTools::ToText(*d);
    return std::get<std::string>(v);
}

// Strips the ASCII blanks only, independent of the locale. The result is a view into the caller's
// text.
std::string_view Trim(std::string_view s) {
    auto ws = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// The whole trimmed text has to be one number that fits T; otherwise the result is zero. As
// int32_t, " +7 " gives 7, while "12abc", "3.5" and "" give 0.
template <class T>
T ParseOr0(std::string_view s) {
    s = Trim(s);
    // std::from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || p != s.data() + s.size()) return T{};
    if constexpr (std::is_floating_point_v<T>) {
        // std::from_chars reads "inf" and "nan" as valid numbers; they become zero here.
        if (!std::isfinite(v)) return T{};
    }
    return v;
}

// There is one piece more than there are bars: "1||3|" gives "1", "", "3" and "". The pieces are
// views, so the text must outlive them.
std::vector<std::string_view> Bars(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    for (;;) {
        size_t b = s.find('|', pos);
        parts.push_back(s.substr(pos, b == std::string_view::npos ? std::string_view::npos : b - pos));
        if (b == std::string_view::npos) break;
        pos = b + 1;
    }
    return parts;
}

template <class T>
std::vector<T> ParseArr(const Value& val) {
    // Kept in a local because the pieces below point into it. Empty text gives an empty list, but
    // an empty or unreadable piece gives a zero, so positions are kept: "1||x" becomes 1, 0, 0.
    const std::string text = TextForm(val);
    std::vector<T> out;
    if (text.empty()) return out;
    for (auto piece : Bars(text)) out.push_back(ParseOr0<T>(piece));
    return out;
}

}  // namespace

// A stored integer keeps its low 32 bits, while text out of range becomes 0: the integer
// 4294967297 gives 1, the text "4294967297" gives 0.
int32_t SqlUtil::SafeGetInt(const Value& val, Type type) {
    if (type == Type::INT && std::holds_alternative<int64_t>(val))
        return static_cast<int32_t>(static_cast<uint32_t>(std::get<int64_t>(val)));
    return ParseOr0<int32_t>(TextForm(val));
}
int64_t SqlUtil::SafeGetLong(const Value& val, Type type) {
    if (type == Type::INT && std::holds_alternative<int64_t>(val)) return std::get<int64_t>(val);
    return ParseOr0<int64_t>(TextForm(val));
}
// The integer 300 gives 300 & 0xFF = 44; the text "300" gives 0.
uint8_t SqlUtil::SafeGetByte(const Value& val, Type type) {
    if (type == Type::INT && std::holds_alternative<int64_t>(val))
        return static_cast<uint8_t>(std::get<int64_t>(val) & 0xFF);
    return ParseOr0<uint8_t>(TextForm(val));
}
// The integer 40000 wraps to 40000 - 65536 = -25536.
int16_t SqlUtil::SafeGetShort(const Value& val, Type type) {
    if (type == Type::INT && std::holds_alternative<int64_t>(val))
        return static_cast<int16_t>(static_cast<uint16_t>(std::get<int64_t>(val)));
    return ParseOr0<int16_t>(TextForm(val));
}
// The integer -1 wraps to 4294967295, but the text "-1" gives 0, as an unsigned parse takes no
// minus sign.
uint32_t SqlUtil::SafeGetUint(const Value& val, Type type) {
    if (type == Type::INT && std::holds_alternative<int64_t>(val))
        return static_cast<uint32_t>(std::get<int64_t>(val));
    return ParseOr0<uint32_t>(TextForm(val));
}
// Only a value tagged FLOAT is converted directly; an integer goes through its decimal text.
float SqlUtil::SafeGetFloat(const Value& val, Type type) {
    if (type == Type::FLOAT && std::holds_alternative<double>(val))
        return static_cast<float>(std::get<double>(val));
    return ParseOr0<float>(TextForm(val));
}
double SqlUtil::SafeGetDouble(const Value& val, Type type) {
    if (type == Type::FLOAT && std::holds_alternative<double>(val)) return std::get<double>(val);
    return ParseOr0<double>(TextForm(val));
}
std::string SqlUtil::SafeGetStr(const Value& val, Type) {
    return TextForm(val);
}
std::vector<int32_t> SqlUtil::SafeGetIntArr(const Value& val, Type) {
    return ParseArr<int32_t>(val);
}
std::vector<float> SqlUtil::SafeGetFloatArr(const Value& val, Type) {
    return ParseArr<float>(val);
}
std::vector<double> SqlUtil::SafeGetDoubleArr(const Value& val, Type) {
    return ParseArr<double>(val);
}
// Unlike the number lists, empty text gives a list with one empty string. Pieces are not trimmed.
std::vector<std::string> SqlUtil::SafeGetStrArr(const Value& val, Type) {
    const std::string text = TextForm(val);
    std::vector<std::string> out;
    if (text.find('|') == std::string::npos) {
        out.push_back(text);
        return out;
    }
    for (auto piece : Bars(text)) out.emplace_back(piece);
    return out;
}

// Accepts 1 to 128 ASCII letters, digits and underscores, not starting with a digit: "t_1" passes,
// "1t" and "a-b" do not. SQL keywords are not looked for, so "select" passes too.
bool SqlUtil::IsSafeIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    if (name.front() >= '0' && name.front() <= '9') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The "lsqlite3" Lua module: a small SQLite surface for scripts. SQL text comes from the script itself;
// values always go through bound parameters. Integers beyond 2^53 reach Lua as decimal strings so no digit
// is lost.

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>

#include "bind/ClassBinder.h"
#include "bind/Modules.h"
#include "bind/SqlitePaths.h"
#include "bind/Stack.h"
#include "engine/platform/SafeFile.h"

namespace ZenthoBind {
namespace {

// A null db means closed. sqlite3_close_v2 accepts a database whose statements are still open and
// puts off freeing it until the last one is finalized, so the collector may destroy databases and
// statements in any order.
struct LuaSqliteDb {
    sqlite3* db = nullptr;
    ~LuaSqliteDb() {
        if (db) sqlite3_close_v2(db);
    }
};

// A null stmt is one already finalized, or one prepared from SQL with no statement in it, such as
// an empty string; CheckStmt refuses both.
struct LuaSqliteStmt {
    sqlite3_stmt* stmt = nullptr;
    ~LuaSqliteStmt() {
        if (stmt) sqlite3_finalize(stmt);
    }
};

constexpr double kExactLimit = 9007199254740992.0;  // 2^53

// Pushes exactly one value whatever the column holds, because the callers store the top of the
// stack straight afterwards. SQL NULL takes the default branch.
void PushColumn(lua_State* L, sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(s, i);
            if (std::fabs(static_cast<double>(v)) <= kExactLimit)
                lua_pushnumber(L, static_cast<lua_Number>(v));
            else
                lua_pushstring(L, std::to_string(v).c_str());
            break;
        }
        case SQLITE_FLOAT:
            lua_pushnumber(L, sqlite3_column_double(s, i));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            // The byte count goes along with the pointer, so a zero byte inside a value does not
            // cut it short.
            lua_pushlstring(L, static_cast<const char*>(sqlite3_column_blob(s, i)),
                            sqlite3_column_bytes(s, i));
            break;
        default:
            lua_pushnil(L);
    }
}

LuaSqliteDb* CheckDb(lua_State* L) {
    auto* d = Check<LuaSqliteDb>(L, 1);
    // luaL_error does not return, so callers may use the handle without testing it again.
    if (!d->db) luaL_error(L, "database is closed");
    return d;
}

LuaSqliteStmt* CheckStmt(lua_State* L) {
    auto* s = Check<LuaSqliteStmt>(L, 1);
    if (!s->stmt) luaL_error(L, "statement is finalized");
    return s;
}

// A script's database reaches no other file: no ATTACH (a plain VACUUM's own attach of an unnamed temporary
// database aside), so no VACUUM INTO either, no DETACH and no extension loading. Nor may it move the folder
// of SQLite's temporary files, which is one for the whole process and every database in it.
int Authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
    switch (action) {
        case SQLITE_PRAGMA:
            return first && (sqlite3_stricmp(first, "temp_store_directory") == 0 ||
                             sqlite3_stricmp(first, "data_store_directory") == 0)
                       ? SQLITE_DENY
                       : SQLITE_OK;
        case SQLITE_ATTACH:
            // The empty name is the one a plain VACUUM attaches. A null name, which SQLite passes
            // when the file is not given as a string literal, is denied like any real one.
            return first && *first == '\0' ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_DETACH:
            return SQLITE_DENY;
        case SQLITE_FUNCTION:
            return second && sqlite3_stricmp(second, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

int PushOpened(lua_State* L, const std::string& name) {
    // No link at the name or on the way below a write root, no hard link, FIFO or device at the database or
    // its journals: SQLite writes them in place.
    std::string path = name;
    // An in-memory database has no file to check. Any other name is replaced by the path the check
    // answers, and only that path is opened.
    if (name != ":memory:") {
        std::string why;
        auto checked = Engine::SafeFile::PathForOwnOpen(name, {"-journal", "-wal", "-shm"}, &why);
        if (!checked) {
            lua_pushnil(L);
            lua_pushstring(L, ("lsqlite3: refused database " + why).c_str());
            lua_pushnumber(L, SQLITE_CANTOPEN);
            return 3;
        }
        path = *checked;
    }
    auto d = std::make_unique<LuaSqliteDb>();
    // SQLite can hand back a handle even when the open fails. As d already owns it, the early
    // return below closes it.
    int rc = sqlite3_open_v2(path.c_str(), &d->db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        // Both restrictions are in place before Lua receives the object, so no script SQL runs
        // without them; if either cannot be set, the open counts as failed.
        rc = sqlite3_db_config(d->db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_set_authorizer(d->db, &Authorize, nullptr);
    }
    if (rc != SQLITE_OK) {
        lua_pushnil(L);
        // Without a handle there is no stored message to read, so the text is derived from the
        // code alone.
        lua_pushstring(L, d->db ? sqlite3_errmsg(d->db) : sqlite3_errstr(rc));
        lua_pushnumber(L, rc);
        return 3;
    }
    PushOwned(L, std::move(d));
    return 1;
}

int Open(lua_State* L) {
    std::string name = CheckString(L, 1);
    auto path = ResolveSqlitePath(name);
    if (!path) {
        lua_pushnil(L);
        lua_pushstring(L, ("lsqlite3: refused database path " + name).c_str());
        lua_pushnumber(L, SQLITE_CANTOPEN);
        return 3;
    }
    return PushOpened(L, *path);
}

int OpenMemory(lua_State* L) {
    return PushOpened(L, ":memory:");
}

// Runs the statements in the text in turn and stops at the first failure. Rows are discarded, as
// no callback is given; the script gets only the code and asks errmsg for the text.
int DbExec(lua_State* L) {
    auto* d = CheckDb(L);
    std::string sql = CheckString(L, 2);
    lua_pushnumber(L, sqlite3_exec(d->db, sql.c_str(), nullptr, nullptr, nullptr));
    return 1;
}

// Compiles just the first statement: the tail pointer is null, so text after it is ignored.
// Failure gives nil and a message, without the code that open adds.
int DbPrepare(lua_State* L) {
    auto* d = CheckDb(L);
    std::string sql = CheckString(L, 2);
    auto s = std::make_unique<LuaSqliteStmt>();
    if (sqlite3_prepare_v2(d->db, sql.c_str(), static_cast<int>(sql.size()), &s->stmt, nullptr) !=
        SQLITE_OK) {
        lua_pushnil(L);
        lua_pushstring(L, sqlite3_errmsg(d->db));
        return 2;
    }
    PushOwned(L, std::move(s));
    return 1;
}

int DbErrmsg(lua_State* L) {
    lua_pushstring(L, sqlite3_errmsg(CheckDb(L)->db));
    return 1;
}

int DbLastRowid(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(CheckDb(L)->db)));
    return 1;
}

// Uses Check rather than CheckDb, so a second close answers OK instead of raising. Clearing db
// keeps the destructor from closing the handle again.
int DbClose(lua_State* L) {
    auto* d = Check<LuaSqliteDb>(L, 1);
    int rc = SQLITE_OK;
    if (d->db) rc = sqlite3_close_v2(d->db);
    d->db = nullptr;
    lua_pushnumber(L, rc);
    return 1;
}

// The statement is argument 1, so Lua argument i + 1 goes to SQL parameter i: with two values the
// top is 3 and n is 2. Parameters past the given values keep what was bound earlier, and a failure
// leaves those before it bound.
int StmtBindValues(lua_State* L) {
    auto* s = CheckStmt(L);
    int n = lua_gettop(L) - 1;
    for (int i = 1; i <= n; ++i) {
        int idx = i + 1;
        int rc;
        switch (lua_type(L, idx)) {
            case LUA_TNUMBER: {
                double v = lua_tonumber(L, idx);
                // Lua numbers are doubles, so 3.0 is bound as the integer 3 and 3.5 as a double.
                // Infinity equals its own floor, and it is the range test that keeps it out of the
                // integer cast.
                if (v == std::floor(v) && std::fabs(v) <= kExactLimit)
                    rc = sqlite3_bind_int64(s->stmt, i, static_cast<sqlite3_int64>(v));
                else
                    rc = sqlite3_bind_double(s->stmt, i, v);
                break;
            }
            case LUA_TSTRING: {
                std::size_t len = 0;
                const char* t = lua_tolstring(L, idx, &len);
                // SQLITE_TRANSIENT makes SQLite copy the bytes now, since Lua may collect the
                // string before the statement is stepped.
                rc = sqlite3_bind_text(s->stmt, i, t, static_cast<int>(len), SQLITE_TRANSIENT);
                break;
            }
            case LUA_TBOOLEAN:
                // Booleans are stored as 0 or 1 and so come back as numbers.
                rc = sqlite3_bind_int(s->stmt, i, lua_toboolean(L, idx));
                break;
            case LUA_TNIL:
                rc = sqlite3_bind_null(s->stmt, i);
                break;
            default:
                return luaL_error(L, "bind_values: unsupported value #%d (%s)", i, luaL_typename(L, idx));
        }
        if (rc != SQLITE_OK) {
            lua_pushnumber(L, rc);
            return 1;
        }
    }
    lua_pushnumber(L, SQLITE_OK);
    return 1;
}

int StmtStep(lua_State* L) {
    lua_pushnumber(L, sqlite3_step(CheckStmt(L)->stmt));
    return 1;
}

// The code answered repeats the failure of the last step, if there was one. Bound values survive
// the reset.
int StmtReset(lua_State* L) {
    lua_pushnumber(L, sqlite3_reset(CheckStmt(L)->stmt));
    return 1;
}

// A NULL column leaves a hole: the row 1, NULL, 3 fills only indexes 1 and 3, so the length
// operator need not give the column count.
int StmtGetValues(lua_State* L) {
    auto* s = CheckStmt(L);
    int n = sqlite3_column_count(s->stmt);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        PushColumn(L, s->stmt, i);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Of two columns with one name the later wins: SELECT 1 AS a, 2 AS a gives only a = 2, and a later
// NULL removes the earlier value.
int StmtGetNamedValues(lua_State* L) {
    auto* s = CheckStmt(L);
    int n = sqlite3_column_count(s->stmt);
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        PushColumn(L, s->stmt, i);
        lua_setfield(L, -2, sqlite3_column_name(s->stmt, i));
    }
    return 1;
}

// Like DbClose it may be called twice; the second call finds null and answers OK.
int StmtFinalize(lua_State* L) {
    auto* s = Check<LuaSqliteStmt>(L, 1);
    int rc = SQLITE_OK;
    if (s->stmt) rc = sqlite3_finalize(s->stmt);
    s->stmt = nullptr;
    lua_pushnumber(L, rc);
    return 1;
}

}  // namespace

// Leaves the module table on the stack as its result, which LuaState::OpenModules then stores in
// package.loaded.
int OpenLsqlite3(lua_State* L) {
    BindClass<LuaSqliteDb>(L, "lsqlite3.database")
        .Method("exec", DbExec)
        .Method("prepare", DbPrepare)
        .Method("errmsg", DbErrmsg)
        .Method("last_insert_rowid", DbLastRowid)
        .Method("close", DbClose);
    BindClass<LuaSqliteStmt>(L, "lsqlite3.statement")
        .Method("bind_values", StmtBindValues)
        .Method("step", StmtStep)
        .Method("reset", StmtReset)
        .Method("get_values", StmtGetValues)
        .Method("get_named_values", StmtGetNamedValues)
        .Method("finalize", StmtFinalize);
    PushTablePath(L, "lsqlite3");
    lua_pushcfunction(L, Open);
    lua_setfield(L, -2, "open");
    lua_pushcfunction(L, OpenMemory);
    lua_setfield(L, -2, "open_memory");
    const std::pair<const char*, int> codes[] = {{"OK", SQLITE_OK},     {"ERROR", SQLITE_ERROR},
                                                 {"BUSY", SQLITE_BUSY}, {"ROW", SQLITE_ROW},
                                                 {"DONE", SQLITE_DONE}, {"CANTOPEN", SQLITE_CANTOPEN}};
    for (auto& [name, v] : codes) {
        lua_pushnumber(L, v);
        lua_setfield(L, -2, name);
    }
    return 1;
}

}  // namespace ZenthoBind

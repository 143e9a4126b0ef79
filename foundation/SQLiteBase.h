// Thin connection object over the SQLite 3 C interface: open a file read-only or read-write, run a
// statement, prepare a query and walk its rows column by column through a callback. The SQLite functions
// are reached through an interface object installed once per process. Failures throw SqliteError with the
// layer's fixed texts. Integer columns keep their 64-bit values; outside values go in as bound parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The SQLite headers are not included here: their macros carry the same names as the layer's constants.
// A file that needs both includes <sqlite3.h> first and then undefines SQLITE_OPEN_READONLY,
// SQLITE_OPEN_READWRITE and SQLITE_OPEN_CREATE, as SQLiteBase.cpp does.
struct sqlite3;
struct sqlite3_stmt;

namespace SQLiteWrapper {

// The SQLite entry points the layer uses, one slot each; the last slots read 64-bit integers and blob
// lengths and bind parameters.
class ISqliteInterface {
  public:
    virtual ~ISqliteInterface() = default;
    virtual int32_t Isqlite3_open(const char* fileName, sqlite3** database) = 0;
    virtual int32_t Isqlite3_open_v2(const char* fileName, sqlite3** database, int32_t flags,
                                     const char* zVfs) = 0;
    virtual int32_t Isqlite3_close(sqlite3* database) = 0;
    virtual int32_t Isqlite3_exec(sqlite3* database, const char* query,
                                  int (*callback)(void*, int, char**, char**), void* arguments,
                                  char** error) = 0;
    virtual const char* Isqlite3_errmsg(sqlite3* database) = 0;
    virtual int32_t Isqlite3_prepare_v2(sqlite3* database, const char* query, int32_t length,
                                        sqlite3_stmt** statement, const char** tail) = 0;
    virtual int32_t Isqlite3_step(sqlite3_stmt* statement) = 0;
    virtual int32_t Isqlite3_column_count(sqlite3_stmt* statement) = 0;
    virtual const char* Isqlite3_column_name(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual int32_t Isqlite3_column_type(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual int32_t Isqlite3_column_int(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual double Isqlite3_column_double(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual const unsigned char* Isqlite3_column_text(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual const void* Isqlite3_column_blob(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual int32_t Isqlite3_finalize(sqlite3_stmt* handle) = 0;
    virtual int32_t Isqlite3_limit(sqlite3* database, int32_t id, int32_t newVal) = 0;
    virtual int64_t Isqlite3_column_int64(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual int32_t Isqlite3_column_bytes(sqlite3_stmt* statement, int32_t columnNumber) = 0;
    virtual int32_t Isqlite3_bind_null(sqlite3_stmt* statement, int32_t index) = 0;
    virtual int32_t Isqlite3_bind_int64(sqlite3_stmt* statement, int32_t index, int64_t value) = 0;
    virtual int32_t Isqlite3_bind_double(sqlite3_stmt* statement, int32_t index, double value) = 0;
    virtual int32_t Isqlite3_bind_text(sqlite3_stmt* statement, int32_t index, std::string_view value) = 0;
    virtual int32_t Isqlite3_bind_blob(sqlite3_stmt* statement, int32_t index,
                                       std::span<const uint8_t> value) = 0;
};

struct SqliteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SQLiteBase;

class SQliteDataReader;

// A parameter bound into a statement: none (NULL), integer, real, text or blob.
using SqlParam = std::variant<std::monostate, int64_t, double, std::string, std::vector<uint8_t>>;

class SQLiteBase {
  public:
    static constexpr int32_t SQL_OK = 0;
    static constexpr int32_t SQL_ROW = 100;
    static constexpr int32_t SQL_DONE = 101;
    static constexpr int32_t SQLITE_OPEN_READONLY = 1;
    static constexpr int32_t SQLITE_OPEN_READWRITE = 2;
    static constexpr int32_t SQLITE_OPEN_CREATE = 4;

    enum class SQLiteDataTypes : int32_t { INT = 1, FLOAT = 2, TEXT = 3, BLOB = 4, NULL_ = 5 };
    // INT carries int64_t, FLOAT double, TEXT std::string.
    using FieldValue = std::variant<int64_t, double, std::string>;
    using OnReadField =
        std::function<void(const std::string& name, const FieldValue& value, SQLiteDataTypes type)>;

    static std::shared_ptr<ISqliteInterface> sqliteInterface;
    // The attached-database limit recorded at the first successful open of the process.
    static int32_t MAX_ATTACH;

    SQLiteBase() = default;
    explicit SQLiteBase(const std::string& baseName, bool bReadonly = true);
    ~SQLiteBase();
    SQLiteBase(const SQLiteBase&) = delete;
    SQLiteBase& operator=(const SQLiteBase&) = delete;

    void OpenDatabase(const std::string& baseName, bool bReadonly = true);
    int32_t SetLimit(int32_t id, int32_t val);
    void CloseDatabase();
    void ExecuteNonQuery(const std::string& query);
    // The same with ?-parameters bound in order; the statement runs to its end.
    void ExecuteNonQuery(const std::string& query, std::span<const SqlParam> params);
    std::unique_ptr<SQliteDataReader> ExecuteQuery(const std::string& query);
    std::unique_ptr<SQliteDataReader> ExecuteQuery(const std::string& query,
                                                   std::span<const SqlParam> params);

    bool Step(sqlite3_stmt* statement);
    void ReadRow(sqlite3_stmt* statement, const OnReadField& cb);
    void Dispose(sqlite3_stmt* statement);

    const std::string& dbPath() const { return dbPath_; }
    bool isOpen() const { return database_ != nullptr; }

  private:
    ISqliteInterface& api() const;
    std::string ErrorMessage() const;
    sqlite3_stmt* Prepare(const std::string& query);
    void Bind(sqlite3_stmt* statement, const std::string& query, std::span<const SqlParam> params);

    std::string dbPath_;
    sqlite3* database_ = nullptr;
};

// One prepared statement; owns it and finalizes it on Dispose or destruction.
class SQliteDataReader {
  public:
    SQliteDataReader(SQLiteBase* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    ~SQliteDataReader() { Dispose(); }
    SQliteDataReader(const SQliteDataReader&) = delete;
    SQliteDataReader& operator=(const SQliteDataReader&) = delete;

    bool Step() { return statement_ && db_->Step(statement_); }
    void ReadRow(const SQLiteBase::OnReadField& cb) {
        if (statement_) db_->ReadRow(statement_, cb);
    }
    void Dispose();

  private:
    SQLiteBase* db_;
    sqlite3_stmt* statement_;
};

}  // namespace SQLiteWrapper

// The binding over the SQLite library linked into the client.
class SqliteInterface : public SQLiteWrapper::ISqliteInterface {
  public:
    int32_t Isqlite3_open(const char* fileName, sqlite3** database) override;
    int32_t Isqlite3_open_v2(const char* fileName, sqlite3** database, int32_t flags,
                             const char* zVfs) override;
    int32_t Isqlite3_close(sqlite3* database) override;
    int32_t Isqlite3_exec(sqlite3* database, const char* query, int (*callback)(void*, int, char**, char**),
                          void* arguments, char** error) override;
    const char* Isqlite3_errmsg(sqlite3* database) override;
    int32_t Isqlite3_prepare_v2(sqlite3* database, const char* query, int32_t length,
                                sqlite3_stmt** statement, const char** tail) override;
    int32_t Isqlite3_step(sqlite3_stmt* statement) override;
    int32_t Isqlite3_column_count(sqlite3_stmt* statement) override;
    const char* Isqlite3_column_name(sqlite3_stmt* statement, int32_t columnNumber) override;
    int32_t Isqlite3_column_type(sqlite3_stmt* statement, int32_t columnNumber) override;
    int32_t Isqlite3_column_int(sqlite3_stmt* statement, int32_t columnNumber) override;
    double Isqlite3_column_double(sqlite3_stmt* statement, int32_t columnNumber) override;
    const unsigned char* Isqlite3_column_text(sqlite3_stmt* statement, int32_t columnNumber) override;
    const void* Isqlite3_column_blob(sqlite3_stmt* statement, int32_t columnNumber) override;
    int32_t Isqlite3_finalize(sqlite3_stmt* handle) override;
    int32_t Isqlite3_limit(sqlite3* database, int32_t id, int32_t newVal) override;
    int64_t Isqlite3_column_int64(sqlite3_stmt* statement, int32_t columnNumber) override;
    int32_t Isqlite3_column_bytes(sqlite3_stmt* statement, int32_t columnNumber) override;
    int32_t Isqlite3_bind_null(sqlite3_stmt* statement, int32_t index) override;
    int32_t Isqlite3_bind_int64(sqlite3_stmt* statement, int32_t index, int64_t value) override;
    int32_t Isqlite3_bind_double(sqlite3_stmt* statement, int32_t index, double value) override;
    int32_t Isqlite3_bind_text(sqlite3_stmt* statement, int32_t index, std::string_view value) override;
    int32_t Isqlite3_bind_blob(sqlite3_stmt* statement, int32_t index,
                               std::span<const uint8_t> value) override;
};

// Converters of row-callback values into numbers, texts and lists; numbers parse invariantly.
class SqlUtil {
  public:
    using Value = SQLiteWrapper::SQLiteBase::FieldValue;
    using Type = SQLiteWrapper::SQLiteBase::SQLiteDataTypes;

    static int32_t SafeGetInt(const Value& val, Type type);
    static int64_t SafeGetLong(const Value& val, Type type);
    static uint8_t SafeGetByte(const Value& val, Type type);
    static int16_t SafeGetShort(const Value& val, Type type);
    static uint32_t SafeGetUint(const Value& val, Type type);
    static float SafeGetFloat(const Value& val, Type type);
    static double SafeGetDouble(const Value& val, Type type);
    static std::string SafeGetStr(const Value& val, Type type);
    static std::vector<int32_t> SafeGetIntArr(const Value& val, Type type);
    static std::vector<float> SafeGetFloatArr(const Value& val, Type type);
    static std::vector<double> SafeGetDoubleArr(const Value& val, Type type);
    static std::vector<std::string> SafeGetStrArr(const Value& val, Type type);

    // Table and file names that go into SQL text: letters, digits and "_", not starting with a digit.
    static bool IsSafeIdentifier(std::string_view name);
};

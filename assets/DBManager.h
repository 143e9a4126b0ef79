#pragma once
// The SQLite database manager: one open connection per path and mode (read-only and read-write kept
// apart), opened on first request. Creating it installs the SQLite binding when none is installed.
// Main thread, and the version database's conversion under its lock.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/SQLiteBase.h"

namespace Zentho::Sys {

class DBManager {
  public:
    using DB = std::shared_ptr<SQLiteWrapper::SQLiteBase>;

    static DBManager& Instance();
    // The connection for (path, mode); a kept connection that was closed is opened again. Throws
    // SQLiteWrapper::SqliteError when the file cannot be opened.
    DB GetDB(const std::string& path, bool readOnly);
    DB GetReadOnlyDB(const std::string& path) { return GetDB(path, true); }
    DB GetReadWriteOnlyDB(const std::string& path) { return GetDB(path, false); }
    // Closes and forgets the connection kept under `path`: the read-write one when there is one, else the
    // read-only one.
    void CloseDB(const std::string& path);
    // Forgets `db` wherever it is kept, then closes it (also when it was not kept).
    void CloseDB(const DB& db);
    // Closes every kept connection and forgets them all.
    static void Dispose();

  private:
    DBManager();
    std::mutex lock_;
    std::map<std::string, DB> dbs;
    std::map<std::string, DB> readdbs;
};

}  // namespace Zentho::Sys

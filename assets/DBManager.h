#pragma once
// The SQLite database manager: one open connection per path and mode (read-only and read-write kept
// apart), opened on first request. Creating it installs the SQLite binding when none is installed.
// Main thread, and the version database's conversion under its lock.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/SQLiteBase.h"

namespace Zentho::Sys {

class DBManager {
  public:
    static DBManager& Instance();
    // The connection for (path, mode); a kept connection that was closed is opened again. Throws
    // SQLiteWrapper::SqliteError when the file cannot be opened.
    std::shared_ptr<SQLiteWrapper::SQLiteBase> GetDB(const std::string& path, bool readOnly);

  private:
    DBManager();
    std::mutex lock_;
    std::map<std::pair<std::string, bool>, std::shared_ptr<SQLiteWrapper::SQLiteBase>> dbs_;
};

}  // namespace Zentho::Sys

#include "assets/DBManager.h"

namespace Zentho::Sys {

DBManager& DBManager::Instance() {
    static DBManager instance;
    return instance;
}

DBManager::DBManager() {
    if (!SQLiteWrapper::SQLiteBase::sqliteInterface)
        SQLiteWrapper::SQLiteBase::sqliteInterface = std::make_shared<SqliteInterface>();
}

std::shared_ptr<SQLiteWrapper::SQLiteBase> DBManager::GetDB(const std::string& path, bool readOnly) {
    std::lock_guard guard(lock_);
    auto& db = dbs_[{path, readOnly}];
    if (!db) db = std::make_shared<SQLiteWrapper::SQLiteBase>();
    if (!db->isOpen()) db->OpenDatabase(path, readOnly);
    return db;
}

}  // namespace Zentho::Sys

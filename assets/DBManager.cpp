/*
 * Shares SQLite connections through two maps keyed by path, one per mode, guarded by one mutex.
 * Closing first takes a connection out of its map under the lock and then closes it outside, so a
 * slow close does not block other callers.
 */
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

DBManager::DB DBManager::GetDB(const std::string& path, bool readOnly) {
    std::lock_guard guard(lock_);
    auto& db = (readOnly ? readdbs : dbs)[path];
    if (!db) db = std::make_shared<SQLiteWrapper::SQLiteBase>();
    // Runs for a new entry and for a kept one that was closed; if opening throws, the unopened
    // entry stays and the next call tries again.
    if (!db->isOpen()) db->OpenDatabase(path, readOnly);
    return db;
}

void DBManager::CloseDB(const std::string& path) {
    DB db;
    {
        std::lock_guard guard(lock_);
        for (auto* map : {&dbs, &readdbs}) {
            auto it = map->find(path);
            if (it == map->end()) continue;
            db = it->second;
            map->erase(it);
            break;
        }
    }
    if (db) db->CloseDatabase();
}

void DBManager::CloseDB(const DB& db) {
    if (!db) return;
    {
        std::lock_guard guard(lock_);
        for (auto* map : {&dbs, &readdbs})
            for (auto it = map->begin(); it != map->end(); ++it)
                if (it->second == db) {
                    map->erase(it);
                    // The erase invalidates `it`, so this loop must end here; the outer loop still
                    // looks in the other map.
                    break;
                }
    }
    db->CloseDatabase();
}

void DBManager::Dispose() {
    DBManager& self = Instance();
    std::map<std::string, DB> all, ro;
    {
        std::lock_guard guard(self.lock_);
        all.swap(self.dbs);
        ro.swap(self.readdbs);
    }
    for (auto* map : {&all, &ro})
        for (auto& [path, db] : *map) db->CloseDatabase();
}

}  // namespace Zentho::Sys

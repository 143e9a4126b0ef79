// A database file as a start or a download finds it, through SQLiteBase read-only: its schema is listed and
// every row of every table read. SQLite refuses what is not a database; errors are exceptions.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTemp.h"
#include "foundation/SQLiteBase.h"

using SQLiteWrapper::SQLiteBase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SQLiteBase::sqliteInterface) SQLiteBase::sqliteInterface = std::make_shared<SqliteInterface>();
    const std::string path = fuzzkit::WriteInput("in.db", data, size);
    try {
        SQLiteBase db;
        db.OpenDatabase(path, true);
        std::vector<std::string> tables;
        {
            auto reader = db.ExecuteQuery("SELECT name FROM sqlite_master WHERE type = 'table'");
            while (reader->Step())
                reader->ReadRow(
                    [&](const std::string&, const SQLiteBase::FieldValue& v, SQLiteBase::SQLiteDataTypes) {
                        if (auto* s = std::get_if<std::string>(&v)) tables.push_back(*s);
                    });
        }
        for (std::size_t i = 0; i < tables.size() && i < 8; ++i) {
            std::string quoted = "\"";
            for (char c : tables[i]) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += "\"";
            try {
                auto reader = db.ExecuteQuery("SELECT * FROM " + quoted + " LIMIT 256");
                while (reader->Step())
                    reader->ReadRow([](const std::string&, const SQLiteBase::FieldValue&,
                                       SQLiteBase::SQLiteDataTypes) {});
            } catch (const std::exception&) {
            }
        }
        db.CloseDatabase();
    } catch (const std::exception&) {
    }
    return 0;
}

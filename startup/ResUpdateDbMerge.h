// The hot-update manager's merge routines of the older SQLite design: copy the tables of a downloaded
// SQLite file into a target database and read the headers of table data files. Nothing in the current
// update flow calls them; they keep the older formats readable. One thread at a time (the caller's).
// Table names and the downloaded creation statements are checked before they shape any SQL.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/VerData.h"
#include "foundation/ByteArray.h"
#include "foundation/SQLiteBase.h"

namespace Zentho::Sys {

class ResUpdateDbMerge {
  public:
    struct DbUpdateItem {
        uint32_t hash = 0;   // calcStringHash of the table name
        std::string dbname;  // the table name
        uint32_t len = 0;    // the header's length field
        std::string fn;      // the file's path
    };

    static constexpr uint8_t NEW_DB_HEAD[4] = {0x9F, 0xDA, 0x01, 0x00};
    // The name the merge skips: lower-case hex MD5 of "data/data.db".
    static const std::string& dbhash();

    // The merge target; opened by the caller.
    std::shared_ptr<SQLiteWrapper::SQLiteBase> db;
    int32_t updateDbCnt = 0;  // databases attached to `db` since it was (re)opened

    // Merges every table of the SQLite file `fn` (under the data root) into `db`; false when one failed.
    bool UpdateDb(const std::string& fn);
    // Reads the header of the table data file of `data`; appends its item and answers true when it has one.
    bool readItem(Zentho::util::ByteArray& bt, std::vector<DbUpdateItem>& items, VerData& data);
    // The 0-ended table name after the header, read in blocks of at most min(len - 4, 256) bytes and never
    // beyond len - 4 bytes; none when the file or that bound ends first.
    static std::optional<std::string> readTableString(std::istream& fs, std::vector<uint8_t>& buff,
                                                      uint32_t len);
    // h = h * 31 + c over the UTF-16 code units, modulo 2^32.
    static uint32_t calcStringHash(std::string_view val);
    static int compDbUpdateItem(const DbUpdateItem& a, const DbUpdateItem& b);
    // Copies `tblen` bytes in pieces of at most the buffer's size; true when all were copied.
    static bool copyTable(std::istream& src, std::ostream& dest, std::vector<uint8_t>& buff, uint32_t tblen);

    // `sql` is exactly one CREATE TABLE statement of the table `name` (a plain identifier).
    static bool IsCreateTableOf(std::string_view sql, std::string_view name);
};

}  // namespace Zentho::Sys

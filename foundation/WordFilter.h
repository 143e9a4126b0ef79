// Masks forbidden words in player text (chat lines, names) for Lua: "*" masking (`Replace`), a yes/no test
// (`contain`), red colour tags around forbidden characters (`replaceToRed`) and a raw search. The
// dictionary is a trie over UTF-16 units whose child sets are small collision-free hash tables, read from
// the downloaded dictionary file (zlib of little-endian int32 tables) or built from a word list. The file
// comes from outside: a dictionary whose counts or indexes do not fit is rejected with an error line, and
// every lookup stays inside the lists. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ByteArray.h"

namespace Zentho::game::wordfilter {

struct dm_entry_t {
    int32_t value = 0;        // the UTF-16 unit on the edge into this node
    int32_t lemma_pos = -1;   // word ending here, or -1
    int32_t suffix_pos = -1;  // child table, or -1
};

struct sufentry {
    int32_t hashsize = 0;
    int32_t backsepos = -2;  // owner node, -2 for the root
    std::vector<int32_t> hashList;
};

struct Lemma {
    int32_t prop = 0;
    int32_t len = 0;   // UTF-16 units: the number of "*" that mask the word
    int32_t poff = 0;  // in a search result: where the match starts
    Lemma Clone() const { return *this; }
    void CopyTo(Lemma& other) const { other = *this; }
    friend bool operator==(const Lemma&, const Lemma&) = default;
};

class WordFilterCfg {
  public:
    std::vector<dm_entry_t> dentry;
    std::vector<sufentry> seinfo;
    int32_t sebufsize = 0;
    std::vector<Lemma> lmlist;
    int32_t entrance = -1;

    // Parses an inflated dictionary file. A file whose counts exceed its data or whose indexes point
    // outside its own lists is rejected: false, the error text in `error`, this object unchanged.
    bool readData(Zentho::util::ByteArray& data, std::string* error = nullptr);
    // The same tables in the file layout (the skipped leading value of each record written as 0).
    std::vector<int32_t> ToFileInts() const;
};

class IWordFilter {
  public:
    virtual ~IWordFilter() = default;
    virtual std::string Replace(std::string_view str) = 0;
    virtual bool contain(std::string_view str) = 0;
    virtual void loadCfg(std::shared_ptr<WordFilterCfg> cfg) = 0;
    virtual bool replaceToRed(std::string_view str, std::string& s) = 0;
    virtual void LoadDict(std::span<const std::string> arr) = 0;
};

class WordFilter : public IWordFilter {
  public:
    static constexpr int32_t DM_DENTRY_NULL = -1;
    static constexpr int32_t DM_DENTRY_FIRST = -2;
    static constexpr int32_t DM_SUFENTRY_NULL = -1;
    static constexpr int32_t DM_LEMMA_NULL = -1;
    static constexpr int32_t DM_COMMON_NULL = -1;
    static constexpr int32_t DM_OUT_FMM = 1;
    static constexpr int32_t DM_OUT_ALL = 2;
    static constexpr int32_t DM_OUT_CONTAIN = 3;
    static constexpr std::string_view DEFAULT_REPLACEMENT = "*";
    static constexpr int32_t DM_DEFAULT_SEBUFSIZE = 1024000;

    // Reads a resource file the way Lua files are addressed; none when it does not exist. The Lua layer
    // installs its loader; by default the path is read as a plain file.
    using BytesLoader = std::function<std::optional<std::vector<uint8_t>>(const std::string& path)>;
    static BytesLoader& bytesLoader();

    static WordFilter& Instance();
    // The instance as Lua holds it (weakly), made when missing.
    static std::shared_ptr<WordFilter> SharedInstance();
    static void Dispose();

    void LoadDataPath(const std::string& path);
    void LoadData(std::shared_ptr<Zentho::util::ByteArray> data);
    void loadCfg(std::shared_ptr<WordFilterCfg> cfg) override;
    void LoadDict(std::span<const std::string> arr) override;
    std::vector<Lemma> Search(std::string_view inbuf, int32_t opertype);
    std::string Replace(std::string_view str) override;
    bool contain(std::string_view str) override;
    bool replaceToRed(std::string_view str, std::string& s) override;

    std::shared_ptr<WordFilterCfg> cfg;
    std::shared_ptr<Zentho::util::ByteArray> data;
    bool loadComplete = false;
    bool readComplete = false;

  private:
    friend struct WordFilterTestAccess;
    void Init();
    static sufentry InitSufentry(int32_t hashsize, int32_t backsepos);
    int32_t AddLemma(const std::u16string& term, int32_t prop);
    int32_t InsertDentry(int32_t lastpos, int32_t value);
    bool ResizeInfo();
    int32_t SeekEntry(int32_t lde, int32_t value) const;
    int32_t SeekLemma(const std::u16string& term) const;
    void SearchUnits(std::u16string_view text, int32_t opertype, std::vector<Lemma>& out) const;
    int32_t& OwnerSlot(int32_t owner);

    std::vector<Lemma> lemmaPool;  // reused result buffer of Replace
};

}  // namespace Zentho::game::wordfilter

/*
 * Saves, loads, exports and restores a map as sets of files under the data path, and writes the
 * view field tables. A saving or exporting operation clears its bookkeeping with Begin, finishes
 * interrupted sets, opens a WriteSet, stages each file through Put, commits, and only then removes
 * files that no longer belong. The map itself lives in shared model instances, so creating,
 * loading and restoring reset or swap those before they fill them. A client export stages the save
 * set inside its own WriteSet and takes its chunk files from the same walk over the cells. Put
 * also hashes what the save set writes, and a dry run of that hash tells whether the open map
 * differs from its last save.
 */
#include "mapeditor/core/files/MapFilesCtrl.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "engine/render/Texture.h"
#include "foundation/BitStream.h"
#include "foundation/FileManager.h"
#include "foundation/StringTools.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/files/MapFileReader.h"
#include "mapeditor/core/files/MapFilesJson.h"
#include "mapeditor/core/files/SafeName.h"
#include "mapeditor/core/files/SaveAreaJson.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace fs = std::filesystem;

namespace {

// Edge of a client chunk in cells. It is also the third int of the export's head file, and map
// sizes must be multiples of it, so another value changes both the files and the sizes that are
// accepted.
constexpr std::int32_t kClientChunk = 50;
// Edge in cells of a decoration block of the client export. Only whole blocks count: a map 150
// cells wide has one block across, and its columns 100 to 149 can hold no decoration.
constexpr std::int32_t kBlockCells = 100;

std::string Data() {
    return Engine::Application::dataPath();
}

MapEditorModel& GetModel() {
    return MapEditorModel::Instance();
}
MapEditorResModel& GetResModel() {
    return MapEditorResModel::Instance();
}
MapEditorBornpointModel& GetBornModel() {
    return MapEditorBornpointModel::Instance();
}
MapEditorSecBornpointModel& GetSecBornModel() {
    return MapEditorSecBornpointModel::Instance();
}

// ⌊v·100⌋ of the single-precision product, saturated to int32; a value read back from n hundredths (n / 100
// in single precision) gives n again, so a load and save moves nothing.
std::int32_t Hundredths(float v) {
    // The floor alone would lose a hundredth: 0.53f * 100 comes out as 52.999996 and floors to 52.
    // Since 53 / 100 is the very float that came in, the test below returns 53 instead.
    float p = std::floor(v * 100.0f);
    // NaN is the one value that does not equal itself. It has to leave here as 0, because
    // converting it to an integer is undefined.
    if (!(p == p)) return 0;
    // The limit is 2^24. Beyond it a float no longer holds each whole number, so p + 1 may round
    // back to p and the comparison would say nothing.
    if (float up = p + 1; std::abs(up) < 16777216.0f && up / 100.0f == v)
        return static_cast<std::int32_t>(up);
    // Both ends are cut off before the cast, which is undefined out of range. 2147483647.0f is
    // really 2^31, one more than an int32 holds, hence >= rather than >.
    if (p >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (p <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(p);
}

// The whole text must be one int32: "+12" and "-3" pass, while "12a", " 12", "+" and a number too
// large for an int32 do not. The plus sign is skipped by hand because from_chars does not accept
// one.
bool IsDecimalInt(const std::optional<std::string>& s) {
    if (!s || s->empty()) return false;
    std::int32_t v = 0;
    const char* b = s->data();
    const char* e = b + s->size();
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// An absent, empty or "0" id marks an object that the client and server exports pass over. Code
// that dereferences configId relies on this test having succeeded first.
bool Exported(const std::optional<std::string>& configId) {
    return configId && !configId->empty() && *configId != "0";
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// On a match `rest` views into `name`, so it is valid no longer than that string; otherwise it is
// left as it was.
bool HasSuffixAfter(const std::string& name, const std::string& prefix, std::string_view& rest) {
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    rest = std::string_view(name).substr(prefix.size());
    return true;
}

// File name endings that the save set may use. RemoveStale deletes files of these names that a
// save did not write, so a new kind of save file belongs in this list or an outdated one would
// stay behind. The manifest's ".set" is not listed and is therefore left in place.
const char* const kSaveSuffixes[] = {".bytes",     "_river.bytes", "_road.bytes",   "_landEdge.bytes",
                                     "_land.png",  "_area.txt",    "_building.txt", "_decorate.bytes",
                                     "_yijun.txt", "_save.txt"};

// The whole name has to match, so a file of another map that happens to lie in the folder is left
// alone.
bool OwnsSaveName(const std::string& m, const std::string& name) {
    for (const char* s : kSaveSuffixes)
        if (name == m + s) return true;
    return false;
}

// Besides the fixed names this accepts numbered files. For map "a", "a_10.bytes" and
// "a_decorate_3.bytes" belong to it, but "a_b_10.bytes" does not, since "b_10" is not all digits.
bool OwnsClientName(const std::string& m, const std::string& name) {
    for (const char* s : {".bytes", "_river.bytes", "_road.bytes", "_landEdge.bytes", "_building.bytes",
                          "_decoratetotal.bytes"})
        if (name == m + s) return true;
    std::string_view rest;
    // The size test asks for more than the six characters of ".bytes", so at least one character
    // is left to be checked as a digit.
    for (const std::string& p : {m + "_decorate_", m + "_"})
        if (HasSuffixAfter(name, p, rest) && rest.size() > 6 && rest.substr(rest.size() - 6) == ".bytes" &&
            AllDigits(rest.substr(0, rest.size() - 6)))
            return true;
    return false;
}

// Server file names do not carry the map's name; the folder alone tells whose they are, so the
// first parameter is not used.
bool OwnsServerName(const std::string&, const std::string& name) {
    for (const char* s : {"Server.bytes", "Server_fort.bytes", "Server_building.bytes", "Server_dock.bytes",
                          "Server_BornPoint.bytes", "Server_BornPointEx.bytes", "Server_yijun.bytes"})
        if (name == s) return true;
    return false;
}

// A byte buffer written through a cursor, for the cell walks that emit millions of small values: room is
// made once per record, and the bytes are handed to the file writer without a copy.
class ByteOut {
  public:
    // buf_ is sized ahead of the data and len_ marks how much of it has been written. The bytes
    // past len_ are spare room and do not reach a file, because Done cuts them off.
    explicit ByteOut(std::size_t expect = 0) { buf_.resize(expect); }
    void Int(std::int32_t v) {
        Room(4);
        PutInt(v);
    }
    void Byte(std::uint8_t v) {
        Room(1);
        buf_[len_++] = v;
    }
    void Four(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        Room(4);
        PutFour(a, b, c, d);
    }
    // A text as BitStream writes it: the 16-bit byte count, the bytes, one 0 byte.
    void Text(std::string_view t) {
        // Three bytes are added to the text for its 16-bit count in front and the 0 byte behind,
        // the layout that MapFileReader::ReadString takes apart.
        Room(t.size() + 3);
        buf_[len_] = static_cast<std::uint8_t>(t.size());
        buf_[len_ + 1] = static_cast<std::uint8_t>(t.size() >> 8);
        std::memcpy(buf_.data() + len_ + 2, t.data(), t.size());
        buf_[len_ + 2 + t.size()] = 0;
        len_ += t.size() + 3;
    }
    // The cell record; the client export adds the road kind.
    void Cell(const GridEditorInfo& g, bool withRoad) {
        // Five bytes cover the four fixed ones and a resource's type; a hill's name gets its room
        // from Text. When several flags are set, hill wins over river and river over resource, and
        // a road shows only on a cell that is none of these.
        Room(5);
        std::uint8_t kind = MapGridType::LAND;
        if (g.isHill)
            kind = MapGridType::HILL;
        else if (g.isRiver)
            kind = MapGridType::RIVER;
        else if (g.isRes)
            kind = MapGridType::RES;
        else if (withRoad && g.isRoad)
            kind = MapGridType::ROAD;
        PutFour(g.bigAreaIndex, g.smallAreaIndex, g.landType, kind);
        if (kind == MapGridType::HILL)
            Text(g.hillResName());
        else if (kind == MapGridType::RES)
            buf_[len_++] = static_cast<std::uint8_t>(g.resType);
    }
    // A cursor with room for n more bytes, for a run of records written through a local pointer (a byte
    // store through a member pointer makes the compiler load the members again); Commit takes it back.
    std::uint8_t* Reserve(std::size_t n) {
        // The pointer holds until the buffer grows. Between Reserve and Commit nothing else may be
        // written to this object: another write would start at the old len_ and could move the
        // bytes elsewhere.
        Room(n);
        return buf_.data() + len_;
    }
    // The new length is the distance from the start of the buffer, so the pointer must come from
    // the latest Reserve. Committing less than was reserved is fine; the rest stays spare.
    void Commit(const std::uint8_t* p) { len_ = static_cast<std::size_t>(p - buf_.data()); }
    // Overwrites the int32 at a given offset (a count written in front once known).
    void PatchInt(std::size_t at, std::int32_t v) {
        // Makes no room and leaves the cursor alone, so the four bytes must have been written
        // before. The list files do that with an Int(0) in their constructors.
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
    // The written bytes; the buffer is done with.
    std::vector<std::uint8_t>& Done() {
        // Returned by reference, which lets a caller either write the bytes as they are or move
        // them out.
        buf_.resize(len_);
        return buf_;
    }

  private:
    void Room(std::size_t n) {
        // len_ never passes the buffer's size, so the subtraction cannot wrap below zero.
        if (buf_.size() - len_ < n) Grow(n);
    }
    // Kept out of line so that the test in Room stays small on the per-cell path. Doubling keeps
    // repeated growth cheap, and the second term serves small buffers: an empty one asked for 4
    // bytes becomes 68 long, a full one of 4096 becomes 8192.
    [[gnu::noinline]] void Grow(std::size_t n) { buf_.resize(std::max(buf_.size() * 2, len_ + n + 64)); }
    void PutInt(std::int32_t v) {
        // The shifts are done unsigned and PutFour keeps the low byte of each, which gives the low
        // byte first, as MapFileReader::ReadInt expects.
        auto u = static_cast<std::uint32_t>(v);
        PutFour(static_cast<std::int32_t>(u), static_cast<std::int32_t>(u >> 8),
                static_cast<std::int32_t>(u >> 16), static_cast<std::int32_t>(u >> 24));
    }
    void PutFour(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        // Expects the room to be there already. Only the low byte of each value survives, so 256
        // would be stored as 0; the cell walks of the save and of the server export therefore look
        // for values too wide for a byte. The last value needs no mask, since the shift pushes its
        // upper bits out.
        std::uint32_t w = (static_cast<std::uint32_t>(a) & 0xFFu) |
                          (static_cast<std::uint32_t>(b) & 0xFFu) << 8 |
                          (static_cast<std::uint32_t>(c) & 0xFFu) << 16 | static_cast<std::uint32_t>(d) << 24;
        std::uint8_t* p = buf_.data() + len_;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &w, 4);  // one store
        } else {
            for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(w >> (8 * i));
        }
        len_ += 4;
    }
    std::vector<std::uint8_t> buf_;
    std::size_t len_ = 0;
};

// Four bytes at a cursor (the low bytes of a, b, c and d), as ByteOut::Four writes them.
inline std::uint8_t* PutFourAt(std::uint8_t* p, std::int32_t a, std::int32_t b, std::int32_t c,
                               std::int32_t d) {
    // Makes no room check: the caller has reserved the bytes. It returns the cursor moved on by
    // four, so calls can be chained through one local pointer.
    std::uint32_t w = (static_cast<std::uint32_t>(a) & 0xFFu) | (static_cast<std::uint32_t>(b) & 0xFFu) << 8 |
                      (static_cast<std::uint32_t>(c) & 0xFFu) << 16 | static_cast<std::uint32_t>(d) << 24;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &w, 4);
    } else {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(w >> (8 * i));
    }
    return p + 4;
}

const std::vector<std::uint8_t>& Take(BitStream& s) {
    return s.bytes();
}

// The save set's cell file and the shape lists gathered beside it, in the order of the cell walk.
struct SaveBaseFiles {
    ByteOut cells, river, road, edge;
    std::int32_t nRiver = 0, nRoad = 0, nEdge = 0;

    explicit SaveBaseFiles(const MapEditorModel& m)
        // Room for five bytes a cell (a resource record's length): a map without hill names never grows it.
        : cells(9 + static_cast<std::size_t>(m.realWidth) * static_cast<std::size_t>(m.realHeight) * 5 + 64),
          river(4096),
          road(4096),
          edge(4096) {
        river.Int(0);  // the counts go in front once known
        road.Int(0);
        edge.Int(0);
        cells.Int(m.maxWidth());
        cells.Int(m.maxHeight());
        cells.Byte(static_cast<std::uint8_t>(CommonUtil::landTexMul));
    }
    void Add(const GridEditorInfo& g) {
        AddShapes(g);
        cells.Cell(g, false);
    }
    // The river, land-edge and road records of a cell.
    void AddShapes(const GridEditorInfo& g) {
        // The three tests are independent, so one cell may enter several lists. A river record
        // takes 8 bytes, an edge record 9 and a road record 7, each beginning with the cell's
        // index.
        if (g.isDrawRiver) {
            ++nRiver;
            river.Int(g.index);
            river.Four(g.riverTypes()[0], g.riverTypes()[1], g.riverTypes()[2], g.riverTypes()[3]);
        }
        if (g.isDrawLandMask && g.landMaskId > 0) {
            ++nEdge;
            edge.Int(g.index);
            edge.Byte(static_cast<std::uint8_t>(g.landMaskId));
            edge.Four(g.landMaskTypes()[0], g.landMaskTypes()[1], g.landMaskTypes()[2], g.landMaskTypes()[3]);
        }
        if (g.isRoad && g.roadData()) {
            ++nRoad;
            road.Int(g.index);
            road.Byte(static_cast<std::uint8_t>(g.roadData()->resID));
            // sx and sy are stored as flags, not as values: 0 stands for 1, and 1 for anything
            // else.
            road.Byte(g.roadData()->sx != 1 ? 1 : 0);
            road.Byte(g.roadData()->sy != 1 ? 1 : 0);
        }
    }
    // A cell the model lacks is written as a fresh record of its position: state 0, county 0, land 1, plain.
    void AddFresh() { cells.Four(0, 0, 1, MapGridType::LAND); }
    static std::vector<std::uint8_t>& Counted(ByteOut& list, std::int32_t n) {
        // Offset 0 is where the constructor wrote its placeholder 0 for the count.
        list.PatchInt(0, n);
        return list.Done();
    }
};

// The client chunk files of a map whose sizes are multiples of the chunk edge: chunk (cx, cy) for cx from
// -1 to W / 50 and cy from -1 to H / 50, kept in the order they are written (cx outer, cy inner).
struct ChunkFiles {
    // Numbers of the chunk column and row just past the map proper, which hold the far margin.
    // With W = 200, maxW is 4: columns 0 to 3 cover the map, and -1 and 4 are the margins.
    std::int32_t maxW, maxH;
    std::vector<ByteOut> files;
    std::vector<std::int32_t> colSlot;  // by x - mapMinX: the chunk column's first slot
    const MapEditorModel& m;

    static std::pair<std::int32_t, std::int32_t> Bounds(std::int32_t c, std::int32_t size, std::int32_t maxC,
                                                        std::int32_t offset) {
        // For a size of 200, column 1 spans 50 up to but not including 100, column -1 spans the
        // margin up to 0, and column 4 starts at 200. The size has to be a multiple of 50: with
        // 120, column 2 would count as the margin and cells 100 to 119 would fall into no chunk.
        if (c == -1) return {-offset, 0};
        if (c == maxC) return {size, size + offset};
        return {kClientChunk * c, std::min(size, kClientChunk * c + kClientChunk)};
    }
    static std::int32_t ChunkOf(std::int32_t v, std::int32_t size, std::int32_t maxC) {
        // The reverse of Bounds, and the two must agree: for a size of 200, -1 gives -1, 120 gives
        // 2 and 200 gives 4.
        return v < 0 ? -1 : v >= size ? maxC : v / kClientChunk;
    }
    explicit ChunkFiles(const MapEditorModel& model)
        : maxW(model.maxWidth() / kClientChunk), maxH(model.maxHeight() / kClientChunk), m(model) {
        // Columns and rows run from -1 to maxW and maxH, which makes maxW + 2 by maxH + 2 files.
        files.reserve(static_cast<std::size_t>(maxW + 2) * static_cast<std::size_t>(maxH + 2));
        for (std::int32_t cx = -1; cx <= maxW; ++cx)
            for (std::int32_t cy = -1; cy <= maxH; ++cy) {
                auto [x0, x1] = Bounds(cx, m.maxWidth(), maxW, CommonUtil::offsetWidth);
                auto [y0, y1] = Bounds(cy, m.maxHeight(), maxH, CommonUtil::offsetHeight);
                // Sixteen bytes for the four bounds written below, five for each cell as the
                // longest record without a hill name, and some slack so that a few names do not
                // force the buffer to grow.
                ByteOut& f = files.emplace_back(16 + static_cast<std::size_t>(x1 - x0) * (y1 - y0) * 5 + 64);
                f.Int(x0);
                f.Int(x1);
                f.Int(y0);
                f.Int(y1);
            }
        // The slot arithmetic is done once per column instead of once per cell. For a 100 by 100
        // map maxH is 2 and a chunk column holds 4 files, so x = 60 in chunk column 1 gets first
        // slot (1 + 1) * 4 = 8, which is chunk (1, -1).
        for (std::int32_t x = m.mapMinX; x < m.mapMaxX; ++x)
            colSlot.push_back((ChunkOf(x, m.maxWidth(), maxW) + 1) * (maxH + 2));
    }
    // One past the last column of the chunk column holding x.
    std::int32_t RunEnd(std::int32_t x) const {
        // Splits a row where the chunk file changes. On a map 100 wide, x = -3 runs to 0, x = 60
        // runs to 100, and x = 100 runs to the end of the right margin.
        if (x < 0) return 0;
        if (x >= m.maxWidth()) return m.mapMaxX;
        return std::min(m.maxWidth(), (x / kClientChunk + 1) * kClientChunk);
    }
    // The chunk slot offset of row y.
    std::int32_t RowSlot(std::int32_t y) const { return ChunkOf(y, m.maxHeight(), maxH) + 1; }
    ByteOut& At(std::int32_t x, std::int32_t rowSlot) {
        // `rowSlot` comes from RowSlot for the same row and counts within the chunk column, whose
        // row -1 is 0.
        return files[static_cast<std::size_t>(colSlot[static_cast<std::size_t>(x - m.mapMinX)] + rowSlot)];
    }
    static std::int32_t Index(std::size_t slot, std::int32_t maxH) {
        // Undoes the slot order: with maxH = 2, slot 8 gives cx = 8 / 4 - 1 = 1 and cy = 8 % 4 - 1
        // = -1. The index of that pair is the number in the chunk's file name.
        auto cx = static_cast<std::int32_t>(slot) / (maxH + 2) - 1,
             cy = static_cast<std::int32_t>(slot) % (maxH + 2) - 1;
        return CommonUtil::GetIndex(cx, cy);
    }
};

// The server base file and the fort list beside it, over the map proper.
struct ServerBaseFiles {
    ByteOut base, forts;
    std::int32_t nFort = 0;
    std::int32_t fortId;

    ServerBaseFiles(const MapEditorModel& m, std::int32_t fort)
        : base(8 + static_cast<std::size_t>(m.maxWidth()) * static_cast<std::size_t>(m.maxHeight()) * 4),
          forts(4096),
          fortId(fort) {
        base.Int(m.maxWidth());
        base.Int(m.maxHeight());
        forts.Int(0);  // the count goes in front once known
    }
    void Add(std::int32_t x, std::int32_t y, const GridEditorInfo& g) {
        base.Commit(AddAt(base.Reserve(4), x, y, g));
    }
    // The record of (x, y) at a cursor of the base file.
    std::uint8_t* AddAt(std::uint8_t* p, std::int32_t x, std::int32_t y, const GridEditorInfo& g) {
        // The starting pair is what a plain cell gets. Roads are not told apart here, and a fort
        // keeps the pair too, its position going to the fort list instead. The order of the tests
        // puts hill before river before resource, as in the save file.
        std::uint8_t kind = 0, value = 101;
        if (g.isHill) {
            kind = MapGridType::HILL;
            value = 0;
        } else if (g.isRiver) {
            kind = MapGridType::RIVER;
            value = 0;
        } else if (g.isRes && g.resType == fortId) {
            ++nFort;
            forts.Int(x);
            forts.Int(y);
        } else if (g.isRes) {
            kind = MapGridType::RES;
            value = static_cast<std::uint8_t>(g.resType);
        }
        return PutFourAt(p, g.bigAreaIndex, g.smallAreaIndex, kind, value);
    }
    // The fort file, none when the map has no fort.
    const std::vector<std::uint8_t>* Forts() {
        // A null result makes PutServerBase write no fort file, and the clean-up after the commit
        // then removes one left by an earlier export.
        if (nFort == 0) return nullptr;
        forts.PatchInt(0, nFort);
        return &forts.Done();
    }
};

// Decorations must fall into the whole 100-cell blocks of the client export.
std::optional<std::string> CheckDecorations(MapEditorModel& m) {
    const auto& list = m.GetDecorateList();
    if (!list) return std::nullopt;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const LandDecorateItemData& d = (*list)[i];
        // The same conversion with the same `false` as in AddExportDecorateItemData, so the cell
        // checked here is the cell the decoration is later grouped by. One outside the whole
        // blocks would be missed by the block walk of the export.
        GridPoint c = CommonUtil::GetPointByPos({d.posX, d.posY}, false);
        if (!MapFilesCtrl::IsDecorationCell(m, c))
            return "装饰不在整块范围内: 第" + std::to_string(i) + "个 id=" + std::to_string(d.decorateId) +
                   " 格子(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    }
    return std::nullopt;
}

// Every placed building and dock an export carries has a decimal id and its template: an export that left
// one out would ship a map without it.
std::optional<std::string> CheckExportedIds(MapEditorModel& m) {
    // Dereferences configId, so it is called only for objects that passed Exported.
    auto where = [](const auto& o) {
        return o.idName.value_or("") + " configId=" + *o.configId + " 位置(" + std::to_string(o.x) + "," +
               std::to_string(o.y) + ")";
    };
    // Objects that Exported turns down are not looked at: they go into no export, so a missing
    // template of theirs does not stand in its way.
    if (m.buildingDict)
        for (const auto& [k, b] : *m.buildingDict) {
            if (!Exported(b->configId)) continue;
            if (!IsDecimalInt(b->configId)) return "建筑configId不是整数:" + *b->configId;
            if (!b->data()) return "建筑模板缺失或无法读取,不能导出:" + where(*b);
        }
    if (m.dockDict)
        for (const auto& [k, d] : *m.dockDict) {
            if (!Exported(d->configId)) continue;
            if (!IsDecimalInt(d->configId)) return "码头configId不是整数:" + *d->configId;
            if (!d->data()) return "码头模板缺失或无法读取,不能导出:" + where(*d);
        }
    return std::nullopt;
}

}  // namespace

std::string MapFilesCtrl::GetClientSavePath(const std::string& m) {
    // The name stands twice, as the folder and as the beginning of each file name; callers append
    // the ending, so map "a" gets ".../client/a/a" + "_river.bytes".
    return Data() + "/MapEditor/MapsConfig/client/" + m + "/" + m;
}
std::string MapFilesCtrl::GetClientExportPath(const std::string& m) {
    return Data() + "/Res/MapConfig/map/" + m + "/" + m;
}
std::string MapFilesCtrl::GetClientExportLandPath(const std::string& m) {
    // The one export file that lies outside the map's own folder. ManifestOf, FinishSets,
    // MapFilesOf and ClientExportInPlace each deal with it separately for that reason.
    return Data() + "/Res/rawtexture/maps/" + m + "_land.png";
}
std::string MapFilesCtrl::GetServerExportFolder(const std::string& m) {
    return Data() + "/MapEditor/MapsConfig/server/" + m + "/";
}
std::string MapFilesCtrl::GetSaveManifest(const std::string& m) {
    // The manifest sits beside the files it describes. FinishSets and the completeness checks look
    // for it at this path, which has to be the one ManifestOf gives for the same files.
    return GetClientSavePath(m) + ".set";
}
std::string MapFilesCtrl::GetClientExportManifest(const std::string& m) {
    return GetClientExportPath(m) + ".set";
}
std::string MapFilesCtrl::GetServerExportManifest(const std::string& m) {
    return GetServerExportFolder(m) + m + ".set";
}
std::string MapFilesCtrl::GetViewFieldManifest() {
    return Data() + "/MapEditor/MapsConfig/Server/ViewField.set";
}

std::string MapFilesCtrl::ManifestOf(const std::string& path) {
    const std::string d = Data();
    // The map's name: the folder right below `folder`.
    auto under = [&](const std::string& folder) -> std::optional<std::string> {
        // For ".../client/a/a_river.bytes" the text between the folder and the next slash is "a".
        // A file lying directly in `folder` has no further slash and counts as no map's.
        if (!path.starts_with(folder)) return std::nullopt;
        const std::size_t slash = path.find('/', folder.size());
        if (slash == std::string::npos) return std::nullopt;
        return path.substr(folder.size(), slash - folder.size());
    };
    if (auto m = under(d + "/MapEditor/MapsConfig/client/")) return GetSaveManifest(*m);
    if (auto m = under(d + "/Res/MapConfig/map/")) return GetClientExportManifest(*m);
    if (auto m = under(d + "/MapEditor/MapsConfig/server/")) return GetServerExportManifest(*m);
    // The land picture is stored beside those of other maps, but belongs to the client export's
    // set. Its map name is what remains between the folder and "_land.png", and the size test
    // makes sure something does remain.
    const std::string land = d + "/Res/rawtexture/maps/";
    constexpr std::string_view kLand = "_land.png";
    if (path.starts_with(land) && path.ends_with(kLand) && path.size() > land.size() + kLand.size())
        return GetClientExportManifest(path.substr(land.size(), path.size() - land.size() - kLand.size()));
    // Whatever matched no map lands here, which is how the two view field files get their
    // manifest. The server one lies under "Server" with a capital S and so does not match the
    // "server/" folder above.
    return GetViewFieldManifest();
}

bool MapFilesCtrl::FinishSets(const std::string& m) {
    struct Set {
        std::string manifest;
        const char* name;
    };
    // Runs before a map is loaded, saved, exported or restored, so that a set whose placing was
    // interrupted is completed before its files are read or replaced. The first set that cannot be
    // finished refuses the whole operation.
    for (const Set& s : {Set{GetSaveManifest(m), "地图存档 "}, Set{GetClientExportManifest(m), "客户端导出 "},
                         Set{GetServerExportManifest(m), "服务端导出 "}}) {
        std::string error;
        if (!Tools::FileSet::Finish(s.manifest, &error))
            return Refuse("地图文件集未完成且无法补全:" + std::string(s.name) + m + " " + error);
    }
    // Every temporary in the map's own folders is the editor's; beside the land pictures only this map's.
    for (const std::string& dir :
         {fs::path(GetClientSavePath(m)).parent_path().string(),
          fs::path(GetClientExportPath(m)).parent_path().string(), GetServerExportFolder(m)})
        Engine::SafeFile::SweepDeadTemporaries(dir);
    // This folder is shared with other maps, so the sweep is narrowed to temporaries made for this
    // map's picture name.
    const fs::path land = GetClientExportLandPath(m);
    const std::string stem = Engine::SafeFile::TempNameFor(land.filename().string());
    Engine::SafeFile::SweepDeadTemporaries(land.parent_path(), [&](std::string_view s) { return s == stem; });
    return true;
}

std::string MapFilesCtrl::GetClientViewFieldPath() {
    return Data() + "/lua/Scene/SceneUtils/SceneViewFieldCfg.lua";
}
std::string MapFilesCtrl::GetServerViewFieldPath() {
    return Data() + "/MapEditor/MapsConfig/Server/ViewField_Server.bytes";
}

bool MapFilesCtrl::IsDecorationCell(const MapEditorModel& m, GridPoint c) {
    // Integer division cuts off the part block: a map of 150 by 250 cells allows x below 100 and y
    // below 200.
    const std::int32_t bw = (m.maxWidth() / kBlockCells) * kBlockCells;
    const std::int32_t bh = (m.maxHeight() / kBlockCells) * kBlockCells;
    return c.x >= 0 && c.y >= 0 && c.x < bw && c.y < bh;
}

bool MapFilesCtrl::IsSizeInIndexRange(std::int64_t w, std::int64_t h) {
    return MapEditorModel::IsSizeInIndexRange(w, h);
}

std::shared_ptr<Engine::Texture> MapFilesCtrl::MakeEmptyLandPicture(const MapEditorModel& m) {
    // The picture spans the margins as well. It is filled with pure red, which LandTypeAt reads as
    // land type 1, so a new map's cells are type 1 when the types are next taken from it.
    auto tex = Engine::Texture::Create(CommonUtil::landTexMul * (m.mapMaxX - m.mapMinX),
                                       CommonUtil::landTexMul * (m.mapMaxY - m.mapMinY));
    std::vector<Engine::Color32> red(static_cast<std::size_t>(tex->width()) * tex->height(),
                                     Engine::Color32{255, 0, 0, 255});
    tex->SetPixels32(red);
    tex->Apply();
    return tex;
}

std::int32_t MapFilesCtrl::LandTypeAt(const Engine::Texture* picture, std::int32_t x, std::int32_t y) {
    // Without a picture the answer is 0, which none of the color tests gives. The offsets shift
    // the cell because the picture starts at the margin's corner, not at cell (0, 0).
    if (!picture) return 0;
    Engine::Color c =
        CommonUtil::GetColFromTex(picture, x + CommonUtil::offsetWidth, y + CommonUtil::offsetHeight);
    // The strongest channel decides, and on a tie the earlier test wins: an even grey is type 1,
    // and equal green and blue above red is type 2.
    if (c.r >= c.g && c.r >= c.b) return 1;
    if (c.g >= c.r && c.g >= c.b) return 2;
    if (c.b >= c.r && c.b >= c.g) return 3;
    return 0;
}

void MapFilesCtrl::Begin() {
    // writtenSet_ and kept_ steer RemoveStale and Copy. Entries left from an earlier operation
    // would spare files that are now outdated, or copy old bytes into a new export.
    written.clear();
    removed.clear();
    messages.clear();
    lastError.clear();
    writtenSet_.clear();
    kept_.clear();
}

bool MapFilesCtrl::Refuse(std::string why) {
    // The result is false on both paths, so callers can return the call itself. In a dry run
    // lastError keeps the text of the last real operation.
    if (dry_) return false;  // a digest only: nothing to tell
    lastError = std::move(why);
    ShowError(lastError);
    return false;
}

bool MapFilesCtrl::CheckName(const std::string& m) {
    if (IsSafeName(m, false)) return true;
    return Refuse("地图名称不合法:" + m);
}

bool MapFilesCtrl::Put(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Hashed before the dry-run exit, so a dry run and a real save of the same map reach the same
    // digest. The path is not mixed in.
    if (set_) {
        // FNV-1a over each file's size and bytes, in the order the save set writes them.
        auto mix = [this](std::uint8_t b) { digest_ = (digest_ ^ b) * 0x100000001b3ull; };
        // The size goes in ahead of the bytes, so moving bytes from the end of one file to the
        // start of the next changes the digest.
        for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(bytes.size() >> (8 * i)));
        for (std::uint8_t b : bytes) mix(b);
    }
    if (dry_) return true;
    try {
        // With a set open the file is only staged, and reaches its place when the set commits.
        // Without one it is saved right away.
        if (set_)
            set_->SaveBytes(path, bytes, ManifestOf(path));
        else
            Tools::FileManager::SaveBytes(path, bytes);
    } catch (const std::exception& e) {
        return Refuse("写文件失败:" + path + " " + e.what());
    }
    // Noted as soon as the file is staged, so writtenSet_ describes the disk only after the
    // commit. RemoveStale therefore has to run after it.
    written.push_back({path, bytes.size()});
    writtenSet_.insert(fs::path(path).lexically_normal().string());
    return true;
}

bool MapFilesCtrl::PutKept(const std::string& path, std::vector<std::uint8_t>&& bytes) {
    // The bytes move into kept_ only after Put has used them. A dry run keeps none, since no
    // export follows it.
    if (!Put(path, bytes)) return false;
    if (!dry_) kept_[path] = std::move(bytes);
    return true;
}

bool MapFilesCtrl::PutText(const std::string& path, const std::string& text) {
    return Put(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool MapFilesCtrl::Copy(const std::string& from, const std::string& to) {
    // A file this operation wrote is copied from memory rather than read back.
    if (auto it = kept_.find(from); it != kept_.end()) return Put(to, it->second);
    // Staged with this operation: a file it did not write is no longer part of the set.
    if (set_) return true;
    auto bytes = Tools::FileManager::ReadFileBytes(from);
    // A missing source counts as success, because rivers, roads and the land picture are optional
    // parts.
    if (!bytes) return true;
    return Put(to, *bytes);
}

void MapFilesCtrl::RemoveStale(const std::string& folder, const std::string& m,
                               bool (*owns)(const std::string&, const std::string&)) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    // Names are collected first and removed afterwards, since it is unspecified whether a
    // directory walk notices entries that go away under it.
    std::vector<fs::path> stale;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        std::string name = e.path().filename().string();
        // Both sides are normalized paths, so different spellings of one path do not make a file
        // just written look outdated. Files that `owns` does not recognize stay.
        if (owns(m, name) && !writtenSet_.contains(e.path().lexically_normal().string()))
            stale.push_back(e.path());
    }
    for (const auto& p : stale)
        if (Engine::SafeFile::RemoveEntry(p, false, nullptr)) removed.push_back(p.string());
}

void MapFilesCtrl::StartWithoutScene() {
    CommonUtil::UseProjection(CommonUtil::kMapProjection);
    MapEditorResModel& res = MapEditorResModel::Instance();
    res.ReadResConfigs("");
    res.LoadAllHillInfo();
    res.RefreshCanDrawBuildingList();
    res.RefreshCanDrawDockList();
}

void MapFilesCtrl::ResetMapModel() {
    MapEditorModel& old = MapEditorModel::Instance();
    // What outlives the map is taken out before CleanModel: the hooks, the area size, the pool and
    // the cells' memory. `old` is not used after that call; the instance is fetched again.
    MapEditorHooks hooks = old.hooks;
    std::int32_t areaSize = old.areaSize;
    Engine::SceneObject* uiPool = old.uiPool;
    std::vector<GridEditorInfo> storage = old.TakeCellStorage();
    MapEditorModel::CleanModel();
    MapEditorModel& m = MapEditorModel::Instance();
    m.ReuseCellStorage(std::move(storage));
    m.hooks = std::move(hooks);
    m.areaSize = areaSize;
    m.uiPool = uiPool;
    MapEditYiJunModel::Instance().Reset();
    MapEditorBornpointModel::Instance().Reset();
    MapEditorSecBornpointModel::Instance().Reset();
    // Templates live in the model: read them again for the new one.
    MapEditorResModel::Instance().RefreshCanDrawBuildingList();
    MapEditorResModel::Instance().RefreshCanDrawDockList();
}

void MapFilesCtrl::ResetModel() {
    // Besides the map model this drops the camps, both born point models and the land picture.
    // Callers therefore make the checks that can refuse without harm beforehand.
    ResetMapModel();
    landPicture_.reset();
}

// The open map while a restore reads into a fresh model: everything ResetModel drops.
struct MapFilesCtrl::OpenMap {
    std::unique_ptr<MapEditorModel> model;
    MapEditYiJunModel camps;
    MapEditorBornpointModel born;
    MapEditorSecBornpointModel secBorn;
    std::shared_ptr<void> display;
    std::shared_ptr<Engine::Texture> land;
    bool hasMapData = false;
};

std::unique_ptr<MapFilesCtrl::OpenMap> MapFilesCtrl::SetAsideOpenMap() {
    DropShownMap();
    auto open = std::make_unique<OpenMap>();
    MapEditorModel& cur = MapEditorModel::Instance();
    auto fresh = std::make_unique<MapEditorModel>();
    fresh->hooks = cur.hooks;
    fresh->areaSize = cur.areaSize;
    fresh->uiPool = cur.uiPool;
    fresh->mapName = cur.mapName;
    // Replace hands back the open model whole, and from here the returned OpenMap owns it. If that
    // is dropped without PutBackOpenMap, the earlier map is gone.
    open->model = MapEditorModel::Replace(std::move(fresh));
    open->camps = std::move(MapEditYiJunModel::Instance());
    // Copied, while the camps are moved; both are reset by ResetModel a few lines on, so the
    // copies have to be taken before it.
    open->born = MapEditorBornpointModel::Instance();
    open->secBorn = MapEditorSecBornpointModel::Instance();
    open->display = SetAsideDisplay();
    open->land = LandPicture();
    open->hasMapData = hasMapData;
    ResetModel();
    return open;
}

void MapFilesCtrl::PutBackOpenMap(std::unique_ptr<OpenMap> open) {
    DropShownMap();
    // Undoes SetAsideOpenMap: the model goes in first, then the camps, born points, display and
    // picture that belong to it. Whatever a failed restore had read is replaced.
    MapEditorModel::Replace(std::move(open->model));
    MapEditYiJunModel::Instance() = std::move(open->camps);
    MapEditorBornpointModel::Instance() = std::move(open->born);
    MapEditorSecBornpointModel::Instance() = std::move(open->secBorn);
    PutBackDisplay(std::move(open->display));
    SetLandPicture(std::move(open->land));
    hasMapData = open->hasMapData;
    // The templates the emptied model read again are the ones the open model holds.
    GetResModel().RefreshCanDrawBuildingList();
    GetResModel().RefreshCanDrawDockList();
    // There may have been no map open at all, in which case nothing has to be shown again.
    if (!GetModel().HasGridDict()) return;
    ShowPutBackMap();
}

std::optional<std::uint64_t> MapFilesCtrl::SaveSetDigest() {
    // While this is set, Put hashes without writing and Refuse stays silent. It still runs the
    // real SaveSet, so a hill refit or a refresh of the land types that is due does change the
    // model.
    dry_ = true;
    // The name only makes paths, which the digest leaves out.
    bool ok = SaveSet("unsaved");
    dry_ = false;
    // A save that would be refused has no digest, and HasUnsavedChanges takes that as changed.
    if (!ok) return std::nullopt;
    return digest_;
}

bool MapFilesCtrl::HasUnsavedChanges() {
    MapEditorModel& m = GetModel();
    // Without a loaded map or any cells there is nothing to lose. Past this point doubt counts as
    // changed: no saved digest, no digest now, or two that differ.
    if (!hasMapData || !m.HasGridDict() || m.GridCount() == 0) return false;
    if (!savedDigest_) return true;
    auto now = SaveSetDigest();
    return !now || *now != *savedDigest_;
}

void MapFilesCtrl::MarkSaved() {
    savedDigest_ = SaveSetDigest();
}

// ---- new map, geometry, delete ----

bool MapFilesCtrl::CreateMapFun() {
    Begin();
    MapEditorModel& old = GetModel();
    std::int32_t w = old.maxWidth(), h = old.maxHeight();
    // Text that is not entirely a number leaves `out` alone. With "abc" as the width, both old
    // sizes are kept, because the height is read only after the width succeeded; with "200" and
    // "abc" the new width goes with the old height.
    auto parse = [&](const std::string& text, std::int32_t& out) {
        std::int32_t v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
            Engine::Log::Error("尺寸不是整数:" + text);
            return false;
        }
        out = v;
        return true;
    };
    if (parse(widthStr, w)) parse(heightStr, h);
    // Tested before ResetModel, so a refused size leaves the open map untouched. The multiple of
    // 50 lets the client chunks cover the map exactly.
    if (w <= 0 || h <= 0 || w % kClientChunk != 0 || h % kClientChunk != 0 || !IsSizeInIndexRange(w, h))
        return Refuse("地图尺寸必须是50的正整数倍且格子索引不超出int32:" + std::to_string(w) + "x" +
                      std::to_string(h));
    ResetModel();
    // The new map comes from no save set, so deleting the earlier map's files must not be taken
    // for deleting this one's.
    openSetName.reset();
    MapEditorModel& m = GetModel();
    m.SetMaxWidth(w);
    m.SetMaxHeight(h);
    // The division is done in float so that ceil has a fraction to round up: 100 cells with an
    // area size of 30 give 3.33, then 4, and 5 with the one added.
    m.maxAreaWidth = static_cast<std::int32_t>(std::ceil(static_cast<float>(w) / m.areaSize)) + 1;
    m.maxAreaHeight = static_cast<std::int32_t>(std::ceil(static_cast<float>(h) / m.areaSize)) + 1;
    m.InitGridDict();
    BuildDisplay();
    // The loops run over the margins too, so coordinates start below 0.
    for (std::int32_t x = m.mapMinX; x < m.mapMaxX; ++x)
        for (std::int32_t y = m.mapMinY; y < m.mapMaxY; ++y) m.AddGridInfo(GridEditorInfo(x, y));
    SetLandPicture(MakeEmptyLandPicture(m));
    ShowCreatedMap();
    hasMapData = true;
    return true;
}

bool MapFilesCtrl::DelMapFiles(const std::string& m) {
    Begin();
    if (m.empty()) {
        Engine::Log::Error("没有选择文件删除");
        return Refuse("没有选择文件删除");
    }
    if (!CheckName(m)) return false;
    // MapFilesOf names whole folders plus the land picture. `removed` receives only those whose
    // removal succeeded.
    for (const std::string& p : MapFilesOf(m))
        if (Engine::SafeFile::RemoveEntry(p, true, nullptr)) removed.push_back(p);
    // The open map's own set gone: it is unsaved work again.
    if (openSetName == m) {
        openSetName.reset();
        savedDigest_.reset();
    }
    return true;
}

std::vector<std::string> MapFilesCtrl::MapFilesOf(const std::string& m) {
    std::vector<std::string> out;
    // An unsafe name gives an empty list, so no path that might lead out of the folders is built
    // from it.
    if (!IsSafeName(m, false)) return out;
    std::error_code ec;
    for (const std::string& p :
         {Data() + "/MapEditor/MapsConfig/client/" + m, Data() + "/Res/MapConfig/map/" + m,
          GetClientExportLandPath(m), Data() + "/MapEditor/MapsConfig/server/" + m})
        if (fs::exists(fs::symlink_status(p, ec))) out.push_back(p);
    return out;
}

// ---- save set ----

bool MapFilesCtrl::SaveClientFile(const std::string& m) {
    Begin();
    return CheckName(m) && FinishSets(m) && SaveSet(m);
}

bool MapFilesCtrl::SaveSet(const std::string& m, ChunkBytes* chunks) {
    if (!CheckName(m)) return false;
    MapEditorModel& model = GetModel();
    // An empty model is refused here, so a dry run without cells has no digest and a real save
    // does not replace a good set with nothing.
    if (!model.HasGridDict() || model.GridCount() == 0) return Refuse("没有地图数据");
    // The byte check must come before the hill refit and the land-type refresh change any cell; when both
    // have nothing to do it rides along the cell walk below instead of walking the cells once more.
    bool checkInWalk = !HillsDirty() && !LandPicture();
    if (!checkInWalk) {
        if (auto wide = model.CheckByteFields()) return Refuse(*wide);
        FitHills();
        RefreshLandTypes();
    }
    // Every file of the set is written under a temporary name first: a failure on any one leaves the
    // whole saved map as it was. Within an export the export's own set takes the files and is put in
    // place with them.
    const bool inExport = set_.has_value();
    WriteSet write(*this);
    // The start value of FNV-1a. It is set before the first Put of the set, so leftovers of an
    // earlier run do not enter the digest.
    digest_ = 0xcbf29ce484222325ull;
    if (!WriteBaseFiles(m, chunks, checkInWalk) || !SaveMapSaveData(m) || !SaveLandMap(m) ||
        !SaveAreaFile(m) || !SaveBuildingFile(m) || !SaveDecorate(m) || !SaveYiJun(m))
        return false;
    // Taken now because an export goes on to Put its own files, which mix into digest_ as well.
    // The value becomes savedDigest_ only in SaveSetInPlace, once the files really are in place.
    stagedDigest_ = digest_;
    // Within an export the commit is left to the export, which calls SaveSetInPlace afterwards
    // through ClientExportInPlace. A dry run stops here with its digest and touches neither disk
    // nor saved state.
    if (dry_ || inExport) return true;
    return write.Commit() && SaveSetInPlace(m);
}

bool MapFilesCtrl::SaveSetInPlace(const std::string& m) {
    // Call after a successful commit only: it declares the staged bytes to be the saved ones, and
    // it deletes save files that this save did not write, such as the river file of a map that has
    // no rivers left.
    savedDigest_ = stagedDigest_;
    openSetName = m;
    RemoveStale(Data() + "/MapEditor/MapsConfig/client/" + m, m, OwnsSaveName);
    return true;
}

MapFilesCtrl::WriteSet::WriteSet(MapFilesCtrl& v) : files(v), outer(v.set_.has_value()) {
    // Only the outermost WriteSet opens the set. One created inside an export finds it open, and
    // its files join it.
    if (!outer) files.set_.emplace();
}

MapFilesCtrl::WriteSet::~WriteSet() {
    // The outermost one closes the set on each way out, so a step that fails before the commit
    // does not leave a set open for the next operation to write into.
    if (!outer) files.set_.reset();
}

bool MapFilesCtrl::WriteSet::Commit() {
    try {
        // Meant for the outermost owner. SaveSet returns before reaching this when an export holds
        // the set.
        files.set_->Commit();
    } catch (const Tools::SetError& e) {
        // committed() tells two failures apart. Before that point the old files still stand; after
        // it the new set counts, even if some files have yet to be moved.
        if (!e.committed()) return files.Refuse(std::string("写文件失败,原文件未改动:") + e.what());
        // The new set is on disk and is finished at the next open: the open map is not what was saved.
        files.savedDigest_.reset();
        return files.Refuse(std::string("文件已写入但未全部就位,下次打开时补全:") + e.what());
    } catch (const std::exception& e) {
        return files.Refuse(std::string("写文件失败:") + e.what());
    }
    return true;
}

void MapFilesCtrl::RefreshLandTypes() {
    // From the land picture, whichever front end saves; without one the cells keep their types.
    MapEditorModel& model = GetModel();
    const std::shared_ptr<Engine::Texture> land = LandPicture();
    if (!land) return;
    // Only the map proper is refreshed. Margin cells keep the types they have, though the picture
    // covers them too.
    for (std::int32_t y = 0; y < model.maxHeight(); ++y)
        for (std::int32_t x = 0; x < model.maxWidth(); ++x)
            if (GridEditorInfo* g = model.GetGridInfoByXY(x, y)) g->landType = LandTypeAt(land.get(), x, y);
}

bool MapFilesCtrl::SaveClientBaseData(const std::string& m) {
    RefreshLandTypes();
    return WriteBaseFiles(m, nullptr, false);
}

bool MapFilesCtrl::WriteBaseFiles(const std::string& m, ChunkBytes* chunkBytes, bool checkBytes) {
    MapEditorModel& model = GetModel();
    // Collects the cell file and the three shape lists in memory. Nothing reaches Put until the
    // walk has ended without finding a value too wide, so a refusal leaves nothing staged by this
    // method.
    SaveBaseFiles save(model);
    std::optional<ChunkFiles> chunks;
    if (chunkBytes) chunks.emplace(model);
    // One walk, rows outer: each file takes its cells in its own order, which this walk keeps (a chunk's
    // rows arrive one after the other, each as one run of its columns). A row goes out in runs of one chunk
    // column each, both records of a cell written through local cursors.
    std::optional<std::string> wide;
    // `wide` ends both outer loops as soon as a cell fails the byte check.
    for (std::int32_t y = model.mapMinY; y < model.mapMaxY && !wide; ++y) {
        const MapEditorModel::RowCells row = model.Row(y);
        const std::int32_t rowSlot = chunks ? chunks->RowSlot(y) : 0;
        for (std::int32_t x = model.mapMinX; x < model.mapMaxX && !wide;) {
            // Without chunk files the whole row is one run. With them a run stops where the chunk
            // column ends, so one `chunk` pointer serves all of it.
            const std::int32_t end = chunks ? chunks->RunEnd(x) : model.mapMaxX;
            ByteOut* chunk = chunks ? &chunks->At(x, rowSlot) : nullptr;
            // Five bytes a record but a hill's, whose name makes room of its own.
            std::uint8_t* sp = save.cells.Reserve(static_cast<std::size_t>(end - x) * 5);
            std::uint8_t* cp = chunk ? chunk->Reserve(static_cast<std::size_t>(end - x) * 5) : nullptr;
            for (; x < end; ++x) {
                const GridEditorInfo* g = row.At(x);
                if (!g) {  // a fresh record of its position: state 0, county 0, land 1, plain
                    // The two files differ for a missing cell: the save file gets land type 1, so
                    // that it loads as a plain cell, while the chunk file gets four zero bytes.
                    sp = PutFourAt(sp, 0, 0, 1, MapGridType::LAND);
                    if (cp) cp = PutFourAt(cp, 0, 0, 0, 0);
                    continue;
                }
                if (checkBytes && (wide = MapEditorModel::ByteFieldProblem(*g))) break;
                // AddShapes makes finer tests of its own; this one spares plain cells the call.
                if (g->isDrawRiver || g->isDrawLandMask || g->isRoad) save.AddShapes(*g);
                // The save file's kind; the chunk files also tell a plain road.
                std::uint8_t kind = MapGridType::LAND;
                if (g->isHill)
                    kind = MapGridType::HILL;
                else if (g->isRiver)
                    kind = MapGridType::RIVER;
                else if (g->isRes)
                    kind = MapGridType::RES;
                // The kind ROAD is used only in the chunk files and only where the cell would be
                // plain land. In the save set a road is told by its record in the road list.
                const std::uint8_t chunkKind =
                    kind == MapGridType::LAND && g->isRoad ? MapGridType::ROAD : kind;
                const std::int32_t big = g->bigAreaIndex, small = g->smallAreaIndex, land = g->landType;
                const auto res = static_cast<std::uint8_t>(g->resType);
                sp = PutFourAt(sp, big, small, land, kind);
                if (cp) cp = PutFourAt(cp, big, small, land, chunkKind);
                if (kind == MapGridType::RES) {
                    *sp++ = res;
                    if (cp) *cp++ = res;
                } else if (kind == MapGridType::HILL) {
                    // Text appends at the buffer's own length and may move the bytes, so the
                    // cursor is committed before it and reserved anew after it. A hill at x = 60
                    // in a run that ends at 100 leaves 39 cells, hence 195 bytes.
                    const std::size_t rest = static_cast<std::size_t>(end - x - 1) * 5;
                    save.cells.Commit(sp);
                    save.cells.Text(g->hillResName());
                    sp = save.cells.Reserve(rest);
                    if (chunk) {
                        chunk->Commit(cp);
                        chunk->Text(g->hillResName());
                        cp = chunk->Reserve(rest);
                    }
                }
            }
            save.cells.Commit(sp);
            if (chunk) chunk->Commit(cp);
        }
    }
    if (wide) return Refuse(*wide);
    std::string p = GetClientSavePath(m);
    // Done cuts off the spare room first, so the file holds the records and nothing after them.
    if (!Put(p + ".bytes", save.cells.Done())) return false;
    // The client export copies these three.
    if (save.nRiver > 0 &&
        !PutKept(p + "_river.bytes", std::move(SaveBaseFiles::Counted(save.river, save.nRiver))))
        return false;
    if (save.nRoad > 0 &&
        !PutKept(p + "_road.bytes", std::move(SaveBaseFiles::Counted(save.road, save.nRoad))))
        return false;
    // Unlike rivers and roads this file is written for an empty list too, and then holds just the
    // count 0.
    if (!PutKept(p + "_landEdge.bytes", std::move(SaveBaseFiles::Counted(save.edge, save.nEdge))))
        return false;
    // The chunk bytes are handed over in slot order. PutChunkFiles works out each file's number
    // from that position, so the order must not change in between.
    if (chunkBytes && chunks) {
        chunkBytes->clear();
        chunkBytes->reserve(chunks->files.size());
        for (ByteOut& f : chunks->files) chunkBytes->push_back(std::move(f.Done()));
    }
    return true;
}

bool MapFilesCtrl::SaveMapSaveData(const std::string& m) {
    MapEditorSaveConfig c;
    c.bornPointSpaceX = GetBornModel().bornPointSpaceX;
    c.bornPointSpaceY = GetBornModel().bornPointSpaceY;
    c.bornAreaStr = GetBornModel().AreaListText();
    c.secBornPointSpaceX = GetSecBornModel().bornPointSpaceX;
    c.secBornPointSpaceY = GetSecBornModel().bornPointSpaceY;
    c.secBornAreaStr = GetSecBornModel().AreaListText();
    c.resConfigName = GetResModel().curMapConfigName;
    return PutText(GetClientSavePath(m) + "_save.txt", WriteSaveConfigJson(c));
}

bool MapFilesCtrl::SaveLandMap(const std::string& m) {
    const std::shared_ptr<Engine::Texture> tex = LandPicture();
    // No picture, no file. The clean-up after the commit then removes a "_land.png" left from an
    // earlier save. With a picture the bytes are kept for the copy into the client export.
    if (!tex) return true;
    return PutKept(GetClientSavePath(m) + "_land.png", tex->EncodeToPNG());
}

bool MapFilesCtrl::SaveAreaFile(const std::string& m) {
    const auto& areas = GetModel().areaDict;
    // A map without areas has no such file, and an old one is removed as outdated once the save is
    // in place.
    if (!areas || areas->empty()) return true;
    return PutText(GetClientSavePath(m) + "_area.txt", WriteAreaJson(*areas));
}

bool MapFilesCtrl::SaveBuildingFile(const std::string& m) {
    MapEditorModel& model = GetModel();
    return PutText(GetClientSavePath(m) + "_building.txt",
                   WriteSaveBuildingJson(model.buildingDict, model.dockDict));
}

bool MapFilesCtrl::SaveDecorate(const std::string& m) {
    const auto& list = GetModel().GetDecorateList();
    // An empty list writes no file. Otherwise the count is followed by five ints, 20 bytes, for
    // each decoration, the size that the loader checks to the byte.
    if (!list || list->empty()) return true;
    BitStream s;
    s.WriteInt(static_cast<std::int32_t>(list->size()));
    for (const auto& d : *list) {
        s.WriteInt(d.decorateId);
        s.WriteInt(Hundredths(d.posX));
        s.WriteInt(Hundredths(d.posY));
        s.WriteInt(Hundredths(d.angle));
        s.WriteInt(Hundredths(d.scale));
    }
    return Put(GetClientSavePath(m) + "_decorate.bytes", Take(s));
}

bool MapFilesCtrl::SaveYiJun(const std::string& m) {
    MapEditYiJunModel& camps = MapEditYiJunModel::Instance();
    const auto& ids = camps.GetIdList();
    if (!ids || ids->empty()) return true;
    std::vector<std::shared_ptr<MapYiJunMainData>> list;
    // An id without camp data is left out of the list instead of failing the save.
    for (std::int32_t id : *ids)
        if (auto c = camps.GetOneYiJunData(id)) list.push_back(std::move(c));
    return PutText(GetClientSavePath(m) + "_yijun.txt", WriteYiJunJson(list));
}

// ---- load ----

bool MapFilesCtrl::FailLoad(std::string why) {
    // The model may be half filled by now, so it is emptied before the message is shown. It
    // therefore suits only failures after the earlier map has been dropped or set aside.
    ResetModel();
    return Refuse(std::move(why));
}

bool MapFilesCtrl::LoadMap(const std::string& m) {
    Begin();
    if (!CheckName(m) || !FinishSets(m)) return false;
    std::string p = GetClientSavePath(m);
    if (!Tools::FileManager::IsFileExists(p + ".bytes")) return Refuse("没有找到地图文件:" + p + ".bytes");
    // A save set cut short or mixed is refused by name before the open map is dropped.
    if (auto bad = Tools::FileSet::Check(GetSaveManifest(m), "地图存档 " + m, true))
        return Refuse("地图文件不完整:" + *bad);
    // The open map is given up here. The checks above end with Refuse and leave it as it was; the
    // failures below end with an empty model.
    ResetModel();
    openSetName.reset();
    MapEditorResModel& res = GetResModel();
    std::string error;
    if (!res.LoadAreas(p + "_area.txt", error)) return FailLoad(error);
    if (Tools::FileManager::IsFileExists(p + "_land.png")) {
        auto bytes = Tools::FileManager::ReadFileBytes(p + "_land.png");
        auto tex = Engine::Texture::Create(2, 2);
        if (!bytes || !tex->LoadImage(*bytes)) return FailLoad("地表图片无法解码:" + p + "_land.png");
        SetLandPicture(tex);
    }
    if (!LoadClientBaseInfo(m)) return false;
    // The land picture holds the cells' land types, one pixel a cell (margins included): another size
    // would rewrite them all at the next save.
    if (const std::shared_ptr<Engine::Texture> tex = LandPicture()) {
        // Possible only after LoadClientBaseInfo, which reads the map's size. The picture itself
        // was decoded earlier, so a broken one fails before the cells are read.
        const std::int32_t w = CommonUtil::landTexMul * GetModel().realWidth,
                           h = CommonUtil::landTexMul * GetModel().realHeight;
        if (tex->width() != w || tex->height() != h)
            return FailLoad("地表图片尺寸不对(" + std::to_string(tex->width()) + "x" +
                            std::to_string(tex->height()) + ",应为" + std::to_string(w) + "x" +
                            std::to_string(h) + "):" + p + "_land.png");
    }
    if (!res.LoadBuilding(p + "_building.txt", error)) return FailLoad(error);
    // River, road and edge records name their cells by index, so the cells have to be in the model
    // first.
    if (!res.LoadRiver(p + "_river.bytes", error) || !res.LoadRoad(p + "_road.bytes", error) ||
        !res.LoadLandEdge(p + "_landEdge.bytes", error))
        return FailLoad(error);
    if (!LoadDecorateAndCamps(p)) return false;
    RefreshPictures();
    if (!LoadSaveConfig(p)) return false;
    // The tables are read: a cell value none of them holds is a damaged cell file.
    if (auto bad = FirstUnknownCellValue(GetModel(), true, false, fortId))
        return FailLoad("地图文件损坏(" + bad->Text() + "):" + p + ".bytes");
    ShowLoadedParts();
    // Set on full success only. DelMapFiles compares against it to tell whether the open map has
    // just lost its files.
    openSetName = m;
    return true;
}

void MapFilesCtrl::ShowLoadedParts() {
    // Needs LoadSaveConfig to have run, since that sets the spacings and area texts of both born
    // point models. Loading and restoring both end here, and this is where the map starts to count
    // as present.
    GetBornModel().CreateBornPointPointFun();
    GetSecBornModel().CreateBornPointPointFun();
    ShowLoaded();
    hasMapData = true;
}

namespace {

// The first member of the camps that names no cell of the map (its index and cells disagree, or lie off
// it) or a radius past the largest; empty when there is none.
std::string CampProblem(const std::vector<std::shared_ptr<MapYiJunMainData>>& camps) {
    MapEditorModel& m = GetModel();
    auto bad = [&](const std::optional<MapPoint>& p) {
        // An absent position is not bad by itself. A present one must name an existing cell and
        // carry the index that belongs to its x and y, so an edited or damaged pair of them is
        // caught.
        return p && (!m.GetGridInfoByXY(p->x, p->y) || CommonUtil::GetIndex(p->x, p->y) != p->index);
    };
    for (std::size_t i = 0; i < camps.size(); ++i) {
        const MapYiJunMainData& c = *camps[i];
        const std::string at = "data." + std::to_string(i);
        // The camp's own position is the one that must be present; the positions of buildings,
        // stay points and patrol points are checked only where they are given.
        if (!c.pos || bad(c.pos)) return at + ".pos";
        if (c.radius < 0 || c.radius > MapEditYiJunModel::kMaxRadius)
            return at + ".radius 应在0.." + std::to_string(MapEditYiJunModel::kMaxRadius);
        if (c.buildings)
            for (const auto& b : *c.buildings)
                if (bad(b->pos)) return at + ".buildings.pos";
        if (c.stayPoints)
            for (const auto& s : *c.stayPoints)
                if (bad(s->pos)) return at + ".stayPoints.pos";
        if (c.patrolList)
            for (const auto& line : *c.patrolList)
                if (line->pointList)
                    for (const auto& pt : *line->pointList)
                        if (bad(pt->pos)) return at + ".patrolList.pointList.pos";
    }
    return {};
}

}  // namespace

bool MapFilesCtrl::LoadDecorateAndCamps(const std::string& p) {
    std::string error;
    // A missing decoration file just leaves the map without decorations.
    if (auto bytes = Tools::FileManager::ReadFileBytes(p + "_decorate.bytes")) {
        MapFileReader r(*bytes);
        std::int32_t n = r.ReadInt();
        // The size must fit exactly: 3 decorations take 4 + 60 bytes. Because the count is tied to
        // the bytes really there, a damaged count cannot cause a huge reservation below.
        if (!r.ok() || n < 0 || static_cast<std::size_t>(n) * 20 != r.remaining())
            return FailLoad("地图文件损坏(length):" + p + "_decorate.bytes");
        std::vector<LandDecorateItemData> list;
        list.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            LandDecorateItemData d;
            d.decorateId = r.ReadInt();
            // Values are stored as hundredths and divided in single precision, which is the form
            // Hundredths recognizes and turns back into the same number at the next save.
            d.posX = static_cast<float>(r.ReadInt()) / 100.0f;
            d.posY = static_cast<float>(r.ReadInt()) / 100.0f;
            d.angle = static_cast<float>(r.ReadInt()) / 100.0f;
            d.scale = static_cast<float>(r.ReadInt()) / 100.0f;
            list.push_back(d);
        }
        GetModel().SetDecorateList(std::move(list));
        ShowDecorations();
    }
    if (Tools::FileManager::IsFileExists(p + "_yijun.txt")) {
        auto camps = ReadYiJunJson(Tools::FileManager::ReadFileText(p + "_yijun.txt", true), error);
        // `error` does double duty: the reader fills it when the JSON is bad, and otherwise it
        // takes CampProblem's answer, where an empty text means the camps are fine.
        if (camps) error = CampProblem(*camps);
        if (!camps || !error.empty()) return FailLoad("地图文件损坏(JSON " + error + "):" + p + "_yijun.txt");
        MapEditYiJunModel::Instance().SetSaveData(*camps);
    }
    return true;
}

bool MapFilesCtrl::LoadSaveConfig(const std::string& p) {
    MapEditorResModel& res = GetResModel();
    std::string error;
    // Optional: without the file both born point models stay as the reset left them.
    if (Tools::FileManager::IsFileExists(p + "_save.txt")) {
        auto c = ReadSaveConfigJson(Tools::FileManager::ReadFileText(p + "_save.txt", true), error);
        if (!c) return FailLoad("地图文件损坏(JSON " + error + "):" + p + "_save.txt");
        GetBornModel().bornPointSpaceX = c->bornPointSpaceX;
        GetBornModel().bornPointSpaceY = c->bornPointSpaceY;
        GetBornModel().areaListText = c->bornAreaStr;
        GetSecBornModel().bornPointSpaceX = c->secBornPointSpaceX;
        GetSecBornModel().bornPointSpaceY = c->secBornPointSpaceY;
        GetSecBornModel().areaListText = c->secBornAreaStr;
        ShowSaveConfig(*c);
        res.ReadResConfigs(c->resConfigName);
    }
    return true;
}

bool MapFilesCtrl::LoadClientBaseInfo(const std::string& m) {
    std::string path = GetClientSavePath(m) + ".bytes";
    auto bytes = Tools::FileManager::ReadFileBytes(path);
    if (!bytes) return FailLoad("没有找到地图文件:" + path);
    MapFileReader r(*bytes);
    std::int32_t W = r.ReadInt();
    std::int32_t H = r.ReadInt();
    // Steps over the one-byte picture scale that SaveBaseFiles puts after the two sizes. The value
    // is not used, but without the read each record would be taken one byte too early.
    r.ReadByte();
    if (!r.ok() || !IsSizeInIndexRange(W, H)) return FailLoad("地图文件损坏(header):" + path);
    // Every record is at least four bytes: a claimed size the file cannot hold is refused before allocating.
    if (static_cast<std::uint64_t>(W + 8) * static_cast<std::uint64_t>(H + 8) * 4 > r.remaining())
        return FailLoad("地图文件损坏(length):" + path);
    widthStr = std::to_string(W);
    heightStr = std::to_string(H);
    MapEditorModel& model = GetModel();
    // The sizes go in before InitGridDict, and the cells can be placed only after that.
    model.SetMaxWidth(W);
    model.SetMaxHeight(H);
    model.maxAreaWidth = model.realWidth / model.areaSize;
    model.maxAreaHeight = model.realHeight / model.areaSize;
    model.InitGridDict();
    BuildDisplay();
    std::int32_t land = 0, resCount = 0, river = 0, hill = 0;
    // Rows outside, columns inside, margins included, exactly as WriteBaseFiles emits them.
    // Records hold no position, so the order alone places them: the first is cell (-offsetWidth,
    // -offsetHeight).
    for (std::int32_t row = 0; row < model.realHeight; ++row)
        for (std::int32_t c = 0; c < model.realWidth; ++c) {
            GridEditorInfo* g =
                model.EmplaceGridInfo(c - CommonUtil::offsetWidth, row - CommonUtil::offsetHeight);
            if (!g || !MapEditorResModel::ReadOneGridInfo(r, *g))
                return FailLoad("地图文件损坏(length):" + path);
            if (g->isRes)
                ++resCount;
            else if (g->isRiver)
                ++river;
            else if (g->isHill)
                ++hill;
            else
                ++land;
        }
    // Bytes left over are as bad as bytes missing: they mean that the sizes in front do not match
    // the records.
    if (!r.AtEnd()) return FailLoad("地图文件损坏(length):" + path);
    model.mapName = m;
    ShowBaseCells();
    Engine::Log::Info("landCount = " + std::to_string(land) + ",resCount = " + std::to_string(resCount) +
                      ",riverCount = " + std::to_string(river) + ",hillCount = " + std::to_string(hill));
    return true;
}

// ---- client export ----

bool MapFilesCtrl::ExportClientFile(const std::string& m) {
    Begin();
    if (!CheckName(m) || !FinishSets(m)) return false;
    WriteSet write(*this);
    // Nothing outdated is removed unless both the staging and the commit succeeded, so a failed
    // export keeps the previous files.
    if (!StageClientExport(m) || !write.Commit()) return false;
    ClientExportInPlace(m);
    return true;
}

bool MapFilesCtrl::ExportAll(const std::string& m) {
    Begin();
    if (!CheckName(m) || !FinishSets(m)) return false;
    // One set holds the save files and both exports, so a server part that fails also holds back
    // the client files staged before it.
    WriteSet write(*this);
    if (!StageClientExport(m) || !StageServerExport(m) || !write.Commit()) return false;
    ClientExportInPlace(m);
    RemoveStale(GetServerExportFolder(m), m, OwnsServerName);
    return true;
}

bool MapFilesCtrl::StageClientExport(const std::string& m) {
    MapEditorModel& model = GetModel();
    if (!model.HasGridDict() || model.GridCount() == 0) return Refuse("没有地图数据");
    std::int32_t W = model.maxWidth(), H = model.maxHeight();
    // These checks come before the first file is staged. Sizes that are not multiples of 50 would
    // leave cells that no chunk covers.
    if (W <= 0 || H <= 0 || W % kClientChunk != 0 || H % kClientChunk != 0 || !IsSizeInIndexRange(W, H))
        return Refuse("地图尺寸必须是50的正整数倍:" + std::to_string(W) + "x" + std::to_string(H));
    if (auto bad = CheckDecorations(model)) return Refuse(*bad);
    if (auto bad = CheckExportedIds(model)) return Refuse(*bad);
    if (auto bad = FirstUnknownCellValue(model, false, false, fortId))
        return Refuse("不能导出:" + bad->Text());
    // The save set and the export are one set of files, put in place together. The chunk files come from
    // the save set's cell walk.
    ChunkBytes chunks;
    if (!SaveSet(m, &chunks)) return false;
    std::string save = GetClientSavePath(m), out = GetClientExportPath(m);
    // The copies take the bytes that SaveSet kept in memory, because the staged files are not yet
    // at their paths. A part that the save did not write is skipped, and its old export file is
    // removed after the commit.
    return PutChunkFiles(m, chunks) && Copy(save + "_land.png", GetClientExportLandPath(m)) &&
           ExportClientBuildingFile(m) && Copy(save + "_river.bytes", out + "_river.bytes") &&
           Copy(save + "_road.bytes", out + "_road.bytes") &&
           Copy(save + "_landEdge.bytes", out + "_landEdge.bytes") && ExportClientDecorateFile(m);
}

void MapFilesCtrl::ClientExportInPlace(const std::string& m) {
    SaveSetInPlace(m);
    RemoveStale(Data() + "/Res/MapConfig/map/" + m, m, OwnsClientName);
    // The land picture lies outside the folder RemoveStale has just swept, so an outdated one is
    // dealt with here. It goes only if this export wrote none.
    std::string land = GetClientExportLandPath(m);
    std::error_code ec;
    if (!writtenSet_.contains(fs::path(land).lexically_normal().string()) &&
        fs::exists(fs::symlink_status(land, ec)) && Engine::SafeFile::RemoveEntry(land, false, nullptr))
        removed.push_back(land);
}

bool MapFilesCtrl::ExportClientMapBaseSubFile(const std::string& m) {
    // Writes the same head and chunk files as PutChunkFiles, but looks up each cell by its
    // coordinates for one chunk after another instead of taking them from the save set's walk.
    MapEditorModel& model = GetModel();
    std::int32_t W = model.maxWidth(), H = model.maxHeight();
    BitStream head;
    head.WriteInt(W);
    head.WriteInt(H);
    head.WriteInt(kClientChunk);
    if (!Put(GetClientExportPath(m) + ".bytes", Take(head))) return false;
    std::int32_t maxW = W / kClientChunk, maxH = H / kClientChunk;
    for (std::int32_t cx = -1; cx <= maxW; ++cx)
        for (std::int32_t cy = -1; cy <= maxH; ++cy)
            if (!ExportOneClientMapBaseSubFile(m, cx, cy, W, H, kClientChunk, maxW, maxH)) return false;
    return true;
}

bool MapFilesCtrl::PutChunkFiles(const std::string& m, ChunkBytes& chunks) {
    MapEditorModel& model = GetModel();
    BitStream head;
    // The head file is three ints: width, height and chunk edge.
    head.WriteInt(model.maxWidth());
    head.WriteInt(model.maxHeight());
    head.WriteInt(kClientChunk);
    std::string prefix = GetClientExportPath(m);
    if (!Put(prefix + ".bytes", Take(head))) return false;
    std::int32_t maxH = model.maxHeight() / kClientChunk;
    // `i` is the slot in ChunkFiles, which Index turns into the number used in the file name. The
    // order of the files has to be the one WriteBaseFiles handed over.
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (!Put(prefix + "_" + std::to_string(ChunkFiles::Index(i, maxH)) + ".bytes", chunks[i]))
            return false;
    return true;
}

bool MapFilesCtrl::ExportOneClientMapBaseSubFile(const std::string& m, std::int32_t x, std::int32_t y,
                                                 std::int32_t width, std::int32_t height,
                                                 std::int32_t areaSize, std::int32_t maxW,
                                                 std::int32_t maxH) {
    auto bounds = [&](std::int32_t c, std::int32_t size, std::int32_t maxC, std::int32_t offset) {
        if (c == -1) return std::pair{-offset, 0};
        if (c == maxC) return std::pair{size, size + offset};
        return std::pair{areaSize * c, std::min(size, areaSize * c + areaSize)};
    };
    auto [x0, x1] = bounds(x, width, maxW, CommonUtil::offsetWidth);
    auto [y0, y1] = bounds(y, height, maxH, CommonUtil::offsetHeight);
    ByteOut s(16 + static_cast<std::size_t>(std::max(0, x1 - x0)) *
                       static_cast<std::size_t>(std::max(0, y1 - y0)) * 4);
    s.Int(x0);
    s.Int(x1);
    s.Int(y0);
    s.Int(y1);
    MapEditorModel& model = GetModel();
    for (std::int32_t ty = y0; ty < y1; ++ty)
        for (std::int32_t tx = x0; tx < x1; ++tx) {
            // Follows the rules of the walk in WriteBaseFiles: a road is told apart from plain
            // land, and a missing cell becomes four zero bytes.
            if (const GridEditorInfo* g = model.GetGridInfoByXY(tx, ty))
                s.Cell(*g, true);
            else
                s.Four(0, 0, 0, 0);
        }
    return Put(GetClientExportPath(m) + "_" + std::to_string(CommonUtil::GetIndex(x, y)) + ".bytes",
               s.Done());
}

bool MapFilesCtrl::ExportClientBuildingFile(const std::string& m) {
    MapEditorModel& model = GetModel();
    // Stays without a value when nothing was exported, so the JSON writer can tell no list from a
    // list with entries.
    std::optional<std::vector<MapObjClientExportData>> list;
    auto add = [&](const MapObjClientExportData& e) {
        if (!list) list.emplace();
        list->push_back(e);
    };
    if (model.buildingDict)
        for (const auto& [k, b] : *model.buildingDict) {
            if (!Exported(b->configId)) continue;
            // StageClientExport has already refused a map with such an object. Called on its own,
            // this method leaves the object out and says so in messages.
            if (!b->data()) {
                messages.push_back("建筑模板缺失,未导出:" + b->idName.value_or("") +
                                   " configId=" + *b->configId);
                continue;
            }
            add(b->GetClientExportData());
        }
    if (model.dockDict)
        for (const auto& [k, d] : *model.dockDict) {
            if (!Exported(d->configId)) continue;
            if (!d->data()) {
                messages.push_back("码头模板缺失,未导出:" + d->idName.value_or("") +
                                   " configId=" + *d->configId);
                continue;
            }
            add(d->GetClientExportData());
        }
    return PutText(GetClientExportPath(m) + "_building.bytes", WriteClientBuildingJson(list));
}

void MapFilesCtrl::AddExportDecorateItemData(const LandDecorateItemData& data) {
    // The key made below must equal the GetIndex(gx, gy) that the block walk asks for; a group
    // stored under another number would not be found there.
    if (!exportDecorateDict) exportDecorateDict.emplace();
    // The detail-view cell rule holds whatever the zoom.
    GridPoint c = CommonUtil::GetPointByPos({data.posX, data.posY}, false);
    (*exportDecorateDict)[GetModel().GetSaveAreaIndexByXY(c.x, c.y)].push_back(data);
}

const std::vector<LandDecorateItemData>* MapFilesCtrl::GetAreaDecorateData(std::int32_t groupId) const {
    // Null means no decorations in that group. The pointer leads into exportDecorateDict and holds
    // until that is next rebuilt.
    if (!exportDecorateDict) return nullptr;
    auto it = exportDecorateDict->find(groupId);
    return it == exportDecorateDict->end() ? nullptr : &it->second;
}

void MapFilesCtrl::AddToDecorateTotalData(std::int32_t blockId, std::int32_t groupId) {
    if (!decorateTotalDict) decorateTotalDict.emplace();
    // Searched from the front so that blocks stay in the order in which they were first added, and
    // groups in the order of the block walk.
    for (auto& [id, groups] : *decorateTotalDict)
        if (id == blockId) {
            groups.push_back(groupId);
            return;
        }
    decorateTotalDict->push_back({blockId, {groupId}});
}

bool MapFilesCtrl::ExportClientDecorateFile(const std::string& m) {
    MapEditorModel& model = GetModel();
    const auto& list = model.GetDecorateList();
    // Both tables are members and still hold the previous export; without the reset its
    // decorations would be written again.
    decorateTotalDict.reset();
    exportDecorateDict.reset();
    // A group is 10 by 10 cells and a block 10 by 10 groups. Block (1, 0) thus asks for gx 10 to
    // 19 and gy 0 to 9.
    constexpr std::int32_t group = 10, perBlock = kBlockCells / group;
    if (list && !list->empty()) {
        decorateTotalDict.emplace();
        exportDecorateDict.emplace();
        for (const auto& d : *list) AddExportDecorateItemData(d);
        std::int32_t W = model.maxWidth(), H = model.maxHeight();
        if (W >= kBlockCells && H >= kBlockCells)
            for (std::int32_t bx = 0; bx < W / kBlockCells; ++bx)
                for (std::int32_t by = 0; by < H / kBlockCells; ++by) {
                    std::int32_t blockId = CommonUtil::GetIndex(bx, by);
                    BitStream s;
                    std::int32_t g = 0;
                    // The number of groups stands before the groups themselves, so the first pass
                    // only counts those that are not empty and the second writes. With two such
                    // groups the file begins with 2, followed by two records.
                    for (int pass = 0; pass < 2; ++pass) {
                        if (pass == 1) s.WriteInt(g);
                        for (std::int32_t gx = perBlock * bx; gx < perBlock * bx + perBlock; ++gx)
                            for (std::int32_t gy = perBlock * by; gy < perBlock * by + perBlock; ++gy) {
                                std::int32_t gid = CommonUtil::GetIndex(gx, gy);
                                const auto* items = GetAreaDecorateData(gid);
                                if (!items || items->empty()) continue;
                                if (pass == 0) {
                                    ++g;
                                    continue;
                                }
                                s.WriteInt(gid);
                                s.WriteInt(static_cast<std::int32_t>(items->size()));
                                for (const auto& d : *items) {
                                    s.WriteInt(d.decorateId);
                                    s.WriteInt(Hundredths(d.posX));
                                    s.WriteInt(Hundredths(d.posY));
                                    s.WriteInt(Hundredths(d.angle));
                                    s.WriteInt(Hundredths(d.scale));
                                    // Only the sign of mirror is exported: 2 for a negative value,
                                    // 1 for any other.
                                    s.WriteByte(d.mirror < 0 ? 2 : 1);
                                }
                                AddToDecorateTotalData(blockId, gid);
                            }
                    }
                    // Once the map has any decoration, each whole block gets its file, and a block
                    // without any holds just the count 0. A map without decorations gets no block
                    // files at all.
                    if (!Put(GetClientExportPath(m) + "_decorate_" + std::to_string(blockId) + ".bytes",
                             Take(s)))
                        return false;
                }
    }
    BitStream t;
    // The summary is written in both cases; without decorations it is a single 0.
    t.WriteInt(decorateTotalDict ? static_cast<std::int32_t>(decorateTotalDict->size()) : 0);
    if (decorateTotalDict)
        for (const auto& [id, groups] : *decorateTotalDict) {
            t.WriteInt(id);
            t.WriteInt(static_cast<std::int32_t>(groups.size()));
            for (std::int32_t gid : groups) t.WriteInt(gid);
        }
    return Put(GetClientExportPath(m) + "_decoratetotal.bytes", Take(t));
}

// ---- server export ----

bool MapFilesCtrl::ExportServiceData(const std::string& m) {
    Begin();
    if (!CheckName(m) || !FinishSets(m)) return false;
    WriteSet write(*this);
    // Leaves the save set alone: only the files in the server folder are staged and cleaned up.
    if (!StageServerExport(m) || !write.Commit()) return false;
    RemoveStale(GetServerExportFolder(m), m, OwnsServerName);
    return true;
}

bool MapFilesCtrl::StageServerExport(const std::string& m) {
    MapEditorModel& model = GetModel();
    if (!model.HasGridDict() || model.GridCount() == 0) return Refuse("没有地图数据");
    // One walk over every cell: the first missing cell of the map proper, the first value too wide for its
    // byte (margins included, as CheckByteFields finds it) and the base file of the map proper.
    ServerBaseFiles base(model, fortId);
    std::optional<GridPoint> missing;
    std::optional<std::string> wide;
    const std::int32_t W = model.maxWidth(), H = model.maxHeight();
    // A missing cell ends the walk, while a value that is too wide is only remembered. If the map
    // has both problems, the missing cell is the one reported.
    for (std::int32_t y = model.mapMinY; y < model.mapMaxY && !missing; ++y) {
        const MapEditorModel::RowCells row = model.Row(y);
        const bool rowInMap = y >= 0 && y < H;
        // Room for one row of the map proper at four bytes a cell. AddAt adds forts to a buffer of
        // their own, so this cursor stays valid through the row.
        std::uint8_t* bp = rowInMap ? base.base.Reserve(static_cast<std::size_t>(W) * 4) : nullptr;
        for (std::int32_t x = model.mapMinX; x < model.mapMaxX; ++x) {
            const GridEditorInfo* g = row.At(x);
            const bool inMap = rowInMap && x >= 0 && x < W;
            if (!g) {
                // Gaps in the margins are accepted, since the server file covers the map proper
                // only.
                if (!inMap) continue;
                missing = GridPoint{x, y};
                break;
            }
            if (!wide) wide = MapEditorModel::ByteFieldProblem(*g);
            if (inMap) bp = base.AddAt(bp, x, y, *g);
        }
        if (rowInMap) base.base.Commit(bp);
    }
    if (missing)
        return Refuse("缺少格子:(" + std::to_string(missing->x) + "," + std::to_string(missing->y) + ")");
    if (wide) return Refuse(*wide);
    if (auto bad = CheckExportedIds(model)) return Refuse(*bad);
    if (auto bad = FirstUnknownCellValue(model, false, false, fortId))
        return Refuse("不能导出:" + bad->Text());
    if (model.dockDict)
        for (const auto& [k, d] : *model.dockDict) {
            if (!Exported(d->configId)) continue;
            // ExportServerDockData stores both counts in one byte each, so a longer list is
            // refused before anything has been staged.
            if ((d->area && d->area->size() > 255) || (d->river && d->river->size() > 255))
                return Refuse("码头格子数超出字节范围:configId=" + *d->configId);
        }
    return PutServerBase(m, base.base.Done(), base.Forts()) && ExportServerBuildingData(m) &&
           ExportServerDockData(m) && ExportServerBornPointFile(m) && ExportServerSecBornPointFile(m) &&
           ExportServerYiJun(m);
}

bool MapFilesCtrl::ExportServerBaseData(const std::string& m) {
    MapEditorModel& model = GetModel();
    ServerBaseFiles base(model, fortId);
    // Expects each cell of the map proper to exist, because it is dereferenced straight away.
    // StageServerExport makes that check in its own walk.
    for (std::int32_t y = 0; y < model.maxHeight(); ++y)
        for (std::int32_t x = 0; x < model.maxWidth(); ++x) base.Add(x, y, *model.GetGridInfoByXY(x, y));
    return PutServerBase(m, base.base.Done(), base.Forts());
}

bool MapFilesCtrl::PutServerBase(const std::string& m, const std::vector<std::uint8_t>& base,
                                 const std::vector<std::uint8_t>* forts) {
    std::string dir = GetServerExportFolder(m);
    if (!Put(dir + "Server.bytes", base)) return false;
    return !forts || Put(dir + "Server_fort.bytes", *forts);
}

bool MapFilesCtrl::ExportServerBuildingData(const std::string& m) {
    MapEditorModel& model = GetModel();
    if (!model.buildingDict || model.buildingDict->empty()) return true;
    BitStream s;
    // Separates two cases: a map without buildings writes no file, while one whose buildings are
    // all passed over writes an empty file.
    bool any = false;
    for (const auto& [k, b] : *model.buildingDict) {
        if (!Exported(b->configId)) continue;
        if (!b->data()) {
            messages.push_back("建筑模板缺失,未导出:" + b->idName.value_or("") + " configId=" + *b->configId);
            continue;
        }
        // The records follow one another with no total in front; each carries its own cell count,
        // by which a reader finds the next one.
        any = true;
        s.WriteInt(b->x);
        s.WriteInt(b->y);
        s.WriteInt(b->GetConfigIdNum());
        s.WriteInt(b->area ? static_cast<std::int32_t>(b->area->size()) : 0);
        if (b->area)
            for (GridPoint c : *b->area) {
                s.WriteInt(c.x);
                s.WriteInt(c.y);
            }
    }
    return Put(GetServerExportFolder(m) + "Server_building.bytes",
               any ? Take(s) : std::vector<std::uint8_t>{});
}

bool MapFilesCtrl::ExportServerDockData(const std::string& m) {
    MapEditorModel& model = GetModel();
    if (!model.dockDict || model.dockDict->empty()) return true;
    BitStream s;
    bool any = false;
    // The count is a single byte here, against an int for buildings. StageServerExport has limited
    // the lists to 255 cells.
    auto cells = [&](const std::optional<std::vector<GridPoint>>& list) {
        s.WriteByte(list ? static_cast<std::uint8_t>(list->size()) : 0);
        if (list)
            for (GridPoint c : *list) {
                s.WriteInt(c.x);
                s.WriteInt(c.y);
            }
    };
    for (const auto& [k, d] : *model.dockDict) {
        if (!Exported(d->configId)) continue;
        if (!d->data()) {
            messages.push_back("码头模板缺失,未导出:" + d->idName.value_or("") + " configId=" + *d->configId);
            continue;
        }
        any = true;
        s.WriteInt(d->x);
        s.WriteInt(d->y);
        s.WriteInt(d->GetConfigIdNum());
        cells(d->area);
        cells(d->river);
    }
    return Put(GetServerExportFolder(m) + "Server_dock.bytes", any ? Take(s) : std::vector<std::uint8_t>{});
}

namespace {

// Born points merged per state, states ascending; a count too wide for its byte refuses.
std::optional<std::string> BornPointBytes(BornPointGenerator& gen, std::vector<std::uint8_t>& out) {
    // Several areas can belong to one state, so their points are joined first. The ordered map
    // gives the ascending states of the file.
    std::map<std::int32_t, std::vector<std::shared_ptr<BornPointData>>> states;
    for (std::int32_t area : gen.bornPointDict->areas()) {
        const auto* list = gen.bornPointDict->Find(area);
        std::int32_t state = CommonUtil::getBigArea(area);
        // Creates the entry even when the area has no points, so such a state is still written,
        // with a count of 0.
        auto& merged = states[state];
        if (list) merged.insert(merged.end(), list->begin(), list->end());
        Engine::Log::Info("bornPointDict-Key = " + std::to_string(area) + ",zhou=" + std::to_string(state) +
                          ", Value = " + std::to_string(list ? list->size() : 0));
    }
    for (const auto& [state, list] : states)
        Engine::Log::Info("zhouBornPointDict-Key = " + std::to_string(state) +
                          ", Value = " + std::to_string(list.size()));
    // Each count and id is tested before its cast to a byte. `out` is assigned at the very end, so
    // a refusal leaves the caller's buffer untouched.
    if (states.size() > 255) return "出生点州数量超出字节范围:" + std::to_string(states.size());
    BitStream s;
    s.WriteByte(static_cast<std::uint8_t>(states.size()));
    for (const auto& [state, list] : states) {
        if (state > 255) return "出生点州id超出字节范围:" + std::to_string(state);
        s.WriteByte(static_cast<std::uint8_t>(state));
        s.WriteInt(static_cast<std::int32_t>(list.size()));
        for (const auto& p : list) {
            std::size_t k = p->selectPoints ? p->selectPoints->size() : 0;
            if (k > 255)
                return "出生点格子数超出字节范围:(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
            s.WriteInt(p->x);
            s.WriteInt(p->y);
            s.WriteByte(static_cast<std::uint8_t>(k));
            if (p->selectPoints)
                for (GridPoint c : *p->selectPoints) {
                    s.WriteInt(c.x);
                    s.WriteInt(c.y);
                }
        }
    }
    out = s.bytes();
    return std::nullopt;
}

}  // namespace

bool MapFilesCtrl::ExportServerBornPointFile(const std::string& m) {
    auto& gen = GetBornModel();
    // ExportBornPoints sees only the common generator type, so the creation step of this model is
    // handed in as a function.
    return ExportBornPoints(
        m, gen, [&gen] { gen.CreateBornPointPointFun(); }, "Server_BornPoint.bytes");
}

bool MapFilesCtrl::ExportServerSecBornPointFile(const std::string& m) {
    auto& gen = GetSecBornModel();
    return ExportBornPoints(
        m, gen, [&gen] { gen.CreateBornPointPointFun(); }, "Server_BornPointEx.bytes");
}

bool MapFilesCtrl::ExportBornPoints(const std::string& m, BornPointGenerator& gen,
                                    const std::function<void()>& create, const char* file) {
    // A spacing below 1 makes no points (0) or a grid the server does not expect (negative).
    if (gen.bornPointSpaceX <= 0 || gen.bornPointSpaceY <= 0)
        return Refuse("出生点间距必须是正整数(" + std::to_string(gen.bornPointSpaceX) + "," +
                      std::to_string(gen.bornPointSpaceY) + "):" + GetServerExportFolder(m) + file);
    // Points that already exist are exported as they are; they are made here only when there are
    // none yet.
    if (!gen.bornPointDict) create();
    // No points could be made (a spacing of 0): the server would get no file of them.
    if (!gen.bornPointDict)
        return Refuse("导出出生点失败(间距为0,没有出生点):" + GetServerExportFolder(m) + file);
    std::vector<std::uint8_t> out;
    if (auto bad = BornPointBytes(gen, out)) return Refuse(*bad);
    return Put(GetServerExportFolder(m) + file, out);
}

bool MapFilesCtrl::ExportServerYiJun(const std::string& m) {
    MapEditYiJunModel& model = MapEditYiJunModel::Instance();
    const auto& ids = model.GetIdList();
    if (!ids || ids->empty()) return true;
    // The camps are gathered before anything is written, so that the count in front matches the
    // records behind it even when an id has no data.
    std::vector<std::shared_ptr<MapYiJunMainData>> camps;
    for (std::int32_t id : *ids)
        if (auto c = model.GetOneYiJunData(id)) camps.push_back(std::move(c));
    if (camps.empty()) return true;
    BitStream s;
    s.WriteInt(static_cast<std::int32_t>(camps.size()));
    auto xy = [&](const std::optional<MapPoint>& p) {
        // An absent position is written as 0, 0, which keeps the record's layout the same.
        s.WriteInt(p ? p->x : 0);
        s.WriteInt(p ? p->y : 0);
    };
    for (const auto& c : camps) {
        s.WriteInt(c->configId);
        xy(c->pos);
        s.WriteInt(c->radius);
        s.WriteInt(c->GetBuildingCount());
        if (c->buildings)
            for (const auto& b : *c->buildings) {
                s.WriteInt(b->buildingType);
                s.WriteInt(b->buildingLevel);
                xy(b->pos);
            }
        s.WriteInt(c->GetStayPointCount());
        if (c->stayPoints)
            for (const auto& p : *c->stayPoints) {
                xy(p->pos);
                s.WriteInt(p->dir);
                s.WriteInt(p->level);
            }
        s.WriteInt(c->GetPatrolCount());
        if (c->patrolList)
            for (const auto& line : *c->patrolList) {
                s.WriteInt(line->GetPointCount());
                if (line->pointList)
                    for (const auto& pt : *line->pointList) xy(pt->pos);
                s.WriteInt(line->level);
            }
    }
    return Put(GetServerExportFolder(m) + "Server_yijun.bytes", Take(s));
}

// ---- view field ----

std::optional<std::string> ViewFieldTables::Make(std::int32_t lo, std::int32_t hi) {
    // A range of r holds 3r²+3r+1 offsets per parity, and every range from the minimum up gets its list.
    std::string refused;
    // All limits are tested before any member changes, so a refused request leaves the earlier
    // tables usable. If both ends are out of bounds, the message about the larger one wins.
    if (lo < 0) refused = "最小视野范围不能小于0:" + std::to_string(lo);
    if (hi > kMaxViewField)
        refused = "最大视野范围不能大于" + std::to_string(kMaxViewField) + ":" + std::to_string(hi);
    if (refused.empty() && lo > hi)
        refused = "最小视野范围大于最大视野范围:" + std::to_string(lo) + ">" + std::to_string(hi);
    if (!refused.empty()) return refused;
    minViewField = lo;
    maxViewField = hi;
    evenViewFieldDict.emplace();
    oddViewFieldDict.emplace();
    // For limits 1 and 3 each parity gets three lists, of 7, 19 and 37 offsets. With `lo` equal to
    // `hi` there is one.
    for (std::int32_t r = minViewField; r <= maxViewField; ++r) {
        (*evenViewFieldDict)[r] = CommonUtil::GetViewFieldList(r, true);
        (*oddViewFieldDict)[r] = CommonUtil::GetViewFieldList(r, false);
    }
    return std::nullopt;
}

std::string ViewFieldTables::GetViewFileStrByDict(
    const std::optional<std::map<std::int32_t, std::vector<GridPoint>>>& dict, bool isEven,
    std::int32_t minRange, std::int32_t maxRange) {
    // Key 0 holds the even table and key 1 the odd one, the same numbers the server file uses as
    // its parity byte.
    std::string s = isEven ? "\t[0] = {\n" : "\t[1] = {\n";
    if (dict)
        for (std::int32_t r = minRange; r <= maxRange; ++r)
            if (auto it = dict->find(r); it != dict->end()) s += GetOneListViewFileStr(r, it->second);
    s += "\t},\n";
    return s;
}

std::string ViewFieldTables::GetOneListViewFileStr(std::int32_t index, const std::vector<GridPoint>& list) {
    std::string offsets;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The comma goes in front of each offset but the first, so none trails at the end of the
        // list.
        if (i > 0) offsets += ",";
        offsets += GetOneGridPointStr(list[i]);
    }
    StringTools::OptText args[] = {std::to_string(index), offsets};
    return StringTools::Format("\t\t[{0}] = {{1}},\n", args);
}

std::string ViewFieldTables::GetOneGridPointStr(GridPoint point) {
    StringTools::OptText args[] = {std::to_string(point.x), std::to_string(point.y)};
    return StringTools::Format("{x = {0},y = {1}}", args);
}

bool MapFilesCtrl::MakeViewFieldFiles(std::int32_t lo, std::int32_t hi, ViewFieldTables& tables) {
    if (auto refused = tables.Make(lo, hi)) {
        lastError = *refused;
        ShowError(lastError);
        return false;
    }
    return SaveViewFieldFile(tables);
}

bool MapFilesCtrl::SaveViewFieldFile(const ViewFieldTables& v) {
    Begin();
    // The client and the server table go in as one set, so a failed write does not leave the two
    // sides with different ranges.
    WriteSet write(*this);
    return SaveClientViewFieldFile(v) && SaveServerViewFieldFile(v) && write.Commit();
}

bool MapFilesCtrl::SaveClientViewFieldFile(const ViewFieldTables& v) {
    std::string text = "SceneViewFieldCfg = \n{\n";
    text += ViewFieldTables::GetViewFileStrByDict(v.evenViewFieldDict, true, v.minViewField, v.maxViewField);
    text += ViewFieldTables::GetViewFileStrByDict(v.oddViewFieldDict, false, v.minViewField, v.maxViewField);
    text += "}";
    return PutText(GetClientViewFieldPath(), text);
}

bool MapFilesCtrl::SaveServerViewFieldFile(const ViewFieldTables& v) {
    BitStream s;
    // Two blocks follow, one per parity. Each begins with its parity byte and the largest range,
    // and then lists the ranges from the smallest up, each with its count and its x, y pairs.
    s.WriteByte(2);
    for (int parity = 0; parity < 2; ++parity) {
        const auto& dict = parity == 0 ? v.evenViewFieldDict : v.oddViewFieldDict;
        s.WriteByte(static_cast<std::uint8_t>(parity));
        s.WriteInt(v.maxViewField);
        for (std::int32_t r = v.minViewField; r <= v.maxViewField; ++r) {
            const std::vector<GridPoint>* list = nullptr;
            if (dict)
                if (auto it = dict->find(r); it != dict->end()) list = &it->second;
            s.WriteInt(r);
            s.WriteInt(list ? static_cast<std::int32_t>(list->size()) : 0);
            if (list)
                for (GridPoint p : *list) {
                    s.WriteInt(p.x);
                    s.WriteInt(p.y);
                }
        }
    }
    return Put(GetServerViewFieldPath(), Take(s));
}

// ---- restore ----

bool MapFilesCtrl::RebuildData(const std::string& m) {
    Begin();
    lastRebuild = RebuildInfoData();
    // The summary tells every failure, also those after the export was read (a kept part, the save).
    auto failed = [this] {
        lastRebuild.isSuccess = false;
        lastRebuild.desc = lastError;
        return false;
    };
    // No name means nothing was chosen: the result is false, with no message and an empty summary.
    if (m.empty()) return false;
    if (!CheckName(m) || !FinishSets(m)) return failed();
    // The save set the restore keeps parts of is refused by name when cut short or mixed.
    if (HasSaveSet(m))
        if (auto bad = Tools::FileSet::Check(GetSaveManifest(m), "地图存档 " + m, true)) {
            Refuse("地图文件不完整:" + *bad);
            return failed();
        }
    // The restore reads into a fresh model; the open map comes back whole unless every step succeeds.
    auto open = SetAsideOpenMap();
    lastRebuild = ExportDataToOrigDataCtrl::Instance().CheckFile(m);
    if (!lastRebuild.isSuccess) {
        // The open map returns before the message is shown. lastRebuild is left as CheckFile
        // filled it, so its lists of rebuilt and missing parts stay available.
        PutBackOpenMap(std::move(open));
        return Refuse(lastRebuild.GetShowStr());
    }
    SetLandPicture(ExportDataToOrigDataCtrl::Instance().landPicture);
    // Over an existing save set the export replaces only what it carries; the rest is read from the set.
    // A cell value that no table holds (a flipped byte) refuses the restore.
    std::optional<std::string> unknown;
    // The steps run from left to right and the first failure enters the branch. Refuse returns
    // false, so `!Refuse` both shows the text and counts as the failure. SaveSet comes last, which
    // means nothing is written until the kept parts and the cell values have passed.
    if ((HasSaveSet(m) && !LoadKeptParts(m)) ||
        ((unknown = ExportDataToOrigDataCtrl::Instance().FirstUnknownValue(
              m, fortId, Tools::FileManager::IsFileExists(GetClientSavePath(m) + "_area.txt"))) &&
         !Refuse(*unknown)) ||
        !SaveSet(m)) {
        // Takes over lastError before the open map is put back, so the summary names the step that
        // failed.
        failed();
        PutBackOpenMap(std::move(open));
        return false;
    }
    // Reached only when the restored map has been saved. The earlier map, still held by `open`, is
    // released on return.
    ShowLoadedParts();
    return true;
}

bool MapFilesCtrl::HasSaveSet(const std::string& m) {
    // The cell file stands for the whole set; the other parts are optional or checked through the
    // manifest.
    return IsSafeName(m, false) && Tools::FileManager::IsFileExists(GetClientSavePath(m) + ".bytes");
}

bool MapFilesCtrl::LoadKeptParts(const std::string& m) {
    std::string p = GetClientSavePath(m), error;
    MapEditorResModel& res = GetResModel();
    if (!res.LoadAreas(p + "_area.txt", error)) return FailLoad(error);
    // A part the export lacks is the set's own: it is read from the set instead of being dropped.
    auto lacks = [this](const char* part) {
        // The part names are compared as text, so those used below must be spelled exactly as
        // CheckFile enters them in missList.
        const auto& miss = lastRebuild.missList;
        return miss && std::find(miss->begin(), miss->end(), part) != miss->end();
    };
    struct Shape {
        const char* part;
        const char* suffix;
        bool (MapEditorResModel::*load)(const std::string&, std::string&);
    };
    // A shape that the export did carry is skipped, because loading the set's version would mix
    // old records into the restored ones.
    for (const Shape& s : {Shape{"河流", "_river.bytes", &MapEditorResModel::LoadRiver},
                           Shape{"道路", "_road.bytes", &MapEditorResModel::LoadRoad},
                           Shape{"笔刷边缘", "_landEdge.bytes", &MapEditorResModel::LoadLandEdge}})
        if (lacks(s.part) && Tools::FileManager::IsFileExists(p + s.suffix)) {
            if (!(res.*s.load)(p + s.suffix, error)) return FailLoad(error);
            lastRebuild.AddToKeptList(s.part);
        }
    const bool buildingsKept = lacks("建筑");
    // A building or dock of the export that could not be restored keeps the set's own record at its anchor.
    std::set<std::int32_t> keepAt = lastRebuild.notRestoredAt;
    // keepAt begins with all anchors that the export could not restore, and LoadBuilding takes out
    // those it finds a record for. The original set stays in lastRebuild for the subtraction that
    // follows.
    if (!res.LoadBuilding(p + "_building.txt", error, nullptr, !buildingsKept, &keepAt))
        return FailLoad(error);
    // With 5 anchors before the call and 3 left after it, 2 records came from the set, and
    // notRestored drops by those 2.
    const auto keptRecords = static_cast<std::int32_t>(lastRebuild.notRestoredAt.size() - keepAt.size());
    if (!buildingsKept) lastRebuild.notRestored -= keptRecords;
    // Listed as kept when all buildings came from the set, or at least one record did, provided
    // that the set has a building file at all.
    if ((buildingsKept || keptRecords > 0) && Tools::FileManager::IsFileExists(p + "_building.txt"))
        lastRebuild.AddToKeptList("建筑");
    // The export does not give back decorations, camps or born point settings in a form the
    // restore reads, so these come from the set whatever missList says.
    if (!LoadDecorateAndCamps(p) || !LoadSaveConfig(p)) return false;
    RefreshPictures();
    return true;
}

}  // namespace VorlinMapEditor

#pragma once
// The map's files: creates an empty map, reads a save set, restores a map from its client export, writes
// the save set, the client and server exports and the view-field tables. Every operation answers whether
// it completed; a refused step leaves its reason in `lastError` and writes nothing. `written` lists each
// file the last operation wrote, with its size. The files of one operation are staged and put in place
// together (Tools::FileSet). The command line uses it as it is; the file tab derives it and shows what it
// reads and writes through the virtual steps below, which do nothing here. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FileManager.h"
#include "mapeditor/core/files/ExportDataToOrigDataCtrl.h"
#include "mapeditor/core/model/LandDecorateItemData.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class Texture;
}

namespace VorlinMapEditor {

class BornPointGenerator;
class MapEditorModel;
struct MapEditorSaveConfig;

// The view-field tables: cells within hexagonal distance r of a centre in an even and in an odd column,
// for every r of minViewField..maxViewField.
struct ViewFieldTables {
    // The largest range written: the tables of 1..100 hold about two million offsets.
    static constexpr std::int32_t kMaxViewField = 100;
    std::int32_t minViewField = 1;
    std::int32_t maxViewField = 10;
    std::optional<std::map<std::int32_t, std::vector<GridPoint>>> evenViewFieldDict;
    std::optional<std::map<std::int32_t, std::vector<GridPoint>>> oddViewFieldDict;

    // The tables of lo..hi; the reason when the range is refused (below 0, above kMaxViewField, inverted).
    std::optional<std::string> Make(std::int32_t lo, std::int32_t hi);
    static std::string GetViewFileStrByDict(
        const std::optional<std::map<std::int32_t, std::vector<GridPoint>>>& dict, bool isEven,
        std::int32_t minRange, std::int32_t maxRange);
    static std::string GetOneListViewFileStr(std::int32_t index, const std::vector<GridPoint>& list);
    static std::string GetOneGridPointStr(GridPoint point);
};

class MapFilesCtrl {
  public:
    MapFilesCtrl() = default;
    virtual ~MapFilesCtrl() = default;
    MapFilesCtrl(const MapFilesCtrl&) = delete;
    MapFilesCtrl& operator=(const MapFilesCtrl&) = delete;

    std::string widthStr = "1000";
    std::string heightStr = "1000";
    std::int32_t fortId = 201;
    bool hasMapData = false;
    std::optional<std::map<std::int32_t, std::vector<LandDecorateItemData>>> exportDecorateDict;
    // Block id -> its non-empty groups, in the order the blocks were written.
    std::optional<std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>> decorateTotalDict;

    struct WrittenFile {
        std::string path;
        std::uintmax_t size = 0;
    };
    std::vector<WrittenFile> written;
    std::vector<std::string> removed;   // stale files of a set that this write did not make again
    std::vector<std::string> messages;  // notes of the last operation (records left out of an export)
    std::string lastError;
    RebuildInfoData lastRebuild;
    // The save set the open map was read from or last written as (none for a new map): a save under
    // another saved map's name would replace that map.
    std::optional<std::string> openSetName;

    bool CreateMapFun();
    bool LoadMap(const std::string& m);
    bool SaveClientFile(const std::string& m);
    bool DelMapFiles(const std::string& m);
    bool ExportClientFile(const std::string& m);
    bool ExportServiceData(const std::string& m);
    // The client export (with its save set) and the server export as one set: both or neither.
    bool ExportAll(const std::string& m);
    // Over an existing save set (HasSaveSet) the restore keeps the set's states, decorations, camps,
    // born-point settings and the buildings and docks the export leaves out.
    bool RebuildData(const std::string& m);
    static bool HasSaveSet(const std::string& m);
    // What DelMapFiles(m) removes: the save set's folder, the client export's folder and land picture and
    // the server export's folder, those that exist.
    static std::vector<std::string> MapFilesOf(const std::string& m);
    // The client and the server view-field files of the tables, as one set.
    bool SaveViewFieldFile(const ViewFieldTables& tables);
    // The tables of lo..hi into `tables` and their files; a refused range is lastError, nothing written.
    bool MakeViewFieldFiles(std::int32_t lo, std::int32_t hi, ViewFieldTables& tables);

    static std::string GetClientSavePath(const std::string& m);
    static std::string GetClientExportPath(const std::string& m);
    static std::string GetClientExportLandPath(const std::string& m);
    static std::string GetServerExportFolder(const std::string& m);
    // The manifests of the save set, the client export and the server export, and of the view-field files.
    static std::string GetSaveManifest(const std::string& m);
    static std::string GetClientExportManifest(const std::string& m);
    static std::string GetServerExportManifest(const std::string& m);
    static std::string GetViewFieldManifest();
    static std::string GetClientViewFieldPath();
    static std::string GetServerViewFieldPath();
    // Whether a decoration on cell c lies in the client export's whole 100-cell blocks.
    static bool IsDecorationCell(const MapEditorModel& m, GridPoint c);
    // The largest sizes whose cell indexes, margins included, fit int32.
    static bool IsSizeInIndexRange(std::int64_t w, std::int64_t h);
    // The land-type picture of a new map: one red pixel a cell, margins included.
    static std::shared_ptr<Engine::Texture> MakeEmptyLandPicture(const MapEditorModel& m);
    // The land type the picture gives cell (x, y): its strongest channel (red 1, green 2, blue 3).
    static std::int32_t LandTypeAt(const Engine::Texture* picture, std::int32_t x, std::int32_t y);

    // Steps of the operations above, public for the tabs and tests.
    bool SaveClientBaseData(const std::string& m);
    bool SaveMapSaveData(const std::string& m);
    bool SaveLandMap(const std::string& m);
    bool SaveAreaFile(const std::string& m);
    bool SaveBuildingFile(const std::string& m);
    bool SaveDecorate(const std::string& m);
    bool SaveYiJun(const std::string& m);
    bool LoadClientBaseInfo(const std::string& m);
    bool ExportClientMapBaseSubFile(const std::string& m);
    bool ExportOneClientMapBaseSubFile(const std::string& m, std::int32_t x, std::int32_t y,
                                       std::int32_t width, std::int32_t height, std::int32_t areaSize,
                                       std::int32_t maxW, std::int32_t maxH);
    bool ExportClientBuildingFile(const std::string& m);
    bool ExportClientDecorateFile(const std::string& m);
    void AddExportDecorateItemData(const LandDecorateItemData& data);
    const std::vector<LandDecorateItemData>* GetAreaDecorateData(std::int32_t groupId) const;
    void AddToDecorateTotalData(std::int32_t blockId, std::int32_t groupId);
    bool ExportServerBaseData(const std::string& m);
    bool ExportServerBuildingData(const std::string& m);
    bool ExportServerDockData(const std::string& m);
    bool ExportServerBornPointFile(const std::string& m);
    bool ExportServerSecBornPointFile(const std::string& m);
    bool ExportServerYiJun(const std::string& m);
    bool SaveClientViewFieldFile(const ViewFieldTables& tables);
    bool SaveServerViewFieldFile(const ViewFieldTables& tables);

    // What the editor's start sets and reads: the map projection, the configuration set "common", the
    // hill, building and dock templates.
    static void StartWithoutScene();
    // Drops the edited map's model, camps and born points (the cell storage is kept for the next map) and
    // reads the templates again into the new model.
    static void ResetMapModel();

    // Whether the open map differs from the save set it last wrote or was read from (compared by the save
    // set it would write now). A map never saved or marked counts as changed.
    bool HasUnsavedChanges();
    // The open map as it is now becomes the reference of HasUnsavedChanges (after the window reads or
    // creates a map; every save set written sets it too).
    void MarkSaved();

  protected:
    // The window's side of the operations; here they do nothing, or keep the land picture.
    virtual void ShowError(const std::string& /*why*/) {}
    // The model and everything shown of it dropped.
    virtual void ResetModel();
    virtual std::shared_ptr<Engine::Texture> LandPicture() const { return landPicture_; }
    virtual void SetLandPicture(std::shared_ptr<Engine::Texture> t) { landPicture_ = std::move(t); }
    // The map's projection and display geometry for the model's size.
    virtual void BuildDisplay() {}
    // A new map (its land picture set) is shown.
    virtual void ShowCreatedMap() {}
    // The cells of a read save set are shown (before its shapes and buildings are read).
    virtual void ShowBaseCells() {}
    // Hill shapes are waiting to be fitted to their cells, and the fit.
    virtual bool HillsDirty() const { return false; }
    virtual void FitHills() {}
    // The overview pictures' colours from the model.
    virtual void RefreshPictures() {}
    virtual void ShowDecorations() {}
    // The born-point settings of a save set just read, for the born-point tabs.
    virtual void ShowSaveConfig(const MapEditorSaveConfig& /*c*/) {}
    // A read map is shown (born points made, tabs and layers refreshed).
    virtual void ShowLoaded() {}
    // The shown chunks and decorations give their objects back (before the model changes).
    virtual void DropShownMap() {}
    // The tabs' state of the open map, moved aside while a restore reads a fresh model, and put back.
    virtual std::shared_ptr<void> SetAsideDisplay() { return nullptr; }
    virtual void PutBackDisplay(std::shared_ptr<void> /*display*/) {}
    // The open map is back: its pictures, markers and tabs shown again.
    virtual void ShowPutBackMap() {}

    bool Refuse(std::string why);
    bool dry_ = false;

  private:
    struct OpenMap;
    // The open map moved aside, an empty one in its place; and put back as it was.
    std::unique_ptr<OpenMap> SetAsideOpenMap();
    void PutBackOpenMap(std::unique_ptr<OpenMap> open);
    void Begin();
    void RefreshLandTypes();
    using ChunkBytes = std::vector<std::vector<std::uint8_t>>;
    // The save set without starting a new list of written files (exports and the restore write it first);
    // with chunks, the client chunk files are made by the same cell walk (in their written order).
    bool SaveSet(const std::string& m, ChunkBytes* chunks = nullptr);
    // The cell, river, road and land-edge files of the save set from one walk over the cells; with
    // checkBytes a value too wide for its byte refuses before anything is written.
    bool WriteBaseFiles(const std::string& m, ChunkBytes* chunks, bool checkBytes);
    // The client header and the chunk files.
    bool PutChunkFiles(const std::string& m, ChunkBytes& chunks);
    // One born-point file of the server export, from its generator (made first when it has no points).
    bool ExportBornPoints(const std::string& m, BornPointGenerator& gen, const std::function<void()>& create,
                          const char* file);
    bool PutServerBase(const std::string& m, const std::vector<std::uint8_t>& base,
                       const std::vector<std::uint8_t>* forts);
    bool CheckName(const std::string& m);
    // Finishes a commit of m's sets that was cut short and sweeps the temporaries of dead writers there;
    // a commit that cannot be finished refuses, naming the set.
    bool FinishSets(const std::string& m);
    // The manifest of the set a written file belongs to.
    static std::string ManifestOf(const std::string& path);
    bool StageClientExport(const std::string& m);
    bool StageServerExport(const std::string& m);
    void ClientExportInPlace(const std::string& m);
    bool Put(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // Put, and the bytes kept for a later Copy from that path in the same operation.
    bool PutKept(const std::string& path, std::vector<std::uint8_t>&& bytes);
    bool PutText(const std::string& path, const std::string& text);
    bool Copy(const std::string& from, const std::string& to);
    void RemoveStale(const std::string& folder, const std::string& m,
                     bool (*owns)(const std::string&, const std::string&));
    bool FailLoad(std::string why);
    bool LoadDecorateAndCamps(const std::string& savePath);
    bool LoadSaveConfig(const std::string& savePath);
    bool LoadKeptParts(const std::string& m);
    // The born points of a model just read; the map then counts as open.
    void ShowLoadedParts();
    // The save set's bytes as one digest, without writing (dry_); none when the save set is refused.
    std::optional<std::uint64_t> SaveSetDigest();
    std::uint64_t digest_ = 0;  // of the save set being written
    std::optional<std::uint64_t> savedDigest_;
    std::uint64_t stagedDigest_ = 0;  // of the save set staged last
    // The files of one operation staged in set_ and put in place by Commit; an operation started inside
    // another (the save set of an export) adds to the outer one, whose Commit puts all in place.
    struct WriteSet {
        explicit WriteSet(MapFilesCtrl& v);
        ~WriteSet();
        WriteSet(const WriteSet&) = delete;
        WriteSet& operator=(const WriteSet&) = delete;
        bool Commit();
        MapFilesCtrl& files;
        bool outer;
    };
    // A staged save set is in place: the reference of HasUnsavedChanges, and its stale files go.
    bool SaveSetInPlace(const std::string& m);
    std::set<std::string> writtenSet_;
    std::map<std::string, std::vector<std::uint8_t>> kept_;  // by path, as written
    std::optional<Tools::FileSet> set_;             // while a set is written: renamed into place together
    std::shared_ptr<Engine::Texture> landPicture_;  // while no window holds it
};

}  // namespace VorlinMapEditor

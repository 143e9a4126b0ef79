#pragma once
// The file tab: creates an empty map, opens a saved one, restores one from its client export, writes the
// map's save set, client files and server files, and the view-field tables; it also builds the projection
// and the map's display geometry. Every operation answers whether it completed; a refused step leaves its
// reason in `lastError` (also shown on the error label) and writes nothing. `written` lists each file the
// last operation wrote, with its size. One instance; main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/ExportDataToOrigDataCtrl.h"
#include "mapeditor/core/model/LandDecorateItemData.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

class BornPointGenerator;
class MapEditorModel;

class ShowMapMgrView : public EditorBaseView {
  public:
    static ShowMapMgrView& Instance();

    std::string widthStr = "1000";
    std::string heightStr = "1000";
    bool isShowLoad = false;
    std::int32_t fortId = 201;
    bool hasMapData = false;
    std::string rebuildName;
    std::string editMapConfigNameStr;
    bool isEditMapConfigName = false;
    std::optional<std::map<std::int32_t, std::vector<LandDecorateItemData>>> exportDecorateDict;
    // Block id -> its non-empty groups, in the order the blocks were written.
    std::optional<std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>> decorateTotalDict;
    // Camera limits from the map quad (the map input reads them).
    float minCamPosX = 0, maxCamPosX = 0, minCamPosY = 0, maxCamPosY = 0;

    struct WrittenFile {
        std::string path;
        std::uintmax_t size = 0;
    };
    std::vector<WrittenFile> written;
    std::vector<std::string> removed;   // stale files of a set that this write did not make again
    std::vector<std::string> messages;  // notes of the last operation (records left out of an export)
    std::string lastError;
    RebuildInfoData lastRebuild;

    void ShowUI();
    void ShowLoadFile();
    bool CreateMapFun();
    void CreateMatrix();
    bool LoadMap(const std::string& m);
    bool SaveClientFile(const std::string& m);
    bool DelMapFiles(const std::string& m);
    bool ExportClientFile(const std::string& m);
    bool ExportServiceData(const std::string& m);
    // Over an existing save set (HasSaveSet) the restore keeps the set's states, decorations, camps,
    // born-point settings and the buildings and docks the export leaves out.
    bool RebuildData(const std::string& m);
    static bool HasSaveSet(const std::string& m);
    bool SaveViewFieldFile();

    static std::string GetClientSavePath(const std::string& m);
    static std::string GetClientExportPath(const std::string& m);
    static std::string GetClientExportLandPath(const std::string& m);
    static std::string GetServerExportFolder(const std::string& m);
    static std::string GetClientViewFieldPath();
    static std::string GetServerViewFieldPath();
    // Whether a decoration on cell c lies in the client export's whole 100-cell blocks.
    static bool IsDecorationCell(const MapEditorModel& m, GridPoint c);
    // The largest sizes whose cell indexes, margins included, fit int32.
    static bool IsSizeInIndexRange(std::int64_t w, std::int64_t h);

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
    bool SaveClientViewFieldFile();
    bool SaveServerViewFieldFile();

    // What the editor scene's start sets and reads, for the command line: the map projection, the
    // configuration set "common", the hill, building and dock templates.
    static void StartWithoutScene();

    // Drops the edited map: model, camps, born points and their settings; the display pools stay.
    static void ResetToEmptyModel();

    // The window's restore: over an existing save set it asks first; the summary is shown either way.
    void AskRebuild(const std::string& m);

    // Whether the open map differs from the save set it last wrote or was read from (compared by the save
    // set it would write now). A map never saved or marked counts as changed.
    bool HasUnsavedChanges();
    // The open map as it is now becomes the reference of HasUnsavedChanges (after the window reads or
    // creates a map; every save set written sets it too).
    void MarkSaved();
    // Runs `go` at once when no unsaved change would be lost, else asks first and runs it on yes; true when
    // it ran at once. While a question is open a second one is not asked.
    bool AskBeforeDiscard(const std::string& what, std::function<void()> go);

  private:
    struct OpenMap;
    // The open map moved aside, an empty one in its place; and put back as it was.
    std::unique_ptr<OpenMap> SetAsideOpenMap();
    void PutBackOpenMap(std::unique_ptr<OpenMap> open);
    void Begin();
    void RefreshLandTypes();
    // A completed operation's outcome on screen.
    void Tell(const std::string& what);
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
    bool Refuse(std::string why);
    bool CheckName(const std::string& m);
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
    // The display and born points of a model just read; the file tab then has map data.
    void ShowLoadedParts();
    // The save set's bytes as one digest, without writing (dry_); none when the save set is refused.
    std::optional<std::uint64_t> SaveSetDigest();
    Engine::Vec2 loadListScroll_{};
    bool dry_ = false;
    bool asking_ = false;
    std::uint64_t digest_ = 0;  // of the save set being written
    std::optional<std::uint64_t> savedDigest_;
    std::uint64_t stagedDigest_ = 0;  // of the save set staged last
    // The files of one operation staged in set_ and put in place by Commit; an operation started inside
    // another (the save set of an export) adds to the outer one, whose Commit puts all in place.
    struct WriteSet {
        explicit WriteSet(ShowMapMgrView& v);
        ~WriteSet();
        WriteSet(const WriteSet&) = delete;
        WriteSet& operator=(const WriteSet&) = delete;
        bool Commit();
        ShowMapMgrView& view;
        bool outer;
    };
    // A staged save set is in place: the reference of HasUnsavedChanges, and its stale files go.
    bool SaveSetInPlace(const std::string& m);
    std::set<std::string> writtenSet_;
    std::map<std::string, std::vector<std::uint8_t>> kept_;  // by path, as written
    std::optional<Tools::FileSet> set_;  // while a save set is written: renamed into place together
};

}  // namespace VorlinMapEditor

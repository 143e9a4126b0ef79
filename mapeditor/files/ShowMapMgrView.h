#pragma once
// The file tab: creates an empty map, opens a saved one, restores one from its client export, writes the
// map's save set, client files and server files, and the view-field tables; it also builds the projection
// and the map's display geometry. The files themselves are the core's (MapFilesCtrl); the tab shows what
// they read and write. Every operation answers whether it completed; a refused step leaves its reason in
// `lastError` (also shown on the error label) and writes nothing. One instance; main thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "mapeditor/core/files/MapFilesCtrl.h"
#include "mapeditor/scene/EditorBaseView.h"

namespace VorlinMapEditor {

class ShowMapMgrView : public EditorBaseView, public MapFilesCtrl {
  public:
    static ShowMapMgrView& Instance();

    bool isShowLoad = false;
    std::string rebuildName;
    std::string editMapConfigNameStr;
    bool isEditMapConfigName = false;
    // Camera limits from the map quad (the map input reads them).
    float minCamPosX = 0, maxCamPosX = 0, minCamPosY = 0, maxCamPosY = 0;

    void ShowUI();
    void ShowLoadFile();
    void CreateMatrix();
    // The view-field tab's tables, written as one set.
    using MapFilesCtrl::SaveViewFieldFile;
    bool SaveViewFieldFile();

    // Drops the edited map: model, camps, born points and their settings, and the tabs' records of them;
    // the display pools stay.
    static void ResetToEmptyModel();

    // The window's restore: over an existing save set it asks first; the summary is shown either way.
    void AskRebuild(const std::string& m);
    // Runs `go` at once when no unsaved change would be lost, else asks first and runs it on yes; true when
    // it ran at once. While a question is open a second one is not asked.
    bool AskBeforeDiscard(const std::string& what, std::function<void()> go);
    // Runs `go` (a save or export as m) at once unless m is another saved map than the open one's, else
    // asks first; true when it ran at once.
    bool AskBeforeOverwrite(const std::string& m, const std::string& what, std::function<void()> go);
    // 删除: asks first, naming each folder and file that goes; true when nothing was there to ask about.
    bool AskDelete(const std::string& m);

  protected:
    void ShowError(const std::string& why) override;
    void ResetModel() override;
    std::shared_ptr<Engine::Texture> LandPicture() const override;
    void SetLandPicture(std::shared_ptr<Engine::Texture> t) override;
    void BuildDisplay() override { CreateMatrix(); }
    void ShowCreatedMap() override;
    void ShowBaseCells() override;
    bool HillsDirty() const override;
    void FitHills() override;
    void RefreshPictures() override;
    void ShowDecorations() override;
    void ShowSaveConfig(const MapEditorSaveConfig& c) override;
    void ShowLoaded() override;
    void DropShownMap() override;
    std::shared_ptr<void> SetAsideDisplay() override;
    void PutBackDisplay(std::shared_ptr<void> display) override;
    void ShowPutBackMap() override;

  private:
    // A completed operation's outcome on screen.
    void Tell(const std::string& what);
    Engine::Vec2 loadListScroll_{};
    bool asking_ = false;
};

}  // namespace VorlinMapEditor

/*
 * Connects the scene's objects to the editor singletons and then drives them frame by frame. Start
 * copies the camera, images and roots out of the component's fields, sets the map projection and
 * loads configuration, brushes and textures. After that the component keeps no editing state of
 * its own: Update calls the input hooks and the display controllers, which share their data
 * through the model singletons. The hooks are static and empty until Start installs them, so Start
 * has to come before the first Update that should react to input.
 */
#include "mapeditor/scene/MapEditorCtrl.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

MapEditorModel& MapEditorCtrl::GetModel() {
    return MapEditorModel::Instance();
}
MapEditorResModel& MapEditorCtrl::GetResModel() {
    return MapEditorResModel::Instance();
}
MapEditorArtObjModel& MapEditorCtrl::GetArtModel() {
    return MapEditorArtObjModel::Instance();
}

// Order matters here: the input hooks and scene references are in place before anything is loaded,
// and the two building and dock lists are refreshed last, once configuration and templates have
// been read.
void MapEditorCtrl::Start() {
    MapEditorInputCtrl::Install();
    MapEditorInputCtrl::Instance().cam = cam;
    SetAllImageToModel();
    SetAllRootToModel();
    ShowDrawAreaView::Instance().pickColorTex = pickColorTex;
    // The five values default to CommonUtil::kMapProjection, so a scene that sets none of them
    // keeps that projection. It is chosen before the first frame converts a pointer position into
    // a cell.
    CommonUtil::UseProjection({ang1, ang2, rotaZ, targetWidth, targetHeight});
    GetResModel().ReadResConfigs("");
    GetResModel().LoadAllHillInfo();
    SetTemplatesAndTexs();
    GetResModel().RefreshCanDrawBuildingList();
    GetResModel().RefreshCanDrawDockList();
}

// Copies plain pointers once: the model does not own these objects, and changing a field of this
// component after Start does not reach the model until this runs again.
void MapEditorCtrl::SetAllImageToModel() {
    MapEditorArtObjModel& a = GetArtModel();
    a.landMapImg = landMapImg;
    a.landMapDecorateImg = landMapDecorateImg;
    a.waterMapImg = waterMapImg;
    a.riverMapImg = riverMapImg;
    a.gridLineImg = gridLineImg;
    a.areaMapImg = areaMapImg;
    a.roadMapImg = roadMapImg;
    a.hillMapImg = hillMapImg;
    a.resMapImg = resMapImg;
    a.buildMapImg = buildMapImg;
    a.bornPointImg = bornPointImg;
    a.secBornPointImg = secBornPointImg;
    a.realMapImg = realMapImg;
    a.cloudMapImg1 = cloudMapImg1;
    a.cloudMapImg2 = cloudMapImg2;
    a.cloudMapImg3 = cloudMapImg3;
    a.cloudMapImg4 = cloudMapImg4;
    a.yijunMapImg = yijunMapImg;
}

// As with the images, these are borrowed pointers. The roots serve as parents for what the editor
// creates later; SelectGrid, for example, hangs the selection marker under selectRoot.
void MapEditorCtrl::SetAllRootToModel() {
    MapEditorArtObjModel& a = GetArtModel();
    a.roadRoot = roadRoot;
    a.riverRoot = riverRoot;
    a.hillOrigRoot = hillOrigRoot;
    a.hillRoot = hillRoot;
    a.resRoot = resRoot;
    a.bornPointGridRoot = bornPointGridRoot;
    a.bornPointRoot = bornPointRoot;
    a.secBornPointGridRoot = secBornPointGridRoot;
    a.secBornPointRoot = secBornPointRoot;
    a.allRoot = allRoot;
    a.uiPool = uiPool;
    a.sceneRoot = sceneRoot;
    a.buildingGridRoot = buildingGridRoot;
    a.buildingRoot = buildingRoot;
    a.dockGridRoot = dockGridRoot;
    a.dockRoot = dockRoot;
    a.cloudRoot = cloudRoot;
    a.brushRoot = brushRoot;
    a.landMaskRoot = landMaskRoot;
    a.decorateRoot = decorateRoot;
    a.yijunRoot = yijunRoot;
    a.yijunGridRoot = yijunGridRoot;
    a.selectRoot = selectRoot;
    a.stampItemRoot = stampItemRoot;
    a.brushItem = brushItem;
    a.otherBrushItem = otherBrushItem;
}

void MapEditorCtrl::SetTemplatesAndTexs() {
    MapEditorResModel& r = GetResModel();
    // Brushes must be loaded before the next line asks for brush 0 as the initial picture of the
    // brush marker.
    r.LoadBurshes();
    ShowBrushView::Instance().SetBrushItemTex(r.GetBrushById(0), 0);
    // The sprite is lent as a raw pointer; this component's shared pointer keeps its own hold on
    // it.
    r.LoadLandTexs(cam, landMapImg, landMapDecorateImg, nullPic.get());
    r.LoadRoadRes();
    GetModel().uiPool = uiPool;
}

// Input goes first so that the steps after it work on this frame's state: a pan has already stored
// the new camera position when the chunk window is updated, and a stroke has already set its dirty
// flag when the textures are checked.
void MapEditorCtrl::Update() {
    if (inputHooks.checkRoleInput) inputHooks.checkRoleInput();
    MapEditorAreaShowCtrl::Instanc().UpdateCamAreas();
    MapEditorAreaShowCtrl::Instanc().PreloadOneArea();
    GetArtModel().CheckTexsDirty();
    MapEditorLayerCtrl::Instance().CheckLayerShow();
    // Runs last so that flags such as isInputting hold for the whole frame. Cleared earlier, the
    // click that closes a picker could also act on the map beneath it.
    if (inputHooks.checkCancelInput) inputHooks.checkCancelInput();
}

void MapEditorCtrl::OnGUI() {
    MapEditorCommonView::Instance().ShowUI();
}

}  // namespace VorlinMapEditor

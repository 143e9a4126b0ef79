/*
 * Fills the core's hook table with lambdas that forward to the editor's views and models. They
 * capture nothing and look up their singletons when a hook fires, not while it is being installed.
 * A second run assigns equivalent lambdas over the first ones.
 */
#include "mapeditor/scene/CoreHookWiring.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/views/ShowCreateBornPointView.h"
#include "ui/ScreenMask.h"

namespace VorlinMapEditor {

void InstallCoreHooks() {
    MapCoreHooks& h = CoreHooks();
    h.tell = [](const std::string& text) { MapEditorCommonView::ShowTips(text, "确定", "", nullptr); };
    h.refreshCampCell = [](std::int32_t x, std::int32_t y) {
        MapEditorModel::Instance().RefreshOneGridYiJun(x, y);
    };
    h.campPlaced = [](std::int32_t index, std::int32_t radius) {
        MapEditorArtObjModel::Instance().AddYiJun(index, radius);
    };
    h.bornAreaText = [](bool spare) {
        return spare ? ShowCreateSecBornPointView::Instance().canCreateBornPointAreaListStr
                     : ShowCreateBornPointView::Instance().canCreateBornPointAreaListStr;
    };
    h.landMaterial = [](Engine::Camera* cam, const std::shared_ptr<Engine::Material>& mat) {
        // A camera without a scene object, or whose object has no ScreenMask, ignores the
        // material; cam itself must not be null.
        auto* mask =
            cam->sceneObject() ? cam->sceneObject()->GetComponent<Zentho::ui::ScreenMask>() : nullptr;
        if (mask) mask->SetLandMat(mat);
    };
    h.resetModel = [] { ShowMapMgrView::ResetToEmptyModel(); };
}

}  // namespace VorlinMapEditor

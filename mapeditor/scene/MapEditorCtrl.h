#pragma once
// The editor scene's entry component: hands the scene's objects to the editor singletons at start, reads
// the configuration set "common" and the templates, then drives each frame in a fixed order (input, chunk
// window, one queued chunk, the 16-frame texture upload, one layer change, end-of-frame input) and draws
// the menu in every GUI pass. Main thread.

#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "mapgrid/CommonUtil.h"

namespace Engine {
class SceneObject;
class Camera;
class Sprite;
class Texture;
}  // namespace Engine

namespace VorlinMapEditor {

class MapEditorModel;
class MapEditorResModel;
class MapEditorArtObjModel;

// The map input's two frame steps, until the input controller is built.
struct MapEditorInputHooks {
    std::function<void()> checkRoleInput;
    std::function<void()> checkCancelInput;
};

class MapEditorCtrl : public Engine::Component {
  public:
    Engine::Camera* cam = nullptr;
    Engine::SceneObject *roadRoot = nullptr, *riverRoot = nullptr, *hillOrigRoot = nullptr,
                        *hillRoot = nullptr, *resRoot = nullptr, *bornPointGridRoot = nullptr,
                        *bornPointRoot = nullptr, *secBornPointGridRoot = nullptr,
                        *secBornPointRoot = nullptr, *allRoot = nullptr, *uiPool = nullptr,
                        *sceneRoot = nullptr, *buildingGridRoot = nullptr, *buildingRoot = nullptr,
                        *dockGridRoot = nullptr, *dockRoot = nullptr, *cloudRoot = nullptr,
                        *brushRoot = nullptr, *landMaskRoot = nullptr, *decorateRoot = nullptr,
                        *yijunRoot = nullptr, *yijunGridRoot = nullptr, *selectRoot = nullptr,
                        *stampItemRoot = nullptr, *brushItem = nullptr, *otherBrushItem = nullptr;
    float ang1 = CommonUtil::kMapProjection.ang1, ang2 = CommonUtil::kMapProjection.ang2,
          rotaZ = CommonUtil::kMapProjection.rotaZ, targetWidth = CommonUtil::kMapProjection.targetWidth,
          targetHeight = CommonUtil::kMapProjection.targetHeight;
    Engine::SceneObject *landMapImg = nullptr, *landMapDecorateImg = nullptr, *waterMapImg = nullptr,
                        *riverMapImg = nullptr, *gridLineImg = nullptr, *areaMapImg = nullptr,
                        *roadMapImg = nullptr, *hillMapImg = nullptr, *resMapImg = nullptr,
                        *buildMapImg = nullptr, *bornPointImg = nullptr, *secBornPointImg = nullptr,
                        *realMapImg = nullptr, *cloudMapImg1 = nullptr, *cloudMapImg2 = nullptr,
                        *cloudMapImg3 = nullptr, *cloudMapImg4 = nullptr, *yijunMapImg = nullptr;
    std::shared_ptr<Engine::Sprite> nullPic;
    std::shared_ptr<Engine::Texture> pickColorTex;
    static inline MapEditorInputHooks inputHooks;

    void Start() override;
    void Update() override;
    void OnGUI() override;

    void SetAllImageToModel();
    void SetAllRootToModel();
    void SetTemplatesAndTexs();
    static MapEditorModel& GetModel();
    static MapEditorResModel& GetResModel();
    static MapEditorArtObjModel& GetArtModel();
};

}  // namespace VorlinMapEditor

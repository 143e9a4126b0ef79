#pragma once
// Army animation previews: an army object walks from a centre cell to one of its six neighbours over the
// typed number of seconds; the move preview plays the direction's animator state, the state preview adds a
// mount and samples the scene's clips. Both lay out seven cell markers. Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class Animator;
class AnimationClip;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

class UnitGridLine;

class ArmyMoveAnimPreviewCtrl : public Engine::Component {
  public:
    // Cell offsets of the markers: the centre, then the six neighbours clockwise from up.
    static inline const std::array<GridPoint, 7> kDirs{GridPoint{0, 0},  GridPoint{0, -1}, GridPoint{1, -1},
                                                       GridPoint{1, 0},  GridPoint{0, 1},  GridPoint{-1, 0},
                                                       GridPoint{-1, -1}};

    float ang1 = 36.1f, ang2 = 0, rotaZ = -26.67254f;
    float targetWidth = 3.18f, targetHeight = 1.6f;
    bool isShowMenu = true;
    int panelWidth = 500, panelHeight = 200;
    std::string armyTemplateName;
    std::string speedStr = "15";
    Engine::Animator* anim = nullptr;
    Engine::SceneObject* gridUnitTemplate = nullptr;
    std::vector<UnitGridLine*> grids;
    Engine::SceneObject* gridRoot = nullptr;
    float startTime = 0, endTime = 0, totalTime = 0;
    Engine::Vec3 startPos{}, endPos{};
    bool isPlaying = false;

    void Start() override { InitGrids(); }
    void Update() override {
        if (isPlaying) CheckMove();
    }
    void OnGUI() override;

    void InitGrids();
    void CreateMatrix();
    UnitGridLine* GetGridByXY(std::int32_t x, std::int32_t y);
    Engine::SceneObject* GetGridRoot();
    // The animator of a new object made from the object template of that name; none (with a log line)
    // for a name that is not a plain file name or a template that is missing.
    Engine::Animator* LoadAnim(const std::string& name);
    void RefreshAnimObj();
    virtual void PlayMoveAnim(std::int32_t direction);
    void StartMove(Engine::Vec3 from, Engine::Vec3 to);
    void CheckMove();
    void EndMove() { isPlaying = false; }
    Engine::SceneObject* army() const;

  protected:
    Engine::Vec3 MarkerPos(std::size_t k) const;
    void ShowDirectionButtons();
};

class ArmyStateAnimPreviewCtrl : public ArmyMoveAnimPreviewCtrl {
  public:
    ArmyStateAnimPreviewCtrl() { panelHeight = 160; }
    std::string rideTemplateName;
    Engine::Animator* rideAnim = nullptr;
    Engine::AnimationClip* armyAnimClip = nullptr;
    Engine::AnimationClip* rideAnimClip = nullptr;
    float animStartTime = 0;

    void OnGUI() override;
    void RefreshRideObj();
    void AnimUpdate();
    void PlayArmyAnim(std::int32_t /*direction*/) {}
    void PlayRideAnim(std::int32_t /*direction*/) {}
    void PlayMoveAnim(std::int32_t direction) override;
};

}  // namespace VorlinMapEditor

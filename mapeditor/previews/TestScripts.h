#pragma once
// Small components kept for trying out animations and drawing order in test scenes, and a few that only
// carry settings. Nothing calls them; each works in a scene that provides the objects it names.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Animation.h"

namespace Engine {
class Renderer;
class SceneObject;
}  // namespace Engine

class TestSoldierMovingAnimation : public Engine::Component {
  public:
    Engine::Animator* _animator = nullptr;
    void OnGUI() override;
    void Animate(const std::string& stateName);
};

class testAnimationUIScript : public Engine::Component {
  public:
    std::vector<Engine::TweenAnimation*> animations;
    std::shared_ptr<Engine::TweenSequence> sequence;
    Engine::SceneObject* uiBgObj = nullptr;
    void Start() override;
    void Update() override;
    void ResetToInitialState();
    void OnBtnClick();
    void OnRestart();
};

class testAnimator : public Engine::Component {
  public:
    Engine::Animator* aimator = nullptr;
    std::vector<std::string> mTriggerList{"attack", "skill", "chusheng", "die"};
    void Start() override;
    void playBtn();
};

class testMeshRenderScript : public Engine::Component {
  public:
    int sortingOrder = 200;
    Engine::Renderer* m_Renderer = nullptr;
    void Start() override;
    void Update() override;
};

class LoadUIForAnimEditor : public Engine::Component {
  public:
    std::string uiName;
    std::vector<std::string> m_List;
};

// Export settings: entries of a base class name, a class path and an object template path.
class UIExportSettings : public Engine::Component {
  public:
    struct ExportEntry {
        std::string baseClassName, classPath, prefabPath;
        bool NotWriteRef = false, NotWriteClick = false;
    };
    std::vector<ExportEntry> epd;
};

class BattleReviewArmyEditorCtrl : public Engine::Component {};
class DebugUILine : public Engine::Component {};

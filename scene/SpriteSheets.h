/*
 * Declares components that mix settings and running state in public fields. Calls such as
 * PlayLoop, PlayAnim1 or SetIndex choose what is shown, MeshSpriteCtrl starts by itself when
 * enabled, and Update moves the clips on. MapMeshAnimCtrl instead compares its fields with the
 * previous ones and resizes or recolours its quad on a difference.
 */
#pragma once
// Sprite-sheet animators: a frame number advanced by frame time and handed to the sheet shader ("_index"),
// for battle-review troops (several actions, each its own sheet), view-field rings (two clips), repeating
// mesh sheets, a quad sized to one cell, and a UI image showing one fixed cell. Frame numbers start at 1.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace Zentho {

using BattleReviewActionCallBack = Engine::Callback<void(int)>;

// One troop image whose actions are numbered from 1; entry id - 1 of texs, tileX, tileY, speed and
// maxFrames together describes action id.
class BattleReviewArmyCtrl : public Engine::Component {
  public:
    float scaleSize = 1;
    std::vector<std::shared_ptr<Engine::Texture>> texs;
    std::vector<int> tileX, tileY;
    std::vector<float> speed, maxFrames;
    Engine::WeakRef<Engine::RawImage> img;
    float speedMul = 1;
    bool isPlaying = false;
    std::shared_ptr<Engine::Material> mat;
    std::string shaderName = "UI/SpriteAnimByIndex";
    bool isLoop = false;
    // oldFrame is the running sum and curFrame the whole frame last taken from it; curSpeed and
    // curMaxFrame are copied from the arrays when a play starts, so later array edits wait for the
    // next play.
    float curFrame = 0, oldFrame = 1, curSpeed = 1, curMaxFrame = 1;
    int curIndex = 0;
    BattleReviewActionCallBack callback;

    void PlayLoop(int id);
    void PlayOnce(int id, BattleReviewActionCallBack cb);
    void OnOutsideUpdate();
    void Update() override;
    bool CheckCanPlay(int id) const;

  private:
    void Play(int id, bool loop, BattleReviewActionCallBack cb);
    void CheckMaterial();
    void SetParams(int id);
    void SetIndex(float f);
    void CheckPlay();
};

class ViewFieldAnimCtrl : public Engine::Component {
  public:
    Engine::WeakRef<Engine::SceneObject> viewFieldGo;
    int maxFrame = 20;
    float speed = 1;
    // Both ends of a clip are shown, so the defaults split a 20 frame sheet into 1 to 10 and 11 to
    // 20.
    int anim1Start = 1, anim1End = 10, anim2Start = 11, anim2End = 20;
    int curStart = 1, curEnd = 10;
    float curFrameF = 1;
    int curFrame = 1;
    bool isPlaying = false;

    void PlayAnim1();
    void PlayAnim1End();
    void PlayAnim2();
    void PlayAnim2End();
    void Stop();
    void Update() override;

  private:
    void Play(int start, int end);
    void SetMatFrame(int f);
    void OnPlayComplete();
    Engine::Renderer* GetRender();
    void ShowViewFieldGo(bool show);
    void ShowAnimRender(bool show);
    Engine::WeakRef<Engine::Renderer> render_;
};

class MeshSpriteCtrl : public Engine::Component {
  public:
    int maxFrame = 10;
    float curFrameF = 1;
    int curFrame = 1;
    bool isLoop = false;
    // curPlayCount grows when a play runs past maxFrame, looping ones included, and InitData
    // resets it.
    int maxPlayCount = 1, curPlayCount = 0;
    float speed = 1;
    std::shared_ptr<Engine::Material> mat;

    void Start() override;
    void OnEnable() override { InitData(); }
    void InitData();
    void Update() override { CheckPlay(); }
    void CheckPlay();

  private:
    void SetMatFrame(int f);
};

class MapMeshAnimCtrl : public Engine::Component {
  public:
    std::shared_ptr<Engine::Texture> m_Texture;
    Engine::Color m_Color{1, 1, 1, 1};
    static float GetWidth(const Engine::Texture* texture, int num);
    static float GetHeight(const Engine::Texture* texture, int num);
    static void SetVertices(std::vector<Engine::Vec3>& verts, float w, float h);
    std::shared_ptr<Engine::Mesh> cachedMesh();
    void Update() override;

  private:
    std::shared_ptr<Engine::Texture> m_PreviousTexture;
    // Outside the usual 0 to 1 range, so the first Update sees a change and sizes the quad.
    Engine::Color m_PreviousColor{-1, -1, -1, -1};
    std::shared_ptr<Engine::Mesh> m_Mesh;
};

class ShowSingleFrame : public Engine::Component {
  public:
    int 行数 = 1;
    int 列数 = 1;
    int Index() const { return m_Index; }
    // Stores any number; ShowFrameIdx leaves the image unchanged when the number lies outside the
    // grid.
    void SetIndex(int v) {
        m_Index = v;
        ShowFrameIdx();
    }
    void ShowFrameIdx();

  private:
    int m_Index = 1;
};

}  // namespace Zentho

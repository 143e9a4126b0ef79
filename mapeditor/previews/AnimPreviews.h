#pragma once
// Two previews of animated UI pieces: a skeletal animation scrubbed along a two-part switch (drag, click or
// slider set the time of track 1), and a sequence of sprite-sheet animations played on a raw image through
// the cell-picking material's float properties. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class PointerEventData;
class RawImage;
class RectTransform;
class SceneObject;
class SkeletonAnimation;
class Slider;
class Texture;
struct TrackEntry;
}  // namespace Engine
namespace Zentho::ui {
class EventListener;
}

namespace VorlinMapEditor {

class SkeletonSwitchPreview : public Engine::Component {
  public:
    std::string skeletonName;
    Engine::SceneObject* skeletonRoot = nullptr;
    Engine::Slider* slider = nullptr;
    Engine::SceneObject* drag = nullptr;
    Engine::RectTransform *part1 = nullptr, *part2 = nullptr;
    float part1End = 0.13f;
    Engine::SkeletonAnimation* sg = nullptr;
    Engine::TrackEntry* te = nullptr;
    Zentho::ui::EventListener* evet = nullptr;

    void Awake() override;
    void OnClick(Engine::PointerEventData& dt) { OnDrag(dt); }
    void OnDrag(Engine::PointerEventData& dt);
    void OnDragAt(Engine::Vec3 worldPoint);
    static bool IsInRect(const Engine::RectTransform* rect, Engine::Vec3 worldPoint, bool isPrint,
                         float& value);
    void SetVal(float val);
    void PlayAnim(std::int32_t status);
    void PrintAllProp() const;
};

class UnitUIAnimEditor : public Engine::Component {
  public:
    struct UnitUIAnim {
        struct XY {
            std::int32_t x = 1, y = 1;
        } m_XY;
        std::shared_ptr<Engine::Texture> m_Image;
        Engine::Vec2 m_Pos{}, m_WH{100, 100};
        float m_Speed = 1;
        XY& xy() { return m_XY; }
    };
    struct UnitUIAnimList {
        std::vector<UnitUIAnim> m_AnimList;
        std::vector<UnitUIAnim>& animList() { return m_AnimList; }
    };

    UnitUIAnimList m_AnimList;
    Engine::RawImage* rawImage = nullptr;
    Engine::RectTransform* rawRect = nullptr;
    std::int32_t allPic = 0, curPic = 0;
    std::int32_t allIdx = 0, curIdx = 0;
    std::int32_t beforeX = 0, beforeY = 0;
    const UnitUIAnim* curAnim = nullptr;
    bool isPlay = false;

    std::vector<UnitUIAnim>& animList() { return m_AnimList.m_AnimList; }
    void Start() override;
    void Update() override;
    void Play();
    void SetAnim();
    void Pause() { isPlay = false; }
};

}  // namespace VorlinMapEditor

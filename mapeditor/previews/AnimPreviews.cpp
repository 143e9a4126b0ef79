/*
 * Drives two animation previews. The switch preview turns a slider value, or a drag over two
 * rectangles, into a time on track 1 of a skeleton, which works only after PlayAnim(5) has put an
 * animation there. The sheet preview plays a list of sprite sheets by raising a cell number in the
 * material; Start fetches the components, Play begins at the first sheet, and Update advances.
 */
#include "mapeditor/previews/AnimPreviews.h"

#include <cmath>
#include <sstream>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/Material.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "ui/PointerRelays.h"

namespace VorlinMapEditor {

// ---- switch ----

void SkeletonSwitchPreview::Awake() {
    // Connected before the skeleton check, so the slider reports even without one; SetVal then
    // logs and does nothing.
    if (slider) slider->onValueChanged.AddListener([this](float v) { SetVal(v); });
    if (!skeletonRoot) return;
    sg = skeletonRoot->GetComponent<Engine::SkeletonAnimation>();
    evet = Zentho::ui::EventListener::Get(drag);
    if (!evet) return;
    evet->onDrag = [this](Engine::PointerEventData& e) { OnDrag(e); };
    evet->onClick = [this](Engine::PointerEventData& e) { OnClick(e); };
}

void SkeletonSwitchPreview::OnDrag(Engine::PointerEventData& dt) {
    OnDragAt(dt.pointerCurrentRaycast.worldPosition);
}

// Joins both rectangles into one range from 0 to 1. With part1End = 0.4, halfway down part1 gives
// 0.2 and halfway down part2 gives 0.4 + 0.6 * 0.5 = 0.7. Where they overlap part2 wins, and a
// point outside both changes nothing.
void SkeletonSwitchPreview::OnDragAt(Engine::Vec3 p) {
    float v = 0, val = 0;
    if (IsInRect(part2, p, false, v)) {
        Engine::Log::Info(std::to_string(v));
        val = part1End + (1 - part1End) * v;
        Engine::Log::Info(std::to_string(val));
    } else if (IsInRect(part1, p, false, v)) {
        val = part1End * v;
    } else {
        return;
    }
    SetVal(val);
}

bool SkeletonSwitchPreview::IsInRect(const Engine::RectTransform* rect, Engine::Vec3 worldPoint,
                                     bool /*isPrint*/, float& value) {
    value = 0;
    if (!rect) return false;
    Engine::Vec3 q = rect->transform()->InverseTransformPoint(worldPoint);
    Engine::Rect r = rect->rect();
    float w = r.width, h = r.height;
    // The bounds take the local origin as the rectangle's centre. Refusing a height of 0 also
    // protects the division below.
    if (h <= 0 || q.x < -w / 2 || q.x > w / 2 || q.y < -h / 2 || q.y > h / 2) return false;
    // Measured from the top edge down: with h = 200, q.y = 50 gives (100 - 50) / 200 = 0.25.
    value = (h / 2 - q.y) / h;
    return true;
}

void SkeletonSwitchPreview::SetVal(float val) {
    Engine::TrackEntry* e = sg ? sg->GetCurrent(1) : nullptr;
    if (!e) {
        Engine::Log::Info("SkeletonSwitchPreview: no animation on track 1");
        return;
    }
    // Stays 0.01 short of the end because the track loops: for a length of 2, val = 1 gives 1.99
    // and val = 0.5 gives 1.
    e->trackTime = std::min(e->animationEnd * val, e->animationEnd - 0.01f);
}

void SkeletonSwitchPreview::PlayAnim(std::int32_t status) {
    sg = skeletonRoot ? skeletonRoot->GetComponent<Engine::SkeletonAnimation>() : nullptr;
    if (!sg) {
        Engine::Log::Info("SkeletonSwitchPreview: no skeleton to play");
        return;
    }
    if (status >= 1 && status <= 4) {
        std::string name = "idle" + std::to_string(status);
        // Checked before the tracks are cleared, so a missing animation leaves the current one
        // playing.
        if (!sg->HasAnimation(name)) {
            Engine::Log::Info("SkeletonSwitchPreview: no animation " + name);
            return;
        }
        // Also removes the track 1 animation left by status 5, which would otherwise stay on top
        // of the idle one.
        sg->ClearTracks();
        te = sg->SetAnimation(0, name, true);
        te->mixDuration = 0;
    } else if (status == 5) {
        // Both names are checked first, so the pair is started together or not at all.
        if (!sg->HasAnimation("tuowazi") || !sg->HasAnimation("idle1")) {
            Engine::Log::Info("SkeletonSwitchPreview: no animation tuowazi or idle1");
            return;
        }
        sg->SetAnimation(0, "idle1", true)->mixDuration = 0;
        te = sg->SetAnimation(1, "tuowazi", true);
        te->mixDuration = 0;
        te->timeScale = 0;  // only SetVal moves it
    }
}

void SkeletonSwitchPreview::PrintAllProp() const {
    auto part = [](std::ostringstream& o, const Engine::RectTransform* r) {
        if (!r) return;
        Engine::Vec3 p = r->transform()->localPosition();
        Engine::Rect rc = r->rect();
        o << "位置：" << p.x << "," << p.y << "\n宽高：" << rc.width << "," << rc.height << "\nZ轴旋转："
          << r->transform()->localEulerAngles().z;
    };
    std::ostringstream o;
    o << "节点1：\n";
    part(o, part1);
    o << "\n节点1最大值：" << part1End << "\n\n节点2：\n";
    part(o, part2);
    Engine::Log::Info(o.str());
}

// ---- sprite sheet ----

void UnitUIAnimEditor::Start() {
    rawImage = sceneObject()->GetComponent<Engine::RawImage>();
    rawRect = sceneObject()->GetComponent<Engine::RectTransform>();
}

void UnitUIAnimEditor::Play() {
    if (!rawImage) {
        Engine::Log::Error(sceneObject()->name() + " 上必须挂载RawImage组件");
        return;
    }
    auto mat = std::dynamic_pointer_cast<Engine::Material>(rawImage->material);
    // A wrong material is only logged and playing goes on; a missing RawImage or an empty list
    // stops it.
    if (!mat || mat->name() != "ArmyUISoldier")
        Engine::Log::Error(sceneObject()->name() + " 的RawImage组件必须使用ArmyUISoldier材质");
    if (animList().empty()) {
        Engine::Log::Error(sceneObject()->name() + " 没有可播放的动画");
        return;
    }
    curPic = 0;
    // This is the last valid position, not the number of animations.
    allPic = static_cast<std::int32_t>(animList().size()) - 1;
    SetAnim();
    isPlay = true;
}

void UnitUIAnimEditor::SetAnim() {
    curIdx = 1;
    // Points into the list, so the list must not be resized while playing.
    curAnim = &animList()[static_cast<std::size_t>(curPic)];
    allIdx = curAnim->m_XY.x * curAnim->m_XY.y;
    if (rawImage) {
        if (auto mat = std::dynamic_pointer_cast<Engine::Material>(rawImage->material)) {
            mat->SetFloat("_SizeX", static_cast<float>(curAnim->m_XY.x));
            mat->SetFloat("_SizeY", static_cast<float>(curAnim->m_XY.y));
            mat->SetFloat("_index", static_cast<float>(curIdx));
        }
        rawImage->texture = curAnim->m_Image;
    }
    if (rawRect) {
        rawRect->SetSizeDelta(curAnim->m_WH);
        rawRect->transform()->SetLocalPosition({curAnim->m_Pos.x, curAnim->m_Pos.y, 0});
    }
}

void UnitUIAnimEditor::Update() {
    // Requiring a positive cell count also keeps the remainder and the divisions below from
    // dividing by zero.
    if (!isPlay || !curAnim || allIdx <= 0) return;
    double b =
        std::fmod(Engine::Time::timeSinceLevelLoad() / 20 * curAnim->m_Speed, static_cast<double>(allIdx));
    // Serves as a clock only: a change of cell triggers one step, and the picture shown follows
    // curIdx. With speed 200 and a 4 by 2 sheet, 0.25 seconds gives 2.5, hence cell 2 at column 2,
    // row 0.
    auto cell = static_cast<std::int32_t>(std::floor(b));
    std::int32_t cx = cell % curAnim->m_XY.x, cy = cell / curAnim->m_XY.x;
    if (cx == beforeX && cy == beforeY) return;
    beforeX = cx;
    beforeY = cy;
    ++curIdx;
    auto mat = rawImage ? std::dynamic_pointer_cast<Engine::Material>(rawImage->material) : nullptr;
    if (mat) mat->SetFloat("_index", static_cast<float>(curIdx));
    if (curIdx >= allIdx) {
        // Capped at the last animation, which therefore repeats instead of returning to the first.
        curPic = std::min(curPic + 1, allPic);
        SetAnim();
    }
}

}  // namespace VorlinMapEditor

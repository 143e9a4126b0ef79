/*
 * Loads an army prefab by name and slides it between markers laid out through the shared
 * CommonUtil projection. The GUI callback takes the input: a direction button reaches the virtual
 * PlayMoveAnim, then StartMove, which stores the end points and times that CheckMove reads on
 * every Update while isPlaying is set. RefreshAnimObj has to load an army first, otherwise the
 * direction buttons do nothing. The state preview reuses this path and adds a mount and clip
 * sampling run from its own OnGUI.
 */
#include "mapeditor/previews/ArmyAnimPreview.h"

#include <charconv>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/Animation.h"
#include "engine/resources/ObjectTemplate.h"
#include "mapeditor/core/files/SafeName.h"
#include "mapeditor/core/model/TextParse.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapeditor/unit/UnitEditorCtrl.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;
using Engine::GuiOptions;

// BuildProjection takes no arguments, so the settings must be written to CommonUtil before the
// call. They are shared state: other users of CommonUtil see these values too.
void ArmyMoveAnimPreviewCtrl::CreateMatrix() {
    CommonUtil::ang1 = ang1;
    CommonUtil::ang2 = ang2;
    CommonUtil::rotaZ = rotaZ;
    CommonUtil::targetWidth = targetWidth;
    CommonUtil::targetHeight = targetHeight;
    CommonUtil::BuildProjection();
}

Engine::SceneObject* ArmyMoveAnimPreviewCtrl::GetGridRoot() {
    if (!gridRoot) {
        gridRoot = Engine::SceneObject::Create("gridRoot");
        gridRoot->transform()->SetPosition({0, 0, 1});
    }
    return gridRoot;
}

void ArmyMoveAnimPreviewCtrl::InitGrids() {
    CreateMatrix();
    grids.clear();
    for (GridPoint d : kDirs) {
        // A null line is stored as well, which keeps index k in grids matched to kDirs[k] for
        // MarkerPos.
        UnitGridLine* line = GetGridByXY(d.x, d.y);
        grids.push_back(line);
    }
}

UnitGridLine* ArmyMoveAnimPreviewCtrl::GetGridByXY(std::int32_t x, std::int32_t y) {
    if (!gridUnitTemplate) return nullptr;
    Engine::SceneObject* o = Engine::Instantiate(*gridUnitTemplate, GetGridRoot()->transform());
    o->SetName("grid" + std::to_string(x) + "_" + std::to_string(y));
    o->transform()->SetPosition(CommonUtil::GetTranslatePosByXY(x, y));
    return o->GetComponent<UnitGridLine>();
}

Engine::Animator* ArmyMoveAnimPreviewCtrl::LoadAnim(const std::string& name) {
    // The typed name becomes part of an asset path, so it is checked before anything is loaded.
    if (!IsSafeName(name)) {
        Engine::Log::Error("预设名称不能用作路径:" + name);
        return nullptr;
    }
    auto t = EditorResourceLoader::LoadAsset<Engine::ObjectTemplate>("Assets/Res/prefab/" + name + ".prefab");
    if (!t) {
        Engine::Log::Error("找不到预设:" + name);
        return nullptr;
    }
    Engine::SceneObject* o = t->Instantiate();
    if (!o) return nullptr;
    auto* a = o->GetComponent<Engine::Animator>();
    // A prefab without an animator gets one added, because the caller reaches the new object, and
    // later destroys it, only through this pointer.
    return a ? a : o->AddComponent<Engine::Animator>();
}

// Folds "nothing loaded" and "object already destroyed" into one null result, so callers need a
// single check before using anim.
Engine::SceneObject* ArmyMoveAnimPreviewCtrl::army() const {
    return anim && !anim->destroyed() ? anim->sceneObject() : nullptr;
}

void ArmyMoveAnimPreviewCtrl::RefreshAnimObj() {
    // The old army goes before the name is checked, so refreshing with an empty name clears the
    // preview. A move in progress carries on with the newly loaded object.
    if (Engine::SceneObject* o = army()) Engine::Object::DestroyImmediate(o);
    anim = nullptr;
    if (armyTemplateName.empty()) {
        Engine::Log::Error("请先输入预设名称");
        return;
    }
    anim = LoadAnim(armyTemplateName);
}

// Falls back to the computed cell position when the marker is missing. The fallback indexes kDirs
// without a check, so k must be 0 to 6.
Engine::Vec3 ArmyMoveAnimPreviewCtrl::MarkerPos(std::size_t k) const {
    if (k < grids.size() && grids[k]) return grids[k]->transform()->position();
    return CommonUtil::GetTranslatePosByXY(kDirs[k].x, kDirs[k].y);
}

void ArmyMoveAnimPreviewCtrl::PlayMoveAnim(std::int32_t k) {
    // k serves as both animator state name and marker index: 2 plays state "2" and walks from cell
    // (0, 0) to cell (1, -1).
    if (!army() || k < 1 || k > 6) return;
    anim->Play(std::to_string(k), 0, 0);
    StartMove(MarkerPos(0), MarkerPos(static_cast<std::size_t>(k)));
}

void ArmyMoveAnimPreviewCtrl::StartMove(Engine::Vec3 from, Engine::Vec3 to) {
    if (speedStr.empty()) {
        Engine::Log::Error("请先输入速度");
        return;
    }
    // from_chars does not skip leading blanks, hence the trim. The parse must also consume the
    // whole text, so "15s" is rejected. Every failure returns before the move fields are touched,
    // leaving a running move as it was.
    std::string s = Trim(speedStr);
    float speed = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), speed);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) {
        Engine::Log::Error("输入的字符串格式不正确:" + speedStr);
        Engine::Log::Error("输入的速度不正确");
        return;
    }
    startPos = from;
    endPos = to;
    startTime = static_cast<float>(Engine::Time::time());
    // The typed value is a duration, not a rate: "15" entered at time 100 gives an end time of
    // 115.
    totalTime = speed;
    endTime = startTime + speed;
    isPlaying = true;
}

void ArmyMoveAnimPreviewCtrl::CheckMove() {
    const float now = static_cast<float>(Engine::Time::time());
    Engine::SceneObject* o = army();
    if (!o || now > endTime) {
        isPlaying = false;
        return;
    }
    // Linear blend: 5 seconds into a 15 second move t is 1/3, so the army stands a third of the
    // way along. A zero duration takes t = 1 instead of dividing by zero.
    float t = totalTime > 0 ? (now - startTime) / totalTime : 1;
    o->transform()->SetPosition(startPos * (1 - t) + endPos * t);
}

void ArmyMoveAnimPreviewCtrl::ShowDirectionButtons() {
    Gui::BeginHorizontal();
    for (std::int32_t k = 1; k <= 6; ++k)
        if (Gui::LayoutButton("方向" + std::to_string(k))) PlayMoveAnim(k);
    Gui::EndHorizontal();
}

void ArmyMoveAnimPreviewCtrl::OnGUI() {
    if (!isShowMenu) {
        if (Gui::Button({0, 0, 80, 40}, "显示菜单")) isShowMenu = true;
        return;
    }
    Gui::Box({0, 0, static_cast<float>(panelWidth), static_cast<float>(panelHeight)}, "");
    // Hiding takes effect on the next pass; the rest of the panel is still laid out in this one.
    if (Gui::LayoutButton("隐藏菜单", GuiOptions{80, 40})) isShowMenu = false;
    Gui::LayoutLabel("选项：");
    Gui::BeginHorizontal();
    Gui::LayoutLabel("预设名称:");
    armyTemplateName = Gui::LayoutTextField(armyTemplateName);
    // Drawn after the text field, so a click uses the name as edited in this same pass.
    if (Gui::LayoutButton("刷新军队")) RefreshAnimObj();
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("移动速度(秒/格):");
    speedStr = Gui::LayoutTextField(speedStr);
    Gui::EndHorizontal();
    Gui::LayoutLabel("移动方向");
    ShowDirectionButtons();
}

void ArmyStateAnimPreviewCtrl::PlayMoveAnim(std::int32_t k) {
    if (!army() || k < 1 || k > 6) return;
    PlayArmyAnim(k);
    if (rideAnim) PlayRideAnim(k);
    StartMove(MarkerPos(0), MarkerPos(static_cast<std::size_t>(k)));
}

void ArmyStateAnimPreviewCtrl::RefreshRideObj() {
    // A mount needs a living army; without one the current mount is left untouched.
    if (!army()) {
        Engine::Log::Error("需要先刷新兵种");
        return;
    }
    if (rideAnim && !rideAnim->destroyed()) Engine::Object::DestroyImmediate(rideAnim->sceneObject());
    rideAnim = nullptr;
    if (rideTemplateName.empty()) {
        Engine::Log::Error("请先输入预设名称");
        return;
    }
    rideAnim = LoadAnim(rideTemplateName);
}

void ArmyStateAnimPreviewCtrl::AnimUpdate() {
    const float t = static_cast<float>(Engine::Time::realtimeSinceStartup()) - animStartTime;
    if (armyAnimClip && armyAnimClip->length > 0) {
        // Wraps elapsed time into the clip so it loops: 5 seconds into a 2 second clip samples at
        // 1. The length test above keeps fmod away from a zero divisor.
        float at = std::fmod(t, armyAnimClip->length);
        armyAnimClip->SampleAnimation(army(), at);
        Engine::Log::Info("play anim:" + std::to_string(at));
    }
    if (rideAnimClip && rideAnimClip->length > 0)
        rideAnimClip->SampleAnimation(rideAnim ? rideAnim->sceneObject() : nullptr,
                                      std::fmod(t, rideAnimClip->length));
}

void ArmyStateAnimPreviewCtrl::OnGUI() {
    if (!isShowMenu) {
        if (Gui::Button({0, 0, 80, 40}, "显示菜单")) isShowMenu = true;
        return;
    }
    Gui::Box({0, 0, static_cast<float>(panelWidth), static_cast<float>(panelHeight)}, "");
    if (Gui::LayoutButton("隐藏菜单", GuiOptions{80, 40})) isShowMenu = false;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("军队预设:");
    armyTemplateName = Gui::LayoutTextField(armyTemplateName);
    if (Gui::LayoutButton("刷新军队")) RefreshAnimObj();
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("移动速度(秒/格):");
    speedStr = Gui::LayoutTextField(speedStr);
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("移动:");
    Gui::EndHorizontal();
    ShowDirectionButtons();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("坐骑预设:");
    rideTemplateName = Gui::LayoutTextField(rideTemplateName);
    if (Gui::LayoutButton("刷新坐骑")) RefreshRideObj();
    Gui::EndHorizontal();
    // Checked again because the hide button may have cleared the flag earlier in this pass.
    if (isShowMenu) AnimUpdate();
}

}  // namespace VorlinMapEditor

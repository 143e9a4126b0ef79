/*
 * Feeds one set of projection angles and sizes into CommonUtil, then draws with the results.
 * SetMatrixParams writes the shared static values and copies back the matrices and cell size;
 * applyMatrix and buildGrid read CommonUtil rather than those copies, so the parameters have to be
 * set before either runs. Start does this once and launches the routine that rebuilds the markers,
 * while Update repeats it when needUpdate is on.
 */
#include "scene/SquareMesh.h"

#include <cmath>
#include <string>

#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "mapgrid/CommonUtil.h"

namespace Tavok {

using VorlinMapEditor::CommonUtil;

void SquareMesh::Start() {
    const float W = static_cast<float>(squareWidth), H = static_cast<float>(squareHeight);
    mesh_ = Engine::Mesh::Create();
    // A flat rectangle reaching from 0 to W - 1, so 8 columns span 7 units; applyMatrix replaces
    // it below unless it gets no quad.
    mesh_->vertices = {{0, H - 1, 0}, {W - 1, H - 1, 0}, {W - 1, 0, 0}, {0, 0, 0}};
    mesh_->triangles = {0, 1, 2, 0, 2, 3};
    mesh_->uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    mesh_->RecalculateBounds();
    sceneObject()->GetOrAddComponent<Engine::MeshFilter>()->sharedMesh = mesh_;
    sceneObject()->GetOrAddComponent<Engine::MeshRenderer>()->SetSharedMaterial(
        Engine::Material::Create("Standard"));
    SetMatrixParams();
    applyMatrix();
    StartRoutine(RepeatTask());
}

void SquareMesh::Update() {
    // needUpdate isn't cleared here, so while it is on, the projection and quad are redone on
    // every update.
    if (!needUpdate) return;
    SetMatrixParams();
    applyMatrix();
}

void SquareMesh::SetMatrixParams() {
    CommonUtil::ang1 = ang1;
    CommonUtil::ang2 = ang2;
    CommonUtil::rotaZ = rotaZ;
    CommonUtil::targetWidth = targetWidth;
    CommonUtil::targetHeight = targetHeight;
    CommonUtil::BuildProjection();  // rotation x shear, its inverse, and the cell size from (0, -th/2)
    if (ang1 == 0 && rotaZ == 0) {
        // Unsheared and unrotated, (0, -th/2) has no width: the cell is measured from the corner instead.
        const Engine::Vec2 p = CommonUtil::RevertPos({targetWidth / 2, -targetHeight / 2});
        // The point lies half the target size from the centre, so the result is doubled to give
        // the full cell.
        CommonUtil::w = std::fabs(2 * p.x);
        CommonUtil::h = std::fabs(2 * p.y);
    }
    matrixNor = CommonUtil::matrixNor;
    matrixInv = CommonUtil::matrixInv;
    w = CommonUtil::w;
    h = CommonUtil::h;
}

void SquareMesh::applyMatrix() {
    const int W = squareWidth, H = squareHeight;
    auto quad = CommonUtil::CreateMeshByPoints(
        {CommonUtil::GetTranslatePosByXY2(0, H - 1), CommonUtil::GetTranslatePosByXY2(0, 0),
         CommonUtil::GetTranslatePosByXY2(W - 1, 0), CommonUtil::GetTranslatePosByXY2(W - 1, H - 1)});
    if (!quad) return;
    mesh_ = std::move(quad);
    if (auto* filter = sceneObject()->GetComponent<Engine::MeshFilter>()) filter->sharedMesh = mesh_;
}

// Has no exit of its own: stopTask pauses it and is then looked at every 2 seconds, so clearing
// the flag resumes the builds after at most about that long.
Engine::Routine SquareMesh::RepeatTask() {
    co_await Engine::WaitSeconds{delay};
    Engine::Log::Info("启动协程---");
    for (;;) {
        if (stopTask) {
            Engine::Log::Info("定时任务暂停");
            co_await Engine::WaitSeconds{2};
            continue;
        }
        Engine::Log::Info("定时任务执行了！---》：" + std::to_string(times));
        ++times;
        buildGrid();
        co_await Engine::WaitSeconds{repeatRate};
    }
}

namespace {

// An unset template is skipped, so any marker kind can be left out.
void Place(Engine::SceneObject* tmpl, Engine::SceneObject* parent, Engine::Vec3 pos, std::string name) {
    if (!tmpl) return;
    Engine::SceneObject* copy = Engine::Instantiate(*tmpl, parent ? parent->transform() : nullptr);
    copy->transform()->SetPosition(pos);
    copy->SetName(std::move(name));
}

}  // namespace

void SquareMesh::buildGrid() {
    if (squareWidth <= 0) return;
    // Markers are made as children of this parent, so destroying it removes the previous round's
    // set before a new one is laid out.
    if (auto* old = gridLineParent.get()) Engine::Object::Destroy(old);
    gridLineParent = nullptr;
    if (auto* tmpl = gridLineParentPrefabe.get()) gridLineParent = Engine::Instantiate(*tmpl);
    Engine::SceneObject* parent = gridLineParent.get();
    const int W = squareWidth, H = squareHeight;
    const float cw = CommonUtil::w, ch = CommonUtil::h;
    auto world = [](Engine::Vec3 plane) { return CommonUtil::TranslatePos(plane); };
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j) {
            // The name joins two numbers as text: with W 8, cell (1, 2) is called item_82.
            Place(itemPrefab.get(), parent, CommonUtil::GetTranslatePosByXY(i, j),
                  "item_" + std::to_string(static_cast<long long>(i) * W) + std::to_string(j));
            const Engine::Vec3 p = CommonUtil::GetPosByXY(i, j);
            Place(whitepointPrefab.get(), parent, world(p), "centerpointOb1");
            // Offsets are added in the flat plane and projected afterwards, so the points follow
            // the sheared cell.
            const Engine::Vec3 red[] = {{0, ch / 2, 0}, {0, -ch / 2, 0}, {cw / 2, 0, 0}, {-cw / 2, 0, 0}};
            for (int k = 0; k < 4; ++k)
                Place(redpointPrefab.get(), parent, world(p + red[k]), "redpointOb" + std::to_string(k + 1));
            const Engine::Vec3 blue[] = {
                {-cw / 4, -ch / 4, 0}, {cw / 4, -ch / 4, 0}, {-cw / 4, ch / 4, 0}, {cw / 4, ch / 4, 0}};
            for (int k = 0; k < 4; ++k)
                Place(bluepointPrefab.get(), parent, world(p + blue[k]),
                      "bluepointOb" + std::to_string(k + 1));
        }
}

}  // namespace Tavok

#pragma once
// Editor-scene debug grid: sets the map editor's grid parameters (`VorlinMapEditor::CommonUtil`) from its
// own fields, draws the grid's outline quad and, on a repeating routine, lays out marker objects for every
// cell (centre, edge midpoints, quarter points). Placed only on an editor scene object. Main thread only.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Mat4.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/routine/Routine.h"

namespace Tavok {

class SquareMesh : public Engine::Component {
  public:
    float ang1 = 35.814f;
    float ang2 = 0;
    float rotaZ = -27;
    float targetWidth = 3.18f;
    float targetHeight = 1.6f;
    float w = 1.37f;
    float h = 1.34f;
    Engine::Mat4 matrixNor{};
    Engine::Mat4 matrixInv{};
    int squareWidth = 8;
    int squareHeight = 8;
    bool needUpdate = false;
    bool stopTask = false;
    int times = 1;
    float delay = 1;
    float repeatRate = 10;
    Engine::WeakRef<Engine::SceneObject> itemPrefab, gridLineParentPrefabe, redpointPrefab, bluepointPrefab,
        whitepointPrefab;
    Engine::WeakRef<Engine::SceneObject> gridLineParent;

    void Start() override;
    void Update() override;
    void SetMatrixParams();
    void applyMatrix();
    void buildGrid();
    Engine::Routine RepeatTask();
    const std::shared_ptr<Engine::Mesh>& mesh() const { return mesh_; }

  private:
    std::shared_ptr<Engine::Mesh> mesh_;
};

}  // namespace Tavok

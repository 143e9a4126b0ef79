#pragma once
// Particle effects inside UI and scenes: clipping by the rectangular masks above (so effects in scrolling
// lists stay inside the list), sorting order with animator restart, and rescaling of particle systems and
// trails. `ParticleDepth` is reachable from Lua. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace Zentho {

class ParticleClip : public Engine::Component {
  public:
    Engine::WeakRef<Engine::Renderer>
        _renderer;  // kept for the scene; the clipping reads the renderers below
    void OnEnable() override { CheckMask(); }
    void Update() override { CheckMask(); }
    // Recomputes the clipping of every renderer and UI image material below.
    void CheckMask();
};

class ParticleDepth : public Engine::Component {
  public:
    int order = 100;
    bool isIncludeAll = false;
    static const int initHash;  // the animator hash of "init"

    // Particle renderers below (inactive too) take `order`; every renderer does with `isIncludeAll`.
    void SetOrder(int order, bool isIncludeAll);
    void OnEnable() override;
};

class ParticleScalerUtil : public Engine::Component {
  public:
    float particleScale = 1;
    bool alsoScaleGameobject = true;
    float prevScale = 1;
    void Start() override { prevScale = 1; }
    void Update() override;
    void ScaleParticleSystems(float factor);
    void ScaleTrailRenderers(float factor);
};

}  // namespace Zentho

#pragma once
// Particle systems and trails as data holders: the values effects scale and the calls made on them are kept
// for tests to read; nothing is simulated or drawn. Main thread only.

#include <memory>

#include "engine/render/Renderer.h"

namespace Engine {

class ParticleSystem : public Component {
  public:
    // Main-module values that effects rescale.
    float startSpeed = 5;
    float startSize = 1;
    float gravityModifier = 0;
    int plays = 0;
    void Play() { ++plays; }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<ParticleSystem>();
        c->startSpeed = startSpeed;
        c->startSize = startSize;
        c->gravityModifier = gravityModifier;
        return c;
    }
};

// The renderer of a particle system's object.
class ParticleSystemRenderer : public Renderer {
  public:
    ParticleSystemRenderer() { isParticleSystem = true; }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<ParticleSystemRenderer>();
        CopyTo(*c);
        return c;
    }
};

class TrailRenderer : public Renderer {
  public:
    float startWidth = 1;
    float endWidth = 1;
    // Times the trail's points were removed.
    int clears = 0;
    void Clear() { ++clears; }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<TrailRenderer>();
        CopyTo(*c);
        c->startWidth = startWidth;
        c->endWidth = endWidth;
        return c;
    }
};

}  // namespace Engine

#pragma once
// Screen and global shader effects placed on cameras and scene objects: the dying/blood/light filter, a
// per-camera fog switch, a radial blur, an expanding water ripple, a ramp-coloured dying filter and the
// global wind values for swinging foliage. The engine calls the render hooks; every write is recorded.
// Main thread only.

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace Zentho {

class CameraEffect : public Engine::Component, public Engine::CameraRenderHooks {
  public:
    std::shared_ptr<Engine::Material> mat;
    const Engine::Shader* shaderDeath = nullptr;
    const Engine::Shader* shaderBlood = nullptr;
    const Engine::Shader* shaderLight = nullptr;
    float m_percent = 0;
    float m_radios = 0;

    bool isDying() const { return m_bDying; }
    void SetIsDying(bool v);
    bool isLight() const { return m_bLight; }
    void SetIsLight(bool v);
    void setMateria(float percent, float radios);
    void SetLightParm(float lightScale, Engine::Color lightColor);

    void Start() override;
    bool hasImageFilter() const override { return true; }
    void OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) override;

  private:
    void ChooseLook();
    bool m_bDying = false;
    bool m_bLight = true;
};

class CameraFog : public Engine::Component, public Engine::CameraRenderHooks {
  public:
    bool enableFog = false;
    bool origFog = false;
    void OnPreRender() override;
    void OnPostRender() override;
};

class ImageEffect_RadialBlur : public Engine::Component, public Engine::CameraRenderHooks {
  public:
    const Engine::Shader* RadialBlurShader = nullptr;
    std::shared_ptr<Engine::Material> RadialBlurMaterial;
    float SampleDist = 0.17f;
    float SampleStrength = 2.09f;

    void Start() override;
    void OnDestroy() override { RadialBlurMaterial.reset(); }
    void FindShaders();
    bool CheckSupport() const;
    void CreateMaterials();
    bool Supported() const { return CheckSupport(); }
    bool hasImageFilter() const override { return true; }
    void OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) override;
};

class WaterWaveEffect : public Engine::Component, public Engine::CameraRenderHooks {
  public:
    const Engine::Shader* WaterShader = nullptr;
    std::shared_ptr<Engine::Material> waterMaterial;
    float distanceFactor = 60, timeFactor = -30, totalFactor = 1, waveWidth = 0.3f, waveSpeed = 0.3f;
    float waveStartTime = 0;

    void Start() override;
    void OnEnable() override;
    bool hasImageFilter() const override { return true; }
    void OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) override;
};

}  // namespace Zentho

namespace Zentho::effect {

class DyingEffect : public Engine::Component, public Engine::CameraRenderHooks {
  public:
    std::shared_ptr<Engine::Texture> textureRamp;
    float rampOffset = 0;
    const Engine::Shader* dyingShader = nullptr;
    float dying = 1;
    // The image-effect base's material (made from its own shader by the scene).
    std::shared_ptr<Engine::Material> material;

    const std::shared_ptr<Engine::Material>& dyingMat();
    bool hasImageFilter() const override { return true; }
    void OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) override;

  private:
    std::shared_ptr<Engine::Material> _dyingMat;
};

}  // namespace Zentho::effect

namespace Zentho {

class LeafSwingController : public Engine::Component {
  public:
    static LeafSwingController* Instance();
    float WingStrength = 0.1f, TimeScale = 1, WaveSize = 2;
    Engine::Vec4 WingDirection() const;
    void Awake() override;
    void OnDestroy() override;
    void Start() override { UpdateShaderValue(); }
    void UpdateShaderValue();
};

// Placed on foliage; does nothing itself.
class LeafSwing : public Engine::Component {};

}  // namespace Zentho

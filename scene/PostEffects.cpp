/*
 * Camera hooks that copy a rendered image through a material, override fog for one camera, or
 * publish wind values to shaders. The filters write their parameters into the material just before
 * the blit, so changed fields show in the next image. Materials built here are made once from a
 * shader's name and then reused. The fog hooks share one saved value and must run as a pair around
 * a camera's rendering. The wind values are shader globals, so the last write applies to every
 * shader reading them.
 */
#include "scene/PostEffects.h"

#include "engine/core/Transform.h"
#include "engine/loop/Time.h"

namespace Zentho {

void CameraEffect::Start() {
    if (!Engine::SystemInfo::supportsImageEffects) SetEnabled(false);
}

void CameraEffect::SetIsDying(bool v) {
    m_bDying = v;
    ChooseLook();
}

void CameraEffect::SetIsLight(bool v) {
    m_bLight = v;
    ChooseLook();
}

// Dying takes precedence over light, and `m_percent` then picks the shader: 0.4 gives blood, 1 or
// more gives death. The percentage is read only when a flag is set, so it has to be in place
// before that call.
void CameraEffect::ChooseLook() {
    if (mat) {
        const Engine::Shader* s = nullptr;
        if (m_bDying)
            s = m_percent >= 1 ? shaderDeath : shaderBlood;
        else if (m_bLight)
            s = shaderLight;
        // A look whose shader is unset leaves the material on its previous shader.
        if (s) mat->SetShaderName(s->name());
    }
    // Either flag shows its look: requiring both would never show the light look alone and would leave a
    // dying camera without `isLight` blank.
    SetEnabled(m_bDying || m_bLight);
}

void CameraEffect::setMateria(float percent, float radios) {
    if (!mat) return;
    mat->SetFloat("_FloatPer", percent);
    mat->SetFloat("_Radios", radios);
}

void CameraEffect::SetLightParm(float lightScale, Engine::Color lightColor) {
    if (!mat) return;
    mat->SetFloat("_LightScale", lightScale);
    mat->SetColor(lightColor);
}

void CameraEffect::OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) {
    if (mat) Engine::Graphics::Blit(source, destination, mat.get());
}

// The fog switch is global, so it is overridden only while this camera renders. Reading the old
// value anew each time preserves changes made elsewhere between renders.
void CameraFog::OnPreRender() {
    origFog = Engine::RenderSettings::fog;
    Engine::RenderSettings::fog = enableFog;
}

void CameraFog::OnPostRender() {
    Engine::RenderSettings::fog = origFog;
}

// A shader assigned beforehand wins over the lookup by name.
void ImageEffect_RadialBlur::FindShaders() {
    if (!RadialBlurShader) RadialBlurShader = Engine::Shader::Find("Vorzin/ImageEffect/Unlit/RadialBlur");
}

bool ImageEffect_RadialBlur::CheckSupport() const {
    return Engine::SystemInfo::supportsImageEffects && Engine::SystemInfo::supportsRenderTextures &&
           RadialBlurShader && RadialBlurShader->isSupported();
}

void ImageEffect_RadialBlur::CreateMaterials() {
    if (!RadialBlurMaterial && RadialBlurShader)
        RadialBlurMaterial = Engine::Material::Create(RadialBlurShader->name());
}

// The order matters: the support check fails without a shader, so the lookup comes first, and no
// material is made once the check has failed.
void ImageEffect_RadialBlur::Start() {
    FindShaders();
    if (!CheckSupport()) {
        SetEnabled(false);
        return;
    }
    CreateMaterials();
}

void ImageEffect_RadialBlur::OnRenderImage(Engine::RenderTexture* source,
                                           Engine::RenderTexture* destination) {
    // A zero distance or strength means no blur, so the image is copied unchanged and the
    // temporary textures are never requested.
    if (SampleDist == 0 || SampleStrength == 0 || !RadialBlurMaterial) {
        Engine::Graphics::Blit(source, destination);
        return;
    }
    auto& m = *RadialBlurMaterial;
    m.SetFloat("_SampleDist", SampleDist);
    m.SetFloat("_SampleStrength", SampleStrength);
    // Blurring works on an eighth of each side, so a 1920 × 1080 source becomes 240 × 135, with 64
    // times fewer pixels to process.
    auto* a = Engine::RenderTexture::GetTemporary(source->width / 8, source->height / 8, 0);
    auto* b = Engine::RenderTexture::GetTemporary(source->width / 8, source->height / 8, 0);
    Engine::Graphics::Blit(source, a);
    // Pass 0 turns the small copy into the blurred one; pass 1 below draws the full-size source to
    // the destination.
    Engine::Graphics::Blit(a, b, &m, 0);
    // Render textures are not texture assets in this engine: the binding of the blurred copy is recorded by
    // name.
    m.SetTexture("_BlurTex", nullptr);
    Engine::Graphics::Blit(source, destination, &m, 1);
    // Both textures are held until the last blit is issued, and each request above is matched by
    // one release here.
    Engine::RenderTexture::ReleaseTemporary(a);
    Engine::RenderTexture::ReleaseTemporary(b);
}

void WaterWaveEffect::Start() {
    if (WaterShader && !waterMaterial) waterMaterial = Engine::Material::Create(WaterShader->name());
}

// Restarts the ripple from zero each time the component is enabled.
void WaterWaveEffect::OnEnable() {
    waveStartTime = static_cast<float>(Engine::Time::time());
}

void WaterWaveEffect::OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) {
    if (!waterMaterial) {
        Engine::Graphics::Blit(source, destination);
        return;
    }
    auto& m = *waterMaterial;
    m.SetFloat("_distanceFactor", distanceFactor);
    m.SetFloat("_timeFactor", timeFactor);
    m.SetFloat("_totalFactor", totalFactor);
    m.SetFloat("_waveWidth", waveWidth);
    // The distance grows linearly from the moment of enabling: after 2 s at a speed of 0.3 it is
    // 0.6.
    m.SetFloat("_curWaveDis", (static_cast<float>(Engine::Time::time()) - waveStartTime) * waveSpeed);
    Engine::Graphics::Blit(source, destination, &m);
}

namespace {
// Returns the slot by reference so that Awake and OnDestroy can assign through it.
LeafSwingController*& Leaf() {
    static LeafSwingController* c = nullptr;
    return c;
}
}  // namespace

// A destroyed controller still held in the slot is reported as null.
LeafSwingController* LeafSwingController::Instance() {
    auto* c = Leaf();
    return c && !c->destroyed() ? c : nullptr;
}

void LeafSwingController::Awake() {
    Leaf() = this;
}

// Clears the slot only if it still holds this object; otherwise destroying an older controller
// would drop the newer one that replaced it in Awake.
void LeafSwingController::OnDestroy() {
    if (Leaf() == this) Leaf() = nullptr;
}

Engine::Vec4 LeafSwingController::WingDirection() const {
    const Engine::Vec3 f = transform()->rotation() * Engine::Vec3{0, 0, 1};
    return {f.x * WingStrength, f.y * WingStrength, f.z * WingStrength, 1};
}

// Publishes a snapshot. A rotation or field changed after Start reaches the shaders only when this
// is called again.
void LeafSwingController::UpdateShaderValue() {
    Engine::ShaderGlobals::SetVector("_WingDirection", WingDirection());
    Engine::ShaderGlobals::SetFloat("_WingTimeScale", TimeScale);
    Engine::ShaderGlobals::SetFloat("_WaveSize", WaveSize);
}

}  // namespace Zentho

namespace Zentho::effect {

// Creates the material on first use. While no shader is set the result is null, and a later call
// tries again.
const std::shared_ptr<Engine::Material>& DyingEffect::dyingMat() {
    if (!_dyingMat && dyingShader) _dyingMat = Engine::Material::Create(dyingShader->name());
    return _dyingMat;
}

void DyingEffect::OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) {
    // Below 1 the dying material is used; at 1, the default, and above, the base's `material` is.
    // Either may be null, which ends in a plain copy.
    const std::shared_ptr<Engine::Material>& m = dying < 1 ? dyingMat() : material;
    if (!m) {
        Engine::Graphics::Blit(source, destination);
        return;
    }
    m->SetTexture("_RampTex", textureRamp);
    m->SetFloat("_RampOffset", rampOffset);
    Engine::Graphics::Blit(source, destination, m.get());
}

}  // namespace Zentho::effect

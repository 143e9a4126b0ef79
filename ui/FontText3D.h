#pragma once
// A single-line text drawn as a mesh in the 3D scene: one quad per UTF-16 unit from the dynamic font's
// glyphs (one font pixel is 0.01 world units), placed by a nine-way anchor and handed to the object's
// mesh renderer. FontText3DModel keeps the live texts and rebuilds those whose font's glyph texture was
// rebuilt. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

namespace Zentho::ui {

class FontText3D : public Engine::Component {
  public:
    bool isForceUpdate = false;
    std::string _text;
    int _fontSize = 16;
    Engine::Color _fontColor{1, 1, 1, 1};
    std::shared_ptr<Engine::Font> font;
    // Given to a mesh renderer this component creates.
    std::shared_ptr<Engine::Material> material;
    // Upper/middle/lower x left/centre/right, 0 to 8; anything else places the text at the origin.
    int anchor = 3;
    Engine::Callback<void(Engine::Bounds)> onUpdateBounds;
    bool isBold = false;
    bool lastBold = false;
    std::string lastText;
    int lastFontSize = 16;
    Engine::Color lastFontColor{1, 1, 1, 1};
    int lastAnchor = 3;

    const std::string& text() const { return _text; }
    int fontSize() const { return _fontSize; }
    Engine::Color fontColor() const { return _fontColor; }
    // These store and rebuild only when the value differs.
    void SetText(std::string t);
    void SetFontSize(int size);
    void SetFontColor(Engine::Color c);

    void ForceRebuild() { Rebuild(); }
    void OnFontRebuild(Engine::Font* changed);
    // The anchor's offset for a text w wide and h high (world units).
    static Engine::Vec2 AnchorOffset(int anchor, float w, float h);

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    void Rebuild();
};

class FontText3DModel {
  public:
    static FontText3DModel& Instance();

    // Held for callers; the texts use their own font and material.
    std::shared_ptr<Engine::Font> font;
    std::shared_ptr<Engine::Material> material;
    std::shared_ptr<Engine::Texture> texture;
    // Glyphs by size; nothing fills it.
    std::map<int, std::map<char32_t, Engine::CharacterInfo>> charDict;
    bool isAddRebuild = false;

    void AddUpdateListen(FontText3D* text);
    void RemoveUpdateListen(FontText3D* text);
    void SetFont(std::shared_ptr<Engine::Font> f) { font = std::move(f); }
    const std::shared_ptr<Engine::Font>& GetFont() const { return font; }
    void SetMaterial(std::shared_ptr<Engine::Material> m) { material = std::move(m); }
    const std::shared_ptr<Engine::Material>& GetMaterial() const { return material; }
    void SetTex(std::shared_ptr<Engine::Texture> t);
    void RequestCharacters(const std::string& characters, int size);
    void RebuildAll();
    // The listed texts in order (none before the first registration).
    std::vector<FontText3D*> texts() const;
    bool hasList() const { return txtList_.has_value(); }

  private:
    void OnFontTextureRebuilt(Engine::Font* changed);
    struct Entry {
        const FontText3D* id;
        Engine::WeakRef<FontText3D> ref;
    };
    std::optional<std::vector<Entry>> txtList_;
};

}  // namespace Zentho::ui

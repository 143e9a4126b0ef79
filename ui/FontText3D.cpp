/*
 * Draws a string as a mesh with one textured quad per UTF-16 unit, laid out on a single line
 * around an anchor. Setters, Start, OnEnable and watched field changes all lead to Rebuild, which
 * builds the whole mesh anew from the font's glyph data. Start registers the text with the shared
 * FontText3DModel, which passes on the font's texture-rebuilt event until OnDestroy takes the text
 * off its list.
 */
#include "ui/FontText3D.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Utf16.h"

namespace Zentho::ui {

namespace {
// Glyph metrics are in pixels: an advance of 50 moves the pen 0.5 units.
constexpr float kPixelsPerUnit = 100;

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
}  // namespace

// Anchors 0 to 2 put the text's top at the origin, 3 to 5 its middle, 6 to 8 its bottom; within
// each three the order is left, centre, right. For w 2 and h 1, anchor 4 gives {-1, -0.5}. Other
// values act as 6.
Engine::Vec2 FontText3D::AnchorOffset(int anchor, float w, float h) {
    switch (anchor) {
        case 0:
            return {0, -h};
        case 1:
            return {-w / 2, -h};
        case 2:
            return {-w, -h};
        case 3:
            return {0, -h / 2};
        case 4:
            return {-w / 2, -h / 2};
        case 5:
            return {-w, -h / 2};
        case 6:
            return {0, 0};
        case 7:
            return {-w / 2, 0};
        case 8:
            return {-w, 0};
        default:
            return {0, 0};
    }
}

void FontText3D::SetText(std::string t) {
    if (t == _text) return;
    _text = std::move(t);
    Rebuild();
}

void FontText3D::SetFontSize(int size) {
    if (size == _fontSize) return;
    _fontSize = size;
    Rebuild();
}

void FontText3D::SetFontColor(Engine::Color c) {
    if (c == _fontColor) return;
    _fontColor = c;
    Rebuild();
}

// Glyphs may have moved within a rebuilt font texture, which makes the stored uv stale; texts with
// another font are left alone.
void FontText3D::OnFontRebuild(Engine::Font* changed) {
    if (font && font.get() == changed) Rebuild();
}

void FontText3D::Rebuild() {
    if (!font || !sceneObject()) return;
    Engine::SceneObject* obj = sceneObject();
    auto* filter = obj->GetComponent<Engine::MeshFilter>();
    if (!filter) filter = obj->AddComponent<Engine::MeshFilter>();
    // The material is given only to a renderer added here; an existing one keeps its own.
    if (!obj->GetComponent<Engine::Renderer>())
        obj->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
    // The headless player is always in play: the filter's own mesh.
    std::shared_ptr<Engine::Mesh> mesh = filter->mesh();
    if (!mesh) {
        mesh = Engine::Mesh::Create();
        filter->sharedMesh = mesh;
        mesh = filter->mesh();
    }
    const Engine::FontStyle style = isBold ? Engine::FontStyle::Bold : Engine::FontStyle::Normal;
    // Has to come before the GetCharacterInfo calls, with the same size and style, so that the
    // glyphs are in the texture when they are looked up.
    font->RequestCharactersInTexture(_text, _fontSize, style);

    std::u16string units;
    // Text that fails to convert yields an empty mesh, not part of the string.
    if (!Engine::Utf8ToUtf16(_text, units)) units.clear();
    const std::size_t L = units.size();
    std::vector<Engine::CharacterInfo> glyphs(L);
    for (std::size_t i = 0; i < L; ++i) {
        char16_t u = units[i];
        char32_t cp = u;
        if (IsLow(u)) continue;  // carried by its high half
        if (IsHigh(u)) {
            if (i + 1 >= L || !IsLow(units[i + 1])) continue;  // unpaired: no glyph
            // U+1F600 is the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The glyph
            // goes in the high half's slot and the low half keeps a default entry.
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        }
        if (!font->GetCharacterInfo(cp, glyphs[i], _fontSize, style)) glyphs[i] = {};
    }

    std::vector<Engine::Vec3> vertices(4 * L);
    std::vector<Engine::Color> colors(4 * L, _fontColor);
    std::vector<int> triangles(6 * L);
    std::vector<Engine::Vec2> uv(4 * L);
    // The full width is summed first because centred and right anchors shift every vertex by it.
    float advances = 0;
    for (const auto& g : glyphs) advances += static_cast<float>(g.advance);
    const float w = advances / kPixelsPerUnit;
    const float h = static_cast<float>(_fontSize) / kPixelsPerUnit;
    const Engine::Vec2 o = AnchorOffset(anchor, w, h);
    float pen = 0;
    for (std::size_t i = 0; i < L; ++i) {
        const auto& g = glyphs[i];
        const float minX = o.x + static_cast<float>(g.minX) / kPixelsPerUnit;
        const float maxX = o.x + static_cast<float>(g.maxX) / kPixelsPerUnit;
        const float minY = o.y + static_cast<float>(g.minY) / kPixelsPerUnit;
        const float maxY = o.y + static_cast<float>(g.maxY) / kPixelsPerUnit;
        const std::size_t v = 4 * i;
        // Corners run clockwise from the top left; uv follows the same order, mixing x and y of
        // the two known corners for the other two.
        vertices[v] = {pen + minX, maxY, 0};
        vertices[v + 1] = {pen + maxX, maxY, 0};
        vertices[v + 2] = {pen + maxX, minY, 0};
        vertices[v + 3] = {pen + minX, minY, 0};
        uv[v] = {g.uvBottomLeft.x, g.uvTopRight.y};
        uv[v + 1] = g.uvTopRight;
        uv[v + 2] = {g.uvTopRight.x, g.uvBottomLeft.y};
        uv[v + 3] = g.uvBottomLeft;
        const int b = static_cast<int>(v);
        const std::size_t t = 6 * i;
        // The two triangles share the diagonal from top left to bottom right: the second glyph,
        // with b 4, gets 4, 5, 6 and 4, 6, 7.
        triangles[t] = b;
        triangles[t + 1] = b + 1;
        triangles[t + 2] = b + 2;
        triangles[t + 3] = b;
        triangles[t + 4] = b + 2;
        triangles[t + 5] = b + 3;
        pen += static_cast<float>(g.advance) / kPixelsPerUnit;
    }
    // Triangles are emptied before the vertices and refilled after them, so no index refers to a
    // missing vertex in between.
    mesh->triangles.clear();
    mesh->vertices.clear();
    mesh->uv.clear();
    mesh->vertices = std::move(vertices);
    mesh->triangles = std::move(triangles);
    mesh->uv = std::move(uv);
    mesh->colors = std::move(colors);
    mesh->RecalculateBounds();
    if (onUpdateBounds) onUpdateBounds(mesh->bounds());
}

void FontText3D::Start() {
    FontText3DModel::Instance().AddUpdateListen(this);
    Rebuild();
}

void FontText3D::OnEnable() {
    Rebuild();
}

void FontText3D::Update() {
    // Always in play here, so only a forced text watches its fields.
    if (!isForceUpdate) return;
    // Catches fields written directly, without a setter. A change of font or material is not
    // noticed here.
    if (_text == lastText && _fontSize == lastFontSize && _fontColor == lastFontColor &&
        anchor == lastAnchor && isBold == lastBold)
        return;
    Rebuild();
    lastText = _text;
    lastFontSize = _fontSize;
    lastFontColor = _fontColor;
    lastAnchor = anchor;
    lastBold = isBold;
}

void FontText3D::OnDestroy() {
    FontText3DModel::Instance().RemoveUpdateListen(this);
}

// The copy is not on the model's list until its own Start runs.
std::shared_ptr<Engine::Component> FontText3D::Clone() const {
    auto c = std::make_shared<FontText3D>();
    c->isForceUpdate = isForceUpdate;
    c->_text = _text;
    c->_fontSize = _fontSize;
    c->_fontColor = _fontColor;
    c->font = font;
    c->material = material;
    c->anchor = anchor;
    c->onUpdateBounds = onUpdateBounds;
    c->isBold = isBold;
    return c;
}

FontText3DModel& FontText3DModel::Instance() {
    static FontText3DModel model;
    return model;
}

// Subscribes to the font event once, on the first call, and lists each text once however often it
// is added.
void FontText3DModel::AddUpdateListen(FontText3D* text) {
    if (!text) return;
    if (!txtList_) txtList_.emplace();
    if (!isAddRebuild) {
        // The model lives for the process and never unsubscribes.
        Engine::Font::anyTextureRebuilt().AddListener(
            Engine::Callback<void(Engine::Font*)>(this, &FontText3DModel::OnFontTextureRebuilt));
        isAddRebuild = true;
    }
    for (const Entry& e : *txtList_)
        if (e.id == text) return;
    txtList_->push_back({text, Engine::WeakRef<FontText3D>(text)});
}

void FontText3DModel::RemoveUpdateListen(FontText3D* text) {
    if (!txtList_ || txtList_->empty()) return;
    // Compares addresses, so removal does not depend on the weak reference still resolving.
    std::erase_if(*txtList_, [text](const Entry& e) { return e.id == text; });
}

void FontText3DModel::SetTex(std::shared_ptr<Engine::Texture> t) {
    // Copied before the move below, which gives up t.
    texture = t;
    if (material) material->SetMainTexture(std::move(t));
}

void FontText3DModel::RequestCharacters(const std::string& characters, int size) {
    if (font) font->RequestCharactersInTexture(characters, size, Engine::FontStyle::Normal);
}

// Returns a separate list of the texts still alive, so a rebuild that adds or removes entries does
// not disturb the loops over it.
std::vector<FontText3D*> FontText3DModel::texts() const {
    std::vector<FontText3D*> out;
    if (txtList_)
        for (const Entry& e : *txtList_)
            if (FontText3D* t = e.ref.get()) out.push_back(t);
    return out;
}

void FontText3DModel::RebuildAll() {
    for (FontText3D* t : texts()) t->ForceRebuild();
}

// Every live text is told; each one compares the font with its own.
void FontText3DModel::OnFontTextureRebuilt(Engine::Font* changed) {
    for (FontText3D* t : texts()) t->OnFontRebuild(changed);
}

}  // namespace Zentho::ui

// Quarter-tile rules, land-splat blending, layer-texture addressing, template paths and quad meshes.
#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "foundation/FileManager.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Color;
using Engine::Vec2;
using Engine::Vec3;

// The weights follow the order s1, s2, s4, s3, so flags {1, 0, 1, 0} give 1 + 8 = 9. Four set
// flags also give 15, so that code alone does not reveal an invalid flag.
std::int32_t RiverGridCreateData::GetSpType() const {
    auto bit = [](std::int32_t v) { return v == 0 || v == 1; };
    if (!bit(s1) || !bit(s2) || !bit(s3) || !bit(s4)) return 15;
    return s1 + 2 * s2 + 4 * s4 + 8 * s3;
}

namespace {
std::array<std::int32_t, 5> Codes(const std::array<RiverGridCreateData, 4>& q) {
    std::array<std::int32_t, 5> r{};
    for (int i = 0; i < 4; ++i) {
        r[i + 1] = q[i].GetSpType();
        // Slot 0 is zero exactly when no quarter has a flag set.
        r[0] += r[i + 1];
    }
    return r;
}
}  // namespace

std::optional<std::array<std::int32_t, 5>> CommonUtil::GetRiverType(bool isEnv,
                                                                    const std::vector<bool>& beside) {
    if (beside.size() < 6) return std::nullopt;
    const int b0 = beside[0], b1 = beside[1], b2 = beside[2], b3 = beside[3], b4 = beside[4], b5 = beside[5];
    std::array<RiverGridCreateData, 4> q{};
    // Quarters that meet use the same expression for their common corner, such as b0 in q[0].s2
    // and q[1].s1, so a change to one has to be made to the other. The constant 1 is the corner
    // all four have in common. With no neighbour set the result is [15, 8, 4, 1, 2].
    if (isEnv) {
        q[0] = {b5, b0, 1, b4 & b5};
        q[1] = {b0, b0 & b1, b1 | b2, 1};
        q[2] = {1, b1 | b2, b2 & b3, b3};
        q[3] = {b4 & b5, 1, b3, b4};
    } else {
        // A cell that is not of the kind itself can get just two corners, each needing both of its
        // neighbours, so quarters 1 and 2 stay 0.
        q[0].s1 = b0 & b5;
        q[3].s4 = b3 & b4;
    }
    return Codes(q);
}

std::optional<std::array<std::int32_t, 5>> CommonUtil::GetRoadType(bool isEnv,
                                                                   const std::vector<bool>& beside) {
    if (beside.size() < 10) return std::nullopt;
    const bool b0 = beside[0], b1 = beside[1], b2 = beside[2], b3 = beside[3], b4 = beside[4], b5 = beside[5];
    const bool b6 = beside[6], b9 = beside[9];
    std::array<RiverGridCreateData, 4> q{};
    if (isEnv) {
        // Stricter than the river's b1 | b2: a single one of the two counts only if b0, or b3 for
        // b2, is clear. With just b0 and b1 set x is 0 and the result is [20, 10, 7, 1, 2], where
        // the river rule would set that corner.
        const int x = (b1 && b2) || (!b0 && b1 && !b2) || (!b1 && b2 && !b3);
        q[0] = {b5 && (b0 || !b4), b0, 1, b4 && b5};
        q[1] = {b0, b0 && b1, x, 1};
        q[2] = {1, x, b2 && b3, b3};
        q[3] = {b4 && b5, 1, b3, b4 && (b3 || !b5)};
    } else {
        // The outer flags b6 and b9 each suppress a corner that the two nearer neighbours would
        // otherwise fill.
        q[0].s1 = b0 && b5 && !b6;
        q[3].s4 = b3 && b4 && !b9;
    }
    return Codes(q);
}

// Treats the colour as four land weights, the fourth stored as 1 - a, and moves strength to the
// chosen one. The others give it up in proportion to their size, so the sum is kept; it should be
// 1 on entry, or they can drop below zero. Type 1 with alpha 0.2 turns (0.5, 0.5, 0, 1) into (0.7,
// 0.3, 0, 1).
Color CommonUtil::GetChangeColor(Color origCol, std::int32_t colType, float alpha) {
    float weights[4] = {origCol.r, origCol.g, origCol.b, 1 - origCol.a};
    int main = (colType >= 1 && colType <= 3) ? colType - 1 : 3;
    float m = weights[main];
    float s = m + alpha;
    // Near full weight only the remainder is moved, which brings the others to zero. The test of t
    // below avoids dividing by zero when they are already there.
    float strength = s > 1 ? 1 - m : alpha;
    float t = 0;
    for (int i = 0; i < 4; ++i)
        if (i != main) t += weights[i];
    if (t > 0)
        for (int i = 0; i < 4; ++i)
            if (i != main) weights[i] = weights[i] - strength * weights[i] / t;
    weights[main] = std::min(s, 1.0f);
    return {weights[0], weights[1], weights[2], 1 - weights[3]};
}

// Returns the position of the largest weight, counted from 0, whereas GetChangeColor counts its
// first three types from 1. Ties go to the earlier channel. The (0, 0, 0, 0) that ReadCell gives
// outside the picture comes out as 3.
std::int32_t CommonUtil::GetLandTypeByColor(Color c) {
    float r = c.r, g = c.g, b = c.b, f = 1 - c.a;
    if (r >= g && r >= b && r >= f) return 0;
    if (g >= r && g >= b && g >= f) return 1;
    if (b >= f && b >= g && b >= r) return 2;
    return 3;
}

namespace {
Color ToColor(Engine::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}
std::uint8_t ToByte(float v) {
    // Half up on [0, 255], as lround there, without the library call a brush stroke makes per pixel.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}
Engine::Color32 ToColor32(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color ReadCell(const Engine::Texture* tex, std::int32_t x, std::int32_t y) {
    if (!tex || x < 0 || y < 0 || x >= tex->width() || y >= tex->height()) return {0, 0, 0, 0};
    // Texture rows run from the bottom up, so cell row 0 is pixel row height - 1. WriteCell must
    // flip in the same way.
    return ToColor(tex->GetPixel32(x, tex->height() - 1 - y));
}

void WriteCell(Engine::Texture* tex, std::int32_t x, std::int32_t y, Color col, bool isApply) {
    if (!tex || x < 0 || y < 0 || x >= tex->width() || y >= tex->height()) return;
    tex->SetPixel32(x, tex->height() - 1 - y, ToColor32(col));
    // Without isApply the caller has to call Apply itself, which lets many writes share a single
    // one.
    if (isApply) tex->Apply();
}
}  // namespace

Engine::Color32 CommonUtil::ToPixel(Color col) {
    return ToColor32(col);
}

Color CommonUtil::GetColFromTex(const Engine::Texture* tex, std::int32_t x, std::int32_t y) {
    return ReadCell(tex, x, y);
}

// Takes map cells and adds the margin, so cell (-4, -4) is pixel (0, 0). Its matching reader is
// GetColFromLandPos; GetColFromTex pairs with SetColToTexToRealPos, and neither of those adds a
// margin.
void CommonUtil::SetColToTex(Engine::Texture* tex, std::int32_t x, std::int32_t y, Color col, bool isApply) {
    WriteCell(tex, x + offsetWidth, y + offsetHeight, col, isApply);
}

void CommonUtil::FillRowToTexToRealPos(Engine::Texture* tex, std::int32_t x0, std::int32_t x1, std::int32_t y,
                                       Engine::Color32 px) {
    // A row outside the picture has to be refused before the subtraction below, whose result is
    // cast to an unsigned offset. Columns are clipped instead: -2 to 3 fills pixels 0 to 3. Apply
    // is left to the caller.
    if (!tex || y < 0 || y >= tex->height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, tex->width() - 1);
    if (x0 > x1) return;
    std::span<Engine::Color32> row =
        tex->GetPixelData().subspan(static_cast<std::size_t>(tex->height() - 1 - y) * tex->width());
    std::fill(row.begin() + x0, row.begin() + x1 + 1, px);
}

void CommonUtil::SetColToTexToRealPos(Engine::Texture* tex, std::int32_t x, std::int32_t y, Color col,
                                      bool isApply) {
    WriteCell(tex, x, y, col, isApply);
}

Color CommonUtil::GetColFromLandPos(const Engine::Texture* tex, std::int32_t x, std::int32_t y) {
    return ReadCell(tex, x + offsetWidth, y + offsetHeight);
}

// Returns null both for a file that cannot be read and for one that cannot be decoded, and leaves
// name and wrap mode to the callers.
std::shared_ptr<Engine::Texture> CommonUtil::LoadTextureByPath(const std::string& path) {
    auto bytes = Tools::FileManager::ReadFileBytes(path);
    if (!bytes) return nullptr;
    auto tex = Engine::Texture::Create(2, 2);
    if (!tex->LoadImage(*bytes)) return nullptr;
    return tex;
}

namespace {
std::shared_ptr<Engine::Texture> LoadNamed(const std::string& file) {
    auto tex = CommonUtil::LoadTextureByPath(file);
    if (!tex) {
        // A missing file gives null silently; a message is logged only if the file is there but
        // gave no texture.
        if (Tools::FileManager::IsFileExists(file)) Engine::Log::Error("图片无法解码:" + file);
        return nullptr;
    }
    tex->SetName(Tools::FilePathHelper::GetFileNameRemoveEx(file).value_or(file));
    tex->wrapMode = Engine::Texture::WrapMode::Repeat;
    return tex;
}
std::shared_ptr<Engine::Sprite> WholeSprite(std::shared_ptr<Engine::Texture> t) {
    if (!t) return nullptr;
    // The rectangle is taken before the texture is moved into the sprite, as t is empty
    // afterwards.
    Engine::Rect r{0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())};
    return Engine::Sprite::Create(std::move(t), r, {0.5f, 0.5f}, 100);
}
}  // namespace

std::shared_ptr<Engine::Texture> CommonUtil::LoadUIResTexture(const std::string& path,
                                                              const std::string& ex) {
    // Goes past LoadNamed, so a picture that fails to decode is not logged here. The extension is
    // passed without its dot.
    auto tex = LoadTextureByPath(Engine::Application::dataPath() + "/Res/" + path + "." + ex);
    if (!tex) return nullptr;
    tex->SetName(Tools::FilePathHelper::GetFileNameRemoveEx(path).value_or(path));
    tex->wrapMode = Engine::Texture::WrapMode::Repeat;
    return tex;
}

std::optional<std::vector<std::shared_ptr<Engine::Texture>>> CommonUtil::LoadAssetPathTextures(
    const std::string& path, const std::string& ex) {
    auto files = Tools::FileManager::GetAllFiles(path, ex);
    if (!files) return std::nullopt;
    std::vector<std::shared_ptr<Engine::Texture>> out;
    // Pictures that fail to load are dropped, so the list holds no nulls but may be shorter than
    // the file list. If none is left the result is nullopt, not an empty vector.
    for (const std::string& f : *files)
        if (auto t = LoadNamed(f)) out.push_back(std::move(t));
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::vector<std::shared_ptr<Engine::Texture>>> CommonUtil::LoadEditorTextures(
    const std::string& path, const std::string& ex) {
    return LoadAssetPathTextures(Engine::Application::dataPath() + "/MapEditor/EditorResources/" + path, ex);
}

std::optional<std::vector<std::shared_ptr<Engine::Texture>>> CommonUtil::LoadEditorTexture(
    const std::string& path, const std::string& ex) {
    return LoadEditorTextures(path, ex);
}

std::shared_ptr<Engine::Sprite> CommonUtil::LoadUIResSprite(const std::string& path, const std::string& ex) {
    return WholeSprite(LoadUIResTexture(path, ex));
}

std::optional<std::vector<std::shared_ptr<Engine::Sprite>>> CommonUtil::LoadEditorSprites(
    const std::string& path, const std::string& ex) {
    auto texs = LoadEditorTextures(path, ex);
    if (!texs) return std::nullopt;
    std::vector<std::shared_ptr<Engine::Sprite>> out;
    // One sprite per texture in the same order, so an index fits both lists.
    for (auto& t : *texs) out.push_back(WholeSprite(t));
    return out;
}

std::shared_ptr<Engine::Texture> CommonUtil::LoadEditorResourcesTexture(const std::string& path,
                                                                        const std::string& ex) {
    return LoadNamed(Engine::Application::dataPath() + "/Res/rawtexture/" + path + "." + ex);
}

void CommonUtil::SetParent(Engine::SceneObject* child, Engine::SceneObject* parent) {
    if (!child) return;
    // A null parent takes the child out from under its current one. Local rotation is not reset
    // here, and a caller wanting another position or scale must set it after this call.
    child->transform()->SetParent(parent ? parent->transform() : nullptr, false);
    child->transform()->SetLocalPosition({0, 0, 0});
    child->transform()->SetLocalScale({1, 1, 1});
}

std::string CommonUtil::GetRoadTemplateRoot() {
    return Engine::Application::dataPath() + "/Res/prefab/road/";
}
// Ends without a slash, unlike GetRoadTemplateRoot; the building, dock and hill roots add their
// own.
std::string CommonUtil::GetUnitRootPath() {
    return Engine::Application::dataPath() + "/Res/MapConfig/unit";
}
std::string CommonUtil::GetBuildingConfigPath(std::string_view idName) {
    return GetBuildingConfigRootPath() + std::string(idName) + ".txt";
}
std::string CommonUtil::GetDockConfigPath(std::string_view idName) {
    return GetDockConfigRootPath() + std::string(idName) + ".txt";
}
std::string CommonUtil::GetHillConfigPath(std::string_view idName) {
    return GetHillConfigRootPath() + std::string(idName) + ".txt";
}

std::shared_ptr<Engine::Mesh> CommonUtil::CreateMeshByPoints(const std::array<Vec3, 4>& verts) {
    auto mesh = Engine::Mesh::Create();
    mesh->vertices.assign(verts.begin(), verts.end());
    // The corners must come in the order of these coordinates: lower left, upper left, upper
    // right, lower right of the picture. Another order turns or mirrors it.
    mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    mesh->RecalculateBounds();
    return mesh;
}

void CommonUtil::InitImgObject(Engine::SceneObject* go, std::shared_ptr<Engine::Mesh> mesh,
                               std::shared_ptr<Engine::Texture> tex, float tilingX, float tilingY) {
    if (!go) return;
    go->GetOrAddComponent<Engine::MeshFilter>()->sharedMesh = std::move(mesh);
    auto* renderer = go->GetComponent<Engine::Renderer>();
    if (tex) {
        if (!renderer) renderer = go->AddComponent<Engine::MeshRenderer>();
        // A new material for each call keeps this object's texture and tiling from showing on
        // others.
        auto mat = Engine::Material::Create("Unlit/Transparent");
        mat->SetMainTexture(std::move(tex));
        renderer->SetSharedMaterial(std::move(mat));
    }
    // A tiling of (1, 1) is not written, so a material kept from before retains its tiling.
    // Without a texture, a different tiling changes the existing shared material and thus whatever
    // else uses it.
    if (tilingX == 1 && tilingY == 1) return;
    if (renderer && renderer->sharedMaterial())
        renderer->sharedMaterial()->SetMainTextureScale({tilingX, tilingY});
}

// Splits the quad into clipX by clipY pieces on the unprojected plane and projects each grid point
// back. verts[2] is not read: the corners must form a rectangle on that plane, with 0 to 3 along x
// and 0 to 1 along y.
std::shared_ptr<Engine::Mesh> CommonUtil::CreateMeshByPointsClip(const std::array<Vec3, 4>& verts,
                                                                 std::int32_t clipX, std::int32_t clipY) {
    if (clipX <= 0 || clipY <= 0) return nullptr;
    Vec2 p0 = RevertPos({verts[0].x, verts[0].y});
    Vec2 p1 = RevertPos({verts[1].x, verts[1].y});
    Vec2 p3 = RevertPos({verts[3].x, verts[3].y});
    float colStep = (p3.x - p0.x) / static_cast<float>(clipX);
    float rowStep = (p1.y - p0.y) / static_cast<float>(clipY);
    auto mesh = Engine::Mesh::Create();
    // Both counts run downwards, so vertex 0 is the corner with texture coordinate (1, 1).
    for (std::int32_t n = clipY; n >= 0; --n)
        for (std::int32_t k = clipX; k >= 0; --k) {
            Vec3 wp = TranslatePos({p0.x + k * colStep, p0.y + n * rowStep, 0});
            // World y is stored as z, which lays the mesh flat at height zero.
            mesh->vertices.push_back({wp.x, 0, wp.y});
            mesh->uv.push_back({static_cast<float>(k) / clipX, static_cast<float>(n) / clipY});
        }
    for (std::int32_t i = 0; i < clipY; ++i)
        for (std::int32_t j = 0; j < clipX; ++j) {
            // A row holds clipX + 1 vertices, so c is the vertex one row on from a. For 2 by 1
            // pieces the first one gives triangles 0, 3, 4 and 0, 4, 1.
            int a = (clipX + 1) * i + j;
            int c = (clipX + 1) * (i + 1) + j;
            mesh->triangles.insert(mesh->triangles.end(), {a, c, c + 1, a, c + 1, a + 1});
        }
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace VorlinMapEditor

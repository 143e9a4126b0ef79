/*
 * Builds or rewrites UI meshes when the toolkit rebuilds a graphic. The mirror effect takes the
 * finished mesh as a triangle list, squeezes it into a half or quarter of the rectangle, and
 * appends reflected copies; tiled images get flipped texture coordinates instead, and filled ones
 * pass unchanged. The squeeze has to come before the reflection, because the copies are made from
 * the vertices already in the list. The raw image moves the corners of its inherited mesh, while
 * the radar chart emits one quad per pair of neighbouring axes, with optional lines from the
 * centre.
 */
#include "ui/MeshHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Zentho::ui {

using Engine::UIVertex;
using Engine::Vec2;

// UIImageMirror

namespace {
// The Quarter types answer true for both axes. Horizontal and Vertical decide which axes are
// squeezed, ShiftedX and ShiftedY which ones are also moved to the other half.
bool Horizontal(MirrorType t) {
    return t == MirrorType::Horizontal || t == MirrorType::HorizontalAndRotate || t == MirrorType::Quarter ||
           t == MirrorType::QuarterAndRotate;
}
bool Vertical(MirrorType t) {
    return t == MirrorType::Vertical || t == MirrorType::VerticalAndRotate || t == MirrorType::Quarter ||
           t == MirrorType::QuarterAndRotate;
}
bool ShiftedX(MirrorType t) {
    return t == MirrorType::HorizontalAndRotate || t == MirrorType::QuarterAndRotate;
}
bool ShiftedY(MirrorType t) {
    return t == MirrorType::VerticalAndRotate || t == MirrorType::QuarterAndRotate;
}
// Compares the squared distance, so points closer than about 0.00001 units count as one.
bool Same(const Engine::Vec3& a, const Engine::Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < 1e-10f;
}
// The sprite's texture rectangle inside its borders, as (min u, min v, max u, max v).
Engine::Vec4 InnerUV(const Engine::Sprite& s) {
    const auto& tex = s.texture();
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return {0, 0, 1, 1};
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    const Engine::Rect r = s.rect();
    const Engine::Vec4 b = s.border();
    // For a 256 wide texture, a sprite at x 64 with width 128 and side borders of 16 gives u from
    // 80/256 = 0.3125 to 176/256 = 0.6875.
    return {(r.x + b.x) / tw, (r.y + b.y) / th, (r.xMax() - b.z) / tw, (r.yMax() - b.w) / th};
}
}  // namespace

Engine::Graphic* UIImageMirror::graphic() const {
    return sceneObject() ? sceneObject()->GetComponent<Engine::Graphic>() : nullptr;
}

// Looked up on first use and then kept as a weak reference.
Engine::RectTransform* UIImageMirror::rectTransform() {
    if (!m_RectTransform && sceneObject()) m_RectTransform = Engine::RectTransform::Of(sceneObject());
    return m_RectTransform.get();
}

void UIImageMirror::SetMirrorType(MirrorType t) {
    if (t == m_MirrorType) return;
    m_MirrorType = t;
    if (auto* g = graphic()) g->SetVerticesDirty();
}

void UIImageMirror::SetNativeSize() {
    auto* image = dynamic_cast<Engine::Image*>(graphic());
    Engine::RectTransform* rt = rectTransform();
    if (!image || !image->sprite || !rt || image->pixelsPerUnit <= 0) return;
    const float w = image->sprite->rect().width / image->pixelsPerUnit;
    const float h = image->sprite->rect().height / image->pixelsPerUnit;
    // The anchors must coincide first, because sizeDelta equals the size only when they do. A 64
    // by 32 sprite at 2 pixels per unit measures 32 by 16, so Horizontal sets 64 by 16 and Quarter
    // 64 by 32.
    rt->SetAnchorMax(rt->anchorMin());
    switch (m_MirrorType) {
        case MirrorType::Horizontal:
        case MirrorType::HorizontalAndRotate:
            rt->SetSizeDelta({2 * w, h});
            break;
        case MirrorType::Vertical:
        case MirrorType::VerticalAndRotate:
            rt->SetSizeDelta({w, 2 * h});
            break;
        default:
            rt->SetSizeDelta({2 * w, 2 * h});
            break;
    }
    image->SetVerticesDirty();
}

// Reads the mesh into the output buffer, lets the image type choose how to change it, and writes
// it back. A graphic that is not an image is handled like a simple one. The buffer is a member,
// emptied before and after use, so nothing carries over between rebuilds.
void UIImageMirror::ModifyMesh(Engine::VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    output.clear();
    vh.GetUIVertexStream(output);
    // Taken before any copies are appended, so the draw methods can tell the original vertices
    // from the mirrored ones.
    const int count = static_cast<int>(output.size());
    if (auto* image = dynamic_cast<Engine::Image*>(graphic())) {
        switch (image->type) {
            case Engine::Image::Type::Simple:
                DrawSimple(output, count);
                break;
            case Engine::Image::Type::Sliced:
                DrawSliced(output, count);
                break;
            case Engine::Image::Type::Tiled:
                DrawTiled(output, count);
                break;
            case Engine::Image::Type::Filled:
                break;
        }
    } else {
        DrawSimple(output, count);
    }
    // The helper still holds the original mesh; without clearing it, the new triangles would be
    // added on top.
    vh.Clear();
    vh.AddUIVertexTriangleStream(output);
    output.clear();
}

// Appends reflections of the first count vertices about the centre of r. These must already be
// squeezed and be all that out holds. With the centre at 50, a vertex at x 20 gets a copy at 80.
void UIImageMirror::Mirror(std::vector<UIVertex>& out, int count, Engine::Rect r) const {
    const Vec2 c = r.center();
    const auto n = static_cast<std::size_t>(count);
    auto copies = [&out, c](std::size_t upto, bool alongX) {
        for (std::size_t i = 0; i < upto; ++i) {
            UIVertex v = out[i];
            if (alongX)
                v.position.x = 2 * c.x - v.position.x;
            else
                v.position.y = 2 * c.y - v.position.y;
            out.push_back(v);
        }
    };
    switch (m_MirrorType) {
        case MirrorType::Horizontal:
        case MirrorType::HorizontalAndRotate:
            out.reserve(out.size() + n);
            copies(n, true);
            break;
        case MirrorType::Vertical:
        case MirrorType::VerticalAndRotate:
            out.reserve(out.size() + n);
            copies(n, false);
            break;
        default:
            out.reserve(out.size() + 3 * n);
            copies(n, true);
            // The second pass reflects the originals together with their x copies, which fills all
            // four quarters: 6 vertices become 12, then 24.
            copies(2 * n, false);
            break;
    }
}

void UIImageMirror::DrawSimple(std::vector<UIVertex>& out, int count) const {
    const Engine::Graphic* g = graphic();
    const Engine::Rect r = g ? g->GetPixelAdjustedRect() : Engine::Rect{};
    const MirrorType t = m_MirrorType;
    for (int i = 0; i < count; ++i) {
        auto& p = out[static_cast<std::size_t>(i)].position;
        // Halves the distance to the rectangle's lower edge. For x from -50 to 50, the edges land
        // at -50 and 0, leaving the other half for the copy.
        if (Horizontal(t)) p.x = (p.x + r.x) * 0.5f;
        if (Vertical(t)) p.y = (p.y + r.y) * 0.5f;
    }
    // Runs before mirroring, so the copies are reflected from the shifted place. In a rectangle
    // from -50 to 50, the half at -50 to 0 moves to 0 to 50 and its reflection takes the left
    // side.
    for (auto& v : out) {
        if (ShiftedX(t)) v.position.x -= r.x;
        if (ShiftedY(t)) v.position.y -= r.y;
    }
    Mirror(out, count, r);
}

// Squeezes a nine-slice mesh while the near border keeps its width. Without a border, or with an
// unusable pixels per unit, it falls back to DrawSimple.
void UIImageMirror::DrawSliced(std::vector<UIVertex>& out, int count) const {
    auto* image = dynamic_cast<Engine::Image*>(graphic());
    if (!image || !image->hasBorder() || image->pixelsPerUnit <= 0) {
        DrawSimple(out, count);
        return;
    }
    const Engine::Rect r = image->GetPixelAdjustedRect();
    const Vec2 c = r.center();
    const MirrorType t = m_MirrorType;
    Engine::Vec4 b = image->sprite->border();
    // The sprite gives its border in pixels; dividing brings it to the units of the vertex
    // positions.
    b = {b.x / image->pixelsPerUnit, b.y / image->pixelsPerUnit, b.z / image->pixelsPerUnit,
         b.w / image->pixelsPerUnit};
    // Borders wider than the rect shrink in proportion.
    if (float sum = b.x + b.z; sum != 0 && r.width < sum) {
        // Borders of 30 and 50 in a rectangle 40 wide become 15 and 25, which together fill it
        // exactly.
        b.x *= r.width / sum;
        b.z *= r.width / sum;
    }
    if (float sum = b.y + b.w; sum != 0 && r.height < sum) {
        b.y *= r.height / sum;
        b.w *= r.height / sum;
    }
    const float hw = r.width / 2, hh = r.height / 2;
    for (int i = 0; i < count; ++i) {
        auto& p = out[static_cast<std::size_t>(i)].position;
        if (Horizontal(t)) {
            // When the near border alone is wider than half the rectangle, everything past the
            // centre is flattened onto it. Otherwise, in a rectangle from -50 to 50 with borders
            // of 10, the columns -50 and -40 stay, 40 moves to -5 and 50 to 0.
            if (hw < b.x && p.x >= c.x)
                p.x = c.x;
            else if (p.x >= b.x)
                p.x = (p.x + r.x) * 0.5f;
        }
        if (Vertical(t)) {
            if (hh < b.y && p.y >= c.y)
                p.y = c.y;
            else if (p.y >= b.y)
                p.y = (p.y + r.y) * 0.5f;
        }
    }
    for (auto& v : out) {
        if (ShiftedX(t)) v.position.x += r.width / 2;
        if (ShiftedY(t)) v.position.y += r.height / 2;
    }
    // Triangles squeezed to nothing go before mirroring: the last live triangle takes their place.
    std::size_t end = static_cast<std::size_t>(count) / 3 * 3;
    // The index does not advance after a replacement, because the triangle moved in may be
    // collapsed too and needs the same test.
    for (std::size_t i = 0; i + 2 < end;) {
        const auto &a = out[i].position, &bb = out[i + 1].position, &cc = out[i + 2].position;
        if (Same(a, bb) || Same(bb, cc) || Same(a, cc)) {
            for (std::size_t k = 0; k < 3; ++k) out[i + k] = out[end - 3 + k];
            end -= 3;
        } else {
            i += 3;
        }
    }
    // Mirror appends at the end of the list and reads from its start, so the dropped tail has to
    // go first. With 18 vertices and one collapsed triangle, 15 remain and a single-axis mirror
    // yields 30.
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(end), out.begin() + count);
    Mirror(out, static_cast<int>(end), r);
}

// Changes texture coordinates alone: positions and the vertex count stay, since the tiles already
// cover the whole rectangle. The rotate types leave the tiles as they are.
void UIImageMirror::DrawTiled(std::vector<UIVertex>& out, int count) const {
    auto* image = dynamic_cast<Engine::Image*>(graphic());
    if (!image || !image->sprite || count < 3 || image->pixelsPerUnit <= 0) return;
    const Engine::Vec4 inner = InnerUV(*image->sprite);
    const float tileW = image->sprite->rect().width / image->pixelsPerUnit;
    const float tileH = image->sprite->rect().height / image->pixelsPerUnit;
    const Engine::Rect r = image->GetPixelAdjustedRect();
    const MirrorType t = m_MirrorType;
    // Odd tiles along an axis take the texture flipped; a zero-sized tile flips nothing.
    auto odd = [](float from, float tile) {
        if (!(tile > 0)) return false;
        // Numbers the tile from the rectangle's lower edge: with tiles of 32, an offset of 40 lies
        // in tile 1 and is flipped, while 70 lies in tile 2 and is not.
        const double k = std::floor(static_cast<double>(from) / static_cast<double>(tile));
        return k > 0 && std::fmod(k, 2.0) == 1.0;
    };
    for (std::size_t i = 0; i + 3 <= static_cast<std::size_t>(count); i += 3) {
        UIVertex* v = &out[i];
        float minX = v[0].position.x, maxX = minX, minY = v[0].position.y, maxY = minY;
        for (int k = 1; k < 3; ++k) {
            minX = std::min(minX, v[k].position.x);
            maxX = std::max(maxX, v[k].position.x);
            minY = std::min(minY, v[k].position.y);
            maxY = std::max(maxY, v[k].position.y);
        }
        // The middle of the triangle's bounds decides its tile, because its corners can lie on the
        // edge between two tiles.
        const float cx = (maxX + minX) / 2, cy = (maxY + minY) / 2;
        // Subtracting from the sum of the inner bounds swaps them: with bounds 0.25 and 0.75, u
        // 0.25 becomes 0.75 and 0.5 stays.
        if ((t == MirrorType::Horizontal || t == MirrorType::Quarter) && odd(cx - r.x, tileW))
            for (int k = 0; k < 3; ++k) v[k].uv0.x = inner.x + inner.z - v[k].uv0.x;
        if ((t == MirrorType::Vertical || t == MirrorType::Quarter) && odd(cy - r.y, tileH))
            for (int k = 0; k < 3; ++k) v[k].uv0.y = inner.y + inner.w - v[k].uv0.y;
    }
}

std::shared_ptr<Engine::Component> UIImageMirror::Clone() const {
    auto c = std::make_shared<UIImageMirror>();
    c->m_MirrorType = m_MirrorType;
    return c;
}

// CustomRawImage

void CustomRawImage::SetPoint(int i, Engine::Vec3 p) {
    // An index outside 0 to 3 is ignored, and the mesh is not marked for a rebuild.
    if (i < 0 || i > 3) return;
    points_[static_cast<std::size_t>(i)] = p;
    SetAllDirty();
}

// The inherited mesh supplies colours and texture coordinates; the first four vertices then take
// the stored points by index. Points that were never set are zero, so those corners sit at the
// local origin.
void CustomRawImage::OnPopulateMesh(Engine::VertexHelper& vh) {
    RawImage::OnPopulateMesh(vh);
    for (int i = 0; i < 4 && i < vh.currentVertCount(); ++i) {
        UIVertex v;
        vh.PopulateUIVertex(v, i);
        v.position = points_[static_cast<std::size_t>(i)];
        vh.SetUIVertex(v, i);
    }
}

std::shared_ptr<Engine::Component> CustomRawImage::Clone() const {
    auto c = std::make_shared<CustomRawImage>();
    CopyGraphicTo(*c);
    c->texture = texture;
    c->uvRect = uvRect;
    for (int i = 0; i < 4; ++i) c->points_[i] = points_[i];
    return c;
}

std::shared_ptr<Engine::Component> Empty4Raycast::Clone() const {
    auto c = std::make_shared<Empty4Raycast>();
    CopyGraphicTo(*c);
    return c;
}

// TFTRadarChart

namespace {
// Expects the corners in order around the outline; they share one colour and lie at z 0.
void Quad(Engine::VertexHelper& vh, const Vec2 (&p)[4], Engine::Color32 c) {
    static constexpr Vec2 kUv[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    UIVertex q[4];
    for (int k = 0; k < 4; ++k) q[k] = {{p[k].x, p[k].y, 0}, c, kUv[k]};
    vh.AddUIVertexQuad(q);
}
}  // namespace

void TFTRadarChart::AddLine(Engine::VertexHelper& vh, Vec2 s, Vec2 e) const {
    Vec2 d = e - s;
    Vec2 normal{0, 1};
    if (d.y != 0) {
        // This vector is perpendicular to the line: for d = (3, 4) it is (1, -0.75), scaled to
        // (0.8, -0.6). A horizontal line keeps the upward normal, which avoids dividing by zero.
        normal = {1, -d.x / d.y};
        float len = normal.Magnitude();
        normal = normal * (1.0f / len);
    }
    Vec2 off = normal * (lineWidth / 2);
    const Vec2 p[4] = {s + off, e + off, e - off, s - off};
    Quad(vh, p, Engine::ToColor32(lineColor));
}

void TFTRadarChart::OnPopulateMesh(Engine::VertexHelper& vh) {
    // Cleared before the early return, so a chart that loses its values also loses its old mesh.
    vh.Clear();
    Engine::RectTransform* rt = rectTransform();
    if (!rt || !values || values->empty()) return;
    const Vec2 half = rt->size() * 0.5f;
    const int n = static_cast<int>(values->size());
    std::vector<Vec2> axis(static_cast<std::size_t>(n)), outer(axis.size()), inner(axis.size());
    for (int i = 0; i < n; ++i) {
        // Axes are spread evenly and counterclockwise from the right. With four values, no offset
        // and a half-size of (100, 50), axis 1 points at 90 degrees to (0, 50), and a value of 0.5
        // puts its outer point at (0, 25).
        const float deg = angleOffset + 360.0f / static_cast<float>(n) * static_cast<float>(i);
        const float rad = deg * std::numbers::pi_v<float> / 180.0f;
        const auto k = static_cast<std::size_t>(i);
        axis[k] = {half.x * std::cos(rad), half.y * std::sin(rad)};
        outer[k] = axis[k] * (*values)[k];
        // A filled chart pulls the inner points to the centre, so each quad collapses to a
        // triangle. Otherwise a ring remains: an outer point at (0, 25) with fillPercent 0.8 has
        // its inner point at (0, 20).
        inner[k] = isFill ? Vec2{0, 0} : outer[k] * fillPercent;
    }
    const Engine::Color32 c = Engine::ToColor32(color);
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last axis back to the first and closes the shape.
        const auto k = static_cast<std::size_t>(i), j = static_cast<std::size_t>((i + 1) % n);
        const Vec2 p[4] = {outer[k], inner[k], inner[j], outer[j]};
        Quad(vh, p, c);
        if (!useStateLine) continue;
        // Each axis line follows both segments that touch it, so they do not cover it. Axis 0
        // borders the first and the last segment and therefore waits for the final pass. Its
        // length depends on lineLength, not on the value.
        if (i >= 1) AddLine(vh, {0, 0}, axis[k] * lineLength);
        if (i == n - 1) AddLine(vh, {0, 0}, axis[0] * lineLength);
    }
}

std::shared_ptr<Engine::Component> TFTRadarChart::Clone() const {
    auto c = std::make_shared<TFTRadarChart>();
    CopyGraphicTo(*c);
    c->isFill = isFill;
    c->fillPercent = fillPercent;
    c->values = values;
    c->angleOffset = angleOffset;
    c->useStateLine = useStateLine;
    c->lineColor = lineColor;
    c->lineWidth = lineWidth;
    c->lineLength = lineLength;
    return c;
}

}  // namespace Zentho::ui

#include "ui/MeshHelpers.h"

#include <cmath>
#include <numbers>

#include "engine/ui/RectTransform.h"

namespace Zentho::ui {

using Engine::UIVertex;
using Engine::Vec2;

// CustomRawImage

void CustomRawImage::SetPoint(int i, Engine::Vec3 p) {
    if (i < 0 || i > 3) return;
    points_[static_cast<std::size_t>(i)] = p;
    SetAllDirty();
}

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
        normal = {1, -d.x / d.y};
        float len = normal.Magnitude();
        normal = normal * (1.0f / len);
    }
    Vec2 off = normal * (lineWidth / 2);
    const Vec2 p[4] = {s + off, e + off, e - off, s - off};
    Quad(vh, p, Engine::ToColor32(lineColor));
}

void TFTRadarChart::OnPopulateMesh(Engine::VertexHelper& vh) {
    vh.Clear();
    Engine::RectTransform* rt = rectTransform();
    if (!rt || !values || values->empty()) return;
    const Vec2 half = rt->size() * 0.5f;
    const int n = static_cast<int>(values->size());
    std::vector<Vec2> axis(static_cast<std::size_t>(n)), outer(axis.size()), inner(axis.size());
    for (int i = 0; i < n; ++i) {
        const float deg = angleOffset + 360.0f / static_cast<float>(n) * static_cast<float>(i);
        const float rad = deg * std::numbers::pi_v<float> / 180.0f;
        const auto k = static_cast<std::size_t>(i);
        axis[k] = {half.x * std::cos(rad), half.y * std::sin(rad)};
        outer[k] = axis[k] * (*values)[k];
        inner[k] = isFill ? Vec2{0, 0} : outer[k] * fillPercent;
    }
    const Engine::Color32 c = Engine::ToColor32(color);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i), j = static_cast<std::size_t>((i + 1) % n);
        const Vec2 p[4] = {outer[k], inner[k], inner[j], outer[j]};
        Quad(vh, p, c);
        if (!useStateLine) continue;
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

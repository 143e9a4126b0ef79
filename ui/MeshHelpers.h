#pragma once
// Graphics whose mesh the widgets build themselves or change: UIImageMirror (draws a symmetric picture from
// its half or quarter by squeezing the image's mesh and appending mirrored copies), CustomRawImage (a raw
// image over any quadrilateral Lua places), Empty4Raycast (draws nothing, still catches pointers) and
// TFTRadarChart (a radar chart from a list of values). The toolkit asks for the mesh when it rebuilds a
// graphic. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Zentho::ui {

enum class MirrorType {
    Horizontal = 0,
    HorizontalAndRotate = 1,
    Vertical = 2,
    VerticalAndRotate = 3,
    Quarter = 4,
    QuarterAndRotate = 5
};

class UIImageMirror : public Engine::BaseMeshEffect {
  public:
    MirrorType mirrorType() const { return m_MirrorType; }
    // A different value marks the graphic's vertices dirty.
    void SetMirrorType(MirrorType t);
    Engine::RectTransform* rectTransform();
    // The sprite's size (per pixels per unit) doubled along the mirrored axes, anchors collapsed.
    void SetNativeSize();
    void ModifyMesh(Engine::VertexHelper& vh) override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    void DrawSimple(std::vector<Engine::UIVertex>& out, int count) const;
    void DrawSliced(std::vector<Engine::UIVertex>& out, int count) const;
    void DrawTiled(std::vector<Engine::UIVertex>& out, int count) const;
    void Mirror(std::vector<Engine::UIVertex>& out, int count, Engine::Rect r) const;
    Engine::Graphic* graphic() const;

    MirrorType m_MirrorType = MirrorType::Horizontal;
    Engine::WeakRef<Engine::RectTransform> m_RectTransform;
    std::vector<Engine::UIVertex> output;
};

class CustomRawImage : public Engine::RawImage {
  public:
    Engine::Vec3 point(int i) const { return points_[static_cast<std::size_t>(i)]; }
    // Stores corner i (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right) and marks the graphic dirty.
    void SetPoint(int i, Engine::Vec3 p);
    std::shared_ptr<Engine::Component> Clone() const override;

  protected:
    void OnPopulateMesh(Engine::VertexHelper& vh) override;

  private:
    Engine::Vec3 points_[4] = {};
};

class Empty4Raycast : public Engine::Graphic {
  public:
    std::shared_ptr<Engine::Component> Clone() const override;

  protected:
    void OnPopulateMesh(Engine::VertexHelper& vh) override { vh.Clear(); }
};

class TFTRadarChart : public Engine::Graphic {
  public:
    bool isFill = true;
    float fillPercent = 0.8f;
    // One value per axis as a fraction of the rectangle's half-size; none draws nothing.
    std::optional<std::vector<float>> values;
    float angleOffset = 0;
    bool useStateLine = true;
    Engine::Color lineColor{1, 1, 1, 1};
    float lineWidth = 0.5f;
    float lineLength = 0.8f;
    std::shared_ptr<Engine::Component> Clone() const override;

  protected:
    void OnPopulateMesh(Engine::VertexHelper& vh) override;

  private:
    void AddLine(Engine::VertexHelper& vh, Engine::Vec2 s, Engine::Vec2 e) const;
};

}  // namespace Zentho::ui

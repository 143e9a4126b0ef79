#pragma once
// Graphics whose mesh the widgets build themselves: CustomRawImage (a raw image over any quadrilateral Lua
// places), Empty4Raycast (draws nothing, still catches pointers) and TFTRadarChart (a radar chart from a
// list of values). The toolkit asks for the mesh when it rebuilds a graphic. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "engine/ui/Graphic.h"

namespace Zentho::ui {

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

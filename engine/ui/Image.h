#pragma once
// The UI image: a sprite drawn simple, sliced, tiled or filled; a filled image shows `fillAmount` of
// itself along its fill method.

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace Engine {

class Image : public Component {
  public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};

    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Image>();
        c->type = type;
        c->fillMethod = fillMethod;
        c->fillAmount = fillAmount;
        c->sprite = sprite;
        c->color = color;
        return c;
    }
};

}  // namespace Engine

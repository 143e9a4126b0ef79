#pragma once
// Base of the UI toolkit's components: a component that hears when the size of its object's rectangle
// changes. Widgets of the toolkit and of ui/ derive from it. Main thread only.

#include "engine/core/Component.h"

namespace Engine {

class RectTransform;

class UIBehaviour : public Component {
  public:
    // Called after the object's RectTransform changed its size (directly or through its parent).
    virtual void OnRectTransformDimensionsChange() {}
    bool IsActive() const { return isActiveAndEnabled(); }
    RectTransform* rectTransform() const;
};

}  // namespace Engine

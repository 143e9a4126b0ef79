#pragma once
// The canvas family. A Canvas roots a tree of UI rectangles: it orders raycasts and drawing by its sorting
// order (a nested canvas takes its own only with overrideSorting); a root screen-overlay canvas covers the
// screen in pixels, so world and screen coordinates agree under it. CanvasScaler keeps the reference
// resolution's scale factor; CanvasGroup fades a subtree and can make it non-interactable or let raycasts
// pass; RectMask2D clips its children to its rectangle (raycasts outside it miss them). Main thread only.

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

class Canvas : public UIBehaviour {
  public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    bool overrideSorting = false;
    int sortingOrder = 0;
    int sortingLayerID = 0;
    float scaleFactor = 1;
    // The camera of a camera-space or world canvas; the engine has no camera object yet, so any object.
    WeakRef<Object> worldCamera;

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The sorting order that applies to this canvas (its own when root or overriding, else its parent's).
    int effectiveSortingOrder() const;
    // Places a root overlay canvas over the screen (size in reference pixels, scaled by scaleFactor).
    void FitToScreen();

    void Awake() override { FitToScreen(); }
    std::shared_ptr<Component> Clone() const override;

    // Enclosing canvas of a component (on its object or above), or null.
    static Canvas* Enclosing(const SceneObject* obj);
};

class CanvasScaler : public UIBehaviour {
  public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    Vec2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;
    // Recomputes the canvas scale factor from the screen size (log-average match, as layouts expect).
    void Handle();
    void Update() override { Handle(); }
    std::shared_ptr<Component> Clone() const override;
};

class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    std::shared_ptr<Component> Clone() const override;

    // Whether the groups above `obj` (itself included) let raycasts reach it / allow interaction.
    static bool RaycastsAllowed(const SceneObject* obj);
    static bool InteractionAllowed(const SceneObject* obj);
    static float EffectiveAlpha(const SceneObject* obj);
};

class RectMask2D : public UIBehaviour {
  public:
    // The clipping rectangle in world (screen) space.
    Rect worldClipRect() const;
    std::array<Vec3, 4> worldCorners() const;
    // False when a RectMask2D above `obj` clips the world point away.
    static bool PassesMasks(const SceneObject* obj, Vec3 world);
    // Hands the clip rectangle to the maskable graphics below and culls those outside it. A nested canvas
    // takes its graphics out of this mask: its own object is clipped, the objects below it are not.
    void PerformClipping();
    std::shared_ptr<Component> Clone() const override { return std::make_shared<RectMask2D>(); }
};

}  // namespace Engine

/*
 * Answers questions about a UI object by walking from it towards the root of its transform tree:
 * which canvas encloses it, how opaque it is, and whether groups or masks let the pointer through.
 * Clipping goes the other way, pushing a mask's rectangle down to the graphics below it.
 * CanvasScaler feeds the canvas beside it a scale factor, and FitToScreen turns that factor into
 * the root's size, scale and position.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

namespace {
const SceneObject* ParentObject(const SceneObject* o) {
    Transform* p = o->transform()->parent();
    return p ? p->sceneObject() : nullptr;
}
}  // namespace

// The search starts at the object itself and passes over disabled canvases, so disabling a nested
// canvas hands its objects to the next enabled one above.
Canvas* Canvas::Enclosing(const SceneObject* obj) {
    for (const SceneObject* o = obj; o; o = ParentObject(o))
        if (auto* c = o->GetComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    const SceneObject* p = ParentObject(sceneObject());
    return !p || !Enclosing(p);
}

// Climbs one enclosing canvas at a time until none is left above, so a canvas with no enabled
// canvas above it returns itself.
Canvas* Canvas::rootCanvas() {
    Canvas* c = this;
    for (;;) {
        const SceneObject* p = ParentObject(c->sceneObject());
        Canvas* up = p ? Enclosing(p) : nullptr;
        if (!up) return c;
        c = up;
    }
}

// Recurses upwards until a root or overriding canvas is reached. A plain canvas with order 7
// inside a root with order 2 yields 2; with overrideSorting it yields 7. The parent lookups cannot
// be null here, because a non-root canvas has an enabled canvas above it.
int Canvas::effectiveSortingOrder() const {
    if (isRootCanvas() || overrideSorting) return sortingOrder;
    return Enclosing(ParentObject(sceneObject()))->effectiveSortingOrder();
}

void Canvas::FitToScreen() {
    if (renderMode != RenderMode::ScreenSpaceOverlay || !isRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // A zero or negative factor would break the divisions below, so it is treated as 1.
    float s = scaleFactor > 0 ? scaleFactor : 1;
    // Size times scale gives the screen again: on a 1920 x 1080 screen with factor 2 the size is
    // 960 x 540.
    Vec2 want{Screen::width() / s, Screen::height() / s};
    if (rt->sizeDelta() != want) rt->SetSizeDelta(want);
    transform()->SetLocalScale({s, s, s});
    rt->SetPivot({0.5f, 0.5f});
    // The pivot is the rectangle's centre, so it belongs at the middle of the screen for the
    // corners to meet the screen's.
    transform()->SetLocalPosition({Screen::width() * 0.5f, Screen::height() * 0.5f, 0});
}

std::shared_ptr<Component> Canvas::Clone() const {
    auto c = std::make_shared<Canvas>();
    c->renderMode = renderMode;
    c->overrideSorting = overrideSorting;
    c->sortingOrder = sortingOrder;
    c->sortingLayerID = sortingLayerID;
    c->scaleFactor = scaleFactor;
    c->worldCamera = worldCamera;
    return c;
}

// The modes other than ScaleWithScreenSize use the scaler's own scaleFactor unchanged.
void CanvasScaler::Handle() {
    float f = scaleFactor;
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 &&
        referenceResolution.y > 0) {
        float lw = std::log2(Screen::width() / referenceResolution.x);
        float lh = std::log2(Screen::height() / referenceResolution.y);
        // Blending the logarithms makes doubling one axis and halving the other cancel out at
        // match 0.5. With reference 800 x 600 and a 1600 x 600 screen, lw is 1 and lh is 0: match
        // 0 gives 2, match 1 gives 1, and 0.5 gives about 1.41.
        f = std::pow(2.0f, lw + (lh - lw) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
    }
    if (auto* c = sceneObject()->GetComponent<Canvas>(); c && c->scaleFactor != f) {
        c->scaleFactor = f;
        c->FitToScreen();
    }
}

std::shared_ptr<Component> CanvasScaler::Clone() const {
    auto c = std::make_shared<CanvasScaler>();
    c->uiScaleMode = uiScaleMode;
    c->referenceResolution = referenceResolution;
    c->matchWidthOrHeight = matchWidthOrHeight;
    c->scaleFactor = scaleFactor;
    return c;
}

std::shared_ptr<Component> CanvasGroup::Clone() const {
    auto c = std::make_shared<CanvasGroup>();
    c->alpha = alpha;
    c->interactable = interactable;
    c->blocksRaycasts = blocksRaycasts;
    c->ignoreParentGroups = ignoreParentGroups;
    return c;
}

// Walks upwards from the object; the nearest refusal decides. blocksRaycasts is tested before
// ignoreParentGroups, so a group that ignores its parents can still refuse by itself.
bool CanvasGroup::RaycastsAllowed(const SceneObject* obj) {
    for (const SceneObject* o = obj; o; o = ParentObject(o)) {
        for (auto* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

bool CanvasGroup::InteractionAllowed(const SceneObject* obj) {
    for (const SceneObject* o = obj; o; o = ParentObject(o)) {
        for (auto* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

// Multiplies the alphas on the way up: 0.5 inside 0.5 gives 0.25. A group that ignores its parents
// still contributes its own alpha before the walk ends.
float CanvasGroup::EffectiveAlpha(const SceneObject* obj) {
    float a = 1;
    for (const SceneObject* o = obj; o; o = ParentObject(o)) {
        for (auto* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            a *= g->alpha;
            if (g->ignoreParentGroups) return a;
        }
    }
    return a;
}

std::array<Vec3, 4> RectMask2D::worldCorners() const {
    return rectTransform() ? rectTransform()->GetWorldCorners() : std::array<Vec3, 4>{};
}

// Takes the smallest upright box around the four corners, so a rotated mask gets a box larger than
// itself: a unit square turned by 45 degrees gives one about 1.41 wide.
Rect RectMask2D::worldClipRect() const {
    auto c = worldCorners();
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return {x0, y0, x1 - x0, y1 - y0};
}

// The walk starts at the parent, so a mask on the object itself is not consulted. The point must
// lie inside every active mask above that has a rectangle.
bool RectMask2D::PassesMasks(const SceneObject* obj, Vec3 world) {
    for (const SceneObject* o = ParentObject(obj); o; o = ParentObject(o)) {
        auto* m = o->GetComponent<RectMask2D>();
        if (!m || !m->isActiveAndEnabled()) continue;
        RectTransform* rt = m->rectTransform();
        if (rt && !rt->ContainsWorldPoint(world)) return false;
    }
    return true;
}

namespace {
// isMaskObject is true only for the first call of the recursion. It lets a mask that shares its
// object with a canvas still reach its children, while a canvas found further down ends the
// descent.
void ClipBelow(SceneObject* obj, Rect clip, bool isMaskObject) {
    for (auto* g : obj->GetComponents<Graphic>())
        if (g->maskable && g->isActiveAndEnabled()) {
            g->SetClipRect(clip, true);
            g->Cull(clip, true);
        }
    if (!isMaskObject && obj->GetComponent<Canvas>()) return;
    for (Transform* child : obj->transform()->children())
        if (child->sceneObject()->activeSelf()) ClipBelow(child->sceneObject(), clip, false);
}
}  // namespace

void RectMask2D::PerformClipping() {
    if (!isActiveAndEnabled()) return;
    ClipBelow(sceneObject(), worldClipRect(), true);
}

}  // namespace Engine

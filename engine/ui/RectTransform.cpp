/*
 * Works out a UI rectangle from anchors, pivot and size delta against the parent's rectangle. The
 * position is held only in the Transform's local position; rect() and anchoredPosition() are
 * computed on demand, asking the parent rectangles up the chain. Setters of anchors, pivot and
 * size go through Change, which records anchored positions and sizes, applies the change, puts the
 * positions back and notifies the objects whose size differs.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace Engine {

RectTransform* UIBehaviour::rectTransform() const {
    return RectTransform::Of(this);
}

RectTransform* RectTransform::Of(const SceneObject* obj) {
    return obj ? obj->GetComponent<RectTransform>() : nullptr;
}

RectTransform* RectTransform::Of(const Component* c) {
    return c ? Of(c->sceneObject()) : nullptr;
}

RectTransform* RectTransform::parentRect() const {
    Transform* t = transform();
    if (!t || !t->parent()) return nullptr;
    return Of(t->parent()->sceneObject());
}

void RectTransform::ParentBounds(Vec2& size, Vec2& min) const {
    size = {0, 0};
    min = {0, 0};
    if (RectTransform* p = parentRect()) {
        Rect r = p->rect();
        size = {r.width, r.height};
        min = {r.x, r.y};
    }
}

Vec2 RectTransform::ReferencePoint(Vec2 parentSize, Vec2 parentMin) const {
    // The anchors are blended by the pivot. With a parent 200 wide starting at x = -100, anchors 0
    // and 1 and pivot 0.25, a.x is 0.25 and the point lies at -50.
    Vec2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
           anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {parentMin.x + parentSize.x * a.x, parentMin.y + parentSize.y * a.y};
}

Vec2 RectTransform::anchoredPosition() const {
    Vec2 ps, pm;
    ParentBounds(ps, pm);
    Vec3 lp = transform()->localPosition();
    Vec2 ref = ReferencePoint(ps, pm);
    return {lp.x - ref.x, lp.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec2 ps, pm;
    ParentBounds(ps, pm);
    Vec2 ref = ReferencePoint(ps, pm);
    Vec3 lp = transform()->localPosition();
    transform()->SetLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
}

Rect RectTransform::rect() const {
    Vec2 ps, pm;
    ParentBounds(ps, pm);
    // Anchors 0 and 1 in a parent 200 wide with a size delta of -20 give 180; a pivot of 0.5 then
    // puts x at -90.
    float w = ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    float h = ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

namespace {
// The placement of a rectangle and of the children whose size follows it, taken before a change.
struct Snap {
    RectTransform* rt;
    Vec2 anchored;
    Vec2 size;
    std::vector<Snap> kids;
};

bool Stretches(const RectTransform* rt) {
    return rt->anchorMin().x != rt->anchorMax().x || rt->anchorMin().y != rt->anchorMax().y;
}

void TakeChildren(RectTransform* rt, std::vector<Snap>& out) {
    for (Transform* c : rt->transform()->children()) {
        RectTransform* k = RectTransform::Of(c->sceneObject());
        if (!k) continue;
        Snap s{k, k->anchoredPosition(), k->size(), {}};
        // A child with equal anchors keeps its size, so the walk stops there. It is still recorded
        // itself, since its reference point moves with the parent's rectangle.
        if (Stretches(k)) TakeChildren(k, s.kids);
        out.push_back(std::move(s));
    }
}
}  // namespace

template <class F>
void RectTransform::Change(F&& change) {
    Snap self{this, anchoredPosition(), size(), {}};
    TakeChildren(this, self.kids);
    change();
    struct Restore {
        static void Run(const Snap& s) {
            s.rt->SetAnchoredPosition(s.anchored);
            for (const Snap& k : s.kids) Run(k);
            Vec2 now = s.rt->size();
            // Comes after the children, so a listener on this object finds the recorded rectangles
            // below it back in place. An unchanged size sends nothing.
            if (now.x != s.size.x || now.y != s.size.y) s.rt->NotifySizeChanged();
        }
    };
    Restore::Run(self);
}

void RectTransform::NotifySizeChanged() {
    for (auto& c : sceneObject()->components())
        if (auto* b = dynamic_cast<UIBehaviour*>(c.get()); b && !c->destroyed())
            b->OnRectTransformDimensionsChange();
}

void RectTransform::SetAnchorMin(Vec2 v) {
    Change([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vec2 v) {
    Change([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(Vec2 v) {
    Change([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vec2 v) {
    if (v == sizeDelta_) return;
    Change([&] { sizeDelta_ = v; });
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
    Vec2 ps, pm;
    ParentBounds(ps, pm);
    Vec2 d = sizeDelta_;
    // Solves the formula of rect() for the size delta: width 150 in a parent 200 wide with anchors
    // 0 and 1 needs -50.
    if (axis == Axis::Horizontal)
        d.x = s - ps.x * (anchorMax_.x - anchorMin_.x);
    else
        d.y = s - ps.y * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float s) {
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    Vec2 amin = anchorMin_, amax = anchorMax_, sd = sizeDelta_;
    Vec2 ap = anchoredPosition();
    if (axis == 0) {
        amin.x = amax.x = anchor;
        sd.x = s;
        // The offset runs from the edge to the pivot. For size 50, inset 10 and pivot 0.5 it is 35
        // at the left edge and -35 at the right.
        ap.x = end ? -inset - s * (1 - pivot_.x) : inset + s * pivot_.x;
    } else {
        amin.y = amax.y = anchor;
        sd.y = s;
        ap.y = end ? -inset - s * (1 - pivot_.y) : inset + s * pivot_.y;
    }
    Change([&] {
        anchorMin_ = amin;
        anchorMax_ = amax;
        sizeDelta_ = sd;
    });
    // Has to follow Change, which puts the old anchored position back against the new anchors.
    SetAnchoredPosition(ap);
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vec3{r.x, r.y, 0}, Vec3{r.x, r.yMax(), 0}, Vec3{r.xMax(), r.yMax(), 0}, Vec3{r.xMax(), r.y, 0}};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    for (auto& p : c) p = transform()->TransformPoint(p);
    return c;
}

bool RectTransform::ContainsWorldPoint(Vec3 world) const {
    Vec3 local = transform()->InverseTransformPoint(world);
    Rect r = rect();
    // Points exactly on an edge count as inside.
    return local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax();
}

// The position is not copied here, as it belongs to the Transform.
std::shared_ptr<Component> RectTransform::Clone() const {
    auto c = std::make_shared<RectTransform>();
    c->anchorMin_ = anchorMin_;
    c->anchorMax_ = anchorMax_;
    c->pivot_ = pivot_;
    c->sizeDelta_ = sizeDelta_;
    return c;
}

SceneObject* CreateUIObject(std::string name, RectTransform* parent, Vec2 size) {
    SceneObject* o = SceneObject::Create(std::move(name));
    // Parented first, so that the zero anchored position below is measured against the new parent;
    // with the default anchors it puts the pivot at the middle of the parent's rectangle.
    if (parent) o->transform()->SetParent(parent->transform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0, 0});
    return o;
}

}  // namespace Engine

/*
 * Scrolls a content rectangle inside a viewport by drag, wheel or normalized position. The limits
 * are worked out in the viewport's local space, and CalculateOffset gives the correction that
 * brings the content back within them. A drag places the content from the positions saved in
 * OnBeginDrag, while LateUpdate measures its speed; after release LateUpdate uses that velocity
 * for the glide or springs the content back. LateUpdate also compares bounds and position with the
 * last recorded ones, and on a difference updates the scrollbars and raises onValueChanged.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"

namespace Engine {

namespace {
float& At(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize == 0) return 0;
    // Grows ever more slowly and stays below the view size: a stretch of 100 in a view of 100
    // gives 100 * (1 - 1 / 1.55), about 35.5.
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}
Vec2 RectMin(const Rect& r) {
    return {r.x, r.y};
}
Vec2 RectSize(const Rect& r) {
    return {r.width, r.height};
}
}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True when the step reached or passed the target from either side. The output is then pinned
    // to it and the velocity ends at 0, which prevents oscillation.
    if ((originalTo - current > 0) == (output > originalTo)) {
        output = originalTo;
        velocity = dt > 0 ? (output - originalTo) / dt : 0;
    }
    return output;
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return rectTransform();
}

Rect ScrollRect::viewBounds() const {
    RectTransform* v = viewRect();
    return v ? v->rect() : Rect{};
}

Rect ScrollRect::contentBounds() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return {};
    // Going through world space takes in scale and rotation between content and view; the result
    // is the axis-aligned box around the four corners.
    auto corners = c->GetWorldCorners();
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (auto& w : corners) {
        Vec3 p = v->transform()->InverseTransformPoint(w);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect ScrollRect::AdjustedContentBounds() const {
    Rect cb = contentBounds(), vb = viewBounds();
    RectTransform* c = content.get();
    Vec2 pivot = c ? c->pivot() : Vec2{0.5f, 0.5f};
    // A content smaller than the view counts as view-sized, widened around its pivot.
    if (cb.width < vb.width) {
        // A content 40 wide at x = -50 with pivot 0, in a view from -50 to 50, gets centre -30 +
        // 30 = 0 and so spans -50 to 50: the left edge holds and the room is added on the right.
        float centre = cb.x + cb.width / 2 - (vb.width - cb.width) * (pivot.x - 0.5f);
        cb.x = centre - vb.width / 2;
        cb.width = vb.width;
    }
    if (cb.height < vb.height) {
        float centre = cb.y + cb.height / 2 - (vb.height - cb.height) * (pivot.y - 0.5f);
        cb.y = centre - vb.height / 2;
        cb.height = vb.height;
    }
    return cb;
}

float ScrollRect::NormalizedPosition(int axis) const {
    Rect cb = AdjustedContentBounds(), vb = viewBounds();
    float cmin = At(RectMin(cb), axis), vmin = At(RectMin(vb), axis);
    float csize = At(RectSize(cb), axis), vsize = At(RectSize(vb), axis);
    // With nothing hidden there is no range to divide by, so the answer is one end or the other.
    if (csize <= vsize) return vmin > cmin ? 1.0f : 0.0f;
    // 0 means the lower or left edges meet, 1 the upper or right ones. Content from -150 to 150 in
    // a view from -50 to 50 gives 100 / 200 = 0.5. Overscrolled content falls outside 0 to 1.
    return (vmin - cmin) / (csize - vsize);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content.get();
    if (!c) return;
    Rect cb = AdjustedContentBounds(), vb = viewBounds();
    float hidden = At(RectSize(cb), axis) - At(RectSize(vb), axis);
    float contentMin = At(RectMin(vb), axis) - value * hidden;
    float move = contentMin - At(RectMin(cb), axis);
    // Bounds are in viewport space; the anchored position is in the content parent's space. They agree
    // when the content sits directly in the viewport, which is how scroll views are built.
    Vec2 p = c->anchoredPosition();
    float np = At(p, axis) + move;
    // Tiny moves are dropped and leave the velocity alone; a real jump stops the glide on this
    // axis.
    if (std::fabs(At(p, axis) - np) > 0.01f) {
        At(p, axis) = np;
        c->SetAnchoredPosition(p);
        At(velocity_, axis) = 0;
    }
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb = AdjustedContentBounds(), vb = viewBounds();
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        float vmin = At(RectMin(vb), axis), vmax = vmin + At(RectSize(vb), axis);
        // Tests the content as if already moved by delta. For a view from -50 to 50 and content
        // from -60 to 240, a delta of 30 puts cmin at -30, so the offset is -20.
        float cmin = At(RectMin(cb), axis) + At(delta, axis), cmax = cmin + At(RectSize(cb), axis);
        if (cmin > vmin)
            At(offset, axis) = vmin - cmin;
        else if (cmax < vmax)
            At(offset, axis) = vmax - cmax;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    if (!horizontal) position.x = cur.x;
    if (!vertical) position.y = cur.y;
    if (position != cur) c->SetAnchoredPosition(position);
}

Vec2 ScrollRect::LocalCursor(Vec2 screen) const {
    RectTransform* v = viewRect();
    if (!v) return screen;
    Vec3 p = v->transform()->InverseTransformPoint({screen.x, screen.y, 0});
    return {p.x, p.y};
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left) return;
    velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left || !IsActive() || !content.get()) return;
    pointerStartLocalCursor_ = LocalCursor(eventData.position);
    contentStartPosition_ = content.get()->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!dragging_ || eventData.button != PointerEventData::InputButton::Left || !IsActive()) return;
    RectTransform* c = content.get();
    if (!c) return;
    Vec2 local = LocalCursor(eventData.position);
    // Measured from the start of the drag rather than the last event, so edge corrections do not
    // add up.
    Vec2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    Vec2 offset = CalculateOffset(position - c->anchoredPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        Rect vb = viewBounds();
        // Position is at the edge now, and this lets part of the pull through again: 100 past the
        // edge in a view of 100 shows as about 35.5.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    if (!IsActive() || !content.get()) return;
    Vec2 delta = eventData.scrollDelta;
    delta.y *= -1;
    if (vertical && !horizontal) {
        // A single-axis view takes whichever wheel direction is stronger, so a sideways wheel can
        // scroll a vertical list.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    RectTransform* c = content.get();
    Vec2 position = c->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may pass the edge here; LateUpdate springs it back.
    if (movementType == MovementType::Clamped)
        position = position + CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    const float dt = static_cast<float>(Time::unscaledDeltaTime());
    Vec2 offset = CalculateOffset({0, 0});
    if (!dragging_ && (offset != Vec2{0, 0} || velocity_ != Vec2{0, 0})) {
        Vec2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            // The spring takes precedence over inertia on an axis that is out of bounds; its
            // target, position plus offset, is the edge.
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(velocity_, axis);
                At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis),
                                                speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                At(velocity_, axis) = speed;
            } else if (inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // at 0.1, a speed of 1000 drops to 100.
                At(velocity_, axis) *= std::pow(decelerationRate, dt);
                if (std::fabs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
                At(position, axis) += At(velocity_, axis) * dt;
            } else {
                At(velocity_, axis) = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            Vec2 o = CalculateOffset(position - c->anchoredPosition());
            position = position + o;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        Vec2 newVelocity = (c->anchoredPosition() - prevPosition_) * (1 / dt);
        // Smooths the measured speed: with dt = 0.02, a move of 4 is 200 per second, and t = 0.2
        // takes the velocity from 0 to 40. Holding still lets it fade before release.
        float t = std::min(1.0f, dt * 10);
        velocity_ = velocity_ + (newVelocity - velocity_) * t;
    }
    Rect cb = contentBounds(), vb = viewBounds();
    if (!hasPrev_ || vb != prevViewBounds_ || cb != prevContentBounds_ ||
        c->anchoredPosition() != prevPosition_) {
        UpdateScrollbars();
        onValueChanged.Invoke(normalizedPosition());
        // Recorded after the listeners, so a move made by one of them during the call does not
        // raise another event next frame.
        UpdatePrevData();
    }
}

void ScrollRect::UpdatePrevData() {
    RectTransform* c = content.get();
    prevPosition_ = c ? c->anchoredPosition() : Vec2{0, 0};
    prevContentBounds_ = contentBounds();
    prevViewBounds_ = viewBounds();
    hasPrev_ = true;
}

void ScrollRect::UpdateScrollbars() {
    Rect cb = contentBounds(), vb = viewBounds();
    if (Scrollbar* h = horizontalScrollbar.get()) {
        // The handle shows the visible share, 0.25 for a view of 100 over 400; content smaller
        // than the view, or of zero width, fills the bar.
        h->size = cb.width > 0 ? std::clamp(vb.width / cb.width, 0.0f, 1.0f) : 1;
        h->SetValue(horizontalNormalizedPosition(), false);
    }
    if (Scrollbar* v = verticalScrollbar.get()) {
        v->size = cb.height > 0 ? std::clamp(vb.height / cb.height, 0.0f, 1.0f) : 1;
        v->SetValue(verticalNormalizedPosition(), false);
    }
}

// Copies settings and references only; velocity, drag state, recorded bounds and onValueChanged
// listeners are not carried over.
void ScrollRect::CopyScrollRectTo(ScrollRect& to) const {
    to.content = content;
    to.viewport = viewport;
    to.horizontal = horizontal;
    to.vertical = vertical;
    to.movementType = movementType;
    to.elasticity = elasticity;
    to.inertia = inertia;
    to.decelerationRate = decelerationRate;
    to.scrollSensitivity = scrollSensitivity;
    to.horizontalScrollbar = horizontalScrollbar;
    to.verticalScrollbar = verticalScrollbar;
}

std::shared_ptr<Component> ScrollRect::Clone() const {
    auto c = std::make_shared<ScrollRect>();
    CopyScrollRectTo(*c);
    return c;
}

}  // namespace Engine

/*
 * Eases a scroll view's content towards precomputed positions that each put one grid cell in the
 * middle of the view. Awake finds the parts, then Initialize or RestPosition fills the position
 * list from cell size and spacing. A drag halts the glide; its end picks a position, reports the
 * child and restarts the glide, which Update carries on until it is close enough. Added children
 * or resized cells need the positions computed again.
 */
#include "ui/CenterOnChild.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"

namespace Zentho::ui {

namespace {

// The first of the closest entries and its index; none with no entries.
bool Nearest(const std::vector<float>& pos, float x, int& index, float& value) {
    if (pos.empty()) return false;
    index = 0;
    // The strict comparison keeps the lower index on a tie: with positions 100 and -10, x 45 gives
    // index 0.
    for (int i = 1; i < static_cast<int>(pos.size()); ++i)
        if (std::fabs(pos[static_cast<std::size_t>(i)] - x) <
            std::fabs(pos[static_cast<std::size_t>(index)] - x))
            index = i;
    value = pos[static_cast<std::size_t>(index)];
    return true;
}

// The index is checked against the current child count because the positions may date from when
// there were more children, and an empty container still gets one position.
void Tell(const OnCenterHandler& onCenter, const Engine::Transform* container, int index) {
    if (!onCenter || !container || index < 0 || index >= container->childCount()) return;
    onCenter(container->Child(index)->sceneObject(), index);
}

// Covers a fraction of the remaining distance, so the glide slows near its target. With speed 9
// and a 0.02 s frame, 0 to 100 gives 18; at 0.2 s the product 1.8 is cut to 1, which lands on the
// target instead of past it.
float Step(float from, float to, float speed) {
    float t = std::min(1.0f, speed * static_cast<float>(Engine::Time::deltaTime()));
    return from + (to - from) * t;
}

}  // namespace

// NewCenterOnChild

void NewCenterOnChild::Awake() {
    auto* scroll = sceneObject()->GetComponent<Engine::ScrollRect>();
    if (!scroll) {
        Engine::Log::Error("CenterOnChild: No ScrollRect");
        return;
    }
    scrollView = Engine::WeakRef<Engine::ScrollRect>(scroll);
    if (auto* content = scroll->content.get())
        container = Engine::WeakRef<Engine::Transform>(content->transform());
    scroll->movementType = Engine::ScrollRect::MovementType::Unrestricted;
}

void NewCenterOnChild::Initialize() {
    Engine::Transform* c = container.get();
    auto* g = c ? c->sceneObject()->GetComponent<Engine::GridLayoutGroup>() : nullptr;
    if (!g) {
        Engine::Log::Error("CenterOnChild: No GridLayoutGroup on the ScrollRect's content");
        return;
    }
    Engine::Rect r = Engine::RectTransform::Of(sceneObject())->rect();
    const Engine::Vec2 cell = g->cellSize(), spacing = g->spacing();
    // A second call replaces the positions: appending would keep answering from stale ones.
    childrenPos.clear();
    // With a view 300 wide, cells 100 wide and spacing 10 the positions are 100, -10, -120. The
    // same sizes vertically give -100, 10, 120: the content moves up to show later rows.
    float p =
        direction == EScrollDirection::Horizontal ? r.width / 2 - cell.x / 2 : cell.y / 2 - r.height / 2;
    childrenPos.push_back(p);
    for (int i = 1; i < c->childCount(); ++i) {
        p = direction == EScrollDirection::Horizontal ? p - (cell.x + spacing.x) : p + (cell.y + spacing.y);
        childrenPos.push_back(p);
    }
    isCentering = true;
}

// Axis and SetAxis use container without a check; their callers test it first.
float NewCenterOnChild::Axis() const {
    Engine::Vec3 lp = container->localPosition();
    return direction == EScrollDirection::Horizontal ? lp.x : lp.y;
}

void NewCenterOnChild::SetAxis(float v) {
    Engine::Vec3 lp = container->localPosition();
    (direction == EScrollDirection::Horizontal ? lp.x : lp.y) = v;
    container->SetLocalPosition(lp);
}

void NewCenterOnChild::ScrollTargetPos(int index) {
    if (!container.get() || index < 0 || index >= static_cast<int>(childrenPos.size())) return;
    SetAxis(childrenPos[static_cast<std::size_t>(index)]);
}

void NewCenterOnChild::Update() {
    if (!isCentering || !container.get()) return;
    float v = Step(Axis(), targetPos, centerSpeed);
    SetAxis(v);
    // A fractional step may never land exactly, so the glide ends within 0.01 of the target.
    if (std::fabs(v - targetPos) < 0.01f) isCentering = false;
}

void NewCenterOnChild::OnDrag(Engine::PointerEventData&) {
    isCentering = false;
}

void NewCenterOnChild::OnEndDrag(Engine::PointerEventData&) {
    if (!container.get()) return;
    // onCenter runs inside this call, so anything the handler writes to targetPos or isCentering
    // is overwritten here.
    targetPos = FindClosestPos(Axis());
    isCentering = true;
}

float NewCenterOnChild::FindClosestPos(float pos) {
    int index = 0;
    float value = 0;
    if (!Nearest(childrenPos, pos, index, value)) return 0;
    Tell(onCenter, container.get(), index);
    return value;
}

std::shared_ptr<Engine::Component> NewCenterOnChild::Clone() const {
    auto c = std::make_shared<NewCenterOnChild>();
    c->direction = direction;
    c->centerSpeed = centerSpeed;
    return c;
}

// CenterOnChild

void CenterOnChild::Awake() {
    auto* scroll = sceneObject()->GetComponent<Engine::ScrollRect>();
    if (!scroll) {
        Engine::Log::Error("CenterOnChild: No ScrollRect");
        return;
    }
    _scrollView = Engine::WeakRef<Engine::ScrollRect>(scroll);
    Engine::RectTransform* content = scroll->content.get();
    auto* g = content ? content->sceneObject()->GetComponent<Engine::GridLayoutGroup>() : nullptr;
    if (!g) {
        Engine::Log::Error("CenterOnChild: No GridLayoutGroup on the ScrollRect's content");
        return;
    }
    _container = Engine::WeakRef<Engine::Transform>(content->transform());
    _containerRect = Engine::WeakRef<Engine::RectTransform>(content);
    grid = Engine::WeakRef<Engine::GridLayoutGroup>(g);
    scroll->movementType = Engine::ScrollRect::MovementType::Elastic;
    // Set only once the scroll view, content and grid are all found; until then OnEnable computes
    // nothing.
    ready_ = true;
    RestPosition();
}

void CenterOnChild::OnEnable() {
    if (ready_) RestPosition();
}

void CenterOnChild::RestPosition() {
    // Cleared before the checks, so a lost grid leaves an empty list and not old positions.
    _childrenPos.clear();
    Engine::GridLayoutGroup* g = grid.get();
    Engine::Transform* c = _container.get();
    if (!g || !c) return;
    const float w = Engine::RectTransform::Of(sceneObject())->rect().width;
    const Engine::Vec2 cell = g->cellSize();
    float p = w / 2 - cell.x / 2;
    _childrenPos.push_back(p);
    for (int i = 1; i < c->childCount(); ++i) {
        p -= cell.x + g->spacing().x;
        _childrenPos.push_back(p);
    }
    cellSize = cell;
}

void CenterOnChild::Update() {
    Engine::RectTransform* rt = _containerRect.get();
    if (!_centering || !rt) return;
    Engine::Vec2 p = rt->anchoredPosition();
    p.x = Step(p.x, _targetPos, centerSpeed);
    rt->SetAnchoredPosition(p);
    if (std::fabs(p.x - _targetPos) < 0.05f) _centering = false;
}

void CenterOnChild::OnDrag(Engine::PointerEventData& e) {
    _centering = false;
    // Dragging right brings earlier children into view, hence -1; dragging left, or no change in
    // x, gives 1.
    dragDirection = e.position.x > afterPointEventPos.x ? Engine::Vec2{-1, 0} : Engine::Vec2{1, 0};
    afterPointEventPos = e.position;
}

void CenterOnChild::OnEndDrag(Engine::PointerEventData&) {
    Engine::RectTransform* rt = _containerRect.get();
    if (!rt) return;
    _targetPos = Choose(rt->anchoredPosition().x);
    _centering = true;
}

// Takes the nearest child, but moves on by one when a drag of at least dragDistance cells still
// ends nearest to nowChildIndex. With positions 100, -10, -120, cell width 100, dragDistance 0.2,
// nowChildIndex 1 and afterGrid_x -10, a leftward drag to -35 has ratio 0.25 and picks index 2;
// one to -25 has 0.15 and returns to -10.
float CenterOnChild::Choose(float x) {
    int index = 0;
    float value = 0;
    Nearest(_childrenPos, x, index, value);
    // The distance moved since the centred child last changed; a difference of magnitudes would shrink
    // a drag that crosses 0.
    const float ratio = cellSize.x != 0 ? std::fabs(x - afterGrid_x) / cellSize.x : 0;
    bool stepped = false;
    if (!_childrenPos.empty() && ratio >= dragDistance && index == nowChildIndex) {
        const int last = static_cast<int>(_childrenPos.size()) - 1;
        index = dragDirection.x < 0 ? std::max(0, index - 1) : std::min(last, index + 1);
        value = _childrenPos[static_cast<std::size_t>(index)];
        stepped = true;
    }
    // At either end the clamp can give the same index again, yet stepped still moves afterGrid_x
    // to x.
    if (stepped || index != nowChildIndex) {
        afterGrid_x = x;
        nowChildIndex = index;
    }
    Tell(onCenter, _container.get(), index);
    return value;
}

// An index out of range goes to the nearest end: with three positions, 7 becomes 2. onCenter is
// not called.
void CenterOnChild::SetPosByIndex(int index) {
    if (_childrenPos.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(_childrenPos.size()) - 1);
    _targetPos = _childrenPos[static_cast<std::size_t>(index)];
    _centering = true;
}

std::shared_ptr<Engine::Component> CenterOnChild::Clone() const {
    auto c = std::make_shared<CenterOnChild>();
    c->centerSpeed = centerSpeed;
    c->dragDistance = dragDistance;
    return c;
}

}  // namespace Zentho::ui

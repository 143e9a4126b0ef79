/*
 * Turns mouse state into events on scene objects. Each Update of the current event system raycasts
 * at the pointer, takes the front hit as target, and then handles press, hover, drag, release and
 * wheel in that order. The pointer_ record carries the pressed, dragged and hovered objects from
 * one frame to the next, which is how a release is matched with its press. ExecuteEvents does the
 * delivery: it finds the nearest object with a suitable handler and calls the matching interface
 * on its active components.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Engine {

namespace {

// Holds the enabled event systems in the order they were enabled; the last one is the current one.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> systems;
    return systems;
}

// Calls the handler on each active component of the target that implements I. The result says
// whether a handler was called, not whether it succeeded: one that throws still counts.
template <class I>
bool Run(SceneObject* target, BaseEventData& data, void (*call)(I*, BaseEventData&)) {
    bool handled = false;
    auto comps = target->components();  // a handler may add or remove components
    for (auto& c : comps) {
        // Checked inside the loop because an earlier handler may have destroyed or disabled a
        // component that is still in the copied list.
        if (c->destroyed() || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<I*>(c.get())) {
            // A failing handler is logged; the others, and the event system's own state, go on.
            try {
                call(h, data);
            } catch (const std::exception& e) {
                Log::Exception(std::string("Event handler of ") + c->typeName() + " failed: " + e.what());
            }
            handled = true;
        }
    }
    return handled;
}

// Applies the same conditions as Run, so an object reported as able to handle an event has a
// component that Run would call.
template <class I>
bool Has(const SceneObject* obj) {
    for (auto& c : obj->components())
        if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
    return false;
}

// Builds a lambda without captures, since Run takes a plain function pointer. The cast is
// unchecked, so the data must really be a PointerEventData.
#define ZENTHO_PTR(I, M) [](I* h, BaseEventData& d) { h->M(static_cast<PointerEventData&>(d)); }

}  // namespace

// Every kind except Select and Deselect needs a PointerEventData as data; those two accept a plain
// BaseEventData.
bool ExecuteEvents::Execute(SceneObject* target, EventKind kind, BaseEventData& data) {
    if (!IsAlive(target)) return false;
    switch (kind) {
        case EventKind::PointerEnter:
            return Run<IPointerEnterHandler>(target, data, ZENTHO_PTR(IPointerEnterHandler, OnPointerEnter));
        case EventKind::PointerExit:
            return Run<IPointerExitHandler>(target, data, ZENTHO_PTR(IPointerExitHandler, OnPointerExit));
        case EventKind::PointerDown:
            return Run<IPointerDownHandler>(target, data, ZENTHO_PTR(IPointerDownHandler, OnPointerDown));
        case EventKind::PointerUp:
            return Run<IPointerUpHandler>(target, data, ZENTHO_PTR(IPointerUpHandler, OnPointerUp));
        case EventKind::PointerClick:
            return Run<IPointerClickHandler>(target, data, ZENTHO_PTR(IPointerClickHandler, OnPointerClick));
        case EventKind::InitializePotentialDrag:
            return Run<IInitializePotentialDragHandler>(
                target, data, ZENTHO_PTR(IInitializePotentialDragHandler, OnInitializePotentialDrag));
        case EventKind::BeginDrag:
            return Run<IBeginDragHandler>(target, data, ZENTHO_PTR(IBeginDragHandler, OnBeginDrag));
        case EventKind::Drag:
            return Run<IDragHandler>(target, data, ZENTHO_PTR(IDragHandler, OnDrag));
        case EventKind::EndDrag:
            return Run<IEndDragHandler>(target, data, ZENTHO_PTR(IEndDragHandler, OnEndDrag));
        case EventKind::Drop:
            return Run<IDropHandler>(target, data, ZENTHO_PTR(IDropHandler, OnDrop));
        case EventKind::Scroll:
            return Run<IScrollHandler>(target, data, ZENTHO_PTR(IScrollHandler, OnScroll));
        case EventKind::Select:
            return Run<ISelectHandler>(target, data,
                                       [](ISelectHandler* h, BaseEventData& d) { h->OnSelect(d); });
        case EventKind::Deselect:
            return Run<IDeselectHandler>(target, data,
                                         [](IDeselectHandler* h, BaseEventData& d) { h->OnDeselect(d); });
    }
    return false;
}
#undef ZENTHO_PTR

bool ExecuteEvents::CanHandle(const SceneObject* obj, EventKind kind) {
    if (!IsAlive(obj)) return false;
    switch (kind) {
        case EventKind::PointerEnter:
            return Has<IPointerEnterHandler>(obj);
        case EventKind::PointerExit:
            return Has<IPointerExitHandler>(obj);
        case EventKind::PointerDown:
            return Has<IPointerDownHandler>(obj);
        case EventKind::PointerUp:
            return Has<IPointerUpHandler>(obj);
        case EventKind::PointerClick:
            return Has<IPointerClickHandler>(obj);
        case EventKind::InitializePotentialDrag:
            return Has<IInitializePotentialDragHandler>(obj);
        case EventKind::BeginDrag:
            return Has<IBeginDragHandler>(obj);
        case EventKind::Drag:
            return Has<IDragHandler>(obj);
        case EventKind::EndDrag:
            return Has<IEndDragHandler>(obj);
        case EventKind::Drop:
            return Has<IDropHandler>(obj);
        case EventKind::Scroll:
            return Has<IScrollHandler>(obj);
        case EventKind::Select:
            return Has<ISelectHandler>(obj);
        case EventKind::Deselect:
            return Has<IDeselectHandler>(obj);
    }
    return false;
}

// The root itself is tested first, then its ancestors. Pressing a label inside a button thus finds
// the button when the label has no handler of its own.
SceneObject* ExecuteEvents::GetEventHandler(SceneObject* root, EventKind kind) {
    for (SceneObject* o = root; IsAlive(o);
         o = o->transform()->parent() ? o->transform()->parent()->sceneObject() : nullptr)
        if (CanHandle(o, kind)) return o;
    return nullptr;
}

// Only the nearest handling object receives the event; it does not bubble further. That object is
// returned so the caller can remember it, as ProcessPress does.
SceneObject* ExecuteEvents::ExecuteHierarchy(SceneObject* root, EventKind kind, BaseEventData& data) {
    SceneObject* h = GetEventHandler(root, kind);
    if (h) Execute(h, kind, data);
    return h;
}

// ---- EventSystem

EventSystem* EventSystem::current() {
    auto& s = Systems();
    return s.empty() ? nullptr : s.back();
}

void EventSystem::OnEnable() {
    // Removing first keeps each system in the list once, and enabling it again moves it to the
    // end, which makes it current.
    std::erase(Systems(), this);
    Systems().push_back(this);
}

void EventSystem::OnDisable() {
    // If this system was the current one, the one enabled before it takes over.
    std::erase(Systems(), this);
}

// Returns the hit objects front to back. An object needs an enclosing canvas to be hit at all, and
// it must pass the canvas groups and the masks above it.
std::vector<RaycastResult> EventSystem::RaycastAt(Vec2 p) {
    std::vector<RaycastResult> out;
    const auto all = SceneObject::All();
    int depth = 0;
    for (SceneObject* o : all) {
        // Counted before the filters, so depth is the object's place in the whole list and objects
        // later in that list lie in front.
        ++depth;
        if (!o->activeInHierarchy()) continue;
        for (Graphic* g : o->GetComponents<Graphic>()) {
            if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
            Canvas* canvas = Canvas::Enclosing(o);
            if (!canvas || !g->Raycast(p)) continue;
            if (!CanvasGroup::RaycastsAllowed(o) || !RectMask2D::PassesMasks(o, {p.x, p.y, 0})) continue;
            RaycastResult r;
            r.gameObject = o;
            r.sortingOrder = canvas->effectiveSortingOrder();
            r.depth = depth;
            r.screenPosition = p;
            out.push_back(r);
            // One hit per object is enough, even if several of its graphics contain the point.
            break;
        }
    }
    // Sorting order outranks depth: order 5 at depth 3 comes before order 2 at depth 90. Within
    // one order the greater depth wins.
    std::stable_sort(out.begin(), out.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    for (std::size_t i = 0; i < out.size(); ++i) out[i].index = static_cast<int>(i);
    return out;
}

void EventSystem::RaycastAll(const PointerEventData& pointer, std::vector<RaycastResult>& results) const {
    results = RaycastAt(pointer.position);
}

bool EventSystem::IsPointerOverGameObject() const {
    return !RaycastAt(Input::mousePosition()).empty();
}

// A finger that is not among the current touches is over nothing, so the answer is false.
bool EventSystem::IsPointerOverGameObject(int fingerId) const {
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        if (t.fingerId == fingerId) return !RaycastAt(t.position).empty();
    }
    return false;
}

void EventSystem::SetSelectedGameObject(SceneObject* obj) {
    SceneObject* old = selected_.get();
    if (old == obj) return;
    BaseEventData d;
    // Deselect runs before selected_ changes, so its handlers still see the old object as
    // selected, while Select handlers already see the new one.
    if (old) ExecuteEvents::Execute(old, EventKind::Deselect, d);
    selected_ = obj;
    if (obj) ExecuteEvents::Execute(obj, EventKind::Select, d);
}

void EventSystem::Update() {
    // With several systems enabled, only the current one reads the input; otherwise each event
    // would be delivered more than once.
    if (current() != this) return;
    Vec2 pos = Input::mousePosition();
    // The first update has no earlier position to compare with, so it reports no movement.
    pointer_.delta = hadPosition_ ? pos - pointer_.position : Vec2{0, 0};
    pointer_.position = pos;
    hadPosition_ = true;
    pointer_.button = PointerEventData::InputButton::Left;
    pointer_.pointerId = -1;
    auto hits = RaycastAt(pos);
    pointer_.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    SceneObject* target = pointer_.pointerCurrentRaycast.gameObject;

    const bool pressed = Input::GetMouseButtonDown(0);
    const bool released = Input::GetMouseButtonUp(0);
    // Press comes first and release last, so a press and release within one frame still make a
    // click. The drag step is skipped on the release frame, and EndDrag then comes from the
    // release step.
    ProcessPress(pressed, false, target);
    ProcessMove(target);
    if (!released) ProcessDrag();
    ProcessPress(false, released, target);

    float wheel = Input::mouseScrollDelta();
    if (wheel != 0) {
        pointer_.scrollDelta = {0, wheel};
        // The wheel event goes to the nearest scroll handler at or above the target, so a list
        // scrolls while the pointer is over one of its items.
        ExecuteEvents::ExecuteHierarchy(target, EventKind::Scroll, pointer_);
        pointer_.scrollDelta = {0, 0};
    }
}

// Update calls this twice per frame, once for the press half and once for the release half, with
// hover and drag handling in between.
void EventSystem::ProcessPress(bool pressed, bool released, SceneObject* target) {
    if (pressed) {
        pointer_.eligibleForClick = true;
        pointer_.delta = {0, 0};
        pointer_.dragging = false;
        pointer_.useDragThreshold = true;
        pointer_.pressPosition = pointer_.position;
        pointer_.pointerPressRaycast = pointer_.pointerCurrentRaycast;
        SceneObject* press = ExecuteEvents::ExecuteHierarchy(target, EventKind::PointerDown, pointer_);
        // An object that handles clicks but not PointerDown must still be remembered, or the
        // release could not match it and its click would be lost.
        if (!press) press = ExecuteEvents::GetEventHandler(target, EventKind::PointerClick);
        pointer_.pointerPress = press;
        pointer_.rawPointerPress = target;
        pointer_.clickTime = static_cast<float>(Time::unscaledTime());
        // The drag receiver is fixed at press time and may differ from the pressed object, such as
        // a scrolling area around a button. No drag has begun yet; ProcessDrag decides that later.
        SceneObject* drag = ExecuteEvents::GetEventHandler(target, EventKind::Drag);
        pointer_.pointerDrag = drag;
        if (drag) ExecuteEvents::Execute(drag, EventKind::InitializePotentialDrag, pointer_);
    }
    if (released) {
        SceneObject* press = pointer_.pointerPress.get();
        if (press) ExecuteEvents::Execute(press, EventKind::PointerUp, pointer_);
        // The click handler is looked up again under the release position. Pressing on a button's
        // label and releasing on its icon still clicks, because both lead to the same button;
        // releasing elsewhere does not.
        SceneObject* clickHandler = ExecuteEvents::GetEventHandler(target, EventKind::PointerClick);
        if (press && press == clickHandler && pointer_.eligibleForClick) {
            ++pointer_.clickCount;
            ExecuteEvents::Execute(press, EventKind::PointerClick, pointer_);
        } else if (pointer_.pointerDrag.get() && pointer_.dragging) {
            // Drop goes to what lies under the pointer, while EndDrag below goes to the object
            // being dragged. A release that counts as a click sends no Drop.
            ExecuteEvents::ExecuteHierarchy(target, EventKind::Drop, pointer_);
        }
        pointer_.eligibleForClick = false;
        pointer_.pointerPress = nullptr;
        pointer_.rawPointerPress = nullptr;
        // EndDrag runs before the drag fields are cleared, so its handlers still find dragging and
        // pointerDrag set, but the press is already gone.
        if (SceneObject* drag = pointer_.pointerDrag.get(); drag && pointer_.dragging)
            ExecuteEvents::Execute(drag, EventKind::EndDrag, pointer_);
        pointer_.dragging = false;
        pointer_.pointerDrag = nullptr;
    }
}

// Compares the ancestor chains of the old and new targets. Moving from child B to child C of the
// same parent A sends exit to B and enter to C; A is in both chains and gets neither. A null
// target gives an empty chain, so everything hovered is exited.
void EventSystem::ProcessMove(SceneObject* target) {
    SceneObject* enter = pointer_.pointerEnter.get();
    if (enter == target) return;
    // Exit the objects that are no longer under the pointer, enter the new ones, up to the common parent.
    auto chain = [](SceneObject* o) {
        std::vector<SceneObject*> v;
        for (; IsAlive(o); o = o->transform()->parent() ? o->transform()->parent()->sceneObject() : nullptr)
            v.push_back(o);
        return v;
    };
    auto oldChain = chain(enter), newChain = chain(target);
    // The hover state moves before any handler runs: whatever a handler does, the move is not retried.
    pointer_.pointerEnter = target;
    pointer_.hovered.clear();
    for (SceneObject* o : newChain) pointer_.hovered.emplace_back(o);
    // Weak references, because a handler may destroy an object that is still waiting for its own
    // event.
    std::vector<WeakRef<SceneObject>> exits, enters;
    for (SceneObject* o : oldChain)
        if (std::find(newChain.begin(), newChain.end(), o) == newChain.end()) exits.emplace_back(o);
    for (SceneObject* o : newChain)
        if (std::find(oldChain.begin(), oldChain.end(), o) == oldChain.end()) enters.emplace_back(o);
    for (auto& o : exits)
        if (SceneObject* obj = o.get()) ExecuteEvents::Execute(obj, EventKind::PointerExit, pointer_);
    for (auto& o : enters)
        if (SceneObject* obj = o.get()) ExecuteEvents::Execute(obj, EventKind::PointerEnter, pointer_);
}

void EventSystem::ProcessDrag() {
    SceneObject* drag = pointer_.pointerDrag.get();
    if (!drag || !Input::GetMouseButton(0)) return;
    if (!pointer_.dragging) {
        // Measured from the press position rather than from the last frame, so a slow movement
        // adds up. With a threshold of 10, a press at (100, 100) starts a drag at (106, 108),
        // which is exactly 10 away.
        Vec2 d = pointer_.pressPosition - pointer_.position;
        float dist = std::sqrt(d.x * d.x + d.y * d.y);
        if (!pointer_.useDragThreshold || dist >= static_cast<float>(pixelDragThreshold)) {
            // BeginDrag handlers run while dragging is still false. The first Drag event follows
            // in the same frame.
            ExecuteEvents::Execute(drag, EventKind::BeginDrag, pointer_);
            pointer_.dragging = true;
        }
    }
    if (pointer_.dragging) {
        SceneObject* press = pointer_.pointerPress.get();
        // Once another object takes over the drag, the pressed one gets its PointerUp early and
        // loses its click, so dragging a list by one of its buttons does not press that button.
        // Clearing pointerPress keeps this from repeating on later frames. When both are the same
        // object, the press stays.
        if (press && press != drag) {
            ExecuteEvents::Execute(press, EventKind::PointerUp, pointer_);
            pointer_.eligibleForClick = false;
            pointer_.pointerPress = nullptr;
            pointer_.rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute(drag, EventKind::Drag, pointer_);
    }
}

}  // namespace Engine

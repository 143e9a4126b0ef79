/*
 * Static helpers for canvas scale, coordinates, touches and component lookup, followed by
 * components that derive sort orders and background size from the canvas and the screen. The UI
 * root and its scaler are cached in weak references shared by the helpers and AutoChangeBgSize,
 * and are searched for again once gone. The functions that add components all go through Resolve,
 * which settles the type name before touching the object. Sort orders are computed when a
 * component is enabled or refreshed, so a later change to the canvas order is not picked up until
 * the next such call.
 */
#include "ui/UIUtilities.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Physics.h"
#include "engine/render/Renderer.h"
#include "foundation/LayerUtil.h"
#include "foundation/LocalConfig.h"
#include "runtime/CSEventTool.h"

namespace Zentho::util {

namespace {
// Weak so that the cache does not keep a destroyed root alive; an empty reference makes the next
// getter call search again.
Engine::WeakRef<Engine::SceneObject> g_root;
Engine::WeakRef<Engine::CanvasScaler> g_scaler;

// Screen pixels per canvas unit of a scaler (its linear width-or-height blend); 0 when undefined.
float ScaleOf(const Engine::CanvasScaler& s) {
    // For a 2560x1080 screen, a 1280x720 reference and a match of 0.5: 2 * 0.5 + 1.5 * 0.5 = 1.75
    // pixels per unit.
    const Engine::Vec2 ref = s.referenceResolution;
    if (ref.x <= 0 || ref.y <= 0) return 0;
    const float w = static_cast<float>(Engine::Screen::width()),
                h = static_cast<float>(Engine::Screen::height());
    const float m = s.matchWidthOrHeight;
    return w / ref.x * (1 - m) + h / ref.y * m;
}
}  // namespace

Engine::SceneObject* UGUICSUtil::GetRoot() {
    if (!g_root.get()) g_root = Engine::WeakRef<Engine::SceneObject>(Engine::SceneObject::Find("UIRoot"));
    return g_root.get();
}

// Only the root object itself is searched for the scaler, not its children. While none is found
// the cache stays empty and each call tries again.
Engine::CanvasScaler* UGUICSUtil::GetCanvasScaler() {
    if (!g_scaler.get())
        if (Engine::SceneObject* root = GetRoot())
            g_scaler = Engine::WeakRef<Engine::CanvasScaler>(root->GetComponent<Engine::CanvasScaler>());
    return g_scaler.get();
}

void UGUICSUtil::ClearCommonRoot() {
    if (Engine::SceneObject* root = Engine::SceneObject::Find("UIRoot")) Engine::Object::Destroy(root);
    // Sent whether or not a root was found.
    CSEventTool::Send("DESTROY_UI_ROOT", ObjectArray{});
}

void UGUICSUtil::SetCanvasWidthHeightMatch() {
    Engine::CanvasScaler* s = GetCanvasScaler();
    if (!s || Engine::Screen::height() <= 0 || s->referenceResolution.y <= 0) return;
    const float screen =
        static_cast<float>(Engine::Screen::width()) / static_cast<float>(Engine::Screen::height());
    const float ref = s->referenceResolution.x / s->referenceResolution.y;
    // A screen wider than the reference matches by height, otherwise by width. 2340x1080 (about
    // 2.17) against 1280x720 (about 1.78) gives 1; equal ratios give 0.
    s->matchWidthOrHeight = screen > ref ? 1.0f : 0.0f;
}

Engine::Vec2 UGUICSUtil::WorldPossToUguiPosByCam(const Engine::Camera* camera, Engine::Vec3 worldPosition,
                                                 const Engine::CanvasScaler* canvasScaler) {
    if (!camera || !canvasScaler) return {};
    const float scale = ScaleOf(*canvasScaler);
    // ScaleOf reports an unusable reference resolution as 0, which must not reach the divisions
    // below. With a scale of 1.5, pixel (960, 540) becomes (640, 360); depth is dropped.
    if (scale == 0) return {};
    Engine::Vec3 p = camera->WorldToScreenPoint(worldPosition);
    return {p.x / scale, p.y / scale};
}

Engine::Vec2 UGUICSUtil::WorldPossToUguiPos(Engine::Vec3 worldPosition,
                                            const Engine::CanvasScaler* canvasScaler) {
    return WorldPossToUguiPosByCam(Engine::Camera::main(), worldPosition, canvasScaler);
}

Engine::Vec2 UGUICSUtil::ScreenPointToLocalPoint(const Engine::RectTransform* rectTransform,
                                                 Engine::Vec2 screenPoint, const Engine::Camera* camera) {
    if (!rectTransform || !camera) return {};
    const Engine::Transform* t = rectTransform->transform();
    Engine::Ray ray = camera->ScreenPointToRay(screenPoint);
    // The rectangle's plane passes through its position with its local -Z axis as normal; the ray
    // is intersected with that plane.
    Engine::Vec3 normal = t->rotation() * Engine::Vec3{0, 0, -1};
    float denom = Engine::Vec3::Dot(ray.direction, normal);
    // A ray almost parallel to the plane has no usable intersection, and dividing by denom would
    // blow up.
    if (std::fabs(denom) < 1e-6f) return {};
    // Ray origin at z = -10 looking along +Z, rectangle at z = 0 with normal (0, 0, -1): -10 / -1
    // = 10 units along the ray. A negative result means the plane lies behind the origin; the
    // negated test below rejects NaN too.
    float dist = Engine::Vec3::Dot(t->position() - ray.origin, normal) / denom;
    if (!(dist >= 0)) return {};
    Engine::Vec3 local = t->InverseTransformPoint(ray.origin + ray.direction * dist);
    return {local.x, local.y};
}

Engine::Vec3 UGUICSUtil::GetFingerPos(double fingerID) {
    for (int i = 0; i < Engine::Input::touchCount(); ++i) {
        Engine::Touch touch = Engine::Input::GetTouch(i);
        // Compared as doubles, so a fractional id matches no touch instead of being cut to a whole
        // number. Zero is returned when no finger has the id.
        if (static_cast<double>(touch.fingerId) == fingerID) return {touch.position.x, touch.position.y, 0};
    }
    return {};
}

float UGUICSUtil::GetTerrainHeight(float x, float z) {
    // The ray starts at y = 1000 and runs down to y = -500, so ground outside that span is not
    // found. A hit at distance 990 means a height of 10; no hit gives 0.
    auto hit = Engine::Physics::Raycast({x, 1000, z}, {0, -1, 0}, 1500, LayerUtil::Terrain);
    return hit ? 1000 - hit->distance : 0;
}

// Tries the bare name first, then the module-qualified one: "Foo" with module "Bar" becomes
// "Bar.Foo". An unregistered type gives null and adds nothing. With getFirst an existing component
// is returned, and one is added only if there is none.
Engine::Component* UGUICSUtil::Resolve(std::string_view typeName, std::string_view moduleName,
                                       Engine::SceneObject* obj, bool getFirst) {
    if (!obj || typeName.empty()) return nullptr;
    std::string name(typeName);
    if (!Engine::ComponentRegistry::FindType(name)) {
        if (moduleName.empty()) return nullptr;
        name = std::string(moduleName) + "." + std::string(typeName);
        if (!Engine::ComponentRegistry::FindType(name)) return nullptr;
    }
    if (getFirst)
        if (Engine::Component* c = obj->GetComponent(name)) return c;
    return obj->AddComponent(name);
}

Engine::Component* UGUICSUtil::AddComponent(std::string_view typeName, std::string_view moduleName,
                                            Engine::SceneObject* obj) {
    return Resolve(typeName, moduleName, obj, true);
}

Engine::Component* UGUICSUtil::AddComponent(std::string_view typeName, Engine::SceneObject* obj) {
    // The toolkit's types first, then the engine's own.
    if (Engine::Component* c = Resolve(typeName, "Engine", obj, true)) return c;
    return Resolve(typeName, {}, obj, true);
}

Engine::Component* UGUICSUtil::AddComponentByCustom(std::string_view typeName, Engine::SceneObject* obj) {
    return Resolve(typeName, {}, obj, true);
}

// Unlike the other adders this passes getFirst as false, so it asks for a new component even when
// the object already has one of that type.
Engine::Component* UGUICSUtil::AddComponentByType(Engine::SceneObject* obj, std::string_view typeName) {
    return Resolve(typeName, {}, obj, false);
}

Engine::Component* UGUICSUtil::GetComponent(Engine::SceneObject* obj, std::string_view typeName) {
    return obj ? obj->GetComponent(typeName) : nullptr;
}

// Depth first, starting with the object itself, so a match on a parent wins over one below it.
// Without includeInactive, an inactive object ends the search of its whole branch.
Engine::Component* UGUICSUtil::GetComponentInChildren(Engine::SceneObject* obj, std::string_view typeName,
                                                      bool includeInactive) {
    if (!obj || (!includeInactive && !obj->activeInHierarchy())) return nullptr;
    if (Engine::Component* c = obj->GetComponent(typeName)) return c;
    for (Engine::Transform* child : obj->transform()->children())
        if (Engine::Component* c = GetComponentInChildren(child->sceneObject(), typeName, includeInactive))
            return c;
    return nullptr;
}

bool UGUICSUtil::CheckHasAnimatorState(const Engine::Animator* animator, std::string_view stateName) {
    // A disabled or inactive animator counts as not having the state. Only layer 0 is asked.
    if (stateName.empty() || !animator || !animator->isActiveAndEnabled()) return false;
    return animator->HasState(0, std::string(stateName));
}

Engine::UICharInfo UGUICSUtil::GetCharactersEle(const std::vector<Engine::UICharInfo>* infos, int index) {
    // A missing list or an index out of range gives a default-constructed value rather than an
    // error.
    if (!infos || infos->empty() || index < 0 || index >= static_cast<int>(infos->size())) return {};
    return (*infos)[static_cast<std::size_t>(index)];
}

Engine::UILineInfo UGUICSUtil::GetLinesEle(const std::vector<Engine::UILineInfo>* infos, int index) {
    if (!infos || infos->empty() || index < 0 || index >= static_cast<int>(infos->size())) return {};
    return (*infos)[static_cast<std::size_t>(index)];
}

void UGUICSUtil::SetParentTranform(Engine::Transform* parent, Engine::SceneObject* obj) {
    const int life = Sys::LocalConfig::gameLife;
    // With gameLife at 4 or 6 the object keeps its parent, transform and layer untouched.
    if (life == 4 || life == 6 || !parent || !obj) return;
    obj->transform()->SetParent(parent, false);
    // Rotation and scale are reset after the parent change; the local position is not reset here.
    obj->transform()->SetLocalRotation(Engine::Quat::Identity());
    obj->transform()->SetLocalScale({1, 1, 1});
    obj->SetLayer(parent->sceneObject()->layer());
}

void UGUICSUtil::SetParentTranform(Engine::SceneObject* parent, Engine::SceneObject* obj) {
    SetParentTranform(parent ? parent->transform() : nullptr, obj);
}

}  // namespace Zentho::util

namespace Zentho::ui {

namespace {
// Overwrites the order of every renderer in the subtree with the same value, inactive children
// included, so differences between them are lost.
void SetRenderersBelow(Engine::SceneObject* obj, int order) {
    for (auto* r : obj->GetComponents<Engine::Renderer>()) r->sortingOrder = order;
    for (Engine::Transform* child : obj->transform()->children())
        SetRenderersBelow(child->sceneObject(), order);
}

void RefreshRenderers(Engine::Component& self, int addOrder) {
    // Without an enclosing canvas there is no base order, and the renderers stay as they are.
    if (Engine::Canvas* canvas = Engine::Canvas::Enclosing(self.sceneObject()))
        SetRenderersBelow(self.sceneObject(), canvas->sortingOrder + addOrder);
}
}  // namespace

void UISortOrderCtrl::OnEnable() {
    // The search starts at the parent to keep this object's own canvas out of it. Enabling again
    // therefore repeats the same sum: outer order 10 and addOrder 5 give 15 each time, not 20.
    Engine::Transform* parent = transform()->parent();
    Engine::Canvas* outer = parent ? Engine::Canvas::Enclosing(parent->sceneObject()) : nullptr;
    if (!outer) return;
    auto* own = sceneObject()->GetOrAddComponent<Engine::Canvas>();
    own->overrideSorting = true;
    own->sortingOrder = outer->sortingOrder + addOrder;
}

std::shared_ptr<Engine::Component> UISortOrderCtrl::Clone() const {
    auto c = std::make_shared<UISortOrderCtrl>();
    c->addOrder = addOrder;
    return c;
}

void UIEffectDepthCtrl::RefreshDepth(int value) {
    // Stored as well as applied, so Clone carries the latest value.
    addOrder = value;
    RefreshRenderers(*this, addOrder);
}

std::shared_ptr<Engine::Component> UIEffectDepthCtrl::Clone() const {
    auto c = std::make_shared<UIEffectDepthCtrl>();
    c->addOrder = addOrder;
    return c;
}

void UIEffectAutoSortOrder::OnEnable() {
    RefreshRenderers(*this, addOrder);
}

std::shared_ptr<Engine::Component> UIEffectAutoSortOrder::Clone() const {
    auto c = std::make_shared<UIEffectAutoSortOrder>();
    c->addOrder = addOrder;
    return c;
}

void AutoChangeBgSize::Start() {
    rect = Engine::WeakRef<Engine::RectTransform>(Engine::RectTransform::Of(sceneObject()));
    // Sizes the background at once; rect has to be set first because Update reads it.
    Update();
}

void AutoChangeBgSize::Update() {
    Engine::CanvasScaler* scaler = util::UGUICSUtil::GetCanvasScaler();
    if (!scaler) return;
    const int w = Engine::Screen::width(), h = Engine::Screen::height();
    const Engine::Vec2 ref = scaler->referenceResolution;
    // Update runs repeatedly, so the work is skipped while the screen and reference sizes are
    // unchanged. The new sizes are recorded before they are validated, so unusable ones are not
    // tried again until they change.
    if (w == lastw && h == lasth && ref.x == lastOriW && ref.y == lastOriH) return;
    lastw = w;
    lasth = h;
    lastOriW = ref.x;
    lastOriH = ref.y;
    if (ref.x <= 0 || ref.y <= 0 || w <= 0 || h <= 0) return;  // nothing to divide by
    const float m = scaler->matchWidthOrHeight;
    const float scale = static_cast<float>(w) / ref.x * (1 - m) + static_cast<float>(h) / ref.y * m;
    if (scale <= 0) return;
    // The screen size in canvas units. For 2560x1080, reference 1280x720 and match 1, the scale is
    // 1.5, giving about 1706.7 by 720.
    const float c = static_cast<float>(w) / scale, d = static_cast<float>(h) / scale;
    if (isUseOriSize) {
        if (ManualWidth <= 0 || ManualHeight <= 0) return;
        // The larger ratio makes the image cover both directions, overflowing in one if the shapes
        // differ. With a manual size of 1280x720 and the canvas above, max(1.333, 1) = 1.333. One
        // factor for all axes keeps the proportions.
        const float s = std::max(c / ManualWidth, d / ManualHeight);
        transform()->SetLocalScale({s, s, s});
        return;
    }
    Engine::RectTransform* rt = rect.get();
    if (!rt) return;
    // Both fitted axes take the longer canvas side, about 1706.7 in that example, so fitting both
    // gives a square. An axis not fitted keeps its current size delta.
    const float side = c >= d ? c : d;
    const Engine::Vec2 cur = rt->sizeDelta();
    rt->SetSizeDelta({fitWidth ? side : cur.x, fitHeight ? side : cur.y});
}

std::shared_ptr<Engine::Component> AutoChangeBgSize::Clone() const {
    // Only the settings are copied. The clone finds its own rectangle in Start instead of sharing
    // this one's.
    auto c = std::make_shared<AutoChangeBgSize>();
    c->fitWidth = fitWidth;
    c->fitHeight = fitHeight;
    c->isUseOriSize = isUseOriSize;
    c->ManualWidth = ManualWidth;
    c->ManualHeight = ManualHeight;
    return c;
}

}  // namespace Zentho::ui

/*
 * Implements scene objects: lookup by name or path, activation, component handling, messages and
 * cloning. The World creates the objects and is told about activation changes and attached
 * components, while the Transform tree supplies parents and children. Every component added here
 * goes through Attach, whether it came from the registry or from a clone. Instantiate builds an
 * inactive copy of the tree, places it, and activates it last.
 */
#include "engine/core/SceneObject.h"

#include <cstdlib>
#include <deque>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Demangle.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace Engine {

SceneObject* SceneObject::Create(std::string name) {
    return World::Require().NewObject(std::move(name));
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
    World* w = World::Current();
    if (!w || nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        std::size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        // "/A/B/C" splits into the root name "A" and the rest "B/C"; "A" alone leaves the rest
        // empty and matches the root itself.
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Several roots may share a name, so a failed search below one moves on to the next.
        for (SceneObject* r : w->roots()) {
            if (r->name() != first || !r->activeSelf()) continue;
            if (rest.empty()) return r;
            Transform* t = r->transform()->Find(rest);
            if (t && t->sceneObject()->activeInHierarchy()) return t->sceneObject();
        }
        return nullptr;
    }
    // Breadth first from the top level, active objects only.
    std::deque<SceneObject*> queue;
    for (SceneObject* r : w->roots())
        if (r->activeSelf()) queue.push_back(r);
    // Inactive objects are not queued, which hides their whole subtree. Among equal names the one
    // nearest the top level wins.
    while (!queue.empty()) {
        SceneObject* o = queue.front();
        queue.pop_front();
        if (o->name() == nameOrPath) return o;
        for (Transform* c : o->transform()->children())
            if (c->sceneObject()->activeSelf()) queue.push_back(c->sceneObject());
    }
    return nullptr;
}

std::vector<SceneObject*> SceneObject::All() {
    std::vector<SceneObject*> out;
    World* w = World::Current();
    if (!w) return out;
    // Pushed in reverse so that the stack pops objects in sibling order; the result lists each
    // parent before its children.
    std::vector<SceneObject*> stack(w->roots().rbegin(), w->roots().rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        const auto& ch = o->transform()->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->sceneObject());
    }
    return out;
}

std::vector<SceneObject*> SceneObject::Roots() {
    World* w = World::Current();
    return w ? w->roots() : std::vector<SceneObject*>{};
}

bool SceneObject::activeInHierarchy() const {
    // Climbs to the root and stops at the first inactive ancestor. An object that has no transform
    // counts as a root.
    for (const SceneObject* o = this; o;) {
        if (!o->activeSelf_) return false;
        Transform* p = o->transform_ ? o->transform_->parent() : nullptr;
        o = p ? p->sceneObject() : nullptr;
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    // Returning early on an unchanged state means the World hears only about real switches of this
    // flag.
    if (activeSelf_ == active || destroyed()) return;
    activeSelf_ = active;
    if (World* w = World::Current()) w->ActivationChanged(this);
}

std::string SceneObject::FullPath() const {
    std::string path = name();
    for (Transform* p = transform_->parent(); p; p = p->parent())
        path = p->sceneObject()->name() + "/" + path;
    return path;
}

void SceneObject::Attach(std::shared_ptr<Component> c, const std::type_info& type) {
    // Owner, name and type name are set before the World is told, so ComponentAttached finds a
    // complete component.
    c->owner_ = this;
    c->SetName(name());
    // Components made by the registry arrive with a name. Others take the one registered for their
    // C++ type, or the demangled type name if there is none.
    if (c->typeName_.empty()) {
        c->typeName_ = ComponentRegistry::NameOf(type);
        if (c->typeName_.empty()) c->typeName_ = Demangle(type.name());
    }
    // Kept because c is empty after the move below.
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (World* w = World::Current()) w->ComponentAttached(raw);
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    auto c = ComponentRegistry::Create(typeName);
    if (!c) return nullptr;
    Component* raw = c.get();
    // Dereferencing gives typeid the component's actual class, not the Component base.
    Attach(std::move(c), typeid(*raw));
    return raw;
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->typeName() == typeName && !c->destroyed()) return c.get();
    return nullptr;
}

bool SceneObject::SendMessage(std::string_view method, const std::any& arg, bool requireReceiver) {
    bool taken = false;
    auto comps = components_;  // a receiver may add or remove components
    for (auto& c : comps) {
        // Looks at the live state on each step, so a component destroyed by an earlier receiver
        // gets no call; the copied list keeps it in memory until the loop ends.
        if (c->destroyed()) continue;
        if (c->CallMethod(method, arg)) taken = true;
    }
    if (!taken && requireReceiver) Log::Error("SendMessage " + std::string(method) + " has no receiver!");
    return taken;
}

void SceneObject::DontDestroyOnLoad() {
    // The flag is kept on the root, and persistent() reads it from there too. Calling this on a
    // child therefore keeps its whole tree, and an object moved under another root follows that
    // root's flag.
    Transform* r = transform_->root();
    r->sceneObject()->persistent_ = true;
}

bool SceneObject::persistent() const {
    return transform_->root()->sceneObject()->persistent_;
}

void SceneObject::DestroyNow() {
    // Only marks the components and then the object; the lists stay intact and children are not
    // visited here.
    for (auto& c : components_) c->MarkDestroyed();
    MarkDestroyed();
}

namespace {
// Copies one object and then recurses into its children, with only the top copy getting the
// "(Clone)" suffix. The top copy is returned inactive, and the caller must activate it.
SceneObject* CloneTree(const SceneObject& src, Transform* parent, bool top) {
    SceneObject* copy = SceneObject::Create(top ? src.name() + "(Clone)" : src.name());
    // Inactive while being built, so the copies wake only once the whole tree exists.
    copy->SetActive(false);
    // Parented without keeping the world pose, since the local values are copied from the source
    // just below.
    if (parent) copy->transform()->SetParent(parent, false);
    Transform* st = src.transform();
    Transform* ct = copy->transform();
    ct->SetLocalPosition(st->localPosition());
    ct->SetLocalRotation(st->localRotation());
    ct->SetLocalScale(st->localScale());
    copy->SetLayer(src.layer());
    copy->SetTag(src.tag());
    for (auto& c : src.components()) {
        // The new object already has its own transform, filled in above, so the source's transform
        // must not be cloned as a second one.
        if (c.get() == st || c->destroyed()) continue;
        auto dup = c->Clone();
        if (!dup) {
            Log::Warning("Instantiate: component " + c->typeName() + " cannot be copied");
            continue;
        }
        // Set before attaching, so a disabled component is already disabled when the World learns
        // of it.
        dup->SetEnabled(c->enabled());
        copy->AddComponentShared(std::move(dup));
    }
    for (Transform* child : st->children()) {
        SceneObject* cc = CloneTree(*child->sceneObject(), ct, false);
        // Restores the child's own flag, yet nothing becomes active in the hierarchy while the top
        // copy is still inactive.
        if (child->sceneObject()->activeSelf()) cc->SetActive(true);
    }
    return copy;
}
}  // namespace

Component* SceneObject::AddComponentShared(std::shared_ptr<Component> c) {
    if (!c) return nullptr;
    Component* raw = c.get();
    Attach(std::move(c), typeid(*raw));
    return raw;
}

SceneObject* Instantiate(const SceneObject& tmpl, Transform* parent, bool keepWorld) {
    SceneObject* copy = CloneTree(tmpl, nullptr, true);
    if (parent) {
        if (keepWorld) {
            // The copy has only the template's local values and no parent so far. Giving it the
            // template's world pose first lets SetParent carry that pose over. Without a parent,
            // keepWorld has no effect.
            copy->transform()->SetPosition(tmpl.transform()->position());
            copy->transform()->SetRotation(tmpl.transform()->rotation());
        }
        copy->transform()->SetParent(parent, keepWorld);
    }
    // Activation comes last so that components wake under the final parent; an inactive template
    // gives an inactive copy.
    if (tmpl.activeSelf()) copy->SetActive(true);
    return copy;
}

SceneObject* Instantiate(const SceneObject& tmpl) {
    return Instantiate(tmpl, nullptr, false);
}

SceneObject* Instantiate(const SceneObject& tmpl, Vec3 position, Quat rotation, Transform* parent) {
    SceneObject* copy = CloneTree(tmpl, nullptr, true);
    // The parent is set before the pose because position and rotation are world values. In the
    // reverse order, SetParent with false would take them as local to the parent.
    if (parent) copy->transform()->SetParent(parent, false);
    copy->transform()->SetPosition(position);
    copy->transform()->SetRotation(rotation);
    if (tmpl.activeSelf()) copy->SetActive(true);
    return copy;
}

}  // namespace Engine

/*
 * Edits the ordered child lists that form the hierarchy and works out world placement by walking
 * up the parent chain at each call, with no cached result. Reparenting runs in a fixed order:
 * detach, attach, restore the world placement if asked, then report to the World so activation
 * hooks see the finished state. Collider counts are carried up the ancestors, which lets a move
 * skip branches without colliders. Top-level transforms have no parent list; their order lives in
 * the World's roots.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Engine {

namespace {
// A zero scale axis cannot be inverted; answering 0 keeps infinities and NaN out of the local
// values computed from it.
float SafeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}
}  // namespace

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // The index counts live children: with childHead_ at 3, index 0 reads slot 3.
    return children_[childHead_ + static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty segments are skipped, so "/a//b" resolves like "a/b".
        if (seg.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children()) {
            // The first sibling with a matching name is taken and the search does not backtrack to
            // a later one of the same name.
            if (c->sceneObject() && c->sceneObject()->name() == seg) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
    }
    // A path without any named segment answers null rather than this transform.
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto ch = parent_->children();
        return static_cast<int>(std::find(ch.begin(), ch.end(), this) - ch.begin());
    }
    if (World* w = World::Current()) {
        const auto& roots = w->roots();
        auto it = std::find(roots.begin(), roots.end(), sceneObject());
        if (it != roots.end()) return static_cast<int>(it - roots.begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        Transform* p = parent_;
        // The index counts positions after the removal: with children A B C, moving A to 1 gives B
        // A C. childHead_ is read afterwards because RemoveChild may change it.
        p->RemoveChild(this);
        auto& v = p->children_;
        index = std::clamp(index, 0, p->childCount());
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(p->childHead_) + index, this);
    } else if (World* w = World::Current()) {
        w->RemoveRoot(sceneObject());
        w->AddRoot(sceneObject(), index);
    }
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::AddBelow(int delta) {
    for (Transform* t = this; t; t = t->parent_) t->collidersBelow_ += delta;
}

void Transform::ColliderCountChanged(int delta) {
    colliders_ += delta;
    // The walk starts at this transform, so collidersBelow_ includes colliders_.
    AddBelow(delta);
}

void Transform::Moved() {
    // Only subtrees holding registered colliders are walked.
    if (colliders_) MarkCollidersMoved(this);
    // Equal counts mean that no descendant holds a collider.
    if (collidersBelow_ == colliders_) return;
    for (Transform* c : children())
        if (c->collidersBelow_) c->Moved();
}

// Keeps the sibling order and shifts the shorter side. With A B C D E, removing B moves A one slot
// right and advances childHead_; removing D moves E left. The child's parent_ and the collider
// counts are left to the caller.
void Transform::RemoveChild(Transform* child) {
    auto& v = children_;
    const std::size_t n = v.size() - childHead_;
    // Searched from both ends at once: pools take near the front, parking and undoing near the back.
    std::size_t i = 0;
    for (; i < n; ++i) {
        if (v[childHead_ + i] == child) break;
        if (v[v.size() - 1 - i] == child) {
            i = n - 1 - i;
            break;
        }
    }
    if (i >= n) return;
    if (i < n / 2) {
        std::move_backward(v.begin() + static_cast<std::ptrdiff_t>(childHead_),
                           v.begin() + static_cast<std::ptrdiff_t>(childHead_ + i),
                           v.begin() + static_cast<std::ptrdiff_t>(childHead_ + i + 1));
        ++childHead_;
    } else {
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(childHead_ + i));
    }
    // The free front never outgrows the children: the storage stays within twice their count.
    if (childHead_ == v.size()) {
        v.clear();
        childHead_ = 0;
    } else if (childHead_ > 16 && childHead_ > v.size() - childHead_) {
        // Fewer pointers are moved than slots freed: 17 free slots and 16 children move 16
        // pointers.
        v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(childHead_));
        childHead_ = 0;
    }
}

void Transform::DetachFromParent() {
    // The counts must leave the old ancestors while parent_ still leads to them.
    if (parent_ && collidersBelow_) parent_->AddBelow(-collidersBelow_);
    if (parent_) {
        parent_->RemoveChild(this);
        parent_ = nullptr;
    } else if (World* w = World::Current()) {
        w->RemoveRoot(sceneObject());
    }
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // The world placement is read only when it is to be kept.
    Vec3 wp{}, ws{};
    Quat wr{};
    if (keepWorld) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    DetachFromParent();
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
        if (collidersBelow_) parent->AddBelow(collidersBelow_);
    } else if (World* w = World::Current()) {
        w->AddRoot(sceneObject());
    }
    if (keepWorld) {
        // Set after attaching, since the conversion uses the new parent: world x 10 under an
        // unrotated, unscaled parent at x 4 becomes local x 6.
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        // World scale 2 under a parent scale of 4 becomes local 0.5.
        localScale_ = {SafeDiv(ws.x, ps.x), SafeDiv(ws.y, ps.y), SafeDiv(ws.z, ps.z)};
    }
    // Also needed without keepWorld, where unchanged local values give a new world placement.
    if (collidersBelow_) Moved();
    if (World* w = World::Current(); w && sceneObject()) w->ActivationChanged(sceneObject());
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = localRotation_ * Vec3::Scale(localScale_, local) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    // Undoes TransformPoint's steps in reverse order, after the ancestors' share has been undone.
    Vec3 v = localRotation_.Inverse() * (p - localPosition_);
    return {SafeDiv(v.x, localScale_.x), SafeDiv(v.y, localScale_.y), SafeDiv(v.z, localScale_.z)};
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat q) {
    SetLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q);
}

Vec3 Transform::lossyScale() const {
    // A per-axis product that leaves out the skew a rotated child gets under an unevenly scaled
    // parent.
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

}  // namespace Engine

#pragma once
// Placement of a SceneObject in the hierarchy: parent, ordered children, local and world position,
// rotation and scale. Every SceneObject has exactly one, created with it.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class Transform final : public Component {
  public:
    Transform* parent() const { return parent_; }
    // Moves under `parent` (null: to the top level). keepWorld keeps the world placement, else the local
    // values stay as they are. Refuses to move under itself or a descendant.
    void SetParent(Transform* parent, bool keepWorld = true);
    Transform* root();

    int childCount() const { return static_cast<int>(children_.size() - childHead_); }
    Transform* Child(int index) const;
    // Child by slash path relative to this transform ("a/b/c"); inactive children are found too.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;  // true for itself, as the engine answers

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        if (collidersBelow_) Moved();
    }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        localRotation_ = q;
        if (collidersBelow_) Moved();
    }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        if (collidersBelow_) Moved();
    }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 dir) const { return rotation() * dir; }

    // In order; a view: copy it before changing the hierarchy while walking it.
    std::span<Transform* const> children() const {
        return {children_.data() + childHead_, children_.size() - childHead_};
    }

    // Registered colliders (see Physics) on this object and in its subtree, this object included; the
    // physics code keeps these through ColliderCountChanged.
    int colliderCount() const { return colliders_; }
    void ColliderCountChanged(int delta);

  private:
    friend class SceneObject;
    friend class World;
    void DetachFromParent();
    void RemoveChild(Transform* child);
    // Placement or layer changed: the colliders at and below this transform take their world shape anew.
    void Moved();
    void AddBelow(int delta);

    int colliders_ = 0;
    int collidersBelow_ = 0;

    Transform* parent_ = nullptr;
    // The children are children_[childHead_ ...]; the slots before childHead_ are free. A child leaving the
    // front half moves the children before it, so pools that take their oldest child stay cheap.
    std::vector<Transform*> children_;
    std::size_t childHead_ = 0;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};

// Defined beside the colliders: those on `t`'s own object take their world shape anew on the next cast.
void MarkCollidersMoved(Transform* t);

}  // namespace Engine

// Transform: an object's place, turn and size relative to its parent, and
// its world pose, cached until something above or on it changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/math.h"

namespace siren {

class GameObject;

class Transform {
public:
    Transform() = default;
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    [[nodiscard]] Vec3 localPosition() const { return localPosition_; }
    [[nodiscard]] Quat localRotation() const { return localRotation_; }
    [[nodiscard]] Vec3 localScale() const { return localScale_; }
    [[nodiscard]] Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Changed();
    }
    void SetLocalRotation(Quat q) {
        localRotation_ = glm::normalize(q);
        Changed();
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        Changed();
    }
    void SetLocalEulerAngles(Vec3 degrees) {
        localRotation_ = QuatFromEuler(degrees);
        Changed();
    }

    // World pose, derived through the parents and kept until this transform
    // or one above it changes.
    [[nodiscard]] Vec3 position() const {
        if (worldDirty_) RefreshWorld();
        return worldPosition_;
    }
    [[nodiscard]] Quat rotation() const {
        if (worldDirty_) RefreshWorld();
        return worldRotation_;
    }
    [[nodiscard]] Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    [[nodiscard]] Vec3 lossyScale() const {
        if (worldDirty_) RefreshWorld();
        return worldScale_;
    }
    // Moves on whenever the world pose may have changed (this transform's
    // own pose, a parent's, or the parent itself). A reader that kept the
    // count after reading the pose knows the pose is unchanged while the
    // count is.
    [[nodiscard]] uint32_t changeCount() const { return changes_; }
    [[nodiscard]] Mat4 localToWorld() const;
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }

    [[nodiscard]] Vec3 forward() const { return rotation() * kForward; }
    [[nodiscard]] Vec3 right() const { return rotation() * kRight; }
    [[nodiscard]] Vec3 up() const { return rotation() * kUp; }
    [[nodiscard]] Vec3 TransformPoint(Vec3 local) const;
    [[nodiscard]] Vec3 InverseTransformPoint(Vec3 world) const;

    void Translate(Vec3 delta, bool worldSpace = false);
    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vec3 worldTarget, Vec3 worldUp = kUp);

    [[nodiscard]] GameObject& gameObject() const { return *owner_; }
    [[nodiscard]] Transform* parent() const;
    // Keeps the world pose when keepWorld is set; nullptr detaches.
    void SetParent(Transform* parent, bool keepWorld = true);
    [[nodiscard]] int childCount() const;
    [[nodiscard]] Transform& GetChild(int index) const;
    [[nodiscard]] Transform* Find(std::string_view path) const;  // "a/b/c" under this

private:
    friend class World;
    friend class GameObject;
    // Marks this transform and its subtree stale. A stale transform's
    // subtree is stale already, so the walk stops there, and a transform
    // set every frame but never read pays one compare.
    void Changed() {
        ++changes_;
        if (!worldDirty_) MarkSubtreeStale();
    }
    void MarkSubtreeStale();
    void RefreshWorld() const;

    GameObject* owner_ = nullptr;
    // A move per frame touches the position, the count and the flag: kept
    // together, they share one cache line.
    Vec3 localPosition_{0};
    uint32_t changes_ = 0;
    mutable bool worldDirty_ = true;
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable Vec3 worldPosition_{0};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1};
};

}  // namespace siren

// Transform: an object's place, turn and size relative to its parent, and
// its world pose, cached until something above or on it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace siren {

class GameObject;
class TransformPool;

// A transform is split in two within its pool chunk: the local position and
// the change count, which a move writes, packed 16 bytes apiece at the
// front, and the rest of it (pose) further on at the same index. A pass that
// moves many objects then streams one sixth of the bytes.
class Transform {
public:
    Transform(const Transform&) = delete;  // the pose lives beside it in the pool
    Transform& operator=(const Transform&) = delete;

    [[nodiscard]] Vec3 localPosition() const { return localPosition_; }
    [[nodiscard]] Quat localRotation() const { return pose().localRotation; }
    [[nodiscard]] Vec3 localScale() const { return pose().localScale; }
    [[nodiscard]] Vec3 localEulerAngles() const { return EulerFromQuat(pose().localRotation); }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Changed(kPlaceStale);
    }
    void SetLocalRotation(Quat q) {
        pose().localRotation = glm::normalize(q);
        TurnedOrScaled();
    }
    void SetLocalScale(Vec3 s) {
        pose().localScale = s;
        TurnedOrScaled();
    }
    void SetLocalEulerAngles(Vec3 degrees) {
        pose().localRotation = QuatFromEuler(degrees);
        TurnedOrScaled();
    }

    // World pose, derived through the parents and kept until this transform
    // or one above it changes.
    [[nodiscard]] Vec3 position() const {
        if (stale()) RefreshWorld();
        return pose().worldPosition;
    }
    [[nodiscard]] Quat rotation() const {
        if (stale()) RefreshWorld();
        return pose().worldRotation;
    }
    [[nodiscard]] Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    [[nodiscard]] Vec3 lossyScale() const {
        if (stale()) RefreshWorld();
        return pose().worldScale;
    }
    // Moves on whenever the world pose may have changed (this transform's
    // own pose, a parent's, or the parent itself). A reader that kept the
    // count after reading the pose knows the pose is unchanged while the
    // count is. It wraps at 2^29.
    [[nodiscard]] uint32_t changeCount() const { return state_ >> 3; }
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

    [[nodiscard]] GameObject& gameObject() const { return *pose().owner; }
    [[nodiscard]] Transform* parent() const { return pose().parent; }
    // Keeps the world pose when keepWorld is set; nullptr detaches.
    void SetParent(Transform* parent, bool keepWorld = true);
    [[nodiscard]] int childCount() const;
    [[nodiscard]] Transform& GetChild(int index) const;
    [[nodiscard]] Transform* Find(std::string_view path) const;  // "a/b/c" under this

private:
    friend class World;
    friend class GameObject;
    friend class TransformPool;
    struct Pose {
        GameObject* owner = nullptr;
        // The owner's parent's transform and the owner's child count, kept
        // here by the world, so walks along the hierarchy skip the objects.
        Transform* parent = nullptr;
        uint32_t children = 0;
        Quat localRotation{1, 0, 0, 0};
        Vec3 localScale{1};
        Vec3 worldPosition{0};  // the cached world pose
        Quat worldRotation{1, 0, 0, 0};
        Vec3 worldScale{1};
    };
    static constexpr size_t kChunk = 1024;
    static constexpr size_t kFrontBytes = kChunk * 16;  // a power of two

    Transform() = default;
    [[nodiscard]] Pose& pose() const {
        // Chunks are aligned to their front part, so the address gives the
        // chunk and the index.
        const auto at = reinterpret_cast<uintptr_t>(this);
        const uintptr_t chunk = at & ~uintptr_t(kFrontBytes - 1);
        return reinterpret_cast<Pose*>(chunk + kFrontBytes)[(at - chunk) / sizeof(Transform)];
    }
    // Bit 0 says the world position is stale, bit 1 the world turn and
    // scale too; a move alone leaves every turn below it as it was, so the
    // walkers that tweens move each frame refresh their position alone.
    // Bit 2 says this transform neither turns nor scales, as most organising
    // parents do: points pass through it with a sum.
    static constexpr uint32_t kPlaceStale = 1, kTurnStale = 2, kAllStale = kPlaceStale | kTurnStale,
                              kPlain = 4, kCountStep = 8;
    [[nodiscard]] bool plain() const { return state_ & kPlain; }
    void TurnedOrScaled();
    [[nodiscard]] Vec3 TurnAndScale(Vec3 local) const;
    [[nodiscard]] bool stale() const { return state_ & kPlaceStale; }
    // Marks this transform and its subtree stale. A transform stale in those
    // respects has its subtree stale in them already, so the walk stops
    // there, and a transform set every frame but never read pays one compare.
    void Changed(uint32_t how) {
        state_ += kCountStep;
        if ((state_ & how) != how) MarkSubtreeStale(how);
    }
    void MarkSubtreeStale(uint32_t how);
    void RefreshWorld() const;

    Vec3 localPosition_{0};
    // The change count above bits 0 to 2, which say what is stale and
    // whether this transform is plain.
    mutable uint32_t state_ = kAllStale | kPlain;
};
static_assert(sizeof(Transform) == 16);

// The world's transforms, in chunks laid out as Transform describes;
// addresses stay put until Delete.
class TransformPool {
public:
    TransformPool() = default;
    TransformPool(const TransformPool&) = delete;
    TransformPool& operator=(const TransformPool&) = delete;
    ~TransformPool();
    Transform* New();
    void Delete(Transform* t);

private:
    static constexpr size_t kChunkBytes =
        Transform::kFrontBytes + Transform::kChunk * sizeof(Transform::Pose);
    std::vector<unsigned char*> chunks_;
    size_t used_ = Transform::kChunk;  // in the last chunk
    std::vector<Transform*> free_;
};

}  // namespace siren

// Tweens: move, rotate and shake transforms over game time (a time scale of
// 0 holds them), with easing and completion callbacks. A killed tween
// leaves its transform where it stood and fires nothing; a tween whose
// object is destroyed is dropped, also without its callback.
//
//   world.Service<Tweens>().MoveX(t, 10, 2).SetEase(Ease::InOutQuad).OnComplete([] {...});
//
// Timing: a tween's clock starts at the game time it is created; it reads
// its start value at its first step after its delay, and completes in the
// first frame whose game time reaches creation + delay + duration, where it
// lands exactly on its end value and then calls its callback. The tween
// service steps after the components' Update.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/world.h"

namespace siren {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InOutSine,
    OutBack
};
const EnumTable& SirenEnumTable(Ease*);
// t in 0..1 to eased progress; 0 and 1 map to themselves.
[[nodiscard]] float ApplyEase(Ease ease, float t);

struct TweenId {
    uint32_t index = 0, generation = 0;
    [[nodiscard]] explicit operator bool() const { return index != 0; }
};

class Tweens;

// A handle for configuring a tween just after creating it. On a tween that
// has ended every call does nothing.
class TweenRef {
public:
    TweenRef(Tweens* tweens, TweenId id) : tweens_(tweens), id_(id) {}
    TweenRef& SetEase(Ease ease);  // Linear unless set
    TweenRef& SetDelay(float seconds);
    TweenRef& OnComplete(std::function<void()> callback);
    [[nodiscard]] TweenId id() const { return id_; }
    [[nodiscard]] bool active() const;
    void Kill();

private:
    Tweens* tweens_;
    TweenId id_;
};

// A shake is a run of straight moves between random offsets that ends back
// at the start: vibrato × duration offsets (at least 2), each turning up to
// `randomness` degrees away from the reverse of the previous one, drawn
// from the world's seeded random when the shake is created.
struct ShakeSettings {
    float duration = 1;
    Vec3 strength{1, 1, 1};  // units (position) or degrees (rotation) per axis
    int vibrato = 10;        // offsets per second
    float randomness = 90;   // degrees of direction change between offsets
    bool snapping = false;   // positions rounded to whole units (position shakes only)
    bool fadeOut = true;     // offsets shrink linearly towards the end
    bool looksOnly = false;  // draw from the world's looks-only generator
};

class Tweens : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kTweens;
    explicit Tweens(World& world);
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // One world-position axis, or the whole world (or local) position.
    TweenRef MoveX(Transform& t, float to, float duration);
    TweenRef MoveY(Transform& t, float to, float duration);
    TweenRef MoveZ(Transform& t, float to, float duration);
    // MoveX, MoveY and MoveZ made one after the other with the same ease and
    // delay: every frame lands where those three land, bit for bit, and ends
    // in the same order among other tweens, but the transform is set once
    // instead of three times. The handle is the last axis'; the other two
    // hold their slots and do nothing, so killing it by id stops the move.
    TweenRef MoveAxes(Transform& t, Vec3 to, float duration);
    TweenRef Move(Transform& t, Vec3 to, float duration);
    TweenRef LocalMove(Transform& t, Vec3 to, float duration);
    // The world rotation to Euler angles, each axis the shortest way.
    TweenRef Rotate(Transform& t, Vec3 eulerTo, float duration);
    // Local position or rotation; the transform ends where it started.
    TweenRef ShakePosition(Transform& t, ShakeSettings s);
    TweenRef ShakeRotation(Transform& t, ShakeSettings s);
    // A float from `from` to `to`, passed to `setter` every step; dropped
    // with `owner` (an empty owner keeps it alive until it ends or is killed).
    TweenRef Float(ObjectRef owner, float from, float to, float duration,
                   std::function<void(float)> setter);

    // Kills every tween of the transform's object without completing them;
    // returns how many were killed.
    int Kill(const Transform& t);
    void Kill(TweenId id);
    [[nodiscard]] bool IsActive(TweenId id) const;
    [[nodiscard]] size_t liveCount() const { return live_; }

    void Update() override;
    void EndOfFrame() override;

    // Internals for TweenRef.
    void SetEase(TweenId id, Ease e);
    void SetDelay(TweenId id, float s);
    void SetOnComplete(TweenId id, std::function<void()> f);

private:
    struct TweenData;
    struct Extra;
    TweenData& Create(SlotId target, Transform* transform, int kind, float duration);
    TweenData& Create(Transform& t, int kind, float duration);
    TweenData* Find(TweenId id);
    [[nodiscard]] const TweenData* Find(TweenId id) const;
    void Release(uint32_t index);
    TweenRef RefTo(const TweenData& tween);
    void Begin(uint32_t index);
    void Apply(uint32_t index, float progress);
    void ApplyAxes(uint32_t index, float eased, bool first);
    [[nodiscard]] bool TargetGone(const TweenData& tween) const;
    void BuildShake(std::vector<Vec3>& shake, const ShakeSettings& s);

    World& world_;
    std::vector<TweenData> tweens_;  // index 0 unused: a zero id is null
    std::vector<Extra> extras_;      // by the same index
    std::vector<uint32_t> free_;
    std::vector<std::vector<Vec3>> spareShakes_;  // offset buffers of ended shakes
    size_t live_ = 0;
    uint64_t sweptAt_ = 0;   // the world's gone count at the last sweep
    bool sweepDue_ = false;  // a tween was made on an object already going
};

}  // namespace siren

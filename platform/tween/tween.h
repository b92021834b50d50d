// Tweens: move, rotate and shake transforms over game time (a time scale of
// 0 holds them), with easing and completion callbacks. A killed tween
// leaves its transform where it stood and fires nothing.
//
//   world.Service<Tweens>().MoveX(t, 10, 2).SetEase(Ease::InOutQuad).OnComplete([] {...});
#pragma once

#include <functional>
#include <vector>

#include "platform/core/world.h"

namespace siren {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine, OutBack };
const EnumTable& SirenEnumTable(Ease*);
[[nodiscard]] float ApplyEase(Ease ease, float t);

struct TweenId {
    uint32_t index = 0, generation = 0;
    [[nodiscard]] explicit operator bool() const { return index != 0; }
};

class Tweens;

// A handle for configuring a tween just after creating it.
class TweenRef {
public:
    TweenRef(Tweens* tweens, TweenId id) : tweens_(tweens), id_(id) {}
    TweenRef& SetEase(Ease ease);
    TweenRef& SetDelay(float seconds);
    TweenRef& OnComplete(std::function<void()> callback);
    [[nodiscard]] TweenId id() const { return id_; }
    [[nodiscard]] bool active() const;
    void Kill();

private:
    Tweens* tweens_;
    TweenId id_;
};

struct ShakeSettings {
    float duration = 1;
    Vec3 strength{1, 1, 1};
    int vibrato = 10;
    float randomness = 90;  // degrees of direction change between shakes
    bool snapping = false;  // positions rounded to whole units
    bool fadeOut = true;
};

class Tweens : public WorldService {
public:
    explicit Tweens(World& world);

    TweenRef MoveX(Transform& t, float to, float duration);
    TweenRef MoveY(Transform& t, float to, float duration);
    TweenRef MoveZ(Transform& t, float to, float duration);
    TweenRef Move(Transform& t, Vec3 to, float duration);
    TweenRef LocalMove(Transform& t, Vec3 to, float duration);
    // To Euler angles, each axis the shortest way.
    TweenRef Rotate(Transform& t, Vec3 eulerTo, float duration);
    TweenRef ShakePosition(Transform& t, ShakeSettings s);
    TweenRef ShakeRotation(Transform& t, ShakeSettings s);
    // A float from `from` to `to`, passed to `setter` every frame.
    TweenRef Float(ObjectRef owner, float from, float to, float duration, std::function<void(float)> setter);

    // Kills every tween of the transform's object without completing them;
    // returns how many were killed.
    int Kill(const Transform& t);
    void Kill(TweenId id);
    [[nodiscard]] bool IsActive(TweenId id) const;
    [[nodiscard]] size_t liveCount() const;

    void Update() override;
    // Internals for TweenRef.
    void SetEase(TweenId id, Ease e);
    void SetDelay(TweenId id, float s);
    void SetOnComplete(TweenId id, std::function<void()> f);

private:
    struct TweenData;
    World& world_;
    std::vector<TweenData> tweens_;
    std::vector<uint32_t> free_;
};

}  // namespace siren

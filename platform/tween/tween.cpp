#include "platform/tween/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

namespace siren {

namespace {

enum Kind {
    kMoveX,
    kMoveY,
    kMoveZ,
    kMoveAxes,
    kAxisHeld,  // a slot MoveAxes holds for the axis it moves itself
    kMove,
    kLocalMove,
    kRotate,
    kShakePosition,
    kShakeRotation,
    kFloat
};

}  // namespace

// What a step reads, one cache line per tween; the rest waits in Extra at
// the same index.
struct Tweens::TweenData {
    double begin = 0;                // game time: creation + delay
    // Null for a kFloat tween, which has no transform to move.
    Transform* transform = nullptr;  // the target's, while the target is live
    SlotId target;                   // an empty target is never "gone"
    // Goes up at each release, so ids handed out for an earlier tween in this slot no longer
    // match.
    uint32_t generation = 1;
    float duration = 0;
    // Single-axis moves use one component of `to`, kFloat uses only x, and kRotate holds Euler
    // angles in degrees.
    Vec3 from{0}, to{0};
    Ease ease = Ease::Linear;
    uint8_t kind = kMove;
    bool live = false;
    // Set by Begin once the start value is taken; from then on SetDelay has no effect.
    bool started = false;
    bool snapping = false;
};

struct Tweens::Extra {
    double created = 0;  // game time
    // MoveAxes: the slots held for x and y, and the axes in the order the
    // three slots run in a step.
    uint32_t held[2] = {0, 0};
    uint8_t axisOrder[3] = {0, 1, 2};
    Quat fromRotation{1, 0, 0, 0};
    std::vector<Vec3> shake;  // offsets after each segment; the last is zero
    std::function<void(float)> setter;
    std::function<void()> onComplete;
};

// ---------------------------------------------------------------- easing

const EnumTable& SirenEnumTable(Ease*) {
    static const EnumTable t{
        {"Linear", int(Ease::Linear)},         {"InQuad", int(Ease::InQuad)},
        {"OutQuad", int(Ease::OutQuad)},       {"InOutQuad", int(Ease::InOutQuad)},
        {"InCubic", int(Ease::InCubic)},       {"OutCubic", int(Ease::OutCubic)},
        {"InOutCubic", int(Ease::InOutCubic)}, {"InOutSine", int(Ease::InOutSine)},
        {"OutBack", int(Ease::OutBack)}};
    return t;
}

float ApplyEase(Ease ease, float t) {
    // The ends are returned outright, so no rounding in a curve can leave a tween short of its
    // start or end.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    using E = tweeny::easing;
    switch (ease) {
        case Ease::Linear:
            return E::linear.run(t, 0.0f, 1.0f);
        case Ease::InQuad:
            return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuad:
            return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad:
            return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::InCubic:
            return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::OutCubic:
            return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCubic:
            return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::InOutSine:
            return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::OutBack:
            return E::backOut.run(t, 0.0f, 1.0f);
    }
    // Reached only by a value outside the enum, which then eases linearly.
    return t;
}

// ---------------------------------------------------------------- handles

TweenRef& TweenRef::SetEase(Ease ease) {
    // A handle made with a null service ignores its calls; a stale id is caught later by Find.
    if (tweens_) tweens_->SetEase(id_, ease);
    return *this;
}

TweenRef& TweenRef::SetDelay(float seconds) {
    if (tweens_) tweens_->SetDelay(id_, seconds);
    return *this;
}

TweenRef& TweenRef::OnComplete(std::function<void()> callback) {
    if (tweens_) tweens_->SetOnComplete(id_, std::move(callback));
    return *this;
}

bool TweenRef::active() const {
    return tweens_ && tweens_->IsActive(id_);
}

void TweenRef::Kill() {
    if (tweens_) tweens_->Kill(id_);
}

// ---------------------------------------------------------------- service

// Room made at the start, so that the tweens of a mission reuse it.
constexpr size_t kSlotsAtStart = 256;
// The pool of shake buffers: a shake of up to 128 offsets, such as 12 seconds at a vibrato of 10
// (120 offsets), fits a spare buffer without allocating.
constexpr size_t kSpareShakes = 8;
constexpr size_t kShakeOffsets = 128;

Tweens::Tweens(World& world) : world_(world) {
    // Guards the one-cache-line size: a field that pushes the struct past 64 bytes stops the
    // build.
    static_assert(sizeof(TweenData) == 64);
    tweens_.reserve(kSlotsAtStart);
    extras_.reserve(kSlotsAtStart);
    free_.reserve(kSlotsAtStart);
    tweens_.emplace_back();  // slot 0 is null
    extras_.emplace_back();
    spareShakes_.reserve(kSpareShakes);
    for (size_t i = 0; i < kSpareShakes; ++i) spareShakes_.emplace_back().reserve(kShakeOffsets);
}

Tweens::~Tweens() = default;

// The reference points into tweens_, and another Create may move that array, so callers finish
// filling the tween at once and return only a handle.
Tweens::TweenData& Tweens::Create(SlotId target, Transform* transform, int kind, float duration) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(tweens_.size());
        tweens_.emplace_back();
        // Both arrays grow together, which keeps an index valid in each of them.
        extras_.emplace_back();
        // Every slot fits on the free list, so a release never grows it.
        free_.reserve(tweens_.capacity());
    }
    TweenData& t = tweens_[index];
    // The generation outlives the reset; starting again at 1 could make an old handle match the
    // new tween.
    const uint32_t generation = t.generation;
    t = TweenData();
    t.generation = generation;
    t.live = true;
    t.kind = uint8_t(kind);
    t.target = target;
    t.transform = transform;
    t.begin = world_.time().time;
    // A negative duration counts as zero, and such a tween finishes at its first step.
    t.duration = std::max(0.0f, duration);
    extras_[index] = Extra();
    extras_[index].created = t.begin;
    // A tween made on an object already going is dropped at the next sweep.
    if (target && !world_.ObjectLive(target)) sweepDue_ = true;
    ++live_;
    return t;
}

Tweens::TweenData& Tweens::Create(Transform& t, int kind, float duration) {
    return Create(t.gameObject().slot(), &t, kind, duration);
}

// The index comes from the element's address, so the argument must be the entry in tweens_ itself,
// never a copy.
TweenRef Tweens::RefTo(const TweenData& tween) {
    const auto index = uint32_t(&tween - tweens_.data());
    return TweenRef(this, TweenId{index, tween.generation});
}

// Null for the zero id, an index past the end, a free slot, or a slot since given to another
// tween. The public calls that take an id rely on this check.
Tweens::TweenData* Tweens::Find(TweenId id) {
    if (id.index == 0 || id.index >= tweens_.size()) return nullptr;
    TweenData& t = tweens_[id.index];
    return t.live && t.generation == id.generation ? &t : nullptr;
}

const Tweens::TweenData* Tweens::Find(TweenId id) const {
    return const_cast<Tweens*>(this)->Find(id);
}

void Tweens::Release(uint32_t index) {
    TweenData& t = tweens_[index];
    // A second release would put the index on the free list twice, and two new tweens would then
    // share one slot.
    if (!t.live) return;
    t.live = false;
    ++t.generation;
    Extra& e = extras_[index];
    // Dropping the callbacks here frees what they captured now, not when the slot is next used.
    e.setter = nullptr;
    e.onComplete = nullptr;
    // The pool is held to its existing capacity, so returning a buffer never makes the list
    // allocate. Tweens that never shook have no buffer to give.
    if (e.shake.capacity() > 0 && spareShakes_.size() < spareShakes_.capacity()) {
        e.shake.clear();
        spareShakes_.push_back(std::move(e.shake));
    }
    e.shake.clear();
    free_.push_back(index);
    --live_;
}

// Only `to.x` is set. The start is read in Begin and the other two axes are read afresh at each
// step, so MoveX and MoveZ can run on one object together.
TweenRef Tweens::MoveX(Transform& t, float to, float duration) {
    TweenData& d = Create(t, kMoveX, duration);
    d.to.x = to;
    return RefTo(d);
}

TweenRef Tweens::MoveY(Transform& t, float to, float duration) {
    TweenData& d = Create(t, kMoveY, duration);
    d.to.y = to;
    return RefTo(d);
}

TweenRef Tweens::MoveZ(Transform& t, float to, float duration) {
    TweenData& d = Create(t, kMoveZ, duration);
    d.to.z = to;
    return RefTo(d);
}

TweenRef Tweens::MoveAxes(Transform& t, Vec3 to, float duration) {
    // Three slots taken as the three axis tweens take them, so the slots
    // given out later, and the order the step runs them in, stay the same.
    uint32_t slots[3];
    for (int axis = 0; axis < 2; ++axis) {
        const TweenData& held = Create(t, kAxisHeld, duration);  // may grow the table
        slots[axis] = uint32_t(&held - tweens_.data());
    }
    TweenData& d = Create(t, kMoveAxes, duration);
    slots[2] = uint32_t(&d - tweens_.data());
    d.to = to;
    Extra& e = extras_[slots[2]];
    e.held[0] = slots[0];
    e.held[1] = slots[1];
    std::sort(std::begin(e.axisOrder), std::end(e.axisOrder),
              [&slots](uint8_t a, uint8_t b) { return slots[a] < slots[b]; });
    return RefTo(d);
}

TweenRef Tweens::Move(Transform& t, Vec3 to, float duration) {
    TweenData& d = Create(t, kMove, duration);
    d.to = to;
    return RefTo(d);
}

TweenRef Tweens::LocalMove(Transform& t, Vec3 to, float duration) {
    TweenData& d = Create(t, kLocalMove, duration);
    d.to = to;
    return RefTo(d);
}

TweenRef Tweens::Rotate(Transform& t, Vec3 eulerTo, float duration) {
    TweenData& d = Create(t, kRotate, duration);
    // Kept as given for now; Begin rewrites it relative to the angles the object has at the first
    // step.
    d.to = eulerTo;
    return RefTo(d);
}

TweenRef Tweens::ShakePosition(Transform& t, ShakeSettings s) {
    TweenData& d = Create(t, kShakePosition, s.duration);
    d.snapping = s.snapping;
    // The offsets are drawn now, not at the first step, so a delay does not change when the
    // world's random numbers are used.
    BuildShake(extras_[size_t(&d - tweens_.data())].shake, s);
    return RefTo(d);
}

TweenRef Tweens::ShakeRotation(Transform& t, ShakeSettings s) {
    TweenData& d = Create(t, kShakeRotation, s.duration);
    BuildShake(extras_[size_t(&d - tweens_.data())].shake, s);
    return RefTo(d);
}

// Unlike the transform tweens, this one gets its start value from the caller, and Begin leaves it
// alone.
TweenRef Tweens::Float(ObjectRef owner, float from, float to, float duration,
                       std::function<void(float)> setter) {
    // The slot id is looked up in this world only; an id from another world could name an
    // unrelated object here.
    assert((!owner.world() || owner.world() == &world_) && "an owner from another world");
    TweenData& d = Create(owner.id(), nullptr, kFloat, duration);
    d.from.x = from;
    d.to.x = to;
    extras_[size_t(&d - tweens_.data())].setter = std::move(setter);
    return RefTo(d);
}

void Tweens::BuildShake(std::vector<Vec3>& shake, const ShakeSettings& s) {
    const int count = std::max(2, int(float(s.vibrato) * std::max(0.0f, s.duration)));
    World& w = world_;
    auto range = [&w, &s](float min, float max) {
        return s.looksOnly ? min + (max - min) * w.LooksRandomValue() : w.RandomRange(min, max);
    };
    auto randomUnit = [&range] {
        const float z = range(-1.0f, 1.0f);
        const float a = glm::radians(range(0.0f, 360.0f));
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        return Vec3(r * std::cos(a), r * std::sin(a), z);
    };
    Vec3 dir = randomUnit();
    if (!spareShakes_.empty()) {
        shake = std::move(spareShakes_.back());
        spareShakes_.pop_back();
    }
    shake.clear();
    shake.reserve(size_t(count));
    for (int k = 0; k < count - 1; ++k) {
        if (k > 0) {
            // Swing back past the start, turned by up to `randomness` degrees.
            Vec3 axis = glm::cross(dir, randomUnit());
            if (glm::length(axis) < 1e-4f)
                axis = glm::cross(dir, std::abs(dir.x) < 0.9f ? kRight : kUp);
            const float turn = glm::radians(range(-s.randomness, s.randomness));
            dir = glm::normalize(glm::angleAxis(turn, glm::normalize(axis)) * -dir);
        }
        const float magnitude = s.fadeOut ? float(count - k) / float(count) : 1.0f;
        shake.push_back(dir * s.strength * magnitude);
    }
    shake.emplace_back(0);  // back at the start
}

// ---------------------------------------------------------------- control

int Tweens::Kill(const Transform& t) {
    // Matching goes by the object, not the transform pointer, so Float tweens owned by the same
    // object are killed as well.
    const SlotId object = t.gameObject().slot();
    int killed = 0;
    for (uint32_t i = 1; i < tweens_.size(); ++i) {
        const TweenData& d = tweens_[i];
        if (d.live && d.target == object) {
            Release(i);
            ++killed;
        }
    }
    return killed;
}

void Tweens::Kill(TweenId id) {
    if (Find(id)) Release(id.index);
}

bool Tweens::IsActive(TweenId id) const {
    return Find(id) != nullptr;
}

void Tweens::SetEase(TweenId id, Ease e) {
    if (TweenData* t = Find(id)) t->ease = e;
}

void Tweens::SetDelay(TweenId id, float s) {
    TweenData* t = Find(id);
    if (!t || t->started) return;
    t->begin = extras_[id.index].created + std::max(0.0f, s);
    if (t->kind == kMoveAxes)
        for (const uint32_t held : extras_[id.index].held)
            if (tweens_[held].live && tweens_[held].kind == kAxisHeld)
                tweens_[held].begin = t->begin;
}

void Tweens::SetOnComplete(TweenId id, std::function<void()> f) {
    if (Find(id)) extras_[id.index].onComplete = std::move(f);
}

// ---------------------------------------------------------------- stepping

bool Tweens::TargetGone(const TweenData& tween) const {
    // A tween without a target is never gone; it lives until it completes or is killed.
    return tween.target && !world_.ObjectLive(tween.target);
}

void Tweens::Begin(uint32_t index) {
    TweenData& tween = tweens_[index];
    tween.started = true;
    if (tween.kind == kFloat) return;
    Transform& tr = *tween.transform;
    switch (tween.kind) {
        case kMoveX:
        case kMoveY:
        case kMoveZ:
        case kMove:
            tween.from = tr.position();
            break;
        case kLocalMove:
        case kShakePosition:
            tween.from = tr.localPosition();
            break;
        case kRotate: {
            // Per axis the shortest way; `to` becomes from + delta.
            tween.from = tr.eulerAngles();
            for (int a = 0; a < 3; ++a)
                tween.to[a] = tween.from[a] + DeltaAngle(tween.from[a], tween.to[a]);
            break;
        }
        case kShakeRotation:
            extras_[index].fromRotation = tr.localRotation();
            break;
        default:  // kMoveAxes reads its start axis by axis as it first moves
            break;
    }
}

// Each of the three axis tweens read the world position the one before had
// set, through the parents and back, and set it again: the same arithmetic
// here, so the rounding is the same, with one write to the transform.
void Tweens::ApplyAxes(uint32_t index, float eased, bool first) {
    TweenData& tween = tweens_[index];
    Transform& tr = *tween.transform;
    const Transform* parent = tr.parent();
    Vec3 world = tr.position();
    Vec3 local = world;
    // Under a top-level parent that neither turns nor scales (the walkers'
    // group), the way through it and back is a sum and a difference.
    const bool offsetOnly = parent && !parent->parent() && parent->localScale() == Vec3(1) &&
                            parent->localRotation() == Quat(1, 0, 0, 0);
    const Vec3 offset = offsetOnly ? parent->localPosition() : Vec3(0);
    bool after = false;
    for (const uint8_t axis : extras_[index].axisOrder) {
        if (after && parent) world = offsetOnly ? local + offset : parent->TransformPoint(local);
        after = true;
        float& at = glm::value_ptr(world)[axis];
        if (first) glm::value_ptr(tween.from)[axis] = at;
        at = Lerp(glm::value_ptr(tween.from)[axis], glm::value_ptr(tween.to)[axis], eased);
        if (!parent)
            local = world;
        else
            local = offsetOnly ? world - offset : parent->InverseTransformPoint(world);
    }
    tr.SetLocalPosition(local);
}

void Tweens::Apply(uint32_t index, float progress) {
    TweenData& tween = tweens_[index];
    // Exactly 1 at the end, whatever the curve.
    const float e = progress >= 1 ? 1.0f : ApplyEase(tween.ease, progress);
    if (tween.kind == kFloat) return;  // the setter is called by Update
    Transform& tr = *tween.transform;
    // Treats the buffer as equal straight segments. With 4 offsets and an eased progress of 0.6
    // the position is 2.4: segment 2, 0.4 of the way from shake[1] to shake[2]. Segment 0 starts
    // from zero.
    auto shakeOffset = [&] {
        if (progress >= 1) return Vec3(0);
        const std::vector<Vec3>& shake = extras_[index].shake;
        const float segment = e * float(shake.size());
        const auto k = size_t(segment);
        const Vec3 a = k == 0 ? Vec3(0) : shake[k - 1];
        return a + (shake[std::min(k, shake.size() - 1)] - a) * (segment - float(k));
    };
    switch (tween.kind) {
        case kMoveX:
        case kMoveY:
        case kMoveZ: {
            const int axis = tween.kind - kMoveX;
            // The current position is read back so that only one axis is replaced and other movers
            // keep theirs.
            Vec3 p = tr.position();
            p[axis] = Lerp(tween.from[axis], tween.to[axis], e);
            tr.SetPosition(p);
            break;
        }
        case kMove:
            // The last step writes the target itself, since the interpolation could miss it by a
            // rounding error.
            tr.SetPosition(progress >= 1 ? tween.to : glm::mix(tween.from, tween.to, e));
            break;
        case kLocalMove:
            tr.SetLocalPosition(progress >= 1 ? tween.to : glm::mix(tween.from, tween.to, e));
            break;
        case kRotate:
            tr.SetEulerAngles(glm::mix(tween.from, tween.to, e));
            break;
        case kShakePosition: {
            Vec3 p = tween.from + shakeOffset();
            // Rounds the resulting local position, not the offset. The last step is left unrounded
            // so that the object returns to its true start even if that was not on whole units.
            if (tween.snapping && progress < 1) p = glm::round(p);
            tr.SetLocalPosition(p);
            break;
        }
        case kShakeRotation:
            // Multiplying on the right applies the shake about the object's own axes, on top of
            // the rotation it started with.
            tr.SetLocalRotation(extras_[index].fromRotation * QuatFromEuler(shakeOffset()));
            break;
    }
}

void Tweens::Update() {
    const double now = world_.time().time;
    // Callbacks may create or kill tweens: index, never hold a reference
    // across a call. A tween created during the pass has not aged yet, so
    // it waits for the next frame.
    for (uint32_t i = 1; i < tweens_.size(); ++i) {
        if (!tweens_[i].live) continue;
        // Since the last sweep with nothing gone, every target is live.
        const bool maybeGone = world_.goneCount() != sweptAt_ || sweepDue_;
        if (maybeGone && TargetGone(tweens_[i])) {
            Release(i);
            continue;
        }
        const double begin = tweens_[i].begin;
        if (now <= begin) continue;
        // A held slot only ends, in the step its move ends: short of that
        // by more than the float below can round away, it waits.
        if (tweens_[i].kind == kAxisHeld && now - begin < double(tweens_[i].duration) * (1 - 1e-6))
            continue;
        const bool first = !tweens_[i].started;
        if (first) Begin(i);
        TweenData& t = tweens_[i];
        const float progress =
            t.duration > 0 ? float(std::min(1.0, (now - begin) / double(t.duration))) : 1.0f;
        if (t.kind == kMoveAxes)
            ApplyAxes(i, progress >= 1 ? 1.0f : ApplyEase(t.ease, progress), first);
        else if (t.kind != kAxisHeld)
            Apply(i, progress);
        if (t.kind == kFloat && extras_[i].setter) {
            const uint32_t generation = t.generation;
            const float value =
                progress >= 1 ? t.to.x : Lerp(t.from.x, t.to.x, ApplyEase(t.ease, progress));
            auto setter = extras_[i].setter;  // the setter may kill its own tween
            setter(value);
            if (!tweens_[i].live || tweens_[i].generation != generation) continue;
        }
        if (progress >= 1) {
            std::function<void()> done = std::move(extras_[i].onComplete);
            Release(i);
            if (done) done();
        }
    }
}

void Tweens::EndOfFrame() {
    // Destructions have just run; let go of their tweens so the live count
    // is true between frames. Only an object gone since the last sweep can
    // have left any.
    if (world_.goneCount() == sweptAt_ && !sweepDue_) return;
    // Recorded before the loop, so an object that goes while captured callbacks are being freed
    // raises the count and brings another sweep.
    sweptAt_ = world_.goneCount();
    sweepDue_ = false;
    for (uint32_t i = 1; i < tweens_.size(); ++i)
        if (tweens_[i].live && TargetGone(tweens_[i])) Release(i);
}

}  // namespace siren

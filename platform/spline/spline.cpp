// Catmull-Rom comes from glm's experimental spline extension.
#define GLM_ENABLE_EXPERIMENTAL
#include "platform/spline/spline.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/spline.hpp>

#include "platform/core/log.h"

namespace siren {

namespace {

// Arc length comes from a polyline through the curve: enough samples per
// segment that the sum of chords stays within a fraction of a percent.
constexpr int kMinSamples = 8, kMaxSamples = 256;
// Takes one sample per 0.25 units of chord, held between 8 and 256: 10 units give 40, 1 unit gives
// 8, 64 or more give 256. NaN fails both comparisons and gets 8.
int SamplesFor(float chord) {
    // Clamped before the conversion: a far or NaN chord has no int.
    const float n = std::ceil(chord / 0.25f);
    return n >= float(kMaxSamples) ? kMaxSamples : n >= float(kMinSamples) ? int(n) : kMinSamples;
}

}  // namespace

// The pointer parameter is never read; its type only selects this overload for PathLoop.
const EnumTable& SirenEnumTable(PathLoop*) {
    static const EnumTable t{{"None", int(PathLoop::None)},
                             {"Loop", int(PathLoop::Loop)},
                             {"PingPong", int(PathLoop::PingPong)}};
    return t;
}

void WayPointEvent::Describe(Fields<WayPointEvent>& f) {
    f.field("target", &WayPointEvent::target)
        .field("op", &WayPointEvent::op)
        .field("argument", &WayPointEvent::argument);
}

void WayPointEvents::Describe(Fields<WayPointEvents>& f) {
    f.field("wayPoint", &WayPointEvents::wayPoint).field("calls", &WayPointEvents::calls);
}

// ---------------------------------------------------------------- paths

std::vector<Vec3> SplinePath::WayPoints() const {
    std::vector<Vec3> out;
    WayPoints(out);
    return out;
}

void SplinePath::WayPoints(std::vector<Vec3>& out) const {
    // Clearing keeps the vector's capacity, so a buffer reserved in advance is filled without
    // allocating.
    out.clear();
    if (points.empty()) {
        const Transform& t = transform();
        for (int i = 0; i < t.childCount(); ++i) out.push_back(t.GetChild(i).position());
        return;
    }
    // A missing object is skipped, not replaced, so later way points move down one: with A,
    // missing, C, the mover knows C as way point 1.
    for (size_t i = 0; i < points.size(); ++i) {
        if (GameObject* p = points[i].get())
            out.push_back(p->transform().position());
        else
            Log::Error("SplinePath \"" + pathName + "\": way point " + std::to_string(i) +
                       " refers to no object; it is left out.");
    }
}

// Counts entries in points even when their object is missing, so it can exceed what WayPoints
// returns. That suits its use as an upper bound for reserving.
size_t SplinePath::wayPointCount() const {
    return points.empty() ? size_t(transform().childCount()) : points.size();
}

void SplinePath::Prepare() {
    world().Service<SplinePaths>().NoteWayPoints(wayPointCount());
}

void SplinePath::Awake() {
    // Keeps the name used for registering, so OnDestroy removes the right entry even if pathName
    // has changed since.
    registered_ = pathName;
    world().Service<SplinePaths>().Register(registered_, this);
}

void SplinePath::OnDestroy() {
    // Uses FindService because the table may not exist at this point; then there is no entry to
    // remove.
    if (SplinePaths* paths = world().FindService<SplinePaths>())
        paths->Unregister(registered_, this);
}

void SplinePaths::Register(const std::string& name, SplinePath* path) {
    if (name.empty()) {
        Log::Error("A SplinePath on \"" + path->name() +
                   "\" has no pathName, so no mover can find it; set pathName.");
        return;
    }
    // Creates an empty slot for a new name. Registering the same path again is quiet, since the
    // warning needs a different, living one.
    Ref<SplinePath>& slot = paths_[name];
    if (SplinePath* old = slot.get(); old && old != path)
        Log::Warning("Two paths are named \"" + name + "\" (on \"" + old->name() + "\" and \"" +
                     path->name() + "\"); movers now take the one on \"" + path->name() + "\".");
    slot = path;
}

void SplinePaths::Unregister(const std::string& name, SplinePath* path) {
    auto it = paths_.find(name);
    // Also erases an entry whose path is already gone, but leaves a newer path that took over the
    // name.
    if (it != paths_.end() && (!it->second || it->second.get() == path)) paths_.erase(it);
}

SplinePath* SplinePaths::Find(const std::string& name) const {
    auto it = paths_.find(name);
    return it == paths_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- mover

bool SplineMover::BuildCurve() {
    // Emptied first, so a failed build leaves no curve behind; Place and Update both test for
    // that. Straight way points at x = 0, 3 and 7 give lengths_ 0, 3, 7 and the same values in
    // wayPointAt_.
    samples_.clear();
    lengths_.clear();
    wayPointAt_.clear();
    SplinePath* path = world().Service<SplinePaths>().Find(pathName);
    if (!path) {
        Log::Error("SplineMover on \"" + name() + "\": no path named \"" + pathName +
                   "\" in the path table; check the name and that the path is in the scene.");
        return false;
    }
    path->WayPoints(points_);
    const std::vector<Vec3>& pts = points_;
    if (pts.size() < 2) {
        Log::Error("SplineMover on \"" + name() + "\": path \"" + pathName +
                   "\" needs at least two way points to move along.");
        return false;
    }
    // The only place that appends samples, which keeps samples_ and lengths_ equally long;
    // lengths_ never decreases, as the binary search in Place needs.
    auto add = [this](Vec3 p) {
        lengths_.push_back(samples_.empty() ? 0
                                            : lengths_.back() + glm::distance(samples_.back(), p));
        samples_.push_back(p);
    };
    // The lead-in makes the mover's own position sample 0, so way point 0 then lies at the
    // lead-in's length instead of at 0.
    if (moveToPath) add(transform().position());
    add(pts[0]);
    wayPointAt_.push_back(lengths_.back());
    const size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (path->curved) {
            // The ends repeat their way point, so the curve starts and ends on them.
            const Vec3& p0 = pts[i == 0 ? 0 : i - 1];
            const Vec3& p1 = pts[i];
            const Vec3& p2 = pts[i + 1];
            const Vec3& p3 = pts[std::min(i + 2, n - 1)];
            const int steps = SamplesFor(glm::distance(p1, p2));
            // Only inner samples are computed. The way point ending the segment is added as it
            // stands below, so it is exact and not doubled.
            for (int s = 1; s < steps; ++s)
                add(glm::catmullRom(p0, p1, p2, p3, float(s) / float(steps)));
        }
        add(pts[i + 1]);
        wayPointAt_.push_back(lengths_.back());
    }
    return true;
}

void SplineMover::Place() {
    if (samples_.empty()) return;
    // Finds the last sample at or before distance_. With lengths_ 0, 3, 7 and distance_ 5, k is 1,
    // the span is 4 and t is 0.5.
    auto after = std::upper_bound(lengths_.begin(), lengths_.end(), distance_);
    size_t k = after == lengths_.begin() ? 0 : size_t(after - lengths_.begin()) - 1;
    // At the very end the search gives the last sample, which has no successor; stepping back one
    // keeps k + 1 in range. A built curve has at least two samples.
    k = std::min(k, samples_.size() - 2);
    const float span = lengths_[k + 1] - lengths_[k];
    // Two samples on the same spot have no span to divide by, so the later one is taken.
    const float t = span > 0 ? std::clamp((distance_ - lengths_[k]) / span, 0.0f, 1.0f) : 1.0f;
    const Vec3 p = glm::mix(samples_[k], samples_[k + 1], t);
    transform().SetPosition(p);
    // direction_ turns the mover round on a ping-pong's way back. Without a span there is no
    // direction to face, so the rotation stays.
    if (orientToPath && span > 0)
        transform().LookAt(p + (samples_[k + 1] - samples_[k]) * float(direction_));
}

// True once a StartMove or Stop has raised run_ since the caller noted it, or the mover was
// switched off or destroyed. A pause does not count; Update tests that through moving().
bool SplineMover::Interrupted(uint32_t run) const {
    return run != run_ || !isActiveAndEnabled() || gameObject().destroyed();
}

void SplineMover::ArriveAt(int wayPoint) {
    const int count = int(wayPointAt_.size());
    wayPoint_ = wayPoint;
    const int ahead = wayPoint + direction_;
    const bool atEnd = ahead < 0 || ahead >= count;
    // Set before the calls, so a mover switched off by one of them later heads for the next way
    // point and does not fire this one again.
    if (!atEnd) next_ = ahead;

    const uint32_t run = run_;
    // Indexes with the size read afresh each time, because a call may change these lists and would
    // invalidate iterators.
    for (size_t e = 0; e < events.size(); ++e) {
        if (events[e].wayPoint != wayPoint) continue;
        for (size_t c = 0; c < events[e].calls.size(); ++c) {
            calling_ = events[e].calls[c];  // a copy: a call may edit the list
            const WayPointEvent& call = calling_;
            GameObject* target = call.target.get();
            if (!target) {
                Log::Error("SplineMover on \"" + name() + "\": the event \"" + call.op +
                           "\" of way point " + std::to_string(wayPoint) +
                           " has no target object; set it in the scene.");
                continue;
            }
            bool received = false;
            // Every component on the target is tried, even after one has accepted, so several can
            // answer the same operation.
            for (size_t i = 0; i < target->components().size(); ++i)
                received |= world().Call(*target->components()[i], call.op, call.argument,
                                         CallVia::WayPoint);
            if (!received)
                Log::Error("SplineMover on \"" + name() + "\": no component on \"" +
                           target->name() + "\" has the operation \"" + call.op +
                           "\" that way point " + std::to_string(wayPoint) + " calls.");
            // A call may stop or restart this mover, or switch it off.
            if (Interrupted(run)) return;
        }
    }
    if (!atEnd) return;
    // Decided after the calls, so a loopType changed by one of them already applies here.
    switch (loopType) {
        case PathLoop::None:
            moving_ = false;
            break;
        case PathLoop::Loop:
            // Jumps to way point 0, not to distance 0, so a lead-in is travelled once only. With
            // next_ at 0 the gap is zero, and way point 0 fires in the same frame if the mover is
            // still running.
            distance_ = wayPointAt_.front();
            next_ = 0;
            break;
        case PathLoop::PingPong:
            // The turn comes first, so next_ is counted in the new direction: at way point 2 of 3,
            // direction_ becomes -1 and next_ 1.
            direction_ = -direction_;
            next_ = std::clamp(wayPoint + direction_, 0, count - 1);
            break;
    }
}

void SplineMover::Update() {
    if (!moving() || wayPointAt_.empty()) return;
    const float dt = world().time().deltaTime;
    if (dt <= 0) return;
    const uint32_t run = run_;
    float budget = speed * dt;  // units still to travel this frame
    // Each arrival may change the speed or stop the mover, so the rest of
    // the frame is re-measured after it. A zero-length loop would spin: cap.
    const int guard = int(wayPointAt_.size()) * 8 + 8;
    for (int i = 0; i < guard; ++i) {
        const float target = wayPointAt_[size_t(next_)];
        const float gap = std::abs(target - distance_);
        if (gap > budget) {
            distance_ += float(direction_) * budget;
            break;
        }
        distance_ = target;
        // The rest is kept as time, since a call may change the speed. With budget 2, gap 0.5 and
        // speed 4, 0.375 seconds remain; at a new speed of 2 that is 0.75 units.
        const float secondsLeft = (budget - gap) / speed;
        Place();  // the way point's calls see the mover on it
        ArriveAt(next_);
        // After a restart the curve and next_ belong to a new run, which must not spend this
        // frame's leftover.
        if (Interrupted(run) || !moving()) return;
        budget = secondsLeft * speed;
    }
    Place();
}

void SplineMover::SetPath(const std::string& name) {
    pathName = name;
    // Tests moving_, not moving(), so a paused mover also restarts, and StartMove ends its pause.
    // An idle one only keeps the name for later.
    if (moving_) StartMove();
}

void SplineMover::StartMove() {
    // Raised before anything can fail, so an arrival still making its calls stops even when the
    // new curve cannot be built.
    ++run_;
    moving_ = false;
    if (!BuildCurve()) return;
    distance_ = 0;
    direction_ = 1;
    // Way point 0 is still ahead, so its events fire when the first Update reaches it, even from
    // distance 0.
    next_ = 0;
    wayPoint_ = -1;
    moving_ = true;
    paused_ = false;
    if (!moveToPath) Place();
}

void SplineMover::Stop() {
    moving_ = false;
    ++run_;
}

void SplineMover::ChangeSpeed(float unitsPerSecond) {
    // Negative speeds and NaN both become 0; only direction_ decides which way the mover travels.
    speed = std::max(0.0f, unitsPerSecond);
}

// The most samples a curve through that many way points takes, so that a
// start mid-mission fills kept buffers.
void SplineMover::ReserveCurve(size_t wayPoints) {
    // Each segment adds at most 255 inner samples and its end point; the 2 covers the first way
    // point and the lead-in. Three way points reserve 2 + 2 * 256 = 514. The test for zero keeps
    // the unsigned subtraction from wrapping.
    const size_t samples = 2 + (wayPoints > 0 ? wayPoints - 1 : 0) * size_t(kMaxSamples);
    samples_.reserve(samples);
    lengths_.reserve(samples);
    wayPointAt_.reserve(wayPoints);
    points_.reserve(wayPoints);
}

void SplineMover::Prepare() {
    SplinePaths& paths = world().Service<SplinePaths>();
    size_t most = paths.mostWayPoints();
    // Asks its own path directly as well, as that may hold more way points than it last reported.
    if (const SplinePath* own = paths.Find(pathName)) most = std::max(most, own->wayPointCount());
    ReserveCurve(most);
    size_t longestOp = 0;
    for (const WayPointEvents& e : events)
        for (const WayPointEvent& call : e.calls) longestOp = std::max(longestOp, call.op.size());
    // Lets ArriveAt copy a call's operation name without growing the string.
    calling_.op.reserve(longestOp);
}

void SplineMover::Start() {
    // Waits for Start because paths enter the table in their Awake.
    if (onStart) StartMove();
}

// ---------------------------------------------------------------- registration

SIREN_COMPONENT(SplinePath) {
    c.field("pathName", &SplinePath::pathName)
        .field("points", &SplinePath::points)
        .field("curved", &SplinePath::curved);
}

SIREN_COMPONENT(SplineMover) {
    c.field("pathName", &SplineMover::pathName)
        .field("speed", &SplineMover::speed)
        .field("onStart", &SplineMover::onStart)
        .field("moveToPath", &SplineMover::moveToPath)
        .field("orientToPath", &SplineMover::orientToPath)
        .field("loopType", &SplineMover::loopType)
        .field("events", &SplineMover::events);
    // Way point events may call these on their own mover, which is why ArriveAt checks for an
    // interruption after each call.
    c.op("StartMove", &SplineMover::StartMove)
        .op("Stop", &SplineMover::Stop)
        .op("Pause", &SplineMover::Pause)
        .op("Resume", &SplineMover::Resume)
        .op("ChangeSpeed", &SplineMover::ChangeSpeed)
        .op("SetPath", &SplineMover::SetPath);
}

}  // namespace siren

#include "app/bot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "mission/arrow_head.h"
#include "mission/game_manager.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics_components.h"
#include "platform/ui/ui.h"
#include "vehicle/vehicle_controller.h"

namespace siren::app {

namespace {

Vec2 Flat(Vec3 v) {
    return {v.x, v.z};
}

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

GameManager* Manager(World& world) {
    GameObject* o = world.Find("Game Manager");
    return o ? o->GetComponent<GameManager>() : nullptr;
}

bool Active(const ObjectRef& ref) {
    GameObject* o = ref.get();
    return o && o->activeInHierarchy();
}

}  // namespace

std::optional<BotMode> ParseBotMode(const std::string& name) {
    if (name == "win") return BotMode::Win;
    if (name == "hit-citizen") return BotMode::HitCitizen;
    if (name == "crash") return BotMode::Crash;
    if (name == "water") return BotMode::Water;
    if (name == "idle") return BotMode::Idle;
    if (name == "pause") return BotMode::Pause;
    return std::nullopt;
}

// ---------------------------------------------------------------- driving

Bot::Bot(World& world, BotMode mode, RoadGraph roads)
    : world_(world),
      mode_(mode),
      roads_(std::move(roads)),
      debug_(std::getenv("SIREN_BOT_DEBUG") != nullptr) {
    if (debug_) debugEvery_ = std::max(0.0, std::atof(std::getenv("SIREN_BOT_DEBUG")));
    if (debugEvery_ <= 0) debugEvery_ = 1;
}

void Bot::Apply(const Drive& d) {
    Input& in = world_.input();
    in.throttle = d.throttle;
    in.steer = d.steer;
    in.brake = d.brake;
    in.handbrake = false;
}

GameObject* Bot::ChooseTarget(GameObject* arrowTarget, GameObject& car) {
    const Vec3 p = car.transform().position();
    auto nearestTagged = [&](const char* tag) -> GameObject* {
        GameObject* best = nullptr;
        float bestDist = std::numeric_limits<float>::max();
        for (GameObject* o : world_.FindGameObjectsWithTag(tag)) {
            if (std::find(givenUp_.begin(), givenUp_.end(), ObjectRef(o)) != givenUp_.end())
                continue;
            const float d = glm::length(Flat(o->transform().position() - p));
            if (d < bestDist) {
                bestDist = d;
                best = o;
            }
        }
        return best;
    };
    switch (mode_) {
        case BotMode::HitCitizen:
            return nearestTagged("Citizens");
        case BotMode::Crash:
            return nearestTagged("EnvObjs");
        default:
            return arrowTarget;
    }
}

// The pause run: pause a few seconds into the first drive, resume two
// seconds of real time later, then play on. True while it holds the car.
bool Bot::PauseStep(bool driving) {
    if (mode_ != BotMode::Pause) return false;
    const double real = world_.time().unscaledTime;
    if (pauseStage_ == 2) {
        // Paused: the drive controls are hidden until Resume is pressed.
        if (real >= pauseAt_) {
            PressButton(world_, "Resume");
            pauseStage_ = 3;
        }
        return true;
    }
    if (!driving) return false;
    if (pauseStage_ == 0) {
        pauseStage_ = 1;
        pauseAt_ = real + 3;
    } else if (pauseStage_ == 1 && real >= pauseAt_) {
        PressButton(world_, "Pause Button");
        pauseStage_ = 2;
        pauseAt_ = real + 2;
        return true;
    }
    return false;
}

// Leave the road at the node nearest the car's side of the river, but never
// on the bridge, and drive straight in.
Vec2 Bot::WaterGoal(Vec2 here) const {
    Vec2 best{0};
    float bestDist = std::numeric_limits<float>::max();
    for (Vec2 n : roads_.nodes) {
        // Only the row of crossings nearest the bank has open ground up to the water.
        if (n.y > roads_.riverNear || n.y < roads_.riverNear - 80 ||
            std::abs(n.x - roads_.bridgeX) < 1)
            continue;
        const float dd = glm::length(n - here);
        if (dd < bestDist) {
            bestDist = dd;
            best = n;
        }
    }
    return {best.x, (roads_.riverNear + roads_.riverFar) / 2};
}

// A new plan for a new target, or when a moving one has gone elsewhere.
void Bot::Plan(GameObject* target, Vec2 goal, Vec2 here) {
    if (target == target_.get() && !(glm::length(goal - goal_) > 3) && !route_.empty()) return;
    target_ = target;
    goal_ = goal;
    if (mode_ == BotMode::Water) {
        // Along the roads to the crossing, then straight over the bank.
        const Vec2 crossing{goal.x, goal.y - (roads_.riverFar - roads_.riverNear) / 2 - 70};
        route_ = roads_.Route(here, crossing);
        route_.push_back(goal);
    } else {
        route_ = roads_.Route(here, goal);
    }
    next_ = 0;
    // The car stands on the road already: its own road point is no goal.
    while (next_ + 1 < route_.size() && glm::length(route_[next_] - here) < 12) ++next_;
}

void Bot::Update() {
    GameManager* gm = Manager(world_);
    if (!gm || mode_ == BotMode::Idle) return Apply({});
    const bool driving = Active(gm->arrowHead) && Active(gm->gamePlayUi);
    if (mode_ == BotMode::Pause && pauseStage_ == 2) {
        PauseStep(driving);
        return Apply({});
    }
    if (!driving) return Apply({0, 0, true});
    GameObject* car = gm->playerNum >= 0 && size_t(gm->playerNum) < gm->Player.size()
                          ? gm->Player[size_t(gm->playerNum)].get()
                          : nullptr;
    if (!car) return Apply({});
    if (PauseStep(driving)) return Apply({});

    auto* arrow = gm->arrowHead.get()->GetComponent<ArrowHead>();
    GameObject* target = ChooseTarget(arrow ? arrow->target.get() : nullptr, *car);
    const Vec2 here = Flat(car->transform().position());
    Vec2 goal = target ? Flat(target->transform().position()) : here;
    bool ram = mode_ == BotMode::HitCitizen || mode_ == BotMode::Crash ||
               (target && target->CompareTag("Actor"));
    if (mode_ == BotMode::Water) {
        goal = WaterGoal(here);
        ram = true;
    }
    Plan(target, goal, here);
    Drive d;
    Follow(*car, goal, ram, d);
    if (debug_) DebugLine(*gm, *car, goal, d);
    if (mode_ == BotMode::Crash) WatchCrashTarget(*gm, target);
    WatchHealth(*gm, *car);
    Apply(d);
}

void Bot::DebugLine(const GameManager& gm, GameObject& car, Vec2 goal, const Drive& d) {
    const double now = world_.time().time;
    if (now < debugAt_) return;
    debugAt_ = now + debugEvery_;
    const Vec3 at = car.transform().position();
    std::fprintf(stderr,
                 "bot t=%.1f task=%d car=(%.1f,%.1f,%.1f) goal=(%.1f,%.1f) next=%zu/%zu "
                 "in=(%.2f,%.2f,%d) fwd=(%.2f,%.2f) traffic front %.1f behind %.1f\n",
                 now, int(gm.task), at.x, at.y, at.z, goal.x, goal.y, next_, route_.size(),
                 d.throttle, d.steer, int(d.brake), car.transform().forward().x,
                 car.transform().forward().z, trafficFront_, trafficBehind_);
    const TrafficManager* traffic = traffic_.get();
    if (!traffic) return;
    const TrafficCar* near = nullptr;
    for (const Ref<TrafficCar>& ref : traffic->cars())
        if (const TrafficCar* c = ref.get();
            c && (!near ||
                  glm::length(c->position() - Flat(at)) < glm::length(near->position() - Flat(at))))
            near = c;
    if (near)
        std::fprintf(stderr, "bot   nearest traffic (%.1f,%.1f) heading (%.2f,%.2f) speed %.1f\n",
                     near->position().x, near->position().y, near->heading().x, near->heading().y,
                     near->speed());
}

// A crash target no hit has come from for a while (inside the turning
// circle beside the kerb, say) is left for the next nearest.
void Bot::WatchCrashTarget(const GameManager& gm, GameObject* target) {
    const double now = world_.time().time;
    GameObject* bar = gm.healthBar.get();
    const Image* image = bar ? bar->GetComponent<Image>() : nullptr;
    const float health = image ? image->fillAmount() : 1;
    if (target != chased_.get() || health < healthSeen_) {
        chased_ = target;
        chasedSince_ = now;
    } else if (target && now - chasedSince_ > kGiveUpAfter) {
        givenUp_.push_back(target);
        chased_ = nullptr;
    }
}

// A hit shows on the health bar, as a player would see it. In the crash run:
// back off and go again. Otherwise, when a car of the traffic hit: back off
// with the nose turned away from it, then pass it wider.
void Bot::WatchHealth(const GameManager& gm, GameObject& car) {
    const double now = world_.time().time;
    GameObject* bar = gm.healthBar.get();
    const Image* image = bar ? bar->GetComponent<Image>() : nullptr;
    const float health = image ? image->fillAmount() : 1;
    if (health < healthSeen_ && mode_ == BotMode::Crash) {
        reverseUntil_ = now + 0.7;
        reverseSteer_ = 0;
    } else if (health < healthSeen_ && traffic_) {
        const Vec2 at = Flat(car.transform().position());
        Vec2 fwd = Flat(car.transform().forward());
        fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : Vec2{0, 1};
        for (const Ref<TrafficCar>& ref : traffic_.get()->cars()) {
            const TrafficCar* other = ref.get();
            if (!other || glm::length(other->position() - at) > 7) continue;
            const float side = glm::dot(other->position() - at, Vec2{fwd.y, -fwd.x});
            // One hit from behind is driven away from, not backed into.
            if (glm::dot(other->position() - at, fwd) > 0) {
                reverseUntil_ = now + 1.2;
                reverseSteer_ = side > 0 ? 1.0f : -1.0f;
            }
            wideUntil_ = now + 4;
            break;
        }
    }
    healthSeen_ = health;
}

void Bot::Follow(GameObject& car, Vec2 goal, bool ram, Drive& out) {
    const Vec2 p = Flat(car.transform().position());
    Vec2 fwd = Flat(car.transform().forward());
    if (glm::length(fwd) < 1e-3f) fwd = {0, 1};
    fwd = glm::normalize(fwd);
    auto* controller = car.GetComponent<VehicleController>();
    if (const auto* box = car.GetComponent<BoxCollider>())
        half_ = Vec2{box->size.x, box->size.z} / 2.0f;
    const float speed = controller ? controller->speedKmh() / 3.6f : 0;

    // Way points passed are dropped; a point counts as passed within 5 m.
    // A point close beside or behind the car is passed too: chasing it
    // would only make the car circle round it.
    auto passed = [&](Vec2 q) {
        const Vec2 to = q - p;
        const float dd = glm::length(to);
        return dd < 5 || (dd < 14 && glm::dot(to, fwd) < 0);
    };
    while (next_ + 1 < route_.size() && passed(route_[next_])) ++next_;
    if (route_.empty()) route_ = {goal};
    const Vec2 aim = route_[std::min(next_, route_.size() - 1)];

    const Vec2 toAim = aim - p;
    const float distAim = glm::length(toAim);
    const Vec2 dir = distAim > 1e-3f ? toAim / distAim : fwd;
    const Vec2 steerDir = SteerDirection(p, aim, dir, speed);
    const float angle =
        std::atan2(Cross(steerDir, fwd), glm::dot(steerDir, fwd));  // + = to the right
    float want = WantedSpeed(aim, dir, distAim, angle, ram);
    float steerAngle = angle;
    if (mode_ != BotMode::Crash) {
        const Vec2 from = next_ > 0 && next_ < route_.size() ? route_[next_ - 1] : p;
        AvoidTraffic(p, fwd, speed, from, aim, steerAngle, want);
    }
    if (BackOff(steerAngle, want, speed, out)) return;
    NoteStuck(angle, want, speed);

    // Facing away: back up with the wheel turned the other way.
    if (std::abs(angle) > 1.9f && distAim > 8) {
        out.throttle = -0.7f;
        out.steer = angle > 0 ? -1.0f : 1.0f;
        return;
    }
    out.steer = std::clamp(steerAngle * 2.0f, -1.0f, 1.0f);
    if (want < 0.3f) {  // wait: no creeping into what stands in the way
        out.throttle = 0;
        out.brake = speed > 0.1f;
    } else if (speed < want) {
        out.throttle = std::clamp((want - speed) * 0.5f + 0.3f, 0.0f, 1.0f);
    } else if (speed > want + 1.5f) {
        out.throttle = 0;
        out.brake = true;
    } else {
        out.throttle = 0.15f;
    }
}

// Steer for a point on the road a little ahead, not for the far way point: a
// car pushed off the middle (by the traffic, say) comes back to it instead of
// running beside it to the next crossing.
Vec2 Bot::SteerDirection(Vec2 p, Vec2 aim, Vec2 dir, float speed) const {
    if (next_ == 0 || next_ >= route_.size()) return dir;
    const Vec2 from = route_[next_ - 1];
    const Vec2 seg = aim - from;
    const float segLen = glm::length(seg);
    if (!(segLen > 1e-3f)) return dir;
    const Vec2 u = seg / segLen;
    const float along = glm::dot(p - from, u);
    const float off = std::abs(Cross(u, p - from));
    const float ahead = along + std::max(10.0f, speed * 1.2f);
    if (off > 1.0f && off < 20 && ahead < segLen) return glm::normalize(from + u * ahead - p);
    return dir;
}

// Speed for the next corner: slow for the turn at the next way point, and to
// a stop at the goal unless the car is to run into it.
float Bot::WantedSpeed(Vec2 aim, Vec2 dir, float distAim, float angle, bool ram) const {
    float remaining = distAim;
    for (size_t i = next_; i + 1 < route_.size(); ++i)
        remaining += glm::length(route_[i + 1] - route_[i]);
    float want = 16;
    if (next_ + 1 < route_.size()) {
        const Vec2 after = route_[next_ + 1] - aim;
        const float la = glm::length(after);
        if (la > 1e-3f) {
            const float turn = std::acos(std::clamp(glm::dot(dir, after / la), -1.0f, 1.0f));
            if (turn > 0.5f) want = std::min(want, 6.0f + distAim * 0.45f);
        }
    }
    if (!ram) want = std::min(want, 3.0f + remaining * 0.5f);
    if (std::abs(angle) > 0.6f) want = std::min(want, 6.0f);
    return want;
}

// Nose to nose with a traffic car, or waiting for one that waits too: back
// off, the nose swinging to the side it is to be passed on, and try again.
// True while backing (or braking before the one behind), with `out` set.
bool Bot::BackOff(float steerAngle, float want, float speed, Drive& out) {
    const double now = world_.time().time;
    if (want >= 0.3f || trafficFront_ > 3)
        waitingSince_ = -1;
    else if (waitingSince_ < 0)
        waitingSince_ = now;
    const bool waitedLong = waitingSince_ >= 0 && now - waitingSince_ > 2;
    if (now >= reverseUntil_ && (trafficFront_ < 1.2f || waitedLong) && speed < 1.5f &&
        trafficBehind_ > 1.5f) {
        waitingSince_ = -1;
        reverseUntil_ = now + 1.5;
        reverseSteer_ = steerAngle > 0 ? -1.0f : 1.0f;
    }
    if (now >= reverseUntil_) return false;
    if (trafficBehind_ < 0.4f) {  // not into the one behind
        reverseUntil_ = now;
        out.brake = true;
        return true;
    }
    out.throttle = -0.8f;
    out.steer = reverseSteer_;
    return true;
}

// Stuck: wanting to move, hardly moving, for a second and a half. The next
// frames back off.
void Bot::NoteStuck(float angle, float want, float speed) {
    const double now = world_.time().time;
    if (!(speed < 1.0f && want > 1)) {
        slowSince_ = -1;
        return;
    }
    if (slowSince_ < 0) slowSince_ = now;
    if (now - slowSince_ > 1.5 && trafficBehind_ > 1.5f) {
        reverseUntil_ = now + 1.5;
        reverseSteer_ = angle > 0 ? -1.0f : 1.0f;
        slowSince_ = -1;
    }
}

namespace {

// A traffic car as five points, its corners and middle, so that one
// standing at an angle is seen where its nose or tail is.
std::array<Vec2, 5> Outline(const TrafficCar& car) {
    // 1.9 m wide: a metre each side.
    const Vec2 along = car.heading() * (car.length / 2),
               aside = Vec2{car.heading().y, -car.heading().x};
    const Vec2 c = car.position();
    return {c, c + along + aside, c + along - aside, c - along + aside, c - along - aside};
}

}  // namespace

void Bot::AvoidTraffic(Vec2 at, Vec2 fwd, float speed, Vec2 lineFrom, Vec2 lineTo, float& angle,
                       float& want) {
    trafficFront_ = trafficBehind_ = INFINITY;
    const int64_t frame = world_.time().frameCount;
    if (!traffic_ && frame - trafficLookFrame_ >= 60) {
        trafficLookFrame_ = frame;
        traffic_ = Ref<TrafficManager>(world_.FindObjectOfType<TrafficManager>());
    }
    const TrafficManager* traffic = traffic_.get();
    if (!traffic) return;
    const Vec2 right{fwd.y, -fwd.x};
    const float look = 8 + speed * 1.8f;
    const TrafficCar* nearest = nullptr;
    for (const Ref<TrafficCar>& ref : traffic->cars()) {
        const TrafficCar* car = ref.get();
        if (!car || !car->isActiveAndEnabled() || glm::length(car->position() - at) > look + 5)
            continue;
        for (const Vec2 q : Outline(*car)) {
            const Vec2 d = q - at;
            const float ahead = glm::dot(d, fwd), side = glm::dot(d, right);
            // A little wider behind: backing off turns the car too.
            if (std::abs(side) > half_.x + (ahead < 0 ? 1.0f : 0.7f)) continue;
            // One alongside, its corner level with the doors, neither blocks
            // the way on nor the way back.
            if (std::abs(ahead) < half_.y * 0.6f) continue;
            if (ahead > 0 && ahead - half_.y < trafficFront_) {
                trafficFront_ = ahead - half_.y;
                nearest = car;
            }
            if (ahead < 0) trafficBehind_ = std::min(trafficBehind_, -ahead - half_.y);
        }
    }
    if (!nearest || trafficFront_ > look) return;
    // Sideways from the road being driven (+ right): the other car keeps to
    // its lane, so the way past it is on the side of the middle.
    Vec2 line = lineTo - lineFrom;
    line = glm::length(line) > 1e-3f ? glm::normalize(line) : fwd;
    const Vec2 lineRight{line.y, -line.x};
    const float mine = glm::dot(at - lineFrom, lineRight);
    const float margin = world_.time().time < wideUntil_ ? 4.2f : 3.3f;
    const float its = glm::dot(nearest->position() - lineFrom, lineRight);
    const float wanted = std::clamp(its >= 0 ? its - margin : its + margin, -4.5f, 4.5f);
    angle += std::atan2(wanted - mine, std::max(trafficFront_ + half_.y, 4.0f));
    // Its speed, and a crawl while steering past it that ends a metre short.
    const float itsSpeed = std::max(0.0f, glm::dot(nearest->heading(), fwd) * nearest->speed());
    want = std::min(want, itsSpeed + std::clamp((trafficFront_ - 1.2f) * 0.6f, 0.0f, 20.0f));
}

}  // namespace siren::app

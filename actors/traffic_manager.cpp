#include "actors/traffic_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/physics/physics_components.h"
#include "platform/render/render.h"
#include "platform/spline/spline.h"

namespace siren {

SIREN_COMPONENT(TrafficManager) {
    c.field("density", &TrafficManager::density);
    c.field("nodes", &TrafficManager::nodes);
    c.field("edges", &TrafficManager::edges);
    c.field("laneOffset", &TrafficManager::laneOffset);
    c.field("junctionHalf", &TrafficManager::junctionHalf);
    c.field("keepOut", &TrafficManager::keepOut);
    c.field("playerClearance", &TrafficManager::playerClearance);
    c.field("carTemplate", &TrafficManager::carTemplate);
    c.field("colors", &TrafficManager::colors);
}

namespace {

Vec2 Flat(Vec3 v) {
    return {v.x, v.z};
}

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Where `thing` stands seen from a car at `at` heading `dir`: metres ahead
// and metres to the side.
struct Seen {
    float ahead, side;
};
Seen Relative(Vec2 at, Vec2 dir, Vec2 thing) {
    const Vec2 d = thing - at;
    return {glm::dot(d, dir), std::abs(Cross(dir, d))};
}

// A car drives on after the step's look at the city: never this far in a
// step, so a car the grid has where it stood is still found.
constexpr float kCarDrift = 2;
constexpr float kGridCell = 40;

// A traffic car's, as the city gives its collider.
constexpr float kCarHalfWidth = 0.95f;

// A car in the way stands within this of the line ahead.
constexpr float kInTheWay = 2.2f;
// The lane look ahead lists pieces this far past a lane's end; a car that
// looks farther (faster than 20 m/s) searches instead.
constexpr float kSightPastEnd = 8 + 20 * 2.5f;
// Rounding room for the sights: a piece left out is farther than this
// from anywhere a car could be seen, so the lists find every car the
// search would.
constexpr float kSightSlack = 0.5f;
constexpr float kSightStretch = 10;

// The box around everything within `side` of the line from `at` to `look`
// ahead along `dir`, and `slack` more.
std::pair<Vec2, Vec2> Corridor(Vec2 at, Vec2 dir, float look, float side, float slack) {
    const Vec2 end = at + dir * look;
    return {glm::min(at, end) - (side + slack), glm::max(at, end) + (side + slack)};
}

constexpr const char* kSceneTags[] = {"StarUpAnimPos", "RescueAnimPos", "Final_AnimPos"};
constexpr const char* kMarkerTags[] = {"Marker_Target_1", "Marker_Target_2"};

}  // namespace

int TrafficManager::Pick(int count) {
    return count > 1 ? world().RandomRange(0, count) : 0;
}

void TrafficManager::FixedUpdate() {
    // The first step comes after every Start, so the mission has switched
    // its layout on and the scene's camera is the one that will look.
    if (!lanes_) Setup();
    Look();
    if (pending_ > 0) TrySpawn();
}

void TrafficManager::Setup() {
    lanes_.emplace(nodes, edges, laneOffset, junctionHalf);
    if (!nodes.empty()) {
        Vec2 low = nodes.front(), high = nodes.front();
        for (Vec2 n : nodes) {
            low = glm::min(low, n);
            high = glm::max(high, n);
        }
        carGrid_.SetArea(low, high, kGridCell);
        peopleGrid_.SetArea(low, high, kGridCell);
    }
    CloseScenes();
    open_ = lanes_->OpenLanes();
    float total = 0;
    for (auto [a, b] : open_) total += lanes_->Lane(a, b).length;
    pending_ = density > 0 ? int(std::lround(double(density) * total / 1000)) : 0;
    // Room for every figure of the scene, switched on or not, and every car
    // still to come: the look at each step allocates nothing as they come on.
    size_t figures = 0;
    for (GameObject* o : world().AllObjects())
        if (o->CompareTag("Citizens") || o->CompareTag("Actor") || o->CompareTag("Player"))
            ++figures;
    const size_t cars = cars_.size() + size_t(std::max(pending_, 0));
    cars_.reserve(cars);
    carsSeen_.reserve(cars);
    players_.reserve(figures);
    people_.reserve(figures);
    gridPoints_.reserve(std::max(figures, cars));
    peopleGrid_.Reserve(figures);
    carGrid_.Reserve(cars);
    turns_.reserve(nodes.size());
    // Made while the scene loads when it can be (the lanes' closures do not
    // change what a lane can see), else now.
    if (!sightsOf_ || !(*sightsOf_ == roads())) LookAlongLanes(*lanes_);
    firstOn_.assign(size_t(lanes_->pieceCount()), -1);
    nextOn_.reserve(cars);
    onPiece_.reserve(cars);
    nextOn_.assign(cars_.size(), -1);
    onPiece_.assign(cars_.size(), -1);
    for (size_t i = 0; i < cars_.size(); ++i)
        if (const TrafficCar* car = cars_[i].get()) List(int(i), car->piece().id);
    signals_.assign(nodes.size(), {});
    signalsSeen_.assign(nodes.size(), nullptr);
    for (TrafficSignal* s : world().FindObjectsOfType<TrafficSignal>())
        if (s->node >= 0 && size_t(s->node) < signals_.size())
            signals_[size_t(s->node)] = Ref<TrafficSignal>(s);
}

// For each lane, the pieces with any point within kInTheWay of its line,
// from its start to kSightPastEnd past its end. A curve lies within the
// triangle of its three points, so those bound how near and how far
// along it comes.
void TrafficManager::Prepare() {
    if (lanes_ || nodes.empty()) return;
    LookAlongLanes(TrafficLanes(nodes, edges, laneOffset, junctionHalf));
}

void TrafficManager::LookAlongLanes(const TrafficLanes& lanes) {
    const int count = lanes.pieceCount();
    std::vector<LanePiece> pieces;
    pieces.reserve(size_t(count));
    for (int id = 0; id < count; ++id) pieces.push_back(lanes.Piece(id));
    std::vector<Sight> seen;
    sights_.clear();
    stretchSights_.assign(1, 0);
    laneStretches_.assign(1, 0);
    for (int lane = 0; lane < lanes.laneCount(); ++lane) {
        const LanePiece& p = pieces[size_t(lane)];
        const Vec2 dir = p.HeadingAt(0);
        seen.clear();
        for (const LanePiece& q : pieces) {
            float nearest = INFINITY, farthest = -INFINITY, right = -INFINITY, left = INFINITY;
            for (const Vec2 point : {q.from, q.via, q.to}) {
                const Vec2 d = point - p.from;
                const float along = glm::dot(d, dir), aside = Cross(dir, d);
                nearest = std::min(nearest, along);
                farthest = std::max(farthest, along);
                left = std::min(left, aside);
                right = std::max(right, aside);
            }
            const float side = kInTheWay + kSightSlack;
            if (left > side || right < -side || farthest < -kSightSlack ||
                nearest > p.length + kSightPastEnd + kSightSlack)
                continue;
            seen.push_back({q.id, nearest - kSightSlack, farthest + kSightSlack});
        }
        std::sort(seen.begin(), seen.end(),
                  [](const Sight& a, const Sight& b) { return a.nearest < b.nearest; });
        const int stretches = std::max(1, int(std::ceil(p.length / kSightStretch)));
        for (int k = 0; k < stretches; ++k) {
            for (const Sight& sight : seen)
                if (sight.farthest > float(k) * kSightStretch) sights_.push_back(sight);
            stretchSights_.push_back(uint32_t(sights_.size()));
        }
        laneStretches_.push_back(uint32_t(stretchSights_.size() - 1));
    }
    sightsOf_ = roads();
}

void TrafficManager::Add(TrafficCar& car) {
    car.number_ = int(cars_.size());
    cars_.emplace_back(&car);
    carsSeen_.push_back(&car);
    if (!lanes_) return;  // listed with the rest once the lanes are made
    nextOn_.push_back(-1);
    onPiece_.push_back(-1);
    List(car.number_, car.piece().id);
}

void TrafficManager::Moved(const TrafficCar& car, int fromId) {
    if (car.number_ < 0 || size_t(car.number_) >= onPiece_.size()) return;
    Unlist(car.number_, fromId);
    List(car.number_, car.piece().id);
}

void TrafficManager::List(int car, int piece) {
    if (piece < 0 || size_t(piece) >= firstOn_.size()) return;
    nextOn_[size_t(car)] = firstOn_[size_t(piece)];
    firstOn_[size_t(piece)] = car;
    onPiece_[size_t(car)] = piece;
}

void TrafficManager::Unlist(int car, int piece) {
    if (piece < 0 || size_t(piece) >= firstOn_.size() || onPiece_[size_t(car)] != piece) return;
    for (int* at = &firstOn_[size_t(piece)]; *at >= 0; at = &nextOn_[size_t(*at)])
        if (*at == car) {
            *at = nextOn_[size_t(car)];
            break;
        }
    onPiece_[size_t(car)] = -1;
}

// The mission's cut-scene sets stand under its layout, switched off until
// their scene; their figures and cameras mark where traffic must not go,
// and so do its targets and the paths they run along.
void TrafficManager::CloseScenes() {
    auto underActiveLayout = [](const GameObject& o) {
        return o.parent() && o.parent()->activeInHierarchy();
    };
    auto closeTree = [&](auto& self, const GameObject& o) -> void {
        lanes_->CloseNear(Flat(o.transform().position()), keepOut);
        for (const GameObject* child : o.children()) self(self, *child);
    };
    for (GameObject* o : world().AllObjects()) {
        if (!underActiveLayout(*o)) continue;
        for (const char* tag : kSceneTags)
            if (o->CompareTag(tag))
                for (const GameObject* child : o->children()) closeTree(closeTree, *child);
        for (const char* tag : kMarkerTags)
            if (o->CompareTag(tag)) lanes_->CloseNear(Flat(o->transform().position()), keepOut);
        // The chases too: where the targets stand and the ways they run.
        if (o->CompareTag("Actor")) lanes_->CloseNear(Flat(o->transform().position()), keepOut);
        if (o->GetComponent<SplinePath>())
            for (const GameObject* point : o->children()) closeTree(closeTree, *point);
    }
}

void TrafficManager::Look() {
    players_.clear();
    people_.clear();
    // Every frame: visited in place, so the look allocates nothing.
    world().VisitObjectsWithTag("Player", [&](GameObject& o) {
        const Vec2 fwd = Flat(o.transform().forward());
        const auto* box = o.GetComponent<BoxCollider>();
        players_.push_back({Flat(o.transform().position()),
                            glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : Vec2{0, 1},
                            box ? Vec2{box->size.x, box->size.z} / 2.0f : Vec2{1.1f, 2.3f}});
    });
    for (const char* tag : {"Citizens", "Actor"})
        world().VisitObjectsWithTag(tag, [&](GameObject& o) {
            people_.push_back({Flat(o.transform().position()), {0, 0}});
        });
    gridPoints_.clear();
    for (const Thing& p : people_) gridPoints_.push_back(p.position);
    peopleGrid_.Build(gridPoints_);
    gridPoints_.clear();
    carsSeen_.clear();
    seenGone_ = world().goneCount();
    for (size_t i = 0; i < signals_.size(); ++i) signalsSeen_[i] = signals_[i].get();
    for (const Ref<TrafficCar>& c : cars_) {
        TrafficCar* car = c.get();
        carsSeen_.push_back(car);
        gridPoints_.push_back(car ? car->position() : Vec2{0});
    }
    carGrid_.Build(gridPoints_);
}

bool TrafficManager::InView(Vec2 at) const {
    const Camera* camera = Camera::Main(world());
    if (!camera) return false;
    const Transform& t = camera->transform();
    const Vec3 to = Vec3{at.x, 1, at.y} - t.position();
    const float distance = glm::length(to);
    if (distance > camera->farClip + 5) return false;
    if (distance < 10) return true;
    // The widest window the game opens, and a car's length of margin.
    const float halfHeight = glm::radians(camera->fieldOfView) / 2;
    const float halfWidth = std::atan(std::tan(halfHeight) * 2.4f);
    const float margin = std::atan(4 / distance);
    return glm::dot(to / distance, t.forward()) > std::cos(halfWidth + margin);
}

bool TrafficManager::Crowded(Vec2 at) const {
    for (const Thing& p : players_)
        if (glm::length(p.position - at) < playerClearance) return true;
    for (const Ref<TrafficCar>& c : cars_)
        if (const TrafficCar* car = c.get(); car && glm::length(car->position() - at) < 12)
            return true;
    return false;
}

void TrafficManager::TrySpawn() {
    GameObject* original = carTemplate.get();
    if (!original || open_.empty()) {
        pending_ = 0;
        return;
    }
    // A few tries a step: when the camera sees most of the city, the rest
    // of the cars come as it turns away.
    for (int tries = 0; tries < 4 && pending_ > 0; ++tries) {
        const auto [a, b] = open_[size_t(Pick(int(open_.size())))];
        const LanePiece lane = lanes_->Lane(a, b);
        const float along = world().RandomRange(0.0f, lane.length);
        const int paint = colors.empty() ? -1 : Pick(int(colors.size()));
        const Vec2 at = lane.PointAt(along);
        if (InView(at) || Crowded(at)) continue;
        GameObject& copy =
            world().Instantiate(*original, Vec3{at.x, 0.8f, at.y}, Quat{1, 0, 0, 0}, &gameObject());
        copy.SetName("Traffic Car " + std::to_string(cars_.size() + 1));
        if (paint >= 0)
            for (MeshRenderer* r : copy.GetComponentsInChildren<MeshRenderer>(true))
                r->material.color = colors[size_t(paint)];
        copy.SetActive(true);
        if (auto* car = copy.GetComponent<TrafficCar>()) {
            car->Place(*this, a, b, along);
            Add(*car);
        }
        --pending_;
    }
}

float TrafficManager::StopLine(const TrafficCar& car) const {
    const LanePiece& p = car.piece();
    if (p.curve || p.toNode < 0 || size_t(p.toNode) >= signals_.size()) return INFINITY;
    const TrafficSignal* signal = world().goneCount() == seenGone_
                                      ? signalsSeen_[size_t(p.toNode)]
                                      : signals_[size_t(p.toNode)].get();
    if (!signal || !signal->isActiveAndEnabled()) return INFINITY;
    const Vec2 dir = p.to - p.from;
    const SignalLight light = signal->For(std::abs(dir.x) > std::abs(dir.y));
    const float left = p.length - car.along();
    if (light == SignalLight::Green) return INFINITY;
    // On amber, a car too close to stop goes on.
    if (light == SignalLight::Amber && left < car.speed() * car.speed() / (2 * car.braking) + 1)
        return INFINITY;
    return left + 1.4f;  // stands at the line, not over it
}

float TrafficManager::PlayerFront(const TrafficCar& car, float margin, float look) const {
    const Vec2 at = car.position(), dir = car.heading();
    float front = INFINITY;
    const float width = kCarHalfWidth + margin;
    for (const Thing& p : players_) {
        // No corner of one this far off along either axis can be in the way.
        const float reach = look + width + p.half.x + p.half.y + kSightSlack;
        if (std::abs(p.position.x - at.x) > reach || std::abs(p.position.y - at.y) > reach)
            continue;
        // Its corners and middle: one standing across the lane at an angle
        // is in the way where its nose is, not where its middle is.
        const Vec2 along = p.heading * p.half.y, aside = RightOf(p.heading) * p.half.x;
        for (const Vec2 q : {p.position, p.position + along + aside, p.position + along - aside,
                             p.position - along + aside, p.position - along - aside}) {
            const Seen s = Relative(at, dir, q);
            if (s.ahead > 0 && s.ahead < look && s.side < width)
                front = std::min(front, s.ahead - car.length / 2);
        }
    }
    return front;
}

float TrafficManager::RoomBehind(const TrafficCar& car) const {
    const Vec2 at = car.position(), dir = car.heading();
    float room = car.along();  // a lane's start is as far as a car backs
    for (const Ref<TrafficCar>& ref : cars_) {
        const TrafficCar* other = ref.get();
        if (!other || other == &car) continue;
        const Seen s = Relative(at, dir, other->position());
        if (s.ahead < 0 && s.side < 2.2f) room = std::min(room, -s.ahead - car.length);
    }
    for (const std::vector<Thing>* things : {&players_, &people_})
        for (const Thing& p : *things) {
            const Seen s = Relative(at, dir, p.position);
            if (s.ahead < 0 && s.side < 2.2f) room = std::min(room, -s.ahead - car.length);
        }
    return room;
}

float TrafficManager::GapAhead(const TrafficCar& car, bool ignoreCars, bool& byCar) const {
    const Vec2 at = car.position(), dir = car.heading();
    const float look = 8 + car.speed() * 2.5f;
    float gap = StopLine(car);
    byCar = false;
    auto consider = [&](uint32_t i) {
        const TrafficCar* other = CarAt(i);
        if (!other || other == &car) return;
        const Seen s = Relative(at, dir, other->position());
        // An oncoming car passes on its own side.
        if (s.ahead <= 0 || s.ahead > look || s.side > kInTheWay ||
            glm::dot(other->heading(), dir) < -0.3f)
            return;
        if (s.ahead - car.length < gap) {
            gap = s.ahead - car.length;
            byCar = true;
        }
    };
    const LanePiece& piece = car.piece();
    const float along = car.along();
    if (ignoreCars) {
    } else if (!piece.curve && piece.id >= 0 && size_t(piece.id) + 1 < laneStretches_.size() &&
               along + look <= piece.length + kSightPastEnd) {
        const uint32_t first = laneStretches_[size_t(piece.id)];
        const uint32_t last = laneStretches_[size_t(piece.id) + 1] - 1;
        const uint32_t stretch = std::min(last, first + uint32_t(along / kSightStretch));
        const Sight* end = sights_.data() + stretchSights_[stretch + 1];
        const float reachTo = along + look;
        for (const Sight* s = sights_.data() + stretchSights_[stretch]; s != end; ++s) {
            if (s->nearest > reachTo) break;
            if (s->farthest <= along) continue;
            for (int i = firstOn_[size_t(s->piece)]; i >= 0; i = nextOn_[size_t(i)])
                consider(uint32_t(i));
        }
    } else {
        // Cars drive on after the look: each within kCarDrift of where it stood.
        const auto [low, high] = Corridor(at, dir, look, kInTheWay, kCarDrift + kSightSlack);
        carGrid_.ForEachInBox(low, high, cars_.size(), consider);
    }
    // Police come first: a car stands two metres short of the player's
    // vehicle wherever it is in the car's path, and for a few seconds also
    // for one close by across the road, so that it can come past.
    const bool crossing = piece.curve;
    const bool waiting = !crossing && car.stillFor() < 4;
    const float front = PlayerFront(car, waiting ? 2.0f : 0.7f, look + 10);
    float g = front - 0.5f;
    for (const Thing& p : players_)
        if (waiting && Relative(at, dir, p.position).ahead > -2 && glm::length(p.position - at) < 9)
            g = std::min(g, 0.0f);
    if (g < gap) {
        gap = g;
        byCar = false;
    }
    const auto [low, high] = Corridor(at, dir, look, kInTheWay, kSightSlack);
    peopleGrid_.ForEachInBox(low, high, people_.size(), [&](uint32_t i) {
        const Seen s = Relative(at, dir, people_[i].position);
        if (s.ahead > 0 && s.ahead < look && s.side < 2.2f && s.ahead - 3.5f < gap) {
            gap = s.ahead - 3.5f;
            byCar = false;
        }
    });
    return gap;
}

}  // namespace siren

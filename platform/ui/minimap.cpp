/*
 * Works out where roads, points and the arrow fall on a square map centred on the player. Prepare
 * collects the road objects and Start turns them into fixed lines; after that ToMap and
 * ArrowDirection compute from the live transforms at each call and store nothing. Both go through
 * Turn, which makes the player's heading the map's up.
 */
#include "platform/ui/minimap.h"

#include <algorithm>
#include <cmath>

namespace siren {

SIREN_COMPONENT(Minimap) {
    c.field("player", &Minimap::player);
    c.field("target", &Minimap::target);
    c.field("arrow", &Minimap::arrow);
    c.field("range", &Minimap::range);
    c.field("roadPrefix", &Minimap::roadPrefix);
}

bool Minimap::IsRoad(const GameObject& o) const {
    return o.name().starts_with(roadPrefix) || o.name() == "Bridge";
}

void Minimap::Prepare() {
    roadObjects_.clear();
    for (GameObject* o : world().AllObjects())
        if (IsRoad(*o)) roadObjects_.emplace_back(o);
    // Makes the room here, so that filling the list in Start does not allocate.
    roads_.reserve(roadObjects_.size());
    prepared_ = true;
}

void Minimap::Start() {
    roads_.clear();
    // The map comes on mid-mission: it walks the roads its scene was built with.
    if (!prepared_) Prepare();
    for (const ObjectRef& ref : roadObjects_) {
        const GameObject* o = ref.get();
        // The object may have been destroyed or renamed since Prepare.
        if (!o || !IsRoad(*o)) continue;
        // A road box runs along its longer side.
        const Vec3 p = o->transform().position();
        const Vec3 s = o->transform().lossyScale();
        // A box 10 wide in x and 200 long in z gives half = (0, 100): a line from z - 100 to z +
        // 100 at the same x.
        const Vec2 half = s.x >= s.z ? Vec2{s.x / 2, 0} : Vec2{0, s.z / 2};
        roads_.push_back({{p.x - half.x, p.z - half.y}, {p.x + half.x, p.z + half.y}});
    }
}

RectTransform::Rect Minimap::rect() const {
    const auto* r = GetComponent<RectTransform>();
    return r ? r->CanvasRect() : RectTransform::Rect{};
}

Vec2 Minimap::Turn(Vec3 d) const {
    const GameObject* p = player.get();
    Vec3 f = p ? p->transform().forward() : Vec3{0, 0, 1};
    Vec2 fwd{f.x, f.z};
    // A player facing straight up or down has no heading on the ground; +z stands in for it.
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec2{0, 1};
    const Vec2 right{fwd.y, -fwd.x};  // +x when facing +z
    return {d.x * right.x + d.z * right.y, d.x * fwd.x + d.z * fwd.y};
}

bool Minimap::ToMap(Vec3 world, bool toEdge, Vec2& out) const {
    const GameObject* p = player.get();
    if (!p) return false;
    // Now in units of the range, so 1 is the map's edge. The lower limit of 1 prevents a division
    // by zero.
    Vec2 m = Turn(world - p->transform().position()) / std::max(range, 1.0f);
    // The larger axis decides because the map is square. Dividing by it keeps the direction: (2,
    // 1) is held at (1, 0.5).
    const float far = std::max(std::abs(m.x), std::abs(m.y));
    if (far > 1) {
        if (!toEdge) return false;
        m /= far;
    }
    const auto r = rect();
    out = {r.x + r.width / 2 + m.x * r.width / 2, r.y + r.height / 2 + m.y * r.height / 2};
    return true;
}

Vec2 Minimap::ArrowDirection() const {
    const GameObject* a = arrow.get();
    if (!a) return {0, 0};
    const Vec2 d = Turn(a->transform().forward());
    return glm::length(d) > 1e-4f ? glm::normalize(d) : Vec2{0, 0};
}

}  // namespace siren

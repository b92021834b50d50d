/*
 * Turns a graph of junctions into drivable pieces, straight lanes and curves across junctions, and
 * works out each one's geometry on request. The constructor links the nodes both ways and numbers
 * every piece; Lane and Turn repeat that numbering from the link order, so links must not be added
 * or reordered afterwards. Closing a road only clears a flag, which Exits and OpenLanes respect
 * while the numbers stay valid.
 */
#include "actors/traffic_lanes.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

// Positive when b points to the left of a, negative to the right, zero when they are parallel.
float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

Vec2 Bezier(Vec2 a, Vec2 b, Vec2 c, float t) {
    const float u = 1 - t;
    return u * u * a + 2 * u * t * b + t * t * c;
}

// Clamping t measures to the nearer end when p lies beyond the segment; a segment of no length
// counts as the point a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
    return glm::length(p - (a + t * ab));
}

// The length is the sum of eight chords, so it comes out slightly under the true arc.
LanePiece Curve(Vec2 from, Vec2 via, Vec2 to) {
    LanePiece p;
    p.from = from;
    p.via = via;
    p.to = to;
    p.curve = true;
    Vec2 last = from;
    for (int i = 1; i <= 8; ++i) {
        const Vec2 q = Bezier(from, via, to, float(i) / 8);
        p.length += glm::length(q - last);
        last = q;
    }
    return p;
}

}  // namespace

// On a curve t is the Bezier parameter, not arc length, so equal distances give only roughly equal
// steps. A piece of no length gives its end.
Vec2 LanePiece::PointAt(float distance) const {
    const float t = length > 0 ? std::clamp(distance / length, 0.0f, 1.0f) : 1;
    return curve ? Bezier(from, via, to, t) : from + (to - from) * t;
}

Vec2 LanePiece::HeadingAt(float distance) const {
    const float t = length > 0 ? std::clamp(distance / length, 0.0f, 1.0f) : 1;
    Vec2 d = curve ? 2 * (1 - t) * (via - from) + 2 * t * (to - via) : to - from;
    // The derivative vanishes at an end that coincides with via; the chord then gives the
    // direction.
    if (glm::length(d) < 1e-5f) d = to - from;
    const float l = glm::length(d);
    return l > 1e-5f ? d / l : Vec2{0, 1};
}

TrafficLanes::TrafficLanes(std::vector<Vec2> nodes, const std::vector<std::vector<int>>& edges,
                           float laneOffset, float junctionHalf)
    : nodes_(std::move(nodes)),
      links_(nodes_.size()),
      laneOffset_(laneOffset),
      junctionHalf_(junctionHalf) {
    const int n = int(nodes_.size());
    for (const auto& e : edges) {
        if (e.size() != 2 || e[0] < 0 || e[1] < 0 || e[0] >= n || e[1] >= n || e[0] == e[1])
            continue;
        // Links go in both ways, so a repeated edge is caught even when its nodes are swapped.
        if (Find(e[0], e[1])) continue;
        links_[size_t(e[0])].push_back({e[1]});
        links_[size_t(e[1])].push_back({e[0]});
    }
    laneBase_.resize(nodes_.size());
    turnBase_.resize(nodes_.size());
    for (size_t a = 0; a < links_.size(); ++a) {
        laneBase_[a] = int(pieces_.size());
        for (const Link& l : links_[a]) pieces_.push_back({int(a), l.node, -1});
    }
    lanes_ = int(pieces_.size());
    for (size_t b = 0; b < links_.size(); ++b) {
        turnBase_[b] = int(pieces_.size());
        // Every pairing of links gets a number, turning back included: a node with 3 links has 9
        // turns, and in-link 1 to out-link 2 is its base + 1 * 3 + 2.
        for (const Link& in : links_[b])
            for (const Link& out : links_[b]) pieces_.push_back({in.node, int(b), out.node});
    }
}

int TrafficLanes::LinkIndex(int a, int b) const {
    const std::vector<Link>& links = links_[size_t(a)];
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].node == b) return int(i);
    return -1;
}

LanePiece TrafficLanes::Piece(int id) const {
    const Ends& e = pieces_[size_t(id)];
    return e.c < 0 ? Lane(e.a, e.b) : Turn(e.a, e.b, e.c);
}

TrafficLanes::Link* TrafficLanes::Find(int a, int b) {
    for (Link& l : links_[size_t(a)])
        if (l.node == b) return &l;
    return nullptr;
}

const TrafficLanes::Link* TrafficLanes::Find(int a, int b) const {
    return const_cast<TrafficLanes*>(this)->Find(a, b);
}

bool TrafficLanes::Open(int a, int b) const {
    const Link* l = Find(a, b);
    return l && l->open;
}

// Distance is taken to the line between the nodes, not to the offset lanes.
void TrafficLanes::CloseNear(Vec2 point, float radius) {
    for (size_t a = 0; a < links_.size(); ++a)
        for (Link& l : links_[a])
            if (SegmentDistance(point, nodes_[a], nodes_[size_t(l.node)]) < radius) l.open = false;
}

std::vector<int> TrafficLanes::Exits(int node, int from) const {
    std::vector<int> out;
    Exits(node, from, out);
    return out;
}

void TrafficLanes::Exits(int node, int from, std::vector<int>& out) const {
    out.clear();
    bool back = false;
    for (const Link& l : links_[size_t(node)]) {
        if (!l.open) continue;
        if (l.node == from)
            back = true;
        else
            out.push_back(l.node);
    }
    if (out.empty() && back) out.push_back(from);
}

// With nodes at (0, 0) and (0, 100), an offset of 2 and a junction half of 8, the lane runs from
// (2, 8) to (2, 92). The nodes must stand apart, since their difference is normalised.
LanePiece TrafficLanes::Lane(int a, int b) const {
    const Vec2 pa = nodes_[size_t(a)], pb = nodes_[size_t(b)];
    const Vec2 d = glm::normalize(pb - pa);
    const Vec2 side = RightOf(d) * laneOffset_;
    LanePiece p;
    p.from = pa + side + d * junctionHalf_;
    p.to = pb + side - d * junctionHalf_;
    p.via = (p.from + p.to) * 0.5f;
    p.length = glm::length(p.to - p.from);
    p.fromNode = a;
    p.toNode = b;
    if (const int i = LinkIndex(a, b); i >= 0) p.id = laneBase_[size_t(a)] + i;
    return p;
}

LanePiece TrafficLanes::Turn(int a, int b, int c) const {
    const Vec2 pb = nodes_[size_t(b)];
    const Vec2 in = glm::normalize(pb - nodes_[size_t(a)]);
    const Vec2 out = glm::normalize(nodes_[size_t(c)] - pb);
    const Vec2 start = Lane(a, b).to, end = Lane(b, c).from;
    Vec2 via = (start + end) * 0.5f;
    // Crossing with out cancels the unknown distance along the exit lane, leaving the distance
    // along in. For a right turn at the origin from (2, -8) to (8, -2), that is -6 / -1 = 6, so
    // via is (2, -2).
    const float turn = Cross(in, out);
    if (std::abs(turn) > 1e-3f) {
        // Where the two lanes' lines cross.
        via = start + in * (Cross(end - start, out) / turn);
    } else if (glm::dot(in, out) < 0) {
        // Start and end lie side by side here, so the halfway point would slide the car sideways;
        // this one carries the curve up to the node before it returns.
        via = pb + in * junctionHalf_;  // turning about at a dead end
    }
    LanePiece p = Curve(start, via, end);
    p.fromNode = a;
    p.toNode = b;
    p.nextNode = c;
    const int inLink = LinkIndex(b, a), outLink = LinkIndex(b, c);
    // Must match the order in which the constructor pushes turns, or Piece(id).id would no longer
    // be id.
    if (inLink >= 0 && outLink >= 0) p.id = turnBase_[size_t(b)] + inLink * Degree(b) + outLink;
    return p;
}

// Each direction is an entry of its own, so a fully open road appears twice.
std::vector<std::pair<int, int>> TrafficLanes::OpenLanes() const {
    std::vector<std::pair<int, int>> out;
    for (size_t a = 0; a < links_.size(); ++a)
        for (const Link& l : links_[a])
            if (l.open) out.emplace_back(int(a), l.node);
    return out;
}

}  // namespace siren

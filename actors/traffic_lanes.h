// The lanes civilian traffic drives: the right-hand lane of every open road
// of the city's graph, and the curves across each junction between them.
// Plain geometry on the ground plane (x, z), built once per mission; the cars
// ask it where a piece of their way runs and which roads leave a junction.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace siren {

// One stretch of a car's way: the lane of a road from junction to junction,
// or the curve across a junction. A straight piece has `via` halfway.
struct LanePiece {
    Vec2 from{0}, via{0}, to{0};
    float length = 0;
    int fromNode = -1, toNode = -1;  // the road's ends; for a curve, the roads it joins
    int nextNode = -1;               // a curve: where the road after it leads
    int id = -1;                     // the lanes' number for it; see TrafficLanes::Piece
    bool curve = false;

    [[nodiscard]] Vec2 PointAt(float distance) const;
    [[nodiscard]] Vec2 HeadingAt(float distance) const;  // unit
};

class TrafficLanes {
public:
    // `edges` holds node index pairs; an edge naming a missing node is dropped.
    TrafficLanes(std::vector<Vec2> nodes, const std::vector<std::vector<int>>& edges,
                 float laneOffset, float junctionHalf);

    // Closes every road that passes within `radius` of `point` (a cut-scene set).
    void CloseNear(Vec2 point, float radius);
    [[nodiscard]] bool Open(int a, int b) const;

    // Open roads out of `node`, without the one back to `from` unless it is
    // the only one (a dead end turns the car about).
    [[nodiscard]] std::vector<int> Exits(int node, int from) const;
    void Exits(int node, int from, std::vector<int>& out) const;  // into a buffer kept warm
    // How many roads meet at a node, open or not.
    [[nodiscard]] int Degree(int node) const { return int(links_[size_t(node)].size()); }

    // The lane from junction `a` to `b`, between the two junctions' edges.
    [[nodiscard]] LanePiece Lane(int a, int b) const;
    // Across junction `b`, from the lane a -> b to the lane b -> c.
    [[nodiscard]] LanePiece Turn(int a, int b, int c) const;

    // Every open lane, as (from, to) pairs, in a fixed order.
    [[nodiscard]] std::vector<std::pair<int, int>> OpenLanes() const;
    [[nodiscard]] const std::vector<Vec2>& nodes() const { return nodes_; }

    // Every lane and every turn, open or not, numbered from 0: the lanes
    // first (the straight pieces), then the turns. Piece(id).id is id.
    [[nodiscard]] int pieceCount() const { return int(pieces_.size()); }
    [[nodiscard]] int laneCount() const { return lanes_; }
    [[nodiscard]] LanePiece Piece(int id) const;

private:
    struct Link {
        int node;
        bool open = true;
    };
    [[nodiscard]] Link* Find(int a, int b);
    [[nodiscard]] const Link* Find(int a, int b) const;

    [[nodiscard]] int LinkIndex(int a, int b) const;  // b among a's links, or -1

    std::vector<Vec2> nodes_;
    std::vector<std::vector<Link>> links_;  // by node, in the edges' order
    float laneOffset_, junctionHalf_;
    // Each piece's junctions: (a, b, -1) for a lane, (a, b, c) for a turn.
    struct Ends {
        int a, b, c;
    };
    std::vector<Ends> pieces_;
    std::vector<int> laneBase_, turnBase_;  // by node: its first lane's and turn's number
    int lanes_ = 0;
};

// Which way the right-hand side is when heading `dir` (x right, z forward).
[[nodiscard]] inline Vec2 RightOf(Vec2 dir) {
    return {dir.y, -dir.x};
}

}  // namespace siren

/*
 * Reads the road graph from JSON and finds the shortest way along it between two points. Parsing
 * goes through a checking reader that throws at the first wrong value, and the catch in Parse
 * turns that into one message with file and line. Routing snaps both ends to their nearest edges,
 * joins those points to the graph as two extra nodes and runs Dijkstra. It indexes nodes by edge
 * ends unchecked, relying on the range check made while parsing.
 */
#include "platform/scene/road_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "platform/core/json_doc.h"
#include "platform/core/text_file.h"

namespace siren {
namespace {

// A wrong value and where it is.
struct RoadError {
    // Points into the parsed document, so the error must be handled while that document is alive.
    const JsonNode* at;
    std::string what;
};

// Each accessor either returns a value of the right kind or throws a RoadError at the offending
// node, so Parse can chain calls without testing results.
class Reader {
public:
    explicit Reader(const JsonDoc& doc) : doc_(doc) {}

    const JsonNode& Member(const JsonNode& object, std::string_view key) const {
        if (!object.isObject())
            throw RoadError{&object, "expected an object, found " + JsonDoc::TypeName(object)};
        const JsonNode* n = doc_.Member(object, key);
        if (!n) throw RoadError{&object, "\"" + std::string(key) + "\" is missing"};
        return *n;
    }
    // A size of 0 accepts any length, including an empty array.
    const JsonNode& Array(const JsonNode& n, size_t size = 0) const {
        if (!n.isArray() || (size && doc_.Size(n) != size))
            throw RoadError{&n, size ? "expected an array of " + std::to_string(size) +
                                           " values, found " + doc_.Source(n)
                                     : "expected an array, found " + JsonDoc::TypeName(n)};
        return n;
    }
    // Walks the children from the first one each time, which is fine for the pairs it is used on
    // but slow for long arrays.
    const JsonNode& At(const JsonNode& array, size_t i) const {
        size_t k = 0;
        for (const JsonNode& c : doc_.children(array))
            if (k++ == i) return c;
        throw RoadError{&array, "has no element " + std::to_string(i)};
    }
    float Number(const JsonNode& n) const {
        // The document keeps floats, signed and unsigned integers in separate fields, so the kind
        // decides which one to read.
        double v = 0;
        if (n.kind == JsonKind::Float)
            v = n.number;
        else if (n.kind == JsonKind::Integer)
            v = double(n.integer);
        else if (n.kind == JsonKind::Unsigned)
            v = double(n.unsignedInteger);
        else
            throw RoadError{&n, "expected a number, found " + JsonDoc::TypeName(n)};
        if (!std::isfinite(v) || std::fabs(v) > 1e6)
            throw RoadError{&n, "the number " + doc_.Source(n) + " is out of range"};
        return float(v);
    }
    int Index(const JsonNode& n, size_t count) const {
        if (!n.isInteger())
            throw RoadError{&n, "expected a node index, found " + JsonDoc::TypeName(n)};
        // Compared at full width before the cast to int, so a huge index cannot wrap into range.
        // With 5 nodes, 4 passes while 5 and -1 are refused.
        const bool inRange = n.kind == JsonKind::Unsigned
                                 ? n.unsignedInteger < count
                                 : n.integer >= 0 && uint64_t(n.integer) < count;
        if (!inRange)
            throw RoadError{&n, "edge end " + doc_.Source(n) + " names a node that does not exist"};
        return n.kind == JsonKind::Unsigned ? int(n.unsignedInteger) : int(n.integer);
    }

private:
    const JsonDoc& doc_;
};

}  // namespace

std::optional<RoadGraph> RoadGraph::Load(const std::filesystem::path& file, std::string& error) {
    std::string text, why;
    if (!ReadTextFile(file, text, why)) {
        error = file.string() + ": cannot be read (write it with scripts/gen-city.py): " + why;
        return std::nullopt;
    }
    return Parse(text, file.string(), error);
}

std::optional<RoadGraph> RoadGraph::Parse(std::string_view text, const std::string& file,
                                          std::string& error) {
    JsonDoc doc;
    size_t offset = 0;
    std::string why;
    if (!doc.Parse(text, offset, why)) {
        error = file + ":" + std::to_string(LineOfOffset(text, offset)) + ": " + why;
        return std::nullopt;
    }
    const Reader r(doc);
    try {
        const JsonNode& root = doc.root();
        RoadGraph g;
        g.roadWidth = r.Number(r.Member(root, "roadWidth"));
        if (g.roadWidth <= 0) throw RoadError{&r.Member(root, "roadWidth"), "must be above 0"};
        // Nodes come before edges, because Index checks each edge end against the number of nodes
        // read so far.
        for (const JsonNode& n : doc.children(r.Array(r.Member(root, "nodes")))) {
            r.Array(n, 2);
            g.nodes.push_back({r.Number(r.At(n, 0)), r.Number(r.At(n, 1))});
        }
        for (const JsonNode& e : doc.children(r.Array(r.Member(root, "edges")))) {
            r.Array(e, 2);
            g.edges.push_back(
                {r.Index(r.At(e, 0), g.nodes.size()), r.Index(r.At(e, 1), g.nodes.size())});
        }
        const JsonNode& river = r.Member(root, "river");
        const JsonNode& z = r.Array(r.Member(river, "z"), 2);
        g.riverNear = r.Number(r.At(z, 0));
        g.riverFar = r.Number(r.At(z, 1));
        g.bridgeX = r.Number(r.Member(river, "bridgeX"));
        return g;
    } catch (const RoadError& e) {
        // The document is declared outside the try block, so the node the error points to still
        // exists here.
        error = file + ":" + std::to_string(LineOfOffset(text, e.at->begin)) + ": " + e.what;
        const std::string pointer = doc.PointerOf(*e.at);
        if (!pointer.empty()) error += " (at " + pointer + ")";
        return std::nullopt;
    }
}

namespace {

// The closest point to `p` on the segment a-b, and how far along it is (0..1).
Vec2 ClosestOnSegment(Vec2 p, Vec2 a, Vec2 b, float& t) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Projects p onto the line and clamps to the segment. For p (3, 4), a (0, 0), b (10, 0): 30 /
    // 100 gives t = 0.3 and the point (3, 0). An edge of zero length takes t = 0, which avoids
    // dividing by zero.
    t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

}  // namespace

std::vector<Vec2> RoadGraph::Route(Vec2 from, Vec2 to) const {
    // Without roads the route is the straight way to the target.
    if (edges.empty()) return {to};
    auto nearestEdge = [&](Vec2 p, Vec2& onRoad) {
        int best = 0;
        float bestDist = std::numeric_limits<float>::max();
        for (size_t i = 0; i < edges.size(); ++i) {
            float t;
            const Vec2 q = ClosestOnSegment(p, nodes[size_t(edges[i].first)],
                                            nodes[size_t(edges[i].second)], t);
            const float d = glm::length(p - q);
            // Strictly less, so of two equally near edges the first in the list wins.
            if (d < bestDist) {
                bestDist = d;
                best = int(i);
                onRoad = q;
            }
        }
        return best;
    };
    Vec2 start, end;
    const int se = nearestEdge(from, start);
    const int ee = nearestEdge(to, end);
    // Both points lie on one straight edge, so no node is needed between them.
    if (se == ee) return {start, end, to};

    // Dijkstra over the nodes plus the two points on their edges.
    const int n = int(nodes.size());
    // The extra points take the indices after the real nodes: with 5 nodes, S is 5 and E is 6.
    const int S = n, E = n + 1;
    std::vector<Vec2> pos(nodes);
    pos.push_back(start);
    pos.push_back(end);
    std::vector<std::vector<int>> adj(size_t(n + 2));
    auto link = [&](int a, int b) {
        adj[size_t(a)].push_back(b);
        adj[size_t(b)].push_back(a);
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        // These two edges are replaced by links from their ends to S or E. No way through is lost:
        // on an edge of length 10 with S at 3, crossing by S still costs 3 + 7.
        if (int(i) == se || int(i) == ee) continue;
        link(edges[i].first, edges[i].second);
    }
    link(S, edges[size_t(se)].first);
    link(S, edges[size_t(se)].second);
    link(E, edges[size_t(ee)].first);
    link(E, edges[size_t(ee)].second);
    // The two special points may share a node's edge list but never an edge.
    std::vector<float> dist(size_t(n + 2), std::numeric_limits<float>::max());
    std::vector<int> prev(size_t(n + 2), -1);
    using Item = std::pair<float, int>;
    // std::greater puts the shortest distance on top; the default order would give the longest.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    dist[size_t(S)] = 0;
    open.push({0, S});
    while (!open.empty()) {
        auto [d, u] = open.top();
        open.pop();
        // The queue cannot lower an entry's distance, so a shorter way is pushed as a second entry
        // and the outdated one is skipped here.
        if (d > dist[size_t(u)]) continue;
        // Lengths are never negative, so the distance of E is final once it leaves the queue.
        if (u == E) break;
        for (int v : adj[size_t(u)]) {
            const float nd = d + glm::length(pos[size_t(u)] - pos[size_t(v)]);
            if (nd < dist[size_t(v)]) {
                dist[size_t(v)] = nd;
                prev[size_t(v)] = u;
                open.push({nd, v});
            }
        }
    }
    std::vector<Vec2> route;
    // E was never reached, so the roads at the two ends are not connected; the route falls back to
    // the straight way.
    if (prev[size_t(E)] < 0) return {to};
    // Follows the predecessors back from E. S keeps -1, as nothing improves on its distance of 0,
    // and that ends the loop; the points are then put in travel order.
    for (int v = E; v >= 0; v = prev[size_t(v)]) route.push_back(pos[size_t(v)]);
    std::reverse(route.begin(), route.end());
    // The target may lie off the road, so it follows the road point nearest to it. The caller's
    // `from` is not part of the route.
    route.push_back(to);
    return route;
}

}  // namespace siren

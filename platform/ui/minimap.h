// A minimap in a corner of the HUD: the roads around the player, the player
// in the middle heading up (the map turns with them), the current target
// (held at the edge when it is out of range) and the arrow's direction.
// The component only says where things go, in canvas units; the desktop
// draws it, and tests read the same numbers.
//
// Roads are the scene's objects whose names start with `roadPrefix`, and
// "Bridge": each is a box on the ground, among the objects there were when
// the map's scene was built, placed once when the map starts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class Minimap : public Component {
public:
    ObjectRef player;   // the map centres on it and turns with it
    ObjectRef target;   // may be empty: no marker
    ObjectRef arrow;    // its forward is drawn from the centre; may be empty
    float range = 160;  // metres from the centre to the map's edge
    std::string roadPrefix = "Road ";

    struct Road {
        Vec2 from, to;  // the centre line, world x and z
    };

    // The map's square on the canvas.
    [[nodiscard]] RectTransform::Rect rect() const;
    // A world point on the map; with `toEdge`, a point beyond the edge is
    // pulled in to it (the target), otherwise it is reported as off the map.
    [[nodiscard]] bool ToMap(Vec3 world, bool toEdge, Vec2& out) const;
    // The arrow's direction on the map, a unit vector (zero without an arrow).
    [[nodiscard]] Vec2 ArrowDirection() const;
    [[nodiscard]] const std::vector<Road>& roads() const { return roads_; }

    void Prepare() override;
    void Start() override;

private:
    [[nodiscard]] bool IsRoad(const GameObject& o) const;
    [[nodiscard]] Vec2 Turn(Vec3 offset) const;  // world offset to map axes, metres
    std::vector<Road> roads_;
    std::vector<ObjectRef> roadObjects_;
    bool prepared_ = false;
};

}  // namespace siren

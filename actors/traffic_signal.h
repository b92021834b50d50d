// Traffic lights at a junction: the roads along x and the roads along z take
// turns at green, with amber and a moment of red both ways between them.
// Each junction's cycle starts at its own point, drawn from the world's
// seeded generator, so the city's lights do not all change at once.
// SignalHead shows one light's lamps; the signal sets every head under it.
#pragma once

#include <cmath>

#include "platform/core/world.h"

namespace siren {

enum class SignalLight { Green, Amber, Red };

class SignalHead : public Component {
public:
    bool alongX = false;  // faces the traffic on the road along x
    ObjectRef red, amber, green;
    ObjectRef greenOff;  // the unlit green glass, hidden while green shows

    void Show(SignalLight light);
};

class TrafficSignal : public Component {
public:
    int node = -1;  // the junction of the road graph it stands at
    float greenTime = 9;
    float amberTime = 2;
    float clearTime = 1.5f;  // red both ways

    void Start() override;
    void Update() override;

    // What the traffic on the road along x (or z) sees now.
    [[nodiscard]] SignalLight For(bool alongX) const;
    [[nodiscard]] SignalLight ForAt(bool alongX, double time) const;

private:
    double offset_ = 0;
    int shown_ = -1;  // the phase the heads show
    // The last place in the cycle worked out, and what for: the heads and
    // every car waiting at the junction ask at the same time.
    mutable double cachedAt_ = NAN, cachedCycle_ = NAN, cachedPlace_ = 0;
};

}  // namespace siren

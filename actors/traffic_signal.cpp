/*
 * Works out a green, amber or red for two crossing directions from the world's time, and switches
 * lamp objects to match. Start draws an offset that shifts the junction's whole cycle; For and
 * ForAt derive a light from time plus that offset. Update packs both lights into one number and,
 * when it changes, walks the object's tree so that each head takes the light of its own direction.
 */
#include "actors/traffic_signal.h"

#include <cmath>

namespace siren {

SIREN_COMPONENT(SignalHead) {
    c.field("alongX", &SignalHead::alongX);
    c.field("red", &SignalHead::red);
    c.field("amber", &SignalHead::amber);
    c.field("green", &SignalHead::green);
    c.field("greenOff", &SignalHead::greenOff);
}

SIREN_COMPONENT(TrafficSignal) {
    c.field("node", &TrafficSignal::node);
    c.field("greenTime", &TrafficSignal::greenTime);
    c.field("amberTime", &TrafficSignal::amberTime);
    c.field("clearTime", &TrafficSignal::clearTime);
}

namespace {

void SetLit(const ObjectRef& lamp, bool on) {
    if (GameObject* o = lamp.get(); o && o->activeSelf() != on) o->SetActive(on);
}

void ShowHeads(GameObject& o, const TrafficSignal& signal) {
    if (auto* head = o.GetComponent<SignalHead>()) head->Show(signal.For(head->alongX));
    for (GameObject* child : o.children()) ShowHeads(*child, signal);
}

}  // namespace

void SignalHead::Show(SignalLight light) {
    SetLit(red, light == SignalLight::Red);
    SetLit(amber, light == SignalLight::Amber);
    SetLit(green, light == SignalLight::Green);
    SetLit(greenOff, light != SignalLight::Green);
}

void TrafficSignal::Start() {
    const float cycle = 2 * (greenTime + amberTime + clearTime);
    offset_ = double(world().RandomRange(0.0f, cycle));
}

SignalLight TrafficSignal::For(bool alongX) const {
    return ForAt(alongX, world().time().time);
}

SignalLight TrafficSignal::ForAt(bool alongX, double time) const {
    const double half = double(greenTime + amberTime + clearTime);
    const double at = time + offset_, cycle = 2 * half;
    // The cached values start as NaN, which equals nothing, so the first call computes. Comparing
    // the cycle too keeps changed times from reusing an old place.
    if (at != cachedAt_ || cycle != cachedCycle_) {
        cachedAt_ = at;
        cachedCycle_ = cycle;
        cachedPlace_ = std::fmod(at, cycle);
    }
    double t = cachedPlace_;
    // The first half of the cycle belongs to the roads along x.
    if (!alongX) {
        // Below twice the cycle one subtraction is the remainder, and exact:
        // cheaper than fmod, which every car asks for every step.
        const double u = t + half;
        // With the default times half is 12.5: place 20 gives u = 32.5, which wraps to 7.5, green
        // along z while x is red.
        t = half > 0 && u >= 0 && u < 4 * half ? (u >= 2 * half ? u - 2 * half : u)
                                               : std::fmod(u, 2 * half);
    }
    if (t < greenTime) return SignalLight::Green;
    if (t < double(greenTime + amberTime)) return SignalLight::Amber;
    return SignalLight::Red;
}

void TrafficSignal::Update() {
    // Each pair of lights gets its own number from 0 to 8: red along x with green along z is 6.
    // The initial -1 matches none, so the first Update sets the heads.
    const int phase = int(For(true)) * 3 + int(For(false));
    if (phase == shown_) return;
    shown_ = phase;
    ShowHeads(gameObject(), *this);
}

}  // namespace siren

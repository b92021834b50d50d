/*
 * Turns the vehicle's speed, throttle and slip into pitch and loudness for two looping sources.
 * Awake finds or makes the child object that holds them, Start gives them their clips, and Update
 * eases revs_ and screech_ towards the current driving state and writes the results to the
 * sources. Source 0 is the engine and source 1 the tyres, told apart only by their order on the
 * child.
 */
#include "vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_components.h"
#include "vehicle/vehicle_controller.h"

namespace siren {

SIREN_COMPONENT(EngineSound) {
    c.field("engineClip", &EngineSound::engineClip).sound();
    c.field("idlePitch", &EngineSound::idlePitch);
    c.field("topPitch", &EngineSound::topPitch);
    c.field("topSpeedKmh", &EngineSound::topSpeedKmh);
    c.field("idleVolume", &EngineSound::idleVolume);
    c.field("fullVolume", &EngineSound::fullVolume);
    c.field("revRate", &EngineSound::revRate);
    c.field("screechClip", &EngineSound::screechClip).sound();
    c.field("slideSpeed", &EngineSound::slideSpeed);
    c.field("screechVolume", &EngineSound::screechVolume);
}

namespace {
constexpr const char* kChild = "Engine Sound";
}

void EngineSound::Awake() {
    // A copied vehicle brings its copied child along: use it rather than add another.
    Transform* child = transform().Find(kChild);
    GameObject* voices = child ? &child->gameObject() : nullptr;
    if (!voices) {
        voices = &world().CreateObject(kChild, &gameObject());
        for (int i = 0; i < 2; ++i) voices->AddComponent<AudioSource>();
    }
    voices_ = voices;
}

// Counts AudioSource components only, so other components on the child do not shift the index.
// Gives null when the child is gone or holds too few sources, which callers must check.
AudioSource* EngineSound::Source(int index) const {
    GameObject* voices = voices_.get();
    if (!voices) return nullptr;
    int seen = 0;
    for (Component* c : voices->components())
        if (auto* s = dynamic_cast<AudioSource*>(c); s && seen++ == index) return s;
    return nullptr;
}

void EngineSound::Start() {
    const std::string clips[2] = {engineClip, screechClip};
    for (int i = 0; i < 2; ++i) {
        AudioSource* s = Source(i);
        if (!s || clips[i].empty()) continue;
        s->clip = clips[i];
        s->loop = true;
        s->spatial = true;
        s->minDistance = 12;
        // Silent until Update sets the first real volume.
        s->volume = 0;
        s->playOnAwake = true;  // back on whenever the vehicle is switched on again
        if (!s->isPlaying()) s->Play();
    }
}

void EngineSound::Update() {
    const auto* vehicle = GetComponent<VehicleController>();
    if (!vehicle) return;
    const float dt = world().time().deltaTime;
    // Reversing revs the engine like driving forward. At 60 km/h with full throttle and a top
    // speed of 120, the revs aim for 0.5 * 0.85 + 0.15 = 0.575.
    const float speed = std::abs(vehicle->speedKmh());
    const float throttle = std::min(1.0f, std::abs(vehicle->input.throttle));
    // Mostly road speed, as in a high gear; the throttle lifts it a little.
    const float wanted =
        std::clamp(speed / std::max(topSpeedKmh, 1.0f), 0.0f, 1.0f) * 0.85f + throttle * 0.15f;
    // The cap keeps a long frame from overshooting: at a rate of 2.5, any frame of 0.4 s or more
    // lands exactly on the wanted revs.
    revs_ += (wanted - revs_) * std::min(1.0f, revRate * dt);
    // A stopped game (the pause screen) is a silent one; the revs wait as they are.
    const float running = world().timeScale() > 0 ? 1.0f : 0.0f;
    if (AudioSource* engine = Source(0)) {
        engine->pitch = idlePitch + (topPitch - idlePitch) * revs_;
        engine->volume =
            running * (idleVolume + (fullVolume - idleVolume) * std::max(throttle, revs_));
    }

    float slide = 0;
    if (const auto* body = GetComponent<Rigidbody>()) {
        const Vec3 v = body->velocity();
        slide = std::abs(glm::dot(v, transform().right()));
        // Locked wheels screech even in a straight line, with half the speed counted as slide: 8
        // m/s counts as 4.
        if (vehicle->input.handbrake) slide = std::max(slide, glm::length(v) * 0.5f);
    }
    // With slideSpeed at 2.5 the screech starts there, is half up at 4.5 m/s and full from 6.5.
    const float target = std::clamp((slide - slideSpeed) / 4, 0.0f, 1.0f);
    screech_ += (target - screech_) * std::min(1.0f, 12 * dt);
    if (AudioSource* tyres = Source(1)) tyres->volume = running * screechVolume * screech_;
}

void EngineSound::OnDisable() {
    revs_ = screech_ = 0;
    for (int i = 0; i < 2; ++i)
        if (AudioSource* s = Source(i)) s->volume = 0;
}

}  // namespace siren

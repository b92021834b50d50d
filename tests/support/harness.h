// A headless world for tests: build a small scene in code, step frames,
// advance game time, tap keys and read the log.
#pragma once

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren::testing {

class Harness {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    Harness() {
        Log::SetEchoToStderr(false);
        world.Seed(1);
    }
    ~Harness() { Log::SetEchoToStderr(true); }

    void Step(int frames = 1) { world.RunFrames(frames, kFrame); }
    // Runs whole frames until `seconds` of unscaled time have passed.
    void Advance(double seconds) { world.RunFor(seconds, kFrame); }
    void Tap(KeyCode key) { world.input().Tap(key); }

    GameObject& Object(std::string name, GameObject* parent = nullptr) {
        return world.CreateObject(std::move(name), parent);
    }

    World world;
    LogCapture log;
};

}  // namespace siren::testing

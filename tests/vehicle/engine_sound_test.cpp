// The vehicle's sounds stop with the game: silent while the time scale is 0
// (the pause screen), back at the revs they had when it runs again.
#include <gtest/gtest.h>

#include "tests/vehicle/drive_scene.h"
#include "vehicle/engine_sound.h"

namespace siren {
namespace {

using testing::Car;
using testing::Ground;
using testing::Harness;

// The backend's volume of the engine clip's voice (-1 when none plays).
float EngineVolume(Harness& h) {
    const auto& backend = static_cast<const NullAudioBackend&>(h.world.Service<Audio>().backend());
    for (auto it = backend.voices.rbegin(); it != backend.voices.rend(); ++it)
        if (it->clip == "engine" && !it->stopped) return it->volume;
    return -1;
}

TEST(EngineSound, FallsSilentWhileTheGameStandsStillAndComesBackAfter) {
    Harness h;
    Ground(h);
    h.world.Service<Audio>().AddClip(GenerateTone("engine", 110, 1));
    h.world.Service<Audio>().AddClip(GenerateTone("screech", 900, 1));
    VehicleController& car = Car(h);
    car.gameObject().AddComponent<EngineSound>();
    h.world.input().throttle = 1;
    h.Advance(1);
    const float driving = EngineVolume(h);
    ASSERT_GT(driving, 0.1f) << "the engine is not heard while driving";

    h.world.SetTimeScale(0);
    h.Step(2);
    EXPECT_EQ(EngineVolume(h), 0) << "the engine plays on under the pause screen";
    h.world.SetTimeScale(0.5f);  // the slow motion of a cut-scene still sounds
    h.Step(2);
    EXPECT_GT(EngineVolume(h), 0.1f);
    h.world.SetTimeScale(1);
    h.Step(2);
    EXPECT_GT(EngineVolume(h), driving * 0.8f) << "the revs were lost over the pause";
}

}  // namespace
}  // namespace siren

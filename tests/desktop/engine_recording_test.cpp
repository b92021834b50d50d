// The engine note as a player hears it: three seconds of a car pulling away
// at full throttle, mixed through SDL's disk audio driver in real time, and
// the note's pitch read back from the recorded samples.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/desktop/audio_mixer.h"
#include "platform/render/render.h"
#include "tests/support/tone.h"
#include "tests/vehicle/drive_scene.h"
#include "vehicle/engine_sound.h"

namespace siren {
namespace {

using testing::Car;
using testing::Dominant;
using testing::Ground;
using testing::Harness;

constexpr int kRate = 44100;

TEST(EngineRecording, TheNoteRisesWithSpeedInTheRecordedSamples) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("siren-engine-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    Harness h;
    Ground(h);
    VehicleController& car = Car(h);
    car.gameObject().AddComponent<EngineSound>();
    // The listener rides along behind the car, as the chase camera does.
    GameObject& camera = h.Object("Camera", &car.gameObject());
    camera.AddComponent<Camera>();
    camera.transform().SetLocalPosition({0, 3, -8});

    Audio& audio = h.world.Service<Audio>();
    auto backend = SdlAudioBackend::Open();
    ASSERT_TRUE(backend) << "SDL's disk audio driver did not open";
    audio.SetBackend(std::move(backend));

    std::vector<float> speeds;
    h.world.input().throttle = 1;
    const Uint64 start = SDL_GetTicks64();
    for (int frame = 0; frame < 180; ++frame) {
        h.world.Frame(1.0f / 60);
        if (frame % 15 == 0) speeds.push_back(car.speedKmh());
        // Real time, so the recording and the drive keep step.
        const Uint64 due = start + Uint64((frame + 1) * 1000 / 60);
        if (const Uint64 now = SDL_GetTicks64(); now < due) SDL_Delay(Uint32(due - now));
    }
    audio.SetBackend(nullptr);  // closes the device and the file
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ASSERT_GT(speeds.back(), 30.0f) << "the car did not pull away";

    std::vector<float> samples(std::filesystem::file_size(file) / sizeof(float));
    std::ifstream(file, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()),
              std::streamsize(samples.size() * sizeof(float)));
    std::filesystem::remove(file);
    std::vector<float> mono(samples.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = samples[2 * i] + samples[2 * i + 1];
    ASSERT_GT(mono.size(), size_t(kRate * 2)) << "less than two seconds were recorded";

    // The note in quarter-second windows, from the first to the last.
    const size_t window = kRate / 4;
    std::vector<double> pitch;
    for (size_t at = 0; at + window <= mono.size(); at += window)
        pitch.push_back(Dominant(mono, at, at + window, 35, 220));
    for (size_t i = 1; i < pitch.size(); ++i)
        EXPECT_GE(pitch[i], pitch[i - 1] - 6) << "the note fell in window " << i;
    for (double p : pitch) std::printf("%.0f ", p);
    std::printf("\n");
    EXPECT_LT(pitch.front(), 75) << "a standing car idles low";
    EXPECT_GT(pitch.back(), pitch.front() * 1.5) << "the note barely rose";
}

}  // namespace
}  // namespace siren

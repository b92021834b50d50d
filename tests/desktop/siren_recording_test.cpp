// The siren as a player hears it: mission 1 of the shipped gameplay scene,
// played through SDL's disk audio driver in real time once the first drive
// begins, with the H key and the siren button switching it off and on.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "mission/game_manager.h"
#include "platform/core/app_context.h"
#include "platform/desktop/audio_mixer.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tone.h"

namespace siren {
namespace {

constexpr int kRate = 44100;

struct Stretch {
    size_t begin = 0, end = 0;  // mono frames
};

class SirenRecording : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::filesystem::temp_directory_path() /
                ("siren-siren-" + std::to_string(getpid()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        PrefsStore::Open(dir_ / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        Preferences::Instance().SetLevel(1);
        ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
    }
    void TearDown() override { std::filesystem::remove(file_); }

    // Frames of game time at the pace of the wall clock, so the device and
    // the game keep step; returns the recorded frames they covered.
    Stretch RealTime(double seconds) {
        const size_t begin = RecordedFrames();
        const Uint64 start = SDL_GetTicks64();
        const int frames = int(seconds * 60);
        for (int frame = 0; frame < frames; ++frame) {
            h.Step();
            const Uint64 due = start + Uint64((frame + 1) * 1000 / 60);
            if (const Uint64 now = SDL_GetTicks64(); now < due) SDL_Delay(Uint32(due - now));
        }
        return {begin, RecordedFrames()};
    }
    [[nodiscard]] size_t RecordedFrames() const {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(file_, ec);
        return ec ? 0 : size_t(bytes / (2 * sizeof(float)));
    }
    std::vector<float> Mono() const {
        std::vector<float> samples(std::filesystem::file_size(file_) / sizeof(float));
        std::ifstream(file_, std::ios::binary)
            .read(reinterpret_cast<char*>(samples.data()),
                  std::streamsize(samples.size() * sizeof(float)));
        std::vector<float> mono(samples.size() / 2);
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = samples[2 * i] + samples[2 * i + 1];
        return mono;
    }

    testing::TempDir dir_;
    AppContext app;  // the test's prefs store, closed before its folder goes
    testing::Harness h;
    std::filesystem::path file_;
};

// The loudness of the siren's band in one stretch, its edges left out for
// the device's buffering.
double SirenBand(const std::vector<float>& mono, Stretch s) {
    const size_t margin = kRate / 4;
    const size_t begin = s.begin + margin, end = std::min(s.end, mono.size()) - margin;
    double power = 0;
    for (int hz = 650; hz <= 1350; hz += 50) power += testing::TonePower(mono, begin, end, hz);
    return power / double(end - begin);
}

TEST_F(SirenRecording, TheSirenWailsFromTheFirstDriveAndHAndTheButtonSwitchIt) {
    Audio& audio = h.world.Service<Audio>();
    auto backend = SdlAudioBackend::Open();
    ASSERT_TRUE(backend) << "SDL's disk audio driver did not open";
    audio.SetBackend(std::move(backend));

    h.world.LoadScene("GamePlay");
    h.Step(2);
    GameObject* o = h.world.Find("Game Manager");
    auto* gm = o ? o->GetComponent<GameManager>() : nullptr;
    ASSERT_NE(gm, nullptr);
    // The opening as fast as the machine goes; the car stands still after it.
    for (int i = 0; i < 60 * 60 && gm->task != 2; ++i) h.Step();
    ASSERT_EQ(gm->task, 2) << "the first drive did not begin";

    const Stretch on = RealTime(2.5);
    h.Tap(KeyCode::H);
    const Stretch offByKey = RealTime(1.5);
    Button* button = FindButton(h.world, "Siren Button");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->Press());
    const Stretch onByButton = RealTime(1.5);
    audio.SetBackend(nullptr);  // closes the device and the file
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    const std::vector<float> mono = Mono();
    ASSERT_GE(mono.size(), onByButton.end - kRate / 8) << "the recording fell short";

    // The wail: the strongest note of the band sweeps up and down.
    std::vector<double> notes;
    for (size_t at = on.begin + kRate / 4; at + kRate / 10 <= on.end - kRate / 4; at += kRate / 10)
        notes.push_back(testing::Dominant(mono, at, at + kRate / 10, 600, 1400, 10));
    const auto [low, high] = std::minmax_element(notes.begin(), notes.end());
    EXPECT_LT(*low, 850) << "the note never fell";
    EXPECT_GT(*high, 1150) << "the note never rose";

    const double loud = SirenBand(mono, on);
    EXPECT_LT(SirenBand(mono, offByKey), loud * 0.02) << "H did not silence the siren";
    EXPECT_GT(SirenBand(mono, onByButton), loud * 0.3) << "the button did not bring it back";
}

}  // namespace
}  // namespace siren

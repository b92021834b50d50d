/*
 * Checks the mixer's arithmetic without an audio device. The tests start voices under ids of their
 * own choosing, pull frames into a buffer and compare the samples. They cover volumes, pausing,
 * looping, resampling, pan, pitch and limiting. Each mix moves the voices on, so the order of the
 * calls matters within a test.
 */
#include "platform/desktop/audio_mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace siren {
namespace {

// The default rate equals the mixers' output rate of 100, so one sample lasts exactly one frame.
AudioClip Constant(const char* name, float value, int samples, int rate = 100) {
    AudioClip c;
    c.name = name;
    c.sampleRate = rate;
    c.samples.assign(size_t(samples), value);
    return c;
}

std::vector<float> Mix(AudioMixer& m, int frames, int channels = 1) {
    // Filled with a value no test expects, so a frame the mixer fails to write shows up.
    std::vector<float> out(size_t(frames) * size_t(channels), -9);
    m.Mix(out.data(), frames, channels);
    return out;
}

TEST(AudioMixer, VoicesAddUpUnderTheirVolumesAndTheListeners) {
    AudioMixer m(100);
    const AudioClip a = Constant("a", 0.5f, 10), b = Constant("b", 0.25f, 10);
    m.Play(a, 1, false, 1);
    m.Play(b, 0.4f, false, 2);
    EXPECT_FLOAT_EQ(Mix(m, 1)[0], 0.5f + 0.1f);
    m.SetVolume(2, 1);
    m.SetListener(0.5f, false);
    const std::vector<float> stereo = Mix(m, 1, 2);
    // Both voices at full volume under a listener at half: (0.5 + 0.25) * 0.5 = 0.375 on each
    // side.
    EXPECT_FLOAT_EQ(stereo[0], 0.375f);
    EXPECT_FLOAT_EQ(stereo[1], 0.375f);
    m.Stop(1);
    EXPECT_FLOAT_EQ(Mix(m, 1)[0], 0.125f);
}

TEST(AudioMixer, PauseSilencesWithoutLosingThePlace) {
    AudioMixer m(100);
    // The clip is a temporary that is gone after this statement, so the voice must not depend on
    // it.
    m.Play(Constant("a", 0.5f, 4), 1, false, 1);
    Mix(m, 2);
    m.SetListener(1, true);
    EXPECT_EQ(Mix(m, 10), std::vector<float>(10, 0.0f));
    m.SetListener(1, false);
    const std::vector<float> rest = Mix(m, 4);
    // Two of the four samples were played before the pause, so two remain, followed by silence.
    EXPECT_EQ(rest, (std::vector<float>{0.5f, 0.5f, 0, 0}));
    EXPECT_EQ(m.voiceCount(), 0u) << "a finished one-shot leaves the mixer";
}

TEST(AudioMixer, LoopsWrapAndSlowerClipsAreStretched) {
    AudioMixer m(100);
    AudioClip ramp;
    ramp.name = "ramp";
    ramp.sampleRate = 50;  // half the output rate: every sample lasts two frames
    ramp.samples = {0, 0.2f, 0.4f};
    m.Play(ramp, 1, true, 1);
    const std::vector<float> out = Mix(m, 8);
    // The voice moves half a sample per frame and blends neighbours. Frame 5 lies midway between
    // the last sample, 0.4, and the first, 0, which gives 0.2 across the loop's seam.
    const std::vector<float> expected{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.2f, 0, 0.1f};
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
    EXPECT_EQ(m.voiceCount(), 1u);
}

TEST(AudioMixer, AClipReplacedInPlaceDoesNotChangeAPlayingVoice) {
    AudioMixer m(100);
    AudioClip clip = Constant("a", 0.5f, 10);
    m.Play(clip, 1, false, 1);
    clip.samples.assign(10, -1.0f);  // the game's AddClip rewrites the clip it owns
    EXPECT_FLOAT_EQ(Mix(m, 1)[0], 0.5f);
}

TEST(AudioMixer, LoudSumsAreLimitedNotWrapped) {
    AudioMixer m(100);
    const AudioClip loud = Constant("a", 1, 10);
    // Four full-scale voices add up to 4, far over the limit of 1.
    for (uint64_t v = 1; v <= 4; ++v) m.Play(loud, 1, false, v);
    const float s = Mix(m, 1)[0];
    EXPECT_GT(s, 0.99f);
    EXPECT_LE(s, 1.0f);
}

}  // namespace
}  // namespace siren

namespace siren {
namespace {

TEST(AudioMixer, PanBalancesTheSidesAndPitchChangesTheRate) {
    struct Case {
        float pan, left, right;
    };
    // Pan only lowers the side it moves away from: at 0.5 the left gets 0.5 * (1 - 0.5) = 0.25 and
    // the right stays at 0.5.
    for (const Case c : {Case{-1, 0.5f, 0}, Case{0, 0.5f, 0.5f}, Case{0.5f, 0.25f, 0.5f}}) {
        AudioMixer m(100);
        m.Play(Constant("a", 0.5f, 10), 1, false, 1);
        m.SetPitchPan(1, 1, c.pan);
        const std::vector<float> out = Mix(m, 1, 2);
        EXPECT_FLOAT_EQ(out[0], c.left) << c.pan;
        EXPECT_FLOAT_EQ(out[1], c.right) << c.pan;
    }
    AudioMixer m(100);
    AudioClip ramp;
    ramp.name = "ramp";
    ramp.sampleRate = 100;
    ramp.samples = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    m.Play(ramp, 1, false, 1);
    m.SetPitchPan(1, 2, 0);  // an octave up: every other sample, done in half the time
    const std::vector<float> out = Mix(m, 4);
    // The voice reads samples 0, 2 and 4; the next place, 6, is past the end of the clip, so the
    // last frame is silent.
    const std::vector<float> expected{0, 0.2f, 0.4f, 0};
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
}

}  // namespace
}  // namespace siren

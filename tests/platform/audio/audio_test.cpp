/*
 * Plays sounds through the audio service into a null backend and compares two records:
 * `audio.played()`, which holds what was asked for with source, time and volume, and
 * `backend().voices`, which holds what reached the output. A test sets plain fields on a source,
 * calls Play, then moves the harness clock. Play, Stop and deactivation show in the records at
 * once, while later changes to volume, mute, pitch, position or the listener are looked for after
 * a step. Clips are mostly tones registered in SetUp; the file tests use a temporary content
 * folder instead.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/images.h"
#include "platform/render/render.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

class AudioTest : public ::testing::Test {
protected:
    // The content root is a fresh temporary folder, so a clip name not registered here has no file
    // behind it until a test writes one. The tests below depend on the lengths given last: 0.5 s
    // for "click" and 2 s for "siren".
    void SetUp() override {
        audio.contentRoot = content.path();
        audio.AddClip(GenerateTone("click", 880, 0.5f));
        audio.AddClip(GenerateTone("siren", 600, 2.0f));
        audio.AddClip(GenerateTone("wakie", 300, 1.0f));
    }
    // The cast is unchecked and holds only while the installed backend is a NullAudioBackend. The
    // one test that calls SetBackend installs another of the same type.
    NullAudioBackend& backend() { return static_cast<NullAudioBackend&>(audio.backend()); }

    // Members are initialised in this order, and the references below come from the harness, so
    // `h` has to stay first.
    testing::Harness h;
    testing::TempDir content;
    Audio& audio = h.world.Service<Audio>();
    GameObject& menu = h.Object("Main Menu");
    AudioSource& source = menu.AddComponent<AudioSource>();
};

TEST_F(AudioTest, PlayIsRecordedAndEndsAfterTheClipLengthInGameTime) {
    h.Advance(1);
    source.clip = "click";
    source.volume = 0.8f;
    source.Play();

    ASSERT_EQ(audio.played().size(), 1u);
    const PlayedSound& p = audio.played()[0];
    EXPECT_EQ(p.clip, "click");
    EXPECT_EQ(p.source, "Main Menu");
    EXPECT_FLOAT_EQ(p.volume, 0.8f);
    EXPECT_FALSE(p.loop);
    EXPECT_NEAR(p.time, 1.0, 1e-6);
    ASSERT_EQ(backend().voices.size(), 1u);
    EXPECT_EQ(backend().voices[0].clip, "click");

    // "click" lasts 0.5 s. After 0.4 s it still plays, the 3 s at time scale 0 add nothing, and
    // 0.15 s more makes 0.55 s, just past the end.
    h.Advance(0.4);
    EXPECT_TRUE(source.isPlaying());
    h.world.SetTimeScale(0);
    h.Advance(3);
    EXPECT_TRUE(source.isPlaying()) << "a paused game holds the clip's game time";
    h.world.SetTimeScale(1);
    h.Advance(0.15);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioTest, PlayRestartsFromTheStartAndStopEndsIt) {
    source.clip = "click";
    source.Play();
    h.Advance(0.3);
    source.Play();
    EXPECT_TRUE(backend().voices[0].stopped) << "the first play is replaced";
    // By now 0.6 s have passed since the first Play, longer than the clip, but only 0.3 s since
    // the second. Still playing therefore proves that the end time was counted anew.
    h.Advance(0.3);
    EXPECT_TRUE(source.isPlaying()) << "the second play started later";
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(backend().voices[1].stopped);
}

TEST_F(AudioTest, LoopPlaysUntilStoppedAndVolumeChangesReachTheBackend) {
    auto& siren = h.Object("police car").AddComponent<AudioSource>();
    siren.clip = "siren";
    siren.loop = true;
    siren.Play();
    // Ten seconds are five lengths of the 2 s clip, so without the loop it would have ended long
    // before.
    h.Advance(10);
    EXPECT_TRUE(siren.isPlaying());
    EXPECT_TRUE(audio.played()[0].loop);

    siren.volume = 0;  // pause
    // A changed field reaches the running voice with the next step, in the same record: the index
    // stays 0 because no new voice is started.
    h.Step();
    EXPECT_EQ(backend().voices[0].volume, 0.0f);
    siren.volume = 1;  // resume
    siren.mute = true;
    h.Step();
    EXPECT_EQ(backend().voices[0].volume, 0.0f) << "muted";
    siren.mute = false;
    h.Step();
    EXPECT_EQ(backend().voices[0].volume, 1.0f);

    siren.gameObject().SetActive(false);
    EXPECT_TRUE(backend().voices[0].stopped) << "a deactivated source stops";
    EXPECT_FALSE(siren.isPlaying());
}

TEST_F(AudioTest, OneShotPlaysBesideTheClipAtTheScaledVolume) {
    source.clip = "siren";
    source.volume = 0.5f;
    source.Play();
    source.PlayOneShot("wakie", 0.5f);

    ASSERT_EQ(audio.played().size(), 2u);
    EXPECT_EQ(audio.played()[1].clip, "wakie");
    // The source's volume times the one-shot's own scale: 0.5 × 0.5 = 0.25.
    EXPECT_FLOAT_EQ(audio.played()[1].volume, 0.25f);
    EXPECT_FALSE(audio.played()[1].loop);
    EXPECT_EQ(source.clip, "siren") << "a one-shot leaves the source's clip alone";
    EXPECT_FALSE(backend().voices[0].stopped) << "and does not cut the clip";

    source.Stop();
    h.Advance(0.1);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(backend().voices[1].stopped) << "Stop ends the one-shots too";
}

TEST_F(AudioTest, ListenerVolumeAndPauseReachTheBackend) {
    audio.listenerVolume = 0.25f;
    audio.listenerPaused = true;
    h.Step();
    EXPECT_EQ(backend().listenerVolume, 0.25f);
    EXPECT_TRUE(backend().listenerPaused);
    // The count is taken after the first step has sent the new values, so the five idle steps that
    // follow must add nothing to it.
    const int updates = backend().listenerUpdates;
    h.Step(5);
    EXPECT_EQ(backend().listenerUpdates, updates) << "only changes are sent";

    audio.listenerVolume = 3;
    h.Step();
    EXPECT_EQ(backend().listenerVolume, 1.0f) << "clamped";

    auto fresh = std::make_unique<NullAudioBackend>();
    // The reference is taken before the pointer is moved away. No step runs between SetBackend and
    // the checks, so the listener state has to be passed on inside that call.
    NullAudioBackend& next = *fresh;
    audio.SetBackend(std::move(fresh));
    EXPECT_EQ(next.listenerVolume, 1.0f);
    EXPECT_TRUE(next.listenerPaused) << "a new backend hears the listener at once";
}

TEST_F(AudioTest, MissingClipsAndInactiveSourcesPlayNothingAndSayWhy) {
    source.clip = "horn";
    source.Play();
    source.Play();
    // Play was called twice with the same missing name, yet one line was written.
    EXPECT_EQ(h.log.lines().size(), 1u) << "a missing clip is reported once";
    EXPECT_NE(h.log.lines()[0].text.find("Audio clip \"horn\" could not be loaded: "),
              std::string::npos);
    EXPECT_NE(h.log.lines()[0].text.find("horn.wav: cannot read the file"), std::string::npos);

    source.clip = "../../secret";
    source.Play();
    EXPECT_TRUE(h.log.Contains(
        "Audio clip \"../../secret\" could not be loaded: the name has an empty, \".\" or "
        "\"..\" folder part. Put a WAV file in content/audio/ or fix the name."));

    source.clip.clear();
    source.Play();
    EXPECT_TRUE(h.log.Contains("AudioSource on \"Main Menu\" has no clip to play; set its clip."));

    source.clip = "click";
    source.SetEnabled(false);
    source.Play();
    EXPECT_TRUE(
        h.log.Contains("AudioSource on \"Main Menu\" cannot play while it is disabled "
                       "or its object is inactive."));
    // None of the refused plays above, whether for a missing file, a bad name, an empty name or a
    // disabled source, leaves a record.
    EXPECT_TRUE(audio.played().empty());
}

TEST_F(AudioTest, LoadAllReadsTheFolderAndLeavesABadFileForItsFirstUse) {
    std::filesystem::create_directories(content / "audio");
    std::filesystem::copy_file(DefaultContentRoot() / "audio" / "button_click.wav",
                               content / "audio" / "button.wav");
    std::ofstream(content / "audio" / "broken.wav") << "not a wave";
    audio.LoadAll();
    EXPECT_TRUE(h.log.lines().empty()) << "a bad file is not reported at the load";
    // With the file gone, FindClip can succeed only from what LoadAll kept in memory.
    std::filesystem::remove(content / "audio" / "button.wav");
    EXPECT_NE(audio.FindClip("button"), nullptr) << "read at the load, not at the first use";
    EXPECT_EQ(audio.FindClip("broken"), nullptr);
    ASSERT_EQ(h.log.lines().size(), 1u);
    EXPECT_EQ(h.log.lines()[0].text.find("Audio clip \"broken\" could not be loaded: "), 0u);
}

// A long run's records stay at their size: the latest plays, in order.
TEST_F(AudioTest, TheHeadlessRecordsKeepTheLatestPlays) {
    source.clip = "click";
    for (int i = 0; i < 1100; ++i) {
        // The volume serves as a serial number: play i is recorded with i/1100, which shows below
        // which plays were kept.
        source.volume = float(i) / 1100;
        source.Play();
    }
    ASSERT_EQ(audio.played().size(), 1024u);
    // 1100 plays with room for 1024 push out the oldest 76, numbers 0 to 75, so the front is
    // number 76.
    EXPECT_FLOAT_EQ(audio.played().front().volume, 76.0f / 1100);
    EXPECT_FLOAT_EQ(audio.played().back().volume, 1099.0f / 1100);
    EXPECT_EQ(audio.played().back().source, "Main Menu");
    ASSERT_EQ(backend().voices.size(), 1024u);
    // Voice numbers run on without a gap while old records fall away, so the last of 1024 is the
    // first plus 1023. Find must still reach a voice by number, although its number no longer
    // matches its position.
    EXPECT_EQ(backend().voices.back().voice, backend().voices.front().voice + 1023);
    EXPECT_NE(backend().Find(backend().voices.back().voice), nullptr);
}

TEST_F(AudioTest, PlayOnAwakePlaysEachTimeTheSourceIsEnabled) {
    GameObject& radio = h.Object("radio");
    // The object is inactive while the source is set up, so clip and playOnAwake are in place
    // before the first activation. The two activations below then give the two plays.
    radio.SetActive(false);
    auto& s = radio.AddComponent<AudioSource>();
    s.clip = "click";
    s.playOnAwake = true;
    radio.SetActive(true);
    radio.SetActive(false);
    radio.SetActive(true);
    EXPECT_EQ(audio.played().size(), 2u);
}

TEST_F(AudioTest, CopiedSourceDoesNotOwnTheOriginalsSound) {
    source.clip = "siren";
    source.loop = true;
    source.Play();
    GameObject& copy = h.world.Instantiate(menu);
    EXPECT_FALSE(copy.GetComponent<AudioSource>()->isPlaying());
    // The copy never started a voice, so its destruction must not stop the one the original
    // started. The step lets the destruction take effect before that is checked.
    h.world.Destroy(copy);
    h.Step();
    EXPECT_FALSE(backend().voices[0].stopped);
    EXPECT_TRUE(source.isPlaying());
}

}  // namespace
}  // namespace siren

namespace siren {
namespace {

TEST_F(AudioTest, SpatialSourcesFadeWithDistanceAndPanTowardTheirSide) {
    GameObject& ears = h.Object("Camera");
    ears.AddComponent<Camera>();  // at the origin, facing +z: +x is to the right
    source.clip = "siren";
    source.loop = true;
    source.spatial = true;
    source.minDistance = 5;
    source.maxDistance = 45;
    struct Case {
        Vec3 at;
        float volume, pan;
    };
    const Case cases[] = {
        {{0, 0, 3}, 1, 0},            // inside minDistance: whole, straight ahead
        {{10, 0, 0}, 0.4375f, 0.8f},  // 5/10 of it, faded by (45-10)/40; right, never all of it
        {{-25, 0, 0}, 0.1f, -0.8f},   // 5/25 × 20/40
        {{0, 0, 60}, 0, 0},           // beyond maxDistance: silent
    };
    source.Play();
    for (const Case& c : cases) {
        // One looping voice is moved through the cases, so each step has to work out volume and
        // pan anew from the current position. The number expected for the volume is minDistance
        // over distance, at most 1, times the share of the way left to maxDistance.
        menu.transform().SetPosition(c.at);
        h.Step();
        const auto* voice = backend().Find(backend().voices.back().voice);
        ASSERT_NE(voice, nullptr);
        EXPECT_NEAR(voice->volume, c.volume, 1e-4) << c.at.x << "," << c.at.z;
        EXPECT_NEAR(voice->pan, c.pan, 1e-4) << c.at.x << "," << c.at.z;
    }
}

TEST_F(AudioTest, MusicAndEffectsFollowTheirOwnVolumesAndPitchFollowsTheField) {
    AudioSource& music = h.Object("Music").AddComponent<AudioSource>();
    music.clip = "wakie";
    music.music = true;
    music.loop = true;
    source.clip = "siren";
    source.loop = true;
    // The order of these two calls fixes the indexes below: the music is voice 0, the siren voice
    // 1.
    music.Play();
    source.Play();
    audio.musicVolume = 0.25f;
    audio.effectsVolume = 0.5f;
    source.pitch = 1.5f;
    h.Step();
    // Both sources have volume 1, so the backend shows the group volume alone: 0.25 through the
    // `music` flag, 0.5 without it. Pitch is set on one source and must not reach the other.
    EXPECT_FLOAT_EQ(backend().voices[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(backend().voices[1].volume, 0.5f);
    EXPECT_FLOAT_EQ(backend().voices[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(backend().voices[0].pitch, 1);
}

}  // namespace
}  // namespace siren

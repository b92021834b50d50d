// Headless runs of the game for `siren-city play` and `campaign`: one world
// on the content folder, frames of a fixed 1/60 s as fast as the machine
// goes, the bot at the wheel, an optional trace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/desktop/desktop.h"

namespace siren::app {

enum class Outcome { Complete, Fail, TimeLimit };

struct MissionRun {
    int level = 0;
    Outcome outcome = Outcome::TimeLimit;
    std::string failLine;    // the briefing line shown with the fail screen
    std::string failReason;  // the fail screen's own line: why
    double gameTime = 0;     // seconds of game time the mission took
    int64_t frames = 0;
    std::string setupError;  // the mission could not start
};

struct CampaignResult {
    std::vector<MissionRun> runs;  // in the order played; stops at a failure
    double gameSeconds = 0;        // from the splash to the end
    double wallSeconds = 0;
    std::string error;        // set when the run could not start
    std::string outputError;  // the trace or the recording was not written whole
};

// The campaign as a player goes through it: the splash, the main menu, the
// mission selection, then next after every completed mission.
CampaignResult PlayCampaign(const Options& options);

// Exit code of `play`: 0 complete, 10 fail, 1 nothing ended in time, 2 bad setup.
int RunPlay(const Options& options);

// Called around each game frame of a headless mission, the bot's turn left
// out: benchmarks count what the game's own frames do.
struct FrameEdges {
    std::function<void()> begin, end;
    // Once the mission's scene is up, before its first counted frame.
    std::function<void(World&)> loaded;
};
// One mission headless as `play` runs it; the setup error, if any, is the
// run's setupError.
MissionRun PlayLevelHeadless(const Options& options, const FrameEdges& edges);
// One mission in a window as `play --window` runs it, with the figures of
// its frames (the desktop benchmark). Exit code as RunPlay's.
int PlayLevelInWindowMeasured(const Options& options, const RenderQuality& quality,
                              DesktopStats& stats);
// Exit code of `campaign`: 0 when all eight missions complete.
int RunCampaign(const Options& options);

// Exit code of `replay`: the recorded run's own, or this when the run no
// longer matched its recording (the message says at which frame).
inline constexpr int kReplayDiverged = 11;
int RunReplay(const Options& options);

// The default run: the game in a window, or the campaign headless when
// there is no display.
int RunWindow(const Options& options);

[[nodiscard]] const char* OutcomeName(Outcome o);

}  // namespace siren::app

// Replays: a run as a file of the input that reached the game, frame by
// frame, after the seed, the run's options and the stored preferences it
// started from. Played back on the same build, the world runs the same
// frames and the trace comes out the same.
//
// The header keeps the effective ad settings (the settings file's items,
// then --ad-fill) so the machine that plays it back need not have the file.
// The file is JSON Lines: a header, then one line per frame holding its
// delta time and only what changed since the frame before (held keys, axes,
// focus, touches) plus the button presses and ad closes made before it and
// the downloads whose end the game sees in it. A few dozen bytes a frame, so
// a window run keeps its whole recording in memory for F9.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/core/world.h"
#include "platform/net/download_service.h"

namespace siren::app {

inline constexpr int kReplayFormat = 1;

struct Replay {
    std::string version = SIREN_VERSION;  // the build that recorded it
    Options options;                      // as the run started (no trace, data dir or record)
    std::map<std::string, int, std::less<>> prefs;  // the stored preferences at the start
    // Frames before this one are run unseen: a saved tail starts the run
    // from its beginning, since only that repeats it.
    int64_t showFrom = 0;
    std::vector<InputFrame> frames;
};

// The header line and the frame lines, as written.
[[nodiscard]] std::string ReplayHeaderLine(const Replay& replay);
// `previous` is the frame before (a default frame for the first).
[[nodiscard]] std::string ReplayFrameLine(const InputFrame& previous, const InputFrame& frame);

// Reads a replay file. Nullopt, with "FILE:LINE: what" in `error`, when it
// cannot be read, is not a replay, or was recorded by another build.
[[nodiscard]] std::optional<Replay> ReadReplay(const std::filesystem::path& file,
                                               std::string& error);

// Records the world's input from now on. With a path, each frame is also
// written as it comes, so a run that dies still leaves its replay.
class ReplayRecorder {
public:
    // Throws std::runtime_error naming the file when it cannot be written.
    ReplayRecorder(World& world, const Options& options, const std::filesystem::path& file);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Writes the whole run so far, to be shown from `seconds` of real time
    // before now. False, with the reason in `error`, when the file cannot be
    // written.
    bool SaveTail(const std::filesystem::path& file, double seconds, std::string& error) const;
    [[nodiscard]] size_t frames() const { return lines_.size(); }

private:
    void Add(const InputFrame& frame);

    World& world_;
    DownloadService& downloads_;
    Replay header_;
    std::vector<std::string> lines_;
    std::vector<double> endTimes_;  // unscaled time after each frame
    double elapsed_ = 0;
    InputFrame previous_;
    std::FILE* file_ = nullptr;
};

// Plays a replay's frames into a world, one app frame per Step. The world's
// downloads are held from the first Step on; hold them earlier when requests
// come before it.
class ReplayPlayer {
public:
    explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}

    // The next frame: its presses, its input, then the world's frame (or,
    // for a frame a full-screen ad held, the ad clock). False once the
    // frames are used up, or when the run no longer matches the recording
    // (a press finds no such button): `error` then says at which frame.
    bool Step(World& world);

    [[nodiscard]] const Replay& replay() const { return replay_; }
    [[nodiscard]] size_t next() const { return next_; }
    [[nodiscard]] bool showing() const { return int64_t(next_) >= replay_.showFrom; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    Replay replay_;
    size_t next_ = 0;
    std::string error_;
};

}  // namespace siren::app

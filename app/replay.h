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
// a window run keeps its recording in memory for F9, up to a limit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/core/world.h"
#include "platform/net/download_service.h"

namespace siren::app {

inline constexpr int kReplayFormat = 1;

// What one frame line may hold: more than a player's hands make is not a
// recording. A replay file is at most kMaxReplayBytes.
inline constexpr size_t kMaxReplayTouches = 20;
inline constexpr size_t kMaxReplayPresses = 64;
inline constexpr size_t kMaxReplayDownloads = 256;
inline constexpr uint64_t kMaxReplayBytes = uint64_t(64) << 20;
// A window run keeps this much of its recording in memory for F9.
inline constexpr size_t kKeptReplayBytes = size_t(64) << 20;
// Every this many frames the recording notes the game's state.
inline constexpr int kStateCheckEvery = 30;

// A digest of the game's state that a replay must reproduce (the player's
// position, the task, the health); the session supplies it.
using StateCheck = std::function<uint32_t(World&)>;

// The build's commit, and a digest of the content folder's files.
[[nodiscard]] const char* BuildCommit();
[[nodiscard]] std::string ContentDigest(const std::filesystem::path& content);

struct Replay {
    std::string version = SIREN_VERSION;  // the build that recorded it
    std::string commit = BuildCommit();
    std::string content;  // its ContentDigest; empty: not checked
    Options options;      // as the run started (no trace, data dir or record)
    std::map<std::string, int, std::less<>> prefs;  // the stored preferences at the start
    // Frames before this one are run unseen: a saved tail starts the run
    // from its beginning, since only that repeats it.
    int64_t showFrom = 0;
    std::vector<InputFrame> frames;
    // Read from a file, a frame's touches are touchLists[touchList[i]]: a
    // held finger is kept once, not once per frame. Empty: the frames' own.
    std::vector<std::vector<Touch>> touchLists;
    std::vector<uint32_t> touchList;
    // The state digests recorded before frames ran, by frame index.
    std::map<size_t, uint32_t> checks;
    // Set when the file ends in a cut line (a run killed mid-write): the
    // frames before it play.
    std::string cut;

    // Frame i whole, its touches included.
    [[nodiscard]] InputFrame FrameAt(size_t i) const {
        InputFrame f = frames[i];
        if (i < touchList.size()) f.touches = touchLists[touchList[i]];
        return f;
    }
};

// The header line and the frame lines, as written.
[[nodiscard]] std::string ReplayHeaderLine(const Replay& replay);
// `previous` is the frame before (a default frame for the first); a state
// check, when given, goes with the frame.
[[nodiscard]] std::string ReplayFrameLine(const InputFrame& previous, const InputFrame& frame,
                                          std::optional<uint32_t> check = std::nullopt);

// Reads a replay file. Nullopt, with "FILE:LINE: what" in `error`, when it
// cannot be read, is not a replay, or was recorded by another build.
[[nodiscard]] std::optional<Replay> ReadReplay(const std::filesystem::path& file,
                                               std::string& error);
// The same from the file's text, `name` standing for the file in errors.
// `thisBuildOnly` false reads a replay of another build or content too.
[[nodiscard]] std::optional<Replay> ParseReplay(std::string_view text, const std::string& name,
                                                std::string& error, bool thisBuildOnly = true);

// Records the world's input from now on. With a path, each frame is also
// written as it comes, so a run that dies still leaves its replay.
class ReplayRecorder {
public:
    // Throws std::runtime_error naming the file when it cannot be written.
    // `keepBytes` of the run stay in memory for SaveTail (0: none).
    ReplayRecorder(World& world, const Options& options, const std::filesystem::path& file,
                   size_t keepBytes = kKeptReplayBytes, StateCheck check = nullptr);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Writes the whole run so far, to be shown from `seconds` of real time
    // before now. False, with the reason in `error`, when the file cannot be
    // written.
    bool SaveTail(const std::filesystem::path& file, double seconds, std::string& error) const;
    [[nodiscard]] size_t frames() const { return frames_; }
    // Why the file stopped being written (a full disk, say); empty while fine.
    [[nodiscard]] const std::string& writeError() const { return writeError_; }

private:
    void Add(const InputFrame& frame);
    void Write(const std::string& line);

    World& world_;
    DownloadService& downloads_;
    Replay header_;
    StateCheck check_;
    std::string kept_;              // the frame lines kept for SaveTail, each ending in \n
    std::vector<double> endTimes_;  // unscaled time after each kept frame
    size_t keepBytes_;
    bool overflowed_ = false;  // the run outgrew keepBytes_: no tail repeats it
    size_t frames_ = 0;
    double elapsed_ = 0;
    InputFrame previous_;
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::string writeError_;
};

// Plays a replay's frames into a world, one app frame per Step. The world's
// downloads are held from the first Step on; hold them earlier when requests
// come before it.
class ReplayPlayer {
public:
    explicit ReplayPlayer(Replay replay, StateCheck check = nullptr)
        : replay_(std::move(replay)), check_(std::move(check)) {}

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
    StateCheck check_;
    size_t next_ = 0;
    std::string error_;
};

}  // namespace siren::app

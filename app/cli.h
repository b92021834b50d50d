// Command-line parsing for siren-city. Bad arguments give a message that
// names the flag and what it expects; the caller prints it and exits 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace siren::app {

enum class Command { Window, Play, Campaign, Validate, Replay, Help, Version };

struct Options {
    Command command = Command::Window;
    int level = 0;            // play: 1..8
    std::string bot = "win";  // win, hit-citizen, crash, water, idle, pause
    bool botGiven = false;
    uint64_t seed = 1;
    std::string trace;                                        // empty: none; "-": stdout
    std::string dataDir;                                      // empty: the default store folder
    std::string folder;                                       // validate
    double timeLimit = 900;                                   // game seconds before "nothing ended"
    std::vector<std::pair<double, std::string>> screenshots;  // --screenshot-at
    bool window = false;  // play: in a window instead of headless
    // --screenshot-on menu|drive|complete FILE (play --window)
    std::vector<std::pair<std::string, std::string>> eventShots;
    int windowWidth = 1280, windowHeight = 720;  // --window-size WxH
    std::string record;                          // --record FILE: the run's input as a replay
    std::string replayFile;                      // replay FILE
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // set when options is empty
};

[[nodiscard]] ParseResult ParseArguments(const std::vector<std::string>& args);
[[nodiscard]] std::string UsageText();
[[nodiscard]] bool IsBotMode(const std::string& mode);

}  // namespace siren::app

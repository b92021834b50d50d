// Command-line parsing for siren-city, through CLI11: help comes from the
// option table in cli.cpp, so adding an option there is all it takes. Bad
// arguments give a message that names the option and what it expects; the
// caller prints it and exits 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace siren::app {

enum class Command { Window, Play, Campaign, Validate, Replay };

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
    bool fast = false;    // in a window: fixed steps, drawn without waiting for the display
    // --screenshot-on menu|drive|arrival|complete FILE (play --window)
    std::vector<std::pair<std::string, std::string>> eventShots;
    int windowWidth = 1280, windowHeight = 720;  // --window-size WxH
    bool windowSizeGiven = false;                // else a player's window opens as it was left
    // --ad-fill FILL: test-mode ad networks' fill and load times, applied
    // in order over the settings file's.
    std::vector<std::string> adFill;
    std::string promoServer;  // --promo-server: the promo feeds' server; empty: shipped files
    std::string record;       // --record FILE: the run's input as a replay
    std::string replayFile;   // replay FILE
    std::string scene;        // play --scene NAME: a scene tried on mission `level`
};

// Exit codes, as the help lists them.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitNothingEnded = 1;  // also: validate found problems
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitOutputFailed = 6;  // a --trace or --record file not written whole
inline constexpr int kExitFail = 10;
inline constexpr int kExitUnexpected = 12;  // an error escaped the run; the message says what

struct ParseResult {
    std::optional<Options> options;  // run these
    std::string error;               // a bad argument: print to stderr, exit 2
    std::string text;                // --help or --version: print to stdout, exit 0
};

[[nodiscard]] ParseResult ParseArguments(const std::vector<std::string>& args);
// The manual page, siren-city.6, from the same tables as the help.
[[nodiscard]] std::string ManualPage();
[[nodiscard]] bool IsBotMode(const std::string& mode);

}  // namespace siren::app

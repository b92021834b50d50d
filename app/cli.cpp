#include "app/cli.h"

#include <charconv>

namespace siren::app {
namespace {

const char* const kBotModes[] = {"win", "hit-citizen", "crash", "water", "idle", "pause"};

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseDouble(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool IsBotMode(const std::string& mode) {
    for (const char* m : kBotModes)
        if (mode == m) return true;
    return false;
}

std::string UsageText() {
    return "usage: siren-city [COMMAND] [OPTIONS]\n"
           "\n"
           "commands:\n"
           "  (none)             open the game window at the splash\n"
           "  play --level N     play mission N (1-8) headless until its complete or fail screen\n"
           "  campaign           play missions 1 to 8 from the splash through the menus\n"
           "  validate [FOLDER]  check every scene and template file (default: the content "
           "folder)\n"
           "  replay FILE        play a recorded run again, headless (--window: in a window)\n"
           "  --help, --version\n"
           "\n"
           "options:\n"
           "  --bot MODE         win, hit-citizen, crash, water, idle or pause (default win)\n"
           "  --seed S           random seed (default 1); the same seed gives the same run\n"
           "  --trace FILE       write the run as JSON Lines to FILE (- for standard output)\n"
           "  --data-dir DIR     keep the saved preferences in DIR\n"
           "  --time-limit SEC   game seconds before a run counts as ended by nothing (default "
           "900)\n"
           "  --screenshot-at SECONDS FILE.png   (window) save a screenshot; repeatable\n"
           "  --window           play: show the mission in a window, from the main menu\n"
           "  --screenshot-on EVENT FILE.png     (play --window) save a screenshot at menu,\n"
           "                     drive or complete; repeatable\n"
           "  --window-size WxH  window size in screen points (default 1280x720)\n"
           "  --record FILE      write the run's input as a replay (F9 in the window saves\n"
           "                     one of the last two minutes)\n"
           "\n"
           "exit status: 0 complete, 10 fail, 1 nothing ended in time, 2 bad arguments\n";
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
    Options o;
    size_t i = 0;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    if (i < args.size() && !args[i].starts_with("-")) {
        const std::string& c = args[i++];
        if (c == "play")
            o.command = Command::Play;
        else if (c == "campaign")
            o.command = Command::Campaign;
        else if (c == "replay") {
            o.command = Command::Replay;
            if (i >= args.size() || args[i].starts_with("-"))
                return fail("replay needs the replay FILE to play");
            o.replayFile = args[i++];
        } else if (c == "validate") {
            o.command = Command::Validate;
            if (i < args.size() && !args[i].starts_with("-")) o.folder = args[i++];
        } else
            return fail("unknown command \"" + c +
                        "\"; expected play, campaign, replay or validate");
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.command = Command::Help;
        } else if (a == "--version") {
            o.command = Command::Version;
        } else if (a == "--level") {
            if (!value(v) || !ParseNumber(v, o.level) || o.level < 1 || o.level > 8)
                return fail("--level expects a mission number from 1 to 8" +
                            (v.empty() ? std::string() : ", not \"" + v + "\""));
        } else if (a == "--bot") {
            if (!value(v) || !IsBotMode(v))
                return fail("--bot expects win, hit-citizen, crash, water, idle or pause" +
                            (v.empty() ? std::string() : ", not \"" + v + "\""));
            o.bot = v;
            o.botGiven = true;
        } else if (a == "--seed") {
            if (!value(v) || !ParseNumber(v, o.seed))
                return fail("--seed expects a whole number" +
                            (v.empty() ? std::string() : ", not \"" + v + "\""));
        } else if (a == "--trace") {
            if (!value(o.trace) || o.trace.empty()) return fail("--trace expects a file name or -");
        } else if (a == "--data-dir") {
            if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir expects a folder");
        } else if (a == "--time-limit") {
            if (!value(v) || !ParseDouble(v, o.timeLimit) || o.timeLimit <= 0)
                return fail("--time-limit expects a positive number of seconds");
        } else if (a == "--screenshot-at") {
            double at = 0;
            std::string file;
            if (!value(v) || !ParseDouble(v, at) || at < 0 || !value(file) || file.empty())
                return fail("--screenshot-at expects SECONDS and FILE.png");
            o.screenshots.emplace_back(at, file);
        } else if (a == "--record") {
            if (!value(o.record) || o.record.empty()) return fail("--record expects a file name");
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--screenshot-on") {
            std::string file;
            if (!value(v) || (v != "menu" && v != "drive" && v != "complete") || !value(file) ||
                file.empty())
                return fail("--screenshot-on expects menu, drive or complete and FILE.png");
            o.eventShots.emplace_back(v, file);
        } else if (a == "--window-size") {
            const size_t x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.windowWidth) ||
                !ParseNumber(v.substr(x + 1), o.windowHeight) || o.windowWidth < 64 ||
                o.windowHeight < 64 || o.windowWidth > 16384 || o.windowHeight > 16384)
                return fail("--window-size expects WIDTHxHEIGHT, such as 960x540");
        } else {
            return fail("unknown option \"" + a + "\"; see siren-city --help");
        }
    }
    if (o.command == Command::Replay && (o.level || o.botGiven || !o.record.empty()))
        return fail("replay takes only --trace and --window: the rest comes from the file");
    if (o.command == Command::Play && o.level == 0)
        return fail("play needs --level N (a mission number from 1 to 8)");
    if (!o.eventShots.empty() && !(o.command == Command::Play && o.window))
        return fail("--screenshot-on works with play --window");
    return {o, {}};
}

}  // namespace siren::app

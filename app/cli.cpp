/*
 * Turns the command line into an Options, a text to print or an error message, and writes the
 * manual page, working from two tables, kFlags and kCommands. ParseArguments registers each option
 * row with the commands whose bits it carries; while CLI11 parses, the rows' store functions write
 * straight into one shared Options. Rules that involve more than one option, or a command and an
 * option, are checked only after parsing. ManualPage walks the same tables, so a new row shows up
 * in the parser, the help and the manual together. Row 0 of kCommands must stay the one without a
 * command name, because both rely on that index.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>

#include "ads/networks/ad_runtime.h"
#include "platform/core/numbers.h"

namespace siren::app {
namespace {

// The modes IsBotMode accepts. The --bot row spells them out again in its help and in its error
// text, so a new mode has to be added there too.
const char* const kBotModes[] = {"win", "hit-citizen", "crash", "water", "idle", "pause"};

// One bit per command, so a row can name several commands with |. A command with enum value 3 gets
// 1 << 3 = 8; the values must stay below the number of bits in an unsigned.
constexpr unsigned In(Command c) {
    return 1u << unsigned(c);
}
// Replay and Validate are left out, so options that set up a run are refused there. A row that
// also suits one of them adds its bit, as --trace does for Replay.
constexpr unsigned kRuns = In(Command::Window) | In(Command::Play) | In(Command::Campaign);

// Whole numbers and seconds through ParseWholeNumber: CLI11's own conversion
// takes "010" as octal, wraps "-1" into a huge seed and accepts "nan".
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    return ParseWholeNumber(text, out);
}

// Zero passes, while negative, infinite and NaN values are refused. An option that needs more than
// zero adds its own test, as --time-limit does.
bool ParseSeconds(const std::string& text, double& out) {
    return ParseNumber(text, out) && std::isfinite(out) && out >= 0;
}

using Values = const std::string*;  // one use's values, `count` of them

// One option. `commands` says which commands take it; the others refuse
// it by name. To add an option, add a row.
struct Flag {
    const char* name;    // "--level"; a positional argument's name has no dashes
    const char* values;  // shown after the name in help; nullptr for a switch
    int count;           // values per use
    bool repeatable;     // may be given more than once
    unsigned commands;   // In(...) bits
    const char* help;
    const char* expects;  // the error for wrong values: "NAME expects ..."
    // Returns false to refuse the values. It may have written to `o` by then, which does no harm
    // because the refusal throws and ParseArguments then returns no Options. A switch gets a null
    // `v` and must not read it. Being a plain function pointer, it only takes lambdas without
    // captures.
    bool (*store)(Values v, Options& o);
};

// The parser's callbacks keep references to these rows, so the table has to outlive parsing. A
// name may appear twice with different help, as --window does, but the two rows must not share a
// command: CLI11 refuses to register the same option name twice on one command.
const Flag kFlags[] = {
    {"--level", "N", 1, false, In(Command::Play), "the mission to play, 1 to 8 (required)",
     "a mission number from 1 to 8",
     [](Values v, Options& o) {
         // Since 0 is refused here, ParseArguments can take a level of 0 after parsing to mean
         // that --level was not given.
         return ParseNumber(v[0], o.level) && o.level >= 1 && o.level <= 8;
     }},
    {"--bot", "MODE", 1, false, kRuns,
     "who drives: win, hit-citizen, crash, water, idle or pause (default win)",
     "win, hit-citizen, crash, water, idle or pause",
     [](Values v, Options& o) {
         o.bot = v[0];
         o.botGiven = true;
         return IsBotMode(v[0]);
     }},
    {"--seed", "S", 1, false, kRuns, "random seed (default 1); the same seed gives the same run",
     "a whole number", [](Values v, Options& o) { return ParseNumber(v[0], o.seed); }},
    {"--trace", "FILE", 1, false, kRuns | In(Command::Replay),
     "write the run as JSON Lines to FILE (- for standard output)", "a file name or -",
     [](Values v, Options& o) {
         o.trace = v[0];
         return !o.trace.empty();
     }},
    {"--data-dir", "DIR", 1, false, kRuns, "keep the saved preferences in DIR", "a folder",
     [](Values v, Options& o) {
         o.dataDir = v[0];
         return !o.dataDir.empty();
     }},
    {"--time-limit", "SEC", 1, false, kRuns,
     "game seconds before a run counts as ended by nothing (default 900)",
     "a positive number of seconds",
     [](Values v, Options& o) { return ParseSeconds(v[0], o.timeLimit) && o.timeLimit > 0; }},
    {"--scene", "NAME", 1, false, In(Command::Play),
     "try the scene NAME of the build list (such as Demo) on mission --level, its "
     "LevelManager in test mode: headless for 5 s of game time, or in a window until closed",
     "a scene name such as Demo",
     [](Values v, Options& o) {
         o.scene = v[0];
         return !o.scene.empty();
     }},
    {"--screenshot-at", "SECONDS FILE.png", 2, true, In(Command::Window) | In(Command::Play),
     "save a screenshot at SECONDS of game time (play --window: since the mission's scene "
     "loaded); give the flag again for each more",
     "SECONDS and FILE.png",
     [](Values v, Options& o) {
         // Called once for each pair: "--screenshot-at 2.5 a.png" arrives as v[0] = "2.5" and v[1]
         // = "a.png". A time of 0 is allowed, an empty file name is not.
         double at = 0;
         if (!ParseSeconds(v[0], at) || v[1].empty()) return false;
         o.screenshots.emplace_back(at, v[1]);
         return true;
     }},
    {"--fast", nullptr, 0, false, kRuns,
     "in a window, fixed steps as fast as they run, without waiting for the display (headless "
     "runs always are)",
     "",
     [](Values, Options& o) {
         o.fast = true;
         return true;
     }},
    {"--window", nullptr, 0, false, In(Command::Play),
     "show the mission in a window, from the main menu", "",
     [](Values, Options& o) {
         o.window = true;
         return true;
     }},
    {"--window", nullptr, 0, false, In(Command::Replay), "play the recording back in a window", "",
     [](Values, Options& o) {
         o.window = true;
         return true;
     }},
    {"--screenshot-on", "EVENT FILE.png", 2, true, In(Command::Play),
     "(with --window) save a screenshot at menu, settings or selection (the menu's panels, "
     "opened for it), drive, arrival, complete or fail, or film (30 frames of the drive), or "
     "passes (the frames after the drive shot, each without one of the renderer's passes); "
     "give the flag again for each more",
     "menu, settings, selection, drive, arrival, complete, fail, film or passes and FILE.png",
     [](Values v, Options& o) {
         static constexpr std::string_view kEvents[] = {"menu",  "settings", "selection",
                                                        "drive", "arrival",  "complete",
                                                        "fail",  "film",     "passes"};
         if (std::find(std::begin(kEvents), std::end(kEvents), v[0]) == std::end(kEvents) ||
             v[1].empty())
             return false;
         o.eventShots.emplace_back(v[0], v[1]);
         return true;
     }},
    {"--window-size", "WxH", 1, false, In(Command::Window) | In(Command::Play),
     "window size in screen points (default 1280x720)", "WIDTHxHEIGHT, such as 960x540",
     [](Values v, Options& o) {
         // For "960x540" x is 3, so the width is read from "960" and the height from "540". The
         // test for npos has to come first in the return below, because without an 'x' the x + 1
         // would wrap to 0 and the whole text would be read as the height.
         const size_t x = v[0].find('x');
         o.windowSizeGiven = true;
         return x != std::string::npos && ParseNumber(v[0].substr(0, x), o.windowWidth) &&
                ParseNumber(v[0].substr(x + 1), o.windowHeight) && o.windowWidth >= 64 &&
                o.windowHeight >= 64 && o.windowWidth <= 16384 && o.windowHeight <= 16384;
     }},
    {"--ad-fill", "FILL", 1, true, kRuns,
     "test ads: fill=always|never|every:N|rate:R[:SEED] and load=SECONDS, for all formats or "
     "one (interstitial.fill=never); over the settings in ads.conf; give the flag again for each "
     "more",
     "key=value items such as fill=never or interstitial.fill=every:2,load=0.5",
     [](Values v, Options& o) {
         // The parsed settings are thrown away. Parsing here only makes a bad item fail as a
         // command line error; what is kept is the text, in the order the flags were given.
         AdSdkSettings check;
         std::string why;
         if (!ParseAdSdkSettings(v[0], check, why)) return false;
         o.adFill.push_back(v[0]);
         return true;
     }},
    {"--promo-server", "URL", 1, false, kRuns,
     "read the promo feeds from this server instead of the shipped files",
     "a host or an origin such as http://127.0.0.1:8080",
     [](Values v, Options& o) {
         o.promoServer = v[0];
         return !o.promoServer.empty();
     }},
    {"--record", "FILE", 1, false, kRuns,
     "write the run's input to FILE as a replay (in the window, F9 saves one of the last two "
     "minutes)",
     "a file name",
     [](Values v, Options& o) {
         o.record = v[0];
         return !o.record.empty();
     }},
    {"FILE", "FILE", 1, false, In(Command::Replay), "the replay to play (required)",
     "a replay file",
     [](Values v, Options& o) {
         o.replayFile = v[0];
         return !o.replayFile.empty();
     }},
    {"FOLDER", "FOLDER", 1, false, In(Command::Validate),
     "the content folder to check (default: the installed content)", "a folder",
     [](Values v, Options& o) {
         o.folder = v[0];
         return !o.folder.empty();
     }},
};

struct CommandInfo {
    Command command;
    const char* name;  // nullptr: no command, the window
    const char* description;
    // Shown below the command's help. Its first line is a heading, which ManualPage cuts from row
    // 0 because the manual has a section title of its own.
    const char* exitCodes;
};

// ParseArguments keeps an array of CLI11 apps with the same indexes as this table. Row 0's
// description needs a short first line and then the longer text, since ManualPage splits it at the
// first line break. The other descriptions have no full stop because ManualPage adds one.
const CommandInfo kCommands[] = {
    {Command::Window, nullptr,
     "Siren City: police missions in a city.\n"
     "With no command the game opens in a window; without a display it plays\n"
     "the campaign headless instead.",
     "exit status (each command's --help says which apply to it):\n"
     "  0   the mission or campaign is complete, the window was closed, or the\n"
     "      content is clean\n"
     "  1   nothing ended the run in time, the campaign did not complete, or\n"
     "      validate found problems\n"
     "  2   bad arguments, or content that cannot start\n"
     "  3   play --window: no display to open a window on\n"
     "  4   a display, but no window or OpenGL 3.3 context\n"
     "  5   a --screenshot-at or --screenshot-on shot was not taken or not written\n"
     "  6   the --trace or --record file could not be written whole\n"
     "  10  play: the mission failed\n"
     "  11  replay: the run no longer matches its recording\n"
     "  12  an error the game did not expect stopped it (the message says what)"},
    {Command::Play, "play", "play one mission headless until its complete or fail screen",
     "exit status:\n"
     "  0   the mission is complete\n"
     "  1   nothing ended it within --time-limit\n"
     "  2   bad arguments or content that cannot start\n"
     "  3   (--window) no display to open a window on\n"
     "  4   (--window) no window or OpenGL 3.3 context\n"
     "  5   (--window) a --screenshot-on shot was not taken or not written\n"
     "  6   the --trace or --record file could not be written whole\n"
     "  10  the mission failed"},
    {Command::Campaign, "campaign", "play missions 1 to 8 from the splash through the menus",
     "exit status:\n"
     "  0  all eight missions complete\n"
     "  1  a mission failed or ran out of time\n"
     "  2  bad arguments or content that cannot start\n"
     "  6  the --trace or --record file could not be written whole"},
    {Command::Validate, "validate",
     "check every scene and template file of a content folder without running it",
     "exit status:\n"
     "  0  no problems\n"
     "  1  problems, one line each\n"
     "  2  bad arguments"},
    {Command::Replay, "replay",
     "play a recorded run again, headless or in a window, to the same result and trace",
     "exit status:\n"
     "  the recorded run's own, or\n"
     "  2   bad arguments, or a file that is not a replay of this build\n"
     "  3   (--window) no display to open a window on\n"
     "  6   the --trace file could not be written whole\n"
     "  11  the run no longer matches its recording (the message says where)"},
};

// For "--level 9" the message reads: --level expects a mission number from 1 to 8, not "9". A null
// `value` leaves out the last part, for options that take several values where no single one can
// be blamed. The exception passes through CLI11 and ends in ParseArguments' last catch, which
// returns the text unchanged.
[[noreturn]] void Refuse(const Flag& f, const std::string* value) {
    std::string message = std::string(f.name) + " expects " + f.expects;
    if (value) message += ", not \"" + *value + "\"";
    throw CLI::ValidationError(message);
}

// The callbacks hold `f` and `o` by reference and run during parsing, so both must still exist
// then. ParseArguments declares its Options before the CLI11 app for this.
void AddFlag(CLI::App& app, const Flag& f, Options& o) {
    if (!f.values) {
        // Without disable_flag_override CLI11 would accept a value on a switch, such as
        // --fast=false, and the store function would turn the switch on regardless. With it the
        // value is an error, which ParseArguments words as "takes no value".
        app.add_flag_function(
               f.name, [&f, &o](int64_t) { f.store(nullptr, o); }, f.help)
            ->disable_flag_override();
        return;
    }
    CLI::Option* option = app.add_option(
        f.name,
        [&f, &o](const CLI::results_t& r) {
            // CLI11 hands over the values of all uses in one flat list. Two uses of
            // --screenshot-at give four values, so with a count of 2 the loop calls store for r[0]
            // and then for r[2]. A list that doesn't divide evenly would let store read past the
            // end, so it is refused first.
            if (r.empty() || r.size() % f.count != 0) Refuse(f, nullptr);
            for (size_t i = 0; i < r.size(); i += f.count)
                if (!f.store(&r[i], o)) Refuse(f, f.count == 1 ? &r[i] : nullptr);
            return true;
        },
        f.help);
    // A positional's name already says what its value is, so it gets no type name. Turning extra
    // arguments off makes one use take exactly `count` values; otherwise a repeatable option would
    // also swallow the arguments after it.
    option->type_name(f.name[0] == '-' ? f.values : "")
        ->type_size(f.count)
        ->allow_extra_args(false);
    // CLI11 writes a repeatable option as "FILL ...", which reads as many
    // values to one flag.
    if (f.name[0] == '-') option->option_text(f.values);
    // Lets the flag come back and keeps the values of every use in order. Options without this
    // fail on a second use with CLI11's "At Most" message, which ParseArguments rewords.
    if (f.repeatable)
        option->expected(1, CLI::detail::expected_max_vector_size)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Accepts both forms of an option: "--level" and "--level=9" find the --level row, "--levels"
// finds none. With several rows of one name the first is returned, which is enough for its name
// and expected values but not for its commands.
const Flag* FindFlag(const std::string& name) {
    for (const Flag& f : kFlags)
        if (name == f.name || name.starts_with(std::string(f.name) + "=")) return &f;
    return nullptr;
}

// Commands taking any row of that name: one option may have a row per command.
std::string CommandsTaking(const Flag& f) {
    unsigned commands = 0;
    // Joins the bits of all rows with this name, so --window gives "play or replay" although each
    // of its rows has only one command. The string_view makes this compare the text, not the
    // pointers.
    for (const Flag& g : kFlags)
        if (std::string_view(g.name) == f.name) commands |= g.commands;
    std::string names;
    for (const CommandInfo& c : kCommands)
        if (commands & In(c.command)) {
            if (!names.empty()) names += " or ";
            names += c.name ? c.name : "no command";
        }
    return names;
}

// Why an argument that no option of `c` took is wrong.
std::string Unexpected(const CommandInfo& c, const std::string& arg) {
    const std::string help =
        c.name ? std::string("siren-city ") + c.name + " --help" : std::string("siren-city --help");
    // A lone "-" is not treated as an option and gets one of the messages further down.
    if (arg.starts_with("-") && arg.size() > 1) {
        // A known option can only be left over because this command has no row for it. "campaign
        // --level 3" gives: --level does not apply to campaign; it goes with play.
        if (const Flag* f = FindFlag(arg))
            return std::string(f->name) + " does not apply to " +
                   (c.name ? c.name : "the game without a command") + "; it goes with " +
                   CommandsTaking(*f);
        return "unknown option \"" + arg + "\"; see " + help;
    }
    if (!c.name)
        return "unknown command \"" + arg + "\"; expected play, campaign, replay or validate";
    return "unexpected argument \"" + arg + "\"; see " + help;
}

}  // namespace

// The match is exact, including case. This is the check behind --bot, so it decides which modes
// reach Options.
bool IsBotMode(const std::string& mode) {
    for (const char* m : kBotModes)
        if (mode == m) return true;
    return false;
}

namespace {

// Roff text: a backslash and a minus are escaped, and a line may not start
// with a control character.
std::string Roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        // The sequence \& prints nothing but keeps the next character from being read as the start
        // of a request. The text's first character counts as a line start even when a caller puts
        // it in mid-line, where the extra sequence doesn't show.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

void ManualOptions(std::string& out, const CommandInfo& c) {
    for (const Flag& f : kFlags) {
        if (!(f.commands & In(c.command))) continue;
        // After .TP roff takes the next line as the tag and what follows as its indented text, so
        // the name and the help must be on separate lines.
        out += ".TP\n";
        if (f.name[0] == '-')
            out += "\\fB" + Roff(f.name) + "\\fR" +
                   (f.values ? " \\fI" + Roff(f.values) + "\\fR" : "");
        else
            out += "\\fI" + Roff(f.name) + "\\fR";
        out += "\n" + Roff(f.help) + "\n";
    }
}

// " FILE" when the command needs it, " [FOLDER]" when it may take it.
std::string Positionals(const CommandInfo& c) {
    std::string out;
    for (const Flag& f : kFlags) {
        if (f.name[0] == '-' || !(f.commands & In(c.command))) continue;
        // The help text itself decides this: FILE ends in "(required)" and is printed bare, FOLDER
        // doesn't and gets brackets. Rewording the help therefore changes the synopsis. The parser
        // doesn't look at it; the check for replay's FILE is in ParseArguments.
        const bool required = std::string_view(f.help).ends_with("(required)");
        out += required ? " \\fI" + Roff(f.name) + "\\fR" : " [\\fI" + Roff(f.name) + "\\fR]";
    }
    return out;
}

}  // namespace

std::string ManualPage() {
    const std::string_view about = kCommands[0].description;
    const size_t firstLine = about.find('\n');
    // SIREN_VERSION has to be a string literal, as it is joined to the text on both sides at
    // compile time.
    std::string out = ".TH SIREN\\-CITY 6 \"\" \"siren\\-city " SIREN_VERSION "\" \"Games\"\n";
    out += ".SH NAME\nsiren\\-city \\- police missions in a city\n";
    out += ".SH SYNOPSIS\n.B siren\\-city\n[\\fIOPTIONS\\fR]\n";
    // Starts at 1 because row 0 has a null name, which Roff could not take.
    for (size_t i = 1; i < std::size(kCommands); ++i)
        out += ".br\n.B siren\\-city " + Roff(kCommands[i].name) + "\n[\\fIOPTIONS\\fR]" +
               Positionals(kCommands[i]) + "\n";
    out += ".SH DESCRIPTION\n" + Roff(about.substr(firstLine + 1)) + "\n";
    out += ".SH OPTIONS\nWith no command:\n";
    ManualOptions(out, kCommands[0]);
    out += ".TP\n\\fB\\-\\-help\\fR, \\fB\\-h\\fR\nthe help of the game or of one command\n";
    out += ".TP\n\\fB\\-\\-version\\fR\nthe version\n";
    out += ".SH COMMANDS\n";
    for (size_t i = 1; i < std::size(kCommands); ++i) {
        out += ".SS " + Roff(kCommands[i].name) + "\n" + Roff(kCommands[i].description) + ".\n";
        ManualOptions(out, kCommands[i]);
    }
    // Drops the heading line. The .nf request below keeps the remaining lines as they are, so the
    // columns of codes and meanings survive.
    std::string_view codes = kCommands[0].exitCodes;
    codes.remove_prefix(codes.find('\n') + 1);
    out += ".SH EXIT STATUS\n.nf\n" + Roff(codes) + "\n.fi\n";
    return out;
}

// The result takes one of three forms: Options with both texts empty, an error message alone, or
// the help or version text alone. `args` must not include the program's name.
ParseResult ParseArguments(const std::vector<std::string>& args) {
    Options o;
    CLI::App app(kCommands[0].description, "siren-city");
    app.set_version_flag("--version", std::string("siren-city ") + SIREN_VERSION);
    app.require_subcommand(0, 1);
    // Entry i belongs to kCommands[i], with the main app standing for the window. The subcommands
    // are owned by `app`, so these pointers hold only as long as it does.
    CLI::App* apps[std::size(kCommands)] = {&app};
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        if (i > 0) apps[i] = app.add_subcommand(kCommands[i].name, kCommands[i].description);
        // Makes CLI11 keep unknown arguments instead of throwing, so that Unexpected can say which
        // command an option belongs to.
        apps[i]->allow_extras();
        apps[i]->footer(kCommands[i].exitCodes);
        for (const Flag& f : kFlags)
            if (f.commands & In(kCommands[i].command)) AddFlag(*apps[i], f, o);
    }

    auto fail = [](std::string message) {
        return ParseResult{std::nullopt, std::move(message), {}};
    };
    try {
        // CLI11's parse for a vector takes arguments from the back, so they must be in reverse:
        // play --level 3 is passed as "3", "--level", "play".
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // The help is that of the chosen command if there is one, since CLI11 passes the request
        // on to it. This catch and the next two must stay ahead of the one for ParseError, the
        // base class of all three.
        return {std::nullopt, {}, app.help()};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, {}, std::string(e.what()) + "\n"};
    } catch (const CLI::ArgumentMismatch& e) {
        // CLI11 says "--level: 1 required N missing"; say what the option expects.
        const std::string what = e.what();
        if (const size_t override = what.find(" was given a disallowed flag override");
            override != std::string::npos)
            return fail("--" + what.substr(0, override) + " takes no value");
        // Cuts the option's name from the front of CLI11's message, here "--level". If that names
        // no row, the message is returned as it is.
        const Flag* f = FindFlag(what.substr(0, what.find(':')));
        if (!f) return fail(what);
        if (what.find("At Most") != std::string::npos)
            return fail(std::string(f->name) + " is given more than once");
        return fail(std::string(f->name) + " expects " + f->expects);
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }

    // Stays 0 when no command was given, which selects the window's row.
    size_t chosen = 0;
    for (size_t i = 1; i < std::size(kCommands); ++i)
        if (app.got_subcommand(apps[i])) chosen = i;
    const CommandInfo& command = kCommands[chosen];
    o.command = command.command;
    // Leftovers of the main app are reported before those of the command, and only the first one.
    // With no command, a stray word ends up here as an unknown command.
    if (const auto extra = app.remaining(); !extra.empty())
        return fail(Unexpected(kCommands[0], extra.front()));
    if (chosen != 0) {
        if (const auto extra = apps[chosen]->remaining(); !extra.empty())
            return fail(Unexpected(command, extra.front()));
        // An option placed before the command is taken by the main app and has already been
        // stored, yet it is refused: "--seed 5 play" is answered with siren-city play --seed. The
        // test of the Window bit comes first because get_option throws for a name the main app
        // doesn't have.
        for (const Flag& f : kFlags)
            if ((f.commands & In(Command::Window)) && app.get_option(f.name)->count() > 0)
                return fail(std::string(f.name) + " goes after the command: siren-city " +
                            command.name + " " + f.name + " ...");
    }
    if (o.command == Command::Play) {
        if (o.level == 0) return fail("play needs --level N (a mission number from 1 to 8)");
        if (!o.window && !o.eventShots.empty())
            return fail("--screenshot-on works with play --window");
        // Asks whether the option was used, since the size has a default and its values alone
        // wouldn't tell.
        if (!o.window && apps[chosen]->get_option("--window-size")->count() > 0)
            return fail("--window-size works with play --window");
        if (!o.window && !o.screenshots.empty())
            return fail("--screenshot-at works with play --window");
        if (!o.scene.empty() && !o.eventShots.empty())
            return fail("--screenshot-on shows a mission; with --scene use --screenshot-at");
        if (!o.scene.empty() && !o.record.empty())
            return fail("--record works with a mission, not with --scene");
    }
    // The positional is not marked as required in CLI11, so its absence is caught here, after any
    // leftover arguments have been reported.
    if (o.command == Command::Replay && o.replayFile.empty())
        return fail("replay needs the replay FILE to play");
    return {o, {}, {}};
}

}  // namespace siren::app

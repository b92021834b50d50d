/*
 * Turns a run's input into text, one JSON object per line, and plays it back. The recorder hooks
 * the world's input; ReplayFrameLine writes each frame as its difference from the one before, to a
 * file and to a copy in memory that SaveTail can save. ParseReplay checks the header against this
 * build and its content, then lays each line over one running InputFrame. ReplayPlayer::Step feeds
 * those frames to a world and stops at the first sign that the run differs. Writer and reader must
 * agree on names, element order and the starting frame, so change them together.
 */
#include "app/replay.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>

#include "ads/networks/ad_sdks.h"
#include "app/build_commit.h"
#include "platform/core/content_dir.h"
#include "platform/core/json_doc.h"
#include "platform/core/text_file.h"
#include "platform/gameservices/game_services.h"
#include "platform/net/download_service.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"

namespace siren::app {
namespace {

// CommandNamed maps an index here to a command, so the order matters: 0 is Window, 1 is Play, 2 is
// Campaign.
const char* const kCommandNames[] = {"window", "play", "campaign"};
// Press entries for the player's closes of a full-screen ad and of a
// game-services screen.
const char* const kCloseAd = "closeAd";
const char* const kCloseGameScreen = "closeGameScreen";

// The spellings must match kCommandNames, or a written header would not read back. Commands with
// no case of their own are written as "window".
const char* CommandName(Command c) {
    switch (c) {
        case Command::Play:
            return "play";
        case Command::Campaign:
            return "campaign";
        default:
            return "window";
    }
}

// Gives nullopt for a name outside the table, "replay" and "validate" included, which ReadHeader
// reports as an unknown command.
std::optional<Command> CommandNamed(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kCommandNames[i])
            return i == 0 ? Command::Window : i == 1 ? Command::Play : Command::Campaign;
    return std::nullopt;
}

// The null pointer picks the SirenEnumTable overload by its type. `k` is not checked here, so it
// must be a valid index of that table.
const char* KeyName(size_t k) {
    return SirenEnumTable(static_cast<KeyCode*>(nullptr))[k].name;
}

// The search starts at 1, as the writer's loop does, so entry 0 of the table can be neither
// written nor read as a held key.
std::optional<size_t> KeyNamed(const std::string& name) {
    const EnumTable& table = SirenEnumTable(static_cast<KeyCode*>(nullptr));
    for (size_t k = 1; k < table.size(); ++k)
        if (name == table[k].name) return k;
    return std::nullopt;
}

// Each touch becomes [finger, phase, x, y], the element order ReadTouches expects.
Json TouchesJson(const std::vector<Touch>& touches) {
    Json out = Json::array();
    for (const Touch& t : touches)
        out.push_back({t.fingerId, int(t.phase), t.position.x, t.position.y});
    return out;
}

// The type test comes first because get<double>() throws on a string or another non-number.
bool IsFinite(const Json& j) {
    return j.is_number() && std::isfinite(j.get<double>());
}

// A number that fits T exactly, or nullopt: out-of-range values convert
// with undefined behaviour.
template <class T>
std::optional<T> WholeNumber(const Json& j) {
    // The JSON library's is_number_integer() is true for unsigned values too, so this test must
    // come first: a seed above 2^63-1 would not survive the int64_t branch. For T = int,
    // 3000000000 is over 2147483647 and gives nullopt.
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        if (v <= uint64_t(std::numeric_limits<T>::max())) return T(v);
    } else if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        // Both limits are compared as int64_t, before the value is narrowed. A fraction such as
        // 1.5 enters neither branch and ends as nullopt.
        if constexpr (std::is_signed_v<T>) {
            if (v >= int64_t(std::numeric_limits<T>::min()) &&
                v <= int64_t(std::numeric_limits<T>::max()))
                return T(v);
        } else if (v >= 0 && uint64_t(v) <= uint64_t(std::numeric_limits<T>::max())) {
            // The sign was tested before the cast: -1 as uint64_t is 2^64-1, which would pass the
            // limit when T is uint64_t.
            return T(v);
        }
    }
    return std::nullopt;
}

// An optional axis of a frame line, -1..1.
bool ReadAxis(const Json& j, const char* name, float& out, std::string& error) {
    auto it = j.find(name);
    // An absent axis is not an error: `out` keeps the value of the frame before, which is how the
    // writer leaves out what did not change.
    if (it == j.end()) return true;
    if (!IsFinite(*it) || std::abs(it->get<double>()) > 1) {
        error = std::string("\"") + name + "\" is a number from -1 to 1";
        return false;
    }
    out = it->get<float>();
    return true;
}

// Like ReadAxis, leaves `out` alone when the name is absent, so what the caller put there is the
// default.
bool ReadFlag(const Json& j, const char* name, bool& out, std::string& error) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    if (!it->is_boolean()) {
        error = std::string("\"") + name + "\" is true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

// Replaces the whole list, since a line that mentions touches carries the full set and not a
// change to it.
bool ReadTouches(const Json& list, std::vector<Touch>& touches, std::string& error) {
    if (!list.is_array() || list.size() > kMaxReplayTouches) {
        error =
            "\"touches\" is a list of at most " + std::to_string(kMaxReplayTouches) + " touches";
        return false;
    }
    touches.clear();
    for (const Json& t : list) {
        // Each step depends on the one before: without a four-element array there is no finger,
        // without a finger no phase, and a missing phase ends the test below before t[2] and t[3]
        // are read. So a short or misshapen entry is never indexed.
        const auto finger = t.is_array() && t.size() == 4 ? WholeNumber<int>(t[0]) : std::nullopt;
        const auto phase = finger ? WholeNumber<int>(t[1]) : std::nullopt;
        if (!phase || *phase < 0 || *phase > int(TouchPhase::Canceled) || !IsFinite(t[2]) ||
            !IsFinite(t[3])) {
            error = "a touch is [finger, phase 0-4, x, y]";
            return false;
        }
        touches.push_back({*finger, TouchPhase(*phase), {t[2].get<float>(), t[3].get<float>()}});
    }
    return true;
}

// Appends to `presses` without clearing it; ReadFrame empties the list first.
bool ReadPresses(const Json& list, std::vector<InputPress>& presses, std::string& error) {
    const char* const what =
        "a press is [slot, generation, \"button name\"], \"closeAd\" or \"closeGameScreen\"";
    if (!list.is_array() || list.size() > kMaxReplayPresses) {
        error = "\"press\" is a list of at most " + std::to_string(kMaxReplayPresses) + " presses";
        return false;
    }
    for (const Json& p : list) {
        // The two closes are plain strings with no button behind them, so they are matched before
        // the array form and get an empty handle and name.
        if (p == kCloseAd || p == kCloseGameScreen) {
            presses.push_back(
                {{},
                 {},
                 p == kCloseAd ? InputPress::Act::CloseAd : InputPress::Act::CloseGameScreen});
            continue;
        }
        // Worked out once so that p[0] and p[1] are looked at only in a three-element array.
        const bool shaped = p.is_array() && p.size() == 3 && p[2].is_string();
        const auto slot = shaped ? WholeNumber<uint32_t>(p[0]) : std::nullopt;
        const auto generation = shaped ? WholeNumber<uint32_t>(p[1]) : std::nullopt;
        if (!slot || !generation) {
            error = what;
            return false;
        }
        presses.push_back({{*slot, *generation}, p[2].get<std::string>()});
    }
    return true;
}

// Reads one frame line over the frame before it; the touches only when the
// line changes them (`touchesChanged`).
bool ReadFrame(const Json& j, InputFrame& f, bool& touchesChanged, std::optional<uint32_t>& check,
               std::string& error) {
    // From here `f` is changed in place, so after a false return it may be half updated.
    // ParseReplay gives up on the whole replay then and does not use it again.
    if (!j.is_object() || !j.contains("dt") || !IsFinite(j["dt"])) {
        error = "a frame line needs \"dt\", its delta time in seconds";
        return false;
    }
    if (j["dt"].get<double>() < 0 || j["dt"].get<double>() > 60) {
        error = "\"dt\" is from 0 to 60 seconds";
        return false;
    }
    f.deltaTime = j["dt"].get<float>();
    // "ad" is not carried over from the frame before: it starts false on each line, and the writer
    // repeats it for each frame the world did not run.
    bool ad = false;
    if (!ReadFlag(j, "ad", ad, error)) return false;
    f.worldRan = !ad;
    if (auto it = j.find("keys"); it != j.end()) {
        if (!it->is_array() || it->size() > kKeyCount) {
            error = "\"keys\" is a list of key names";
            return false;
        }
        // The list names all keys held, so the old ones are released first. An empty list means
        // that none is down.
        f.keys.fill(false);
        for (const Json& name : *it) {
            const auto k = name.is_string() ? KeyNamed(name.get<std::string>()) : std::nullopt;
            if (!k) {
                error = "unknown key " + name.dump() + " in \"keys\"";
                return false;
            }
            f.keys[*k] = true;
        }
    }
    // These values stay as they were when the line omits them. The chain stops at the first
    // failure, so `error` describes that one.
    if (!ReadAxis(j, "throttle", f.throttle, error) || !ReadAxis(j, "steer", f.steer, error) ||
        !ReadFlag(j, "brake", f.brake, error) || !ReadFlag(j, "handbrake", f.handbrake, error) ||
        !ReadFlag(j, "focus", f.focused, error))
        return false;
    touchesChanged = j.contains("touches");
    if (touchesChanged && !ReadTouches(j["touches"], f.touches, error)) return false;
    // Presses and downloads happen in one frame and do not last, so unlike keys or touches they
    // are emptied even when the line has none.
    f.presses.clear();
    if (auto it = j.find("press"); it != j.end() && !ReadPresses(*it, f.presses, error))
        return false;
    f.downloads.clear();
    if (auto it = j.find("downloads"); it != j.end()) {
        if (!it->is_array() || it->size() > kMaxReplayDownloads) {
            error = "\"downloads\" is a list of at most " + std::to_string(kMaxReplayDownloads) +
                    " request numbers";
            return false;
        }
        for (const Json& d : *it) {
            const auto number = WholeNumber<int64_t>(d);
            // The sign carries the outcome: 7 is request 7 ended well, -7 is request 7 failed.
            // Zero cannot show a sign, so it is refused.
            if (!number || *number == 0) {
                error = "\"downloads\" holds request numbers, negative for a failed one";
                return false;
            }
            f.downloads.push_back(*number);
        }
    }
    // Most frames carry no digest, so one left from an earlier line must not stay in `check`.
    check.reset();
    if (auto it = j.find("check"); it != j.end()) {
        check = WholeNumber<uint32_t>(*it);
        if (!check) {
            error = "\"check\" is the state digest, a whole number";
            return false;
        }
    }
    return true;
}

}  // namespace

// ReadHeader takes most of these names with at(), which throws on a missing one, so a field
// dropped or renamed here must change there too.
std::string ReplayHeaderLine(const Replay& r) {
    const Options& o = r.options;
    Json prefs = Json::object();
    for (const auto& [key, value] : r.prefs) prefs[key] = value;
    Json j = {{"replay", kReplayFormat},  {"version", r.version},
              {"commit", r.commit},       {"content", r.content},
              {"seed", o.seed},           {"command", CommandName(o.command)},
              {"level", o.level},         {"bot", o.bot},
              {"botGiven", o.botGiven},   {"window", o.window},
              {"timeLimit", o.timeLimit}, {"windowSize", {o.windowWidth, o.windowHeight}},
              {"adFill", o.adFill},       {"promoServer", o.promoServer},
              {"prefs", prefs},           {"showFrom", r.showFrom}};
    return j.dump();
}

// A frame of 0.25 s with nothing changed and no events is just {"dt":0.25}. `previous` must be the
// frame the last line was made from, or the reader rebuilds a different state.
std::string ReplayFrameLine(const InputFrame& previous, const InputFrame& f,
                            std::optional<uint32_t> check) {
    // The float widens to a double without loss and is printed with enough digits to read back the
    // same, so playback gets the exact recorded step.
    Json j = {{"dt", f.deltaTime}};
    if (check) j["check"] = *check;
    if (!f.worldRan) j["ad"] = true;
    // When the last key is released this writes an empty list, which the reader needs in order to
    // let the keys go.
    if (f.keys != previous.keys) {
        Json keys = Json::array();
        for (size_t k = 1; k < f.keys.size(); ++k)
            if (f.keys[k]) keys.push_back(KeyName(k));
        j["keys"] = std::move(keys);
    }
    if (f.throttle != previous.throttle) j["throttle"] = f.throttle;
    if (f.steer != previous.steer) j["steer"] = f.steer;
    if (f.brake != previous.brake) j["brake"] = f.brake;
    if (f.handbrake != previous.handbrake) j["handbrake"] = f.handbrake;
    if (f.focused != previous.focused) j["focus"] = f.focused;
    if (f.touches != previous.touches) j["touches"] = TouchesJson(f.touches);
    // Written whenever there are some, with no comparison: two frames that press the same button
    // are two presses.
    if (!f.presses.empty()) {
        Json presses = Json::array();
        for (const InputPress& p : f.presses) switch (p.act) {
                case InputPress::Act::CloseAd:
                    presses.push_back(kCloseAd);
                    break;
                case InputPress::Act::CloseGameScreen:
                    presses.push_back(kCloseGameScreen);
                    break;
                default:
                    presses.push_back({p.button.index, p.button.generation, p.name});
            }
        j["press"] = std::move(presses);
    }
    if (!f.downloads.empty()) j["downloads"] = f.downloads;
    // The replace handler keeps dump() from throwing on a button name that is not valid UTF-8. The
    // indent of -1 keeps the object on one line, as the format needs.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Reports bad values through `error`, but a missing field or a wrong type throws a Json exception
// from at() or get(), so call it inside a try as ParseReplay does.
bool ReadHeader(const Json& h, Replay& r, std::string& error) {
    Options& o = r.options;
    const auto seed = WholeNumber<uint64_t>(h.at("seed"));
    if (!seed) return (error = "\"seed\" is a whole number from 0 to 2^64-1", false);
    o.seed = *seed;
    const auto command = CommandNamed(h.at("command").get<std::string>());
    if (!command) return (error = "unknown command " + h["command"].dump(), false);
    o.command = *command;
    const auto level = WholeNumber<int>(h.at("level"));
    // Play needs a real mission. The other commands may carry 0, the value Options starts with.
    const int lowest = o.command == Command::Play ? 1 : 0;
    if (!level || *level < lowest || *level > 8)
        return (error = "\"level\" is a mission number from 1 to 8, not " + h["level"].dump(),
                false);
    o.level = *level;
    o.bot = h.at("bot").get<std::string>();
    if (!IsBotMode(o.bot)) return (error = "unknown bot mode " + h["bot"].dump(), false);
    o.botGiven = h.at("botGiven").get<bool>();
    o.window = h.at("window").get<bool>();
    const Json& limit = h.at("timeLimit");
    if (!IsFinite(limit) || limit.get<double>() <= 0 || limit.get<double>() > 1e7)
        return (error = "\"timeLimit\" is a positive number of seconds", false);
    o.timeLimit = limit.get<double>();
    // at() throws when "windowSize" is not a list or is too short, so that case ends as a bad
    // header and not as a read past the end.
    const auto width = WholeNumber<int>(h.at("windowSize").at(0));
    const auto height = WholeNumber<int>(h.at("windowSize").at(1));
    if (!width || !height || *width < 64 || *height < 64 || *width > 16384 || *height > 16384)
        return (error = "\"windowSize\" is [width, height], each 64 to 16384", false);
    o.windowWidth = *width;
    o.windowHeight = *height;
    // value() makes these two optional: an absent field reads as empty, while one of the wrong
    // type still throws.
    o.adFill = h.value("adFill", std::vector<std::string>());
    o.promoServer = h.value("promoServer", std::string());
    for (const auto& [key, value] : h.at("prefs").items()) {
        const auto v = WholeNumber<int>(value);
        if (!v) return (error = "\"prefs\": " + key + " is a whole number that fits an int", false);
        r.prefs[key] = *v;
    }
    // The frames are not read yet, so only the lower bound is tested here; ParseReplay compares it
    // with the frame count at the end.
    const auto showFrom = WholeNumber<int64_t>(h.value("showFrom", Json(0)));
    if (!showFrom || *showFrom < 0) return (error = "\"showFrom\" is a frame number", false);
    r.showFrom = *showFrom;
    return true;
}

}  // namespace

const char* BuildCommit() {
    return SIREN_COMMIT;
}

// Hashes each regular file's relative path and text into 16 hex digits. Paths are relative and use
// forward slashes, so moving the folder does not change the digest, while renaming a file does.
std::string ContentDigest(const std::filesystem::path& content) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // An error ends the walk without throwing, and the files found so far are hashed. With none
    // found, the digest is the starting value, cbf29ce484222325.
    for (auto it = std::filesystem::recursive_directory_iterator(content, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory iteration has no defined order, and the hash depends on order.
    std::sort(files.begin(), files.end());
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    auto mix = [&h](std::string_view bytes) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and flip the upper bits of `h` too. The product wraps modulo 2^64 by
        // design.
        for (const char c : bytes) h = (h ^ uint8_t(c)) * 1099511628211ull;
    };
    for (const auto& file : files) {
        std::string text, why;
        mix(file.lexically_relative(content).generic_string());
        // The zero byte parts name from text, so "ab" holding "c" differs from "a" holding "bc".
        // The length is given because a view made from "\0" alone would be empty.
        mix(std::string_view("\0", 1));
        if (ReadTextFile(file, text, why)) mix(text);
    }
    // Sixteen hex digits and the closing zero.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::optional<Replay> ReadReplay(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!ReadTextFile(file, text, error, kMaxReplayBytes)) {
        error = file.string() + ": cannot read the replay: " + error;
        return std::nullopt;
    }
    return ParseReplay(text, file.string(), error);
}

std::optional<Replay> ParseReplay(std::string_view text, const std::string& name,
                                  std::string& error, bool thisBuildOnly) {
    // Returns nullopt so that callers can write `return fail(...)`; the message reads name:line:
    // what.
    auto fail = [&](size_t line, const std::string& what) {
        error = name + ":" + std::to_string(line) + ": " + what;
        return std::nullopt;
    };
    // Each line through the game's own reader, with its depth limit.
    size_t at = 0, line = 0;
    // Splits without copying, so `text` must outlive the views. A final newline adds no empty
    // line: "a\nb\n" and "a\nb" both give two.
    auto nextLine = [&](std::string_view& out) {
        if (at >= text.size()) return false;
        const size_t end = text.find('\n', at);
        out = text.substr(at, end == std::string::npos ? text.npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        ++line;
        return true;
    };
    std::string_view lineText;
    if (!nextLine(lineText)) return fail(1, "empty file, not a replay");
    std::string why;
    const std::optional<Json> header = ParseJson(lineText, why);
    if (!header) return fail(1, "not a siren-city replay: " + why);
    if (!header->is_object() || !header->contains("replay"))
        return fail(1, "not a siren-city replay (no \"replay\" header)");
    const Json& h = *header;
    // Tested before the other fields, since another format may name or shape them differently.
    if (h["replay"] != kReplayFormat)
        return fail(1, "replay format " + h["replay"].dump() + ", this build reads " +
                           std::to_string(kReplayFormat));
    Replay r;
    // A header field that is not text reads as none, never as a throw.
    auto textOf = [&h](const char* key) {
        const auto it = h.find(key);
        return it != h.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string version = textOf("version");
    const std::string commit = textOf("commit");
    // A fresh Replay already holds this build's version and commit, so `r` serves as the side to
    // compare with.
    if (thisBuildOnly && (version != r.version || commit != r.commit))
        return fail(1, "recorded by siren-city " + version + " (" + commit + "), this is " +
                           r.version + " (" + r.commit +
                           "); a replay repeats only on the build that recorded it");
    try {
        if (!ReadHeader(h, r, why)) return fail(1, why);
        r.content = textOf("content");
    } catch (const Json::exception& e) {
        return fail(1, std::string("bad header: ") + e.what());
    }
    if (thisBuildOnly && !r.content.empty()) {
        // Hashing reads the whole content folder, so it is done once per process, on the first
        // replay that needs it.
        static const std::string here = ContentDigest(ContentDir());
        if (r.content != here)
            return fail(1, "recorded on other content (digest " + r.content + ", this is " + here +
                               "); a replay repeats only on the content it was made on");
    }
    // Lives across the loop because each line states only changes. It must start equal to the
    // recorder's first `previous_`.
    InputFrame frame;
    while (nextLine(lineText)) {
        if (lineText.empty()) continue;
        // The last line of a run killed mid-write has no end: the frames
        // before it still play.
        const bool last = at >= text.size() && text.back() != '\n';
        const std::optional<Json> j = ParseJson(lineText, why);
        // Only a line that does not parse counts as cut. A last line without a newline that is
        // valid JSON is read like the others, and a bad field in it is still an error.
        if (!j && last) {
            r.cut = name + ":" + std::to_string(line) +
                    ": the file ends in a cut line; playing the " +
                    std::to_string(r.frames.size()) + " whole frames before it";
            break;
        }
        if (!j) return fail(line, why);
        bool touchesChanged = false;
        std::optional<uint32_t> check;
        try {
            if (!ReadFrame(*j, frame, touchesChanged, check, why)) return fail(line, why);
        } catch (const Json::exception& e) {
            return fail(line, e.what());
        }
        // Frames share touch lists by index. If touches change on frames 0 and 3 of five,
        // touchLists holds two lists and touchList reads 0, 0, 0, 1, 1. The first frame always
        // adds a list, so the index below never underflows.
        if (touchesChanged || r.touchLists.empty()) r.touchLists.push_back(frame.touches);
        r.touchList.push_back(uint32_t(r.touchLists.size() - 1));
        // The key is the frame's index from 0, so it must be taken before push_back.
        if (check) r.checks[r.frames.size()] = *check;
        r.frames.push_back(frame);
        // The stored copy drops its touches, now held in touchLists; `frame` keeps them for the
        // next line to build on.
        r.frames.back().touches.clear();
    }
    if (r.showFrom > int64_t(r.frames.size()))
        return fail(1, "\"showFrom\" is past the last frame");
    return r;
}

// Takes the preferences as they are now for the header, so build the recorder before the run
// changes any. An empty `file` records to memory only. Throws if the file cannot be opened.
ReplayRecorder::ReplayRecorder(World& world, const Options& options,
                               const std::filesystem::path& file, size_t keepBytes,
                               StateCheck check)
    : world_(world),
      downloads_(world.Service<DownloadService>()),
      check_(std::move(check)),
      keepBytes_(keepBytes),
      path_(file) {
    downloads_.HoldDeliveries();
    header_.options = options;
    header_.prefs = PrefsStore::Instance().AllValues();
    header_.content = ContentDigest(ContentDir());
    if (!file.empty()) {
        file_ = std::fopen(file.c_str(), "w");
        if (!file_)
            throw std::runtime_error("cannot write the replay file \"" + file.string() +
                                     "\": " + std::strerror(errno));
        Write(ReplayHeaderLine(header_));
    }
    // The callback holds `this`, so the recorder must stay at one address for as long as it is
    // hooked.
    world_.input().SetRecorder([this](const InputFrame& f) { Add(f); });
}

ReplayRecorder::~ReplayRecorder() {
    // Unhooked first, so that no later frame calls into a destroyed object. The world must
    // therefore outlive the recorder.
    world_.input().SetRecorder(nullptr);
    if (file_ && std::fclose(file_) != 0 && writeError_.empty())
        writeError_ =
            "cannot write the replay file \"" + path_.string() + "\": " + std::strerror(errno);
}

// Whole lines, flushed: a run killed mid-way leaves every frame before.
void ReplayRecorder::Write(const std::string& line) {
    // The first failure sticks: nothing is written after it, so the file never continues past a
    // gap.
    if (!file_ || !writeError_.empty()) return;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
        std::fputc('\n', file_) == EOF || std::fflush(file_) != 0)
        writeError_ =
            "cannot write the replay file \"" + path_.string() + "\": " + std::strerror(errno);
}

void ReplayRecorder::Add(const InputFrame& input) {
    InputFrame frame = input;
    // A frame the world does not run has no update to hand downloads to.
    if (frame.worldRan) frame.downloads = downloads_.TakeEnded();
    std::optional<uint32_t> check;
    // Falls on frames 0, kStateCheckEvery, twice that and so on. `frames_` is still this frame's
    // index from 0, the same number ParseReplay uses as the key.
    if (check_ && frames_ % kStateCheckEvery == 0) check = check_(world_);
    const std::string line = ReplayFrameLine(previous_, frame, check);
    previous_ = std::move(frame);
    previous_.presses.clear();
    previous_.downloads.clear();
    // Reads the step from `previous_` because `frame` has been moved from.
    elapsed_ += previous_.deltaTime;
    ++frames_;
    // Comes before the overflow test, so a run too long for memory is still recorded in full to
    // its file.
    Write(line);
    if (overflowed_) return;
    // Counts the text kept, the new line and the end times held so far. With keepBytes_ at 0 the
    // first frame already overflows, so nothing is kept.
    if (kept_.size() + line.size() + endTimes_.size() * sizeof(double) >= keepBytes_) {
        // Only a whole run repeats, so a run past the limit keeps none.
        overflowed_ = true;
        // Swapping with an empty string gives the memory back, where clear() may keep the
        // capacity.
        std::string().swap(kept_);
        std::vector<double>().swap(endTimes_);
        return;
    }
    kept_ += line;
    kept_ += '\n';
    endTimes_.push_back(elapsed_);
}

// Saves the run from its start, since frames build on earlier ones; `seconds` only sets where
// showing begins. The shift by 20 turns bytes into MB: 67108864 gives 64.
bool ReplayRecorder::SaveTail(const std::filesystem::path& file, double seconds,
                              std::string& error) const {
    if (overflowed_ || keepBytes_ == 0) {
        error = "the run is too long to save as a replay (its input passed " +
                std::to_string(keepBytes_ >> 20) +
                " MB, and a replay starts at the run's beginning); start with --record FILE to "
                "record a long run";
        return false;
    }
    Replay r = header_;
    // With 20 frames of 0.5 s and a tail of 3 s, elapsed_ is 10 and frames ending by 7 are
    // skipped: indexes 0 to 13. `from` becomes 14, leaving six frames, or 3 s. A tail longer than
    // the run gives 0.
    size_t from = 0;
    // Frames that ended before the tail began (give or take rounding) run unseen.
    while (from < endTimes_.size() && endTimes_[from] <= elapsed_ - seconds + 1e-6) ++from;
    r.showFrom = int64_t(from);
    std::ofstream out(file, std::ios::binary);
    out << ReplayHeaderLine(r) << '\n' << kept_;
    // Closed before the test because buffered data may fail to reach the disk only now.
    out.close();
    if (!out) {
        error = "cannot write the replay file \"" + file.string() + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Plays one frame. False means either the end of the replay or a divergence; error_ is set for the
// second and then blocks further steps.
bool ReplayPlayer::Step(World& world) {
    if (next_ >= replay_.frames.size() || !error_.empty()) return false;
    const InputFrame f = replay_.FrameAt(next_);
    auto diverged = [&](const std::string& what) {
        error_ = "replay frame " + std::to_string(next_ + 1) + ": " + what +
                 "; the run has gone its own way";
        return false;
    };
    // Presses come before the ad comparison below, because closing an ad changes whether one is
    // showing.
    for (const InputPress& p : f.presses) {
        if (p.act == InputPress::Act::CloseAd) {
            if (!CloseFullScreenAd(world))
                return diverged("the recorded close of a full-screen ad finds none showing");
            continue;
        }
        if (p.act == InputPress::Act::CloseGameScreen) {
            auto& services = world.Service<GameServices>();
            if (!services.openScreen())
                return diverged("the recorded close of a game-services screen finds none open");
            services.CloseScreen();
            continue;
        }
        // The handle alone is not enough: if the run has drifted, it may lead to a different
        // button, so the name must match too. A handle that resolves to another kind of component
        // gives null from the cast.
        auto* button = dynamic_cast<Button*>(ResolveComponent(&world, p.button));
        if (!button || button->name() != p.name)
            return diverged("the recorded press of \"" + p.name + "\" finds no such button");
        button->Press();
    }
    // The world runs exactly when no ad shows, so the two flags must differ; equal values mean
    // that the recording and this run disagree.
    if (f.worldRan == FullScreenAdShowing(world))
        return diverged(f.worldRan ? "a full-screen ad shows where the recording ran the world"
                                   : "the recording waited on an ad that is not showing");
    auto& downloads = world.Service<DownloadService>();
    downloads.HoldDeliveries();
    // Announced before the frame runs, so the service knows which downloads should end in it. A
    // mismatch seen during the frame is picked up after RunAppFrame.
    for (const int64_t d : f.downloads) {
        std::string why;
        if (!downloads.ExpectEnded(d, why)) return diverged(why);
    }
    // Compares the state after the presses and before the frame runs. Without a check_ function
    // the recorded digests are passed over.
    if (auto it = replay_.checks.find(next_); check_ && it != replay_.checks.end())
        if (const uint32_t now = check_(world); now != it->second)
            return diverged(
                "the game's state (the player's position, the task or the health) "
                "differs from the recording's");
    // The input must be in place before RunAppFrame, which plays the frame with it.
    world.input().Restore(f);
    ++next_;
    RunAppFrame(world, f.deltaTime);
    if (!downloads.deliveryMismatch().empty()) {
        // next_ has already moved on, so it equals the number, counted from 1, that `diverged`
        // gives as next_ + 1.
        error_ = "replay frame " + std::to_string(next_) + ": " + downloads.deliveryMismatch() +
                 "; the run has gone its own way";
        return false;
    }
    return true;
}

}  // namespace siren::app

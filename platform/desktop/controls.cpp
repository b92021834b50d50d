/*
 * Turns the controls file into a Controls value and back, and edits bindings in between. Loading
 * starts from the defaults, lays the file's entries over them and checks the merged result for
 * clashes, so what it returns is either wholly the file's or wholly the defaults. The rebinding
 * functions keep the same rules on a live Controls: one key or button for one action, Escape for
 * pause, the menu buttons for menus. Names, array indexes and Action values share one order, which
 * is how a name found in the table becomes an action.
 */
#include "platform/desktop/controls.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/content_dir.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"

namespace siren {
namespace {

// Built from kKeyActions, so a name's index here is also its Action value and its place in
// Controls::keys and Controls::pad. The two orders must match; the header's assertion compares
// only their lengths.
constexpr std::array<std::string_view, size_t(Action::Count)> kNames = [] {
    std::array<std::string_view, size_t(Action::Count)> names{};
    for (size_t a = 0; a < names.size(); ++a) names[a] = kKeyActions[a].name;
    return names;
}();

// The action names come first and the other settings after them: ParsePad cuts this text at ",
// pauseOnFocusLost" to list the actions alone, so that entry must stay first after the names.
std::string KnownEntries() {
    std::string out;
    for (std::string_view n : kNames) out += std::string(out.empty() ? "" : ", ") + std::string(n);
    return out + ", pauseOnFocusLost, pad, padDeadZone, padSteering";
}

// Press and back in every menu; a drive action on them would fire both.
bool MenuButton(SDL_GameControllerButton b) {
    return b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_B ||
           b == SDL_CONTROLLER_BUTTON_START;
}

// A name from the file as a message shows it: a hostile file's 50 MB key
// name would otherwise fill the on-screen notice and the memory with it.
std::string Shown(std::string_view name) {
    // A 50-byte name shows as its first 40 bytes and "... (50 characters)".
    constexpr size_t kShown = 40;
    if (name.size() <= kShown) return std::string(name);
    return std::string(name.substr(0, kShown)) + "... (" + std::to_string(name.size()) +
           " characters)";
}

// Stream formatting drops trailing zeros, so a limit reads "0.5" in a message where std::to_string
// would give "0.500000".
std::string FormatNumber(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The "pad" object: {"siren": "leftshoulder", "brake": null}. *error names
// what is wrong, without the place (the caller adds the line).
bool ParsePad(const Json& value, Controls& c, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (!value.is_object())
        return fail("\"pad\" must be an object like {\"siren\": \"leftshoulder\"}");
    // Entries are written into c as they are read, so a failure can leave it half changed;
    // ParseControls then throws that copy away.
    for (const auto& [name, button] : value.items()) {
        const auto it = std::find(kNames.begin(), kNames.end(), name);
        if (it == kNames.end())
            return fail("\"pad\": unknown action \"" + Shown(name) + "\"; the actions are " +
                        KnownEntries().substr(0, KnownEntries().find(", pauseOnFocusLost")));
        SDL_GameControllerButton b = SDL_CONTROLLER_BUTTON_INVALID;
        // Null passes even for an action that takes keys only, because ControlsJson writes a pad
        // entry for every action and its output must load again.
        if (!button.is_null() && !kKeyActions[size_t(it - kNames.begin())].padSlot)
            return fail("\"pad\": \"" + name + "\" takes keys only; leave it out");
        if (button.is_string()) {
            b = SDL_GameControllerGetButtonFromString(button.get<std::string>().c_str());
            if (b == SDL_CONTROLLER_BUTTON_INVALID)
                return fail("\"pad\": \"" + name + "\": unknown button \"" +
                            Shown(button.get<std::string>()) +
                            "\"; use names such as \"x\", \"y\", \"leftshoulder\", \"dpup\", "
                            "or null for none");
            if (MenuButton(b))
                return fail(
                    "\"pad\": \"" + name +
                    "\": a, b and start are kept for pressing and backing out in the menus");
        } else if (!button.is_null()) {
            return fail("\"pad\": \"" + name + "\" must be a button name or null");
        }
        // A null entry arrives here as INVALID and so removes the default button. The clash check
        // after the loop sees defaults too: giving an action a button that another holds by
        // default is refused unless the file also moves or clears that other one.
        c.pad[size_t(it - kNames.begin())] = b;
    }
    // A button does one thing, as a key does.
    for (size_t a = 0; a < c.pad.size(); ++a)
        for (size_t b = a + 1; b < c.pad.size(); ++b)
            if (c.pad[a] != SDL_CONTROLLER_BUTTON_INVALID && c.pad[a] == c.pad[b])
                return fail("\"pad\": the button \"" +
                            std::string(SDL_GameControllerGetStringForButton(c.pad[a])) +
                            "\" is bound to both \"" + std::string(kNames[a]) + "\" and \"" +
                            std::string(kNames[b]) + "\"; give each its own");
    return true;
}

}  // namespace

// The action must be a real one: Count would index past the end of the table.
std::string_view ActionName(Action action) {
    return kNames[size_t(action)];
}

KeyCode GameKey(Action action) {
    switch (action) {
        case Action::Siren:
            return KeyCode::H;
        case Action::LookBack:
            return KeyCode::C;
        case Action::ResetCar:
            return KeyCode::R;
        case Action::Replay:
            return KeyCode::F9;
        default:
            return KeyCode::None;
    }
}

// Goes through SDL's name lookups, as the file parser does, so defaults and file entries end up as
// the same kind of value. Empty key names are unused slots and are skipped; an empty pad name
// means no button.
Controls Controls::Defaults() {
    Controls c;
    for (size_t a = 0; a < kKeyActions.size(); ++a) {
        for (std::string_view name : kKeyActions[a].keys)
            if (!name.empty())
                c.keys[a].push_back(SDL_GetScancodeFromName(std::string(name).c_str()));
        c.pad[a] =
            kKeyActions[a].pad.empty()
                ? SDL_CONTROLLER_BUTTON_INVALID
                : SDL_GameControllerGetButtonFromString(std::string(kKeyActions[a].pad).c_str());
    }
    return c;
}

bool Controls::Binds(Action a, SDL_Scancode key) const {
    const auto& k = of(a);
    return std::find(k.begin(), k.end(), key) != k.end();
}

// Both settings are clamped again here, since a Controls can be filled in without the parser. That
// also keeps the divisor at 0.5 or more.
float Controls::StickSteer(float travel) const {
    const float dead = std::clamp(padDeadZone, 0.0f, kMaxDeadZone);
    const float beyond = std::fabs(travel) - dead;
    // Written as a negated test so that a NaN travel also gives 0.
    if (!(beyond > 0)) return 0;
    // Rescaling makes steering start from 0 at the edge of the dead zone instead of jumping. With
    // a dead zone of 0.15, a travel of 0.575 is 0.425 beyond it, and 0.425 / 0.85 gives 0.5; at
    // padSteering 2 that is already full lock.
    const float steer = beyond / (1 - dead) * std::clamp(padSteering, kMinSteering, kMaxSteering);
    return std::copysign(std::min(steer, 1.0f), travel);
}

// Both refusals come before the first write, which is what leaves the bindings untouched when it
// returns false.
bool Rebind(Controls& controls, Action action, int slot, SDL_Scancode key, std::string* why) {
    auto refuse = [&](std::string message) {
        if (why) *why = std::move(message);
        return false;
    };
    const std::string keyName = SDL_GetScancodeName(key);
    if (key == SDL_SCANCODE_ESCAPE && action != Action::Pause)
        return refuse("Escape is kept for pause, the way out of the game");
    // An action left without keys would be saved as an empty list, which ParseControls refuses
    // along with the rest of the file.
    for (size_t b = 0; b < controls.keys.size(); ++b)
        if (Action(b) != action && controls.keys[b] == std::vector{key})
            return refuse(keyName + " is the only key for " + std::string(kKeyActions[b].label) +
                          "; give " + std::string(kKeyActions[b].label) + " another key first");
    for (auto& keys : controls.keys) std::erase(keys, key);
    auto& keys = controls.keys[size_t(action)];
    // With keys Up and W, putting A in slot 1 gives Up and A; with W alone it gives W and A. A
    // slot outside a full list replaces the last key.
    if (slot >= 0 && size_t(slot) < keys.size())
        keys[size_t(slot)] = key;
    else if (keys.size() < size_t(kKeySlots))
        keys.push_back(key);
    else
        keys.back() = key;
    return true;
}

// Passing SDL_CONTROLLER_BUTTON_INVALID clears the action's button: it is no menu button, and the
// loop that takes a button from other actions then changes nothing.
bool RebindPad(Controls& controls, Action action, SDL_GameControllerButton button,
               std::string* why) {
    if (MenuButton(button)) {
        if (why) *why = "A, B and Start are kept for pressing and backing out in the menus";
        return false;
    }
    if (!kKeyActions[size_t(action)].padSlot) {
        if (why) *why = std::string(kKeyActions[size_t(action)].label) + " takes keys only";
        return false;
    }
    for (auto& b : controls.pad)
        if (b == button) b = SDL_CONTROLLER_BUTTON_INVALID;
    controls.pad[size_t(action)] = button;
    return true;
}

// Returns at the first problem found. Entries are checked one by one as they are read, clashes
// between actions only once all are in. A null error pointer is allowed and just loses the
// message.
std::optional<Controls> ParseControls(std::string_view text, const std::string& where,
                                      std::string* error) {
    auto fail = [&](std::string message) -> std::optional<Controls> {
        if (error) *error = where + ": " + message;
        return std::nullopt;
    };
    // The line of an entry, for the checks that need the whole file read first.
    auto entryAt = [&](std::string_view entry) {
        const size_t at = text.find("\"" + std::string(entry) + "\"");
        return where + ":" + std::to_string(at == text.npos ? 0 : LineOfOffset(text, at)) + ": ";
    };
    // Through JsonDoc: its depth limit keeps a hostile file from running the stack out.
    std::string why;
    const std::optional<Json> parsed = ParseJson(text, why);
    if (!parsed) return fail("not valid JSON (" + why + ")");
    const Json& doc = *parsed;
    if (!doc.is_object()) return fail("expected an object like {\"throttle\": [\"Up\", \"W\"]}");
    Controls c = Controls::Defaults();
    for (const auto& [name, value] : doc.items()) {
        if (name == "pauseOnFocusLost") {
            if (!value.is_boolean()) return fail("\"pauseOnFocusLost\" must be true or false");
            c.pauseOnFocusLost = value.get<bool>();
            continue;
        }
        if (name == "padDeadZone" || name == "padSteering") {
            const bool dead = name == "padDeadZone";
            const float lo = dead ? 0 : Controls::kMinSteering;
            const float hi = dead ? Controls::kMaxDeadZone : Controls::kMaxSteering;
            // Compared as double, before narrowing: a value a hair above the limit could otherwise
            // round down to it as a float and pass.
            if (!value.is_number() || !(value.get<double>() >= lo && value.get<double>() <= hi)) {
                if (error)
                    *error = entryAt(name) + "\"" + name + "\" must be a number from " +
                             FormatNumber(lo) + " to " + FormatNumber(hi);
                return std::nullopt;
            }
            (dead ? c.padDeadZone : c.padSteering) = value.get<float>();
            continue;
        }
        if (name == "pad") {
            // ParsePad's message has no place in it, so the file and line are put in front here.
            if (!ParsePad(value, c, error)) {
                if (error) *error = entryAt("pad") + *error;
                return std::nullopt;
            }
            continue;
        }
        const auto it = std::find(kNames.begin(), kNames.end(), name);
        if (it == kNames.end())
            return fail("unknown entry \"" + Shown(name) + "\"; the entries are " + KnownEntries());
        std::vector<std::string> keyNames;
        // A lone string is treated as a list of one, so "Space" and ["Space"] mean the same from
        // here on.
        if (value.is_string()) {
            keyNames.push_back(value.get<std::string>());
        } else if (value.is_array() &&
                   std::all_of(value.begin(), value.end(), [](auto& v) { return v.is_string(); })) {
            for (const auto& v : value) keyNames.push_back(v.get<std::string>());
        } else {
            return fail("\"" + name + "\" must be a key name or a list of key names");
        }
        std::vector<SDL_Scancode> keys;
        for (const std::string& k : keyNames) {
            const SDL_Scancode code = SDL_GetScancodeFromName(k.c_str());
            if (code == SDL_SCANCODE_UNKNOWN)
                return fail("\"" + name + "\": unknown key \"" + Shown(k) +
                            "\"; use key names such as \"W\", \"Up\", \"Space\", \"Return\", "
                            "\"Left Shift\"");
            keys.push_back(code);
        }
        // Only an empty list gets here, as an unknown name has already returned.
        if (keys.empty()) {
            if (error)
                *error = entryAt(name) + "\"" + name +
                         "\" has no key; give it one or leave it out for its default";
            return std::nullopt;
        }
        if (keys.size() > size_t(kKeySlots)) {
            if (error)
                *error = entryAt(name) + "\"" + name + "\" has " + std::to_string(keys.size()) +
                         " keys; an action takes two at most";
            return std::nullopt;
        }
        // The list replaces the action's defaults as a whole: naming one key for an action with
        // two default keys leaves it with one.
        c.keys[size_t(it - kNames.begin())] = std::move(keys);
    }
    // Escape is how a player gets out of anything; one key must not do two things.
    for (size_t a = 0; a < kNames.size(); ++a)
        for (const SDL_Scancode key : c.keys[a]) {
            if (key == SDL_SCANCODE_ESCAPE && Action(a) != Action::Pause) {
                if (error)
                    *error = entryAt(kNames[a]) + "\"" + std::string(kNames[a]) +
                             "\": Escape is kept for pause, the way out of the game";
                return std::nullopt;
            }
            // Starting at a + 1 looks at each pair of actions once. Because all entries are in by
            // now, a file can swap the keys of two actions whichever it lists first.
            for (size_t b = a + 1; b < kNames.size(); ++b)
                if (c.Binds(Action(b), key)) {
                    // One side of a clash may be a default that the file never mentions. The
                    // message then points at the line of the other action, the one the player
                    // wrote.
                    const std::string_view inFile =
                        text.find("\"" + std::string(kNames[b]) + "\"") != text.npos ? kNames[b]
                                                                                     : kNames[a];
                    if (error)
                        *error = entryAt(inFile) + "the key \"" + SDL_GetScancodeName(key) +
                                 "\" is bound to both \"" + std::string(kNames[a]) + "\" and \"" +
                                 std::string(kNames[b]) + "\"; give each its own";
                    return std::nullopt;
                }
        }
    return c;
}

std::filesystem::path DefaultControlsPath() {
    return UserFilePath("XDG_CONFIG_HOME", ".config", "controls.json");
}

Controls LoadControls(const std::filesystem::path& path, std::string* problem) {
    // An empty path is treated like a missing file: defaults, with no message.
    if (path.empty()) return Controls::Defaults();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Controls::Defaults();  // no file: silently
    std::string text, error;
    // A read error gets the path added here, while ParseControls has already put it in its own
    // messages. Either way, control falls through to the report below with error filled in.
    if (!ReadTextFile(path, text, error, kMaxSettingsFileBytes))
        error = path.string() + ": " + error;
    else if (auto c = ParseControls(text, path.string(), &error))
        return *c;
    error += "; using the default controls until the file is fixed.";
    Log::Error(error);
    if (problem) *problem = error;
    return Controls::Defaults();
}

// Writes every action and setting, defaults included, so a saved file no longer follows later
// changes to the defaults. The ordered type keeps the entries in Action order, where plain json
// would sort them by name.
std::string ControlsJson(const Controls& controls) {
    nlohmann::ordered_json j;
    for (size_t a = 0; a < size_t(Action::Count); ++a) {
        nlohmann::json keys = nlohmann::json::array();
        for (SDL_Scancode k : controls.keys[a]) keys.push_back(SDL_GetScancodeName(k));
        j[std::string(kNames[a])] = keys;
    }
    j["pauseOnFocusLost"] = controls.pauseOnFocusLost;
    // No button is written as null and not left out: a missing entry would bring the default
    // button back on the next load.
    nlohmann::ordered_json pad = nlohmann::ordered_json::object();
    for (size_t a = 0; a < size_t(Action::Count); ++a)
        pad[std::string(kNames[a])] =
            controls.pad[a] == SDL_CONTROLLER_BUTTON_INVALID
                ? nlohmann::ordered_json(nullptr)
                : nlohmann::ordered_json(SDL_GameControllerGetStringForButton(controls.pad[a]));
    j["pad"] = pad;
    // In hundredths, as a player would write them (not 0.20000000298).
    auto hundredths = [](float v) { return std::round(double(v) * 100) / 100; };
    // The allowed limits are whole hundredths themselves, so rounding cannot push a valid value
    // out of the range that ParseControls accepts.
    j["padDeadZone"] = hundredths(controls.padDeadZone);
    j["padSteering"] = hundredths(controls.padSteering);
    return j.dump(2) + "\n";
}

// Writes a file beside the target and renames it over the old one, so a failed write leaves the
// previous bindings in place.
bool SaveControls(const Controls& controls, const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    // The result is not checked here: if the folder cannot be made, opening the new file fails and
    // is reported below. The rename sets ec afresh.
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temp = path.string() + ".new";
    {
        // The block closes the stream before the rename, so the file is complete when it takes the
        // final name.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << ControlsJson(controls);
        // Flushing pushes buffered text out, so a full disk shows up here; a failed open is caught
        // by the same test.
        if (!out.flush()) {
            if (error) *error = "cannot write " + temp.string();
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec && error) *error = "cannot replace " + path.string() + " (" + ec.message() + ")";
    return !ec;
}

std::string KeyLabel(const Controls& controls, Action action) {
    std::string out;
    for (SDL_Scancode k : controls.of(action))
        out += (out.empty() ? "" : ", ") + std::string(SDL_GetScancodeName(k));
    return out.empty() ? "(none)" : out;
}

// The pad slot is tested first because it is no index into the keys. Any other slot outside the
// action's list gives an empty label.
std::string SlotLabel(const Controls& controls, Action action, int slot) {
    if (slot == kPadSlot) {
        const SDL_GameControllerButton b = controls.pad[size_t(action)];
        return b == SDL_CONTROLLER_BUTTON_INVALID ? "" : SDL_GameControllerGetStringForButton(b);
    }
    const auto& keys = controls.of(action);
    return slot >= 0 && size_t(slot) < keys.size() ? SDL_GetScancodeName(keys[size_t(slot)]) : "";
}

// For an unknown name the search ends at the table's end, whose index equals Action::Count, so
// callers must check for that before indexing with the result.
Action ActionOf(std::string_view name) {
    const auto it = std::find(kNames.begin(), kNames.end(), name);
    return Action(it - kNames.begin());
}

}  // namespace siren

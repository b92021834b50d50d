#include "platform/desktop/controls.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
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

constexpr std::array<std::string_view, size_t(Action::Count)> kNames{
    "throttle",  "reverse", "left",  "right",      "brake",
    "handbrake", "pause",   "press", "fullscreen", "screenshot"};

std::string KnownEntries() {
    std::string out;
    for (std::string_view n : kNames) out += std::string(out.empty() ? "" : ", ") + std::string(n);
    return out + ", pauseOnFocusLost";
}

// A name from the file as a message shows it: a hostile file's 50 MB key
// name would otherwise fill the on-screen notice and the memory with it.
std::string Shown(std::string_view name) {
    constexpr size_t kShown = 40;
    if (name.size() <= kShown) return std::string(name);
    return std::string(name.substr(0, kShown)) + "... (" + std::to_string(name.size()) +
           " characters)";
}

}  // namespace

std::string_view ActionName(Action action) {
    return kNames[size_t(action)];
}

Controls Controls::Defaults() {
    Controls c;
    auto set = [&](Action a, std::vector<SDL_Scancode> k) { c.keys[size_t(a)] = std::move(k); };
    set(Action::Throttle, {SDL_SCANCODE_UP, SDL_SCANCODE_W});
    set(Action::Reverse, {SDL_SCANCODE_DOWN, SDL_SCANCODE_S});
    set(Action::SteerLeft, {SDL_SCANCODE_LEFT, SDL_SCANCODE_A});
    set(Action::SteerRight, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_D});
    set(Action::Brake, {SDL_SCANCODE_SPACE});
    set(Action::Handbrake, {SDL_SCANCODE_LSHIFT});
    set(Action::Pause, {SDL_SCANCODE_ESCAPE});
    set(Action::Press, {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER});
    set(Action::Fullscreen, {SDL_SCANCODE_F11});
    set(Action::Screenshot, {SDL_SCANCODE_F12});
    return c;
}

bool Controls::Binds(Action a, SDL_Scancode key) const {
    const auto& k = of(a);
    return std::find(k.begin(), k.end(), key) != k.end();
}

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
        const auto it = std::find(kNames.begin(), kNames.end(), name);
        if (it == kNames.end())
            return fail("unknown entry \"" + Shown(name) + "\"; the entries are " + KnownEntries());
        std::vector<std::string> keyNames;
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
        if (keys.empty()) {
            if (error)
                *error = entryAt(name) + "\"" + name +
                         "\" has no key; give it one or leave it out for its default";
            return std::nullopt;
        }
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
            for (size_t b = a + 1; b < kNames.size(); ++b)
                if (c.Binds(Action(b), key)) {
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
    if (path.empty()) return Controls::Defaults();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Controls::Defaults();  // no file: silently
    std::string text, error;
    if (!ReadTextFile(path, text, error, kMaxSettingsFileBytes))
        error = path.string() + ": " + error;
    else if (auto c = ParseControls(text, path.string(), &error))
        return *c;
    error += "; using the default controls until the file is fixed.";
    Log::Error(error);
    if (problem) *problem = error;
    return Controls::Defaults();
}

std::string ControlsJson(const Controls& controls) {
    nlohmann::ordered_json j;
    for (size_t a = 0; a < size_t(Action::Count); ++a) {
        nlohmann::json keys = nlohmann::json::array();
        for (SDL_Scancode k : controls.keys[a]) keys.push_back(SDL_GetScancodeName(k));
        j[std::string(kNames[a])] = keys;
    }
    j["pauseOnFocusLost"] = controls.pauseOnFocusLost;
    return j.dump(2) + "\n";
}

bool SaveControls(const Controls& controls, const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temp = path.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << ControlsJson(controls);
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

Action ActionOf(std::string_view name) {
    const auto it = std::find(kNames.begin(), kNames.end(), name);
    return Action(it - kNames.begin());
}

}  // namespace siren

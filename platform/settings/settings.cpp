#include "platform/settings/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/core/content_dir.h"
#include "platform/core/host.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"

namespace siren {
namespace {

constexpr std::array<std::string_view, 3> kSchemes{"keyboard", "gamepad", "touch"};
constexpr std::string_view kEntries =
    "masterVolume, musicVolume, effectsVolume, controls, shadows, multisampling, "
    "resolutionScale, fullscreen";

// Reads one entry into `s`; a message when the value does not fit.
std::string ReadEntry(const JsonDoc& doc, const JsonNode& n, std::string_view key, Settings& s) {
    auto number = [&](float& out, float lo, float hi) -> std::string {
        const bool numeric = n.isInteger() || n.kind == JsonKind::Float;
        const double v = n.kind == JsonKind::Float      ? n.number
                         : n.kind == JsonKind::Unsigned ? double(n.unsignedInteger)
                                                        : double(n.integer);
        if (!numeric || !std::isfinite(v) || v < lo || v > hi) {
            char range[64];
            std::snprintf(range, sizeof range, "%g to %g", double(lo), double(hi));
            return "\"" + std::string(key) + "\" must be a number from " + range + ", not " +
                   doc.Source(n);
        }
        out = float(v);
        return {};
    };
    auto flag = [&](bool& out) -> std::string {
        if (n.kind != JsonKind::Bool)
            return "\"" + std::string(key) + "\" must be true or false, not " + doc.Source(n);
        out = n.boolean;
        return {};
    };
    if (key == "masterVolume") return number(s.masterVolume, 0, 1);
    if (key == "musicVolume") return number(s.musicVolume, 0, 1);
    if (key == "effectsVolume") return number(s.effectsVolume, 0, 1);
    if (key == "resolutionScale") {
        if (n.isString() && doc.String(n) == "auto") {
            s.resolutionScale = 0;
            return {};
        }
        if (number(s.resolutionScale, 0.5f, 1).empty()) return {};
        return "\"resolutionScale\" must be \"auto\" or a number from 0.5 to 1, not " +
               doc.Source(n);
    }
    if (key == "shadows") return flag(s.shadows);
    if (key == "fullscreen") return flag(s.fullscreen);
    if (key == "multisampling") {
        const bool ok =
            n.isInteger() && (n.integer == 0 || n.integer == 2 || n.integer == 4 || n.integer == 8);
        if (!ok) return "\"multisampling\" must be 0, 2, 4 or 8, not " + doc.Source(n);
        s.multisampling = int(n.integer);
        return {};
    }
    if (key == "controls") {
        const auto it = n.isString() ? std::find(kSchemes.begin(), kSchemes.end(), doc.String(n))
                                     : kSchemes.end();
        if (it == kSchemes.end())
            return "\"controls\" must be \"keyboard\", \"gamepad\" or \"touch\", not " +
                   doc.Source(n);
        s.controls = ControlScheme(it - kSchemes.begin());
        return {};
    }
    return "unknown entry \"" + std::string(key) + "\"; the entries are " + std::string(kEntries);
}

}  // namespace

std::string_view ControlSchemeName(ControlScheme scheme) {
    return kSchemes[size_t(scheme)];
}

std::optional<Settings> ParseSettings(std::string_view text, const std::string& where,
                                      std::string* error) {
    auto fail = [&](size_t offset, const std::string& what) -> std::optional<Settings> {
        if (error) *error = where + ":" + std::to_string(LineOfOffset(text, offset)) + ": " + what;
        return std::nullopt;
    };
    JsonDoc doc;
    size_t offset = 0;
    std::string why;
    if (!doc.Parse(text, offset, why)) return fail(offset, "not valid JSON: " + why);
    const JsonNode& root = doc.root();
    if (!root.isObject())
        return fail(root.begin, "expected an object like {\"masterVolume\": 0.8}");
    Settings s;
    for (const JsonNode& n : doc.children(root))
        if (std::string what = ReadEntry(doc, n, doc.Key(n), s); !what.empty())
            return fail(n.begin, what);
    return s;
}

std::string SettingsJson(const Settings& s) {
    Json j;
    j["masterVolume"] = s.masterVolume;
    j["musicVolume"] = s.musicVolume;
    j["effectsVolume"] = s.effectsVolume;
    j["controls"] = ControlSchemeName(s.controls);
    j["shadows"] = s.shadows;
    j["multisampling"] = s.multisampling;
    if (s.resolutionScale > 0)
        j["resolutionScale"] = s.resolutionScale;
    else
        j["resolutionScale"] = "auto";
    j["fullscreen"] = s.fullscreen;
    return j.dump(2) + "\n";
}

std::filesystem::path DefaultSettingsPath() {
    return UserFilePath("XDG_CONFIG_HOME", ".config", "settings.json");
}

std::filesystem::path DefaultLogPath() {
    return UserFilePath("XDG_STATE_HOME", ".local/state", "siren-city.log");
}

// ---------------------------------------------------------------- log file

LogFile::LogFile(const std::filesystem::path& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        Log::Warning("Log: cannot write " + path.string() + "; the game runs without a log file");
        return;
    }
    sink_ = Log::AddSink([f = file_](LogLevel level, std::string_view text) {
        std::fprintf(f, "%.*s: %.*s\n", int(LogLevelName(level).size()), LogLevelName(level).data(),
                     int(text.size()), text.data());
        std::fflush(f);
    });
}

LogFile::~LogFile() {
    if (sink_) Log::RemoveSink(sink_);
    if (file_) std::fclose(file_);
}

// ---------------------------------------------------------------- the service

void SettingsService::Notice(const std::string& message) {
    // Shown even when the engine's log echo is off: the player must see it.
    std::fprintf(stderr, "siren-city: %s\n", message.c_str());
    // About this machine's files, which a replay elsewhere does not read.
    const MachineLogScope machine;
    Log::Error(message);
    notice = message;
    HostNotice(message);
}

bool SettingsService::Load(const std::filesystem::path& file) {
    file_ = file;
    settings_ = {};
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        Apply();
        return true;
    }
    std::string text, why;
    std::optional<Settings> read;
    if (!ReadTextFile(file, text, why, kMaxSettingsFileBytes))
        why = file.string() + ": " + why;
    else
        read = ParseSettings(text, file.string(), &why);
    if (!read) {
        // Nothing is saved over a refused file until the player changes a setting.
        Notice(why + " (the default settings apply until the file is fixed)");
        Apply();
        return false;
    }
    settings_ = *read;
    Apply();
    return true;
}

void SettingsService::Apply() {
    Audio& audio = world_.Service<Audio>();
    audio.musicVolume = settings_.masterVolume * settings_.musicVolume;
    audio.effectsVolume = settings_.masterVolume * settings_.effectsVolume;
    for (const auto& listener : listeners)
        if (listener) listener(settings_);
}

bool SettingsService::Change(const Settings& settings) {
    settings_ = settings;
    Apply();
    return Save();
}

bool SettingsService::Save() {
    if (file_.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Written beside and renamed over, so a crash mid-write keeps the old file.
    const std::filesystem::path temp = file_.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << SettingsJson(settings_);
        if (!out.flush()) {
            Notice("Settings: cannot write " + temp.string() + "; the change lasts until you quit");
            return false;
        }
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        Notice("Settings: cannot replace " + file_.string() + " (" + ec.message() + ")");
        return false;
    }
    return true;
}

}  // namespace siren

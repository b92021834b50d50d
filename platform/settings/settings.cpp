/*
 * Turns the settings file into a checked Settings value, pushes that value into the running game
 * and writes it back. Load reads text through ParseSettings, which hands each entry to ReadEntry
 * and gives up at the first bad one; Apply then sets the volumes and the language and calls the
 * listeners. Change replaces the value, applies and saves, while Remember saves without applying;
 * `refused_` links them, set by Load for an unusable file, respected by Remember and cleared by
 * Change. LogFile stands apart: it hooks into the log as a sink and rotates its files by run and
 * by size.
 */
#include "platform/settings/settings.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/core/content_dir.h"
#include "platform/core/host.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/text_file.h"
#include "platform/settings/key_actions.h"

namespace siren {
namespace {

// In the order of ControlScheme's enumerators: ReadEntry turns an index into the enum and
// ControlSchemeName turns the enum into an index, so a new scheme must take the same place in
// both.
constexpr std::array<std::string_view, 4> kSchemes{"keyboard", "gamepad", "touch", "tilt"};
// Read by people, in the message for an unknown entry. Parsing does not consult it, so a new key
// in ReadEntry must be added here by hand.
constexpr std::string_view kEntries =
    "masterVolume, musicVolume, effectsVolume, controls, shadows, multisampling, "
    "resolutionScale, fullscreen, language, vsync, frameCap, windowWidth, windowHeight, windowX, "
    "windowY";

// Reads one entry into `s`; a message when the value does not fit.
std::string ReadEntry(const JsonDoc& doc, const JsonNode& n, std::string_view key, Settings& s) {
    // Writes `out` only when the value fits, so a refused entry leaves the setting as it was.
    // Integers count as numbers too: 1 is as good as 1.0 for a volume.
    auto number = [&](float& out, float lo, float hi) -> std::string {
        const bool numeric = n.isInteger() || n.kind == JsonKind::Float;
        // The node's kind tells which field holds the value.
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
        // "auto" is kept as 0, which the range below cannot produce: a written 0 is refused, and
        // SettingsJson can turn 0 back into "auto" without doubt.
        if (n.isString() && doc.String(n) == "auto") {
            s.resolutionScale = 0;
            return {};
        }
        // The message from number() is dropped for one that also offers "auto".
        if (number(s.resolutionScale, 0.5f, 1).empty()) return {};
        return "\"resolutionScale\" must be \"auto\" or a number from 0.5 to 1, not " +
               doc.Source(n);
    }
    // Whole numbers only: a window is placed in whole points.
    auto whole = [&](int& out, int lo, int hi, const char* what) -> std::string {
        if (!n.isInteger() || n.integer < lo || n.integer > hi)
            return "\"" + std::string(key) + "\" must be " + what + ", not " + doc.Source(n);
        out = int(n.integer);
        return {};
    };
    // Negative places are allowed, as a window may stand left of or above the origin. The optional
    // is set only on success, so that 0 stays a real place and empty means none.
    auto place = [&](std::optional<int>& out) {
        int v = 0;
        std::string what = whole(v, -100000, 100000, "a whole number of points");
        if (what.empty()) out = v;
        return what;
    };
    if (key == "vsync") return flag(s.vsync);
    if (key == "frameCap") {
        // Two separate cases: 0 passes as no cap, then 15 to 1000. A cap of 10 is refused, not
        // raised to 15.
        const bool ok = n.isInteger() && (n.integer == 0 ||
                                          (n.integer >= kMinFrameCap && n.integer <= kMaxFrameCap));
        if (!ok)
            return "\"frameCap\" must be 0 (no cap) or frames a second from " +
                   std::to_string(kMinFrameCap) + " to " + std::to_string(kMaxFrameCap) + ", not " +
                   doc.Source(n);
        s.frameCap = int(n.integer);
        return {};
    }
    if (key == "windowWidth")
        return whole(s.windowWidth, 0, 16384, "a whole number from 0 to 16384");
    if (key == "windowHeight")
        return whole(s.windowHeight, 0, 16384, "a whole number from 0 to 16384");
    if (key == "windowX") return place(s.windowX);
    if (key == "windowY") return place(s.windowY);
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
        // A value that is no string goes straight to end(), so it gets the same message as an
        // unknown name.
        const auto it = n.isString() ? std::find(kSchemes.begin(), kSchemes.end(), doc.String(n))
                                     : kSchemes.end();
        if (it == kSchemes.end())
            return "\"controls\" must be \"keyboard\", \"gamepad\", \"touch\" or \"tilt\", not " +
                   doc.Source(n);
        // The position in kSchemes is the enum value: "touch" is at index 2, which is
        // ControlScheme::Touch.
        s.controls = ControlScheme(it - kSchemes.begin());
        return {};
    }
    if (key == "language") {
        const std::string_view v = n.isString() ? doc.String(n) : std::string_view();
        if (v != "auto" &&
            std::find(std::begin(kLanguages), std::end(kLanguages), v) == std::end(kLanguages))
            return "\"language\" must be \"auto\", \"en\" or \"es\", not " + doc.Source(n);
        s.language = std::string(v);
        return {};
    }
    // An unknown key is an error, so a misspelt entry is reported with its line instead of being
    // passed over.
    return "unknown entry \"" + std::string(key) + "\"; the entries are " + std::string(kEntries);
}

// 0.7, not 0.699999988079071: the file is for people too, and reads back the same float.
double Tidy(float v) {
    // 0.7f times 1000 is about 699.99999, which rounds to 700 and divides to 0.7. Anything finer
    // than three decimals is lost: 0.12345 is saved as 0.123.
    return std::round(double(v) * 1000) / 1000;
}

}  // namespace

std::string_view ControlSchemeName(ControlScheme scheme) {
    return kSchemes[size_t(scheme)];
}

std::optional<Settings> ParseSettings(std::string_view text, const std::string& where,
                                      std::string* error) {
    // Turns a byte offset in the text into the line number of the "where:line: what" message.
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
    // Entries fill a local Settings that is returned only when all of them fit, so a caller never
    // gets a half-read file.
    for (const JsonNode& n : doc.children(root))
        if (std::string what = ReadEntry(doc, n, doc.Key(n), s); !what.empty())
            return fail(n.begin, what);
    return s;
}

std::string SettingsJson(const Settings& s) {
    Json j;
    j["masterVolume"] = Tidy(s.masterVolume);
    j["musicVolume"] = Tidy(s.musicVolume);
    j["effectsVolume"] = Tidy(s.effectsVolume);
    j["controls"] = ControlSchemeName(s.controls);
    j["shadows"] = s.shadows;
    j["multisampling"] = s.multisampling;
    if (s.resolutionScale > 0)
        j["resolutionScale"] = Tidy(s.resolutionScale);
    else
        j["resolutionScale"] = "auto";
    j["fullscreen"] = s.fullscreen;
    j["language"] = s.language;
    j["vsync"] = s.vsync;
    j["frameCap"] = s.frameCap;
    // Written as a pair or not at all: 0 means no size is known yet, and entries left out read
    // back as 0.
    if (s.windowWidth > 0 && s.windowHeight > 0) {
        j["windowWidth"] = s.windowWidth;
        j["windowHeight"] = s.windowHeight;
    }
    // Tests whether the places are set, not their values, since 0 is a valid coordinate.
    if (s.windowX && s.windowY) {
        j["windowX"] = *s.windowX;
        j["windowY"] = *s.windowY;
    }
    return j.dump(2) + "\n";
}

std::filesystem::path DefaultSettingsPath() {
    return UserFilePath("XDG_CONFIG_HOME", ".config", "settings.json");
}

std::filesystem::path DefaultLogPath() {
    return UserFilePath("XDG_STATE_HOME", ".local/state", "siren-city.log");
}

// ---------------------------------------------------------------- log file

LogFile::LogFile(const std::filesystem::path& path, uintmax_t maxBytes)
    : path_(path), maxBytes_(maxBytes) {
    // An empty path leaves the object idle, with no file and no sink.
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Opens the file as well, after moving the last run's log aside; opening it directly would
    // wipe that log.
    Rotate();
    if (!file_) {
        Log::Warning("Log: cannot write " + path.string() + "; the game runs without a log file");
        return;
    }
    // The sink holds `this`, so the object must stay where it is until the destructor removes the
    // sink.
    sink_ = Log::AddSink([this](LogLevel level, std::string_view text) { Write(level, text); });
}

LogFile::~LogFile() {
    // The sink goes first, so that no log line arrives for a closed file.
    if (sink_) Log::RemoveSink(sink_);
    if (file_) std::fclose(file_);
}

// The file becomes .1, .1 becomes .2, ...; the oldest goes.
void LogFile::Rotate() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    auto kept = [this](int n) {
        return std::filesystem::path(path_.string() + "." + std::to_string(n));
    };
    std::filesystem::remove(kept(kKeptRuns), ec);
    // Counts down so that each target is already free: .3 is removed, .2 becomes .3, then .1
    // becomes .2. Counting up would move .1 onto .2 before .2 had been moved.
    for (int n = kKeptRuns - 1; n >= 1; --n) std::filesystem::rename(kept(n), kept(n + 1), ec);
    // A missing file makes file_size return a huge number and set `ec`, hence the second test. An
    // empty log is not worth keeping and is simply reopened.
    if (std::filesystem::file_size(path_, ec) > 0 && !ec)
        std::filesystem::rename(path_, kept(1), ec);
    file_ = std::fopen(path_.c_str(), "w");
    written_ = 0;
}

void LogFile::Write(LogLevel level, std::string_view text) {
    if (!file_) return;
    // Checked before writing, so a file may pass the limit by its last line. The second test is
    // needed because Rotate may fail to reopen the file; later lines are then dropped.
    if (written_ > maxBytes_) Rotate();
    if (!file_) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The part of the same instant below one second, which strftime cannot print.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    const std::string_view name = LogLevelName(level);
    // The lengths are passed because a string_view need not end in a null character.
    const int n = std::fprintf(file_, "%s.%03dZ %.*s: %.*s\n", stamp, int(millis), int(name.size()),
                               name.data(), int(text.size()), text.data());
    if (n > 0) written_ += uintmax_t(n);
    // Flushed at each line, so the last lines before a crash are in the file.
    std::fflush(file_);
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
    noticeIsError = true;
}

void SettingsService::Inform(std::string_view text, std::string_view detail) {
    // Keeps the line out of a trace: TraceWriter's log sink skips what is logged while such a
    // scope is active.
    const MachineLogScope machine;
    std::string english(text);
    if (const size_t at = english.find("%s"); at != std::string::npos)
        english.replace(at, 2, detail);
    Log::Info(english);
    notice = world_.Service<Messages>().Format(text, detail);
    noticeIsError = false;
}

bool SettingsService::Load(const std::filesystem::path& file) {
    file_ = file;
    // Starts again from the defaults, so nothing from an earlier file survives when this one is
    // missing or refused.
    settings_ = {};
    refused_ = false;
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        Apply();
        return true;
    }
    std::string text, why;
    std::optional<Settings> read;
    // Only a read failure needs the path added; ParseSettings already puts it in front of its
    // message.
    if (!ReadTextFile(file, text, why, kMaxSettingsFileBytes))
        why = file.string() + ": " + why;
    else
        read = ParseSettings(text, file.string(), &why);
    if (!read) {
        // Nothing is saved over a refused file until the player changes a setting.
        Notice(why + " (the default settings apply until the file is fixed)");
        refused_ = true;
        Apply();
        return false;
    }
    settings_ = *read;
    Apply();
    return true;
}

void SettingsService::Apply() {
    Audio& audio = world_.Service<Audio>();
    // The master volume scales both: 0.8 with music at 0.5 plays music at 0.4.
    audio.musicVolume = settings_.masterVolume * settings_.musicVolume;
    audio.effectsVolume = settings_.masterVolume * settings_.effectsVolume;
    // "auto" is resolved here at each call and stays "auto" in the settings, so the saved file
    // keeps following the system.
    const std::string language =
        settings_.language == "auto" ? LanguageFromLocale() : settings_.language;
    if (std::string error; !world_.Service<Messages>().Use(language, ContentDir(), &error))
        Notice("Language: " + error + "; the texts show in English");
    // A listener must not add to or remove from this list while it is being walked.
    for (const auto& listener : listeners)
        if (listener) listener(settings_);
}

// Clearing `refused_` lets the player's own change replace a refused file. The change is already
// applied when saving fails; false speaks of the file alone.
bool SettingsService::Change(const Settings& settings) {
    settings_ = settings;
    refused_ = false;
    Apply();
    return Save();
}

// False also means there was nothing to write, so it is not by itself a failure.
bool SettingsService::Remember(const Settings& settings) {
    if (refused_ || settings == settings_) return false;
    settings_ = settings;
    return Save();
}

bool SettingsService::Save() {
    // Without a file the settings live in memory, and that counts as success.
    if (file_.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Written beside and renamed over, so a crash mid-write keeps the old file.
    const std::filesystem::path temp = file_.string() + ".new";
    {
        // The enclosing block closes the stream before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << SettingsJson(settings_);
        // Pushes out the buffered bytes, so a full disk shows here, while the old file is still
        // untouched.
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

namespace siren {

// The desktop's answer wins; otherwise the default table does. "throttle" gives "W" for slot 1,
// and "brake" gives "x" for the pad slot, 2. An unknown action or slot gives an empty name.
std::string SettingsService::KeyName(std::string_view action, int slot) const {
    if (keyLabel) return keyLabel(action, slot);
    for (const KeyAction& a : kKeyActions)
        if (a.name == action) {
            if (slot == kPadSlot) return std::string(a.pad);
            return slot >= 0 && slot < kKeySlots ? std::string(a.keys[size_t(slot)]) : "";
        }
    return "";
}

}  // namespace siren

#include "app/replay.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ads/networks/ad_sdks.h"
#include "platform/core/json_doc.h"
#include "platform/gameservices/game_services.h"
#include "platform/net/download_service.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"

namespace siren::app {
namespace {

const char* const kCommandNames[] = {"window", "play", "campaign"};
// Press entries for the player's closes of a full-screen ad and of a
// game-services screen.
const char* const kCloseAd = "closeAd";
const char* const kCloseGameScreen = "closeGameScreen";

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

std::optional<Command> CommandNamed(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kCommandNames[i])
            return i == 0 ? Command::Window : i == 1 ? Command::Play : Command::Campaign;
    return std::nullopt;
}

const char* KeyName(size_t k) {
    return SirenEnumTable(static_cast<KeyCode*>(nullptr))[k].name;
}

std::optional<size_t> KeyNamed(const std::string& name) {
    const EnumTable& table = SirenEnumTable(static_cast<KeyCode*>(nullptr));
    for (size_t k = 1; k < table.size(); ++k)
        if (name == table[k].name) return k;
    return std::nullopt;
}

Json TouchesJson(const std::vector<Touch>& touches) {
    Json out = Json::array();
    for (const Touch& t : touches)
        out.push_back({t.fingerId, int(t.phase), t.position.x, t.position.y});
    return out;
}

// Reads one frame line over the frame before it.
bool ReadFrame(const Json& j, InputFrame& f, std::string& error) {
    if (!j.is_object() || !j.contains("dt") || !j["dt"].is_number()) {
        error = "a frame line needs \"dt\", its delta time in seconds";
        return false;
    }
    f.deltaTime = j["dt"].get<float>();
    f.worldRan = !j.value("ad", false);
    if (auto it = j.find("keys"); it != j.end()) {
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
    f.throttle = j.value("throttle", f.throttle);
    f.steer = j.value("steer", f.steer);
    f.brake = j.value("brake", f.brake);
    f.handbrake = j.value("handbrake", f.handbrake);
    f.focused = j.value("focus", f.focused);
    if (auto it = j.find("touches"); it != j.end()) {
        f.touches.clear();
        for (const Json& t : *it) {
            if (!t.is_array() || t.size() != 4 || !t[0].is_number_integer() ||
                !t[1].is_number_integer() || t[1].get<int>() < 0 ||
                t[1].get<int>() > int(TouchPhase::Canceled)) {
                error = "a touch is [finger, phase 0-4, x, y]";
                return false;
            }
            f.touches.push_back({t[0].get<int>(),
                                 TouchPhase(t[1].get<int>()),
                                 {t[2].get<float>(), t[3].get<float>()}});
        }
    }
    f.presses.clear();
    if (auto it = j.find("press"); it != j.end())
        for (const Json& p : *it) {
            if (p == kCloseAd || p == kCloseGameScreen) {
                f.presses.push_back(
                    {{},
                     {},
                     p == kCloseAd ? InputPress::Act::CloseAd : InputPress::Act::CloseGameScreen});
                continue;
            }
            if (!p.is_array() || p.size() != 3 || !p[0].is_number_unsigned() ||
                !p[1].is_number_unsigned() || !p[2].is_string()) {
                error =
                    "a press is [slot, generation, \"button name\"], \"closeAd\" or "
                    "\"closeGameScreen\"";
                return false;
            }
            f.presses.push_back(
                {{p[0].get<uint32_t>(), p[1].get<uint32_t>()}, p[2].get<std::string>()});
        }
    f.downloads.clear();
    if (auto it = j.find("downloads"); it != j.end())
        for (const Json& d : *it) {
            if (!d.is_number_integer() || d.get<int64_t>() == 0) {
                error = "\"downloads\" holds request numbers, negative for a failed one";
                return false;
            }
            f.downloads.push_back(d.get<int64_t>());
        }
    return true;
}

}  // namespace

std::string ReplayHeaderLine(const Replay& r) {
    const Options& o = r.options;
    Json prefs = Json::object();
    for (const auto& [key, value] : r.prefs) prefs[key] = value;
    Json j = {{"replay", kReplayFormat},  {"version", r.version},
              {"seed", o.seed},           {"command", CommandName(o.command)},
              {"level", o.level},         {"bot", o.bot},
              {"botGiven", o.botGiven},   {"window", o.window},
              {"timeLimit", o.timeLimit}, {"windowSize", {o.windowWidth, o.windowHeight}},
              {"adFill", o.adFill},       {"promoServer", o.promoServer},
              {"prefs", prefs},           {"showFrom", r.showFrom}};
    return j.dump();
}

std::string ReplayFrameLine(const InputFrame& previous, const InputFrame& f) {
    Json j = {{"dt", f.deltaTime}};
    if (!f.worldRan) j["ad"] = true;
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
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Replay> ReadReplay(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot open the replay";
        return std::nullopt;
    }
    auto fail = [&](size_t line, const std::string& what) {
        error = file.string() + ":" + std::to_string(line) + ": " + what;
        return std::nullopt;
    };
    std::string text;
    if (!std::getline(in, text)) return fail(1, "empty file, not a replay");
    Json h = Json::parse(text, nullptr, false);
    if (!h.is_object() || !h.contains("replay"))
        return fail(1, "not a siren-city replay (no \"replay\" header)");
    if (h["replay"] != kReplayFormat)
        return fail(1, "replay format " + h["replay"].dump() + ", this build reads " +
                           std::to_string(kReplayFormat));
    Replay r;
    const std::string version = h.value("version", std::string());
    if (version != r.version)
        return fail(1, "recorded by siren-city " + version + ", this is " + r.version +
                           "; a replay repeats only on the build that recorded it");
    try {
        Options& o = r.options;
        o.seed = h.at("seed").get<uint64_t>();
        const auto command = CommandNamed(h.at("command").get<std::string>());
        if (!command) return fail(1, "unknown command " + h["command"].dump());
        o.command = *command;
        o.level = h.at("level").get<int>();
        o.bot = h.at("bot").get<std::string>();
        if (!IsBotMode(o.bot)) return fail(1, "unknown bot mode " + h["bot"].dump());
        o.botGiven = h.at("botGiven").get<bool>();
        o.window = h.at("window").get<bool>();
        o.timeLimit = h.at("timeLimit").get<double>();
        o.windowWidth = h.at("windowSize").at(0).get<int>();
        o.windowHeight = h.at("windowSize").at(1).get<int>();
        o.adFill = h.value("adFill", std::vector<std::string>());
        o.promoServer = h.value("promoServer", std::string());
        for (const auto& [key, value] : h.at("prefs").items()) r.prefs[key] = value.get<int>();
        r.showFrom = h.value("showFrom", int64_t(0));
    } catch (const Json::exception& e) {
        return fail(1, std::string("bad header: ") + e.what());
    }
    InputFrame frame;
    size_t line = 1;
    while (std::getline(in, text)) {
        ++line;
        if (text.empty()) continue;
        const Json j = Json::parse(text, nullptr, false);
        std::string what;
        try {
            if (!ReadFrame(j, frame, what)) return fail(line, what);
        } catch (const Json::exception& e) {
            return fail(line, e.what());
        }
        r.frames.push_back(frame);
    }
    return r;
}

ReplayRecorder::ReplayRecorder(World& world, const Options& options,
                               const std::filesystem::path& file)
    : world_(world), downloads_(world.Service<DownloadService>()) {
    downloads_.HoldDeliveries();
    header_.options = options;
    header_.prefs = PrefsStore::Instance().AllValues();
    if (!file.empty()) {
        file_ = std::fopen(file.c_str(), "w");
        if (!file_)
            throw std::runtime_error("cannot write the replay file \"" + file.string() + "\"");
        const std::string head = ReplayHeaderLine(header_);
        std::fprintf(file_, "%s\n", head.c_str());
    }
    world_.input().SetRecorder([this](const InputFrame& f) { Add(f); });
}

ReplayRecorder::~ReplayRecorder() {
    world_.input().SetRecorder(nullptr);
    if (file_) std::fclose(file_);
}

void ReplayRecorder::Add(const InputFrame& input) {
    InputFrame frame = input;
    // A frame the world does not run has no update to hand downloads to.
    if (frame.worldRan) frame.downloads = downloads_.TakeEnded();
    lines_.push_back(ReplayFrameLine(previous_, frame));
    previous_ = frame;
    previous_.presses.clear();
    previous_.downloads.clear();
    elapsed_ += frame.deltaTime;
    endTimes_.push_back(elapsed_);
    if (file_) std::fprintf(file_, "%s\n", lines_.back().c_str());
}

bool ReplayRecorder::SaveTail(const std::filesystem::path& file, double seconds,
                              std::string& error) const {
    Replay r = header_;
    size_t from = 0;
    // Frames that ended before the tail began (give or take rounding) run unseen.
    while (from < endTimes_.size() && endTimes_[from] <= elapsed_ - seconds + 1e-6) ++from;
    r.showFrom = int64_t(from);
    std::ofstream out(file);
    out << ReplayHeaderLine(r) << '\n';
    for (const std::string& line : lines_) out << line << '\n';
    out.close();
    if (!out) {
        error = "cannot write the replay file \"" + file.string() + "\"";
        return false;
    }
    return true;
}

bool ReplayPlayer::Step(World& world) {
    if (next_ >= replay_.frames.size() || !error_.empty()) return false;
    const InputFrame& f = replay_.frames[next_];
    auto diverged = [&](const std::string& what) {
        error_ = "replay frame " + std::to_string(next_ + 1) + ": " + what +
                 "; the run has gone its own way";
        return false;
    };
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
        auto* button = dynamic_cast<Button*>(ResolveComponent(&world, p.button));
        if (!button || button->name() != p.name)
            return diverged("the recorded press of \"" + p.name + "\" finds no such button");
        button->Press();
    }
    if (f.worldRan == FullScreenAdShowing(world))
        return diverged(f.worldRan ? "a full-screen ad shows where the recording ran the world"
                                   : "the recording waited on an ad that is not showing");
    auto& downloads = world.Service<DownloadService>();
    downloads.HoldDeliveries();
    for (const int64_t d : f.downloads) {
        std::string why;
        if (!downloads.ExpectEnded(d, why)) return diverged(why);
    }
    world.input().Restore(f);
    ++next_;
    RunAppFrame(world, f.deltaTime);
    if (!downloads.deliveryMismatch().empty()) {
        error_ = "replay frame " + std::to_string(next_) + ": " + downloads.deliveryMismatch() +
                 "; the run has gone its own way";
        return false;
    }
    return true;
}

}  // namespace siren::app

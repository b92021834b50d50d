/*
 * Records a run of the game as JSON, one event to a line. The small methods, and the observers and
 * log sink that AttachToWorld installs, all go through Event, which adds the game time, frame and
 * scene and writes the line. `writing_` keeps log lines raised during a write from starting
 * another event. The first write failure is kept in `error_`, and nothing more is written after
 * it.
 */
#include "platform/trace/trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/log.h"

namespace siren {

void TraceWriter::Scene(const std::string& name) {
    Event("scene", {{"name", name}});
}
void TraceWriter::Task(int value) {
    Event("task", {{"value", value}});
}
void TraceWriter::Brief(const std::string& text) {
    Event("brief", {{"text", text}});
}
void TraceWriter::Prefs(std::string_view key, int value) {
    Event("prefs", {{"key", key}, {"value", value}});
}
void TraceWriter::Result(std::string_view value) {
    Event("result", {{"value", value}});
}

namespace {

// The window's own lines (GL driver, frame rate, gamepads, sound device,
// screenshots) tell of the machine, not the game: a window run
// and its headless replay trace the same without them.
bool AboutTheMachine(std::string_view text) {
    // Matched by prefix, so a log line from the window's side must begin with one of these to stay
    // out of the trace.
    for (std::string_view prefix : {"Desktop: ", "Screenshot: ", "Audio: ", "UI: "})
        if (text.starts_with(prefix)) return true;
    return false;
}

}  // namespace

// "-" means standard output, which is not owned and so not closed by the destructor. A file that
// cannot be opened throws, so a constructed writer has somewhere to write.
TraceWriter::TraceWriter(World& world, const std::string& path) : world_(world), path_(path) {
    if (path == "-") {
        file_ = stdout;
    } else {
        file_ = std::fopen(path.c_str(), "w");
        if (!file_)
            throw std::runtime_error("cannot write the trace file \"" + path +
                                     "\": " + std::strerror(errno));
        ownsFile_ = true;
    }
}

TraceWriter::~TraceWriter() {
    // Removed first, because the sink holds `this` and writes to the file closed below.
    if (logSink_) Log::RemoveSink(logSink_);
    Flush();
    if (ownsFile_) std::fclose(file_);
}

void TraceWriter::AttachToWorld() {
    // These are assignments, so they replace handlers set on the world earlier.
    WorldObservers& o = world_.observers();
    o.onCall = [this](const Component& c, const OpInfo& op, const Arg& arg, CallVia via) {
        // Direct calls are left out; the rest are recorded with the way they came.
        if (via == CallVia::Direct) return;
        Json fields = {{"object", c.name()}, {"op", op.name}};
        if (HasArg(arg)) fields["arg"] = SaveValue(arg);  // as a scene file writes it
        fields["via"] = CallViaName(via);
        Event("call", std::move(fields));
    };
    o.onSceneLoaded = [this](const std::string& name) { Scene(name); };
    o.onTimeScale = [this](float scale) { Event("timescale", {{"value", scale}}); };
    logSink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        if (writing_ || MachineLogScope::Active() || AboutTheMachine(text)) return;
        Event("log", {{"level", LogLevelName(level)}, {"text", text}});
    });
}

void TraceWriter::Ad(std::string_view op, const Arg& arg) {
    Json fields = {{"op", op}};
    if (HasArg(arg)) fields["arg"] = SaveValue(arg);
    Event("ad", std::move(fields));
}

namespace {

Json PositionJson(Vec3 p) {
    // Centimetres are plenty, and keep the lines short.
    auto r = [](float v) { return std::round(double(v) * 100) / 100; };
    // 12.3456 becomes 12.35. The result stays a double, since the same value as a float would
    // print with stray digits.
    return Json::array({r(p.x), r(p.y), r(p.z)});
}

Json ThingJson(const ViewSample::Thing& t) {
    // No name means no such thing; null keeps the key in the line.
    if (t.name.empty()) return nullptr;
    return {{"name", t.name}, {"pos", PositionJson(t.position)}};
}

}  // namespace

void TraceWriter::View(const ViewSample& v) {
    // Starts as an array so that a view without targets writes [] and not null.
    Json targets = Json::array();
    for (const ViewSample::Thing& t : v.targets) targets.push_back(ThingJson(t));
    Event("view", {{"task", v.task},
                   {"driving", v.driving},
                   {"vehicle", ThingJson(v.vehicle)},
                   {"camera", ThingJson(v.camera)},
                   {"follows", v.follows},
                   {"arrow", ThingJson(v.arrowTarget)},
                   {"distance", v.distanceText},
                   {"targets", std::move(targets)}});
}

void TraceWriter::Event(std::string_view ev, Json fields) {
    writing_ = true;
    Json line = {{"t", world_.time().time},
                 {"frame", world_.time().frameCount},
                 {"scene", world_.activeSceneName()},
                 {"ev", ev}};
    // Copied over the common keys, so a field named "t", "frame", "scene" or "ev" would overwrite
    // one of them.
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    // No indent keeps the event on one line. Bytes that are not valid UTF-8 are replaced, where
    // the default handler would throw.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Skipped once an error is stored, so the first cause is the one reported.
    if (error_.empty() && (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
                           std::fputc('\n', file_) == EOF))
        Failed();
    writing_ = false;
}

void TraceWriter::Flush() {
    if (file_ && std::fflush(file_) != 0 && error_.empty()) Failed();
}

// Must follow the failing call directly, because it reads errno.
void TraceWriter::Failed() {
    error_ = "cannot write the trace " +
             (path_ == "-" ? std::string("to standard output") : "file \"" + path_ + "\"") + ": " +
             std::strerror(errno);
}

}  // namespace siren

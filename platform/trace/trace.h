// The run trace: one JSON object per line, each with the game time, the
// frame, the scene and an event name. The app attaches it to the world's
// observers, the log and the stores; game components never write to it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace siren {

class TraceWriter {
public:
    // "-" writes to standard output. Throws std::runtime_error when the file
    // cannot be opened, naming it.
    TraceWriter(World& world, const std::string& path);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Hooks the world's calls, scene loads and time scale, and the log.
    void AttachToWorld();

    void Event(std::string_view ev, Json fields);
    void Scene(const std::string& name) { Event("scene", {{"name", name}}); }
    void Task(int value) { Event("task", {{"value", value}}); }
    void Brief(const std::string& text) { Event("brief", {{"text", text}}); }
    void Prefs(std::string_view key, int value) { Event("prefs", {{"key", key}, {"value", value}}); }
    void Ad(std::string_view op, const Arg& arg);
    void Result(std::string_view value) { Event("result", {{"value", value}}); }
    void Flush();

private:
    World& world_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    int logSink_ = 0;
    bool writing_ = false;  // a log line written while tracing is not traced again
};

[[nodiscard]] Json ArgToJson(const Arg& arg);

}  // namespace siren

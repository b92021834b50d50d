// The run trace: one JSON object per line, each with the game time, the
// frame, the scene and an event name. The app attaches it to the world's
// observers, the log and the stores; game components never write to it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace siren {

// What a person at the window would see, sampled: the driven object, the
// drawn camera and what it follows, the arrow and its read-out, the
// targets. Empty names mean "none".
struct ViewSample {
    struct Thing {
        std::string name;
        Vec3 position{0};
    };
    int task = 0;
    bool driving = false;
    Thing vehicle;
    Thing camera;
    std::string follows;
    Thing arrowTarget;
    std::string distanceText;
    std::vector<Thing> targets;
};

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
    void Scene(const std::string& name);
    void Task(int value);
    void Brief(const std::string& text);
    void Prefs(std::string_view key, int value);
    void Ad(std::string_view op, const Arg& arg);
    void View(const ViewSample& view);
    void Result(std::string_view value);
    void Flush();
    // Why the trace was not written whole (a full disk, say); empty while fine.
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    void Failed();

    World& world_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::string error_;
    bool ownsFile_ = false;
    int logSink_ = 0;
    bool writing_ = false;  // a log line written while tracing is not traced again
};

}  // namespace siren

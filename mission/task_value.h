// The mission phase as GameManager keeps it: a plain int to every reader and
// writer, which also publishes a TaskChanged to its world's TraceEvents (the
// run trace) for every write that changes it, in the order the writes happen.
#pragma once

#include <functional>
#include <utility>

#include "platform/core/reflect.h"

namespace siren {

class World;

struct TaskChanged {
    int from, to;
};

class TaskValue {
public:
    TaskValue(int value = 1) : value_(value) {}  // NOLINT: reads and writes like the int it was
    TaskValue(const TaskValue& other) = default;
    TaskValue& operator=(const TaskValue& other) { return *this = other.value_; }
    TaskValue& operator=(int value) {
        const int from = value_;
        value_ = value;
        if (from != value && world_) Notify(from, value);
        return *this;
    }
    operator int() const { return value_; }  // NOLINT

    // Changes from now on are published to `world` (the manager's Awake).
    void ReportTo(World& world) { world_ = &world; }

private:
    void Notify(int from, int to) const;
    World* world_ = nullptr;
    int value_;
};

// In a scene file `task` is an integer, as before.
template <>
struct FieldCodec<TaskValue> {
    static constexpr const char* kType = "int";
    template <JsonLike J>
    static void Load(TaskValue& out, const J& j, FieldReader& r) {
        int v = out;
        FieldCodec<int>::Load(v, j, r);
        out = v;
    }
    static void Save(const TaskValue& v, Json& out) { JsonSet(out, int64_t(int(v))); }
};

}  // namespace siren

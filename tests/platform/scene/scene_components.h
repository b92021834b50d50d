// Small components and records the scene-file tests build from files.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/templates.h"

namespace siren::scenetest {

enum class SirenMode { Off, Wail, Yelp };
const EnumTable& SirenEnumTable(SirenMode*);

struct Stop {
    Vec3 position{0};
    float wait = 1;
    static void Describe(Fields<Stop>& f);
};

// Shaped like a button binding: a target, an operation and its argument.
struct Call {
    ObjectRef target;
    std::string op;
    Arg argument;
    static void Describe(Fields<Call>& f);
};

struct SceneTarget : Component {
    int hits = 0;
};

struct SceneRadio : Component {
    std::string channel = "dispatch";
};

// Counts live instances, copies included.
struct Census {
    Census() { ++alive; }
    Census(const Census&) { ++alive; }
    ~Census() { --alive; }
    static inline int alive = 0;
};

struct ScenePatrol : Component {
    void Awake() override { ++awakes; }

    float speed = 5;
    int laps = 1;
    std::string label = "patrol";
    bool loop = false;
    Vec3 offset{0};
    Color tint;
    SirenMode siren = SirenMode::Off;
    Stop firstStop;
    std::vector<ObjectRef> route;
    ObjectRef chase;
    Ref<SceneTarget> target;
    std::vector<Call> onArrive;
    TemplateRef spawn;

    Census census;
    static inline int awakes = 0;
};

}  // namespace siren::scenetest

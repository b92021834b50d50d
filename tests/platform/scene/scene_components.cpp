/*
 * Gives every settable member of the test components and records its name in a scene file, paired
 * with a member pointer, so the loader can fill it from text. Error messages quote these names, so
 * the scene tests depend on their spelling.
 */
#include "tests/platform/scene/scene_components.h"

#include <nlohmann/json.hpp>

namespace siren::scenetest {

// The unnamed pointer is never read; its type alone picks this overload for SirenMode. The static
// table is built on the first call and outlives it, so returning a reference is valid.
const EnumTable& SirenEnumTable(SirenMode*) {
    static const EnumTable table{{"Off", int(SirenMode::Off)},
                                 {"Wail", int(SirenMode::Wail)},
                                 {"Yelp", int(SirenMode::Yelp)}};
    return table;
}

void Stop::Describe(Fields<Stop>& f) {
    f.field("position", &Stop::position).field("wait", &Stop::wait);
}

void Call::Describe(Fields<Call>& f) {
    f.field("target", &Call::target).field("op", &Call::op).field("argument", &Call::argument);
}

SIREN_COMPONENT(SceneTarget) {
    c.field("hits", &SceneTarget::hits);
}

SIREN_COMPONENT(SceneRadio) {
    c.field("channel", &SceneRadio::channel);
}

// The unknown-field test expects the list of field names to begin with speed, laps.
SIREN_COMPONENT(ScenePatrol) {
    c.field("speed", &ScenePatrol::speed);
    c.field("laps", &ScenePatrol::laps);
    c.field("label", &ScenePatrol::label);
    c.field("loop", &ScenePatrol::loop);
    c.field("offset", &ScenePatrol::offset);
    c.field("tint", &ScenePatrol::tint);
    c.field("siren", &ScenePatrol::siren);
    c.field("firstStop", &ScenePatrol::firstStop);
    c.field("route", &ScenePatrol::route);
    c.field("chase", &ScenePatrol::chase);
    c.field("target", &ScenePatrol::target);
    c.field("onArrive", &ScenePatrol::onArrive);
    c.field("spawn", &ScenePatrol::spawn);
}

}  // namespace siren::scenetest

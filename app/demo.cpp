// A headless demo of the engine: a patrol car drives its beat, a dispatcher
// radios it by name, a routine counts the shift down. It shows objects,
// components, deferred calls, routines, messages and scene loads running
// on game time, at full speed, with a fixed frame step.
#include "app/demo.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren::app {
namespace {

class PatrolCar : public Component {
public:
    float speed = 12;  // units per second
    int calls = 0;

    void Update() override { transform().Translate({0, 0, speed * world().time().deltaTime}); }
    void OnRadio() {
        ++calls;
        Log::Info("Car: copy that, call " + std::to_string(calls) +
                  " at z=" + std::to_string(int(transform().position().z)));
    }
};

SIREN_COMPONENT(PatrolCar) {
    c.field("speed", &PatrolCar::speed);
    c.op("OnRadio", &PatrolCar::OnRadio);
}

class Dispatcher : public Component {
public:
    void Start() override {
        Invoke("Radio", 1);
        StartCoroutine(Shift());
    }
    void Radio() {
        if (GameObject* car = world().FindWithTag("Player")) car->SendMessage("OnRadio");
        Invoke("Radio", 1);
    }

private:
    Routine Shift() {
        for (int left = 3; left > 0; --left) {
            Log::Info("Dispatch: " + std::to_string(left) + " s of the shift left");
            co_await WaitForSeconds{1};
        }
        Log::Info("Dispatch: shift over, back to the station");
        world().LoadScene("Station");
    }
};

SIREN_COMPONENT(Dispatcher) {
    c.op("Radio", &Dispatcher::Radio);
}

}  // namespace

int RunDemo() {
    World world;
    world.AddScene({"Patrol", [](World& w) {
                        GameObject& car = w.CreateObject("Police Car");
                        car.SetTag("Player");
                        car.AddComponent<PatrolCar>();
                        w.CreateObject("Dispatch").AddComponent<Dispatcher>();
                    }});
    world.AddScene({"Station", [](World& w) { w.CreateObject("Station"); }});
    world.observers().onSceneLoaded = [&](const std::string& name) {
        std::printf("scene %s loaded at %.2f s game time, frame %lld\n", name.c_str(),
                    world.time().time, static_cast<long long>(world.time().frameCount));
    };
    world.LoadScene("Patrol");
    while (world.activeSceneName() != "Station" && world.time().time < 10)
        world.Frame(1.0f / 60.0f);
    std::printf("demo over after %lld frames\n", static_cast<long long>(world.time().frameCount));
    return 0;
}

}  // namespace siren::app

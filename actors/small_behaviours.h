// Small scene behaviours, one narrow job each: hiding objects, holding the
// time scale, scrolling a texture, spinning and moving objects, a keyboard
// time-scale switch, and a few components that carry no behaviour at all.
#pragma once

#include "platform/core/world.h"
#include "platform/render/render.h"

namespace siren {

// Hides its own object `time` seconds after it starts; once per object.
class SetFalseMe : public Component {
public:
    float time = 3;
    void Start() override;
    void SetFalse();
};

// A scene event hides `x`.
class SetFalseGameObject : public Component {
public:
    ObjectRef x;
    void SetFalse();
};

// Holds the global time scale while active, over any pause made elsewhere.
class TimeScale : public Component {
public:
    void Update() override;
    void OnDisable() override;

private:
    float timeScaleValue = 1;
};

// Scrolls the main texture by game time since the game started.
class MovingEnvTexture : public Component {
public:
    float scrollSpeedx = 0.5f;
    float scrollSpeedY = 0.5f;
    Ref<MeshRenderer> rend;  // the own renderer, taken at start
    void Start() override;
    void Update() override;
};

// Turns about the set local axes by a fixed angle per frame, not per second.
class WheelMover : public Component {
public:
    float turnSpeed = 10;  // degrees per frame
    bool X = false;
    bool Y = false;
    bool Z = false;
    float direction = 1;
    void Update() override;
};

// Turns and moves at steady rates per second of game time.
class Turn_Move : public Component {
public:
    float TurnX = 0, TurnY = 0, TurnZ = 0;  // degrees per second
    float MoveX = 0, MoveY = 0, MoveZ = 0;  // units per second
    bool World = false;                     // world axes; own axes when clear
    void Update() override;
};

class Ponit : public Component {
public:
    bool Assigned = false;
    void Start() override { Assigned = false; }
};

class TransformClassHandler : public Component {
public:
    float xRot = 0, yRot = 0, zRot = 0;
};

class MainController : public Component {};
class DestroyMe : public Component {};

// Digit keys switch the time scale: 0, 0.05, 0.3 or 1; the first key found
// down wins, in field order.
class KeyPressPaused : public Component {
public:
    KeyCode motionSlow0 = KeyCode::Alpha7;
    KeyCode motionSlow1 = KeyCode::Alpha8;
    KeyCode motionMedium = KeyCode::Alpha9;
    KeyCode motionFast = KeyCode::Alpha0;
    void Update() override;
};

}  // namespace siren

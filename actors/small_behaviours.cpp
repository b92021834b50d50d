/*
 * Registers fields and operations by name and runs the behaviours' start, frame and disable steps.
 * TimeScale and KeyPressPaused write the same world time scale, and TimeScale does so every frame,
 * so while it is active a key's choice does not last. Turn_Move and MovingEnvTexture take their
 * pace from game time, while WheelMover reads no clock.
 */
#include "actors/small_behaviours.h"

#include "platform/core/log.h"

namespace siren {

SIREN_COMPONENT(SetFalseMe) {
    c.field("time", &SetFalseMe::time);
    // Start schedules SetFalse by this name, so the two strings must match.
    c.op("SetFalse", &SetFalseMe::SetFalse);
}

SIREN_COMPONENT(SetFalseGameObject) {
    c.field("x", &SetFalseGameObject::x);
    c.op("SetFalse", &SetFalseGameObject::SetFalse);
}

SIREN_COMPONENT(TimeScale) {}

SIREN_COMPONENT(MovingEnvTexture) {
    c.field("scrollSpeedx", &MovingEnvTexture::scrollSpeedx);
    c.field("scrollSpeedY", &MovingEnvTexture::scrollSpeedY);
    c.field("rend", &MovingEnvTexture::rend);
}

SIREN_COMPONENT(WheelMover) {
    c.field("turnSpeed", &WheelMover::turnSpeed);
    c.field("X", &WheelMover::X);
    c.field("Y", &WheelMover::Y);
    c.field("Z", &WheelMover::Z);
    c.field("direction", &WheelMover::direction);
}

SIREN_COMPONENT(Turn_Move) {
    c.field("TurnX", &Turn_Move::TurnX);
    c.field("TurnY", &Turn_Move::TurnY);
    c.field("TurnZ", &Turn_Move::TurnZ);
    c.field("MoveX", &Turn_Move::MoveX);
    c.field("MoveY", &Turn_Move::MoveY);
    c.field("MoveZ", &Turn_Move::MoveZ);
    c.field("World", &Turn_Move::World);
}

SIREN_COMPONENT(Ponit) {
    c.field("Assigned", &Ponit::Assigned);
}

SIREN_COMPONENT(TransformClassHandler) {
    c.field("xRot", &TransformClassHandler::xRot);
    c.field("yRot", &TransformClassHandler::yRot);
    c.field("zRot", &TransformClassHandler::zRot);
}

SIREN_COMPONENT(MainController) {}
SIREN_COMPONENT(DestroyMe) {}

SIREN_COMPONENT(KeyPressPaused) {
    c.field("motionSlow0", &KeyPressPaused::motionSlow0);
    c.field("motionSlow1", &KeyPressPaused::motionSlow1);
    c.field("motionMedium", &KeyPressPaused::motionMedium);
    c.field("motionFast", &KeyPressPaused::motionFast);
}

void SetFalseMe::Start() {
    gameObject().SetActive(true);
    Invoke("SetFalse", time);
}

void SetFalseMe::SetFalse() {
    gameObject().SetActive(false);
}

void SetFalseGameObject::SetFalse() {
    if (x)
        x->SetActive(false);
    else
        Log::Error("SetFalseGameObject on \"" + name() + "\" has no x to hide; set x.");
}

void TimeScale::Update() {
    world().SetTimeScale(timeScaleValue);
}

// Goes back to normal speed, not to whatever scale was set before this component became active.
void TimeScale::OnDisable() {
    world().SetTimeScale(1);
}

void MovingEnvTexture::Start() {
    // Replaces any value given through the registered field.
    rend = GetComponent<MeshRenderer>();
    if (!rend) Log::Error("MovingEnvTexture on \"" + name() + "\" has no MeshRenderer to scroll.");
}

void MovingEnvTexture::Update() {
    MeshRenderer* renderer = rend.get();
    if (!renderer) return;
    // The offset comes from total time, not from a running sum: at speed 0.5, 10 seconds in, it is
    // 5.
    const float t = float(world().time().time);
    renderer->material.SetTextureOffset("_MainTex", {t * scrollSpeedx, t * scrollSpeedY});
}

void WheelMover::Update() {
    // With the defaults this is 10 degrees a frame: 600 a second at 60 frames, 300 at 30. A
    // negative direction turns the other way.
    const float angle = direction * turnSpeed;
    Transform& t = transform();
    // With several axes set the turns are applied one after another, so the order X, Y, Z affects
    // the result.
    if (X) t.Rotate({angle, 0, 0});
    if (Y) t.Rotate({0, angle, 0});
    if (Z) t.Rotate({0, 0, angle});
}

void Turn_Move::Update() {
    const float dt = world().time().deltaTime;
    Transform& t = transform();
    // Turning comes first, so with World clear the move below follows the axes as just turned;
    // swapping the two would change the path.
    t.Rotate(Vec3{TurnX, TurnY, TurnZ} * dt, World);
    t.Translate(Vec3{MoveX, MoveY, MoveZ} * dt, World);
}

void KeyPressPaused::Update() {
    const Input& input = world().input();
    if (input.GetKeyDown(motionSlow0))
        world().SetTimeScale(0);
    else if (input.GetKeyDown(motionSlow1))
        world().SetTimeScale(0.05f);
    else if (input.GetKeyDown(motionMedium))
        world().SetTimeScale(0.3f);
    else if (input.GetKeyDown(motionFast))
        world().SetTimeScale(1);
}

}  // namespace siren

// The player's collision sensors and the mission's trigger zones, which
// report what the player touches to the mission manager (the object tagged
// "GameManager" and named "Game Manager"):
//   PlayerOnCollision    on the player's vehicles: a pedestrian or a crash
//                        fails the mission after 4 seconds
//   PlayerOnTriggerStay  a zone that starts the fade when the player is in it
//   CollisionDetector    writes a diagnostic line over an ambulance parking
// The manager is reached through its registered fields and operations
// ("task", "levelNum", "playerNum", "Player", "OnMissionBriefings",
// "OnFadeAnimation"), since actors/ sits below mission/ (layers.txt).
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics_components.h"

namespace siren {

class PlayerOnCollision : public Component, public PhysicsListener {
public:
    ObjectRef smoke;  // template of the smoke spawned on a crash
    ObjectRef mygm;   // the manager's object; found by tag when the object starts

    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    // Scheduled by name, 4 seconds after a failing hit.
    void CallingLevelFail();

private:
    int pN = 0;  // the active vehicle's index, read from playerNum at start
};

class PlayerOnTriggerStay : public Component, public PhysicsListener {
public:
    ObjectRef gm;           // looked up again at every event
    ObjectRef activeOther;  // switched on when this zone goes off in level 7, task 2

    void OnTriggerStay(const Collider& other) override;
    void OnDisable() override;
};

class CollisionDetector : public Component, public PhysicsListener {
public:
    void OnTriggerStay(const Collider& other) override;
};

}  // namespace siren

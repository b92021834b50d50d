#include "actors/vehicle_contact_hooks.h"

#include <string>

#include "platform/anim/animation.h"
#include "platform/core/log.h"

namespace siren {

namespace {

// Added for the whole run, so that every vehicle controller runs them.
const VehicleController::HookRegistration registration{
    {&VehicleContactHooks::OnCollisionEnter, &VehicleContactHooks::OnTriggerStay}};

// The manager may be missing (a scene without one, or the hook firing while
// the scene is torn down): the line says so and the vehicle goes on.
void SendToGameManager(World& world, const char* op) {
    if (GameObject* manager = world.Find("Game Manager")) {
        manager->SendMessage(op);
        return;
    }
    Log::Error(std::string("SendMessage ") + op +
               " has no receiver: there is no active object named \"Game Manager\".");
}

}  // namespace

void VehicleContactHooks::OnCollisionEnter(VehicleController& vehicle, const Collision& collision) {
    GameObject& struck = *collision.gameObject;
    World& world = vehicle.world();
    if (struck.CompareTag("Citizens")) {
        SendToGameManager(world, "OnPlayerCollision_Citizen");
        if (auto* animator = struck.GetComponent<Animator>())
            animator->SetInteger("CitizenAnim", 4);
        else
            Log::Error("Citizen \"" + struck.name() +
                       "\" has no Animator, so \"CitizenAnim\" was not set to 4.");
    } else if (struck.CompareTag("EnvObjs")) {
        SendToGameManager(world, "OnPlayerCollision_Env");
    } else if (struck.CompareTag("WaterPlane")) {
        Log::Info("Boat Mission");
    } else if (struck.CompareTag("Actor")) {
        // Retagged first, so the same actor never counts twice.
        struck.SetTag("Untagged");
        SendToGameManager(world, "OnPlayerCollision_Actor");
    }
}

void VehicleContactHooks::OnTriggerStay(VehicleController& vehicle, const Collider& trigger) {
    if (trigger.CompareTag("WaterPlane"))
        SendToGameManager(vehicle.world(), "OnPlayerCollision_Water");
}

}  // namespace siren

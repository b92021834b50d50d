// A vehicle's constraints live on its Rigidbody (the vehicle controller
// gives every vehicle one). A vehicle object without a body keeps them in a
// small world table, so the phases read back what they set either way.
#include "mission/vehicle_constraints.h"

#include <unordered_map>

#include "platform/core/world.h"
#include "platform/physics/physics_components.h"

namespace siren {
namespace {

class VehicleConstraintTable : public WorldService {
public:
    explicit VehicleConstraintTable(World&) {}
    std::unordered_map<uint64_t, VehicleConstraints> byObject;

    static uint64_t Key(const GameObject& o) {
        return (uint64_t(o.slot().index) << 32) | o.slot().generation;
    }
    void SceneUnloading() override { byObject.clear(); }
};

}  // namespace

// The mission's bits are the physics flags.
static_assert(uint8_t(VehicleConstraints::FreezePositionY) ==
              uint8_t(Constraints::FreezePositionY));
static_assert(uint8_t(VehicleConstraints::FreezeRotationX) ==
              uint8_t(Constraints::FreezeRotationX));
static_assert(uint8_t(VehicleConstraints::FreezeAll) == uint8_t(Constraints::FreezeAll));

void SetVehicleConstraints(GameObject& vehicle, VehicleConstraints constraints) {
    if (auto* body = vehicle.GetComponent<Rigidbody>()) {
        body->SetConstraints(Constraints(uint8_t(constraints)));
        return;
    }
    auto& table = vehicle.world().Service<VehicleConstraintTable>();
    table.byObject[VehicleConstraintTable::Key(vehicle)] = constraints;
}

VehicleConstraints GetVehicleConstraints(const GameObject& vehicle) {
    if (const auto* body = vehicle.GetComponent<Rigidbody>())
        return VehicleConstraints(uint8_t(body->constraints));
    const auto* table = vehicle.world().FindService<VehicleConstraintTable>();
    if (!table) return VehicleConstraints::None;
    auto it = table->byObject.find(VehicleConstraintTable::Key(vehicle));
    return it == table->byObject.end() ? VehicleConstraints::None : it->second;
}

}  // namespace siren

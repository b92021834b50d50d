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
    std::unordered_map<uint64_t, Constraints> byObject;

    static uint64_t Key(const GameObject& o) {
        return (uint64_t(o.slot().index) << 32) | o.slot().generation;
    }
    void SceneUnloading() override { byObject.clear(); }
};

}  // namespace

void SetVehicleConstraints(GameObject& vehicle, Constraints constraints) {
    if (auto* body = vehicle.GetComponent<Rigidbody>()) {
        body->SetConstraints(constraints);
        return;
    }
    auto& table = vehicle.world().Service<VehicleConstraintTable>();
    table.byObject[VehicleConstraintTable::Key(vehicle)] = constraints;
}

Constraints GetVehicleConstraints(const GameObject& vehicle) {
    if (const auto* body = vehicle.GetComponent<Rigidbody>()) return body->constraints;
    const auto* table = vehicle.world().FindService<VehicleConstraintTable>();
    if (!table) return Constraints::None;
    auto it = table->byObject.find(VehicleConstraintTable::Key(vehicle));
    return it == table->byObject.end() ? Constraints::None : it->second;
}

}  // namespace siren

// The vehicles carry no rigid-body component of the engine yet, so the
// constraints are kept per vehicle object in a small world table. When the
// vehicle's body component exists, these two functions write and read its
// constraints instead; their callers stay as they are.
#include "mission/vehicle_constraints.h"

#include <unordered_map>

#include "platform/core/world.h"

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

void SetVehicleConstraints(GameObject& vehicle, VehicleConstraints constraints) {
    auto& table = vehicle.world().Service<VehicleConstraintTable>();
    table.byObject[VehicleConstraintTable::Key(vehicle)] = constraints;
}

VehicleConstraints GetVehicleConstraints(const GameObject& vehicle) {
    const auto* table = vehicle.world().FindService<VehicleConstraintTable>();
    if (!table) return VehicleConstraints::None;
    auto it = table->byObject.find(VehicleConstraintTable::Key(vehicle));
    return it == table->byObject.end() ? VehicleConstraints::None : it->second;
}

}  // namespace siren

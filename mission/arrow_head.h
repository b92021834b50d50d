// The navigation arrow: every frame it turns toward its target and shows the
// distance in whole metres.
#pragma once

#include "platform/core/world.h"

namespace siren {

class ArrowHead : public Component {
public:
    ObjectRef target;        // kept while the arrow is hidden
    ObjectRef distanceText;  // carries the Text of the read-out

    void Update() override;
};

}  // namespace siren

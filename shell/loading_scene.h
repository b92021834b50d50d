// The plain loading screen: goes straight on to the gameplay scene, with no
// wait and no ads.
#pragma once

#include "platform/core/world.h"

namespace siren {

class LoadingScene : public Component {
public:
    void Start() override;
};

}  // namespace siren

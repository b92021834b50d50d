// A test panel that triggers the house overlay by hand: its buttons ask the
// first CrossPromo of the loaded scenes to show or to fetch. With no overlay
// anywhere, they do nothing.
#pragma once

#include "platform/core/world.h"

namespace siren {

class TestPromo : public Component {
public:
    void btnZentaShowAds();
    void btnZentaRequestAds();
};

// Keeps the test panel out of players' hands: switches its object off at
// once in a release build. Development builds show it.
class DevelopmentBuildOnly : public Component {
public:
    void Awake() override;
};

}  // namespace siren

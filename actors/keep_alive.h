// Keep-alive objects: the first instance created survives every scene load;
// the copy each scene brings along destroys itself when that scene loads
// again. StayAwake also keeps the screen from sleeping.
#pragma once

#include "platform/core/world.h"

namespace siren {

class StayAwake : public Component {
public:
    void Awake() override;
    void OnDestroy() override;
    // Per world: set once the surviving instance exists.
    [[nodiscard]] static bool created(const World& world);

private:
    bool survivor_ = false;
};

class DontDestroyOnLoad : public Component {
public:
    void Awake() override;
    void OnDestroy() override;
    [[nodiscard]] static bool created(const World& world);  // separate from StayAwake's

private:
    bool survivor_ = false;
};

}  // namespace siren

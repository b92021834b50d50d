// The maker's ad kit: one persistent component reached through Instance().
// The game calls only the operations below; everything else the kit does is
// its own business. Instance() is null while no kit object exists, and the
// callers then skip their ad calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace siren {

class ZentaSdk : public Component {
public:
    [[nodiscard]] static ZentaSdk* Instance();

    // The game's calls.
    void ShowSequence(int id);
    void ShowBanner();
    void HideBanner();
    void ShowNative();
    void HideNative();
    [[nodiscard]] std::string MoreFunURL();
    [[nodiscard]] std::string RateUsURL();
    [[nodiscard]] std::string SupportEmail();
    void LogScreen(const std::string& title);
    void LogEvent(const std::string& category, const std::string& label, const std::string& action,
                  int64_t value);

    // Sees every call of the game into the kit (the trace, and tests).
    using CallObserver = std::function<void(std::string_view op, const Arg& arg)>;
    static void SetCallObserver(CallObserver observer);

    void Awake() override;
    void OnDestroy() override;

private:
    static void Notify(std::string_view op, const Arg& arg = {});
};

}  // namespace siren

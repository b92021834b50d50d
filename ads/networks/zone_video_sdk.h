// The zone-based video network: configured with an app version string, an
// app identifier and its zones; each zone holds at most one loaded video,
// which is spent when shown. Configuring again starts a load in every zone
// that has none. The video-finished callback reaches the game through the
// runtime's queue, on the main thread in the frame loop.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ads/networks/ad_runtime.h"

namespace siren {

class ZoneVideoSdk {
public:
    virtual ~ZoneVideoSdk() = default;
    using FinishedCallback = std::function<void(bool adWasShown)>;

    virtual void Configure(const std::string& appVersion, const std::string& appId,
                           const std::vector<std::string>& zoneIds) = 0;
    // Replaces any earlier callback.
    virtual void SetVideoFinishedCallback(FinishedCallback callback) = 0;
    [[nodiscard]] virtual bool IsVideoAvailable(std::string_view zoneId) const = 0;
    virtual void ShowVideo(std::string_view zoneId) = 0;
};

class TestModeZoneVideoSdk final : public ZoneVideoSdk {
public:
    struct Configuration {
        std::string appVersion;
        std::string appId;
        std::vector<std::string> zoneIds;
    };

    explicit TestModeZoneVideoSdk(AdRuntime& runtime) : runtime_(runtime) {}

    void Configure(const std::string& appVersion, const std::string& appId,
                   const std::vector<std::string>& zoneIds) override;
    void SetVideoFinishedCallback(FinishedCallback callback) override;
    [[nodiscard]] bool IsVideoAvailable(std::string_view zoneId) const override;
    void ShowVideo(std::string_view zoneId) override;

    [[nodiscard]] const std::vector<Configuration>& configurations() const { return configs_; }
    [[nodiscard]] int callbackRegistrations() const { return callbackRegistrations_; }
    [[nodiscard]] int shows() const { return shows_; }

private:
    enum class Stage { Empty, Loading, Ready };
    void Load(const std::string& zone);
    void Finished(bool adWasShown);

    AdRuntime& runtime_;
    std::vector<Configuration> configs_;
    std::map<std::string, Stage, std::less<>> zones_;
    FinishedCallback finished_;
    FillDecider fill_;
    int callbackRegistrations_ = 0;
    int shows_ = 0;
};

}  // namespace siren

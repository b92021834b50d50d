// The analytics client: screen views and events under the running
// platform's tracking code, written as JSON Lines (one record a line) to
// analytics.jsonl in the analytics folder:
//   SetDirectory(world, ...) when set, else $SIREN_ANALYTICS_DIR, else
//   $XDG_STATE_HOME/siren-city, else ~/.local/state/siren-city.
// Each record is appended and flushed at once, so a crash loses nothing
// already logged. A folder that cannot be written costs one warning line
// per world; the game goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/world.h"

namespace siren {

class AnalyticsClient : public Component {
public:
    // The identity; the ad kit fills it when it initialises.
    std::string androidTrackingCode;
    std::string IOSTrackingCode;
    std::string otherTrackingCode;
    std::string productName;
    std::string bundleIdentifier;
    std::string bundleVersion;

    void LogScreen(const std::string& title);
    void LogEvent(const std::string& eventCategory, const std::string& eventAction,
                  const std::string& eventLabel, int64_t value);

    // The code for the platform the app runs on ("android", "iphone", other).
    [[nodiscard]] const std::string& trackingCode() const;

    // Where one world's clients write their records.
    static void SetDirectory(World& world, std::filesystem::path directory);  // empty: the default
    [[nodiscard]] static std::filesystem::path Directory(const World& world);
    [[nodiscard]] static std::filesystem::path FilePath(const World& world);
    // Who else sees the records of one world's clients.
    using Observer = std::function<void(const Json& record)>;
    static void SetObserver(World& world, Observer observer);

private:
    void Write(Json record);
};

}  // namespace siren

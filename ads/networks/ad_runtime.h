// What the test-mode ad networks share: their own clock, the queue that hands
// their events to game code, the one full-screen ad slot, and the settings a
// run chooses (fill, load delay, how full-screen ads close).
//
// Timing, as on a phone: a network changes its own state when its clock says
// so (a load finishes, an ad closes), but game code only hears of it from
// Flush(), which the frame loop runs once per frame on the main thread. A
// flush delivers only what was queued when it began; anything queued by a
// delivery waits for the next frame. Nothing here starts a thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/networks/ad_fill.h"

namespace siren {

class World;

// How one ad format behaves in test mode.
struct AdFormatBehaviour {
    double loadSeconds = 1;  // from request to loaded (or failed)
    AdFill fill;
};

struct AdSdkSettings {
    AdFormatBehaviour banner, native, interstitial, video, rewardedVideo, zoneVideo,
        preloadInterstitial;
    // A full-screen ad closes by itself after this long (headless runs); a
    // negative value leaves it to the player's close button.
    double closeAfterSeconds = 3;
    // How long a test video runs: closing it earlier counts as skipped.
    double videoSeconds = 3;
    // The video network's game identifier, from its own configuration.
    std::string videoGameId;
    // The text a failed load reports.
    std::string noFillMessage = "No fill";
};

// "key=value,key=value": fill=F and load=SECONDS for every format, or
// FORMAT.fill / FORMAT.load for one of banner, native, interstitial, video,
// rewardedVideo, zoneVideo, preloadInterstitial; close=SECONDS (negative:
// player only), video=SECONDS, gameId=TEXT. F is as ParseAdFill reads it.
// Returns false with the reason in `error`, leaving `settings` unchanged.
bool ParseAdSdkSettings(std::string_view text, AdSdkSettings& settings, std::string& error);

// A settings file: the same key=value items, one or more a line (commas
// between items); '#' begins a comment, at the start of a line or after its
// items. The one reader of the file: its lines as they apply, a line's items
// without blanks or comment, with the line's number. A missing file has no
// lines; one that cannot be read is false with the reason in `error`.
struct AdSettingsLine {
    int number = 0;
    std::string items;
};
bool ReadAdSettingsFile(const std::filesystem::path& file, std::vector<AdSettingsLine>& lines,
                        std::string& error);
// Applies the file's lines in order. False with "FILE:LINE: reason" in
// `error`, leaving `settings` unchanged; a missing file changes nothing.
bool LoadAdSdkSettingsFile(const std::filesystem::path& file, AdSdkSettings& settings,
                           std::string& error);
// $XDG_CONFIG_HOME/siren-city/ads.conf (~/.config when unset); empty when
// neither XDG_CONFIG_HOME nor HOME is set.
[[nodiscard]] std::filesystem::path DefaultAdSettingsPath();

// The full-screen ad on screen, for tests and the desktop renderer.
struct FullScreenAd {
    std::string network;      // "interstitial", "video", "zone video", "preload"
    std::string format;       // "interstitial", "video", "rewarded video"
    std::string adUnit;       // ad unit, placement or zone
    double shownAt = 0;       // on the SDK clock
    double closesAt = -1;     // -1: only the player's close button closes it
    double videoSeconds = 0;  // 0 for an interstitial
    // The game's own overlay, drawn by the game's UI and pressed through its
    // buttons; the slot only holds the game while it is up.
    bool drawnByGame = false;
};

class AdRuntime {
public:
    explicit AdRuntime(World& world) : world_(world) {}
    AdRuntime(const AdRuntime&) = delete;
    AdRuntime& operator=(const AdRuntime&) = delete;

    [[nodiscard]] World& world() const { return world_; }
    [[nodiscard]] AdSdkSettings& settings() { return settings_; }
    [[nodiscard]] const AdSdkSettings& settings() const { return settings_; }

    // ---- The SDK clock: real (unscaled) seconds, advanced by the app loop.
    [[nodiscard]] double now() const { return now_; }
    // Runs `fn` once the clock has moved `seconds` on; never inside this call.
    void After(double seconds, std::function<void()> fn);
    // Moves the clock and runs the timers that fall due, in due order.
    void Advance(double seconds);
    [[nodiscard]] size_t pendingTimers() const { return timers_.size(); }

    // ---- Delivery to game code.
    void Post(std::function<void()> delivery);
    // Delivers what was queued when the flush began; returns how many.
    size_t Flush();
    [[nodiscard]] size_t pendingDeliveries() const { return queue_.size(); }

    // ---- The full-screen slot: one ad at a time.
    // `onClose` gets how long the ad was up and whether the player closed it.
    using CloseHandler = std::function<void(double shownFor, bool byPlayer)>;
    // False (and nothing opens) while another full-screen ad shows.
    bool OpenFullScreen(FullScreenAd ad, CloseHandler onClose);
    // False when nothing is showing.
    bool CloseFullScreen(bool byPlayer);
    [[nodiscard]] const FullScreenAd* fullScreen() const {
        return fullScreen_ ? &*fullScreen_ : nullptr;
    }
    [[nodiscard]] int fullScreenShows() const { return fullScreenShows_; }

private:
    struct Timer {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };

    World& world_;
    AdSdkSettings settings_;
    double now_ = 0;
    uint64_t timerSeq_ = 0;
    std::vector<Timer> timers_;
    std::vector<std::function<void()>> queue_;
    std::optional<FullScreenAd> fullScreen_;
    CloseHandler onClose_;
    uint64_t fullScreenSerial_ = 0;
    int fullScreenShows_ = 0;
};

}  // namespace siren

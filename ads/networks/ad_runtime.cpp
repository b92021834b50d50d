/*
 * Reads ad settings from text or a file, and runs the clock, event queue and full-screen slot that
 * the ad networks share. Settings pass from file lines through ParseAdSdkSettings to ApplySetting,
 * working on copies that replace the caller's settings only when everything parsed. At run time
 * Advance moves the clock and runs due timers, which may queue events with Post; Flush later hands
 * those to game code. The slot uses the same timers to close an ad by itself.
 */
#include "ads/networks/ad_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/content_dir.h"
#include "platform/core/json_doc.h"
#include "platform/core/numbers.h"
#include "platform/core/text_file.h"

namespace siren {
namespace {

// Refuses infinity and NaN but lets negative numbers through, because a negative close time has a
// meaning. Settings that need 0 or more check that themselves.
bool ParseSeconds(std::string_view text, double& out) {
    return ParseWholeNumber(text, out) && std::isfinite(out);
}

AdFormatBehaviour* FormatNamed(AdSdkSettings& s, std::string_view name) {
    struct Entry {
        std::string_view name;
        AdFormatBehaviour AdSdkSettings::*member;
    };
    // Maps each format name to the AdSdkSettings member that holds it. A new format must be added
    // here and in the list inside ApplySetting, or fill and load without a format would miss it.
    static const Entry kFormats[] = {
        {"banner", &AdSdkSettings::banner},
        {"native", &AdSdkSettings::native},
        {"interstitial", &AdSdkSettings::interstitial},
        {"video", &AdSdkSettings::video},
        {"rewardedVideo", &AdSdkSettings::rewardedVideo},
        {"zoneVideo", &AdSdkSettings::zoneVideo},
        {"preloadInterstitial", &AdSdkSettings::preloadInterstitial},
    };
    for (const Entry& e : kFormats)
        if (e.name == name) return &(s.*e.member);
    return nullptr;
}

// One key=value item applied to `s`; false with the reason.
bool ApplySetting(std::string_view key, std::string_view value, AdSdkSettings& s,
                  std::string& error) {
    auto all = [&s] {
        return std::vector<AdFormatBehaviour*>{
            &s.banner,        &s.native,    &s.interstitial,       &s.video,
            &s.rewardedVideo, &s.zoneVideo, &s.preloadInterstitial};
    };
    std::vector<AdFormatBehaviour*> targets;
    std::string_view what = key;
    // Only the bare key video is the length of a test video; video.fill and video.load contain a
    // dot and go on to the format branch below.
    if (key == "close" || key == "video") {
        double seconds = 0;
        if (!ParseSeconds(value, seconds)) {
            error = std::string(key) + "=" + std::string(value) + ": expected seconds";
            return false;
        }
        (key == "close" ? s.closeAfterSeconds : s.videoSeconds) = seconds;
        return true;
    }
    if (key == "gameId") {
        s.videoGameId = std::string(value);
        return true;
    }
    if (key == "fill" || key == "load") {
        targets = all();
    } else if (const size_t dot = key.find('.'); dot != std::string_view::npos) {
        // For rewardedVideo.load the part before the dot picks the one target, and what becomes
        // load.
        AdFormatBehaviour* f = FormatNamed(s, key.substr(0, dot));
        if (!f) {
            error = "unknown ad format \"" + std::string(key.substr(0, dot)) +
                    "\"; expected banner, native, interstitial, video, rewardedVideo, "
                    "zoneVideo or preloadInterstitial";
            return false;
        }
        targets = {f};
        what = key.substr(dot + 1);
    } else {
        error = "unknown ad setting \"" + std::string(key) +
                "\"; expected fill, load, FORMAT.fill, FORMAT.load, close, video or gameId";
        return false;
    }
    if (what == "fill") {
        std::optional<AdFill> fill = ParseAdFill(value, error);
        if (!fill) return false;
        for (AdFormatBehaviour* t : targets) t->fill = *fill;
        return true;
    }
    if (what == "load") {
        double seconds = 0;
        if (!ParseSeconds(value, seconds) || seconds < 0) {
            error = std::string(key) + "=" + std::string(value) +
                    ": expected a load time in seconds, 0 or more";
            return false;
        }
        for (AdFormatBehaviour* t : targets) t->loadSeconds = seconds;
        return true;
    }
    // Reached only by a dotted key with a known format but another suffix, such as banner.size.
    error = "unknown ad setting \"" + std::string(key) + "\"; expected FORMAT.fill or FORMAT.load";
    return false;
}

}  // namespace

bool ParseAdSdkSettings(std::string_view text, AdSdkSettings& settings, std::string& error) {
    // Items are applied to a copy, so a bad third item does not leave the first two in the
    // caller's settings.
    AdSdkSettings s = settings;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        // Empty items are skipped, so a trailing or doubled comma does no harm.
        if (item.empty()) continue;
        // The first '=' splits the item, so a value may itself contain '=' but not a comma.
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "ad setting \"" + std::string(item) + "\" has no '='; expected key=value";
            return false;
        }
        if (!ApplySetting(item.substr(0, eq), item.substr(eq + 1), s, error)) return false;
    }
    settings = std::move(s);
    return true;
}

bool ReadAdSettingsFile(const std::filesystem::path& file, std::vector<AdSettingsLine>& lines,
                        std::string& error) {
    lines.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    std::string text;
    if (!ReadTextFile(file, text, error, kMaxSettingsFileBytes)) {
        error = file.string() + ": " + error;
        return false;
    }
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        std::string items;
        // Blanks are dropped everywhere, even inside a value: "fill = every:3 # test" becomes
        // "fill=every:3". Dropping '\r' lets files with Windows line endings parse alike.
        for (char c : line.substr(0, line.find('#')))
            if (c != ' ' && c != '\t' && c != '\r') items += c;
        if (!items.empty()) lines.push_back({number, std::move(items)});
    }
    return true;
}

bool LoadAdSdkSettingsFile(const std::filesystem::path& file, AdSdkSettings& settings,
                           std::string& error) {
    std::vector<AdSettingsLine> lines;
    if (!ReadAdSettingsFile(file, lines, error)) return false;
    AdSdkSettings s = settings;
    // Each line builds on the ones before it, so a later line overrides an earlier one for the
    // same key.
    for (const AdSettingsLine& line : lines) {
        std::string reason;
        if (!ParseAdSdkSettings(line.items, s, reason)) {
            error = file.string() + ":" + std::to_string(line.number) + ": " + reason;
            return false;
        }
    }
    settings = std::move(s);
    return true;
}

std::filesystem::path DefaultAdSettingsPath() {
    return UserFilePath("XDG_CONFIG_HOME", ".config", "ads.conf");
}

void AdRuntime::After(double seconds, std::function<void()> fn) {
    // A negative delay counts as 0. The sequence number makes timers with the same due time run in
    // the order they were added.
    timers_.push_back({now_ + std::max(0.0, seconds), timerSeq_++, std::move(fn)});
}

void AdRuntime::Advance(double seconds) {
    // The clock takes the whole step before any timer runs. If it goes from 0 to 5 and a timer due
    // at 1 sets another for 1 second, that one falls due at 6, not 2.
    now_ += std::max(0.0, seconds);
    // A timer may add timers; each pass takes the earliest that is due.
    for (;;) {
        auto due =
            std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
        if (due == timers_.end() || due->due > now_) return;
        // The function is moved out and its entry erased before the call, because fn may call
        // After, and growing the vector would invalidate the iterator. A timer it adds with zero
        // delay still runs within this Advance.
        std::function<void()> fn = std::move(due->fn);
        timers_.erase(due);
        fn();
    }
}

void AdRuntime::Post(std::function<void()> delivery) {
    queue_.push_back(std::move(delivery));
}

size_t AdRuntime::Flush() {
    // Taking the whole queue first means a delivery that calls Post adds to the next flush and
    // cannot disturb this loop. The clear gives the moved-from vector a known empty state.
    std::vector<std::function<void()>> batch = std::move(queue_);
    queue_.clear();
    for (auto& delivery : batch) delivery();
    return batch.size();
}

bool AdRuntime::OpenFullScreen(FullScreenAd ad, CloseHandler onClose) {
    if (fullScreen_) return false;
    ad.shownAt = now_;
    // Opened at 10 with a close time of 3, the ad closes at 13. The time is fixed here, so
    // changing the setting later does not move it.
    ad.closesAt = settings_.closeAfterSeconds < 0 ? -1 : now_ + settings_.closeAfterSeconds;
    fullScreen_ = std::move(ad);
    onClose_ = std::move(onClose);
    ++fullScreenShows_;
    // The serial tells ads apart. If the first ad opens at 0 and the player closes it at 1, its
    // timer still fires at 3; a second ad opened at 2 has serial 2, so that timer leaves it alone.
    const uint64_t serial = ++fullScreenSerial_;
    if (fullScreen_->closesAt >= 0)
        After(settings_.closeAfterSeconds, [this, serial] {
            // Only the ad this timer was set for; the player may have closed it.
            if (fullScreen_ && fullScreenSerial_ == serial) CloseFullScreen(false);
        });
    return true;
}

bool AdRuntime::CloseFullScreen(bool byPlayer) {
    if (!fullScreen_) return false;
    const double shownFor = now_ - fullScreen_->shownAt;
    // The handler is taken out and the slot emptied before the call, so the handler can open
    // another full-screen ad without having its new state wiped afterwards.
    CloseHandler onClose = std::move(onClose_);
    fullScreen_.reset();
    onClose_ = nullptr;
    if (onClose) onClose(shownFor, byPlayer);
    return true;
}

}  // namespace siren

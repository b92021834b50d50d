// Where the promo feeds come from: the house overlay's three feed files and
// the maker's promo-feed server that the two icons read their feeds from.
//
// The game's default points every feed at the files shipped in
// <content>/promo/, so the overlay and the icons work offline. A server of
// ours is set with OnServer, which speaks HTTPS unless told otherwise.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace siren {

inline constexpr std::string_view kCrossPromoFeedIOS = "CrossPromoiOS.xml";
inline constexpr std::string_view kCrossPromoFeedWeb = "CrossPromoWeb.xml";
inline constexpr std::string_view kCrossPromoFeedAndroid = "CrossPromoAndroid.xml";

inline constexpr std::string_view kIcon1FeedIOS = "/zentastudioads/zs_ios_icon1.xml";
inline constexpr std::string_view kIcon1FeedAndroid = "/zentastudioads/zs_android_icon1.xml";
inline constexpr std::string_view kIcon2FeedIOS = "/zentastudioads/zs_ios_icon2.xml";
inline constexpr std::string_view kIcon2FeedAndroid = "/zentastudioads/zs_android_icon2.xml";

struct PromoSettings {
    // The overlay's feeds; the template's fields start with these.
    std::string crossPromoXMLUrlIOS;
    std::string crossPromoXMLUrlWeb;
    std::string crossPromoXMLUrlAndroid;
    // The maker's promo-feed server, without a trailing '/'; the icons'
    // feeds are the paths above on it.
    std::string promoServer;

    // Everything on one server. A bare host ("promo.example.com") gets
    // https://; an origin with a scheme ("http://127.0.0.1:8080") is kept.
    [[nodiscard]] static PromoSettings OnServer(std::string_view origin);
    // The feeds shipped in <contentRoot>/promo/, as file: addresses.
    [[nodiscard]] static PromoSettings Shipped(const std::filesystem::path& contentRoot);
};

// The current AppContext's, like the URL opener's settings: read when a promo
// component is created, before it knows its world. The first read without a
// Set gives Shipped(DefaultContentRoot()).
[[nodiscard]] const PromoSettings& GetPromoSettings();
void SetPromoSettings(PromoSettings settings);

// A file: address for an absolute path, with unsafe characters escaped.
[[nodiscard]] std::string FileUrl(const std::filesystem::path& path);

// Of a component's three feed addresses, the one for application().platform:
// "android", "iphone" (or "ios"); any other platform reads the web feed.
[[nodiscard]] const std::string& FeedAddressFor(const Application& app, const std::string& android,
                                                const std::string& ios, const std::string& web);

}  // namespace siren

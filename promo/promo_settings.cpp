/*
 * Builds and keeps the feed addresses for the promo components. OnServer and Shipped each reduce
 * their source to a base address, and FromBases appends the feed names to it. The result sits in a
 * slot of the current AppContext, filled on the first read unless SetPromoSettings came earlier.
 */
#include "promo/promo_settings.h"

#include <optional>

#include "platform/core/app_context.h"
#include "platform/render/images.h"

namespace siren {
namespace {

// An empty optional means nothing has been set yet, which is what triggers the shipped default.
struct PromoSlot {
    std::optional<PromoSettings> settings;
};

std::optional<PromoSettings>& Current() {
    return AppContext::Current().Get<PromoSlot>().settings;
}

PromoSettings FromBases(const std::string& overlayBase, const std::string& server) {
    PromoSettings s;
    s.crossPromoXMLUrlIOS = overlayBase + std::string(kCrossPromoFeedIOS);
    s.crossPromoXMLUrlWeb = overlayBase + std::string(kCrossPromoFeedWeb);
    s.crossPromoXMLUrlAndroid = overlayBase + std::string(kCrossPromoFeedAndroid);
    s.promoServer = server;
    return s;
}

}  // namespace

PromoSettings PromoSettings::OnServer(std::string_view origin) {
    std::string server(origin);
    while (!server.empty() && server.back() == '/') server.pop_back();
    if (server.find("://") == std::string::npos) server = "https://" + server;
    return FromBases(server + "/", server);
}

PromoSettings PromoSettings::Shipped(const std::filesystem::path& contentRoot) {
    const std::string folder = FileUrl(std::filesystem::absolute(contentRoot / "promo"));
    return FromBases(folder + "/", folder);
}

// The reference points into the slot, so a later SetPromoSettings changes what it reads.
const PromoSettings& GetPromoSettings() {
    auto& current = Current();
    if (!current) current = PromoSettings::Shipped(DefaultContentRoot());
    return *current;
}

void SetPromoSettings(PromoSettings settings) {
    Current() = std::move(settings);
}

std::string FileUrl(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Taken as unsigned, since a negative char would give a negative index into kHex. A space,
    // 0x20, becomes "%20"; a colon becomes "%3A".
    for (unsigned char c : path.generic_string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

const std::string& FeedAddressFor(const Application& app, const std::string& android,
                                  const std::string& ios, const std::string& web) {
    if (app.platform == "android") return android;
    if (app.platform == "iphone" || app.platform == "ios") return ios;
    return web;
}

}  // namespace siren

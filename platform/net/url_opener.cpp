#include "platform/net/url_opener.h"

#include <algorithm>
#include <cctype>

#include "platform/core/app_context.h"
#include "platform/core/log.h"
#include "platform/net/url.h"

namespace siren {
namespace {

struct OpenerState {
    UrlOpenerSettings settings;
    UrlLauncher launcher;
};

OpenerState& State() {
    return AppContext::Current().Get<OpenerState>();
}

bool HasUnsafeChar(std::string_view url) {
    // Space and control characters have no place in a link and could make the
    // opener split or reinterpret it.
    return std::any_of(url.begin(), url.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would count as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

std::string JoinAllowed(const UrlOpenerSettings& settings) {
    std::string out = "http, https";
    for (const auto& s : settings.storeSchemes) out += ", " + s;
    return out;
}

}  // namespace

std::string UrlRefusal(std::string_view url, const UrlOpenerSettings& settings) {
    if (url.empty()) return "the address is empty";
    if (HasUnsafeChar(url)) return "the address contains white space or a control character";
    const std::string scheme = UrlScheme(url);
    if (scheme.empty()) return "the address has no scheme";
    const std::string_view rest = url.substr(scheme.size() + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/') {
            return "the address has no host";
        }
        return {};
    }
    const auto& stores = settings.storeSchemes;
    if (std::find(stores.begin(), stores.end(), scheme) != stores.end()) {
        if (rest.empty()) return "the store address is empty after its scheme";
        return {};
    }
    return "scheme \"" + scheme + "\" is not allowed (allowed: " + JoinAllowed(settings) + ")";
}

bool OpenUrl(std::string_view url) {
    OpenerState& state = State();
    if (const std::string reason = UrlRefusal(url, state.settings); !reason.empty()) {
        Log::Warning("OpenUrl refused \"" + UrlForLog(url) + "\": " + reason);
        return false;
    }
    const std::string address(url);
    const bool launched = state.launcher ? state.launcher(address) : LaunchUrl(address);
    if (!launched) Log::Warning("OpenUrl could not open \"" + UrlForLog(url) + "\"");
    return launched;
}

void SetUrlOpenerSettings(UrlOpenerSettings settings) {
    // UrlScheme returns lower case and UrlRefusal compares exactly, so an entry such as "Market"
    // would match nothing if it were stored unchanged.
    for (auto& s : settings.storeSchemes) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return std::tolower(c); });
    }
    State().settings = std::move(settings);
}

const UrlOpenerSettings& GetUrlOpenerSettings() {
    return State().settings;
}

void SetUrlOpenerForTests(UrlLauncher launcher) {
    State().launcher = std::move(launcher);
}

}  // namespace siren

// Opens a link outside the app (browser or store), for the store buttons and
// the promo links. Only web addresses and the store schemes listed in the
// settings are handed on; anything else is refused with a warning line.
//
// The settings and launcher belong to the current AppContext, like the log's
// sinks: opening a link is an act of the process, not of a world. Main
// thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

struct UrlOpenerSettings {
    // Schemes allowed besides http and https, in lower case.
    std::vector<std::string> storeSchemes{"market"};
};

// Hands the checked address on; returns whether that worked.
using UrlLauncher = std::function<bool(const std::string& url)>;

// Empty when the address may be opened; otherwise the reason it may not.
[[nodiscard]] std::string UrlRefusal(std::string_view url, const UrlOpenerSettings& settings);

// Checks the address and hands it on. Returns false when refused or when the
// launcher failed; both cases write a warning line.
bool OpenUrl(std::string_view url);

void SetUrlOpenerSettings(UrlOpenerSettings settings);
[[nodiscard]] const UrlOpenerSettings& GetUrlOpenerSettings();

// Replaces the launcher, for tests and the headless game; an empty function
// restores LaunchUrl.
void SetUrlOpenerForTests(UrlLauncher launcher);

// The platform's own way to open a checked address: xdg-open on the
// desktop, a new tab in the browser.
bool LaunchUrl(const std::string& url);

// Runs xdg-open with the address as its single argument (no shell) and reaps
// it in the background.
bool LaunchWithXdgOpen(const std::string& url);

}  // namespace siren

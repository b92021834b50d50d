// Small URL helpers shared by the downloader and the URL opener: the scheme
// check both rely on, and a form of an address that is safe to log.
#pragma once

#include <string>
#include <string_view>

namespace siren {

// The scheme in lower case ("https" for "HTTPS://x"), or empty when the text
// does not start with a valid scheme followed by ':'.
[[nodiscard]] std::string UrlScheme(std::string_view url);

// The address as it may appear in a log line or an error text: user name and
// password removed, control characters replaced by '?', cut at 300 characters.
[[nodiscard]] std::string UrlForLog(std::string_view url);

}  // namespace siren

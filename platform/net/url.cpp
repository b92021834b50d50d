#include "platform/net/url.h"

#include <cctype>

namespace siren {
namespace {

constexpr size_t kMaxLoggedUrl = 300;

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string UrlScheme(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i])) return {};
        scheme += char(std::tolower(static_cast<unsigned char>(url[i])));
    }
    return scheme;
}

std::string UrlForLog(std::string_view url) {
    std::string out(url);
    // "scheme://user:password@host/..." -> "scheme://host/..."
    if (const size_t start = out.find("://"); start != std::string::npos) {
        const size_t authority = start + 3;
        const size_t end = out.find_first_of("/?#", authority);
        const size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
        if (at != std::string::npos && at >= authority) out.erase(authority, at + 1 - authority);
    }
    if (out.size() > kMaxLoggedUrl) out = out.substr(0, kMaxLoggedUrl) + "...";
    for (char& c : out) {
        if (std::iscntrl(static_cast<unsigned char>(c))) c = '?';
    }
    return out;
}

}  // namespace siren

/*
 * Hands the address to the page's JavaScript; nonzero comes back as true.
 */
#include "platform/net/url_opener.h"

extern "C" int siren_open_tab(const char* url);  // platform/web/js/library-siren.js

namespace siren {

bool LaunchUrl(const std::string& url) {
    return siren_open_tab(url.c_str()) != 0;
}

}  // namespace siren

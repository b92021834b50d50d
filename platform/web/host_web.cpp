#include <cstdlib>
#include <string>

#include "platform/core/host.h"

// platform/web/js/library-siren.js
extern "C" void siren_host_call(const char* hook, const char* text);
extern "C" char* siren_host_take_notice();

namespace siren {

void HostStatus(std::string_view text) {
    static bool menuSeen = false;
    if (text == "MainMenu" && !menuSeen) {
        menuSeen = true;
        siren_host_call("sirenStatus", "menu");
    }
    siren_host_call("sirenStatus", std::string(text).c_str());
}

void HostNotice(std::string_view text) {
    siren_host_call("sirenNotice", std::string(text).c_str());
}

void HostError(std::string_view text) {
    siren_host_call("sirenError", std::string(text).c_str());
}

std::string HostTakeNotice() {
    char* text = siren_host_take_notice();
    if (!text) return {};
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace siren

/*
 * Passes the game's status, notices, errors and shown texts to hooks named on the page, and takes
 * notices back. Each string_view is copied into a string first, because the hooks need a
 * terminating zero.
 */
#include <cstdlib>
#include <string>

#include "platform/core/host.h"

// platform/web/js/library-siren.js
extern "C" void siren_host_call(const char* hook, const char* text);
extern "C" int siren_host_has(const char* hook);
extern "C" char* siren_host_take_notice();

namespace siren {

void HostStatus(std::string_view text) {
    static bool menuSeen = false;
    // The first "MainMenu" sends an extra "menu" ahead of the status itself; later ones do not.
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

bool HostReadsShownTexts() {
    // Asked once and remembered, so a hook added later goes unnoticed.
    static const bool reads = siren_host_has("sirenShown") != 0;
    return reads;
}

// One line per text, sent only when they changed.
void HostShownTexts(const std::vector<std::string>& texts) {
    static std::vector<std::string> last;
    if (texts == last) return;
    last = texts;
    std::string lines;
    for (const std::string& t : texts) lines += t + "\n";
    siren_host_call("sirenShown", lines.c_str());
}

std::string HostTakeNotice() {
    char* text = siren_host_take_notice();
    if (!text) return {};
    std::string out(text);
    // The text is malloc'd memory handed over to this function.
    std::free(text);
    return out;
}

}  // namespace siren

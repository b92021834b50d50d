/*
 * Desktop versions of the host calls: messages are dropped, and the queries return false or empty.
 */
#include "platform/core/host.h"

namespace siren {

void HostStatus(std::string_view) {}
void HostNotice(std::string_view) {}
void HostError(std::string_view) {}
bool HostReadsShownTexts() {
    return false;
}
void HostShownTexts(const std::vector<std::string>&) {}
std::string HostTakeNotice() {
    return {};
}

}  // namespace siren

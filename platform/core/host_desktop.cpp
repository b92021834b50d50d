#include "platform/core/host.h"

namespace siren {

void HostStatus(std::string_view) {}
void HostNotice(std::string_view) {}
void HostError(std::string_view) {}
std::string HostTakeNotice() {
    return {};
}

}  // namespace siren

// Pumps a Downloads service the way the main loop does, until a request is
// done or a generous deadline passes (so a broken transfer fails the test
// instead of hanging it).
#pragma once

#include <chrono>
#include <thread>

#include "platform/net/download.h"

namespace siren::testing {

inline bool PumpUntilDone(Downloads& downloads, DownloadId id,
                          std::chrono::seconds deadline = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        downloads.Pump();
        if (downloads.IsDone(id)) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace siren::testing

// A replay file as `siren-city replay` reads it: every refusal is an error
// naming the line, never a crash, and what is read stays within the caps.
#include "app/replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    // Any build's replay: the header's build check would stop most inputs at line 1.
    const auto replay = siren::app::ParseReplay(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.replay", error, false);
    if (!replay) return 0;
    for (size_t i = 0; i < replay->frames.size(); ++i) {
        const siren::InputFrame f = replay->FrameAt(i);
        if (f.touches.size() > siren::app::kMaxReplayTouches ||
            f.presses.size() > siren::app::kMaxReplayPresses ||
            f.downloads.size() > siren::app::kMaxReplayDownloads)
            std::abort();
    }
    return 0;
}

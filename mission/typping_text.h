// The typewriter of the briefing panel. Each time the panel comes on it picks
// the line for the manager's level, task and briefing step, moves the step on
// where the briefing table says so, types the line one character every other
// frame and hides the panel one second after the last character.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

// Published to the world's TraceEvents for every line a showing chooses, as
// it is chosen (the run trace).
struct BriefingLineChosen {
    const std::string& line;
};

class TyppingText : public Component {
public:
    // Overwritten at every enable; the copies serve only the choice.
    Ref<Text> myText;
    std::string text;  // empty until chosen, and again once the panel hides
    int currentBrief = 0;
    int gmTask = 0;
    int gmLevel = 0;

    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

    // `msg` is read as it types: it must outlive the routine (the line in
    // `text` does, until the panel hides). In another language the line's
    // translation types instead, in as many steps as `msg` has characters,
    // so the panel keeps the English line's time.
    Routine TypeText(std::string_view msg);
};

}  // namespace siren

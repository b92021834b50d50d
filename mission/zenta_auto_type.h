// The kit's general typewriter: types a message into a text element with a
// pause after every character. Nothing in the game calls it; it is part of
// the kit's public surface.
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class ZentaAutoType : public Component {
public:
    float letterPause = 0.2f;  // read anew for every character

    // Empties txt and starts typing messg into it. A call while an earlier
    // message is still typing starts a second routine beside the first.
    void typeText(Text& txt, std::string messg);
    Routine TypeText(Ref<Text> txt);

private:
    std::string message;
};

}  // namespace siren

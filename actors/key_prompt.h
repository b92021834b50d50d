// A text that names the keys the player has bound: the Text's own text is
// the template, with an action's name in braces ("{throttle} drives.")
// standing for its keys as bound ("Up/W drives."). The template is what the
// language catalogs translate; it is filled again whenever it shows and
// whenever the bindings change. Unbound slots are left out; an action with
// no key at all reads "-".
#pragma once

#include <string>

#include "platform/core/world.h"

namespace siren {

class SettingsService;

class KeyPrompt : public Component {
public:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Fill();

    std::string template_;
    int filledAt_ = -1;  // the bindings' version the text was filled for
};

// `text` with each {action} replaced by that action's keys as `settings` names them.
[[nodiscard]] std::string FillKeyNames(std::string_view text, const SettingsService& settings);

}  // namespace siren

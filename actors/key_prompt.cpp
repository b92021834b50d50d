/*
 * Keeps the Text's first wording as a template and writes the filled version over it. Enabling
 * fills it at once; Update compares the bindings' version with filledAt_ and fills again when they
 * differ.
 */
#include "actors/key_prompt.h"

#include "platform/core/messages.h"
#include "platform/settings/key_actions.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"

namespace siren {

SIREN_COMPONENT(KeyPrompt) {}

std::string FillKeyNames(std::string_view text, const SettingsService& settings) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        const size_t close = open == text.npos ? text.npos : text.find('}', open);
        // Without a complete pair of braces the rest is copied unchanged after the loop.
        if (close == text.npos) break;
        // In "{throttle} drives." open is 0 and close is 9, which leaves the 8 letters between
        // them.
        const std::string_view name = text.substr(open + 1, close - open - 1);
        bool known = false;
        std::string keys;
        for (const KeyAction& a : kKeyActions)
            if (a.name == name) known = true;
        for (int slot = 0; known && slot < kKeySlots; ++slot)
            if (const std::string k = settings.KeyName(name, slot); !k.empty())
                keys += (keys.empty() ? "" : "/") + k;
        out += text.substr(at, open - at);
        // Braces around anything else are text.
        out +=
            known ? (keys.empty() ? "-" : keys) : std::string(text.substr(open, close - open + 1));
        at = close + 1;
    }
    out += text.substr(std::min(at, text.size()));
    return out;
}

void KeyPrompt::Awake() {
    // Must be read before the first Fill, which overwrites the braces in the Text.
    if (const Text* t = GetComponent<Text>()) template_ = t->text;
}

void KeyPrompt::OnEnable() {
    filledAt_ = -1;
    Fill();
}

void KeyPrompt::Update() {
    if (filledAt_ != world().Service<SettingsService>().keysChanged) Fill();
}

void KeyPrompt::Fill() {
    Text* t = GetComponent<Text>();
    if (!t || template_.empty()) return;
    const SettingsService& settings = world().Service<SettingsService>();
    filledAt_ = settings.keysChanged;
    const auto* messages = world().FindService<Messages>();
    // Translation comes first, because the catalogs know the template with its braces, not the
    // filled text.
    t->text = FillKeyNames(messages ? messages->Translate(template_) : template_, settings);
}

}  // namespace siren

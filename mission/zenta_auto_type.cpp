#include "mission/zenta_auto_type.h"

#include "mission/characters.h"

namespace siren {

void ZentaAutoType::typeText(Text& txt, std::string messg) {
    message = std::move(messg);
    txt.text.clear();
    StartCoroutine(TypeText(&txt));
}

Routine ZentaAutoType::TypeText(Ref<Text> txt) {
    // The routine's own copy: a later typeText does not change this message.
    const std::string typing = message;
    for (std::string_view character : SplitCharacters(typing)) {
        if (Text* t = txt.get()) t->text += character;
        co_await NextFrame{};
        co_await WaitForSeconds{letterPause};
    }
}

SIREN_COMPONENT(ZentaAutoType) {
    c.field("letterPause", &ZentaAutoType::letterPause);
}

}  // namespace siren

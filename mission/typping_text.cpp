#include "mission/typping_text.h"

#include "mission/briefing_lines.h"
#include "mission/characters.h"
#include "mission/game_manager.h"
#include "platform/core/messages.h"
#include "platform/core/trace_events.h"

namespace siren {

void TyppingText::Prepare() {
    const size_t longest = LongestBriefingLine();
    // Room for the longest line is taken up front, so that typing need not grow either string.
    text.reserve(longest);
    if (Text* t = GetComponent<Text>()) t->text.reserve(longest);
}

void TyppingText::OnEnable() {
    text.clear();
    GameObject* managerObject = world().FindWithTag("GameManager");
    GameManager* gm = managerObject ? managerObject->GetComponent<GameManager>() : nullptr;
    if (gm) {
        currentBrief = gm->starupBrief;
        gmTask = gm->task;
        gmLevel = gm->levelNum;
        if (const BriefingLine* row = FindBriefingLine(gmLevel, gmTask, currentBrief)) {
            // Before the first character, so the next showing picks the next line.
            if (row->nextStep != BriefingLine::kKeepStep) gm->starupBrief = row->nextStep;
            text.assign(row->line);
            Publish(world(), BriefingLineChosen{text});
        }
    }
    myText = GetComponent<Text>();
    // With no line the panel still hides after the pause, so that the next
    // briefing can show it again.
    StartCoroutine(TypeText(text));
}

void TyppingText::OnDisable() {
    // An interrupted line never resumes: the next showing starts afresh.
    StopAllCoroutines();
    // Cleared after the stop, because the routine's view points into this string.
    text.clear();
    if (myText) myText->text.clear();
}

Routine TyppingText::TypeText(std::string_view msg) {
    // The routine's own copy of the translation; English needs none (and
    // allocates nothing).
    const Messages* messages = world().FindService<Messages>();
    const std::string line =
        messages && messages->language() != "en" ? messages->Translate(msg) : std::string();
    const bool translated = !line.empty() && line != msg;
    const std::vector<std::string_view> shown = SplitCharacters(line);
    const size_t steps = SplitCharacters(msg).size();
    for (size_t at = 0, step = 0; at < msg.size(); ++step) {
        const std::string_view character = NextCharacter(msg, at);
        if (Text* t = myText.get()) {
            if (translated) {
                t->text.clear();
                for (size_t k = 0; k < shown.size() * (step + 1) / steps; ++k) t->text += shown[k];
            } else {
                if (character == "\r") t->text.clear();
                t->text += character;
            }
        }
        co_await NextFrame{};
        co_await WaitForSeconds{0.0001};
    }
    co_await WaitForSeconds{1};
    Transform* panel = transform().parent();
    (panel ? panel->gameObject() : gameObject()).SetActive(false);
}

SIREN_COMPONENT(TyppingText) {
    c.field("myText", &TyppingText::myText);
    c.field("text", &TyppingText::text);
    c.field("currentBrief", &TyppingText::currentBrief);
    c.field("gmTask", &TyppingText::gmTask);
    c.field("gmLevel", &TyppingText::gmLevel);
}

}  // namespace siren

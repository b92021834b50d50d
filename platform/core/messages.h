// The player's language. Every text a player reads is English in the scenes
// and the code, exactly as written there, and is the msgid of a message
// catalog in gettext's .po format: content/locale/<language>.po. The UI
// renderer shows each text through the world's Messages, so the scenes,
// the game's logic and its traces stay in English; a text with no
// translation shows as written, never as nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/world.h"

namespace siren {

// msgid to msgstr of a .po file. Entries marked fuzzy and ones with an
// empty msgstr are left out (their English shows). nullopt and *error,
// "file:line: what", on a malformed file.
[[nodiscard]] std::optional<std::unordered_map<std::string, std::string>> ParsePo(
    std::string_view text, const std::string& where, std::string* error);

// The language of the system's locale as a two-letter code, from LANGUAGE,
// LC_ALL, LC_MESSAGES or LANG as gettext reads them: "es" for
// "es_ES.UTF-8"; "en" for C, POSIX or nothing set.
[[nodiscard]] std::string LanguageFromLocale();

class Messages final : public WorldService {
public:
    explicit Messages(World&) {}

    // Shows texts in `language` from content/locale/<language>.po in
    // `contentDir`. English, or a language with no catalog, shows the texts
    // as written; false and *error for a catalog that does not read (English
    // then too).
    bool Use(std::string_view language, const std::filesystem::path& contentDir,
             std::string* error);
    [[nodiscard]] const std::string& language() const { return language_; }

    // `english` in the player's language. A text with numbers in it (a
    // clock's "98 Sec") is looked up with each number as %s ("%s Sec") and
    // the numbers put back. Else `english` itself.
    [[nodiscard]] std::string Translate(std::string_view english) const;
    // `english`'s translation with its one %s replaced by `value`.
    [[nodiscard]] std::string Format(std::string_view english, std::string_view value) const;

private:
    std::string language_ = "en";
    std::unordered_map<std::string, std::string> catalog_;
};

}  // namespace siren

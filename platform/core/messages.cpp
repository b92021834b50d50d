/*
 * Reads gettext catalogs and translates the player's texts with them. ParsePo turns a file's text
 * into a map from English to translation, which Use installs as the active catalog. Translate
 * looks a text up there and falls back to the English, and Format fills a value into what
 * Translate returns. Calling Use again replaces the whole catalog.
 */
#include "platform/core/messages.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace siren {
namespace {

// One "..." of a .po line, its escapes undone; false on a broken one.
bool Unquote(std::string_view s, std::string& out) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // The size check keeps a lone quote from passing as both the opening and the closing one.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    s = s.substr(1, s.size() - 2);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') return false;
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash right before the closing quote has nothing left to escape, so the text is
        // broken.
        if (++i == s.size()) return false;
        switch (s[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return false;
        }
    }
    return true;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

}  // namespace

std::optional<std::unordered_map<std::string, std::string>> ParsePo(std::string_view text,
                                                                    const std::string& where,
                                                                    std::string* error) {
    std::unordered_map<std::string, std::string> out;
    // The keyword last read. It decides where a continuation line's text goes and which keywords
    // may follow.
    enum class Part { None, Context, Id, Plural, Str } part = Part::None;
    std::string id, str;
    // A fuzzy flag comes in a comment before its msgid, so it waits in `fuzzy` until that msgid
    // moves it to `entryFuzzy`; this way it marks one entry only.
    bool fuzzy = false, entryFuzzy = false, hasId = false;
    int line = 0, entryLine = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = where + ":" + std::to_string(line) + ": " + what;
        return std::nullopt;
    };
    auto finish = [&] {
        // The file's header has an empty msgid and is dropped here. Contexts are not part of the
        // key, so when a msgid occurs twice the later translation wins.
        if (hasId && !id.empty() && !str.empty() && !entryFuzzy) out[id] = str;
        id.clear();
        str.clear();
        hasId = false;
        part = Part::None;
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line;
        const std::string_view l = TrimLeft(raw);
        // A blank line does not close an entry; the next comment, msgctxt or msgid after a msgstr
        // does, or the end of the text.
        if (l.empty()) continue;
        if (l.starts_with("#")) {
            if (part == Part::Str) finish();
            if (l.starts_with("#,") && l.find("fuzzy") != std::string_view::npos) fuzzy = true;
            continue;
        }
        std::string* target = nullptr;
        std::string_view rest;
        if (l.starts_with("msgctxt ")) {
            if (part == Part::Str) finish();
            part = Part::Context;
            rest = l.substr(8);
        } else if (l.starts_with("msgid_plural ")) {
            part = Part::Plural;
            rest = l.substr(13);
        } else if (l.starts_with("msgid ")) {
            if (part == Part::Str) finish();
            // Reached only when the previous msgid is still open, since finish() has just reset
            // `part` if a msgstr had been read.
            if (part == Part::Id) return fail("a msgid without its msgstr");
            part = Part::Id;
            hasId = true;
            entryFuzzy = fuzzy;
            fuzzy = false;
            entryLine = line;
            target = &id;
            rest = l.substr(6);
        } else if (l.starts_with("msgstr")) {
            // Plural forms: the first (msgstr[0]) stands for all.
            rest = l.substr(6);
            const bool indexed = rest.starts_with("[");
            // A further msgstr may follow another only in the indexed form, as msgstr[1] after
            // msgstr[0]; a second plain msgstr is an error.
            if (part != Part::Id && part != Part::Plural && !(indexed && part == Part::Str))
                return fail("a msgstr without a msgid");
            // Without a closing bracket `rest` becomes empty, so Unquote fails and the line is
            // reported.
            if (indexed)
                rest = rest.substr(rest.find(']') == std::string_view::npos ? rest.size()
                                                                            : rest.find(']') + 1);
            const bool first = !indexed || l.starts_with("msgstr[0]");
            part = Part::Str;
            target = first ? &str : nullptr;
            rest = TrimLeft(rest);
            std::string ignored;
            if (!Unquote(rest, target ? *target : ignored))
                return fail("expected a quoted text after msgstr");
            continue;
        } else if (l.starts_with("\"")) {
            if (part == Part::None) return fail("a text outside any msgid or msgstr");
            target = part == Part::Id ? &id : part == Part::Str ? &str : nullptr;
            rest = l;
        } else {
            return fail("expected msgid, msgstr, a quoted text or a # comment");
        }
        std::string ignored;
        // Unquote appends, so a text split over several lines joins up in its target. Lines
        // without a target, such as msgctxt and msgid_plural, are still checked, and a bad escape
        // there fails the whole file.
        if (!Unquote(TrimLeft(rest), target ? *target : ignored))
            return fail("expected a quoted text with \\n, \\t, \\\" or \\\\ escapes only");
    }
    if (part == Part::Id) {
        // fail() reads `line` when called, so setting it back makes the error point at the open
        // msgid, not at the end of the file.
        line = entryLine;
        return fail("a msgid without its msgstr");
    }
    // The last entry has no following keyword or comment to close it.
    finish();
    return out;
}

std::string LanguageFromLocale() {
    // LANGUAGE is a list ("es:en"); the others are one locale name.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string_view v(value);
        // "es:en" gives "es": only the first language of a list is considered.
        v = v.substr(0, v.find(':'));
        // These names settle on English at once, without asking the remaining variables.
        if (v == "C" || v.starts_with("C.") || v == "POSIX") return "en";
        const size_t cut = v.find_first_of("_.@");
        std::string language(v.substr(0, cut));
        for (char& c : language) c = char(std::tolower(static_cast<unsigned char>(c)));
        // A value such as ":en" leaves nothing before the colon, so the next variable is tried.
        if (!language.empty()) return language;
    }
    return "en";
}

bool Messages::Use(std::string_view language, const std::filesystem::path& contentDir,
                   std::string* error) {
    // Resetting first means that every early return below, failures included, leaves English in
    // place. A missing catalog thus returns true while language() says "en".
    language_ = "en";
    catalog_.clear();
    if (language == "en" || language.empty()) return true;
    const std::filesystem::path file = contentDir / "locale" / (std::string(language) + ".po");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;  // no catalog: English
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    auto catalog = ParsePo(text, file.string(), error);
    if (!catalog) return false;
    catalog_ = std::move(*catalog);
    language_ = std::string(language);
    return true;
}

std::string Messages::Translate(std::string_view english) const {
    if (catalog_.empty() || english.empty()) return std::string(english);
    // An exact entry goes before the number pattern, so a catalog can translate "Level 1"
    // differently from "Level %s".
    if (auto it = catalog_.find(std::string(english)); it != catalog_.end()) return it->second;
    // Numbers become %s, in order.
    std::string pattern;
    std::vector<std::string_view> numbers;
    for (size_t i = 0; i < english.size();) {
        if (!std::isdigit(static_cast<unsigned char>(english[i]))) {
            pattern += english[i++];
            continue;
        }
        size_t end = i;
        // A point belongs to the number only when a digit follows it. "Took 1.5 s." becomes "Took
        // %s s." with the number "1.5", while in "Wait 98." the point stays in the pattern.
        while (end < english.size() &&
               (std::isdigit(static_cast<unsigned char>(english[end])) ||
                (english[end] == '.' && end + 1 < english.size() &&
                 std::isdigit(static_cast<unsigned char>(english[end + 1])))))
            ++end;
        numbers.push_back(english.substr(i, end - i));
        pattern += "%s";
        i = end;
    }
    if (numbers.empty()) return std::string(english);
    const auto it = catalog_.find(pattern);
    if (it == catalog_.end()) return std::string(english);
    std::string out;
    size_t next = 0;
    const std::string& translated = it->second;
    for (size_t i = 0; i < translated.size(); ++i) {
        // Numbers go back in the order they had in the English, so a translation cannot swap them.
        // A %s beyond the last number stays as written, and numbers beyond the last %s are
        // dropped.
        if (translated.compare(i, 2, "%s") == 0 && next < numbers.size()) {
            out += numbers[next++];
            ++i;
        } else {
            out += translated[i];
        }
    }
    return out;
}

std::string Messages::Format(std::string_view english, std::string_view value) const {
    std::string out = Translate(english);
    // The value goes in after the lookup, so the catalog is searched for the text with its %s.
    // Only the first %s is filled; if there is none, the value is left out.
    if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

}  // namespace siren

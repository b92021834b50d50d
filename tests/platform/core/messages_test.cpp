/*
 * Checks how the game's texts are translated. ParsePo turns gettext PO text into a map from
 * English to the shown language, LanguageFromLocale picks a language code from environment
 * variables, and the Messages service loads locale/<language>.po from a content folder and looks
 * texts up in it. The parser is fed strings in memory, while the Messages tests read real files,
 * first from a temporary folder and then from the source tree. One Messages object is switched
 * between languages, so each Use must also clear away what the one before it loaded.
 */
#include "platform/core/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

TEST(Po, ReadsEntriesWithTheirEscapesAndContinuedLines) {
    std::string error;
    const auto catalog = ParsePo(
        "# a comment\n"
        "msgid \"\"\n"
        "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\n"
        "#: content/scenes/MainMenu.scene.json\n"
        "msgid \"Play\"\n"
        "msgstr \"Jugar\"\n"
        "\n"
        "msgid \"\"\n"
        "\"two\\n\"\n"
        "\"lines \\\"quoted\\\"\"\n"
        "msgstr \"dos\\nlíneas «citadas»\"\n"
        "\n"
        "#, fuzzy\n"
        "msgid \"Help\"\n"
        "msgstr \"Ayuda\"\n"
        "\n"
        "msgid \"Exit\"\n"
        "msgstr \"\"\n"
        "\n"
        "msgid \"%s car\"\n"
        "msgid_plural \"%s cars\"\n"
        "msgstr[0] \"%s coche\"\n"
        "msgstr[1] \"%s coches\"\n",
        "es.po", &error);
    ASSERT_TRUE(catalog) << error;
    EXPECT_EQ(catalog->at("Play"), "Jugar");
    // An empty msgid followed by quoted lines is a long text, not the header: the pieces are
    // joined into one key before it is looked up. The quotes and line breaks are unescaped in both
    // key and value.
    EXPECT_EQ(catalog->at("two\nlines \"quoted\""), "dos\nlíneas «citadas»");
    EXPECT_EQ(catalog->count("Help"), 0u) << "fuzzy entries are not translations yet";
    EXPECT_EQ(catalog->count("Exit"), 0u) << "an empty msgstr is no translation";
    EXPECT_EQ(catalog->count(""), 0u) << "the header is no text";
    // A plural entry is stored under its singular msgid with the text of msgstr[0].
    EXPECT_EQ(catalog->at("%s car"), "%s coche");
}

TEST(Po, AMalformedFileSaysWhereAndWhat) {
    // Every message is file:line: reason. An entry left unfinished at the end of the text is
    // reported at the line of its msgid, as in the first row.
    const std::pair<const char*, const char*> cases[] = {
        {"msgid \"a\"\n", "es.po:1: a msgid without its msgstr"},
        {"msgstr \"a\"\n", "es.po:1: a msgstr without a msgid"},
        {"msgid \"a\"\nmsgstr \"b\n", "es.po:2: expected a quoted text after msgstr"},
        {"msgid \"a\\q\"\nmsgstr \"b\"\n",
         "es.po:1: expected a quoted text with \\n, \\t, \\\" or \\\\ escapes only"},
        {"\"stray\"\n", "es.po:1: a text outside any msgid or msgstr"},
        {"msgid \"a\"\nmsgstr \"b\"\nnonsense\n",
         "es.po:3: expected msgid, msgstr, a quoted text or a # comment"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(ParsePo(text, "es.po", &error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

TEST(Language, FollowsTheLocaleAsGettextReadsIt) {
    struct Case {
        const char *language, *all, *messages, *lang, *expected;
    };
    // Columns run from strongest to weakest: LANGUAGE, LC_ALL, LC_MESSAGES, LANG. Only the
    // language part of a value counts, so de_DE@euro gives "de", and of the list es:en the first
    // entry is taken. C, POSIX and empty values end in English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "es_ES.UTF-8", "es"},
        {nullptr, nullptr, "es_MX", "en_GB.UTF-8", "es"},
        {nullptr, "de_DE@euro", "es_ES", "es_ES", "de"},
        {"es:en", "C", nullptr, nullptr, "es"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "POSIX", "en"},
        {"", "", "", "", "en"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
    };
    for (const Case& c : cases) {
        // All four variables are written for each row, nulls included, so neither the machine's
        // own locale nor the row before can decide the result.
        testing::ScopedEnv env;
        env.Set("LANGUAGE", c.language);
        env.Set("LC_ALL", c.all);
        env.Set("LC_MESSAGES", c.messages);
        env.Set("LANG", c.lang);
        EXPECT_EQ(LanguageFromLocale(), c.expected) << (c.lang ? c.lang : "-");
    }
}

TEST(Messages, TranslatesTextsAndNumberedOnesAndFallsBackToEnglish) {
    testing::TempDir content;
    std::filesystem::create_directories(content / "locale");
    // The stream is a temporary, closed at the end of this statement, so the whole catalog is on
    // disk before Use reads it.
    std::ofstream(content / "locale" / "es.po")
        << "msgid \"Play\"\nmsgstr \"Jugar\"\n\n"
           "msgid \"%s Sec\"\nmsgstr \"%s s\"\n\n"
           "msgid \"Your rank: #%s with %s\"\nmsgstr \"Tu puesto: %s con %s\"\n\n"
           "msgid \"Screenshot saved to %s\"\nmsgstr \"Captura guardada en %s\"\n";
    World world;
    Messages& m = world.Service<Messages>();
    std::string error;
    ASSERT_TRUE(m.Use("es", content.path(), &error)) << error;
    EXPECT_EQ(m.language(), "es");
    // Translate gets the finished English text and matches it against patterns: "98 Sec" fits "%s
    // Sec" with 98, which then fills "%s s". With two numbers they are filled in order, 3 and then
    // 1250.
    const std::pair<const char*, const char*> cases[] = {
        {"Play", "Jugar"},
        {"98 Sec", "98 s"},
        {"Your rank: #3 with 1250", "Tu puesto: 3 con 1250"},
        {"Help", "Help"},  // no translation: as written
        {"7 km/h", "7 km/h"},
        {"", ""},
    };
    for (const auto& [english, shown] : cases) EXPECT_EQ(m.Translate(english), shown) << english;
    // Format is given the pattern and its value apart, so the pattern is translated first and the
    // path put in afterwards.
    EXPECT_EQ(m.Format("Screenshot saved to %s", "/home/p/shot.png"),
              "Captura guardada en /home/p/shot.png");

    // A language with no catalog, and English, show the texts as written.
    ASSERT_TRUE(m.Use("fr", content.path(), &error));
    // A missing catalog is no error: Use returns true, but the language reported is the one really
    // shown, and the Spanish entries are gone.
    EXPECT_EQ(m.language(), "en");
    EXPECT_EQ(m.Translate("Play"), "Play");

    // A broken catalog is refused, and English shows.
    std::ofstream(content / "locale" / "de.po") << "msgid \"Play\"\n";
    EXPECT_FALSE(m.Use("de", content.path(), &error));
    EXPECT_EQ(error, (content / "locale" / "de.po").string() + ":1: a msgid without its msgstr");
    EXPECT_EQ(m.Translate("Play"), "Play");
}

// The shipped Spanish catalog reads, and has the lines a player sees first.
TEST(Messages, TheShippedSpanishCatalogReads) {
    World world;
    Messages& m = world.Service<Messages>();
    std::string error;
    // SIREN_SOURCE_DIR must be defined by the build, as the catalog is read from the source tree.
    ASSERT_TRUE(m.Use("es", std::filesystem::path(SIREN_SOURCE_DIR) / "content", &error)) << error;
    EXPECT_EQ(m.Translate("Play"), "Jugar");
    EXPECT_EQ(m.Translate("Everything looks fine inside police station....!!!"),
              "Todo parece tranquilo en la comisaría....!!!");
    EXPECT_EQ(m.Translate("Mission 3"), "Misión 3");
}

}  // namespace
}  // namespace siren

/*
 * Checks that the settings, log, analytics and preferences paths are all built by the same rule
 * from the environment. Each reader is run against each set of variables, and the expected path is
 * put together here from the table's parts.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/analytics/analytics_client.h"
#include "platform/core/content_dir.h"
#include "platform/prefs/prefs_store.h"
#include "platform/settings/settings.h"
#include "tests/support/scoped_env.h"

namespace siren {
namespace {

namespace fs = std::filesystem;

struct Reader {
    const char* variable;
    const char* underHome;
    fs::path (*path)();
    const char* file;  // what the reader adds under <base>/siren-city
};

// The lambdas capture nothing, so they convert to the plain function pointer in Reader. They adapt
// calls that do not fit it directly, such as Directory, which wants a World.
const Reader kReaders[] = {
    {"XDG_CONFIG_HOME", ".config", DefaultSettingsPath, "settings.json"},
    {"XDG_STATE_HOME", ".local/state", DefaultLogPath, "siren-city.log"},
    {"XDG_STATE_HOME", ".local/state", [] { return AnalyticsClient::Directory(World()); }, ""},
    {"XDG_DATA_HOME", ".local/share", [] { return PrefsStore::DefaultPath(); }, "prefs.sqlite3"},
};

// Every reader of the player's folders follows one rule: an absolute XDG
// variable, else the home folder; a relative value counts as unset.
TEST(UserFolders, EveryReaderIgnoresRelativeValues) {
    // The account's home from the password database, expected when HOME is relative or unset.
    const fs::path account = getpwuid(getuid())->pw_dir;
    struct Case {
        const char* xdg;
        const char* home;
        bool fromXdg;
        fs::path usedHome;  // the home the fallback uses
    };
    const Case cases[] = {
        {"/x/dg", "/home/ann", true, ""},
        {nullptr, "/home/ann", false, "/home/ann"},
        {"", "/home/ann", false, "/home/ann"},
        {"relative/dg", "/home/ann", false, "/home/ann"},
        {nullptr, "relative/home", false, account},
        {"relative/dg", nullptr, false, account},
    };
    for (const Reader& r : kReaders)
        for (const Case& c : cases) {
            testing::ScopedEnv env;
            env.Set(r.variable, c.xdg);
            env.Set("HOME", c.home);
            // These two are cleared so that a value set on the machine cannot change the paths
            // under test.
            env.Set("SIREN_ANALYTICS_DIR", nullptr);
            env.Set("SIREN_PREFS_FILE", nullptr);
            // For the log with XDG_STATE_HOME=relative/dg and HOME=/home/ann this gives
            // /home/ann/.local/state, and so /home/ann/.local/state/siren-city/siren-city.log.
            const fs::path base = c.fromXdg ? fs::path(c.xdg) : c.usedHome / r.underHome;
            const fs::path game = base / "siren-city";
            // Appending an empty name would add a trailing slash, and such a path does not compare
            // equal to the one without it.
            EXPECT_EQ(r.path(), *r.file ? game / r.file : game)
                << r.variable << "=" << (c.xdg ? c.xdg : "(unset)")
                << " HOME=" << (c.home ? c.home : "(unset)");
        }
}

}  // namespace
}  // namespace siren

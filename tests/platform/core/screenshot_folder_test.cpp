/*
 * Checks which folders screenshots and replays go to. PicturesDirFrom reads the pictures folder
 * out of the text of user-dirs.dirs, and ScreenshotFolder uses that folder if there is one, else a
 * folder under the XDG data home, where replays go in either case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/core/user_folders.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

TEST(ScreenshotFolder, PicturesDirIsReadFromUserDirsAsXdgUserDirDoes) {
    const std::filesystem::path home = "/home/p";
    const std::pair<const char*, std::filesystem::path> cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/p/Pictures"},
        {"# a comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/data/Bilder\"",
         "/data/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n",
         "/home/p/b"},                          // the last wins
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},  // the home folder: none set
        {"XDG_PICTURES_DIR=\"$HOME\"\n", ""},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},  // relative
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"", ""},
    };
    // An empty path means no usable folder, whether the entry is missing, relative or the home
    // folder itself.
    for (const auto& [text, dir] : cases) EXPECT_EQ(PicturesDirFrom(text, home), dir) << text;
}

TEST(ScreenshotFolder, ScreenshotsFallBackToTheDataFolderAndReplaysLiveThere) {
    testing::TempDir t;
    testing::ScopedEnv env;
    // All three point into the temporary folder, so the player's real folders play no part.
    env.Set("HOME", t.path().c_str());
    env.Set("XDG_CONFIG_HOME", (t / "config").c_str());
    env.Set("XDG_DATA_HOME", (t / "data").c_str());
    EXPECT_EQ(ScreenshotFolder(), t / "data" / "siren-city" / "screenshots");
    EXPECT_EQ(ReplayFolder(), t / "data" / "siren-city" / "replays");

    // The config folder did not exist for the calls above, hence the fallback. The next call must
    // read the file afresh rather than keep the earlier answer.
    std::filesystem::create_directories(t / "config");
    std::ofstream(t / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pics\"\n";
    EXPECT_EQ(ScreenshotFolder(), t / "Pics");
}

}  // namespace
}  // namespace siren

// Where the game puts what the player keeps: screenshots in the desktop's
// pictures folder (the one `xdg-user-dir PICTURES` names), else under
// $XDG_DATA_HOME/siren-city/screenshots; replays under
// $XDG_DATA_HOME/siren-city/replays. Nothing goes into the working folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace siren {

// XDG_PICTURES_DIR from the text of a user-dirs.dirs file, "$HOME/"
// expanded; empty when it is missing, relative or the home folder itself
// (xdg-user-dir's answer when no pictures folder is set).
[[nodiscard]] std::filesystem::path PicturesDirFrom(std::string_view userDirs,
                                                    const std::filesystem::path& home);

// The folders themselves, from the environment; empty when neither the XDG
// variable nor HOME is set.
[[nodiscard]] std::filesystem::path ScreenshotFolder();
[[nodiscard]] std::filesystem::path ReplayFolder();

}  // namespace siren

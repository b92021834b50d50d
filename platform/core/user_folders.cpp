/*
 * Works out the folders for screenshots and replays from the environment. The screenshot path
 * reads user-dirs.dirs in the config folder, lets PicturesDirFrom pick and expand the pictures
 * entry, and drops to a data folder when that gives nothing; replays go to the data folder
 * directly.
 */
#include "platform/core/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/content_dir.h"

namespace siren {

std::filesystem::path PicturesDirFrom(std::string_view userDirs,
                                      const std::filesystem::path& home) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    std::string value;
    while (!userDirs.empty()) {
        const size_t end = userDirs.find('\n');
        std::string_view line = userDirs.substr(0, end);
        userDirs = end == std::string_view::npos ? std::string_view() : userDirs.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        // Keeps what stands between the quotes; without a closing quote the rest of the line is
        // taken.
        if (line.size() >= 2 && line.front() == '"') line = line.substr(1, line.find('"', 1) - 1);
        value = std::string(line);  // the last assignment wins, as in the shell
    }
    if (value.starts_with("$HOME/") || value == "$HOME") {
        if (home.empty()) return {};
        // Skips the six characters of "$HOME/"; a bare "$HOME" has five, so nothing is appended
        // and the path ends in a slash, a form the check below also compares.
        value = (home / value.substr(std::min<size_t>(value.size(), 6))).string();
    }
    std::filesystem::path dir = std::filesystem::path(value).lexically_normal();
    if (!dir.is_absolute() || dir == home.lexically_normal() ||
        dir == (home / "").lexically_normal())
        return {};
    return dir;
}

namespace {

std::filesystem::path PicturesDir() {
    const char* home = std::getenv("HOME");
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg && std::filesystem::path(xdg).is_absolute())
        config = xdg;
    else if (home && *home)
        config = std::filesystem::path(home) / ".config";
    else
        return {};
    std::ifstream in(config / "user-dirs.dirs");
    // A file that cannot be opened reads as empty text, which yields no pictures folder.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return PicturesDirFrom(text, home ? home : "");
}

}  // namespace

std::filesystem::path ScreenshotFolder() {
    if (std::filesystem::path pictures = PicturesDir(); !pictures.empty()) return pictures;
    return UserFilePath("XDG_DATA_HOME", ".local/share", "screenshots");
}

std::filesystem::path ReplayFolder() {
    return UserFilePath("XDG_DATA_HOME", ".local/share", "replays");
}

}  // namespace siren

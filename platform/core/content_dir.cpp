/*
 * Locates the shipped content and the player's own folders from environment variables, the
 * executable's path and the account record. ContentDir takes the override or else runs
 * FindContentDir once and keeps its answer, so later changes to XDG_DATA_DIRS go unseen. The
 * lookup and ContentFolderProblem share HoldsContent as their test for content.
 */
#include "platform/core/content_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#ifndef SIREN_CONTENT_FROM_BIN
#define SIREN_CONTENT_FROM_BIN "../share/siren-city"
#endif

namespace siren {
namespace {

bool HoldsContent(const std::filesystem::path& dir) {
    std::error_code ec;
    // With ec, a path that cannot be examined yields false instead of an exception.
    return std::filesystem::is_regular_file(dir / "scenes" / "build-list.json", ec);
}

}  // namespace

std::filesystem::path FindContentDir(const std::filesystem::path& exe, std::string_view dataDirs) {
    // Purely textual: /opt/g/bin/game gives /opt/g/share/siren-city. An empty exe leaves a
    // relative path.
    const std::filesystem::path besideExe =
        (exe.parent_path() / SIREN_CONTENT_FROM_BIN).lexically_normal();
    if (HoldsContent(besideExe)) return besideExe;
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    while (!dataDirs.empty()) {
        const size_t colon = dataDirs.find(':');
        const std::filesystem::path dir(dataDirs.substr(0, colon));
        // After the last entry the view becomes empty, which ends the loop.
        dataDirs =
            colon == std::string_view::npos ? std::string_view() : dataDirs.substr(colon + 1);
        // The XDG rules ignore relative entries.
        if (dir.is_absolute() && HoldsContent(dir / "siren-city")) return dir / "siren-city";
    }
    return besideExe;
}

std::filesystem::path ContentDir() {
    // Read on every call and returned unchecked; an empty value counts as unset.
    if (const char* dir = std::getenv("SIREN_CONTENT_DIR"); dir && *dir) return dir;
    // The executable and the data dirs do not change while the game runs.
    static const std::filesystem::path found = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const char* dataDirs = std::getenv("XDG_DATA_DIRS");
        return FindContentDir(exe, dataDirs ? dataDirs : "");
    }();
    return found;
}

std::string ContentFolderProblem(const std::filesystem::path& dir) {
    std::error_code ec;
    // Each test relies on the ones before it, so the first failure gives the message.
    if (!std::filesystem::exists(dir, ec)) return "does not exist";
    if (!std::filesystem::is_directory(dir, ec)) return "is not a folder";
    if (!std::filesystem::is_directory(dir / "scenes", ec))
        return "is not a content folder: it has no scenes/ folder";
    if (!HoldsContent(dir)) return "is not a content folder: it has no scenes/build-list.json";
    return {};
}

std::filesystem::path UserFolder(const char* variable, const char* homeFallback) {
    // Null and empty strings both fail here.
    auto absolute = [](const char* value) { return value && value[0] == '/'; };
    if (const char* xdg = std::getenv(variable); absolute(xdg)) return xdg;
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); absolute(env)) {
        home = env;
    } else if (const passwd* user = getpwuid(getuid()); user && absolute(user->pw_dir)) {
        home = user->pw_dir;
    } else {
        return {};
    }
    return home / homeFallback;
}

std::filesystem::path UserFilePath(const char* variable, const char* homeFallback,
                                   const char* file) {
    std::filesystem::path base = UserFolder(variable, homeFallback);
    // Joining onto an empty base would give a path relative to the working directory.
    return base.empty() ? base : base / "siren-city" / file;
}

}  // namespace siren

// Where the game's shipped content is. An installed game finds it beside its
// own executable (bin/../share/siren-city) or under $XDG_DATA_DIRS; a build
// tree has the same layout, so nothing looks at the source tree.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace siren {

// $SIREN_CONTENT_DIR when set; else the first of <exe>/../share/siren-city
// and <each of $XDG_DATA_DIRS>/siren-city that holds scenes/build-list.json;
// else the one beside the executable, so errors name where it should be.
[[nodiscard]] std::filesystem::path ContentDir();

// The lookup itself, for tests: `exe` is the executable's path, `dataDirs`
// the value of XDG_DATA_DIRS (empty: /usr/local/share:/usr/share).
[[nodiscard]] std::filesystem::path FindContentDir(const std::filesystem::path& exe,
                                                   std::string_view dataDirs);

// Why `dir` cannot be a content folder, as "does not exist" or "has no
// scenes/build-list.json"; empty when it holds content.
[[nodiscard]] std::string ContentFolderProblem(const std::filesystem::path& dir);

// The one rule for the player's folders: $<variable> when it is an absolute
// path (the XDG rules ignore a relative one), else <home>/<homeFallback>,
// where home is $HOME when absolute, else the account's home folder; empty
// when there is no home either.
[[nodiscard]] std::filesystem::path UserFolder(const char* variable, const char* homeFallback);
// A file of the player's: <UserFolder>/siren-city/<file>; empty with the folder.
[[nodiscard]] std::filesystem::path UserFilePath(const char* variable, const char* homeFallback,
                                                 const char* file);

}  // namespace siren

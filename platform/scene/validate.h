// `siren-city validate [FOLDER]`: checks a content folder without running
// anything. Every scene and template file is built in a scratch world with
// every component class the program links, then taken back before any
// lifecycle call, so unknown types and fields, wrong values and dangling
// references are all caught.
#pragma once

#include <filesystem>
#include <ostream>

namespace siren {

// Prints one line per problem, "file:line: what is wrong"; 1 when there is
// any, 0 when the folder is clean.
int ValidateContent(const std::filesystem::path& folder, std::ostream& out);

}  // namespace siren

// Renames a file only when nothing is at the new name yet, so a file moved
// aside never replaces an earlier one.
#pragma once

#include <filesystem>
#include <system_error>

namespace siren {

// False with ec set (file_exists when `to` is taken) when nothing moved.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& ec);

}  // namespace siren

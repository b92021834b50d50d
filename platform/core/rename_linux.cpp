/*
 * Moves a file in one kernel call that fails when the target exists; where the file system refuses
 * that flag, it checks for the target itself and then does a plain rename.
 */
#include <fcntl.h>  // AT_FDCWD
#include <stdio.h>  // renameat2

#include <cerrno>

#include "platform/core/rename.h"

namespace siren {

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& ec) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EINVAL &&
        !std::filesystem::exists(to)) {  // a file system without RENAME_NOREPLACE
        std::filesystem::rename(from, to, ec);
        return !ec;
    }
    ec = std::error_code(errno, std::generic_category());
    return false;
}

}  // namespace siren

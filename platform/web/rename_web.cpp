#include "platform/core/rename.h"

namespace siren {

// The browser's file system has one process and one thread: nothing can take
// the name between the look and the rename.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& ec) {
    if (std::filesystem::exists(to, ec)) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    std::filesystem::rename(from, to, ec);
    return !ec;
}

}  // namespace siren

// A temporary folder that removes itself, for tests that write files.
#pragma once

#include <filesystem>

namespace siren::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& p) const {
        return path_ / p;
    }

private:
    std::filesystem::path path_;
};

}  // namespace siren::testing

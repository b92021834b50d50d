/*
 * A static initializer makes the folders and sets the variables, while TestOutputDir creates its
 * folder on demand; both build their paths on kBuild.
 */
#include "tests/support/test_home.h"

#include <cstdlib>

namespace siren::testing {
namespace {

// Stays above kHomeSet: initializers in one file run from top to bottom, and the lambda there
// reads this path.
const std::filesystem::path kBuild = SIREN_TEST_BUILD_DIR;

// Runs before main: a test that wants other values sets them itself.
const bool kHomeSet = [] {
    const std::filesystem::path home = kBuild / "test-home";
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_CACHE_HOME", ".cache"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& [variable, sub] : folders) {
        // Failures go to ec, since an exception thrown before main would end the process.
        std::error_code ec;
        std::filesystem::create_directories(home / sub, ec);
        setenv(variable, (home / sub).lexically_normal().c_str(), 1);
    }
    return true;
}();

}  // namespace

std::filesystem::path TestOutputDir(const std::string& name) {
    const std::filesystem::path dir = kBuild / "test-output" / name;
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace siren::testing

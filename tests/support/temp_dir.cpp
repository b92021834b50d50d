/*
 * Creates a uniquely named folder under the system's temporary directory, and removes it with its
 * contents on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace siren::testing {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "siren-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl then holds the real path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
    path_ = tmpl;
}

TempDir::~TempDir() {
    // Taking an error code keeps remove_all from throwing out of the destructor when a removal
    // fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace siren::testing

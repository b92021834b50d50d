// Where tests write: everything goes under the build folder. Before any test
// runs, HOME, the XDG folders and TMPDIR of every test process point into
// <build>/test-home, so neither the tests nor a game they start touch the
// developer's own files.
#pragma once

#include <filesystem>
#include <string>

namespace siren::testing {

// <build>/test-output/<name>, made if missing; tests that keep their
// pictures for a person to look at write there.
[[nodiscard]] std::filesystem::path TestOutputDir(const std::string& name);

}  // namespace siren::testing

// Whole files read as text. Apart from json_doc.h so that <filesystem>
// stays out of what every component includes.
#pragma once

#include <filesystem>
#include <string>

namespace siren {

// Reads a whole file; false with a reason when it cannot.
[[nodiscard]] bool ReadTextFile(const std::filesystem::path& file, std::string& out,
                                std::string& error);

}  // namespace siren

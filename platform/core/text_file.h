// Whole files read as text. Apart from json_doc.h so that <filesystem>
// stays out of what every component includes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace siren {

// What the game reads is at most this big unless the reader says otherwise;
// small settings files have their own, smaller limit.
inline constexpr uint64_t kMaxFileBytes = uint64_t(256) << 20;
inline constexpr uint64_t kMaxSettingsFileBytes = uint64_t(1) << 20;

// Reads a whole regular file of at most `maxBytes`; false with a reason when
// it cannot, or when it is a folder, a pipe, a device or too big.
[[nodiscard]] bool ReadTextFile(const std::filesystem::path& file, std::string& out,
                                std::string& error, uint64_t maxBytes = kMaxFileBytes);
// Why `file` is not a regular file of at most `maxBytes` (empty when it is),
// for readers that open it themselves.
[[nodiscard]] std::string NotARegularFile(const std::filesystem::path& file, uint64_t maxBytes);

}  // namespace siren

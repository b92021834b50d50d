// Splits text into the characters a typewriter shows one at a time. Text is
// UTF-8; a character is one code point, so a line is never cut inside one.
// A byte that does not start a well-formed sequence counts as a character of
// its own, so malformed text still types out in full.
#pragma once

#include <string_view>
#include <vector>

namespace siren {

[[nodiscard]] std::vector<std::string_view> SplitCharacters(std::string_view text);
// The character at byte `at`, moving `at` past it; for a typewriter that
// must not allocate. `at` must be below text.size().
[[nodiscard]] std::string_view NextCharacter(std::string_view text, size_t& at);

}  // namespace siren

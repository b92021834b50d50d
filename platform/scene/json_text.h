// JSON text as people write it: comments allowed, and a way back from a
// value to the line it was written on, so every error can say where.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/reflect.h"

namespace siren {

// Documents nested deeper than this are refused: everything that walks a
// document (dumps in messages, the text scanner) stays within the stack.
inline constexpr int kMaxJsonDepth = 256;

struct JsonParse {
    bool ok = false;
    Json root;
    size_t errorOffset = 0;  // byte offset of a syntax error
    std::string error;       // what is wrong, without the library's prefix
};

// Parses text with // and /* */ comments.
[[nodiscard]] JsonParse ParseJsonText(std::string_view text);

// Reads a whole file; false with a reason when it cannot.
[[nodiscard]] bool ReadTextFile(const std::filesystem::path& file, std::string& out,
                                std::string& error);

// 1-based line of a byte offset.
[[nodiscard]] int LineOfOffset(std::string_view text, size_t offset);

// Byte offset in `text` (already known to parse) of the value a JSON pointer
// names, or of its key when it is an object member. When the pointer goes
// further than the text, the deepest part that was found.
[[nodiscard]] size_t OffsetOfPointer(std::string_view text, std::string_view pointer);

// The JSON pointer of `node` inside `root` ("" for the root itself or when
// `node` is not part of it).
[[nodiscard]] std::string PointerTo(const Json& root, const Json* node);

}  // namespace siren

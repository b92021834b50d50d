// Shader files as the driver gets them, without GL: the version line and
// the dialect's few differences go in front, `#include "file"` lines are
// replaced by the file, and the driver's log is mapped back to file:line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace siren::gl {

// GL 3.3 core on the desktop; OpenGL ES 3.0, which WebGL 2 is.
enum class Dialect { Core33, Es30 };

// One run of lines taken from a file, in the order they were pasted.
struct SourceSpan {
    std::string file;   // as named to the reader: relative to the shader folder
    int firstLine = 1;  // the text's line number of the run's first line
    int fileLine = 1;   // the same line in its file
    int count = 0;
};

struct ShaderText {
    std::string text;
    std::vector<SourceSpan> spans;

    // The file and line behind a line of the text; the text's own when the
    // line is in the prelude.
    [[nodiscard]] std::string Where(int line) const;
};

// Reads `file` from `dir` for `dialect`. Throws std::runtime_error naming
// the file and line of a missing or looping include, or of a version line
// (the dialect chooses it).
[[nodiscard]] ShaderText AssembleShader(const std::filesystem::path& dir, const std::string& file,
                                        Dialect dialect);

// The same from texts in memory (tests): `files` holds name and text pairs.
[[nodiscard]] ShaderText AssembleShader(
    const std::vector<std::pair<std::string, std::string>>& files, const std::string& file,
    Dialect dialect);

// The driver's log with each line's "0:12(3):" or "0(12) :" or "ERROR: 0:12:"
// replaced by the file and line it points at.
[[nodiscard]] std::string LocateLog(const ShaderText& shader, std::string_view log);

}  // namespace siren::gl

/*
 * Joins a shader file and its includes into one text for the driver, and turns line numbers in the
 * driver's log back into file and line. Assembly pastes files recursively, line by line, and
 * records which stretch of the text came from which file line. Those spans travel with the text in
 * ShaderText, and the log functions look them up later. Both AssembleShader overloads share this
 * path and differ only in how a name becomes file contents.
 */
#include "platform/gl/shader_source.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace siren::gl {
namespace {

using Reader = std::function<std::optional<std::string>(const std::string&)>;

// The dialect's whole difference: its version line, and the precision that
// OpenGL ES asks every fragment shader to state (highp is required there).
std::string_view Prelude(Dialect d) {
    if (d == Dialect::Core33) return "#version 330 core\n";
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

int CountLines(std::string_view s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return matters for files with Windows line ends, since std::getline leaves it
    // on the line.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The quoted name of an `#include "name"` line; nullopt for any other line.
std::optional<std::string> IncludedName(std::string_view line, const std::string& where) {
    line = Trimmed(line);
    if (!line.starts_with("#include")) return std::nullopt;
    line = Trimmed(line.substr(8));
    // The size test stops a lone quote from passing as both the opening and the closing one.
    // Anything after the closing quote, even a comment, is refused.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"')
        throw std::runtime_error(where + ": write the include as #include \"file.glsl\"");
    return std::string(line.substr(1, line.size() - 2));
}

class Assembler {
public:
    explicit Assembler(Reader read) : read_(std::move(read)) {}

    ShaderText Run(const std::string& file, Dialect dialect) {
        out_.text = Prelude(dialect);
        // The empty second argument marks the top file, which no other file included.
        Paste(file, {});
        return std::move(out_);
    }

private:
    void Paste(const std::string& file, const std::string& includedFrom) {
        // Only files still open count, so a cycle throws while a file included twice in a row is
        // simply pasted twice.
        for (const std::string& open : stack_)
            if (open == file)
                throw std::runtime_error(includedFrom + ": " + file + " includes itself");
        // Tested before the push: eight files may be open at once, the top one included, and a
        // ninth throws.
        if (stack_.size() >= 8)
            throw std::runtime_error(includedFrom + ": includes nested deeper than 8 files");
        const std::optional<std::string> text = read_(file);
        if (!text)
            throw std::runtime_error((includedFrom.empty() ? file : includedFrom) +
                                     ": cannot read the shader file " + file);
        stack_.push_back(file);
        std::istringstream lines(*text);
        std::string line;
        int fileLine = 0;
        while (std::getline(lines, line)) {
            ++fileLine;
            const std::string where = file + ":" + std::to_string(fileLine);
            if (Trimmed(line).starts_with("#version"))
                throw std::runtime_error(where +
                                         ": drop the #version line; the build chooses it for "
                                         "GL 3.3 or OpenGL ES 3.0");
            if (auto name = IncludedName(line, where)) {
                // The include line itself is not copied; the included file's lines take its place,
                // and the text's numbering parts from the file's.
                Paste(*name, where);
                continue;
            }
            Append(file, fileLine, line);
        }
        stack_.pop_back();
    }

    void Append(const std::string& file, int fileLine, const std::string& line) {
        const int textLine = CountLines(out_.text) + 1;
        SourceSpan* last = out_.spans.empty() ? nullptr : &out_.spans.back();
        if (last && last->file == file && last->fileLine + last->count == fileLine &&
            last->firstLine + last->count == textLine)
            ++last->count;
        else
            out_.spans.push_back({file, textLine, fileLine, 1});
        out_.text += line;
        out_.text += '\n';
    }

    Reader read_;
    ShaderText out_;
    std::vector<std::string> stack_;
};

// Reads a decimal number at s[i], moving i past it.
std::optional<int> Number(std::string_view s, size_t& i) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    // No digits or a number too large for int: i stays where it was.
    if (ec != std::errc()) return std::nullopt;
    i = size_t(end - s.data());
    return v;
}

// The line a log line points at, and where its message starts: Mesa's
// "0:12(3): ", NVIDIA's "0(12) : ", ANGLE's and others' "0:12: ".
std::optional<std::pair<int, size_t>> LogLine(std::string_view s, size_t i) {
    // The first number is the source string's index and is skipped. In "0:12(3): x" the line is
    // 12, the bracketed 3 is passed over, and the message starts at index 9.
    if (!Number(s, i) || i >= s.size()) return std::nullopt;
    std::optional<int> line;
    if (s[i] == ':') {
        ++i;
        line = Number(s, i);
        if (line && i < s.size() && s[i] == '(') {
            ++i;
            if (!Number(s, i) || i >= s.size() || s[i] != ')') return std::nullopt;
            ++i;
        }
    } else if (s[i] == '(') {
        ++i;
        line = Number(s, i);
        if (!line || i >= s.size() || s[i] != ')') return std::nullopt;
        ++i;
        while (i < s.size() && s[i] == ' ') ++i;
    }
    if (!line || i >= s.size() || s[i] != ':') return std::nullopt;
    ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::pair{*line, i};
}

std::string LocateLine(const ShaderText& shader, std::string_view line) {
    size_t start = 0;
    std::string_view prefix;
    for (std::string_view p : {"ERROR: ", "WARNING: "})
        if (line.starts_with(p)) prefix = p, start = p.size();
    const auto at = LogLine(line, start);
    // A line in none of the known shapes is kept as the driver wrote it.
    if (!at) return std::string(line);
    std::string kind = prefix.empty() ? "" : (prefix == "ERROR: " ? "error: " : "warning: ");
    return shader.Where(at->first) + ": " + kind + std::string(line.substr(at->second));
}

}  // namespace

std::string ShaderText::Where(int line) const {
    for (const SourceSpan& s : spans)
        if (line >= s.firstLine && line < s.firstLine + s.count)
            return s.file + ":" + std::to_string(s.fileLine + line - s.firstLine);
    return (spans.empty() ? std::string("shader") : spans.front().file) + " (prelude line " +
           std::to_string(line) + ")";
}

ShaderText AssembleShader(const std::filesystem::path& dir, const std::string& file,
                          Dialect dialect) {
    // Names are looked up from dir, even when the include stands in a file in a subfolder. A file
    // that does not open gives nullopt, which Paste turns into an error naming the including line.
    return Assembler([&](const std::string& name) -> std::optional<std::string> {
               std::ifstream in(dir / name, std::ios::binary);
               if (!in) return std::nullopt;
               std::ostringstream s;
               s << in.rdbuf();
               return s.str();
           })
        .Run(file, dialect);
}

ShaderText AssembleShader(const std::vector<std::pair<std::string, std::string>>& files,
                          const std::string& file, Dialect dialect) {
    return Assembler([&](const std::string& name) -> std::optional<std::string> {
               // Names must match exactly, and the first match wins.
               for (const auto& [n, text] : files)
                   if (n == name) return text;
               return std::nullopt;
           })
        .Run(file, dialect);
}

std::string LocateLog(const ShaderText& shader, std::string_view log) {
    std::string out;
    while (!log.empty()) {
        const size_t end = log.find('\n');
        const std::string_view line = log.substr(0, end);
        if (!Trimmed(line).empty()) {
            if (!out.empty()) out += '\n';
            out += LocateLine(shader, Trimmed(line));
        }
        // Without this break the last line would loop forever, since npos + 1 wraps to 0 and
        // removes nothing.
        if (end == std::string_view::npos) break;
        log.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace siren::gl

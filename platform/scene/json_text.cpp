/*
 * Parses JSON text with comments into a tree of limited depth, and finds the way from a tree node
 * back to its place in the text. PointerTo turns a node into a pointer, OffsetOfPointer turns that
 * into a byte offset, and LineOfOffset turns the offset into a line for a message. The text scan
 * behind OffsetOfPointer checks little syntax itself, so it relies on text that has already
 * parsed.
 */
#include "platform/scene/json_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace siren {
namespace {

// The library's DOM builder with a depth count in front: it stops at the
// first container nested too deep instead of building it.
class DepthLimitedSax {
public:
    // The true lets the builder throw on a syntax error, which ParseJsonText catches to get the
    // position.
    explicit DepthLimitedSax(Json& root) : dom_(root, true) {}
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    bool key(string_t& v) { return dom_.key(v); }
    // The depth is counted before the builder is called. When Deeper says no, the container is not
    // built and the false return stops the parser.
    bool start_object(size_t n) { return Deeper() && dom_.start_object(n); }
    bool end_object() { return --depth_, dom_.end_object(); }
    bool start_array(size_t n) { return Deeper() && dom_.start_array(n); }
    bool end_array() { return --depth_, dom_.end_array(); }
    template <class Exception>
    bool parse_error(size_t position, const std::string& token, const Exception& ex) {
        return dom_.parse_error(position, token, ex);
    }
    bool tooDeep = false;

private:
    // With a limit of N, the Nth nested container still passes and the next one sets tooDeep. That
    // flag lets ParseJsonText tell this stop from other failures.
    bool Deeper() {
        if (++depth_ <= kMaxJsonDepth) return true;
        tooDeep = true;
        return false;
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

// Walks text that is known to be JSON (with comments).
class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    void SkipSpace() {
        while (p_ < t_.size()) {
            const char c = t_[p_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++p_;
            } else if (c == '/' && p_ + 1 < t_.size() && t_[p_ + 1] == '/') {
                const size_t end = t_.find('\n', p_);
                p_ = end == std::string_view::npos ? t_.size() : end + 1;
            } else if (c == '/' && p_ + 1 < t_.size() && t_[p_ + 1] == '*') {
                const size_t end = t_.find("*/", p_ + 2);
                p_ = end == std::string_view::npos ? t_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // At a '"': the decoded string (simple escapes only; enough for keys).
    std::string ReadString() {
        std::string out;
        ++p_;
        while (p_ < t_.size() && t_[p_] != '"') {
            // The character after a backslash is consumed here, so an escaped quote does not end
            // the string.
            if (t_[p_] == '\\' && p_ + 1 < t_.size()) {
                ++p_;
                const char e = t_[p_];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                out += t_[p_];
            }
            ++p_;
        }
        ++p_;
        return out;
    }

    // Moves just past one value of any kind. Objects and arrays share one depth count, which is
    // enough because the brackets of valid JSON already match.
    void SkipValue() {
        SkipSpace();
        if (p_ >= t_.size()) return;
        const char c = t_[p_];
        if (c == '"') {
            ReadString();
            return;
        }
        // A number, true, false or null ends at a separator, at white space or at the slash of a
        // comment that follows it directly.
        if (c != '{' && c != '[') {
            while (p_ < t_.size() && !std::strchr(",]} \t\r\n/", t_[p_])) ++p_;
            return;
        }
        int depth = 0;
        while (p_ < t_.size()) {
            SkipSpace();
            if (p_ >= t_.size()) return;
            const char d = t_[p_];
            // Strings are skipped whole, so brackets inside them do not change the depth.
            if (d == '"') {
                ReadString();
                continue;
            }
            ++p_;
            if (d == '{' || d == '[') ++depth;
            if ((d == '}' || d == ']') && --depth == 0) return;
        }
    }

    // Moves to the member `key` (at the key) of the object here; false when
    // there is none.
    bool EnterMember(const std::string& key, size_t& keyAt) {
        SkipSpace();
        if (p_ >= t_.size() || t_[p_] != '{') return false;
        ++p_;
        while (true) {
            SkipSpace();
            if (p_ >= t_.size() || t_[p_] != '"') return false;
            // The key's position is saved first, since ReadString moves past it. On a match the
            // scanner is left at the value, ready for the next step down, while keyAt points at
            // the key.
            const size_t at = p_;
            const std::string name = ReadString();
            SkipSpace();
            if (p_ < t_.size() && t_[p_] == ':') ++p_;
            if (name == key) {
                keyAt = at;
                SkipSpace();
                return true;
            }
            SkipValue();
            SkipSpace();
            if (p_ >= t_.size() || t_[p_] != ',') return false;
            ++p_;
        }
    }

    // Leaves the scanner at the start of the element. In [10, 20], index 1 skips 10 and the comma
    // and stops at 20; index 2 finds no further comma and returns false.
    bool EnterElement(size_t index) {
        SkipSpace();
        if (p_ >= t_.size() || t_[p_] != '[') return false;
        ++p_;
        for (size_t i = 0;; ++i) {
            SkipSpace();
            if (p_ >= t_.size() || t_[p_] == ']') return false;
            if (i == index) return true;
            SkipValue();
            SkipSpace();
            if (p_ >= t_.size() || t_[p_] != ',') return false;
            ++p_;
        }
    }

    [[nodiscard]] size_t pos() const { return p_; }

private:
    std::string_view t_;
    size_t p_ = 0;
};

// Splits a JSON pointer into decoded steps: "/a~1b/0" gives "a/b" and "0". An empty pointer gives
// no steps and so means the root.
std::vector<std::string> SplitPointer(std::string_view pointer) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < pointer.size() && pointer[i] == '/') {
        std::string step;
        for (++i; i < pointer.size() && pointer[i] != '/'; ++i) {
            if (pointer[i] == '~' && i + 1 < pointer.size()) {
                // "~1" stands for a slash and "~0" for a tilde; both characters are consumed so
                // that the decoded slash does not split the step.
                step += pointer[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                step += pointer[i];
            }
        }
        out.push_back(std::move(step));
    }
    return out;
}

// Searches depth first by address, not by equal value, so node must point into this very tree. On
// success path is left holding the steps to the node.
bool FindPath(const Json& at, const Json* node, std::string& path, int depth) {
    if (&at == node) return true;
    if (depth > kMaxJsonDepth) return false;
    if (at.is_object()) {
        for (auto it = at.begin(); it != at.end(); ++it) {
            const size_t mark = path.size();
            path += PointerStep(it.key());
            if (FindPath(it.value(), node, path, depth + 1)) return true;
            // Cuts the failed branch off again, so the next sibling starts from its parent's path.
            path.resize(mark);
        }
    } else if (at.is_array()) {
        for (size_t i = 0; i < at.size(); ++i) {
            const size_t mark = path.size();
            path += "/" + std::to_string(i);
            if (FindPath(at[i], node, path, depth + 1)) return true;
            path.resize(mark);
        }
    }
    return false;
}

// Where a document first goes deeper than the limit, for the error line.
size_t OffsetOfTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Jumps over the escaped character, so an escaped quote does not end the string and
            // brackets in strings stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == '{' || c == '[') && ++depth > kMaxJsonDepth) {
            return i;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return 0;
}

}  // namespace

JsonParse ParseJsonText(std::string_view text) {
    JsonParse out;
    DepthLimitedSax sax(out.root);
    try {
        const bool ok = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json,
                                        /*strict=*/true, /*ignore_comments=*/true);
        if (sax.tooDeep) {
            // The tree was only partly built when the parser stopped, so it is dropped.
            out.root = Json();
            out.errorOffset = OffsetOfTooDeep(text);
            out.error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return out;
        }
        out.ok = ok;
        if (!ok) out.error = "not a JSON document";
    } catch (const Json::parse_error& e) {
        out.root = Json();
        // The library counts bytes from 1, so byte 5 becomes offset 4; 0 stays 0.
        out.errorOffset = e.byte > 0 ? e.byte - 1 : 0;
        // "[json.exception.parse_error.101] parse error at line 3, column 4: syntax error..."
        std::string what = e.what();
        // Keeps only the part that says what is wrong, since the library's prefix has its own line
        // and column. Without "syntax error" the text after the first colon and space is used.
        if (auto pos = what.find("syntax error"); pos != std::string::npos)
            what = what.substr(pos);
        else if (auto colon = what.find(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        out.error = what;
    }
    return out;
}

bool ReadTextFile(const std::filesystem::path& file, std::string& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Only the input stream is tested. An empty file puts the output stream into a failed state,
    // yet still reads as an empty string with success.
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    out = std::move(buffer).str();
    return true;
}

int LineOfOffset(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    int line = 1;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Follows the pointer as far as the text allows and returns the last place reached: a key for a
// member, the value for an element. In {"a": [5, 7]}, "/a/1" gives 10, the 7; "/a/4" stops at the
// key, offset 1; "/b" gives 0, the root.
size_t OffsetOfPointer(std::string_view text, std::string_view pointer) {
    Scanner s(text);
    s.SkipSpace();
    size_t found = s.pos();
    for (const std::string& step : SplitPointer(pointer)) {
        size_t keyAt = 0;
        // Each attempt moves a copy, so a failed one leaves s where the next attempt must start.
        Scanner probe = s;
        if (probe.EnterMember(step, keyAt)) {
            found = keyAt;
            s = probe;
            continue;
        }
        char* end = nullptr;
        const unsigned long index = std::strtoul(step.c_str(), &end, 10);
        probe = s;
        // The whole step must be a number. The empty step needs its own test, because strtoul
        // leaves end at the terminator there too.
        if (!step.empty() && *end == '\0' && probe.EnterElement(index)) {
            found = probe.pos();
            s = probe;
            continue;
        }
        break;
    }
    return found;
}

std::string PointerTo(const Json& root, const Json* node) {
    std::string path;
    // An empty result means either the root itself or a node that was not found.
    return FindPath(root, node, path, 0) ? path : std::string();
}

}  // namespace siren

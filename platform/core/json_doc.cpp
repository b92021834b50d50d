#include "platform/core/json_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/numbers.h"
#include "platform/core/text_file.h"

#if defined(__SSE2__) && !defined(SIREN_JSON_PORTABLE)
#include <emmintrin.h>
#define SIREN_JSON_SSE2 1
#endif

namespace siren {

namespace {

std::string Shown(const char* p, const char* end) {
    if (p >= end) return "the end of the text";
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x7f) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "byte 0x%02x", c);
        return buf;
    }
    return std::string("'") + char(c) + "'";
}

// Length of the valid UTF-8 sequence at p, or 0.
size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xbf) {
        return p + i < end && p[i] >= lo && p[i] <= hi;
    };
    const unsigned char c = p[0];
    if (c >= 0xc2 && c <= 0xdf) return cont(1) ? 2 : 0;
    if (c == 0xe0) return cont(1, 0xa0) && cont(2) ? 3 : 0;
    if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xed) return cont(1, 0x80, 0x9f) && cont(2) ? 3 : 0;
    if (c == 0xf0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xf1 && c <= 0xf3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xf4) return cont(1, 0x80, 0x8f) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// Scanning runs of bytes a block at a time: SSE2 where there is one, else
// eight bytes in a word. Blocks never reach past `end`; the tail goes bytewise.
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
// 0x80 in every byte of w equal to c, exactly (no borrow between bytes).
[[maybe_unused]] inline uint64_t BytesEqual(uint64_t w, unsigned char c) {
    const uint64_t x = w ^ (kOnes * c);
    return ~(((x & ~kHighs) + ~kHighs) | x | ~kHighs);
}
inline uint64_t LoadWord(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// How many of w's bytes, from the first, are digits (8 when all are).
inline int LeadingDigits(uint64_t w) {
    const uint64_t low = w & ~kHighs;
    const uint64_t atLeast0 = low + kOnes * (0x80 - '0'), atLeastColon = low + kOnes * (0x80 - ':');
    const uint64_t nonDigit = ~(atLeast0 & ~atLeastColon & ~w) & kHighs;
    return nonDigit ? std::countr_zero(nonDigit) / 8 : 8;
}

// The value of w's first n (1 to 8) bytes, all digits.
inline uint64_t DigitsValue(uint64_t w, int n) {
    const uint64_t keep = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
    uint64_t v = ((w & keep) - (kOnes * '0' & keep)) << (8 * (8 - n));
    v = v * 10 + (v >> 8);  // digit pairs in bytes 0, 2, 4, 6
    constexpr uint64_t kPairs = 0x000000ff000000ffull;
    return (((v & kPairs) * (100 + (1'000'000ull << 32))) +
            (((v >> 16) & kPairs) * (1 + (10'000ull << 32)))) >>
           32;
}

constexpr uint64_t kPowersOf10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

inline bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The first byte from p on that is not a space, newline, return or tab.
const char* SkipBlanks(const char* p, const char* end) {
#if defined(SIREN_JSON_SSE2)
    const __m128i space = _mm_set1_epi8(' '), nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                  tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, nl)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
        const unsigned other = ~unsigned(_mm_movemask_epi8(blank)) & 0xffffu;
        if (other) return p + std::countr_zero(other);
        p += 16;
    }
#else
    while (end - p >= 8) {
        const uint64_t w = LoadWord(p);
        const uint64_t blank =
            BytesEqual(w, ' ') | BytesEqual(w, '\n') | BytesEqual(w, '\r') | BytesEqual(w, '\t');
        const uint64_t other = ~blank & kHighs;
        if (other) return p + std::countr_zero(other) / 8;
        p += 8;
    }
#endif
    while (p < end && IsBlank(*p)) ++p;
    return p;
}

// The first byte from p on that a string cannot simply keep: '"', '\\', a
// control character or the start of a multi-byte character.
[[gnu::always_inline]] inline const char* SkipPlain(const char* p, const char* end) {
#if defined(SIREN_JSON_SSE2)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                  control = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compare: bytes >= 0x80 are negative, so below 0x20 too.
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                         _mm_cmplt_epi8(v, control));
        const unsigned mask = unsigned(_mm_movemask_epi8(special));
        if (mask) return p + std::countr_zero(mask);
        p += 16;
    }
#else
    while (end - p >= 8) {
        const uint64_t w = LoadWord(p);
        // Bit 7 of (low seven bits + 0x60) is set where a byte is 0x20 or more.
        const uint64_t printable = ((w & ~kHighs) + kOnes * 0x60) & kHighs;
        const uint64_t special =
            BytesEqual(w, '"') | BytesEqual(w, '\\') | (w & kHighs) | (~printable & kHighs);
        if (special) return p + std::countr_zero(special) / 8;
        p += 8;
    }
#endif
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p;
    }
    return p;
}

// The quick decimal path needs each operation rounded once, to double (not
// through a wider x87 register).
constexpr bool kPlainDoubleMath = FLT_EVAL_METHOD == 0;

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// One loop over the text with an explicit stack of open containers, so a
// value costs no call frame; nodes go into the document's table.
class JsonParser {
public:
    JsonParser(JsonDoc& doc, std::string_view text, const JsonElementHook* hook)
        : doc_(doc),
          begin_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          hook_(hook) {}

    bool Run(size_t& errorOffset, std::string& error) {
        doc_.nodes_.clear();
        doc_.unescaped_.clear();
        // About one node per eight bytes of typical scene text; an unused tail
        // of the reservation is never touched. Streamed elements give their
        // nodes back, so a hooked parse needs only a few pages.
        doc_.nodes_.reserve(hook_ ? size_t(hook_->batchNodes) + 4096
                                  : size_t(end_ - begin_) / 8 + 16);
        const bool ok = Parse() != nullptr;
        if (!ok) {
            errorOffset = size_t(errorAt_ - begin_);
            error = std::move(error_);
        }
        return ok;
    }

private:
    // Failures are rare; keeping them out of line keeps the hot loop tight.
    // They return null, which is what every step returns for "failed".
    [[gnu::cold, gnu::noinline]] std::nullptr_t Fail(std::string_view what, const char* at,
                                                     std::string_view more = {}) {
        errorAt_ = at;
        error_.assign(what).append(more);
        return nullptr;
    }
    // "<what> found <the character at p><after>"
    [[gnu::cold, gnu::noinline]] std::nullptr_t FailFound(std::string_view what, const char* p,
                                                          std::string_view after = {}) {
        return Fail(std::string(what) + Shown(p, end_), p, after);
    }

    [[gnu::always_inline]] const char* SkipSpace(const char* p) {
        // Most tokens are followed by one space or none.
        if (p < end_) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c > ' ' && c != '/') return p;
            if (c == ' ' && p + 1 < end_) {
                const unsigned char d = static_cast<unsigned char>(p[1]);
                if (d > ' ' && d != '/') return p + 1;
            }
        }
        return SkipSpaceAndComments(p);
    }

    [[gnu::noinline]] const char* SkipSpaceAndComments(const char* p) {
        while (true) {
            p = SkipBlanks(p, end_);
            if (p == end_ || *p != '/') return p;
            if (p + 1 < end_ && p[1] == '/') {
                const void* nl = std::memchr(p, '\n', size_t(end_ - p));
                p = nl ? static_cast<const char*>(nl) + 1 : end_;
            } else if (p + 1 < end_ && p[1] == '*') {
                const char* start = p;
                p += 2;
                while (p + 1 < end_ && !(p[0] == '*' && p[1] == '/')) ++p;
                if (p + 1 >= end_) return Fail("syntax error: a /* comment is not closed", start);
                p += 2;
            } else {
                return Fail("syntax error: unexpected '/' (comments are // or /* */)", p);
            }
        }
    }

    // A key or string: where it is, in the text or in the unescaped buffer.
    struct Text {
        uint32_t offset = 0, length = 0;
        bool unescaped = false;
    };
    std::string_view View(const Text& t) const {
        return {(t.unescaped ? doc_.unescaped_.data() : begin_) + t.offset, t.length};
    }

    [[gnu::always_inline]] uint32_t NewNode(JsonKind kind, const Text& key, const char* at) {
        JsonNode& n = doc_.nodes_.emplace_back();
        n.kind = kind;
        n.begin = uint32_t(at - begin_);
        n.keyOffset = key.offset;
        n.keyLength = key.length;
        if (key.unescaped) n.unescaped = JsonNode::kKeyUnescaped;
        return uint32_t(doc_.nodes_.size() - 1);
    }

    // An open array or object.
    struct Frame {
        uint32_t index;
        uint32_t last;       // the child read last; 0 before the first
        uint32_t count;      // members read so far
        uint32_t keyAt;      // the current member's key, for its duplicate error
        uint64_t signature;  // a bit per key read so far
        uint64_t bit;        // the current member's bit
        bool object;
        bool hooked;  // the array whose elements go to the hook
    };

    // Links `child` as the next child of f, before it is read, so a hooked
    // reader can walk to it.
    void Link(Frame& f, uint32_t child) {
        if (f.last)
            doc_.nodes_[f.last].next = child;
        else
            doc_.nodes_[f.index].first = child;
        f.last = child;
    }

    // Where the reader stands: the open containers and the value about to be read.
    struct Cursor {
        Frame stack[kMaxJsonDepth];
        int depth = 0;          // open containers
        Text key;               // the key of the value about to be read
        bool hookNext = false;  // the value about to be read is the hooked member
    };

    // The end of the text when it is one document; null on an error.
    const char* Parse() {
        const char* p = SkipSpace(p_);
        if (!p) return nullptr;
        Cursor at;
        while (true) {
            // At the start of a value, spaces skipped.
            if (p >= end_)
                return Fail("syntax error: expected a value, found the end of the text", p);
            bool opened = false;
            if (*p == '{' || *p == '[')
                p = Open(at, p, opened);
            else
                p = Scalar(at.key, p);
            if (!p) return nullptr;
            if (opened) continue;  // at its first member or element
            bool ended = false;
            if (!(p = AfterValue(at, p, ended))) return nullptr;
            if (ended) return p;
        }
    }

    // A '{' or '[' at p: pushes its frame and reads up to its first value.
    // `opened` stays false when it was empty, which ends the value.
    [[gnu::always_inline]] const char* Open(Cursor& at, const char* p, bool& opened) {
        if (at.depth >= kMaxJsonDepth)
            return Fail("nested deeper than " + std::to_string(kMaxJsonDepth), p, " levels");
        const bool object = *p == '{';
        const uint32_t index = NewNode(object ? JsonKind::Object : JsonKind::Array, at.key, p);
        Frame& f = at.stack[at.depth++];
        f.index = index;
        f.last = 0;
        f.object = object;
        // The hooked array is a root member's value, one level down.
        f.hooked = !object && at.depth == 2 && at.hookNext;
        at.hookNext = false;
        if (!(p = SkipSpace(p + 1))) return nullptr;
        if (p < end_ && *p == (object ? '}' : ']')) {
            --at.depth;
            return p + 1;
        }
        opened = true;
        if (object) {
            f.count = 0;
            f.signature = 0;
            return Member(f, at.depth == 1, p, at.key, at.hookNext);
        }
        at.key = {};
        Link(f, uint32_t(doc_.nodes_.size()));
        return p;
    }

    // A string, literal or number at p; returns where it ends.
    [[gnu::always_inline]] const char* Scalar(const Text& key, const char* p) {
        const char c = *p;
        if (c == '"') {
            const uint32_t index = NewNode(JsonKind::String, key, p);
            Text s;
            if (!(p = String(p, s))) return nullptr;
            JsonNode& n = doc_.nodes_[index];
            n.text.offset = s.offset;
            n.text.length = s.length;
            if (s.unescaped) n.unescaped |= JsonNode::kStringUnescaped;
            return p;
        }
        if (c == 't' || c == 'f' || c == 'n') {
            const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
            if (size_t(end_ - p) < word.size() || std::string_view(p, word.size()) != word)
                return FailFound("syntax error: unexpected ", p,
                                 " (strings need \"double quotes\")");
            const uint32_t index = NewNode(c == 'n' ? JsonKind::Null : JsonKind::Bool, key, p);
            doc_.nodes_[index].boolean = c == 't';
            return p + word.size();
        }
        if (c != '-' && (c < '0' || c > '9'))
            return FailFound("syntax error: expected a value, found ", p,
                             c == '\'' ? " (strings need \"double quotes\")" : "");
        const uint32_t index = NewNode(JsonKind::Integer, key, p);
        if (const char* end = ShortInteger(p, index)) return end;
        return Number(p, index);
    }

    // Short integers, most of a scene's numbers, without the call: 1 to 7
    // digits (no leading zero) and no '.' or exponent after. Null when the
    // number at p is not one.
    [[gnu::always_inline]] const char* ShortInteger(const char* p, uint32_t index) {
        const bool negative = *p == '-';
        const char* d = p + negative;
        if (end_ - d < 8) return nullptr;
        const uint64_t w = LoadWord(d);
        const int n = LeadingDigits(w);
        // Eight digits may end the text: d[8] is not ours to read.
        const char after = n < 8 ? d[n] : '0';
        if (n == 0 || n >= 8 || (d[0] == '0' && n > 1) || after == '.' || (after | 0x20) == 'e')
            return nullptr;
        JsonNode& node = doc_.nodes_[index];
        const uint64_t v = DigitsValue(w, n);
        if (negative) {
            node.integer = -int64_t(v);
        } else {
            node.kind = JsonKind::Unsigned;
            node.unsignedInteger = v;
        }
        return d + n;
    }

    // A value has ended at p: closes the containers it ends and reads up to
    // the next value. `ended` when it was the whole document.
    [[gnu::always_inline]] const char* AfterValue(Cursor& at, const char* p, bool& ended) {
        while (true) {
            if (at.depth == 0) {
                if (!(p = SkipSpace(p))) return nullptr;
                if (p != end_)
                    return FailFound("syntax error: unexpected ", p,
                                     " after the end of the document");
                ended = true;
                return p;
            }
            Frame& f = at.stack[at.depth - 1];
            bool closed = false;
            p = f.object ? AfterMember(at, f, p, closed) : AfterElement(at, f, p, closed);
            if (!p || !closed) return p;
            --at.depth;
        }
    }

    // After a member's value: a ',' and the next member, or the '}'.
    [[gnu::always_inline]] const char* AfterMember(Cursor& at, Frame& f, const char* p,
                                                   bool& closed) {
        ++f.count;
        // Only a repeated signature bit makes the keys worth comparing.
        const bool maybe = (f.signature & f.bit) != 0 || f.count > kDirect;
        f.signature |= f.bit;
        if (maybe && IsDuplicate(f.index, f.last, f.count)) return DuplicateKey(f);
        if (!(p = SkipSpace(p))) return nullptr;
        if (p < end_ && *p == ',') {
            if (!(p = SkipSpace(p + 1))) return nullptr;
            if (p < end_ && *p == '}') return Fail("syntax error: a ',' before '}'", p);
            return Member(f, at.depth == 1, p, at.key, at.hookNext);
        }
        if (p < end_ && *p == '}') {
            // A dropped element's index comes back for another object.
            if (f.count > kDirect) bigObjects_.erase(f.index);
            closed = true;
            return p + 1;
        }
        return FailFound("syntax error: expected ',' or '}' in an object, found ", p);
    }

    // After an element: a ',' and the next element, or the ']'.
    [[gnu::always_inline]] const char* AfterElement(Cursor& at, Frame& f, const char* p,
                                                    bool& closed) {
        if (f.hooked) {
            if (!batchFirst_) batchFirst_ = f.last;
            if (doc_.nodes_.size() - batchFirst_ >= hook_->batchNodes) HandOver(f);
        }
        if (!(p = SkipSpace(p))) return nullptr;
        if (p < end_ && *p == ',') {
            if (!(p = SkipSpace(p + 1))) return nullptr;
            if (p < end_ && *p == ']') return Fail("syntax error: a ',' before ']'", p);
            at.key = {};
            Link(f, uint32_t(doc_.nodes_.size()));
            return p;
        }
        if (p < end_ && *p == ']') {
            if (batchFirst_ && f.hooked) HandOver(f);
            closed = true;
            return p + 1;
        }
        return FailFound("syntax error: expected ',' or ']' in an array, found ", p);
    }

    // The hooked elements read since the last hand-over go to the reader;
    // when it drops them all they shrink to empty nodes, one after another.
    void HandOver(Frame& f) {
        const uint32_t first = batchFirst_;
        batchFirst_ = 0;
        bool keep = false;
        uint32_t count = 0;
        for (uint32_t i = first; i; i = doc_.nodes_[i].next) {
            keep |= hook_->onElement(i);
            ++count;
        }
        if (keep) return;
        // Element k moves to first + k; its old place is never below that.
        uint32_t from = first;
        for (uint32_t k = 0; k < count; ++k) {
            JsonNode& to = doc_.nodes_[first + k];
            const uint32_t next = doc_.nodes_[from].next;
            if (first + k != from) to = doc_.nodes_[from];
            to.first = 0;
            to.next = k + 1 < count ? first + k + 1 : 0;
            from = next;
        }
        doc_.nodes_.resize(first + count);
        f.last = first + count - 1;
    }

    // At a member's key: reads it and its ':', links the member's node to
    // come, and leaves p at its value.
    [[gnu::always_inline]] const char* Member(Frame& f, bool root, const char* p, Text& key,
                                              bool& hookNext) {
        if (p >= end_ || *p != '"')
            return FailFound("syntax error: expected a \"key\" in an object, found ", p);
        const char* keyAt = p;
        if (!(p = String(p, key))) return nullptr;
        if (!(p = SkipSpace(p))) return nullptr;
        if (p >= end_ || *p != ':') return FailColon(key, p);
        if (!(p = SkipSpace(p + 1))) return nullptr;
        const std::string_view k = View(key);
        f.keyAt = uint32_t(keyAt - begin_);
        f.bit = uint64_t(1) << ((k.size() * 7 + (k.empty() ? 0 : k.front() * 3 + k.back())) & 63);
        // Only root members can be the hooked one.
        hookNext = root && hook_ && k == hook_->member;
        Link(f, uint32_t(doc_.nodes_.size()));
        return p;
    }

    [[gnu::cold, gnu::noinline]] std::nullptr_t FailColon(const Text& key, const char* p) {
        return FailFound(
            "syntax error: expected ':' after the key \"" + std::string(View(key)) + "\", found ",
            p);
    }
    [[gnu::cold, gnu::noinline]] std::nullptr_t DuplicateKey(const Frame& f) {
        return Fail("duplicate key \"" + std::string(doc_.Key(doc_.nodes_[f.last])),
                    begin_ + f.keyAt, "\" in one object");
    }

    // Small objects compare keys directly; big ones keep a set as they grow.
    static constexpr size_t kDirect = 24;
    bool IsDuplicate(uint32_t object, uint32_t child, size_t count) {
        const std::string_view key = doc_.Key(doc_.nodes_[child]);
        if (count <= kDirect) {
            for (uint32_t i = doc_.nodes_[object].first; i != child; i = doc_.nodes_[i].next) {
                const JsonNode& other = doc_.nodes_[i];
                if (other.keyLength != key.size()) continue;
                const std::string_view o = doc_.Key(other);
                if (!key.empty() && o[0] != key[0]) continue;
                if (o == key) return true;
            }
            return false;
        }
        auto& seen = bigObjects_[object];
        if (seen.empty())
            for (uint32_t i = doc_.nodes_[object].first; i != child; i = doc_.nodes_[i].next)
                seen.emplace(doc_.Key(doc_.nodes_[i]));
        return !seen.emplace(key).second;
    }

    // At the opening quote; past the closing one. Inlined: a Text handed back
    // through memory stalled its readers.
    [[gnu::always_inline]] const char* String(const char* p, Text& out) {
        const char* start = ++p;
        while (true) {
            p = SkipPlain(p, end_);
            if (p == end_) break;
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') {
                out = {uint32_t(start - begin_), uint32_t(p - start), false};
                return p + 1;
            }
            p_ = p;
            if (c == '\\') return Unescape(start, out) ? p_ : nullptr;
            if (c < 0x20) return Fail("syntax error: a control character inside a string", p);
            if (!SkipUtf8()) return nullptr;
            p = p_;
        }
        return Fail("syntax error: a string is not closed", start - 1);
    }

    // The slow paths below read and move p_.
    bool FailHere(std::string_view what, const char* at = nullptr, std::string_view more = {}) {
        Fail(what, at ? at : p_, more);
        return false;
    }

    // At a byte >= 0x80: past the whole character, if it is valid.
    [[gnu::noinline]] bool SkipUtf8() {
        const size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(p_),
                                    reinterpret_cast<const unsigned char*>(end_));
        if (n == 0) return FailHere("syntax error: a string that is not valid UTF-8");
        p_ += n;
        return true;
    }

    bool Hex4(uint32_t& cp) {
        // Into an unsigned, from_chars takes hex digits only: no sign, no space.
        if (end_ - p_ < 4 || std::from_chars(p_, p_ + 4, cp, 16).ptr != p_ + 4)
            return FailHere("syntax error: \\u needs four hex digits");
        p_ += 4;
        return true;
    }

    [[gnu::noinline]] bool Unescape(const char* start, Text& out) {
        std::string& s = doc_.unescaped_;
        const size_t from = s.size();
        s.append(start, size_t(p_ - start));
        while (p_ < end_) {
            const char* plain = SkipPlain(p_, end_);
            s.append(p_, size_t(plain - p_));
            p_ = plain;
            if (p_ == end_) break;
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                out = {uint32_t(from), uint32_t(s.size() - from), true};
                return true;
            }
            if (c < 0x20) return FailHere("syntax error: a control character inside a string");
            if (c >= 0x80) {
                const char* at = p_;
                if (!SkipUtf8()) return false;
                s.append(at, size_t(p_ - at));
                continue;
            }
            const char* escapeAt = p_;
            if (++p_ >= end_) break;
            const char e = *p_++;
            switch (e) {
                case '"':
                    s += '"';
                    break;
                case '\\':
                    s += '\\';
                    break;
                case '/':
                    s += '/';
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xdc00 && cp <= 0xdfff)
                        return FailHere("syntax error: a lone \\u surrogate", escapeAt);
                    if (cp >= 0xd800 && cp <= 0xdbff) {
                        uint32_t low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                            return FailHere("syntax error: a lone \\u surrogate", escapeAt);
                        p_ += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xdc00 || low > 0xdfff)
                            return FailHere("syntax error: a lone \\u surrogate", escapeAt);
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                    }
                    AppendUtf8(s, cp);
                    break;
                }
                default:
                    return FailHere("syntax error: unknown escape \\", escapeAt, std::string(1, e));
            }
        }
        return FailHere("syntax error: a string is not closed", start - 1);
    }

    // Digits from p on, added to `mantissa` (which wraps past 19 of them).
    static const char* Digits(const char* p, const char* end, uint64_t& mantissa) {
        // A word at a time while it fits: no loop exit to mispredict per digit.
        while (end - p >= 8) {
            const uint64_t w = LoadWord(p);
            const int n = LeadingDigits(w);
            if (n == 0) return p;
            mantissa = mantissa * kPowersOf10[n] + DigitsValue(w, n);
            p += n;
            if (n < 8) return p;
        }
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            mantissa = mantissa * 10 + uint64_t(*p - '0');
        return p;
    }

    // At a number's first character; past its end.
    const char* Number(const char* start, uint32_t index) {
        const char* const end = end_;
        const bool negative = *start == '-';
        const char* p = start + negative;
        // The digits as one integer, ignoring the '.': exact while there are
        // at most 19 of them.
        uint64_t mantissa = 0;
        const char* digitsFrom = p;
        if (p < end && *p == '0') {
            ++p;
        } else {
            p = Digits(p, end, mantissa);
            if (p == digitsFrom) return Fail("syntax error: a number needs digits", start);
        }
        bool integral = true;
        ptrdiff_t fractionDigits = 0;
        if (p < end && *p == '.') {
            integral = false;
            const char* d = ++p;
            p = Digits(p, end, mantissa);
            fractionDigits = p - d;
            if (fractionDigits == 0)
                return Fail("syntax error: a number needs digits after '.'", start);
        }
        const ptrdiff_t digitCount = p - digitsFrom - !integral;
        int exponent = 0;
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            integral = false;
            bool negativeExponent = false;
            if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
            const char* d = p;
            for (; p < end && *p >= '0' && *p <= '9'; ++p)
                if (exponent < 100'000) exponent = exponent * 10 + (*p - '0');
            if (p == d) return Fail("syntax error: a number needs digits after 'e'", start);
            if (negativeExponent) exponent = -exponent;
        }
        if (p < end && ((*p >= '0' && *p <= '9') || *p == '.'))
            return Fail("syntax error: a malformed number (no leading zeros, one '.')", start);
        JsonNode& n = doc_.nodes_[index];
        // Integers that do not fit 64 bits become floats, as the library reads them.
        if (integral && digitCount <= 18) {
            // Up to 18 digits always fit; most numbers in scenes are short.
            if (negative) {
                n.integer = -int64_t(mantissa);
            } else {
                n.kind = JsonKind::Unsigned;
                n.unsignedInteger = mantissa;
            }
            return p;
        }
        if (integral) {
            if (negative) {
                if (std::from_chars(start, p, n.integer).ec == std::errc()) return p;
            } else if (std::from_chars(start, p, n.unsignedInteger).ec == std::errc()) {
                n.kind = JsonKind::Unsigned;
                return p;
            }
        }
        n.kind = JsonKind::Float;
        // An exact mantissa times or over an exact power of ten is one correctly
        // rounded operation: the same double from_chars gives, only quicker.
        const ptrdiff_t scale = exponent - fractionDigits;
        if (kPlainDoubleMath && digitCount <= 19 && mantissa <= (uint64_t(1) << 53) &&
            scale >= -22 && scale <= 22) {
            double v = double(mantissa);
            v = scale < 0 ? v / kExactPowersOf10[-scale] : v * kExactPowersOf10[scale];
            n.number = negative ? -v : v;
            return p;
        }
        const auto r = ParseNumberPrefix(start, p, n.number);
        if (r.ec == std::errc::result_out_of_range)
            return Fail("number " + std::string(start, p), start, " is out of range");
        return p;
    }

    JsonDoc& doc_;
    const char* begin_;
    const char* p_;
    const char* end_;
    const char* errorAt_ = nullptr;
    std::string error_;
    const JsonElementHook* hook_;
    std::unordered_map<uint32_t, std::unordered_set<std::string>> bigObjects_;
    uint32_t batchFirst_ = 0;  // the first hooked element not yet handed over
};

bool JsonDoc::Parse(std::string_view text, size_t& errorOffset, std::string& error,
                    const JsonElementHook* hook) {
    text_ = text;
    if (text.size() >= UINT32_MAX) {
        errorOffset = 0;
        error = "the file is too large";
        return false;
    }
    JsonParser parser(*this, text, hook);
    if (parser.Run(errorOffset, error)) return true;
    nodes_.assign(1, JsonNode{});
    return false;
}

const JsonNode* JsonDoc::Member(const JsonNode& object, std::string_view key) const {
    if (!object.isObject()) return nullptr;
    for (const JsonNode& m : children(object))
        if (m.keyLength == key.size() && Key(m) == key) return &m;
    return nullptr;
}

size_t JsonDoc::Size(const JsonNode& n) const {
    size_t count = 0;
    for (uint32_t i = n.first; i; i = nodes_[i].next) ++count;
    return count;
}

Json JsonDoc::ToJson(const JsonNode& n) const {
    switch (n.kind) {
        case JsonKind::Null:
            return nullptr;
        case JsonKind::Bool:
            return n.boolean;
        case JsonKind::Integer:
            return n.integer;
        case JsonKind::Unsigned:
            return n.unsignedInteger;
        case JsonKind::Float:
            return n.number;
        case JsonKind::String:
            return std::string(String(n));
        case JsonKind::Array: {
            Json out = Json::array();
            auto& items = out.get_ref<Json::array_t&>();
            items.reserve(Size(n));
            for (const JsonNode& c : children(n)) items.push_back(ToJson(c));
            return out;
        }
        case JsonKind::Object: {
            Json out = Json::object();
            for (const JsonNode& c : children(n)) out.emplace(std::string(Key(c)), ToJson(c));
            return out;
        }
    }
    return nullptr;
}

std::string JsonDoc::PointerOf(const JsonNode& n) const {
    // Nodes are stored in document order, so a child's subtree runs from its
    // index up to its next sibling's: walk down from the root.
    const uint32_t target = IndexOf(n);
    std::string out;
    uint32_t at = 0;
    while (at != target) {
        const JsonNode& parent = nodes_[at];
        uint32_t chosen = 0;
        size_t index = 0, chosenIndex = 0;
        for (uint32_t c = parent.first; c && c <= target; c = nodes_[c].next, ++index) {
            chosen = c;
            chosenIndex = index;
        }
        if (!chosen) return out;
        out += parent.isObject() ? PointerStep(Key(nodes_[chosen]))
                                 : std::string(1, '/').append(std::to_string(chosenIndex));
        at = chosen;
    }
    return out;
}

const JsonNode& JsonDoc::Descend(const JsonNode& from, std::string_view pointer) const {
    const JsonNode* at = &from;
    size_t i = 0;
    while (i < pointer.size() && pointer[i] == '/') {
        std::string step;
        for (++i; i < pointer.size() && pointer[i] != '/'; ++i) {
            if (pointer[i] == '~' && i + 1 < pointer.size()) {
                step += pointer[++i] == '1' ? '/' : '~';
            } else {
                step += pointer[i];
            }
        }
        const JsonNode* next = nullptr;
        if (at->isObject()) {
            next = Member(*at, step);
        } else if (at->isArray()) {
            size_t index = 0;
            const auto r = std::from_chars(step.data(), step.data() + step.size(), index);
            if (r.ec == std::errc() && r.ptr == step.data() + step.size()) {
                for (const JsonNode& c : children(*at))
                    if (index-- == 0) {
                        next = &c;
                        break;
                    }
            }
        }
        if (!next) break;
        at = next;
    }
    return *at;
}

namespace {

size_t SkipSpaceAt(std::string_view t, size_t p) {
    while (p < t.size()) {
        if (IsBlank(t[p])) {
            ++p;
        } else if (t.compare(p, 2, "//") == 0) {
            const size_t nl = t.find('\n', p);
            p = nl == std::string_view::npos ? t.size() : nl + 1;
        } else if (t.compare(p, 2, "/*") == 0) {
            const size_t close = t.find("*/", p + 2);
            p = close == std::string_view::npos ? t.size() : close + 2;
        } else {
            break;
        }
    }
    return p;
}

}  // namespace

size_t JsonDoc::EndOf(const JsonNode& n) const {
    const std::string_view t = text_;
    size_t p = n.begin;
    switch (n.kind) {
        case JsonKind::String:
            for (++p; p < t.size() && t[p] != '"'; ++p)
                if (t[p] == '\\') ++p;
            return std::min(p + 1, t.size());
        case JsonKind::Array:
        case JsonKind::Object: {
            if (n.first == 0) {
                p = SkipSpaceAt(t, p + 1);
            } else {
                uint32_t last = n.first;
                while (nodes_[last].next) last = nodes_[last].next;
                p = SkipSpaceAt(t, EndOf(nodes_[last]));
            }
            return std::min(p + 1, t.size());
        }
        default:
            while (p < t.size() && (std::isalnum(static_cast<unsigned char>(t[p])) || t[p] == '-' ||
                                    t[p] == '+' || t[p] == '.'))
                ++p;
            return p;
    }
}

std::string JsonDoc::Source(const JsonNode& n) const {
    std::string_view s = text_.substr(n.begin, EndOf(n) - n.begin);
    constexpr size_t kShown = 60;
    return s.size() <= kShown ? std::string(s) : std::string(s.substr(0, kShown)) + "...";
}

std::string JsonDoc::KindName(JsonKind kind) {
    switch (kind) {
        case JsonKind::Null:
            return "null";
        case JsonKind::Bool:
            return "a boolean";
        case JsonKind::String:
            return "a string";
        case JsonKind::Array:
            return "an array";
        case JsonKind::Object:
            return "an object";
        case JsonKind::Float:
            return "a number";
        case JsonKind::Integer:
        case JsonKind::Unsigned:
            return "an integer";
    }
    return "a value";
}

static std::string RegularFileProblem(const struct stat& st, uint64_t maxBytes) {
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "it is a pipe, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (uint64_t(st.st_size) > maxBytes)
        return "the file is " + std::to_string(st.st_size) + " bytes, more than the limit of " +
               std::to_string(maxBytes);
    return {};
}

std::string NotARegularFile(const std::filesystem::path& file, uint64_t maxBytes) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::string("cannot read the file: ") + std::strerror(errno);
    return RegularFileProblem(st, maxBytes);
}

bool ReadTextFile(const std::filesystem::path& file, std::string& out, std::string& error,
                  uint64_t maxBytes) {
    // Non-blocking, so that opening a pipe does not wait for a writer; what
    // is not a regular file is refused before a byte is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::string("cannot read the file: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (error = RegularFileProblem(st, maxBytes); !error.empty()) {
        ::close(fd);
        return false;
    }
    // One byte past the size tells a file that grew past the limit since.
    out.resize(size_t(st.st_size) + 1);
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot read the file: ") + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
        if (got == out.size() && got <= maxBytes)
            out.resize(std::min<uint64_t>(maxBytes, got * 2) + 1);
    }
    ::close(fd);
    if (got > maxBytes) {
        error = "the file grew past the limit of " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out.resize(got);
    return true;
}

std::optional<Json> ParseJson(std::string_view text, std::string& error) {
    JsonDoc doc;
    size_t offset = 0;
    std::string why;
    if (!doc.Parse(text, offset, why)) {
        error = "line " + std::to_string(LineOfOffset(text, offset)) + ": " + why;
        return std::nullopt;
    }
    return doc.ToJson(doc.root());
}

int LineOfOffset(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    int line = 1;
    const char* p = text.data();
    const char* end = p + offset;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) {
        ++line;
        ++p;
    }
    return line;
}

std::string PointerStep(std::string_view key) {
    std::string out = "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

}  // namespace siren

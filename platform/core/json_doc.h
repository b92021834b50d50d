// JSON text as people write it, read into a flat table of nodes that keep
// their place in the text, so every error can name its line. Comments (//
// and /* */) are allowed; everything else is strict JSON, and a key twice
// in one object is an error rather than a silent overwrite.
//
// Why not a full nlohmann document: building and freeing one took four times
// as long as creating the scene's objects. Field codecs read the nodes in
// place through JsonValue; only codecs that know nothing but Json get a
// copy (ToJson).
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

// Values as code builds and saves them; parsed files are read as JsonDoc.
// Only the declaration here: a file that builds or reads Json includes
// <nlohmann/json.hpp> itself, the rest are spared compiling it.
using Json = nlohmann::ordered_json;

// Documents nested deeper than this are refused, so nothing that walks one
// can run out of stack.
inline constexpr int kMaxJsonDepth = 256;

enum class JsonKind : uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

// 32 bytes: the table is written once and read once, so its size is what
// a load pays for. Keys and strings are offsets into the text (or, when
// they had escapes, into the document's own buffer); read them through
// JsonDoc::Key and JsonDoc::String.
struct JsonNode {
    JsonKind kind = JsonKind::Null;
    bool boolean = false;
    uint8_t unescaped = 0;         // kKeyUnescaped | kStringUnescaped
    uint32_t begin = 0;            // where the value is written
    uint32_t first = 0, next = 0;  // first child, next sibling; 0 = none
    uint32_t keyOffset = 0, keyLength = 0;
    union {
        int64_t integer = 0;
        uint64_t unsignedInteger;
        double number;
        struct {
            uint32_t offset, length;
        } text;  // a string value
    };

    static constexpr uint8_t kKeyUnescaped = 1, kStringUnescaped = 2;
    [[nodiscard]] bool isObject() const { return kind == JsonKind::Object; }
    [[nodiscard]] bool isArray() const { return kind == JsonKind::Array; }
    [[nodiscard]] bool isString() const { return kind == JsonKind::String; }
    [[nodiscard]] bool isInteger() const {
        return kind == JsonKind::Integer || kind == JsonKind::Unsigned;
    }
};

// Lets a reader use each element of one top-level array while the rest is
// still being parsed, so a scene builds its objects while they are in
// cache. The table may grow afterwards: keep node indices, not references.
// An element the reader is done with (onElement returns false) loses its
// contents and stays as an empty node, so later elements keep their places
// and the table stays small.
struct JsonElementHook {
    std::string_view member;  // a key of the root object whose value is an array
    std::function<bool(uint32_t element)> onElement;  // false: drop its contents
    // Elements are handed over in runs of about this many nodes (0: each at
    // once). A run is dropped only when the reader drops every element of it.
    uint32_t batchNodes = 0;
};

class JsonDoc {
public:
    // Parses `text`, which must outlive the document. False on a syntax
    // error, with its byte offset and what is wrong.
    bool Parse(std::string_view text, size_t& errorOffset, std::string& error,
               const JsonElementHook* hook = nullptr);

    [[nodiscard]] const JsonNode& root() const { return nodes_[0]; }
    // An object member's key; a string value.
    [[nodiscard]] std::string_view Key(const JsonNode& n) const {
        return {(n.unescaped & JsonNode::kKeyUnescaped ? unescaped_.data() : text_.data()) +
                    n.keyOffset,
                n.keyLength};
    }
    [[nodiscard]] std::string_view String(const JsonNode& n) const {
        return {(n.unescaped & JsonNode::kStringUnescaped ? unescaped_.data() : text_.data()) +
                    n.text.offset,
                n.text.length};
    }
    [[nodiscard]] const JsonNode& at(uint32_t index) const { return nodes_[index]; }
    [[nodiscard]] uint32_t IndexOf(const JsonNode& n) const { return uint32_t(&n - nodes_.data()); }
    [[nodiscard]] std::string_view text() const { return text_; }

    // The children of an array or object, in order. The walk holds the
    // table's address, not the document's: a loop that calls out (into the
    // world, say) then reloads one pointer per step rather than a chain.
    // The table must not grow during the walk (a hook runs between parses).
    class Children {
    public:
        struct Iterator {
            const JsonNode* nodes;
            uint32_t index;
            const JsonNode& operator*() const { return nodes[index]; }
            Iterator& operator++() {
                index = nodes[index].next;
                return *this;
            }
            bool operator!=(const Iterator& o) const { return index != o.index; }
        };
        Children(const JsonDoc& doc, const JsonNode& n)
            : nodes_(doc.nodes_.data()), first_(n.first) {}
        [[nodiscard]] Iterator begin() const { return {nodes_, first_}; }
        [[nodiscard]] Iterator end() const { return {nodes_, 0}; }

    private:
        const JsonNode* nodes_;
        uint32_t first_;
    };
    [[nodiscard]] Children children(const JsonNode& n) const { return {*this, n}; }
    [[nodiscard]] const JsonNode* Member(const JsonNode& object, std::string_view key) const;
    [[nodiscard]] size_t Size(const JsonNode& n) const;

    // The value as the codecs take it.
    [[nodiscard]] Json ToJson(const JsonNode& n) const;
    // "/objects/3/components/0" for a node; "" for the root.
    [[nodiscard]] std::string PointerOf(const JsonNode& n) const;
    // The node a JSON pointer below `from` names, as far as it goes.
    [[nodiscard]] const JsonNode& Descend(const JsonNode& from, std::string_view pointer) const;
    // Where a value's text ends (messages only: it walks the text).
    [[nodiscard]] size_t EndOf(const JsonNode& n) const;
    // The value as written, shortened for messages.
    [[nodiscard]] std::string Source(const JsonNode& n) const;
    // "a string", "an integer"... as JsonTypeName says it.
    [[nodiscard]] static std::string TypeName(const JsonNode& n) { return KindName(n.kind); }
    [[nodiscard]] static std::string KindName(JsonKind kind);

private:
    friend class JsonParser;
    std::string_view text_;
    std::vector<JsonNode> nodes_;
    std::string unescaped_;  // keys and strings that had escapes, one after another
};

// A small settings-like file as Json, through JsonDoc: the same depth limit,
// comments and duplicate-key check as scenes. Nullopt with "line N: what".
[[nodiscard]] std::optional<Json> ParseJson(std::string_view text, std::string& error);

// 1-based line of a byte offset.
[[nodiscard]] int LineOfOffset(std::string_view text, size_t offset);

// One step of a JSON pointer: "/" and the key with "~" and "/" escaped.
[[nodiscard]] std::string PointerStep(std::string_view key);

}  // namespace siren

// One value of a parsed document, read through the same calls as a Json
// value (is_string(), get<T>(), size(), range-for, items()), so a field
// codec written once reads both: Json from code and tests, JsonValue
// straight from a scene file's node table without building a Json first.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/json_doc.h"

namespace siren {

class JsonValue {
public:
    JsonValue(const JsonDoc& doc, const JsonNode& node) : doc_(&doc), node_(&node) {}

    [[nodiscard]] bool is_null() const { return node_->kind == JsonKind::Null; }
    [[nodiscard]] bool is_boolean() const { return node_->kind == JsonKind::Bool; }
    [[nodiscard]] bool is_number() const { return is_number_integer() || is_number_float(); }
    [[nodiscard]] bool is_number_integer() const { return node_->isInteger(); }
    [[nodiscard]] bool is_number_unsigned() const { return node_->kind == JsonKind::Unsigned; }
    [[nodiscard]] bool is_number_float() const { return node_->kind == JsonKind::Float; }
    [[nodiscard]] bool is_string() const { return node_->isString(); }
    [[nodiscard]] bool is_array() const { return node_->isArray(); }
    [[nodiscard]] bool is_object() const { return node_->isObject(); }

    // As Json's get: numbers convert between each other; anything else
    // must already be of the asked kind (codecs check first).
    template <class T>
    [[nodiscard]] T get() const {
        if constexpr (std::is_same_v<T, bool>) {
            if (!is_boolean()) WrongKind("a boolean");
            return node_->boolean;
        } else if constexpr (std::is_arithmetic_v<T>) {
            switch (node_->kind) {
                case JsonKind::Integer:
                    return static_cast<T>(node_->integer);
                case JsonKind::Unsigned:
                    return static_cast<T>(node_->unsignedInteger);
                case JsonKind::Float:
                    return static_cast<T>(node_->number);
                default:
                    WrongKind("a number");
            }
        } else {
            static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>,
                          "JsonValue::get reads booleans, numbers and strings");
            if (!is_string()) WrongKind("a string");
            return T(doc_->String(*node_));
        }
    }
    [[nodiscard]] std::string_view str() const { return doc_->String(*node_); }

    // Children of an array or object (values), in order; 0 for others.
    [[nodiscard]] size_t size() const { return doc_->Size(*node_); }

    class Iterator {
    public:
        Iterator(const JsonDoc* doc, uint32_t index) : doc_(doc), index_(index) {}
        JsonValue operator*() const { return {*doc_, doc_->at(index_)}; }
        Iterator& operator++() {
            index_ = doc_->at(index_).next;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return index_ != o.index_; }
        [[nodiscard]] std::string_view key() const { return doc_->Key(doc_->at(index_)); }
        [[nodiscard]] JsonValue value() const { return **this; }

    private:
        const JsonDoc* doc_;
        uint32_t index_;
    };
    [[nodiscard]] Iterator begin() const {
        return {doc_, is_array() || is_object() ? node_->first : 0};
    }
    [[nodiscard]] Iterator end() const { return {doc_, 0}; }

    // An object's members as (key, value), like Json's items(): each step
    // yields the position, which has key() and value().
    struct Items {
        struct Step : Iterator {
            const Iterator& operator*() const { return *this; }
        };
        Iterator first;
        [[nodiscard]] Step begin() const { return {first}; }
        [[nodiscard]] Step end() const { return {Iterator(nullptr, 0)}; }
    };
    [[nodiscard]] Items items() const { return {begin()}; }

    // The value as Json: for codecs that only read Json, and for messages.
    [[nodiscard]] Json ToJson() const;
    // Compact text, as Json's dump writes it.
    [[nodiscard]] std::string dump() const;

    [[nodiscard]] const JsonNode& node() const { return *node_; }
    [[nodiscard]] const JsonDoc& doc() const { return *doc_; }

private:
    [[noreturn]] void WrongKind(const char* wanted) const;

    const JsonDoc* doc_;
    const JsonNode* node_;
};

// "a string", "an integer"...: the same words for both kinds of value.
[[nodiscard]] std::string JsonTypeName(const Json& j);
[[nodiscard]] inline std::string JsonTypeName(const JsonValue& j) {
    return JsonDoc::TypeName(j.node());
}

// A string value's text without copying it.
[[nodiscard]] std::string_view JsonString(const Json& j);
[[nodiscard]] inline std::string_view JsonString(const JsonValue& j) {
    return j.str();
}

template <class J>
concept JsonLike = std::is_same_v<J, Json> || std::is_same_v<J, JsonValue>;

}  // namespace siren

// A small XML reader for the promo feeds: parse a document, walk simple
// element paths ("games/game"), read attributes, first children and text.
// Nodes are views into their document and are valid while it lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace siren {

class XmlNode {
public:
    XmlNode() = default;

    [[nodiscard]] bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }

    // Element name; empty for the document node and a null node.
    [[nodiscard]] std::string_view Name() const;
    // Attribute value by exact (case-sensitive) name.
    [[nodiscard]] std::optional<std::string_view> Attribute(std::string_view name) const;
    // The first child element of that exact name, or a null node.
    [[nodiscard]] XmlNode Child(std::string_view name) const;
    // The whole text content: every text and CDATA piece below, in document order.
    [[nodiscard]] std::string Text() const;

    // Element names separated by '/', each step taking every child element of
    // that name, in document order: "games/game" from the document gives every
    // "game" under the root "games". No wildcards or other XPath.
    [[nodiscard]] std::vector<XmlNode> SelectNodes(std::string_view path) const;
    // The first node SelectNodes would give, or a null node.
    [[nodiscard]] XmlNode SelectNode(std::string_view path) const;

    // Byte offset of the node in the parsed text, or -1.
    [[nodiscard]] std::ptrdiff_t Offset() const;

    friend bool operator==(XmlNode, XmlNode) = default;

private:
    friend class XmlDocument;
    explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node_struct* node_ = nullptr;
};

struct XmlParseResult;

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    [[nodiscard]] static XmlParseResult Parse(std::string_view text);

    // The document node, parent of the root element; paths start from here.
    [[nodiscard]] XmlNode Root() const;
    [[nodiscard]] std::vector<XmlNode> SelectNodes(std::string_view path) const {
        return Root().SelectNodes(path);
    }
    [[nodiscard]] XmlNode SelectNode(std::string_view path) const {
        return Root().SelectNode(path);
    }

    // "line 3, column 7" for a byte offset of the parsed text, for error texts.
    [[nodiscard]] std::string Where(std::ptrdiff_t offset) const;
    [[nodiscard]] std::string Where(XmlNode node) const { return Where(node.Offset()); }

private:
    std::unique_ptr<pugi::xml_document> doc_;
    std::string source_;
};

struct XmlParseResult {
    XmlDocument document;  // empty when parsing failed
    std::string error;     // empty on success; says where and what
    std::ptrdiff_t offset = -1;

    [[nodiscard]] bool ok() const { return error.empty(); }
};

// A 16-bit signed decimal integer: optional white space around it, an optional
// leading '+' or '-', then digits only. Empty, out-of-range or trailing junk
// gives nullopt.
[[nodiscard]] std::optional<int16_t> ParseInt16(std::string_view text);

}  // namespace siren

/*
 * Reads XML through pugixml and exposes the tree as small handles, each holding a bare node
 * pointer. XmlDocument::Parse loads the tree and keeps its own copy of the text beside it; Root
 * gives the document node from which the lookups walk. Offsets from nodes or from a failed parse
 * become line and column by scanning that kept text.
 */
#include "platform/xml/xml.h"

#include <algorithm>
#include <pugixml.hpp>

namespace siren {
namespace {

pugi::xml_node Wrap(pugi::xml_node_struct* node) {
    return pugi::xml_node(node);
}

void AppendText(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            AppendText(child, out);
        }
    }
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view XmlNode::Name() const {
    return node_ ? Wrap(node_).name() : "";
}

std::optional<std::string_view> XmlNode::Attribute(std::string_view name) const {
    if (!node_) return std::nullopt;
    for (pugi::xml_attribute a : Wrap(node_).attributes()) {
        if (name == a.name()) return std::string_view(a.value());
    }
    return std::nullopt;
}

XmlNode XmlNode::Child(std::string_view name) const {
    if (!node_) return {};
    for (pugi::xml_node child : Wrap(node_).children()) {
        if (child.type() == pugi::node_element && name == child.name()) {
            return XmlNode(child.internal_object());
        }
    }
    return {};
}

std::string XmlNode::Text() const {
    std::string out;
    if (node_) AppendText(Wrap(node_), out);
    return out;
}

std::vector<XmlNode> XmlNode::SelectNodes(std::string_view path) const {
    std::vector<XmlNode> current;
    if (!node_ || path.empty()) return current;
    current.push_back(*this);
    size_t start = 0;
    // For "games/game" the first pass takes [0, 5) as "games" and the second [6, 10) as "game";
    // start is then 11 and the loop ends. The <= lets a trailing slash produce one last empty
    // step, which matches nothing, so "games/" gives an empty result.
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view step = path.substr(start, slash - start);
        std::vector<XmlNode> next;
        if (!step.empty()) {
            for (XmlNode parent : current) {
                for (pugi::xml_node child : Wrap(parent.node_).children()) {
                    if (child.type() == pugi::node_element && step == child.name()) {
                        next.push_back(XmlNode(child.internal_object()));
                    }
                }
            }
        }
        current = std::move(next);
        if (current.empty()) break;
        start = slash + 1;
    }
    return current;
}

XmlNode XmlNode::SelectNode(std::string_view path) const {
    std::vector<XmlNode> nodes = SelectNodes(path);
    return nodes.empty() ? XmlNode() : nodes.front();
}

std::ptrdiff_t XmlNode::Offset() const {
    return node_ ? Wrap(node_).offset_debug() : -1;
}

// The tree sits on the heap, so moving an XmlDocument keeps node addresses and existing handles
// stay usable. The moved-from object has a null doc_, hence the check in Root.
XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlNode XmlDocument::Root() const {
    return doc_ ? XmlNode(doc_->internal_object()) : XmlNode();
}

std::string XmlDocument::Where(std::ptrdiff_t offset) const {
    if (offset < 0 || size_t(offset) > source_.size()) return "an unknown position";
    const auto begin = source_.begin();
    const auto at = begin + offset;
    const auto line = 1 + std::count(begin, at, '\n');
    const auto lastBreak = std::find(std::make_reverse_iterator(at), source_.rend(), '\n');
    const auto column = 1 + (at - lastBreak.base());
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

XmlParseResult XmlDocument::Parse(std::string_view text) {
    XmlParseResult result;
    XmlDocument& doc = result.document;
    doc.source_.assign(text);
    // parse_default drops text nodes made of white space alone; parse_ws_pcdata keeps them, so
    // Text sees those pieces too.
    const pugi::xml_parse_result parsed = doc.doc_->load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_auto);
    if (!parsed) {
        result.offset = parsed.offset;
        // Where reads source_, so the message must be built before the source is cleared below.
        result.error = "XML error at " + doc.Where(parsed.offset) + " (offset " +
                       std::to_string(parsed.offset) + "): " + parsed.description();
        doc.doc_->reset();
        doc.source_.clear();
    }
    return result;
}

std::optional<int16_t> ParseInt16(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t end = text.size();
    while (end > i && IsSpace(text[end - 1])) --end;

    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == end) return std::nullopt;
    int32_t value = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above INT16_MAX because the sign is applied later: "-32768" must get
        // through here, while "32768" gets through and is refused after the loop.
        if (value > 32768) return std::nullopt;  // stops long digit runs overflowing
    }
    if (negative) value = -value;
    if (value > INT16_MAX) return std::nullopt;
    return int16_t(value);
}

}  // namespace siren

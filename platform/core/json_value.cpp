/*
 * Copies a node's subtree out of the parsed document as Json, writes text through that copy, and
 * throws FieldError when a value is of the wrong kind.
 */
#include "platform/core/json_value.h"

#include <nlohmann/json.hpp>

#include "platform/core/reflect.h"

namespace siren {

Json JsonValue::ToJson() const {
    return doc_->ToJson(*node_);
}

std::string JsonValue::dump() const {
    return ToJson().dump();
}

std::string_view JsonString(const Json& j) {
    return j.get_ref<const std::string&>();
}

void JsonValue::WrongKind(const char* wanted) const {
    throw FieldError(std::string("expected ") + wanted + ", found " + JsonTypeName(*this));
}

}  // namespace siren

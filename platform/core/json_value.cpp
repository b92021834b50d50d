#include "platform/core/json_value.h"

#include "platform/core/reflect.h"

namespace siren {

JsonValue JsonValue::operator[](std::string_view key) const {
    const JsonNode* member = doc_->Member(*node_, key);
    if (!member) throw FieldError("no member \"" + std::string(key) + "\" in " + dump());
    return {*doc_, *member};
}

void JsonValue::WrongKind(const char* wanted) const {
    throw FieldError(std::string("expected ") + wanted + ", found " + JsonTypeName(*this));
}

}  // namespace siren

#include "platform/core/json_value.h"

#include "platform/core/reflect.h"

namespace siren {

void JsonValue::WrongKind(const char* wanted) const {
    throw FieldError(std::string("expected ") + wanted + ", found " + JsonTypeName(*this));
}

}  // namespace siren

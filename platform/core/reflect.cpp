#include "platform/core/reflect.h"

#include <cstdint>
#include <cstdio>

#include "platform/core/game_object.h"

namespace siren {

std::string ArgToString(const Arg& arg) {
    struct Visitor {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(int v) const { return std::to_string(v); }
        std::string operator()(float v) const {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", double(v));
            return buf;
        }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
    };
    return std::visit(Visitor{}, arg);
}

bool HasArg(const Arg& arg) {
    return !std::holds_alternative<std::monostate>(arg);
}

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        default:
            return "a value";
    }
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

void LoadFloats(float* out, int count, const Json& j, const char* what) {
    if (!j.is_array() || int(j.size()) != count)
        throw FieldError(std::string("expected a ") + what + " of " + std::to_string(count) +
                         " numbers, found " + j.dump());
    for (int i = 0; i < count; ++i) {
        if (!j[size_t(i)].is_number())
            throw FieldError(std::string("expected numbers in the ") + what + ", found " +
                             j.dump());
        out[i] = j[size_t(i)].get<float>();
    }
}

namespace {

// Two hex digits; sscanf's %2x would also take signs and spaces.
bool HexByte(const char* p, unsigned& out) {
    out = 0;
    for (int i = 0; i < 2; ++i) {
        const char h = p[i];
        out <<= 4;
        if (h >= '0' && h <= '9')
            out |= unsigned(h - '0');
        else if (h >= 'a' && h <= 'f')
            out |= unsigned(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
            out |= unsigned(h - 'A' + 10);
        else
            return false;
    }
    return true;
}

}  // namespace

void FieldCodec<Color>::Load(Color& c, const Json& j, FieldReader&) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' && HexByte(&s[1], r) &&
                        HexByte(&s[3], g) && HexByte(&s[5], b) &&
                        (s.size() == 7 || HexByte(&s[7], a));
        if (!ok)
            throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + j.dump());
        c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    if (j.is_array() && j.size() == 3) {
        float v[3];
        LoadFloats(v, 3, j, "colour");
        c = {v[0], v[1], v[2], 1};
        return;
    }
    float v[4];
    LoadFloats(v, 4, j, "colour");
    c = {v[0], v[1], v[2], v[3]};
}

void FieldCodec<Arg>::Load(Arg& out, const Json& j, FieldReader&) {
    if (j.is_null())
        out = std::monostate{};
    else if (j.is_boolean())
        out = j.get<bool>();
    else if (j.is_number_integer()) {
        const bool fits = j.is_number_unsigned()
                              ? j.get<uint64_t>() <= uint64_t(INT32_MAX)
                              : j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
        if (!fits) throw FieldError("the integer " + j.dump() + " does not fit a 32-bit argument");
        out = int(j.get<int64_t>());
    } else if (j.is_number())
        out = j.get<float>();
    else if (j.is_string())
        out = j.get<std::string>();
    else
        throw FieldError("expected null, a number, a string or true/false, found " +
                         JsonTypeName(j));
}

Json FieldCodec<Arg>::Save(const Arg& a) {
    struct Visitor {
        Json operator()(std::monostate) const { return nullptr; }
        Json operator()(int v) const { return v; }
        Json operator()(float v) const { return v; }
        Json operator()(const std::string& v) const { return v; }
        Json operator()(bool v) const { return v; }
    };
    return std::visit(Visitor{}, a);
}

Json FieldCodec<ObjectRef>::Save(const ObjectRef& ref) {
    GameObject* o = ref.get();
    return o ? Json(o->name()) : Json(nullptr);
}

Json SaveComponentRef(const Component* c) {
    return c ? Json(c->gameObject().name()) : Json(nullptr);
}

void LoadFields(void* owner, const std::vector<FieldInfo>& fields, const Json& j, FieldReader& r,
                std::string_view what) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : fields)
            if (f.name == it.key()) field = &f;
        if (!field) {
            std::string known;
            for (const FieldInfo& f : fields) known += (known.empty() ? "" : ", ") + f.name;
            throw FieldError(
                "unknown field \"" + it.key() + "\" of " + std::string(what) +
                    (known.empty() ? " (it has no fields)" : "; its fields are: " + known),
                PointerStep(it.key()));
        }
        try {
            field->load(owner, it.value(), r);
        } catch (const FieldError& e) {
            throw FieldError(it.key() + ": " + e.what(), PointerStep(it.key()) + e.pointer);
        }
    }
}

Json SaveFields(const void* owner, const std::vector<FieldInfo>& fields) {
    Json out = Json::object();
    for (const FieldInfo& f : fields) out[f.name] = f.save(owner);
    return out;
}

void RemapFields(void* owner, const std::vector<FieldInfo>& fields, RefRemapper& m) {
    for (const FieldInfo& f : fields)
        if (f.remap) f.remap(owner, m);
}

}  // namespace siren

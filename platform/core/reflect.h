// Field and operation descriptions. Each component class describes its
// fields (name, type, member) and its by-name operations once, next to its
// code; the scene loader, template copies, the trace and tests all read the
// same description.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/json_value.h"
#include "platform/core/math.h"

namespace siren {

class ClassInfo;

// The single argument a by-name operation may take.
using Arg = std::variant<std::monostate, int, float, std::string, bool>;
enum class ArgKind { None, Int, Float, String, Bool };
[[nodiscard]] std::string ArgToString(const Arg& arg);
[[nodiscard]] bool HasArg(const Arg& arg);

// Thrown by field codecs; the loader adds the file and line. `pointer` is
// the JSON pointer of the offending value below the one being loaded
// ("/onClick/0/target"), so the loader can find its line in the text.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
    FieldError(const std::string& what, std::string where)
        : std::runtime_error(what), pointer(std::move(where)) {}
    std::string pointer;
};

// What a field needs from whoever is filling it: references resolve through
// the scene file's ids (or a template's copy map).
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual ObjectRef ReadObject(const Json& value) = 0;
    virtual Component* ReadComponent(const Json& value, const ClassInfo& type) = 0;
    // Values straight from a parsed file; a reader that knows only Json
    // gets a copy.
    virtual ObjectRef ReadObject(const JsonValue& value);
    virtual Component* ReadComponent(const JsonValue& value, const ClassInfo& type);
};

// Maps references from an original tree to its copy (Instantiate).
class RefRemapper {
public:
    virtual ~RefRemapper() = default;
    virtual ObjectRef Map(ObjectRef original) = 0;
    virtual Component* Map(Component* original) = 0;
};

// Fields read and write Json only through functions defined in reflect.cpp,
// so the hundreds of files that describe fields need not compile nlohmann.
struct FieldInfo {
    std::string name;
    std::string type;
    std::function<void(void* owner, const JsonValue&, FieldReader&)> loadValue;  // from a file
    std::function<void(const void* owner, Json& out)> saveTo;
    std::function<void(void* owner, RefRemapper&)> remap;  // empty when no references
    bool sound = false;  // names a sound in content/audio/, which validate loads

    // From a value built in code: read as a file's value would be.
    void load(void* owner, const Json& j, FieldReader& r) const;
    [[nodiscard]] Json save(const void* owner) const;
};

// Writers for codecs' Save, out of line for the same reason.
void JsonSetNull(Json& out);
void JsonSet(Json& out, bool v);
void JsonSet(Json& out, int64_t v);
void JsonSet(Json& out, uint64_t v);
void JsonSet(Json& out, double v);
void JsonSet(Json& out, std::string_view v);
void JsonSetFloats(Json& out, const float* v, int count);
void JsonSetArray(Json& out);
Json& JsonAppend(Json& array);  // a new null element at the end

// Enumerations: a table of names and values, found by argument lookup:
//   inline const EnumTable& SirenEnumTable(MyEnum*) { static const EnumTable t{...}; return t; }
struct EnumEntry {
    const char* name;
    int value;
};
using EnumTable = std::vector<EnumEntry>;

template <class T>
concept Enumerated = std::is_enum_v<T> && requires(T* p) {
    { SirenEnumTable(p) } -> std::convertible_to<const EnumTable&>;
};

template <class T>
[[nodiscard]] std::string_view EnumName(T value) {
    for (const EnumEntry& e : SirenEnumTable(static_cast<T*>(nullptr)))
        if (e.value == int(value)) return e.name;
    return {};
}

template <class T>
class Fields;

// Plain records (CameraPath, PoliceCar, AdSequence...) describe themselves:
//   static void Describe(siren::Fields<CameraPath>& f) { f.field("speed", &CameraPath::speed); }
template <class T>
concept Record = std::is_class_v<T> && requires(Fields<T>& f) {
    T::Describe(f);
};

template <class T, class Enable = void>
struct FieldCodec;  // specialised below for each supported field type

// Loads through T's codec; a codec that reads only Json gets a copy.
template <class T, JsonLike J>
void LoadWith(T& out, const J& j, FieldReader& r) {
    if constexpr (requires { FieldCodec<T>::Load(out, j, r); })
        FieldCodec<T>::Load(out, j, r);
    else
        FieldCodec<T>::Load(out, j.ToJson(), r);
}

// True when the JSON integer j fits in T.
template <class T, JsonLike J>
[[nodiscard]] bool FitsInteger(const J& j) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) return j.template get<uint64_t>() <= uint64_t(Limits::max());
    const int64_t v = j.template get<int64_t>();
    if constexpr (std::is_unsigned_v<T>)
        return v >= 0 && uint64_t(v) <= uint64_t(Limits::max());
    else
        return v >= int64_t(Limits::min()) && v <= int64_t(Limits::max());
}

// A JSON number as a float or double field holds it. Infinity, NaN and
// numbers beyond the type's range are refused: they would load as inf or
// NaN and spread from there (positions, quaternions) without a word.
template <class T, JsonLike J>
[[nodiscard]] T FiniteNumber(const J& j) {
    const double v = j.template get<double>();
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<T>::max()))
        throw FieldError("the number " + j.dump() + " is out of range for this field");
    return static_cast<T>(v);
}

// A parsed number that holds as a float as it is: true with the value.
// Anything else (not a number, out of range) takes the general path and
// its message.
[[nodiscard]] inline bool PlainFloat(const JsonNode& n, float& out) {
    switch (n.kind) {
        case JsonKind::Float:
            if (!(std::fabs(n.number) <= double(std::numeric_limits<float>::max()))) return false;
            out = float(n.number);
            return true;
        // Through a double, as FiniteNumber rounds: a large integer straight
        // to a float can round the other way.
        case JsonKind::Integer:
            out = float(double(n.integer));
            return true;
        case JsonKind::Unsigned:
            out = float(double(n.unsignedInteger));
            return true;
        default:
            return false;
    }
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* kType = std::is_integral_v<T> ? "int" : "float";
    template <JsonLike J>
    static void Load(T& out, const J& j, FieldReader&) {
        if constexpr (std::is_same_v<J, JsonValue> && std::is_same_v<T, float>) {
            if (PlainFloat(j.node(), out)) return;
        } else if constexpr (std::is_same_v<J, JsonValue> && std::is_same_v<T, int>) {
            const JsonNode& n = j.node();
            if (n.kind == JsonKind::Unsigned && n.unsignedInteger <= uint64_t(INT32_MAX)) {
                out = int(n.unsignedInteger);
                return;
            }
        }
        if (!j.is_number())
            throw FieldError(std::string("expected a number, found ") + JsonTypeName(j));
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) throw FieldError("expected an integer, found " + j.dump());
            // A value that does not fit would wrap silently into something else.
            if (!FitsInteger<T>(j))
                throw FieldError("integer " + j.dump() + " is out of range for this field");
            out = j.template get<T>();
        } else {
            out = FiniteNumber<T>(j);
        }
    }
    static void Save(const T& v, Json& out) {
        if constexpr (std::is_floating_point_v<T>)
            JsonSet(out, double(v));
        else if constexpr (std::is_signed_v<T>)
            JsonSet(out, int64_t(v));
        else
            JsonSet(out, uint64_t(v));
    }
};

template <>
struct FieldCodec<bool> {
    static constexpr const char* kType = "bool";
    template <JsonLike J>
    static void Load(bool& out, const J& j, FieldReader&) {
        if (!j.is_boolean()) throw FieldError("expected true or false, found " + JsonTypeName(j));
        out = j.template get<bool>();
    }
    static void Save(const bool& v, Json& out) { JsonSet(out, v); }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* kType = "string";
    template <JsonLike J>
    static void Load(std::string& out, const J& j, FieldReader&) {
        if (!j.is_string()) throw FieldError("expected a string, found " + JsonTypeName(j));
        out.assign(JsonString(j));
    }
    static void Save(const std::string& v, Json& out) { JsonSet(out, std::string_view(v)); }
};

// A by-name call's argument: null (none), an integer, a number, a string or
// true/false. The call converts it to what the operation takes.
template <>
struct FieldCodec<Arg> {
    static constexpr const char* kType = "argument";
    template <JsonLike J>
    static void Load(Arg& out, const J& j, FieldReader&);
    static void Save(const Arg& a, Json& out);
};

template <JsonLike J>
void LoadFloats(float* out, int count, const J& j, const char* what) {
    if constexpr (std::is_same_v<J, JsonValue>) {
        // Plain numbers straight from the node table; the rest below, for
        // its messages.
        if (j.is_array()) {
            const JsonNode* nodes = &j.doc().at(0);
            uint32_t i = j.node().first;
            int k = 0;
            while (i && k < count && PlainFloat(nodes[i], out[k])) {
                i = nodes[i].next;
                ++k;
            }
            if (k == count && i == 0) return;
        }
    }
    if (!j.is_array() || j.size() != size_t(count))
        throw FieldError(std::string("expected a ") + what + " of " + std::to_string(count) +
                         " numbers, found " + j.dump());
    int i = 0;
    for (const auto& v : j) {
        if (!v.is_number())
            throw FieldError(std::string("expected numbers in the ") + what + ", found " +
                             j.dump());
        try {
            out[i] = FiniteNumber<float>(v);
        } catch (const FieldError& e) {
            throw FieldError(
                std::string("[") + std::to_string(i) + "] of the " + what + ": " + e.what(),
                "/" + std::to_string(i));
        }
        ++i;
    }
}

template <>
struct FieldCodec<Vec2> {
    static constexpr const char* kType = "vector2";
    template <JsonLike J>
    static void Load(Vec2& v, const J& j, FieldReader&) {
        LoadFloats(&v.x, 2, j, kType);
    }
    static void Save(const Vec2& v, Json& out) { JsonSetFloats(out, &v.x, 2); }
};
template <>
struct FieldCodec<Vec3> {
    static constexpr const char* kType = "vector3";
    template <JsonLike J>
    static void Load(Vec3& v, const J& j, FieldReader&) {
        LoadFloats(&v.x, 3, j, kType);
    }
    static void Save(const Vec3& v, Json& out) { JsonSetFloats(out, &v.x, 3); }
};
template <>
struct FieldCodec<Vec4> {
    static constexpr const char* kType = "vector4";
    template <JsonLike J>
    static void Load(Vec4& v, const J& j, FieldReader&) {
        LoadFloats(&v.x, 4, j, kType);
    }
    static void Save(const Vec4& v, Json& out) { JsonSetFloats(out, &v.x, 4); }
};
// Rotations are written as Euler degrees.
template <>
struct FieldCodec<Quat> {
    static constexpr const char* kType = "euler angles";
    template <JsonLike J>
    static void Load(Quat& q, const J& j, FieldReader&) {
        Vec3 e;
        LoadFloats(&e.x, 3, j, kType);
        q = QuatFromEuler(e);
    }
    static void Save(const Quat& q, Json& out) {
        const Vec3 e = EulerFromQuat(q);
        JsonSetFloats(out, &e.x, 3);
    }
};
// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static constexpr const char* kType = "colour";
    template <JsonLike J>
    static void Load(Color& c, const J& j, FieldReader&);
    static void Save(const Color& c, Json& out) { JsonSetFloats(out, &c.r, 4); }
};

template <Enumerated T>
struct FieldCodec<T> {
    static constexpr const char* kType = "enumeration";
    template <JsonLike J>
    static void Load(T& out, const J& j, FieldReader&) {
        const EnumTable& table = SirenEnumTable(static_cast<T*>(nullptr));
        // Integers stay allowed for old files, but only the table's values:
        // code indexes tables by these.
        if (j.is_number_integer() && FitsInteger<int>(j)) {
            const int v = j.template get<int>();
            for (const EnumEntry& e : table)
                if (e.value == v) {
                    out = T(v);
                    return;
                }
        } else if (j.is_string()) {
            for (const EnumEntry& e : table)
                if (JsonString(j) == e.name) {
                    out = T(e.value);
                    return;
                }
        }
        std::string names;
        for (const EnumEntry& e : table) names += (names.empty() ? "" : ", ") + std::string(e.name);
        throw FieldError("unknown value " + j.dump() + "; expected one of: " + names);
    }
    static void Save(const T& v, Json& out) {
        const std::string_view name = EnumName(v);
        if (name.empty())
            JsonSet(out, int64_t(v));
        else
            JsonSet(out, name);
    }
};

template <>
struct FieldCodec<ObjectRef> {
    static constexpr const char* kType = "object reference";
    template <JsonLike J>
    static void Load(ObjectRef& out, const J& j, FieldReader& r) {
        out = r.ReadObject(j);
    }
    static void Save(const ObjectRef& ref, Json& out);
    static void Remap(ObjectRef& ref, RefRemapper& m) { ref = m.Map(ref); }
};

template <class T>
const ClassInfo& ClassOf();
void SaveComponentRef(const Component* c, Json& out);

template <class T>
requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* kType = "component reference";
    template <JsonLike J>
    static void Load(Ref<T>& out, const J& j, FieldReader& r) {
        out = static_cast<T*>(r.ReadComponent(j, ClassOf<T>()));
    }
    static void Save(const Ref<T>& ref, Json& out) { SaveComponentRef(ref.get(), out); }
    static void Remap(Ref<T>& ref, RefRemapper& m) {
        ref = static_cast<T*>(m.Map(static_cast<Component*>(ref.get())));
    }
};

template <class T>
concept Remappable = requires(T& v, RefRemapper& m) {
    FieldCodec<T>::Remap(v, m);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* kType = "array";
    template <JsonLike J>
    static void Load(std::vector<T>& out, const J& j, FieldReader& r) {
        if (!j.is_array())
            throw FieldError(std::string("expected an array, found ") + JsonTypeName(j));
        std::vector<T> items(j.size());
        size_t i = 0;
        for (const auto& item : j) {
            try {
                LoadWith(items[i], item, r);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what(),
                                 "/" + std::to_string(i) + e.pointer);
            }
            ++i;
        }
        out = std::move(items);
    }
    static void Save(const std::vector<T>& v, Json& out) {
        JsonSetArray(out);
        for (const T& item : v) FieldCodec<T>::Save(item, JsonAppend(out));
    }
    static void Remap(std::vector<T>& v, RefRemapper& m) requires Remappable<T> {
        for (T& item : v) FieldCodec<T>::Remap(item, m);
    }
};

// A value as its codec saves it; for files that include <nlohmann/json.hpp>.
template <class T, class J = Json>  // J: so Json need be complete only where used
[[nodiscard]] J SaveValue(const T& v) {
    J out;
    FieldCodec<T>::Save(v, out);
    return out;
}

// The field list of a record or component class.
template <class T>
class Fields {
public:
    explicit Fields(std::vector<FieldInfo>& out) : out_(out) {}

    template <class M>
    Fields& field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.type = FieldCodec<M>::kType;
        f.loadValue = [member](void* owner, const JsonValue& j, FieldReader& r) {
            LoadWith(static_cast<T*>(owner)->*member, j, r);
        };
        f.saveTo = [member](const void* owner, Json& out) {
            FieldCodec<M>::Save(static_cast<const T*>(owner)->*member, out);
        };
        if constexpr (Remappable<M>) {
            f.remap = [member](void* owner, RefRemapper& m) {
                FieldCodec<M>::Remap(static_cast<T*>(owner)->*member, m);
            };
        }
        out_.push_back(std::move(f));
        return *this;
    }
    // The field just described names a sound.
    Fields& sound() {
        out_.back().sound = true;
        return *this;
    }

private:
    std::vector<FieldInfo>& out_;
};

// The field named `key`, searched from `hint` on: files usually list
// fields in the order they are declared. `hint` moves past the one found.
[[nodiscard]] const FieldInfo* FindFieldFrom(const std::vector<FieldInfo>& fields,
                                             std::string_view key, size_t& hint);
// "; its fields are: a, b" or " (it has no fields)", for unknown-field errors.
[[nodiscard]] std::string FieldListText(const std::vector<FieldInfo>& fields);

// Loads fields of `owner` from a JSON object; unknown keys are errors.
template <JsonLike J>
void LoadFields(void* owner, const std::vector<FieldInfo>& fields, const J& j, FieldReader& r,
                std::string_view what);
void SaveFields(const void* owner, const std::vector<FieldInfo>& fields, Json& out);
void RemapFields(void* owner, const std::vector<FieldInfo>& fields, RefRemapper& m);

template <Record T>
const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> out;
        Fields<T> f(out);
        T::Describe(f);
        return out;
    }();
    return fields;
}

template <Record T>
struct FieldCodec<T> {
    static constexpr const char* kType = "record";
    template <JsonLike J>
    static void Load(T& out, const J& j, FieldReader& r) {
        if (!j.is_object())
            throw FieldError(std::string("expected an object, found ") + JsonTypeName(j));
        T value = out;  // fields left out keep what the owner had
        LoadFields(&value, RecordFields<T>(), j, r, "record");
        out = std::move(value);
    }
    static void Save(const T& v, Json& out) { SaveFields(&v, RecordFields<T>(), out); }
    static void Remap(T& v, RefRemapper& m) { RemapFields(&v, RecordFields<T>(), m); }
};

}  // namespace siren

/*
 * Moves values between a component's fields and JSON. On load, LoadFields walks an object's keys,
 * finds each one's FieldInfo and runs its loader, and an error thrown deep inside gains a path
 * step at each level on its way out. Two forms of JSON arrive: JsonValue, a view into a parsed
 * JsonDoc, goes to the codecs directly, while a Json tree is first written as text and parsed in
 * FieldInfo::load. Saving runs the other way, each codec filling a Json through the small JsonSet
 * functions. The shared load buffers are the only state kept between calls.
 */
#include "platform/core/reflect.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/game_object.h"

namespace siren {

// No argument and an empty string both give "", so HasArg is needed to tell them apart. Floats
// keep six significant digits: 0.1234567 prints as 0.123457, so the text may not read back as the
// same value.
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

// Borrows JsonDoc's kind names so that an error reads the same whether the value came as Json or
// as JsonValue. Signed and unsigned integers share one name.
std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return JsonDoc::KindName(JsonKind::Null);
        case Json::value_t::boolean:
            return JsonDoc::KindName(JsonKind::Bool);
        case Json::value_t::string:
            return JsonDoc::KindName(JsonKind::String);
        case Json::value_t::array:
            return JsonDoc::KindName(JsonKind::Array);
        case Json::value_t::object:
            return JsonDoc::KindName(JsonKind::Object);
        case Json::value_t::number_float:
            return JsonDoc::KindName(JsonKind::Float);
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return JsonDoc::KindName(JsonKind::Integer);
        default:
            return "a value";
    }
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly two hex digits: no sign, no spaces. By hand, as scenes are full
// of colours.
bool HexByte(const char* p, unsigned& out) {
    const int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
    if (hi < 0 || lo < 0) return false;
    out = unsigned(hi * 16 + lo);
    return true;
}

}  // namespace

template <JsonLike J>
void FieldCodec<Color>::Load(Color& c, const J& j, FieldReader&) {
    if (j.is_string()) {
        const std::string_view s = JsonString(j);
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length is tested first, so the indexing after it stays inside the text. With seven
        // characters alpha keeps its 255: "#ff8000" gives r 255, g 128, b 0, which becomes {1,
        // 0.502, 0, 1}.
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' && HexByte(&s[1], r) &&
                        HexByte(&s[3], g) && HexByte(&s[5], b) &&
                        (s.size() == 7 || HexByte(&s[7], a));
        if (!ok)
            throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + j.dump());
        c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    // Three numbers mean an opaque colour. Whatever is left, non-arrays included, goes to the
    // four-number load below, which throws if it doesn't fit; the local array keeps c untouched in
    // that case.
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
// The header only declares this template, so other files link against these two instantiations; a
// further JSON type would need its own line here.
template void FieldCodec<Color>::Load(Color&, const Json&, FieldReader&);
template void FieldCodec<Color>::Load(Color&, const JsonValue&, FieldReader&);

template <JsonLike J>
void FieldCodec<Arg>::Load(Arg& out, const J& j, FieldReader&) {
    // Integers must be tested before numbers in general, because is_number() is true for them too:
    // 5 becomes an int, 5.0 a float.
    if (j.is_null())
        out = std::monostate{};
    else if (j.is_boolean())
        out = j.template get<bool>();
    else if (j.is_number_integer()) {
        // Unsigned values are compared as unsigned. Read as int64_t, 18446744073709551615 would
        // turn into -1 and pass the range test.
        const bool fits = j.is_number_unsigned() ? j.template get<uint64_t>() <= uint64_t(INT32_MAX)
                                                 : j.template get<int64_t>() >= INT32_MIN &&
                                                       j.template get<int64_t>() <= INT32_MAX;
        if (!fits) throw FieldError("the integer " + j.dump() + " does not fit a 32-bit argument");
        out = int(j.template get<int64_t>());
    } else if (j.is_number())
        out = FiniteNumber<float>(j);
    else if (j.is_string())
        out = std::string(JsonString(j));
    else
        throw FieldError("expected null, a number, a string or true/false, found " +
                         JsonTypeName(j));
}
template void FieldCodec<Arg>::Load(Arg&, const Json&, FieldReader&);
template void FieldCodec<Arg>::Load(Arg&, const JsonValue&, FieldReader&);

void FieldCodec<Arg>::Save(const Arg& a, Json& out) {
    struct Visitor {
        Json& out;
        void operator()(std::monostate) const { JsonSetNull(out); }
        // Widened by hand: a plain int converts equally well to several JsonSet overloads, and the
        // call would be ambiguous.
        void operator()(int v) const { JsonSet(out, int64_t(v)); }
        void operator()(float v) const { JsonSet(out, double(v)); }
        void operator()(const std::string& v) const { JsonSet(out, std::string_view(v)); }
        void operator()(bool v) const { JsonSet(out, v); }
    };
    std::visit(Visitor{out}, a);
}

void FieldCodec<ObjectRef>::Save(const ObjectRef& ref, Json& out) {
    GameObject* o = ref.get();
    out = o ? Json(o->name()) : Json(nullptr);
}

void SaveComponentRef(const Component* c, Json& out) {
    out = c ? Json(c->gameObject().name()) : Json(nullptr);
}

void JsonSetNull(Json& out) {
    out = nullptr;
}
void JsonSet(Json& out, bool v) {
    out = v;
}
void JsonSet(Json& out, int64_t v) {
    out = v;
}
void JsonSet(Json& out, uint64_t v) {
    out = v;
}
void JsonSet(Json& out, double v) {
    out = v;
}
void JsonSet(Json& out, std::string_view v) {
    out = std::string(v);
}
void JsonSetFloats(Json& out, const float* v, int count) {
    // Starting from an array makes a count of zero save as [] and not null. Each float is stored
    // as a double, so 0.1f is written as 0.10000000149011612.
    out = Json::array();
    for (int i = 0; i < count; ++i) out.push_back(v[i]);
}
void JsonSetArray(Json& out) {
    out = Json::array();
}
// The reference holds only until the next append, which may move the elements. Fill the new
// element before adding another, as the vector codec does.
Json& JsonAppend(Json& array) {
    array.push_back(nullptr);
    return array.back();
}

ObjectRef FieldReader::ReadObject(const JsonValue& value) {
    return ReadObject(value.ToJson());
}
Component* FieldReader::ReadComponent(const JsonValue& value, const ClassInfo& type) {
    return ReadComponent(value.ToJson(), type);
}

namespace {
// FieldInfo::load's text and document, kept: a number written from code
// mid-mission (a task change) allocates nothing. Main thread only; a load
// inside a load gets buffers of its own.
struct LoadScratch {
    std::string text;
    JsonDoc doc;
    bool busy = false;
    LoadScratch() {
        // Room for any integer NumberText writes, which is 20 characters at most.
        text.reserve(64);
        size_t at = 0;
        std::string error;
        (void)doc.Parse("[0]", at, error);
    }
};
LoadScratch loadScratch;

// A number's text as dump() writes it, without dump's own buffers.
bool NumberText(const Json& j, std::string& out) {
    // The longest results, -9223372036854775808 and 18446744073709551615, take 20 characters, so
    // to_chars cannot run out of room and its error code needs no check.
    char digits[24];
    std::to_chars_result r{};
    if (j.is_number_integer() && !j.is_number_unsigned())
        r = std::to_chars(digits, digits + sizeof digits, j.get<int64_t>());
    else if (j.is_number_unsigned())
        r = std::to_chars(digits, digits + sizeof digits, j.get<uint64_t>());
    else
        return false;
    out.assign(digits, r.ptr);
    return true;
}
}  // namespace

void FieldInfo::load(void* owner, const Json& j, FieldReader& r) const {
    // Through the text, so a value from code meets the same codec as one
    // from a file.
    std::optional<LoadScratch> own;
    // A codec may come back into load through its reader. Sharing the buffers then would overwrite
    // the document that the outer JsonValue still points into. `own` is declared before `done`, so
    // it is still alive when `done` clears its flag.
    LoadScratch& scratch = loadScratch.busy ? own.emplace() : loadScratch;
    scratch.busy = true;
    // Clears the flag when a parse or codec error is thrown as well; left set, it would make every
    // later load build its own buffers.
    struct Done {
        LoadScratch& s;
        ~Done() { s.busy = false; }
    } done{scratch};
    // dump() writes infinity and NaN as null, so the codec meets null there and not a number.
    if (!NumberText(j, scratch.text)) scratch.text = j.dump();
    size_t at = 0;
    std::string error;
    if (!scratch.doc.Parse(scratch.text, at, error)) throw FieldError(error);
    loadValue(owner, JsonValue(scratch.doc, scratch.doc.root()), r);
}

Json FieldInfo::save(const void* owner) const {
    Json out;
    saveTo(owner, out);
    return out;
}

const FieldInfo* FindFieldFrom(const std::vector<FieldInfo>& fields, std::string_view key,
                               size_t& hint) {
    // From the field after the last one found: files list them in order.
    // Field names are short; a byte loop beats a call to memcmp.
    auto same = [key](const std::string& name) {
        if (name.size() != key.size()) return false;
        for (size_t k = 0; k < key.size(); ++k)
            if (name[k] != key[k]) return false;
        return true;
    };
    // One lap at most, starting at the hint and wrapping: with fields a, b, c and hint 1 the order
    // is b, c, a. A hint past the end, as left by finding the last field, starts again at 0. A
    // miss leaves the hint alone, and an empty list returns null.
    size_t i = hint < fields.size() ? hint : 0;
    for (size_t n = 0; n < fields.size(); ++n, i = i + 1 < fields.size() ? i + 1 : 0) {
        if (same(fields[i].name)) {
            hint = i + 1;
            return &fields[i];
        }
    }
    return nullptr;
}

std::string FieldListText(const std::vector<FieldInfo>& fields) {
    std::string known;
    for (const FieldInfo& f : fields) known += (known.empty() ? "" : ", ") + f.name;
    return known.empty() ? " (it has no fields)" : "; its fields are: " + known;
}

template <JsonLike J>
void LoadFields(void* owner, const std::vector<FieldInfo>& fields, const J& j, FieldReader& r,
                std::string_view what) {
    // Kept across keys, so an object listing its fields in declared order finds each at the first
    // comparison. Fields load straight into the owner: when a later key throws, the earlier ones
    // stay changed, which is why the record codec passes a copy.
    size_t hint = 0;
    for (const auto& item : j.items()) {
        const std::string_view key = item.key();
        const FieldInfo* field = FindFieldFrom(fields, key, hint);
        if (!field)
            throw FieldError("unknown field \"" + std::string(key) + "\" of " + std::string(what) +
                                 FieldListText(fields),
                             PointerStep(key));
        try {
            if constexpr (std::is_same_v<J, Json>)
                field->load(owner, item.value(), r);
            else
                field->loadValue(owner, item.value(), r);
        } catch (const FieldError& e) {
            // Each level puts its own step in front. A bad "target" in the first element of
            // "onClick" leaves the record as "/target", the vector codec makes it "/0/target", and
            // here it becomes "/onClick/0/target".
            throw FieldError(std::string(key) + ": " + e.what(), PointerStep(key) + e.pointer);
        }
    }
}
template void LoadFields(void*, const std::vector<FieldInfo>&, const Json&, FieldReader&,
                         std::string_view);
template void LoadFields(void*, const std::vector<FieldInfo>&, const JsonValue&, FieldReader&,
                         std::string_view);

void SaveFields(const void* owner, const std::vector<FieldInfo>& fields, Json& out) {
    // Set first so that a class without fields saves as {} and not as null.
    out = Json::object();
    for (const FieldInfo& f : fields) f.saveTo(owner, out[f.name]);
}

void RemapFields(void* owner, const std::vector<FieldInfo>& fields, RefRemapper& m) {
    // Only fields holding references have a remap function; calling an empty std::function would
    // throw.
    for (const FieldInfo& f : fields)
        if (f.remap) f.remap(owner, m);
}

}  // namespace siren

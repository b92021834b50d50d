/*
 * Gives operation names small integer ids and keeps one ClassInfo for each component type. Both
 * tables are function-local statics built on first use, so classes can register during static
 * initialisation from other .cpp files in whatever order. A name passes through a small cache to
 * InternSlow and its table, and OpNameText turns the id back into text. Nothing here removes an
 * entry, so ids and ClassInfo addresses stay valid.
 */
#include "platform/core/class_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "platform/core/world.h"

namespace siren {
namespace {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Interner {
    std::unordered_map<std::string, OpName, StringHash, std::equal_to<>> ids;
    std::deque<std::string> names{""};  // id 0 is no name; deque keeps references stable
};

Interner& Names() {
    static Interner interner;
    return interner;
}

struct Registry {
    std::deque<ClassInfo> classes;
    std::vector<ClassInfo*> all;
    std::unordered_map<std::type_index, ClassInfo*> byType;
};

Registry& Classes() {
    static Registry registry;
    return registry;
}

}  // namespace

static OpName InternSlow(std::string_view name);

namespace {
// Messages name the same few operations again and again: a small
// direct-mapped cache of plain entries answers them without hashing.
struct CacheEntry {
    char name[47];
    uint8_t size = 0;
    OpName id = 0;
};
CacheEntry gNameCache[64];
}  // namespace

OpName InternOpName(std::string_view name) {
    // The slot comes from the length and the two end characters: "Fade" gives 4 * 31 + 70 * 7 +
    // 101 = 715, and 715 & 63 is slot 11. Names that share a slot overwrite each other, which
    // costs a table lookup, not a wrong id.
    const size_t slot =
        name.empty() ? 0 : (name.size() * 31 + size_t(name.front()) * 7 + size_t(name.back())) & 63;
    CacheEntry& e = gNameCache[slot];
    if (e.id != 0 && e.size == name.size() && std::memcmp(e.name, name.data(), name.size()) == 0)
        return e.id;
    const OpName id = InternSlow(name);
    if (name.size() <= sizeof e.name) {
        std::memcpy(e.name, name.data(), name.size());
        e.size = uint8_t(name.size());
        e.id = id;
    }
    return id;
}

static OpName InternSlow(std::string_view name) {
    Interner& in = Names();
    // Looked up by view: a message to a known name allocates nothing.
    auto it = in.ids.find(name);
    if (it != in.ids.end()) return it->second;
    // Taken before the append, so the id is the name's index; the blank entry at 0 makes the first
    // one 1.
    const OpName id = OpName(in.names.size());
    in.names.emplace_back(name);
    in.ids.emplace(std::string(name), id);
    return id;
}

const std::string& OpNameText(OpName id) {
    return Names().names.at(size_t(id));
}

const OpInfo* ClassInfo::FindOp(std::string_view opName) const {
    for (const OpInfo& op : ops)
        if (op.name == opName) return &op;
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(std::string_view fieldName) const {
    size_t from = 0;
    return FindFieldFrom(fields, fieldName, from);
}

const ClassInfo* ClassRegistry::Find(std::string_view name) {
    for (ClassInfo* c : Classes().all)
        if (c->registered && c->name == name) return c;
    return nullptr;
}

const std::vector<ClassInfo*>& ClassRegistry::All() {
    return Classes().all;
}

// A repeated call for a type returns its first entry. The deque keeps that entry's address fixed
// while later classes are added, which the pointers in all and byType rely on.
ClassInfo& ClassRegistry::Add(std::type_index type) {
    Registry& r = Classes();
    if (auto it = r.byType.find(type); it != r.byType.end()) return *it->second;
    ClassInfo& info = r.classes.emplace_back();
    info.type = type;
    info.index = int(r.all.size());
    r.all.push_back(&info);
    r.byType.emplace(type, &info);
    return info;
}

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    // The demangler's buffer comes from malloc; on failure it is null, which free accepts.
    std::free(name);
    // Plain class names read better in log lines than qualified ones.
    if (auto pos = out.rfind("::"); pos != std::string::npos) out = out.substr(pos + 2);
    return out;
}

}  // namespace siren

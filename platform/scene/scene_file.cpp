#include "platform/scene/scene_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/scene/assets.h"
#include "platform/scene/builder.h"

namespace siren {
namespace scene_detail {
namespace {

// Enough to fix a file in one go without flooding the screen.
constexpr size_t kMaxErrors = 100;

// One kind of entry's keys, in the order its message lists them: the
// reader tells keys apart with Find, and an unknown key's message lists
// them and names the nearest.
template <class K, size_t N>
struct EntryKeys {
    struct Key {
        std::string_view name;
        K id;
        std::string_view note = {};  // said after the name in the list
        bool orNext = false;         // this key or the next, not both
    };
    std::string_view entry;  // "an object", as in `unknown key "x" of an object`
    std::array<Key, N> keys;

    // Lengths first: most keys of an entry differ in length.
    [[gnu::always_inline]] K Find(std::string_view key) const {
        for (const Key& k : keys)
            if (k.name.size() == key.size() &&
                std::memcmp(k.name.data(), key.data(), key.size()) == 0)
                return k.id;
        return K::Unknown;
    }
};

enum class FileKey : uint8_t { Unknown, Objects, Root, Assets };
constexpr EntryKeys<FileKey, 2> kSceneFileKeys{
    "a scene file", {{{"objects", FileKey::Objects}, {"assets", FileKey::Assets}}}};
constexpr EntryKeys<FileKey, 2> kTemplateFileKeys{
    "a template file", {{{"root", FileKey::Root}, {"assets", FileKey::Assets}}}};

enum class ObjectKey : uint8_t {
    Unknown,
    Id,
    Name,
    Tag,
    Active,
    Transform,
    Components,
    Children,
    Template,
    Overrides
};
constexpr EntryKeys<ObjectKey, 8> kObjectKeys{
    "an object",
    {{{"id", ObjectKey::Id},
      {"name", ObjectKey::Name},
      {"tag", ObjectKey::Tag},
      {"active", ObjectKey::Active},
      {"transform", ObjectKey::Transform},
      {"components", ObjectKey::Components},
      {"children", ObjectKey::Children},
      {"template", ObjectKey::Template, " (a copy of a template file, with overrides)"}}}};
constexpr EntryKeys<ObjectKey, 9> kTemplateCopyKeys{"a template copy",
                                                    {{{"template", ObjectKey::Template},
                                                      {"id", ObjectKey::Id},
                                                      {"name", ObjectKey::Name},
                                                      {"tag", ObjectKey::Tag},
                                                      {"active", ObjectKey::Active},
                                                      {"transform", ObjectKey::Transform},
                                                      {"components", ObjectKey::Components},
                                                      {"children", ObjectKey::Children},
                                                      {"overrides", ObjectKey::Overrides}}}};

enum class TransformKey : uint8_t { Unknown, Position, Rotation, Scale };
constexpr EntryKeys<TransformKey, 3> kTransformKeys{
    "a transform",
    {{{"position", TransformKey::Position},
      {"rotation", TransformKey::Rotation, " (Euler degrees)"},
      {"scale", TransformKey::Scale}}}};

enum class ComponentKey : uint8_t { Unknown, Type, Enabled, Fields };
constexpr EntryKeys<ComponentKey, 3> kComponentKeys{"a component",
                                                    {{{"type", ComponentKey::Type},
                                                      {"enabled", ComponentKey::Enabled},
                                                      {"fields", ComponentKey::Fields}}}};

enum class OverrideKey : uint8_t { Unknown, Path, Active, Component, Index, Fields };
constexpr EntryKeys<OverrideKey, 5> kOverrideKeys{"an override",
                                                  {{{"path", OverrideKey::Path},
                                                    {"active", OverrideKey::Active},
                                                    {"component", OverrideKey::Component},
                                                    {"index", OverrideKey::Index},
                                                    {"fields", OverrideKey::Fields}}}};

enum class ReferenceKey : uint8_t { Unknown, Id, Path, Component, Index };
constexpr EntryKeys<ReferenceKey, 2> kObjectReferenceKeys{
    "an object reference", {{{"id", ReferenceKey::Id, "", true}, {"path", ReferenceKey::Path}}}};
constexpr EntryKeys<ReferenceKey, 4> kComponentReferenceKeys{
    "a component reference",
    {{{"id", ReferenceKey::Id, "", true},
      {"path", ReferenceKey::Path},
      {"component", ReferenceKey::Component},
      {"index", ReferenceKey::Index}}}};

std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    return out.append(1, '"').append(s).append(1, '"');
}

// Levenshtein distance with letter case ignored, kept in one row instead of a full table. Until it
// is overwritten, row[j] holds the value for one letter less of a, and diagonal the one to its
// left. "Ligth" against "light" gives 2, as two swapped letters count as two changes.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// `unknown key "x" of an object; it has id, name, ...; did you mean "name"?`
template <class K, size_t N>
[[gnu::cold]] std::string UnknownKey(const EntryKeys<K, N>& table, std::string_view key) {
    std::string out =
        "unknown key " + Quoted(key) + " of " + std::string(table.entry) + "; it has ";
    std::string_view nearest;
    size_t nearestDistance = std::max<size_t>(2, key.size() / 3) + 1;
    for (size_t i = 0; i < N; ++i) {
        const auto& k = table.keys[i];
        if (i > 0) out += table.keys[i - 1].orNext ? " or " : i + 1 == N ? " and " : ", ";
        out.append(k.name).append(k.note);
        if (const size_t d = EditDistance(key, k.name); d < nearestDistance) {
            nearestDistance = d;
            nearest = k.name;
        }
    }
    if (!nearest.empty()) out += "; did you mean " + Quoted(nearest) + "?";
    return out;
}

// Yields at least one step, so callers may read the first without a check: an empty path gives one
// empty step, "Car/Wheel" gives two. For the last step slash is npos, and substr cuts the
// oversized count at the end of the text. The steps are views into path.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) return out;
        start = slash + 1;
    }
}

// Looks at direct children and takes the first with the name, so a later sibling of the same name
// cannot be reached by path.
GameObject* ChildNamed(const GameObject& parent, std::string_view name) {
    for (GameObject* child : parent.children())
        if (child->name() == name) return child;
    return nullptr;
}

using Node = JsonNode;

// What one load shares with the templates it copies on the way.
struct LoadState {
    std::vector<std::string> stack;    // templates being built, for cycles
    std::vector<GameObject*> created;  // what to take back on error
    // The parent the whole load hangs under. A Builder's buildParent_ is the parent for its own
    // file, and Created compares against both.
    GameObject* loadParent = nullptr;
    // Keyed by views of the ClassInfo's name and not of the JSON text, so a key does not depend on
    // the file it was first met in.
    std::unordered_map<std::string_view, const ClassInfo*> classes;
};

// Builds one file. Errors are recorded, never thrown; nothing is taken back
// here (BuildFile does that for the whole load).
class Builder final : public SceneFieldReader {
public:
    Builder(World& world, const Source& source, FileKind kind, LoadState& load,
            std::vector<SceneError>& errors)
        : world_(world),
          templates_(world.Service<Templates>()),
          file_(source.file),
          doc_(source.doc),
          kind_(kind),
          load_(load),
          errors_(errors) {}

    // A component's fields, read once the objects they may name exist.
    // Node indices, not pointers: the table grows while a scene streams in.
    struct PendingFields {
        Component* component;
        uint32_t fields;
        uint32_t entry;  // the object's entry, for messages
    };

    // A parsed file: creates the objects, then fills the fields, then reads
    // the assets.
    void Build(GameObject* parent) {
        buildParent_ = parent;
        const Node* root = Root();
        if (!root) return;
        if (kind_ == FileKind::Scene) {
            if (const Node* objects = ObjectList(*root))
                for (const Node& entry : doc_.children(*objects)) CreateTree(entry, buildParent_);
        } else if (const Node* object = doc_.Member(*root, "root")) {
            templateRoot_ = CreateTree(*object, buildParent_);
        } else {
            Error(root, "", "a template file has one \"root\" object; this one has none");
        }
        LoadFields(pending_);
        pending_.clear();
        ReadAssetsOf(*root);
    }

    // ---- The steps of a scene file built while it is parsed (StreamedScene).

    void SetParent(GameObject* parent) { buildParent_ = parent; }
    void CreateTopObject(uint32_t index) { CreateTree(doc_.at(index), buildParent_); }
    // Reads the fields of the components made since the last call. Those
    // that name an object not made yet go to `waiting`, unread and with no
    // error told: the end of the file reads them whole.
    void LoadFieldsSoFar(std::vector<PendingFields>& waiting) {
        for (const PendingFields& p : pending_)
            if (LoadEntryEarly(p) == FieldsRead::WaitsForLaterObjects) waiting.push_back(p);
        pending_.clear();
    }
    // Once the parse is done: the fields that waited, then the assets.
    void FinishStream(const std::vector<PendingFields>& waiting) {
        const Node* root = Root();
        if (!root) return;
        (void)ObjectList(*root);  // its objects are made; this tells a wrong type
        LoadFields(pending_);
        pending_.clear();
        LoadFields(waiting);
        ReadAssetsOf(*root);
    }

    [[nodiscard]] bool truncated() const { return truncated_; }
    // Drops errors found in objects built before the syntax error. truncated_ is cleared as well,
    // or RunBuild would add its line about too many errors after this single one.
    void ReplaceErrors(SceneError only) {
        errors_.assign(1, std::move(only));
        truncated_ = false;
    }
    // These changes are still to be applied. RunBuild runs them when the load has no errors, and a
    // template's Builder hands its own to the Builder that copies it.
    std::vector<AssetCommit>& assets() { return assets_; }

    // ---- FieldReader: values come straight from this file's nodes, or as
    // Json from codecs that read only Json.

    ObjectRef ReadObject(const Json& v) override { return ReadObjectAny(v); }
    ObjectRef ReadObject(const JsonValue& v) override {
        // Most references are plain ids of objects already made.
        if (const IdEntry* entry = MadeId(v.node())) return entry->object;
        return ReadObjectAny(v);
    }
    Component* ReadComponent(const Json& v, const ClassInfo& type) override {
        return ReadComponentAny(v, type);
    }
    Component* ReadComponent(const JsonValue& v, const ClassInfo& type) override {
        // The field's class is both searched for and required, so a bare id means the first
        // matching component on that object.
        if (const IdEntry* entry = MadeId(v.node())) return FirstOf(*entry->object, type, type, 0);
        return ReadComponentAny(v, type);
    }

    // Asks whether the template exists but does not parse it. LoadEntry or ReadAssets catches the
    // FieldError and adds where it was met.
    void CheckTemplate(const std::string& name) override {
        if (!IsPlainName(name))
            throw FieldError("template names are plain file names; " + Quoted(name) + " is not");
        if (!templates_.Exists(name))
            throw FieldError("no template " + Quoted(name) + " (looked for " +
                             templates_.FileOf(name).string() + ")");
    }

private:
    template <JsonLike J>
    ObjectRef ReadObjectAny(const J& v) {
        if (v.is_null()) return {};
        if (v.is_number_integer()) return ById(v);
        if (v.is_string()) return ByPath(JsonString(v));
        if (v.is_object()) {
            GameObject* o = nullptr;
            for (auto it = v.begin(); it != v.end(); ++it) {
                switch (kObjectReferenceKeys.Find(it.key())) {
                    case ReferenceKey::Id:
                        o = Nested("/id", [&] { return ById(it.value()); });
                        break;
                    case ReferenceKey::Path:
                        o = Nested("/path", [&] { return ByPath(PathText(it.value())); });
                        break;
                    default:
                        throw FieldError(UnknownKey(kObjectReferenceKeys, it.key()),
                                         PointerStep(it.key()));
                }
            }
            if (!o) throw FieldError("an object reference needs \"id\" or \"path\"");
            return o;
        }
        throw FieldError("expected an object reference (an id, a path or null), found " +
                         JsonTypeName(v));
    }

    template <JsonLike J>
    Component* ReadComponentAny(const J& v, const ClassInfo& type) {
        if (v.is_null()) return nullptr;
        if (!v.is_object()) {
            GameObject* o = ReadObjectAny(v).get();
            return o ? FirstOf(*o, type, type, 0) : nullptr;  // none: not made yet
        }
        GameObject* o = nullptr;
        const ClassInfo* named = nullptr;
        size_t index = 0;
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string_view key = it.key();
            const auto value = it.value();
            switch (kComponentReferenceKeys.Find(key)) {
                case ReferenceKey::Id:
                    o = Nested("/id", [&] { return ById(value); });
                    break;
                case ReferenceKey::Path:
                    o = Nested("/path", [&] { return ByPath(PathText(value)); });
                    break;
                case ReferenceKey::Component:
                    named = ReferencedClass(value);
                    break;
                case ReferenceKey::Index:
                    if (!value.is_number_unsigned())
                        throw FieldError("index: expected a count from 0, found " + value.dump(),
                                         "/index");
                    index = value.template get<size_t>();
                    break;
                default:
                    throw FieldError(UnknownKey(kComponentReferenceKeys, key), PointerStep(key));
            }
        }
        if (!o && missed_) return nullptr;
        if (!o) throw FieldError("a component reference needs \"id\" or \"path\"");
        return FirstOf(*o, named ? *named : type, type, index);
    }

    template <JsonLike J>
    const ClassInfo* ReferencedClass(const J& value) {
        if (!value.is_string())
            throw FieldError(
                "component: expected a component type name, found " + JsonTypeName(value),
                "/component");
        const ClassInfo* named = FindClass(JsonString(value));
        if (!named)
            throw FieldError(
                "unknown component type " + value.dump() + SuggestClass(JsonString(value)),
                "/component");
        return named;
    }

    // Node indices, not pointers: the table grows while a scene streams in.
    struct IdEntry {
        // Null marks a free slot in denseIds_, which tells a gap between ids from an id in use.
        GameObject* object = nullptr;
        uint32_t offset = 0;  // where the id is written
    };

    // The file's root object with its keys checked; null (and told) when
    // the file is not an object.
    const Node* Root() {
        const Node& root = doc_.root();
        if (!root.isObject()) {
            Error(&root, "",
                  std::string("a ") + KindName() + " file is a JSON object, found " +
                      JsonDoc::TypeName(root));
            return nullptr;
        }
        const auto& keys = kind_ == FileKind::Scene ? kSceneFileKeys : kTemplateFileKeys;
        for (const Node& m : doc_.children(root))
            if (keys.Find(doc_.Key(m)) == FileKey::Unknown)
                Error(&m, "", UnknownKey(keys, doc_.Key(m)));
        return &root;
    }

    // A scene's "objects" when it is an array; null when missing or (told) not one.
    const Node* ObjectList(const Node& root) {
        const Node* objects = doc_.Member(root, "objects");
        if (!objects || objects->isArray()) return objects;
        Error(objects, "",
              "objects: expected an array of objects, found " + JsonDoc::TypeName(*objects));
        return nullptr;
    }

    void ReadAssetsOf(const Node& root) {
        if (const Node* assets = doc_.Member(root, "assets")) ReadAssets(*assets);
    }

    const char* KindName() const { return kind_ == FileKind::Scene ? "scene" : "template"; }

    // Cold: so the paths that build messages move out of the loader's hot loops.
    [[gnu::cold]] void Error(const Node* node, const std::string& below, std::string what) {
        // From the 101st error on, messages are dropped and just the flag is set, from which
        // RunBuild adds a closing line.
        if (errors_.size() >= kMaxErrors) {
            truncated_ = true;
            return;
        }
        SceneError e;
        e.file = file_;
        // below is a pointer inside node, such as "/path" for a bad member of a reference. Descend
        // follows it, so the line is that of the member and not of the whole field.
        e.pointer = doc_.PointerOf(*node) + below;
        e.what = std::move(what);
        e.line = LineOfOffset(doc_.text(), doc_.Descend(*node, below).begin);
        errors_.push_back(std::move(e));
    }

    // Scene files name the same few classes over and over, often two in
    // turn (an object's and its child's).
    const ClassInfo* FindClass(std::string_view name) {
        // Goes from cheap to costly: the last two classes, the table shared by the load, then the
        // registry. An unknown name is not stored, so each use of it searches again and gets its
        // own error from the caller.
        for (const ClassInfo* c : recentClasses_)
            if (c && c->name == name) return c;
        const ClassInfo* type = nullptr;
        if (auto it = load_.classes.find(name); it != load_.classes.end()) {
            type = it->second;
        } else {
            type = ClassRegistry::Find(name);
            if (type) load_.classes.emplace(type->name, type);
        }
        if (type) {
            // The newest class takes slot 0 and pushes the former one to slot 1, so two classes
            // used in turn both stay.
            recentClasses_[1] = recentClasses_[0];
            recentClasses_[0] = type;
        }
        return type;
    }

    std::string SuggestClass(std::string_view name) const {
        const ClassInfo* best = nullptr;
        // The limit grows with the name, and the + 1 goes with the strict compare below: 5 letters
        // allow a distance of up to 2, 12 letters up to 4. On a tie the class listed first stays.
        size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
        for (const ClassInfo* c : ClassRegistry::All()) {
            if (!c->registered) continue;
            const size_t d = EditDistance(name, c->name);
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        return best ? "; did you mean " + Quoted(best->name) + "?" : "";
    }

    // Runs a lookup for a member of a reference, so its errors point below it.
    template <class F>
    GameObject* Nested(const char* step, F&& f) {
        // Puts the member's step in front of the pointer that was thrown, so {"path": 5} is
        // reported at "/path" below the field. NotMadeYet is not a FieldError and passes through.
        try {
            return f().get();
        } catch (const FieldError& e) {
            throw FieldError(e.what(), step + e.pointer);
        }
    }

    template <JsonLike J>
    static std::string_view PathText(const J& v) {
        if (!v.is_string()) throw FieldError("expected a path string, found " + JsonTypeName(v));
        return JsonString(v);
    }

    template <JsonLike J>
    ObjectRef ById(const J& v) {
        if (!v.is_number_integer())
            throw FieldError("expected an integer id, found " + JsonTypeName(v));
        const IdEntry* entry = FindId(v.template get<int64_t>());
        if (!entry && early_) return NotMadeYet();
        if (!entry) throw FieldError("no object with id " + v.dump() + " in this " + KindName());
        return entry->object;
    }

    // While fields are read early, a reference to an object the file has
    // not made yet reads as none and marks the entry to read again at the end.
    ObjectRef NotMadeYet() {
        missed_ = true;
        return {};
    }

    ObjectRef ByPath(std::string_view path) {
        const std::vector<std::string_view> steps = SplitPath(path);
        GameObject* o = nullptr;
        // Roots keep coming while a scene streams in; the first of a name wins.
        for (; rootNamesSeen_ < roots_.size(); ++rootNamesSeen_)
            rootNames_.emplace(roots_[rootNamesSeen_]->name(), roots_[rootNamesSeen_]);
        if (auto it = rootNames_.find(steps[0]); it != rootNames_.end()) o = it->second;
        for (size_t i = 1; o && i < steps.size(); ++i) o = ChildNamed(*o, steps[i]);
        if (!o && early_) return NotMadeYet();
        if (!o) throw FieldError("no object at path " + Quoted(path) + " in this " + KindName());
        return o;
    }

    // The index-th component of `lookFor` on o; it must also be a `required`.
    static Component* FirstOf(GameObject& o, const ClassInfo& lookFor, const ClassInfo& required,
                              size_t index) {
        // Counts matches of lookFor, including those passed over: with index 1 the first match is
        // skipped and the second returned. After the loop it tells no match at all from too few.
        size_t seen = 0;
        // Most references name the component's own class: no cast needed.
        auto is = [](const ClassInfo& type, const Component* c) {
            return &c->classInfo() == &type || type.isInstance(c);
        };
        for (Component* c : o.components()) {
            if (!is(lookFor, c)) continue;
            if (seen++ < index) continue;
            if (!is(required, c))
                throw FieldError(c->classInfo().name + " is not a " + required.name +
                                     " component, which this field needs",
                                 "/component");
            return c;
        }
        throw FieldError(
            "object " + Quoted(o.name()) + " has " +
            (seen == 0 ? "no " + lookFor.name + " component"
                       : "only " + std::to_string(seen) + " " + lookFor.name + " component(s)"));
    }

    std::string Context(const Node& entry) const {
        // Makes a prefix such as object "Lamp" (id 7): for a message. It reads the entry's nodes
        // and not the object, so it also works before the object has its name or id. An entry
        // without a name falls back to its template's name.
        std::string out = "object";
        if (const Node* name = doc_.Member(entry, "name"); name && name->isString())
            out += " " + Quoted(doc_.String(*name));
        else if (const Node* t = doc_.Member(entry, "template"); t && t->isString())
            out += " from template " + Quoted(doc_.String(*t));
        if (const Node* id = doc_.Member(entry, "id"); id && id->isInteger())
            out += " (id " + doc_.Source(*id) + ")";
        return out + ": ";
    }

    void Created(GameObject& o, GameObject* parent) {
        // Objects whose parent the load did not make are what it takes back
        // on error; those whose parent this file did not make are its roots.
        if (parent == load_.loadParent) load_.created.push_back(&o);
        if (parent == buildParent_) roots_.push_back(&o);
    }

    // The size of denseIds_ is the room made, not the number of ids, so a free slot inside it is
    // filled at once. A taken slot, an id past the room, a negative one or a value that is no
    // integer goes on to RegisterIdSlow.
    void RegisterId(const Node& e, const Node& v, GameObject& o) {
        // Most ids are new small counts with room already made for them.
        if (v.kind == JsonKind::Unsigned && v.unsignedInteger < denseIds_.size()) {
            IdEntry& entry = denseIds_[size_t(v.unsignedInteger)];
            if (!entry.object) {
                entry.object = &o;
                entry.offset = v.begin;
                return;
            }
        }
        RegisterIdSlow(e, v, o);
    }

    [[gnu::noinline]] void RegisterIdSlow(const Node& e, const Node& v, GameObject& o) {
        if (!v.isInteger()) {
            Error(&v, "", Context(e) + "id: expected an integer, found " + JsonDoc::TypeName(v));
            return;
        }
        const int64_t id = v.kind == JsonKind::Integer ? v.integer : int64_t(v.unsignedInteger);
        // The first object keeps the id. The second is reported with the first one's line, which
        // is worked out from the stored offset.
        if (const IdEntry* first = FindId(id)) {
            Error(&v, "",
                  Context(e) + "duplicate id " + doc_.Source(v) + ": object " +
                      Quoted(first->object->name()) + " on line " +
                      std::to_string(LineOfOffset(doc_.text(), first->offset)) + " has it already");
            return;
        }
        // Room doubles, but to at least id + 1 and at most kDenseIds. From an empty table, id 5
        // gives 6 slots, id 6 then 12 and id 100 then 101. The test on id also keeps clamp's lower
        // bound from passing its upper one. Resizing can move the entries, so an IdEntry pointer
        // must not be kept across it.
        if (id >= 0 && id < kDenseIds) {
            // Ids mostly count up: grow ahead rather than by one each.
            if (denseIds_.size() <= size_t(id))
                denseIds_.resize(
                    std::clamp(denseIds_.size() * 2, size_t(id) + 1, size_t(kDenseIds)));
            IdEntry& entry = denseIds_[size_t(id)];
            entry.object = &o;
            entry.offset = v.begin;
        } else {
            // Negative ids and those from 1048576 up go into the map, so a single huge id does not
            // force a huge table.
            sparseIds_.emplace(id, IdEntry{&o, v.begin});
        }
    }

    // A small non-negative id this file has made; null for anything else,
    // which the general path then reads (and reports).
    const IdEntry* MadeId(const Node& v) const {
        // Ids from 0 up parse as unsigned.
        if (v.kind != JsonKind::Unsigned || v.unsignedInteger >= denseIds_.size()) return nullptr;
        // The slot may be a gap that no object has taken, so being inside the table is not enough.
        const IdEntry& entry = denseIds_[size_t(v.unsignedInteger)];
        return entry.object ? &entry : nullptr;
    }

    // Ids are usually small counts, so most live in a plain table.
    static constexpr int64_t kDenseIds = 1 << 20;
    // Splits ids exactly as RegisterIdSlow does. Changing the range in one of them would make
    // registered ids impossible to find.
    const IdEntry* FindId(int64_t id) const {
        if (id >= 0 && id < kDenseIds)
            return size_t(id) < denseIds_.size() && denseIds_[size_t(id)].object
                       ? &denseIds_[size_t(id)]
                       : nullptr;
        auto it = sparseIds_.find(id);
        return it == sparseIds_.end() ? nullptr : &it->second;
    }

    GameObject* CreateTree(const Node& e, GameObject* parent) {
        if (!e.isObject()) {
            Error(&e, "", "an object is a JSON object, found " + JsonDoc::TypeName(e));
            return nullptr;
        }
        const Node* n = nullptr;
        const Node* tag = nullptr;
        // Each key is told once; the second walk reads the kinds kept here.
        constexpr size_t kKept = 16;
        ObjectKey kinds[kKept];
        size_t count = 0;
        for (const Node& m : doc_.children(e)) {
            const ObjectKey k = kObjectKeys.Find(doc_.Key(m));
            if (count < kKept) kinds[count] = k;
            ++count;
            if (k == ObjectKey::Template) return CreateFromTemplate(m, e, parent);
            if (k == ObjectKey::Name) n = &m;
            if (k == ObjectKey::Tag && m.isString()) tag = &m;
        }
        const bool named = n && n->isString();
        if (!n)
            Error(&e, "", "object has no \"name\"");
        else if (!named)
            Error(n, "", "name: expected a string, found " + JsonDoc::TypeName(*n));
        // Tagged at birth; the tag key below then finds it set.
        GameObject& o = world_.CreateObject(
            named ? std::string(doc_.String(*n)) : std::string("GameObject"),
            tag ? std::string(doc_.String(*tag)) : std::string("Untagged"), parent);
        Created(o, parent);
        size_t i = 0;
        for (const Node& m : doc_.children(e)) {
            const ObjectKey k = i < kKept ? kinds[i] : kObjectKeys.Find(doc_.Key(m));
            ++i;
            // Name and tag were given at birth.
            if (&m == n || &m == tag) continue;
            if (!ReadObjectKey(o, e, m, k))
                Error(&m, "", Context(e) + UnknownKey(kObjectKeys, doc_.Key(m)));
        }
        return &o;
    }

    // The keys a plain object and a template copy share; false when unknown.
    bool ReadObjectKey(GameObject& o, const Node& e, const Node& v, ObjectKey key) {
        switch (key) {
            case ObjectKey::Id:
                RegisterId(e, v, o);
                // True says that the key was known, even if its value was wrong and reported, so
                // the caller does not add a second error.
                return true;
            case ObjectKey::Tag:
                if (v.isString())
                    o.SetTag(std::string(doc_.String(v)));
                else
                    Error(&v, "",
                          Context(e) + "tag: expected a string, found " + JsonDoc::TypeName(v));
                return true;
            case ObjectKey::Active:
                if (v.kind == JsonKind::Bool)
                    o.SetActive(v.boolean);
                else
                    Error(&v, "",
                          Context(e) + "active: expected true or false, found " +
                              JsonDoc::TypeName(v));
                return true;
            case ObjectKey::Transform:
                ReadTransform(o, e, v);
                return true;
            case ObjectKey::Components:
                if (!v.isArray()) {
                    Error(&v, "",
                          Context(e) + "components: expected an array, found " +
                              JsonDoc::TypeName(v));
                    return true;
                }
                for (const Node& c : doc_.children(v)) AddComponentEntry(o, e, c);
                return true;
            case ObjectKey::Children:
                if (!v.isArray()) {
                    Error(
                        &v, "",
                        Context(e) + "children: expected an array, found " + JsonDoc::TypeName(v));
                    return true;
                }
                // Grown one push at a time, the list moved twice for four children.
                o.ReserveChildren(doc_.Size(v));
                for (const Node& child : doc_.children(v)) CreateTree(child, &o);
                return true;
            default:
                // Name, template and overrides end here too. CreateFromTemplate deals with them
                // before it calls this, while in a plain object "overrides" is reported as an
                // unknown key.
                return false;
        }
    }

    // Transforms are in every object, so they are read from the nodes
    // directly; the messages match the vector codecs'.
    bool ReadVec3(const Node& e, const Node& v, Vec3& out) {
        // Three plain numbers, read into registers: a float array on the
        // stack was read back whole before its last store had landed.
        if (v.isArray() && v.first) {
            // first and next are node indices, with 0 for none. The checks make sure of exactly
            // three elements, and anything else, a value PlainFloat declines included, goes to
            // ReadVec3Slow, which decides and words the error.
            const JsonNode* nodes = &doc_.at(0);
            const Node& a = nodes[v.first];
            if (a.next && nodes[a.next].next) {
                const Node& b = nodes[a.next];
                const Node& c = nodes[b.next];
                float x, y, z;
                if (!c.next && PlainFloat(a, x) && PlainFloat(b, y) && PlainFloat(c, z)) {
                    out = Vec3(x, y, z);
                    return true;
                }
            }
        }
        return ReadVec3Slow(e, v, out);
    }

    // The general reading, with its messages.
    [[gnu::noinline]] bool ReadVec3Slow(const Node& e, const Node& v, Vec3& out) {
        float f[3];
        int count = 0;
        bool numbers = v.isArray();
        for (const Node& c : doc_.children(v)) {
            // Stops before a fourth element could be written past the end of f; [1, 2, 3, 4] then
            // fails on numbers below.
            if (count == 3) {
                numbers = false;
                break;
            }
            if (c.kind == JsonKind::Float) {
                // Beyond a float it would load as infinity, and a rotation as NaN.
                if (std::fabs(c.number) > double(std::numeric_limits<float>::max())) {
                    // A float ends at about 3.4e38, so 1e39 stops here, and the message names the
                    // element, as in transform.position[1].
                    Error(&c, "",
                          Context(e) + "transform." + std::string(doc_.Key(v)) + "[" +
                              std::to_string(count) + "]: the number " + doc_.Source(c) +
                              " is out of range for this field");
                    return false;
                }
                f[count] = float(c.number);
            } else if (c.kind == JsonKind::Integer)
                f[count] = float(c.integer);
            else if (c.kind == JsonKind::Unsigned)
                f[count] = float(c.unsignedInteger);
            else
                numbers = false;
            ++count;
        }
        // Both tests are needed: [1, 2] is all numbers but has a count of 2, and [1, "a", 3]
        // counts 3 but is not all numbers.
        if (!numbers || count != 3) {
            Error(&v, "",
                  Context(e) + "transform." + std::string(doc_.Key(v)) +
                      ": expected a vector3 of 3 numbers, found " + doc_.Source(v));
            return false;
        }
        out = Vec3(f[0], f[1], f[2]);
        return true;
    }

    void ReadTransform(GameObject& o, const Node& e, const Node& t) {
        if (!t.isObject()) {
            Error(&t, "",
                  Context(e) + "transform: expected an object, found " + JsonDoc::TypeName(t));
            return;
        }
        Transform& tr = o.transform();
        for (const Node& m : doc_.children(t)) {
            Vec3 v;
            switch (kTransformKeys.Find(doc_.Key(m))) {
                case TransformKey::Position:
                    if (ReadVec3(e, m, v)) tr.SetLocalPosition(v);
                    break;
                case TransformKey::Rotation:
                    if (ReadVec3(e, m, v)) tr.SetLocalRotation(QuatFromEuler(v));
                    break;
                case TransformKey::Scale:
                    if (ReadVec3(e, m, v)) tr.SetLocalScale(v);
                    break;
                default:
                    Error(&m, "", Context(e) + UnknownKey(kTransformKeys, doc_.Key(m)));
            }
        }
    }

    void AddComponentEntry(GameObject& o, const Node& e, const Node& c) {
        if (!c.isObject()) {
            Error(&c, "",
                  Context(e) + "a component is a JSON object, found " + JsonDoc::TypeName(c));
            return;
        }
        const ClassInfo* type = nullptr;
        const Node* fields = nullptr;
        bool enabled = true;
        bool typed = false;
        for (const Node& v : doc_.children(c)) {
            switch (kComponentKeys.Find(doc_.Key(v))) {
                case ComponentKey::Type:
                    typed = true;
                    type = ComponentType(e, v);
                    break;
                case ComponentKey::Enabled:
                    if (v.kind == JsonKind::Bool)
                        enabled = v.boolean;
                    else
                        Error(&v, "",
                              Context(e) + "enabled: expected true or false, found " +
                                  JsonDoc::TypeName(v));
                    break;
                case ComponentKey::Fields:
                    fields = FieldsNode(e, v);
                    break;
                default:
                    Error(&v, "", Context(e) + UnknownKey(kComponentKeys, doc_.Key(v)));
            }
        }
        if (!typed) Error(&c, "", Context(e) + "component has no \"type\"");
        if (!type) return;
        Component& comp = o.AddComponent(*type);
        if (!enabled) comp.SetEnabled(false);
        if (fields) AddPending(&comp, *fields, e);
    }

    // A component entry's "type": its class, or null with the error told.
    const ClassInfo* ComponentType(const Node& e, const Node& v) {
        if (!v.isString()) {
            Error(
                &v, "",
                Context(e) + "type: expected a component type name, found " + JsonDoc::TypeName(v));
            return nullptr;
        }
        const ClassInfo* type = FindClass(doc_.String(v));
        if (!type)
            Error(&v, "",
                  Context(e) + "unknown component type " + Quoted(doc_.String(v)) +
                      SuggestClass(doc_.String(v)));
        return type;
    }

    // A "fields" member: the object of fields, or null with the error told.
    const Node* FieldsNode(const Node& e, const Node& v) {
        if (v.isObject()) return &v;
        Error(&v, "", Context(e) + "fields: expected an object, found " + JsonDoc::TypeName(v));
        return nullptr;
    }

    void AddPending(Component* component, const Node& fields, const Node& entry) {
        // Member by member: a record built on the stack and copied whole
        // waited on its own last stores.
        PendingFields& p = pending_.emplace_back();
        p.component = component;
        p.fields = doc_.IndexOf(fields);
        p.entry = doc_.IndexOf(entry);
    }

    GameObject* CreateFromTemplate(const Node& t, const Node& e, GameObject* parent) {
        if (!t.isString()) {
            Error(&t, "", "template: expected a template name, found " + JsonDoc::TypeName(t));
            return nullptr;
        }
        const std::string name(doc_.String(t));
        if (!IsPlainName(name)) {
            Error(&t, "", "template names are plain file names; " + Quoted(name) + " is not");
            return nullptr;
        }
        std::vector<std::string>& stack = load_.stack;
        if (std::find(stack.begin(), stack.end(), name) != stack.end()) {
            std::string chain;
            for (const std::string& s : stack) chain += s + " -> ";
            Error(&t, "", "template " + Quoted(name) + " contains itself: " + chain + name);
            return nullptr;
        }
        std::string why;
        const TemplateSource* ts = templates_.Find(name, why);
        if (!ts) {
            Error(&t, "", "template " + Quoted(name) + ": " + why);
            return nullptr;
        }
        std::vector<SceneError> inner;
        stack.push_back(name);
        Builder b(world_, Source{ts->file, ts->doc}, FileKind::Template, load_, inner);
        b.Build(parent);
        stack.pop_back();
        for (AssetCommit& a : b.assets()) assets_.push_back(std::move(a));
        if (!inner.empty()) {
            Error(&t, "",
                  "template " + Quoted(name) + " has errors: " + inner[0].ToString() +
                      (inner.size() > 1 ? " (and " + std::to_string(inner.size() - 1) + " more)"
                                        : ""));
        }
        if (b.templateRoot_ == nullptr) return nullptr;
        GameObject& o = *b.templateRoot_;
        if (parent == buildParent_) roots_.push_back(&o);
        for (const Node& v : doc_.children(e)) {
            const ObjectKey k = kTemplateCopyKeys.Find(doc_.Key(v));
            if (k == ObjectKey::Template) continue;
            if (k == ObjectKey::Name) {
                if (v.isString())
                    o.SetName(std::string(doc_.String(v)));
                else
                    Error(&v, "", "name: expected a string, found " + JsonDoc::TypeName(v));
            } else if (k == ObjectKey::Overrides) {
                if (!v.isArray()) {
                    Error(
                        &v, "",
                        Context(e) + "overrides: expected an array, found " + JsonDoc::TypeName(v));
                    continue;
                }
                for (const Node& ov : doc_.children(v)) ApplyOverride(o, e, name, ov);
            } else if (!ReadObjectKey(o, e, v, k)) {
                Error(&v, "", Context(e) + UnknownKey(kTemplateCopyKeys, doc_.Key(v)));
            }
        }
        return &o;
    }

    // The object in the template copy an override's "path" names (the copy's
    // root without one); null, and told, when there is none.
    GameObject* OverrideTarget(GameObject& root, const Node& e, const std::string& templateName,
                               const Node& ov) {
        const Node* path = doc_.Member(ov, "path");
        if (!path) return &root;
        if (!path->isString()) {
            Error(path, "",
                  Context(e) + "path: expected a string, found " + JsonDoc::TypeName(*path));
            return nullptr;
        }
        GameObject* target = &root;
        if (!doc_.String(*path).empty())
            for (std::string_view step : SplitPath(doc_.String(*path)))
                if (target) target = ChildNamed(*target, step);
        if (!target)
            Error(path, "",
                  Context(e) + "no object " + Quoted(doc_.String(*path)) + " in template " +
                      Quoted(templateName));
        return target;
    }

    void ApplyOverride(GameObject& root, const Node& e, const std::string& templateName,
                       const Node& ov) {
        if (!ov.isObject()) {
            Error(&ov, "",
                  Context(e) + "an override is a JSON object, found " + JsonDoc::TypeName(ov));
            return;
        }
        GameObject* target = OverrideTarget(root, e, templateName, ov);
        if (!target) return;
        const ClassInfo* type = nullptr;
        const Node* component = nullptr;
        size_t index = 0;
        const Node* fields = nullptr;
        for (const Node& v : doc_.children(ov)) {
            switch (kOverrideKeys.Find(doc_.Key(v))) {
                case OverrideKey::Path:
                    break;  // found above
                case OverrideKey::Active:
                    if (v.kind == JsonKind::Bool)
                        target->SetActive(v.boolean);
                    else
                        Error(&v, "",
                              Context(e) + "active: expected true or false, found " +
                                  JsonDoc::TypeName(v));
                    break;
                case OverrideKey::Component:
                    component = &v;
                    type = v.isString() ? FindClass(doc_.String(v)) : nullptr;
                    if (!type)
                        Error(&v, "",
                              Context(e) + "unknown component type " + doc_.Source(v) +
                                  (v.isString() ? SuggestClass(doc_.String(v)) : ""));
                    break;
                case OverrideKey::Index:
                    if (v.kind == JsonKind::Unsigned)
                        index = size_t(v.unsignedInteger);
                    else
                        Error(
                            &v, "",
                            Context(e) + "index: expected a count from 0, found " + doc_.Source(v));
                    break;
                case OverrideKey::Fields:
                    fields = FieldsNode(e, v);
                    break;
                default:
                    Error(&v, "", Context(e) + UnknownKey(kOverrideKeys, doc_.Key(v)));
            }
        }
        if (!fields) return;
        if (!component) {
            Error(fields, "", Context(e) + "an override with fields names its \"component\"");
            return;
        }
        if (!type) return;
        try {
            AddPending(FirstOf(*target, *type, *type, index), *fields, e);
        } catch (const FieldError& err) {
            Error(component, "", Context(e) + err.what());
        }
    }

    enum class FieldsRead { Done, WaitsForLaterObjects };

    // An entry's fields while the file is still being read. One that names
    // an object not made yet tells none of its errors: the end reads it again.
    FieldsRead LoadEntryEarly(const PendingFields& p) {
        const size_t errorsBefore = errors_.size();
        const bool truncatedBefore = truncated_;
        early_ = true;
        missed_ = false;
        LoadEntry(p);
        early_ = false;
        if (!missed_) return FieldsRead::Done;
        errors_.resize(errorsBefore);
        truncated_ = truncatedBefore;
        return FieldsRead::WaitsForLaterObjects;
    }

    void LoadFields(const std::vector<PendingFields>& entries) {
        for (const PendingFields& p : entries) LoadEntry(p);
    }

    void LoadEntry(const PendingFields& p) {
        const ClassInfo& type = p.component->classInfo();
        const Node& entry = doc_.at(p.entry);
        const std::vector<FieldInfo>& fields = type.fields;
        size_t hint = 0;
        for (const Node& v : doc_.children(doc_.at(p.fields))) {
            const FieldInfo* field = FindFieldFrom(fields, doc_.Key(v), hint);
            if (!field) {
                Error(&v, "",
                      Context(entry) + "unknown field " + Quoted(doc_.Key(v)) + " of " + type.name +
                          FieldListText(type.fields));
                continue;
            }
            // Each field has its own try, so one bad value does not hide the next. FieldError gets
            // its own handler because its pointer leads to the wrong part below the field.
            try {
                field->loadValue(p.component, JsonValue(doc_, v), *this);
            } catch (const FieldError& err) {
                Error(&v, err.pointer,
                      Context(entry) + type.name + "." + field->name + ": " + err.what());
            } catch (const std::exception& err) {
                Error(&v, "", Context(entry) + type.name + "." + field->name + ": " + err.what());
            }
        }
    }

    void ReadAssets(const Node& assets) {
        if (!assets.isObject()) {
            Error(&assets, "", "assets: expected an object, found " + JsonDoc::TypeName(assets));
            return;
        }
        for (const Node& section : doc_.children(assets)) {
            const std::string key(doc_.Key(section));
            const AssetReader* reader = FindAssetSection(key);
            if (!reader) {
                std::string known;
                for (const std::string& k : AssetSectionKeys())
                    known += (known.empty() ? "" : ", ") + k;
                Error(&section, "",
                      "unknown asset section " + Quoted(key) + "; the sections are: " + known);
                continue;
            }
            try {
                // The reader returns a commit, which RunBuild calls with the World later, if the
                // whole load has no errors. Passing *this lets a section refer to objects of this
                // file, which exist by now.
                assets_.push_back((*reader)(doc_.ToJson(section), *this));
            } catch (const FieldError& err) {
                Error(&section, err.pointer, "assets." + key + ": " + err.what());
            } catch (const std::exception& err) {
                Error(&section, "", "assets." + key + ": " + err.what());
            }
        }
    }

    World& world_;
    Templates& templates_;
    const std::string& file_;
    const JsonDoc& doc_;
    FileKind kind_;
    LoadState& load_;
    std::vector<SceneError>& errors_;

    GameObject* buildParent_ = nullptr;
    const ClassInfo* recentClasses_[2] = {nullptr, nullptr};
    bool truncated_ = false;
    std::vector<GameObject*> roots_;  // this file's top objects
    GameObject* templateRoot_ = nullptr;
    std::vector<IdEntry> denseIds_;
    std::unordered_map<int64_t, IdEntry> sparseIds_;
    std::unordered_map<std::string_view, GameObject*> rootNames_;  // first of each name
    size_t rootNamesSeen_ = 0;
    std::vector<PendingFields> pending_;
    bool early_ = false;   // fields read while the file is still being read
    bool missed_ = false;  // an early read met an object not made yet
    std::vector<AssetCommit> assets_;
};

// A scene file built while it is parsed: each top object is made as soon
// as its text is read, with the fields that name only objects made so far;
// the others wait for the end of the file.
class StreamedScene {
public:
    StreamedScene(Builder& builder, GameObject* parent) : b_(builder) { b_.SetParent(parent); }

    // False when nothing needs the object's nodes any more.
    bool TopObject(uint32_t index) {
        const size_t waitingBefore = waiting_.size();
        b_.CreateTopObject(index);
        b_.LoadFieldsSoFar(waiting_);
        return waiting_.size() != waitingBefore;
    }
    void Finish() { b_.FinishStream(waiting_); }

private:
    Builder& b_;
    std::vector<Builder::PendingFields> waiting_;  // naming objects made later in the file
};

}  // namespace

// Leaves pointer empty, since a syntax error has an offset but no value to point to. A caller that
// knows the value can fill it in.
SceneError FileError(const std::string& file, std::string_view text, size_t offset,
                     std::string what) {
    SceneError e;
    e.file = file;
    e.line = LineOfOffset(text, offset);
    e.what = std::move(what);
    return e;
}

namespace {

// One load inside one World build; `run` makes the objects with the
// builder. Everything made is taken back when anything is wrong.
template <class Run>
SceneLoad RunBuild(World& world, const Source& source, FileKind kind, const LoadOptions& options,
                   std::string_view templateName, const std::function<void(GameObject&)>& place,
                   Run&& run) {
    SceneLoad out;
    LoadState load;
    if (!templateName.empty()) load.stack.emplace_back(templateName);
    load.loadParent = options.parent;
    std::vector<GameObject*>& created = load.created;
    bool truncated = false;
    world.BeginBuild();
    {
        Builder b(world, source, kind, load, out.errors);
        try {
            run(b);
        } catch (const std::exception& e) {
            // A component's own code threw while being made; still no half scene.
            out.errors.push_back(FileError(source.file, source.doc.text(), 0,
                                           std::string("the load stopped: ") + e.what()));
        }
        truncated = b.truncated();
        if (out.errors.empty() && options.inspect) options.inspect(created);
        if (out.errors.empty() && options.keep) {
            if (place && !created.empty()) place(*created.front());
            for (AssetCommit& commit : b.assets()) commit(world);
            out.roots.assign(created.begin(), created.end());
        } else {
            world.DiscardBuilt(created);
        }
    }
    world.EndBuild();
    // Objects are made before their fields are read; the reader wants file order.
    std::stable_sort(out.errors.begin(), out.errors.end(),
                     [](const SceneError& a, const SceneError& b) { return a.line < b.line; });
    if (truncated)
        out.errors.push_back(
            {source.file, out.errors.back().line, "", "too many errors; stopping here"});
    if (options.log)
        for (const SceneError& e : out.errors) Log::Error(e.ToString());
    return out;
}

}  // namespace

SceneLoad BuildFile(World& world, const Source& source, FileKind kind, const LoadOptions& options,
                    std::string_view templateName, const std::function<void(GameObject&)>& place) {
    return RunBuild(world, source, kind, options, templateName, place,
                    [&](Builder& b) { b.Build(options.parent); });
}

SceneLoad BuildSceneText(World& world, const std::string& file, std::string_view text,
                         const LoadOptions& options) {
    // About 128 KB of nodes: with their text, well inside a core's cache.
    constexpr uint32_t kStreamBatchNodes = 4096;
    JsonDoc doc;
    return RunBuild(world, {file, doc}, FileKind::Scene, options, {}, {}, [&](Builder& b) {
        StreamedScene stream(b, options.parent);
        const JsonElementHook hook{"objects",
                                   [&](uint32_t entry) { return stream.TopObject(entry); },
                                   // Parse a run of objects, then build them: the
                                   // two alternating per object kept neither warm.
                                   kStreamBatchNodes};
        size_t errorOffset = 0;
        std::string error;
        if (doc.Parse(text, errorOffset, error, &hook)) {
            stream.Finish();
            return;
        }
        // A text that does not parse reports only that; what it made goes.
        b.ReplaceErrors(FileError(file, text, errorOffset, error));
    });
}

}  // namespace scene_detail

// Gives text such as city.json:12: object has no "name" (at /objects/3). A line of 0 stands for no
// line and is left out, as for a file that could not be read.
std::string SceneError::ToString() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += ": " + what;
    if (!pointer.empty()) out += " (at " + pointer + ")";
    return out;
}

bool IsPlainName(std::string_view name) {
    // Refusing a leading dot rules out "." and "..", and the letters allowed below include no
    // slash, so a name stays a single path element. The ranges are spelled out because isalnum
    // would depend on the locale.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

SceneLoad LoadSceneText(World& world, std::string_view text, std::string fileName,
                        const LoadOptions& options) {
    // fileName just labels the errors; nothing is opened under that name.
    return scene_detail::BuildSceneText(world, fileName, text, options);
}

SceneLoad LoadSceneFile(World& world, const std::filesystem::path& file,
                        const LoadOptions& options) {
    std::string text, why;
    // Returns before a build begins, so the World is not touched. RunBuild never runs in this
    // case, so the logging it would do is done here.
    if (!ReadTextFile(file, text, why)) {
        SceneLoad out;
        out.errors.push_back({file.string(), 0, "", why});
        if (options.log) Log::Error(out.errors.back().ToString());
        return out;
    }
    return LoadSceneText(world, text, file.string(), options);
}

}  // namespace siren

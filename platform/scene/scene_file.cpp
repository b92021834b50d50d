#include "platform/scene/scene_file.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/scene/assets.h"
#include "platform/scene/builder.h"
#include "platform/scene/json_text.h"

namespace siren {
namespace scene_detail {
namespace {

// Enough to fix a file in one go without flooding the screen.
constexpr size_t kMaxErrors = 100;

const Json* Member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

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

// "; did you mean X?" for a near miss among the registered classes.
std::string SuggestClass(std::string_view name) {
    const ClassInfo* best = nullptr;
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

std::string FieldList(const ClassInfo& type) {
    std::string out;
    for (const FieldInfo& f : type.fields) out += (out.empty() ? "" : ", ") + f.name;
    return out.empty() ? " (it has no fields)" : "; its fields are: " + out;
}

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

GameObject* ChildNamed(const GameObject& parent, std::string_view name) {
    for (GameObject* child : parent.children())
        if (child->name() == name) return child;
    return nullptr;
}

// Builds one file. Errors are recorded, never thrown; nothing is taken back
// here (BuildFile does that for the whole load).
class Builder final : public SceneFieldReader {
public:
    Builder(World& world, const Source& source, FileKind kind, std::vector<std::string>& stack,
            std::vector<SceneError>& errors, GameObject* loadParent,
            std::vector<GameObject*>& created)
        : world_(world),
          templates_(world.Service<Templates>()),
          src_(source),
          kind_(kind),
          stack_(stack),
          errors_(errors),
          loadParent_(loadParent),
          created_(created) {}

    // Creates the objects, then fills the fields, then reads the assets.
    void Build(GameObject* parent) {
        buildParent_ = parent;
        const Json& root = src_.root;
        if (!root.is_object()) {
            Error(&root, "",
                  std::string("a ") + KindName() + " file is a JSON object, found " +
                      JsonTypeName(root));
            return;
        }
        const char* top = kind_ == FileKind::Scene ? "objects" : "root";
        for (auto it = root.begin(); it != root.end(); ++it) {
            const std::string& key = it.key();
            const Json& value = it.value();
            if (key == top || key == "assets") continue;
            Error(&value, "",
                  "unknown key " + Quoted(key) + " of a " + KindName() + " file; it has " +
                      Quoted(top) + " and \"assets\"");
        }
        if (kind_ == FileKind::Scene) {
            if (const Json* objects = Member(root, "objects")) {
                if (!objects->is_array())
                    Error(objects, "",
                          "objects: expected an array of objects, found " + JsonTypeName(*objects));
                else
                    for (const Json& entry : *objects) CreateTree(entry, parent);
            }
        } else {
            const Json* object = Member(root, "root");
            if (!object)
                Error(&root, "", "a template file has one \"root\" object; this one has none");
            else
                templateRoot_ = CreateTree(*object, parent);
        }
        LoadPendingFields();
        if (const Json* assets = Member(root, "assets")) ReadAssets(*assets);
    }

    [[nodiscard]] const std::vector<GameObject*>& roots() const { return roots_; }
    [[nodiscard]] bool truncated() const { return truncated_; }
    std::vector<AssetCommit>& assets() { return assets_; }

    // ---- FieldReader

    ObjectRef ReadObject(const Json& v) override {
        if (v.is_null()) return {};
        if (v.is_number_integer()) return ById(v);
        if (v.is_string()) return ByPath(v.get<std::string>());
        if (v.is_object()) {
            GameObject* o = nullptr;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it.key() == "id")
                    o = Nested("/id", [&] { return ById(it.value()); });
                else if (it.key() == "path")
                    o = Nested("/path", [&] { return ByPath(PathText(it.value())); });
                else
                    throw FieldError("unknown key " + Quoted(it.key()) +
                                         " of an object reference; it has \"id\" or \"path\"",
                                     PointerStep(it.key()));
            }
            if (!o) throw FieldError("an object reference needs \"id\" or \"path\"");
            return o;
        }
        throw FieldError("expected an object reference (an id, a path or null), found " +
                         JsonTypeName(v));
    }

    Component* ReadComponent(const Json& v, const ClassInfo& type) override {
        if (v.is_null()) return nullptr;
        if (!v.is_object()) return FirstOf(*ReadObject(v), type, type, 0);
        GameObject* o = nullptr;
        const ClassInfo* named = nullptr;
        size_t index = 0;
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& key = it.key();
            const Json& value = it.value();
            if (key == "id") {
                o = Nested("/id", [&] { return ById(value); });
            } else if (key == "path") {
                o = Nested("/path", [&] { return ByPath(PathText(value)); });
            } else if (key == "component") {
                if (!value.is_string())
                    throw FieldError(
                        "component: expected a component type name, found " + JsonTypeName(value),
                        "/component");
                named = ClassRegistry::Find(value.get<std::string>());
                if (!named)
                    throw FieldError("unknown component type " + value.dump() +
                                         SuggestClass(value.get<std::string>()),
                                     "/component");
            } else if (key == "index") {
                if (!value.is_number_unsigned())
                    throw FieldError("index: expected a count from 0, found " + value.dump(),
                                     "/index");
                index = value.get<size_t>();
            } else {
                throw FieldError(
                    "unknown key " + Quoted(key) +
                        " of a component reference; it has \"id\" or \"path\", \"component\" "
                        "and \"index\"",
                    PointerStep(key));
            }
        }
        if (!o) throw FieldError("a component reference needs \"id\" or \"path\"");
        Component* c = FirstOf(*o, named ? *named : type, type, index);
        return c;
    }

    void CheckTemplate(const std::string& name) override {
        if (!IsPlainName(name))
            throw FieldError("template names are plain file names; " + Quoted(name) + " is not");
        if (!templates_.Exists(name))
            throw FieldError("no template " + Quoted(name) + " (looked for " +
                             templates_.FileOf(name).string() + ")");
    }

private:
    struct IdEntry {
        GameObject* object;
        const Json* node;
    };
    struct PendingFields {
        Component* component;
        const Json* fields;
        const Json* entry;  // the object's entry, for messages
    };

    const char* KindName() const { return kind_ == FileKind::Scene ? "scene" : "template"; }

    void Error(const Json* node, const std::string& below, std::string what) {
        if (errors_.size() >= kMaxErrors) {
            truncated_ = true;
            return;
        }
        SceneError e;
        e.file = src_.file;
        e.pointer = PointerTo(src_.root, node) + below;
        e.what = std::move(what);
        e.line = LineOfOffset(src_.text, OffsetOfPointer(src_.text, e.pointer));
        errors_.push_back(std::move(e));
    }

    // Runs a lookup for a member of a reference, so its errors point below it.
    template <class F>
    GameObject* Nested(const char* step, F&& f) {
        try {
            return f().get();
        } catch (const FieldError& e) {
            throw FieldError(e.what(), step + e.pointer);
        }
    }

    static std::string PathText(const Json& v) {
        if (!v.is_string()) throw FieldError("expected a path string, found " + JsonTypeName(v));
        return v.get<std::string>();
    }

    ObjectRef ById(const Json& v) {
        if (!v.is_number_integer())
            throw FieldError("expected an integer id, found " + JsonTypeName(v));
        auto it = ids_.find(v.get<int64_t>());
        if (it == ids_.end())
            throw FieldError("no object with id " + v.dump() + " in this " + KindName());
        return it->second.object;
    }

    ObjectRef ByPath(std::string_view path) {
        const std::vector<std::string_view> steps = SplitPath(path);
        GameObject* o = nullptr;
        if (rootNames_.empty())
            for (GameObject* r : roots_) rootNames_.emplace(r->name(), r);
        if (auto it = rootNames_.find(steps[0]); it != rootNames_.end()) o = it->second;
        for (size_t i = 1; o && i < steps.size(); ++i) o = ChildNamed(*o, steps[i]);
        if (!o) throw FieldError("no object at path " + Quoted(path) + " in this " + KindName());
        return o;
    }

    // The index-th component of `lookFor` on o; it must also be a `required`.
    static Component* FirstOf(GameObject& o, const ClassInfo& lookFor, const ClassInfo& required,
                              size_t index) {
        size_t seen = 0;
        for (Component* c : o.components()) {
            if (!lookFor.isInstance(c)) continue;
            if (seen++ < index) continue;
            if (!required.isInstance(c))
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

    std::string Context(const Json& entry) const {
        std::string out = "object";
        if (const Json* name = Member(entry, "name"); name && name->is_string())
            out += " " + Quoted(name->get<std::string>());
        else if (const Json* t = Member(entry, "template"); t && t->is_string())
            out += " from template " + Quoted(t->get<std::string>());
        if (const Json* id = Member(entry, "id"); id && id->is_number_integer())
            out += " (id " + id->dump() + ")";
        return out + ": ";
    }

    void Created(GameObject& o, GameObject* parent) {
        // Objects whose parent the load did not make are what it takes back
        // on error; those whose parent this file did not make are its roots.
        if (parent == loadParent_) created_.push_back(&o);
        if (parent == buildParent_) roots_.push_back(&o);
    }

    void RegisterId(const Json& e, const Json& v, GameObject& o) {
        if (!v.is_number_integer()) {
            Error(&v, "", Context(e) + "id: expected an integer, found " + JsonTypeName(v));
            return;
        }
        auto [it, fresh] = ids_.emplace(v.get<int64_t>(), IdEntry{&o, &v});
        if (!fresh) {
            const int first = LineOfOffset(
                src_.text, OffsetOfPointer(src_.text, PointerTo(src_.root, it->second.node)));
            Error(&v, "",
                  Context(e) + "duplicate id " + v.dump() + ": object " + Quoted(it->second.object->name()) +
                      " on line " + std::to_string(first) + " has it already");
        }
    }

    GameObject* CreateTree(const Json& e, GameObject* parent) {
        if (!e.is_object()) {
            Error(&e, "", "an object is a JSON object, found " + JsonTypeName(e));
            return nullptr;
        }
        if (Member(e, "template")) return CreateFromTemplate(e, parent);
        std::string name = "GameObject";
        if (const Json* n = Member(e, "name"); !n)
            Error(&e, "", "object has no \"name\"");
        else if (!n->is_string())
            Error(n, "", "name: expected a string, found " + JsonTypeName(*n));
        else
            name = n->get<std::string>();
        GameObject& o = world_.CreateObject(std::move(name), parent);
        Created(o, parent);
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& key = it.key();
            if (key == "name") continue;
            if (!ReadObjectKey(o, e, key, it.value()))
                Error(&it.value(), "",
                      Context(e) + "unknown key " + Quoted(key) +
                          " of an object; it has id, name, tag, active, transform, components, "
                          "children (or template, with overrides)");
        }
        return &o;
    }

    // The keys a plain object and a template copy share; false when unknown.
    bool ReadObjectKey(GameObject& o, const Json& e, const std::string& key, const Json& v) {
        if (key == "id") {
            RegisterId(e, v, o);
        } else if (key == "tag") {
            if (v.is_string())
                o.SetTag(v.get<std::string>());
            else
                Error(&v, "", Context(e) + "tag: expected a string, found " + JsonTypeName(v));
        } else if (key == "active") {
            if (v.is_boolean())
                o.SetActive(v.get<bool>());
            else
                Error(&v, "",
                      Context(e) + "active: expected true or false, found " + JsonTypeName(v));
        } else if (key == "transform") {
            ReadTransform(o, e, v);
        } else if (key == "components") {
            if (!v.is_array()) {
                Error(&v, "",
                      Context(e) + "components: expected an array, found " + JsonTypeName(v));
                return true;
            }
            for (const Json& c : v) AddComponentEntry(o, e, c);
        } else if (key == "children") {
            if (!v.is_array()) {
                Error(&v, "", Context(e) + "children: expected an array, found " + JsonTypeName(v));
                return true;
            }
            for (const Json& child : v) CreateTree(child, &o);
        } else {
            return false;
        }
        return true;
    }

    void ReadTransform(GameObject& o, const Json& e, const Json& t) {
        if (!t.is_object()) {
            Error(&t, "", Context(e) + "transform: expected an object, found " + JsonTypeName(t));
            return;
        }
        Transform& tr = o.transform();
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string& key = it.key();
            try {
                if (key == "position") {
                    Vec3 p;
                    FieldCodec<Vec3>::Load(p, it.value(), *this);
                    tr.SetLocalPosition(p);
                } else if (key == "rotation") {
                    Quat q;
                    FieldCodec<Quat>::Load(q, it.value(), *this);
                    tr.SetLocalRotation(q);
                } else if (key == "scale") {
                    Vec3 s;
                    FieldCodec<Vec3>::Load(s, it.value(), *this);
                    tr.SetLocalScale(s);
                } else {
                    Error(&it.value(), "",
                          Context(e) + "unknown key " + Quoted(key) +
                              " of a transform; it has position, rotation (Euler degrees) and "
                              "scale");
                }
            } catch (const FieldError& err) {
                Error(&it.value(), err.pointer,
                      Context(e) + "transform." + key + ": " + err.what());
            }
        }
    }

    void AddComponentEntry(GameObject& o, const Json& e, const Json& c) {
        if (!c.is_object()) {
            Error(&c, "", Context(e) + "a component is a JSON object, found " + JsonTypeName(c));
            return;
        }
        const ClassInfo* type = nullptr;
        const Json* fields = nullptr;
        bool enabled = true;
        bool typed = false;
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "type") {
                typed = true;
                if (!v.is_string()) {
                    Error(&v, "",
                          Context(e) + "type: expected a component type name, found " +
                              JsonTypeName(v));
                    continue;
                }
                type = ClassRegistry::Find(v.get<std::string>());
                if (!type)
                    Error(&v, "",
                          Context(e) + "unknown component type " + v.dump() +
                              SuggestClass(v.get<std::string>()));
            } else if (key == "enabled") {
                if (v.is_boolean())
                    enabled = v.get<bool>();
                else
                    Error(&v, "",
                          Context(e) + "enabled: expected true or false, found " + JsonTypeName(v));
            } else if (key == "fields") {
                if (v.is_object())
                    fields = &v;
                else
                    Error(&v, "",
                          Context(e) + "fields: expected an object, found " + JsonTypeName(v));
            } else {
                Error(&v, "",
                      Context(e) + "unknown key " + Quoted(key) +
                          " of a component; it has type, enabled and fields");
            }
        }
        if (!typed) Error(&c, "", Context(e) + "component has no \"type\"");
        if (!type) return;
        Component& comp = o.AddComponent(*type);
        if (!enabled) comp.SetEnabled(false);
        if (fields) pending_.push_back({&comp, fields, &e});
    }

    GameObject* CreateFromTemplate(const Json& e, GameObject* parent) {
        const Json& t = *Member(e, "template");
        if (!t.is_string()) {
            Error(&t, "", "template: expected a template name, found " + JsonTypeName(t));
            return nullptr;
        }
        const std::string name = t.get<std::string>();
        if (!IsPlainName(name)) {
            Error(&t, "", "template names are plain file names; " + Quoted(name) + " is not");
            return nullptr;
        }
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
            std::string chain;
            for (const std::string& s : stack_) chain += s + " -> ";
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
        stack_.push_back(name);
        Builder b(world_, Source{ts->file, ts->text, ts->root}, FileKind::Template, stack_, inner,
                  loadParent_, created_);
        b.Build(parent);
        stack_.pop_back();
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
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "template") continue;
            if (key == "name") {
                if (v.is_string())
                    o.SetName(v.get<std::string>());
                else
                    Error(&v, "", "name: expected a string, found " + JsonTypeName(v));
            } else if (key == "overrides") {
                if (!v.is_array()) {
                    Error(&v, "",
                          Context(e) + "overrides: expected an array, found " + JsonTypeName(v));
                    continue;
                }
                for (const Json& ov : v) ApplyOverride(o, e, name, ov);
            } else if (!ReadObjectKey(o, e, key, v)) {
                Error(&v, "",
                      Context(e) + "unknown key " + Quoted(key) +
                          " of a template copy; it has template, id, name, tag, active, "
                          "transform, components, children and overrides");
            }
        }
        return &o;
    }

    void ApplyOverride(GameObject& root, const Json& e, const std::string& templateName,
                       const Json& ov) {
        if (!ov.is_object()) {
            Error(&ov, "", Context(e) + "an override is a JSON object, found " + JsonTypeName(ov));
            return;
        }
        GameObject* target = &root;
        if (const Json* path = Member(ov, "path")) {
            if (!path->is_string()) {
                Error(path, "",
                      Context(e) + "path: expected a string, found " + JsonTypeName(*path));
                return;
            }
            const std::string p = path->get<std::string>();
            if (!p.empty())
                for (std::string_view step : SplitPath(p))
                    if (target) target = ChildNamed(*target, step);
            if (!target) {
                Error(
                    path, "",
                    Context(e) + "no object " + Quoted(p) + " in template " + Quoted(templateName));
                return;
            }
        }
        const ClassInfo* type = nullptr;
        size_t index = 0;
        const Json* fields = nullptr;
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "path") continue;
            if (key == "active") {
                if (v.is_boolean())
                    target->SetActive(v.get<bool>());
                else
                    Error(&v, "",
                          Context(e) + "active: expected true or false, found " + JsonTypeName(v));
            } else if (key == "component") {
                type = v.is_string() ? ClassRegistry::Find(v.get<std::string>()) : nullptr;
                if (!type)
                    Error(&v, "",
                          Context(e) + "unknown component type " + v.dump() +
                              (v.is_string() ? SuggestClass(v.get<std::string>()) : ""));
            } else if (key == "index") {
                if (v.is_number_unsigned())
                    index = v.get<size_t>();
                else
                    Error(&v, "", Context(e) + "index: expected a count from 0, found " + v.dump());
            } else if (key == "fields") {
                if (v.is_object())
                    fields = &v;
                else
                    Error(&v, "",
                          Context(e) + "fields: expected an object, found " + JsonTypeName(v));
            } else {
                Error(&v, "",
                      Context(e) + "unknown key " + Quoted(key) +
                          " of an override; it has path, active, component, index and "
                          "fields");
            }
        }
        if (!fields) return;
        if (!type) {
            if (!Member(ov, "component"))
                Error(fields, "", Context(e) + "an override with fields names its \"component\"");
            return;
        }
        try {
            pending_.push_back({FirstOf(*target, *type, *type, index), fields, &e});
        } catch (const FieldError& err) {
            Error(Member(ov, "component"), "", Context(e) + err.what());
        }
    }

    void LoadPendingFields() {
        for (const PendingFields& p : pending_) {
            const ClassInfo& type = p.component->classInfo();
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                const std::string& key = it.key();
                const Json& v = it.value();
                const FieldInfo* field = type.FindField(key);
                if (!field) {
                    Error(&v, "",
                          Context(*p.entry) + "unknown field " + Quoted(key) + " of " + type.name +
                              FieldList(type));
                    continue;
                }
                try {
                    field->load(p.component, v, *this);
                } catch (const FieldError& err) {
                    Error(&v, err.pointer,
                          Context(*p.entry) + type.name + "." + key + ": " + err.what());
                } catch (const std::exception& err) {
                    Error(&v, "", Context(*p.entry) + type.name + "." + key + ": " + err.what());
                }
            }
        }
        pending_.clear();
    }

    void ReadAssets(const Json& assets) {
        if (!assets.is_object()) {
            Error(&assets, "", "assets: expected an object, found " + JsonTypeName(assets));
            return;
        }
        for (auto it = assets.begin(); it != assets.end(); ++it) {
            const std::string& key = it.key();
            const AssetReader* reader = FindAssetSection(key);
            if (!reader) {
                std::string known;
                for (const std::string& k : AssetSectionKeys())
                    known += (known.empty() ? "" : ", ") + k;
                Error(&it.value(), "",
                      "unknown asset section " + Quoted(key) + "; the sections are: " + known);
                continue;
            }
            try {
                assets_.push_back((*reader)(it.value(), *this));
            } catch (const FieldError& err) {
                Error(&it.value(), err.pointer, "assets." + key + ": " + err.what());
            } catch (const std::exception& err) {
                Error(&it.value(), "", "assets." + key + ": " + err.what());
            }
        }
    }

    World& world_;
    Templates& templates_;
    Source src_;
    FileKind kind_;
    std::vector<std::string>& stack_;
    std::vector<SceneError>& errors_;
    GameObject* loadParent_;
    std::vector<GameObject*>& created_;

    GameObject* buildParent_ = nullptr;
    bool truncated_ = false;
    std::vector<GameObject*> roots_;  // this file's top objects
    GameObject* templateRoot_ = nullptr;
    std::unordered_map<int64_t, IdEntry> ids_;
    std::unordered_map<std::string_view, GameObject*> rootNames_;  // first of each name
    std::vector<PendingFields> pending_;
    std::vector<AssetCommit> assets_;
};

}  // namespace

SceneError FileError(const std::string& file, std::string_view text, size_t offset,
                     std::string what) {
    SceneError e;
    e.file = file;
    e.line = LineOfOffset(text, offset);
    e.what = std::move(what);
    return e;
}

SceneLoad BuildFile(World& world, const Source& source, FileKind kind, const LoadOptions& options,
                    std::string_view templateName, const std::function<void(GameObject&)>& place) {
    SceneLoad out;
    std::vector<std::string> stack;
    if (!templateName.empty()) stack.emplace_back(templateName);
    std::vector<GameObject*> created;
    bool truncated = false;
    world.BeginBuild();
    {
        Builder b(world, source, kind, stack, out.errors, options.parent, created);
        try {
            b.Build(options.parent);
        } catch (const std::exception& e) {
            // A component's own code threw while being made; still no half scene.
            out.errors.push_back(FileError(source.file, source.text, 0,
                                           std::string("the load stopped: ") + e.what()));
        }
        truncated = b.truncated();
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
        out.errors.push_back({source.file, out.errors.back().line, "",
                              "too many errors; stopping here"});
    if (options.log)
        for (const SceneError& e : out.errors) Log::Error(e.ToString());
    return out;
}

}  // namespace scene_detail

std::string SceneError::ToString() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += ": " + what;
    if (!pointer.empty()) out += " (at " + pointer + ")";
    return out;
}

bool IsPlainName(std::string_view name) {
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
    JsonParse parsed = ParseJsonText(text);
    if (!parsed.ok) {
        SceneLoad out;
        out.errors.push_back(
            scene_detail::FileError(fileName, text, parsed.errorOffset, parsed.error));
        if (options.log) Log::Error(out.errors.back().ToString());
        return out;
    }
    return scene_detail::BuildFile(world, {fileName, text, parsed.root},
                                   scene_detail::FileKind::Scene, options);
}

SceneLoad LoadSceneFile(World& world, const std::filesystem::path& file,
                        const LoadOptions& options) {
    std::string text, why;
    if (!ReadTextFile(file, text, why)) {
        SceneLoad out;
        out.errors.push_back({file.string(), 0, "", why});
        if (options.log) Log::Error(out.errors.back().ToString());
        return out;
    }
    return LoadSceneText(world, text, file.string(), options);
}

}  // namespace siren

/*
 * Turns template names, and the references kept in component fields, into copies of object trees.
 * A copy by name goes through Build, which gets the parsed text from Find and hands it to the
 * scene builder; a reference to a live object is cloned by the world instead. Find and Define
 * share one table of entries, so a file is read and parsed at its first use, and a failure is
 * remembered like a success.
 */
#include "platform/scene/templates.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/scene/builder.h"
#include "platform/scene/content.h"

namespace siren {

void FieldCodec<TemplateRef>::Load(TemplateRef& out, const Json& j, FieldReader& r) {
    if (j.is_null()) {
        out = {};
    } else if (j.is_string()) {
        std::string name = j.get<std::string>();
        // Only a scene reader can look templates up. With another kind of reader the name is taken
        // as it is, and a missing template shows when Build is called.
        if (auto* scene = dynamic_cast<SceneFieldReader*>(&r)) scene->CheckTemplate(name);
        out = {std::move(name), {}};
    } else if (j.is_object() && j.size() == 1 && j.contains("object")) {
        // ReadObject sees only the inner value, so its error pointer starts there. Putting
        // "/object" in front makes it relative to the whole field: an empty pointer becomes
        // "/object".
        try {
            out = {{}, r.ReadObject(j["object"])};
        } catch (const FieldError& e) {
            throw FieldError(e.what(), "/object" + e.pointer);
        }
    } else {
        throw FieldError("expected a template name, {\"object\": <id or path>} or null, found " +
                         j.dump());
    }
}

void FieldCodec<TemplateRef>::Save(const TemplateRef& ref, Json& out) {
    // The name wins when both parts are set, the same order as InstantiateRef. A reference whose
    // object is gone is written as null, like an empty one.
    if (!ref.name.empty())
        out = ref.name;
    else if (GameObject* o = ref.object.get())
        out = Json{{"object", o->name()}};
    else
        out = nullptr;
}

Templates::Templates(World& world) : world_(world), folder_(ContentDir() / "templates") {}

void Templates::SetFolder(std::filesystem::path folder) {
    // Dropping an entry frees its source, so pointers that Find returned for file templates must
    // not be used after this call.
    folder_ = std::move(folder);
    // Defined templates stay; those read from the old folder are forgotten.
    std::erase_if(entries_, [](const auto& e) { return !e.second.defined; });
}

std::filesystem::path Templates::FileOf(std::string_view name) const {
    // Joins the name to the folder unchecked; Exists and Find test IsPlainName before they come
    // here.
    return folder_ / (std::string(name) + ".template.json");
}

bool Templates::Define(std::string name, std::string_view text) {
    Entry entry;
    entry.defined = true;
    // The source lives on the heap because its doc reads its text in place: moving the entry into
    // the table must not move the string. For the same reason the text is copied in before it is
    // parsed.
    auto source = std::make_unique<TemplateSource>();
    source->name = name;
    source->file = "template " + name;
    source->text = text;
    size_t errorOffset = 0;
    std::string error;
    if (!source->doc.Parse(source->text, errorOffset, error)) {
        Log::Error(
            scene_detail::FileError(source->file, source->text, errorOffset, error).ToString());
        // The table has not been touched yet, so an earlier template of this name stays in use.
        return false;
    }
    entry.source = std::move(source);
    entries_[std::move(name)] = std::move(entry);
    return true;
}

bool Templates::Exists(std::string_view name) const {
    if (!IsPlainName(name)) return false;
    if (entries_.count(std::string(name))) return true;
    std::error_code ec;
    // With the error code form, a path that cannot be examined counts as absent instead of
    // throwing.
    return std::filesystem::is_regular_file(FileOf(name), ec);
}

const TemplateSource* Templates::Find(std::string_view name, std::string& error) {
    if (!IsPlainName(name)) {
        error = "template names are plain file names; \"" + std::string(name) + "\" is not";
        return nullptr;
    }
    auto it = entries_.find(std::string(name));
    if (it == entries_.end()) {
        // Read once per world; a broken file stays broken until the next world.
        Entry entry;
        auto source = std::make_unique<TemplateSource>();
        source->name = name;
        source->file = FileOf(name).string();
        std::string why;
        if (!ReadTextFile(FileOf(name), source->text, why)) {
            entry.error = "no template file " + source->file + " (" + why + ")";
        } else {
            size_t errorOffset = 0;
            // Hides the parameter of the same name; the caller's string is set from the entry at
            // the end, for new and old entries alike.
            std::string error;
            if (source->doc.Parse(source->text, errorOffset, error))
                entry.source = std::move(source);
            else
                entry.error =
                    scene_detail::FileError(source->file, source->text, errorOffset, error)
                        .ToString();
        }
        it = entries_.emplace(std::string(name), std::move(entry)).first;
    }
    // An entry has either a source or an error text, so success also clears whatever the caller's
    // string held.
    error = it->second.error;
    return it->second.source.get();
}

SceneLoad Templates::Build(std::string_view name, const Vec3* position, const Quat* rotation,
                           const LoadOptions& options) {
    std::string why;
    const TemplateSource* source = Find(name, why);
    if (!source) {
        SceneLoad out;
        out.errors.push_back({std::string(name), 0, "",
                              "template \"" + std::string(name) + "\" cannot be copied: " + why});
        if (options.log) Log::Error(out.errors.back().ToString());
        return out;
    }
    // A null position or rotation leaves the template's own value, and each can be given without
    // the other.
    auto place = [&](GameObject& root) {
        if (position) root.transform().SetPosition(*position);
        if (rotation) root.transform().SetRotation(*rotation);
    };
    return scene_detail::BuildFile(world_, {source->file, source->doc},
                                   scene_detail::FileKind::Template, options, name, place);
}

GameObject* Templates::Instantiate(std::string_view name, GameObject* parent) {
    SceneLoad load = Build(name, nullptr, nullptr, {parent, true, true});
    // Errors were already logged by Build, so the caller only sees nullptr. A template that loads
    // is represented by its first root.
    return load.roots.empty() ? nullptr : load.roots.front().get();
}

GameObject* Templates::Instantiate(std::string_view name, Vec3 position, Quat rotation,
                                   GameObject* parent) {
    SceneLoad load = Build(name, &position, &rotation, {parent, true, true});
    return load.roots.empty() ? nullptr : load.roots.front().get();
}

GameObject* Instantiate(World& world, std::string_view templateName, Vec3 position, Quat rotation,
                        GameObject* parent) {
    return world.Service<Templates>().Instantiate(templateName, position, rotation, parent);
}

namespace {

GameObject* InstantiateRef(World& world, const TemplateRef& ref, const Vec3* position,
                           const Quat* rotation, GameObject* parent) {
    if (!ref.name.empty()) {
        SceneLoad load =
            world.Service<Templates>().Build(ref.name, position, rotation, {parent, true, true});
        return load.roots.empty() ? nullptr : load.roots.front().get();
    }
    if (GameObject* original = ref.object.get()) {
        // Whichever of position and rotation the caller left out is taken from the original as it
        // stands now, not as it was when the reference was loaded.
        const Transform& t = original->transform();
        return &world.Instantiate(*original, position ? *position : t.position(),
                                  rotation ? *rotation : t.rotation(), parent);
    }
    // An id that is set but leads to no object means the object existed once; a zero id means the
    // reference was never filled in.
    Log::Error(ref.object.id() ? "Instantiate: the template object was destroyed."
                               : "Instantiate: the template reference is empty; set it in the "
                                 "scene.");
    return nullptr;
}

}  // namespace

GameObject* Instantiate(World& world, const TemplateRef& ref, Vec3 position, Quat rotation,
                        GameObject* parent) {
    return InstantiateRef(world, ref, &position, &rotation, parent);
}

GameObject* Instantiate(World& world, const TemplateRef& ref, GameObject* parent) {
    return InstantiateRef(world, ref, nullptr, nullptr, parent);
}

}  // namespace siren

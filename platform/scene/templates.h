// Templates: object trees kept in content/templates/<Name>.template.json,
// copied into the world by name (a smoke effect, the cross-promotion
// overlay, a police car placed in a scene). A component field that names a
// template is a TemplateRef.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/json_doc.h"
#include "platform/core/world.h"
#include "platform/scene/scene_file.h"

namespace siren {

// A template to copy: a template file by name, or an object of the scene
// (usually an inactive one) copied as it stands.
struct TemplateRef {
    std::string name;
    ObjectRef object;
    [[nodiscard]] bool empty() const { return name.empty() && !object; }
};

// The reader a scene file's fields are filled through; it can also tell
// whether a template exists, so a misspelt template name is caught at load.
class SceneFieldReader : public FieldReader {
public:
    // Throws FieldError when no template of that name can be found.
    virtual void CheckTemplate(const std::string& name) = 0;
};

// In a file: "Smoke" (the template file), {"object": 12} (an object of the
// same file, by id or path), or null.
template <>
struct FieldCodec<TemplateRef> {
    static constexpr const char* kType = "template reference";
    static void Load(TemplateRef& out, const Json& j, FieldReader& r);
    static void Save(const TemplateRef& ref, Json& out);
    static void Remap(TemplateRef& ref, RefRemapper& m) { ref.object = m.Map(ref.object); }
};

// A template file's text, parsed once per world.
struct TemplateSource {
    std::string name;
    std::string file;  // as messages name it
    std::string text;
    JsonDoc doc;  // reads `text` in place
};

// The world's templates: read on first use from the folder (by default the
// content folder's templates/), or defined from text by code and tests.
class Templates : public WorldService {
public:
    explicit Templates(World& world);

    void SetFolder(std::filesystem::path folder);
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
    [[nodiscard]] std::filesystem::path FileOf(std::string_view name) const;

    // Adds or replaces a template from text; false (and the error logged)
    // when the text is not JSON.
    bool Define(std::string name, std::string_view text);
    // Defined or present as a file; reads nothing.
    [[nodiscard]] bool Exists(std::string_view name) const;
    // The parsed template, or nullptr with the reason in `error`.
    const TemplateSource* Find(std::string_view name, std::string& error);

    // A copy of the template. Position and rotation are world values and
    // replace the template's own; with a parent the copy goes under it.
    // Awake and OnEnable run before it returns (outside a build). nullptr,
    // and the errors logged, when the template is missing or wrong.
    GameObject* Instantiate(std::string_view name, GameObject* parent = nullptr);
    GameObject* Instantiate(std::string_view name, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    // The same with the errors handed back instead of logged.
    SceneLoad Build(std::string_view name, const Vec3* position, const Quat* rotation,
                    const LoadOptions& options);

private:
    struct Entry {
        std::unique_ptr<TemplateSource> source;
        std::string error;
        bool defined = false;
    };
    World& world_;
    std::filesystem::path folder_;
    std::unordered_map<std::string, Entry> entries_;
};

GameObject* Instantiate(World& world, std::string_view templateName, Vec3 position, Quat rotation,
                        GameObject* parent = nullptr);
GameObject* Instantiate(World& world, const TemplateRef& ref, Vec3 position, Quat rotation,
                        GameObject* parent = nullptr);
// At the template's own place (or the object's, for an object template).
GameObject* Instantiate(World& world, const TemplateRef& ref, GameObject* parent = nullptr);

}  // namespace siren

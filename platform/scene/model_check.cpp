/*
 * Finds the model names in one JSON file and tries to load each model, so a bad reference is
 * reported at the place that wrote it. The walk goes by the shape of an object, not by its
 * component type or depth. Verdicts are kept in the caller's map, which is shared between calls.
 */
#include "platform/scene/model_check.h"

#include <nlohmann/json.hpp>

#include "platform/core/json_doc.h"
#include "platform/core/text_file.h"
#include "platform/render/model.h"
#include "platform/scene/builder.h"

namespace siren {
namespace {

// "" when the model loads, else why not.
std::string ModelVerdict(const std::filesystem::path& root, const std::string& name) {
    std::string why;
    const auto path = ModelPath(root, name, &why);
    if (!path) return why;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec))
        return "there is no file " + path->string() + " (run scripts/gen-models.py?)";
    // The model is loaded in full and dropped, since its contents can be wrong even when the file
    // exists. A ModelError becomes the verdict; another exception type would pass through to the
    // caller.
    try {
        (void)LoadModel(*path);
        return "";
    } catch (const ModelError& e) {
        return e.what();
    }
}

}  // namespace

std::vector<SceneError> CheckModelRefs(const std::filesystem::path& contentRoot,
                                       const std::filesystem::path& file,
                                       std::map<std::string, std::string>& checked) {
    std::string text, why;
    if (!ReadTextFile(file, text, why)) return {};  // the scene check reports it
    JsonDoc doc;
    size_t errorOffset = 0;
    if (!doc.Parse(text, errorOffset, why)) return {};
    const std::string shown = file.string();
    std::vector<SceneError> errors;
    auto report = [&](const JsonNode& at, const std::string& what) {
        // FileError fills in the file, line and message but no pointer, so that is added here.
        SceneError e = scene_detail::FileError(shown, text, at.begin, what);
        e.pointer = doc.PointerOf(at);
        errors.push_back(std::move(e));
    };
    // A lambda cannot name itself, so it receives itself as `self` to recurse.
    auto visit = [&](auto& self, const JsonNode& n) -> void {
        if (n.isObject()) {
            const JsonNode* mesh = doc.Member(n, "mesh");
            if (mesh && mesh->isString() && doc.String(*mesh) == "Model") {
                const JsonNode* model = doc.Member(n, "model");
                if (!model || !model->isString() || doc.String(*model).empty()) {
                    report(n,
                           "a \"Model\" renderer needs \"model\": the name of a file in models/");
                } else {
                    const std::string name(doc.String(*model));
                    auto it = checked.find(name);
                    // A model named in ten places is loaded once, but a bad one is still reported
                    // at all ten.
                    if (it == checked.end())
                        it = checked.emplace(name, ModelVerdict(contentRoot, name)).first;
                    if (!it->second.empty())
                        report(*model, "model \"" + name + "\" cannot be used: " + it->second);
                }
            }
        }
        if (n.isObject() || n.isArray())
            for (const JsonNode& child : doc.children(n)) self(self, child);
    };
    visit(visit, doc.root());
    return errors;
}

}  // namespace siren

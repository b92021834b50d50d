// Models: glTF 2.0 files (binary .glb, or .gltf with its buffers inside)
// under <content>/models/, read with tinygltf into plain data the renderer
// uploads and tests measure. A model keeps its node tree, its materials (base
// colour, texture, emissive) and its animations, so an export from a 3D tool
// replaces one of ours without code changes. No GL here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/picture.h"

namespace siren {

struct ModelVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct ModelMaterial {
    std::string name;
    Color baseColor{1, 1, 1, 1};
    Vec3 emissive{0, 0, 0};
    int texture = -1;  // index into Model::textures, or -1
};

// One glTF primitive: indexed triangles with one material.
struct ModelMesh {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    int material = -1;  // -1: plain white
};

struct ModelNode {
    std::string name;
    int parent = -1;
    Vec3 translation{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    std::vector<int> meshes;  // indices into Model::meshes
};

// Keyframes of one node property, linear (rotations slerped).
struct ModelChannel {
    int node = 0;
    enum class Path { Translation, Rotation, Scale } path = Path::Rotation;
    std::vector<float> times;
    std::vector<Vec4> values;  // xyz for translation and scale, xyzw for rotation
};

struct ModelAnimation {
    std::string name;
    float length = 0;
    std::vector<ModelChannel> channels;
};

struct Model {
    std::vector<ModelNode> nodes;  // parents come before their children
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<Picture> textures;
    std::vector<ModelAnimation> animations;
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};  // in model space, rest pose

    [[nodiscard]] const ModelAnimation* FindAnimation(std::string_view name) const;
    [[nodiscard]] int FindNode(std::string_view name) const;
    // Each node's model-space matrix at the rest pose, or posed by
    // `animation` at `time`, looping or held at its last key.
    [[nodiscard]] std::vector<Mat4> Pose(const ModelAnimation* animation, float time,
                                         bool loop = true) const;
    // The same into buffers kept from call to call: a renderer poses every
    // model each frame and allocates nothing once they have grown.
    struct PoseBuffers {
        std::vector<Vec3> t, s;
        std::vector<Quat> r;
        std::vector<Mat4> world;
    };
    void Pose(const ModelAnimation* animation, float time, bool loop, PoseBuffers& out) const;
};

struct ModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ModelError saying what is wrong. `textureFolder` is where external
// texture files are looked up (their names may not leave it); `shown` names
// the file in messages.
[[nodiscard]] Model DecodeModel(std::span<const uint8_t> bytes,
                                const std::filesystem::path& textureFolder,
                                const std::string& shown);
// Throws ModelError starting "path: ".
[[nodiscard]] Model LoadModel(const std::filesystem::path& path);

// The world's models by name, from <contentRoot>/models/<name>.glb.
class Models : public WorldService {
public:
    explicit Models(World& world);

    std::filesystem::path contentRoot;

    // Loaded on first use. A name that cannot load logs one error and reads
    // as nullptr from then on.
    [[nodiscard]] std::shared_ptr<const Model> Find(const std::string& name);

private:
    std::unordered_map<std::string, std::shared_ptr<const Model>> models_;
    std::unordered_set<std::string> failed_;
};

// The file of model `name` under <root>/models/, or nullopt with *error.
[[nodiscard]] std::optional<std::filesystem::path> ModelPath(const std::filesystem::path& root,
                                                             const std::string& name,
                                                             std::string* error);

}  // namespace siren

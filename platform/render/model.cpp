/*
 * Decodes glTF models, binary or text, into the engine's own Model, and poses them. DecodeModel
 * lets tinygltf parse the bytes with file access shut off, then fills the Model in a fixed order:
 * textures, materials, nodes with their meshes, animations, bounds. Each stage checks its indices
 * against what earlier ones produced, and newIndex carries the new node numbering from ReadNodes
 * to ReadAnimations. Problems travel as ModelError and get the file's name in DecodeModel;
 * Models::Find logs them once per name. Pose relies on parents standing before their children.
 */
#include "platform/render/model.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE        // pictures decode through DecodePicture
#define TINYGLTF_NO_STB_IMAGE_WRITE  // we never write models from C++
#define TINYGLTF_NO_EXTERNAL_IMAGE   // texture files are found by our own checked paths
#define TINYGLTF_USE_CPP14
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/render/images.h"

namespace siren {
namespace {

// A model file names no other file for its buffers: a .glb carries its own.
bool NoFileExists(const std::string&, void*) {
    // tinygltf asks through these callbacks before it opens a file, so a flat no keeps it from
    // finding buffers on disk.
    return false;
}
// Stands in for the reader's path expansion, so a name with "~" or a variable in it is passed on
// unchanged.
std::string SameName(const std::string& name, void*) {
    return name;
}
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string& name, void*) {
    // The text is appended to the reader's error string, which DecodeModel puts into its
    // exception, so the user learns how to mend the model.
    if (err) *err += "buffer file \"" + name + "\" is not read; pack buffers into the .glb\n";
    return false;
}
bool NoFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// The reader calls this for images whose bytes it holds itself, from a buffer view or a data URI.
// The component and bits values set here are what DecodeModel later tests to recognise a decoded
// picture. A PictureError becomes a false return, so no exception has to pass through the library.
bool DecodeEmbedded(tinygltf::Image* image, const int index, std::string* err, std::string*, int,
                    int, const unsigned char* bytes, int size, void*) {
    try {
        Picture p = DecodePicture({bytes, size_t(size)});
        image->width = p.width;
        image->height = p.height;
        image->component = 4;
        image->bits = 8;
        image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        // Moves the pixels instead of copying them; p is not used afterwards.
        image->image = std::move(p.rgba);
        return true;
    } catch (const PictureError& e) {
        if (err) *err += "image " + std::to_string(index) + ": " + e.what() + "\n";
        return false;
    }
}

// Every buffer view inside its buffer: an overstated byteLength is a broken
// file, not one to read past the end of.
void CheckBufferViews(const tinygltf::Model& m) {
    for (size_t i = 0; i < m.bufferViews.size(); ++i) {
        const tinygltf::BufferView& v = m.bufferViews[i];
        if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size())
            throw ModelError("buffer view " + std::to_string(i) + " names a missing buffer");
        const size_t size = m.buffers[size_t(v.buffer)].data.size();
        // Subtracting avoids the wrap-around that adding two huge values could cause, and the
        // first test keeps the subtraction from going below zero. With a 100-byte buffer and
        // offset 40, a length of 60 passes and 61 is refused.
        if (v.byteOffset > size || v.byteLength > size - v.byteOffset)
            throw ModelError("buffer view " + std::to_string(i) + " (bytes " +
                             std::to_string(v.byteOffset) + " + " + std::to_string(v.byteLength) +
                             ") reaches past the end of its buffer of " + std::to_string(size) +
                             " bytes");
    }
}

// What the glTF reader lets by as "none": an "indices" that names no accessor.
void CheckPrimitiveIndices(std::span<const uint8_t> bytes, bool binary) {
    // A view onto the caller's bytes, not a copy. For a .glb it is narrowed below to the JSON
    // chunk.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (binary) {
        uint32_t length = 0;
        if (bytes.size() < 20) return;  // the reader refuses it
        // A .glb has a 12-byte header, then the first chunk's length at byte 12, its type at 16
        // and its JSON from 20. The length is cut to what is there: a 100-byte file that claims
        // 500 gives 80 bytes of text.
        std::memcpy(&length, bytes.data() + 12, 4);
        text = text.substr(20, std::min<size_t>(length, bytes.size() - 20));
    }
    std::string why;
    const std::optional<Json> j = ParseJson(text, why);
    // Text that does not parse or has no mesh list is passed over quietly; this function judges
    // nothing but "indices" values.
    if (!j || !j->is_object() || !j->contains("meshes") || !(*j)["meshes"].is_array()) return;
    const Json& meshes = (*j)["meshes"];
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (!meshes[i].is_object() || !meshes[i].contains("primitives") ||
            !meshes[i]["primitives"].is_array())
            continue;
        const Json& primitives = meshes[i]["primitives"];
        // The raw JSON has to be read because a bad value such as -1 or 1.5 would otherwise look
        // like a primitive without indices, and ReadIndices would join its vertices in plain
        // order. Leaving "indices" out altogether is allowed.
        for (size_t k = 0; k < primitives.size(); ++k)
            if (primitives[k].is_object() && primitives[k].contains("indices") &&
                !(primitives[k]["indices"].is_number_integer() &&
                  primitives[k]["indices"].get<int64_t>() >= 0))
                throw ModelError("mesh " + std::to_string(i) + " primitive " + std::to_string(k) +
                                 ": \"indices\" " + primitives[k]["indices"].dump() +
                                 " names no accessor");
    }
}

// More elements than this in one accessor is not a model the game draws.
constexpr size_t kMaxElements = size_t(1) << 24;

// Checks that accessor `index`, `elementBytes` an element and `stride` apart,
// lies inside its buffer view, before anything is allocated for it.
void CheckInView(const tinygltf::Model& m, const tinygltf::Accessor& a, int index,
                 size_t elementBytes, size_t stride, const char* what) {
    // Builds the exception without throwing it, so the throw stays visible at each call.
    auto fail = [&](const std::string& why) {
        return ModelError(std::string(what) + ": accessor " + std::to_string(index) + " " + why);
    };
    // This cap comes before the early return for accessors without a view, because ReadFloats
    // allocates count elements for those as well.
    if (a.count > kMaxElements)
        throw fail("has " + std::to_string(a.count) + " elements, more than " +
                   std::to_string(kMaxElements));
    if (a.bufferView < 0) return;
    if (size_t(a.bufferView) >= m.bufferViews.size()) throw fail("names a missing buffer view");
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    // count <= 2^24 and stride, elementBytes < 2^16: no overflow.
    const size_t end = a.byteOffset + (a.count ? stride * (a.count - 1) + elementBytes : 0);
    if (a.byteOffset > v.byteLength || end > v.byteLength)
        throw fail("reads past the end of its buffer view");
}

// Reads accessor `index` as `width` floats per element (normalised integers
// become 0..1). Throws when it is missing or of another shape.
std::vector<float> ReadFloats(const tinygltf::Model& m, int index, int width, const char* what) {
    if (index < 0 || size_t(index) >= m.accessors.size())
        throw ModelError(std::string(what) + ": accessor " + std::to_string(index) +
                         " does not exist");
    // The checks run from the outside in: the accessor exists, its shape fits, its component size
    // is known, its bytes lie in the view. The output is allocated only after all of them pass.
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    const int comps = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    if (comps != width)
        throw ModelError(std::string(what) + ": accessor " + std::to_string(index) + " has " +
                         std::to_string(comps) + " components, " + std::to_string(width) +
                         " wanted");
    const int compSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (compSize <= 0)
        throw ModelError(std::string(what) + ": accessor " + std::to_string(index) +
                         " has an unknown component type");
    // A byteStride of 0 means tightly packed elements, so the stride becomes the element size, for
    // example 12 for three floats. A view index that is out of range also gives 0 here, and
    // CheckInView then refuses it.
    const size_t byteStride = a.bufferView >= 0 && size_t(a.bufferView) < m.bufferViews.size()
                                  ? m.bufferViews[size_t(a.bufferView)].byteStride
                                  : 0;
    const size_t stride = byteStride ? byteStride : size_t(compSize * width);
    CheckInView(m, a, index, size_t(compSize * width), stride, what);
    std::vector<float> out(a.count * size_t(width), 0.0f);
    if (a.bufferView < 0) return out;  // all zero, as glTF says
    const tinygltf::BufferView& v = m.bufferViews.at(size_t(a.bufferView));
    const tinygltf::Buffer& b = m.buffers.at(size_t(v.buffer));
    // The accessor's offset counts from the start of its view, and the view's from the start of
    // its buffer.
    const size_t start = v.byteOffset + a.byteOffset;
    // CheckInView compared the range with the view; this compares it with the bytes the buffer
    // really holds. A count of 0 skips the test, since count - 1 would wrap.
    if (a.count && start + stride * (a.count - 1) + size_t(compSize * width) > b.data.size())
        throw ModelError(std::string(what) + ": accessor " + std::to_string(index) +
                         " reads past the end of its buffer");
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = b.data.data() + start + i * stride;
        for (int c = 0; c < width; ++c) {
            const unsigned char* q = p + c * compSize;
            float f = 0;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // Copied with memcpy because the file does not guarantee that q is aligned for
                    // a float; the 16-bit case below does the same.
                    std::memcpy(&f, q, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    // The full byte range maps onto 0..1, so 255 gives 1.0 and 51 gives 0.2.
                    f = float(*q) / 255.0f;
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, q, 2);
                    f = float(s) / 65535.0f;
                    break;
                }
                default:
                    throw ModelError(std::string(what) + ": accessor " + std::to_string(index) +
                                     " has a component type models do not use here");
            }
            // Elements are packed without gaps whatever the stride was: with width 3, component 1
            // of element 2 lands at index 7.
            out[i * size_t(width) + size_t(c)] = f;
        }
    }
    return out;
}

// Returns one vertex number per triangle corner, each below vertexCount, so callers can index the
// vertices without testing again. A bad accessor, view or buffer number makes at() throw
// std::out_of_range, which ReadPrimitive turns into a ModelError.
std::vector<uint32_t> ReadIndices(const tinygltf::Model& m, int index, size_t vertexCount) {
    std::vector<uint32_t> out;
    if (index < 0) {  // unindexed: every three vertices a triangle
        out.resize(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i) out[i] = uint32_t(i);
        return out;
    }
    const tinygltf::Accessor& a = m.accessors.at(size_t(index));
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (a.bufferView < 0 || (size != 1 && size != 2 && size != 4))
        throw ModelError("indices: accessor " + std::to_string(index) +
                         " is not a list of whole numbers in a buffer view");
    // Indices are taken as tightly packed, so the element size serves as the stride too and the
    // view's byteStride is not consulted.
    CheckInView(m, a, index, size_t(size), size_t(size), "indices");
    const tinygltf::BufferView& v = m.bufferViews.at(size_t(a.bufferView));
    const tinygltf::Buffer& b = m.buffers.at(size_t(v.buffer));
    const size_t start = v.byteOffset + a.byteOffset;
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = b.data.data() + start + i * size_t(size);
        uint32_t value = 0;
        if (size == 1)
            value = *p;
        else if (size == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            value = s;
        } else
            std::memcpy(&value, p, 4);
        // Four vertices allow the values 0 to 3. A 4 is refused here, before anything can use it
        // to read past the vertex array.
        if (value >= vertexCount)
            throw ModelError("indices: accessor " + std::to_string(index) + " names vertex " +
                             std::to_string(value) + " of " + std::to_string(vertexCount));
        out[i] = value;
    }
    return out;
}

// Reads one primitive into interleaved vertices and a triangle list. POSITION is required and sets
// the vertex count; the other attributes are optional but must match that count. The where text
// names the node, mesh and primitive in every message.
ModelMesh ReadPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p,
                        const std::string& where) {
    // A mode of -1 is accepted as triangles as well.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
        throw ModelError(where + ": only triangle primitives are drawn");
    // Gives -1 for an absent attribute, which is told apart from a valid accessor by its sign.
    auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    if (attr("POSITION") < 0) throw ModelError(where + ": the primitive has no POSITION");
    const std::vector<float> pos =
        ReadFloats(m, attr("POSITION"), 3, (where + " POSITION").c_str());
    // ReadFloats returned three floats for each vertex, so the division leaves no remainder.
    const size_t n = pos.size() / 3;
    std::vector<float> nrm, uv;
    if (attr("NORMAL") >= 0) nrm = ReadFloats(m, attr("NORMAL"), 3, (where + " NORMAL").c_str());
    if (attr("TEXCOORD_0") >= 0)
        uv = ReadFloats(m, attr("TEXCOORD_0"), 2, (where + " TEXCOORD_0").c_str());
    // Normals have as many floats as positions, and texture coordinates two per vertex: 4 vertices
    // need 12, 12 and 8. The loop below indexes all three lists by the same i, so a shorter one
    // would be read past its end.
    if ((!nrm.empty() && nrm.size() != pos.size()) || (!uv.empty() && uv.size() != n * 2))
        throw ModelError(where + ": attributes have different vertex counts");
    ModelMesh mesh;
    mesh.material = p.material;
    mesh.vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        ModelVertex& v = mesh.vertices[i];
        v.position = {pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]};
        // Without normals every vertex points up the y axis, and without texture coordinates all
        // sit at the origin.
        v.normal = nrm.empty() ? Vec3(0, 1, 0) : Vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]);
        v.uv = uv.empty() ? Vec2(0) : Vec2(uv[i * 2], uv[i * 2 + 1]);
    }
    try {
        mesh.indices = ReadIndices(m, p.indices, n);
    } catch (const std::out_of_range&) {
        throw ModelError(where + ": the index accessor names a missing buffer view");
    }
    // Covers unindexed primitives too: 7 vertices give 7 indices and are refused.
    if (mesh.indices.size() % 3)
        throw ModelError(where + ": the index count is not a multiple of 3");
    return mesh;
}

// Loads a texture that the model names by relative path. The URI goes through the same AssetPath
// checks as other asset names, so it cannot climb out of the model's folder. A PictureError is
// rethrown as ModelError, the type DecodeModel catches and completes with the model's name.
Picture ExternalTexture(const tinygltf::Image& image, int index,
                        const std::filesystem::path& folder) {
    const std::string where = "image " + std::to_string(index) + " \"" + image.uri + "\"";
    std::string why;
    const auto path = AssetPath(folder, "", image.uri, "", &why);
    if (!path) throw ModelError(where + ": " + why);
    try {
        return LoadPicture(*path);
    } catch (const PictureError& e) {
        throw ModelError(where + ": " + e.what());
    }
}

// Needs out.textures to be filled already, one per glTF image in file order, because texture
// numbers are checked against it. Factors of an unexpected length leave the ModelMaterial defaults
// in place.
void ReadMaterials(const tinygltf::Model& m, Model& out) {
    for (const tinygltf::Material& mat : m.materials) {
        ModelMaterial mm;
        mm.name = mat.name;
        const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4) mm.baseColor = {float(f[0]), float(f[1]), float(f[2]), float(f[3])};
        if (mat.emissiveFactor.size() == 3)
            mm.emissive = {float(mat.emissiveFactor[0]), float(mat.emissiveFactor[1]),
                           float(mat.emissiveFactor[2])};
        const int tex = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (tex >= 0) {
            // A material names a texture, and the texture names its image, so there are two steps
            // to check. If material texture 2 has source 0, mm.texture becomes 0, the place of
            // that picture in out.textures.
            if (size_t(tex) >= m.textures.size() || m.textures[size_t(tex)].source < 0 ||
                size_t(m.textures[size_t(tex)].source) >= out.textures.size())
                throw ModelError("material \"" + mat.name + "\": texture " + std::to_string(tex) +
                                 " has no image");
            mm.texture = m.textures[size_t(tex)].source;
        }
        out.materials.push_back(std::move(mm));
    }
}

// Nodes in an order where parents come first; glTF allows any order.
void ReadNodes(const tinygltf::Model& m, Model& out, std::vector<int>& newIndex) {
    std::vector<int> parent(m.nodes.size(), -1);
    for (size_t i = 0; i < m.nodes.size(); ++i)
        for (int c : m.nodes[i].children) {
            // One parent per node at most: a second claim finds the entry already set. This also
            // means no node can enter the order list twice, which keeps the walk below finite.
            if (c < 0 || size_t(c) >= m.nodes.size() || parent[size_t(c)] >= 0 || size_t(c) == i)
                throw ModelError("node " + std::to_string(i) + ": child " + std::to_string(c) +
                                 " is missing or has two parents");
            parent[size_t(c)] = int(i);
        }
    newIndex.assign(m.nodes.size(), -1);
    std::vector<int> order;
    for (size_t i = 0; i < m.nodes.size(); ++i)
        if (parent[i] < 0) order.push_back(int(i));
    // The list grows while it is walked, so size() is read afresh on each pass and entries are
    // reached by index; an iterator would be invalidated by push_back.
    for (size_t k = 0; k < order.size(); ++k)
        for (int c : m.nodes[size_t(order[k])].children) order.push_back(c);
    // Nodes on a cycle all have a parent, so no root leads to them and they are missing from the
    // list.
    if (order.size() != m.nodes.size()) throw ModelError("the node tree has a cycle");
    // The whole table has to be ready before nodes are built, since each one looks up its parent's
    // new number in it.
    for (size_t k = 0; k < order.size(); ++k) newIndex[size_t(order[k])] = int(k);

    for (int old : order) {
        const tinygltf::Node& n = m.nodes[size_t(old)];
        // Messages use the file's own node number, not the new one, so it can be looked up in the
        // model.
        const std::string where = "node " + std::to_string(old) + " \"" + n.name + "\"";
        ModelNode node;
        node.name = n.name;
        node.parent = parent[size_t(old)] < 0 ? -1 : newIndex[size_t(parent[size_t(old)])];
        // Poses are blended from separate translation, rotation and scale, so a matrix is taken
        // apart into them. Both sides store columns first, so the 16 numbers copy straight across.
        if (n.matrix.size() == 16) {
            Mat4 mat;
            for (int i = 0; i < 16; ++i) glm::value_ptr(mat)[i] = float(n.matrix[size_t(i)]);
            node.translation = Vec3(mat[3]);
            // The length of each axis column is its scale: a column of (0, 2, 0) gives 2. Dividing
            // that out leaves unit axes, which the conversion to a quaternion expects.
            node.scale = {glm::length(Vec3(mat[0])), glm::length(Vec3(mat[1])),
                          glm::length(Vec3(mat[2]))};
            node.rotation =
                glm::quat_cast(glm::mat3(Vec3(mat[0]) / node.scale.x, Vec3(mat[1]) / node.scale.y,
                                         Vec3(mat[2]) / node.scale.z));
        }
        if (n.translation.size() == 3)
            node.translation = {float(n.translation[0]), float(n.translation[1]),
                                float(n.translation[2])};
        // glTF stores x, y, z, w while Quat takes w first, so the file's identity {0, 0, 0, 1}
        // becomes Quat(1, 0, 0, 0).
        if (n.rotation.size() == 4)
            node.rotation = Quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]),
                                 float(n.rotation[2]));
        if (n.scale.size() == 3)
            node.scale = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
        if (n.mesh >= 0) {
            if (size_t(n.mesh) >= m.meshes.size())
                throw ModelError(where + ": mesh " + std::to_string(n.mesh) + " does not exist");
            const tinygltf::Mesh& mesh = m.meshes[size_t(n.mesh)];
            // Primitives are read once per node that uses the mesh, so two nodes sharing a mesh
            // each get their own entries in out.meshes.
            for (size_t p = 0; p < mesh.primitives.size(); ++p) {
                ModelMesh prim = ReadPrimitive(
                    m, mesh.primitives[p],
                    where + " mesh \"" + mesh.name + "\" primitive " + std::to_string(p));
                // A primitive without a material has -1 and passes. Materials must have been read
                // before the nodes for this test to work.
                if (prim.material >= int(out.materials.size()))
                    throw ModelError(where + ": material " + std::to_string(prim.material) +
                                     " does not exist");
                node.meshes.push_back(int(out.meshes.size()));
                out.meshes.push_back(std::move(prim));
            }
        }
        out.nodes.push_back(std::move(node));
    }
}

// Turns each channel into key times and four-part values, aimed at nodes by their new numbers. It
// must follow ReadNodes, which fills newIndex.
void ReadAnimations(const tinygltf::Model& m, Model& out, const std::vector<int>& newIndex) {
    for (const tinygltf::Animation& a : m.animations) {
        ModelAnimation anim;
        anim.name = a.name;
        for (const tinygltf::AnimationChannel& ch : a.channels) {
            const std::string where = "animation \"" + a.name + "\"";
            if (ch.target_node < 0 || size_t(ch.target_node) >= newIndex.size())
                throw ModelError(where + ": a channel targets a missing node");
            if (ch.sampler < 0 || size_t(ch.sampler) >= a.samplers.size())
                throw ModelError(where + ": a channel names a missing sampler");
            ModelChannel c;
            c.node = newIndex[size_t(ch.target_node)];
            int width = 3;
            // The target path decides both the field that is animated and how many floats a key
            // holds: four for rotation, three for the others.
            if (ch.target_path == "translation")
                c.path = ModelChannel::Path::Translation;
            else if (ch.target_path == "scale")
                c.path = ModelChannel::Path::Scale;
            else if (ch.target_path == "rotation") {
                c.path = ModelChannel::Path::Rotation;
                width = 4;
            } else
                continue;  // morph weights: our models have none
            const tinygltf::AnimationSampler& s = a.samplers[size_t(ch.sampler)];
            c.times = ReadFloats(m, s.input, 1, (where + " times").c_str());
            const std::vector<float> v =
                ReadFloats(m, s.output, width, (where + " values").c_str());
            // Each key time needs one value: 5 rotation keys need 20 floats. Cubic spline samplers
            // store two tangents beside each value, 60 floats in that case, and so are refused
            // here.
            if (v.size() != c.times.size() * size_t(width))
                throw ModelError(where + ": times and values differ in count");
            // Translation and scale get 0 as their fourth part; rotations keep the file's x, y, z,
            // w order, which Sample and Pose rely on.
            for (size_t i = 0; i < c.times.size(); ++i)
                c.values.emplace_back(v[i * size_t(width)], v[i * size_t(width) + 1],
                                      v[i * size_t(width) + 2],
                                      width == 4 ? v[i * size_t(width) + 3] : 0.0f);
            // The animation lasts as long as its longest channel. Shorter channels hold their last
            // value until then, because Sample stops at the final key.
            if (!c.times.empty()) anim.length = std::max(anim.length, c.times.back());
            anim.channels.push_back(std::move(c));
        }
        out.animations.push_back(std::move(anim));
    }
}

// Measures the model in its rest pose, with each vertex moved by its node's world matrix, so an
// animation may reach outside these bounds. Nodes and meshes must be complete first. The first
// vertex sets both corners, since starting from zero would stretch the box to the origin; a model
// without vertices leaves them untouched.
void ComputeBounds(Model& model) {
    const std::vector<Mat4> pose = model.Pose(nullptr, 0);
    bool any = false;
    for (size_t n = 0; n < model.nodes.size(); ++n)
        for (int mi : model.nodes[n].meshes)
            for (const ModelVertex& v : model.meshes[size_t(mi)].vertices) {
                const Vec3 p = Vec3(pose[n] * Vec4(v.position, 1));
                model.boundsMin = any ? glm::min(model.boundsMin, p) : p;
                model.boundsMax = any ? glm::max(model.boundsMax, p) : p;
                any = true;
            }
}

// Gives the channel's value at time t, holding the first and last keys outside their range. Needs
// at least one key, which Pose ensures by skipping channels without values.
Vec4 Sample(const ModelChannel& c, float t) {
    if (c.times.size() == 1 || t <= c.times.front()) return c.values.front();
    if (t >= c.times.back()) return c.values.back();
    // Finds the first key later than t; the tests above guarantee a key on either side. With times
    // 0, 1, 2 and t = 1.25, hi is 2, lo is 1 and k is 0.25. Where two keys share a time, the later
    // one wins at exactly that time.
    const size_t hi = size_t(std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin());
    const size_t lo = hi - 1;
    const float span = c.times[hi] - c.times[lo];
    const float k = span > 0 ? (t - c.times[lo]) / span : 0;
    if (c.path != ModelChannel::Path::Rotation) return glm::mix(c.values[lo], c.values[hi], k);
    const Vec4 a = c.values[lo], b = c.values[hi];
    // Rotations turn along the arc between the keys; mixing the four parts one by one would give
    // uneven speed and a quaternion that is not of unit length.
    const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), k);
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

// Ignores letter case and returns the first match in file order, or nullptr. The pointer goes into
// this model's animations, so it is good only while they live unchanged.
const ModelAnimation* Model::FindAnimation(std::string_view name) const {
    for (const ModelAnimation& a : animations)
        if (a.name.size() == name.size() &&
            std::equal(a.name.begin(), a.name.end(), name.begin(),
                       [](char x, char y) { return std::tolower(x) == std::tolower(y); }))
            return &a;
    return nullptr;
}

// Unlike FindAnimation this match is case-sensitive. The result is an index into nodes, and so
// into the matrices Pose gives, or -1.
int Model::FindNode(std::string_view name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

std::vector<Mat4> Model::Pose(const ModelAnimation* animation, float time, bool loop) const {
    PoseBuffers b;
    Pose(animation, time, loop, b);
    // The explicit move is needed because b.world is a member, not a local variable, and would be
    // copied otherwise.
    return std::move(b.world);
}

// Works out one model-space matrix per node into b.world. The caller keeps the buffers, so
// repeated calls reuse their memory instead of allocating each time.
void Model::Pose(const ModelAnimation* animation, float time, bool loop, PoseBuffers& b) const {
    std::vector<Vec3>& t = b.t;
    std::vector<Vec3>& s = b.s;
    std::vector<Quat>& r = b.r;
    t.resize(nodes.size());
    s.resize(nodes.size());
    r.resize(nodes.size());
    // Every call starts again from the rest pose, so nothing is left over from the buffers' last
    // use and parts that no channel drives stay at rest.
    for (size_t i = 0; i < nodes.size(); ++i) {
        t[i] = nodes[i].translation;
        r[i] = nodes[i].rotation;
        s[i] = nodes[i].scale;
    }
    // Without an animation, or with one of length 0, the rest pose stands; fmod by 0 would give
    // NaN.
    if (animation && animation->length > 0) {
        // With a length of 2, time 4.5 becomes 0.5 when looping and 2 when not. Exactly 2 wraps to
        // the start in a loop but holds the last key otherwise. Negative times count as 0 in both
        // cases.
        const float at = loop ? std::fmod(std::max(time, 0.0f), animation->length)
                              : std::clamp(time, 0.0f, animation->length);
        for (const ModelChannel& c : animation->channels) {
            if (c.values.empty() || size_t(c.node) >= nodes.size()) continue;
            const Vec4 v = Sample(c, at);
            switch (c.path) {
                case ModelChannel::Path::Translation:
                    t[size_t(c.node)] = Vec3(v);
                    break;
                case ModelChannel::Path::Scale:
                    s[size_t(c.node)] = Vec3(v);
                    break;
                case ModelChannel::Path::Rotation:
                    // Normalised because keys come straight from the file and mat4_cast gives a
                    // pure rotation only for a unit quaternion.
                    r[size_t(c.node)] = glm::normalize(Quat(v.w, v.x, v.y, v.z));
                    break;
            }
        }
    }
    std::vector<Mat4>& world = b.world;
    world.resize(nodes.size());
    // One forward pass is enough because ReadNodes put parents first: world of the parent is
    // already final when a child reads it. Any other node order would pick up stale matrices from
    // the buffer.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Mat4 local =
            glm::translate(Mat4(1), t[i]) * glm::mat4_cast(r[i]) * glm::scale(Mat4(1), s[i]);
        world[i] = nodes[i].parent < 0 ? local : world[size_t(nodes[i].parent)] * local;
    }
}

// Textures that the model names by path are looked up in textureFolder, and shown is the name that
// begins every error message. Throws ModelError when the model is refused and never returns a
// half-filled one.
Model DecodeModel(std::span<const uint8_t> bytes, const std::filesystem::path& textureFolder,
                  const std::string& shown) {
    auto fail = [&](const std::string& why) { return ModelError(shown + ": " + why); };
    // The kind is told from the content, not from a file extension, which this function does not
    // get.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    size_t firstText = 0;
    while (firstText < bytes.size() && std::isspace(bytes[firstText])) ++firstText;
    if (!binary && (firstText == bytes.size() || bytes[firstText] != '{'))
        throw fail("not a glTF file (a .glb starts with \"glTF\", a .gltf with '{')");

    tinygltf::TinyGLTF loader;
    // The callbacks must be in place before loading, since the reader calls them while it parses.
    loader.SetImageLoader(&DecodeEmbedded, nullptr);
    loader.SetFsCallbacks({&NoFileExists, &SameName, &NoFileRead, &NoFileWrite, nullptr});
    loader.SetStoreOriginalJSONForExtrasAndExtensions(false);
    tinygltf::Model gltf;
    std::string err, warn;
    const bool ok = binary ? loader.LoadBinaryFromMemory(&gltf, &err, &warn, bytes.data(),
                                                         unsigned(bytes.size()), "")
                           : loader.LoadASCIIFromString(&gltf, &err, &warn,
                                                        reinterpret_cast<const char*>(bytes.data()),
                                                        unsigned(bytes.size()), "");
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // The reader's messages may span several lines; joined with semicolons they fit into a
        // single log line.
        std::replace(err.begin(), err.end(), '\n', ';');
        throw fail(err.empty() ? "the file could not be read as glTF" : err);
    }
    try {
        Model model;
        // Exactly one texture is added per image, or the load fails, so image numbers from the
        // file stay valid as indices into model.textures.
        for (size_t i = 0; i < gltf.images.size(); ++i) {
            tinygltf::Image& image = gltf.images[i];
            // The image already holds pixels from DecodeEmbedded. Otherwise a URI that is not
            // inline data names a file beside the model, and what is left has no pixels to show.
            if (!image.image.empty() && image.component == 4 && image.bits == 8)
                model.textures.push_back({image.width, image.height, std::move(image.image)});
            else if (!image.uri.empty() && image.uri.rfind("data:", 0) != 0)
                model.textures.push_back(ExternalTexture(image, int(i), textureFolder));
            else
                throw ModelError("image " + std::to_string(i) + " \"" + image.name +
                                 "\" has no picture");
        }
        // Both checks come before any accessor is read: ReadIndices trusts a negative index to
        // mean unindexed, and the accessor reads rely on views lying inside their buffers.
        CheckPrimitiveIndices(bytes, binary);
        CheckBufferViews(gltf);
        ReadMaterials(gltf, model);
        std::vector<int> newIndex;
        ReadNodes(gltf, model, newIndex);
        ReadAnimations(gltf, model, newIndex);
        ComputeBounds(model);
        return model;
    } catch (const ModelError& e) {
        throw fail(e.what());
    } catch (const std::out_of_range&) {
        throw fail("an index names a missing buffer or view");
    }
}

Model LoadModel(const std::filesystem::path& path) {
    std::string text, why;
    // The string only carries the raw bytes, so this path serves binary files as well as text
    // ones.
    if (!ReadTextFile(path, text, why)) throw ModelError(path.string() + ": " + why);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return DecodeModel(bytes, path.parent_path(), path.string());
}

// The name follows AssetPath's rules, so one with an extension of its own, such as "car.gltf",
// keeps it.
std::optional<std::filesystem::path> ModelPath(const std::filesystem::path& root,
                                               const std::string& name, std::string* error) {
    return AssetPath(root, "models", name, ".glb", error);
}

Models::Models(World&) : contentRoot(DefaultContentRoot()) {}

std::shared_ptr<const Model> Models::Find(const std::string& name) {
    if (auto it = models_.find(name); it != models_.end()) return it->second;
    // A failed name is not tried again, so a sprite or scene that asks every frame does not reread
    // the file or fill the log.
    if (failed_.contains(name)) return nullptr;
    std::string why;
    try {
        const auto path = ModelPath(contentRoot, name, &why);
        if (!path) throw ModelError("model \"" + name + "\": " + why);
        // LoadModel finishes before the table is touched, so a model that throws leaves no entry
        // in models_.
        auto model = std::make_shared<const Model>(LoadModel(*path));
        models_.emplace(name, model);
        return model;
    } catch (const ModelError& e) {
        Log::Error(std::string("Model could not be loaded: ") + e.what() +
                   ". Run scripts/gen-models.py or fix the name.");
        failed_.insert(name);
        return nullptr;
    }
}

}  // namespace siren

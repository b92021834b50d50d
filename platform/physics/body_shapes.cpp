// Shape definitions, their checks, and the library shapes built from them.
#include <cmath>
#include <string>

#include "platform/physics/detail/world_impl.h"

namespace siren {

// Like the other makers, this sets the type and the fields that go with it and checks nothing; bad
// sizes surface in CheckBodyDef. Half extents {1, 2, 3} describe a box of 2 by 4 by 6.
ShapeDef ShapeDef::Box(glm::vec3 halfExtents) {
    ShapeDef s;
    s.type = ShapeType::Box;
    s.halfExtents = halfExtents;
    return s;
}

ShapeDef ShapeDef::Sphere(float radius) {
    ShapeDef s;
    s.type = ShapeType::Sphere;
    s.radius = radius;
    return s;
}

// The height runs from tip to tip, caps included; MakeShape converts it for the library.
ShapeDef ShapeDef::Capsule(float radius, float height) {
    ShapeDef s;
    s.type = ShapeType::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
}

ShapeDef ShapeDef::Plane(glm::vec3 normal, float offset) {
    ShapeDef s;
    s.type = ShapeType::Plane;
    s.normal = normal;
    s.planeOffset = offset;
    return s;
}

ShapeDef ShapeDef::Mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    ShapeDef s;
    s.type = ShapeType::Mesh;
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    return s;
}

// Works on a copy, so one definition can be placed several times. A placement other than the
// default makes BuildShape wrap the shape in a compound.
ShapeDef ShapeDef::At(glm::vec3 position, glm::quat rotation) const {
    ShapeDef s = *this;
    s.localPosition = position;
    s.localRotation = rotation;
    return s;
}

namespace physics_detail {
namespace {

const char* ShapeName(ShapeType type) {
    switch (type) {
        case ShapeType::Box:
            return "box";
        case ShapeType::Sphere:
            return "sphere";
        case ShapeType::Capsule:
            return "capsule";
        case ShapeType::Plane:
            return "plane";
        case ShapeType::Mesh:
            return "mesh";
    }
    return "unknown";
}

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// The comparison alone would let infinity through; NaN fails both tests.
bool Positive(float v) {
    return std::isfinite(v) && v > 0;
}

// Compares exactly, without a tolerance: even a tiny offset counts as placed.
bool IsPlaced(const ShapeDef& s) {
    return s.localPosition != glm::vec3{0} || s.localRotation != glm::quat{1, 0, 0, 0};
}

// The mass centre offset only means something for dynamic bodies.
glm::vec3 CenterOfMass(const BodyDef& def) {
    return def.type == BodyType::Dynamic ? def.centerOfMass : glm::vec3{0};
}

// Returns an empty text when the shape fits the body. The rules of the shape's own type come
// first, then the placement rules, and the first failure is the one reported.
std::string CheckShape(const BodyDef& def, const ShapeDef& s) {
    switch (s.type) {
        case ShapeType::Box:
            if (!Positive(s.halfExtents.x) || !Positive(s.halfExtents.y) ||
                !Positive(s.halfExtents.z)) {
                return "half extents must be above zero";
            }
            break;
        case ShapeType::Sphere:
            if (!Positive(s.radius)) return "radius must be above zero";
            break;
        case ShapeType::Capsule:
            if (!Positive(s.radius) || !Positive(s.height)) {
                return "radius and height must be above zero";
            }
            break;
        case ShapeType::Plane:
            if (def.type != BodyType::Static) return "a plane only fits a static body";
            // The lower bound on the length keeps MakeShape from normalizing a vector of almost no
            // length.
            if (!Finite(s.normal) || glm::length(s.normal) < 1e-6f ||
                !std::isfinite(s.planeOffset)) {
                return "the normal must be a finite, non-zero vector";
            }
            break;
        case ShapeType::Mesh:
            if (def.type == BodyType::Dynamic) return "a mesh only fits a static or kinematic body";
            // Zero is divisible by three, so an empty list needs its own test.
            if (s.indices.empty() || s.indices.size() % 3 != 0) {
                return "indices must come in threes, one three per triangle";
            }
            for (uint32_t index : s.indices) {
                // The library reads vertices through a raw pointer, so an index past the end would
                // read foreign memory. With 4 vertices, 3 is the last index accepted.
                if (index >= s.vertices.size()) {
                    return "index " + std::to_string(index) + " is past the " +
                           std::to_string(s.vertices.size()) + " vertices";
                }
            }
            for (glm::vec3 v : s.vertices) {
                if (!Finite(v)) return "vertices must be finite";
            }
            break;
    }
    if (s.type == ShapeType::Plane || s.type == ShapeType::Mesh) {
        // A record has room for one MeshData: a second mesh would replace the first one's data
        // while its shape still pointed there. Standing alone and unplaced, on a body that is not
        // dynamic, these shapes also take BuildShape's direct path.
        if (def.shapes.size() != 1 || IsPlaced(s)) {
            return "planes and meshes stand alone, without a local position; bake it into the data";
        }
    }
    if (!Finite(s.localPosition)) return "local position must be finite";
    return {};
}

// Expects a shape that passed CheckShape. The caller owns the result; only the mesh case also
// writes to the record.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDef& s, BodyRecord& record) {
    switch (s.type) {
        case ShapeType::Box:
            return std::make_unique<btBoxShape>(ToBt(s.halfExtents));
        case ShapeType::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        // Radius 0.5 and height 2 give a middle part of 1. Height 0.8 would give -0.2, so it is
        // held at 0 and the capsule becomes a sphere 1 high.
        case ShapeType::Capsule:
            // The library's capsule height leaves the caps out.
            return std::make_unique<btCapsuleShape>(s.radius,
                                                    std::max(s.height - 2 * s.radius, 0.0f));
        case ShapeType::Plane:
            return std::make_unique<btStaticPlaneShape>(ToBt(glm::normalize(s.normal)),
                                                        s.planeOffset);
        case ShapeType::Mesh: {
            // The order matters: the array keeps pointers into both vectors and the shape keeps
            // one to the array, so the vectors are filled before their addresses are taken. Moving
            // the unique_ptr into the record leaves all these addresses unchanged.
            auto mesh = std::make_unique<MeshData>();
            mesh->vertices.reserve(s.vertices.size() * 3);
            for (glm::vec3 v : s.vertices) {
                mesh->vertices.insert(mesh->vertices.end(), {v.x, v.y, v.z});
            }
            mesh->indices.assign(s.indices.begin(), s.indices.end());
            mesh->array = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(mesh->indices.size() / 3), mesh->indices.data(),
                static_cast<int>(3 * sizeof(int)), static_cast<int>(s.vertices.size()),
                mesh->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
            auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
            record.mesh = std::move(mesh);
            return shape;
        }
    }
    return nullptr;
}

}  // namespace

std::string CheckBodyDef(const BodyDef& def) {
    if (def.shapes.empty()) return "a body needs at least one shape";
    if (def.type == BodyType::Dynamic && !Positive(def.mass)) {
        return "a dynamic body needs a mass above zero, got " + std::to_string(def.mass);
    }
    if (!Finite(def.position) || !Finite(def.centerOfMass) || !Finite(def.linearVelocity) ||
        !Finite(def.angularVelocity)) {
        return "position, mass centre and velocities must be finite";
    }
    // The length also catches bad components, since a NaN or infinity in one carries over to it. A
    // quaternion need not have unit length to pass.
    const float rotationLength = glm::length(def.rotation);
    if (!std::isfinite(rotationLength) || rotationLength < 1e-6f) {
        return "rotation must be a finite, non-zero quaternion";
    }
    // Stops at the first bad shape and names it by index and type, as in "shape 1 (sphere): radius
    // must be above zero".
    for (size_t i = 0; i < def.shapes.size(); ++i) {
        const std::string error = CheckShape(def, def.shapes[i]);
        if (!error.empty()) {
            return "shape " + std::to_string(i) + " (" + ShapeName(def.shapes[i].type) +
                   "): " + error;
        }
    }
    return {};
}

// Needs a definition that CheckBodyDef accepted, as nothing is checked again here.
void BuildShape(const BodyDef& def, BodyRecord& record) {
    const glm::vec3 center = CenterOfMass(def);
    // A lone shape centred on the mass centre needs no wrapper. A single dynamic box with a mass
    // centre offset does, because only a child transform can shift it against the body's origin.
    if (def.shapes.size() == 1 && !IsPlaced(def.shapes[0]) && center == glm::vec3{0}) {
        record.shape = MakeShape(def.shapes[0], record);
        return;
    }
    // Children sit relative to the mass centre, which is the library body's origin.
    auto compound = std::make_unique<btCompoundShape>(def.shapes.size() > 4);
    for (const ShapeDef& s : def.shapes) {
        std::unique_ptr<btCollisionShape> child = MakeShape(s, record);
        // With the mass centre at y 0.25, a child at y 1 is stored at 0.75.
        const btTransform local(ToBt(glm::normalize(s.localRotation)),
                                ToBt(s.localPosition - center));
        compound->addChildShape(local, child.get());
        // The compound keeps only a raw pointer, so the record must own the child for as long as
        // the compound is in use.
        record.children.push_back(std::move(child));
    }
    record.shape = std::move(compound);
}

}  // namespace physics_detail
}  // namespace siren

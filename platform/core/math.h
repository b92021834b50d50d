// Vector math for the engine, on glm. Euler angles are degrees, applied in the
// order z, then x, then y (roll, pitch, yaw), which is what the scenes' authors
// expect of a y-up, left-handed-looking editor; the z-forward axis is +z.
#pragma once

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace siren {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// Quaternion from Euler degrees, z then x then y.
[[nodiscard]] Quat QuatFromEuler(Vec3 degrees);
// Euler degrees in [0, 360) from a quaternion, the inverse of QuatFromEuler.
[[nodiscard]] Vec3 EulerFromQuat(Quat q);
// An angle in degrees folded into [0, 360).
[[nodiscard]] float WrapDegrees(float degrees);
// The shortest signed difference b - a in degrees, in (-180, 180].
[[nodiscard]] float DeltaAngle(float a, float b);

[[nodiscard]] inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
[[nodiscard]] inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

}  // namespace siren

// Instanced: attributes 3-6 the model matrix, 7 colour, 8 params, 9 uv.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
layout(location = 9) in vec4 iUV;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
uniform float uShadowNormalOffset;  // metres: a shadow texel
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
flat out vec4 vColor;
flat out vec4 vParams;
out vec4 vShadow;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    // The cofactors: the inverse transpose up to a scale the fragment's
    // normalize removes, without an inverse per vertex.
    mat3 m = mat3(iModel);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = cof * aNormal * sign(dot(m[0], cof[0]));
    vUV = aUV * iUV.xy + iUV.zw;
    vColor = iColor;
    vParams = iParams;
    // Looked up a texel off the surface, along its normal: a surface that
    // leans away from the sun no longer shadows itself in stripes.
    vShadow = uShadowMat * vec4(w.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
    gl_Position = uViewProj * w;
}

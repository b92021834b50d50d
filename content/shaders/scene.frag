#include "gamma.glsl"

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
flat in vec4 vColor;
// emission, texture mode (0 none, 1 picture, 2 detail), specular, reached by a lamp
flat in vec4 vParams;
in vec4 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;  // 0 off, 1 one filtered tap, 4 four
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCamPos;
uniform int uLightCount;
uniform vec3 uLightPos[8];
uniform vec3 uLightColor[8];
uniform float uLightRange[8];
uniform vec3 uLightDir[8];
uniform float uLightCos[8];  // a spot's cone; -2 for a point light
out vec4 oColor;

float Sun(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float bias = 0.0005 + 0.0015 * (1.0 - abs(dot(n, uSunDir)));
    float z = p.z - bias;
    if (uShadows == 1) return texture(uShadowMap, vec3(p.xy, z));
    float lit = 0.0;
    // Four bilinear-filtered taps: sixteen texels of soft edge.
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.75, -0.75) * uShadowTexel, z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.75, -0.75) * uShadowTexel, z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.75, 0.75) * uShadowTexel, z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.75, 0.75) * uShadowTexel, z));
    return lit * 0.25;
}

void main() {
    vec3 n = normalize(vNormal);
    vec4 base = vColor;
    int texMode = int(vParams.y + 0.5);
    if (texMode == 1) {
        vec4 t = texture(uTex, vUV);
        base *= vec4(ToLinear(t.rgb), t.a);
    } else if (texMode == 2) {
        // Water and worn asphalt: two detail layers. Water moves by its
        // material's offset, which shifts the finer layer further, so the
        // two drift apart.
        float a = texture(uTex, vUV * 4.0).r;
        float b = texture(uTex, vUV * 9.0).r;
        base.rgb *= 0.7 + 0.35 * a + 0.25 * (b - 0.5) * vParams.z;
    }
    // Faces turned from the sun skip the shadow map's taps: no sun reaches them.
    float facing = dot(n, -uSunDir);
    float sun = facing > 0.0 ? Sun(n) : 0.0;
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * facing * sun;
    int lamps = vParams.w > 0.5 ? uLightCount : 0;
    for (int i = 0; i < lamps; ++i) {
        vec3 d = uLightPos[i] - vWorld;
        float dist = length(d);
        float att = clamp(1.0 - dist / uLightRange[i], 0.0, 1.0);
        float cone = dot(-d / max(dist, 1e-4), uLightDir[i]);
        att *= smoothstep(uLightCos[i], uLightCos[i] + 0.05, cone);
        light += uLightColor[i] * att * att * max(dot(n, d / max(dist, 1e-4)), 0.0);
    }
    float shine = 0.0;
    if (vParams.z > 0.0 && sun > 0.0) {  // matte and shaded pixels pay for no highlight
        vec3 h = normalize(normalize(uCamPos - vWorld) - uSunDir);
        shine = vParams.z * pow(max(dot(n, h), 0.0), 8.0 + 56.0 * vParams.z) * sun;
    }
    vec3 c = base.rgb * light + uSunColor * shine + base.rgb * vParams.x;
    float fogDepth = length(vWorld - uCamPos) * uFogDensity;
    float fog = 1.0 - exp(-fogDepth * fogDepth);
    c = mix(c, uFogColor, clamp(fog, 0.0, 1.0));
    oColor = vec4(ToScreen(c), base.a);
}

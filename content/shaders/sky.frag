#include "gamma.glsl"

in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
out vec4 oColor;
void main() {
    vec3 d = normalize(vRay);
    vec3 c = d.y > 0.0 ? mix(uHorizon, uZenith, sqrt(d.y))
                       : mix(uHorizon, uGround, clamp(-d.y * 4.0, 0.0, 1.0));
    float s = max(dot(d, -uSunDir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    c += vec3(1.0, 0.85, 0.6) * (smoothstep(0.9993, 0.9996, s) * 6.0 + s8 * s8 * 0.35);
    oColor = vec4(ToScreen(c), 1.0);
}

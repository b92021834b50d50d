in vec2 vUV;
in vec4 vColor;
in vec2 vLocal;  // pixels from the shape's centre
in vec4 vShape;  // pixels: half width, half height, corner radius, outline width (0: filled)
uniform sampler2D uTex;
uniform int uMode;  // 0 colour texture, 1 glyph coverage in red
out vec4 oColor;

// Signed distance to the rounded rectangle, in pixels; a pixel-wide ramp
// at the edge gives smooth curves at any size.
float Coverage() {
    vec2 q = abs(vLocal) - vShape.xy + vShape.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    if (vShape.w > 0.0) d = abs(d - vShape.w * 0.5) - vShape.w * 0.5;  // a ring just outside
    return clamp(0.5 - d, 0.0, 1.0);
}

void main() {
    vec4 t = texture(uTex, vUV);
    if (uMode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    if (vShape.x > 0.0) t.a *= Coverage();
    oColor = t * vColor;
}

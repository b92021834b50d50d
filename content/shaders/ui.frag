in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uMode;  // 0 colour texture, 1 glyph coverage in red
out vec4 oColor;
void main() {
    vec4 t = texture(uTex, vUV);
    if (uMode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    oColor = t * vColor;
}

in vec2 vUV;
uniform sampler2D uScene;
out vec4 oColor;
void main() { oColor = vec4(texture(uScene, vUV).rgb, 1.0); }

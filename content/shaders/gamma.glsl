// Gamma 2.2 both ways without pow: a software rasteriser spends a log and
// an exp on every pow, per channel and pixel. Off the true curve by a
// couple of levels in 255 in the darkest shades, by less elsewhere.
vec3 ToLinear(vec3 c) { return c * c * (0.741 + 0.259 * c); }
vec3 ToScreen(vec3 c) {
    vec3 s = sqrt(max(c, vec3(0.0)));
    return 0.847 * s + 0.153 * sqrt(s);
}

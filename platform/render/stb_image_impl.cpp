// The single definition of stb_image for the whole program; every other file
// includes <stb_image.h> for its declarations only. All decoders stay in,
// since downloads may bring JPEGs as well as PNGs.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

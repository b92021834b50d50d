// The browser's GL is WebGL 2, whose functions come straight from GLES 3:
// no loader is needed, so the renderer's loader header names these.
#pragma once
#include <GLES3/gl3.h>

// GLES 3 names the one-buffer form only through glDrawBuffers.
inline void glDrawBuffer(GLenum buffer) {
    glDrawBuffers(1, &buffer);
}

// The one place that picks the GL headers. The desktop loads its functions
// through epoxy (a GL 3.3 core or an OpenGL ES 3.0 context); the browser and
// SIREN_GLES builds have OpenGL ES 3.0 headers and no loader. Nothing else
// in the tree includes a GL header.
#pragma once

#if defined(__EMSCRIPTEN__) || defined(SIREN_GLES)
#include <GLES3/gl3.h>
#define SIREN_GL_ES_ONLY 1
#else
#include <epoxy/gl.h>
#define SIREN_GL_ES_ONLY 0
#endif

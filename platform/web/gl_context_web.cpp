#include <SDL2/SDL.h>

#include "platform/desktop/gl_context.h"

namespace siren {

bool HasDisplay() {
    return true;
}

// SDL's browser backend makes a WebGL 2 context for an ES 3 request.
void RequestGlContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

std::string GlContextProblem() {
    return {};  // a context at all is WebGL 2: the page checked before it started us
}

void EnableMultisampling() {}  // WebGL multisamples whenever its canvas has samples

}  // namespace siren

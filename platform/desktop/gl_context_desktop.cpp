/*
 * Checks for a display, asks SDL for an OpenGL 3.3 core context and judges the one that was made.
 */
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/desktop/gl_context.h"

namespace siren {

bool HasDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset.
        return v && *v;
    };
    // An explicit SDL driver (offscreen, kmsdrm) is the user's call.
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

void RequestGlContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

std::string GlContextProblem() {
    const int version = epoxy_gl_version();
    // epoxy gives ten times the major version plus the minor: 33 is 3.3, and 21 is reported as
    // 2.1.
    if (version >= 33) return {};
    return "the driver gives OpenGL " + std::to_string(version / 10) + "." +
           std::to_string(version % 10) + ", the game needs 3.3";
}

void EnableMultisampling() {
    if (glIsEnabled(GL_MULTISAMPLE) == GL_FALSE) glEnable(GL_MULTISAMPLE);
}

}  // namespace siren

/*
 * Lets a window test start its own binary again under a virtual X display and feed key strokes to
 * SDL. RunUnderXvfb edits this process's environment, which the child inherits through environ,
 * and blocks until the child ends. OnPath can tell beforehand whether there is an xvfb-run to
 * start, and PushKey needs nothing but SDL's event queue.
 */
#include "tests/desktop/window_child.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace siren::testing {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // With `<=`, a trailing colon still gives one last, empty entry; an empty entry makes the
    // candidate relative, so it is looked up in the current directory.
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

int RunUnderXvfb(const char* childFlag, const std::string& filter) {
    setenv(childFlag, "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // exercises the mixer without a sound card
    // Sanitizer builds: the GL driver and D-Bus keep allocations past exit, from
    // libraries already unloaded, so the leak report could name nothing of ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args{
        "xvfb-run", "-a", "-s", "-screen 0 1280x720x24", self, "--gtest_filter=" + filter};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xvfb-run", nullptr, nullptr, argv.data(), environ);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    unsetenv(childFlag);
    if (spawned != 0) return -1;
    // A child ended by a signal gives -1, like one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PushKey(SDL_Scancode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

}  // namespace siren::testing

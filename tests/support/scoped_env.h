// Sets or clears environment variables for one scope, then puts them back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace siren::testing {

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const char* name, const char* value) { Set(name, value); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        // Undone newest first, so a name set twice gets its original value back: a, then b, then c
        // restores b and finally a.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1)
                       : unsetenv(it->first.c_str());
    }

    // Null clears the variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Copied before the change, since setenv may invalidate the pointer from getenv. An empty
        // optional means the variable was unset and must be removed again.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value, 1) : unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace siren::testing

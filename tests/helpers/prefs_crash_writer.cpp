// Child of the prefs crash test, killed mid-write on purpose. Counts up in the
// store that SIREN_PREFS_FILE names (opened lazily, as the game does), writing
// the count under several keys per Save, and after each Save prints the count
// on stdout so the parent knows what was flushed when it strikes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/prefs/prefs_store.h"

int main() {
    siren::PrefsStore& store = siren::PrefsStore::Instance();
    for (int value = store.GetInt("counter") + 1;; ++value) {
        store.SetInt("counter", value);
        for (int copy = 1; copy <= 7; ++copy) store.SetInt("copy" + std::to_string(copy), value);
        if (!store.Save()) return 1;
        char line[16];
        const int length = std::snprintf(line, sizeof line, "%d\n", value);
        if (write(STDOUT_FILENO, line, size_t(length)) != length) return 1;
    }
}

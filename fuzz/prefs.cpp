// The store's open path on a file of any bytes: checked, set aside or used,
// and written to once.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/app_context.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        siren::Log::SetEchoToStderr(false);
        const fs::path d =
            fs::temp_directory_path() / ("siren-fuzz-prefs-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
    const fs::path file = dir / "prefs.sqlite3";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    siren::AppContext app;  // its store lets go of the file when the run ends
    siren::PrefsStore::Open(file);
    siren::PrefsStore& store = siren::PrefsStore::Instance();
    const int level = store.GetInt("level", 1);
    store.SetInt("level", level == INT32_MAX ? 1 : level + 1);
    (void)store.Save();
    return 0;
}

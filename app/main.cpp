// siren-city: the game's executable.
//
// Initialization: parse the command line, point the preferences store at its
// folder. Then one of: the game in a window (the default; the campaign
// headless when there is no display), a mission or the campaign headless, or
// the content validator. Every mode runs the same engine and
// components; only the backends differ.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/session.h"
#include "platform/core/app_context.h"
#include "platform/core/log.h"
#include "platform/desktop/frame_pump.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/scene/validate.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "siren-city: %s\n", message.c_str());
    return siren::app::kExitBadArguments;
}

// Why `file` cannot be written, found before the run rather than after it.
// Nothing is created: an existing pipe or device is taken as it is. A
// screenshot makes its missing folders, so the nearest that exists counts.
std::string CannotWrite(const std::filesystem::path& file, bool makesFolders) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status)) return "it is a folder";
    if (fs::is_regular_file(status))
        return access(file.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    if (fs::exists(status)) return {};
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    while (makesFolders && !fs::exists(folder, ec) && folder.has_relative_path())
        folder = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    if (!fs::is_directory(folder, ec))
        return "the folder " + folder.string() +
               (fs::exists(folder, ec) ? " is a file" : " does not exist");
    if (access(folder.c_str(), W_OK) != 0)
        return "the folder " + folder.string() + ": " + std::strerror(errno);
    return {};
}

// The first output file of the run that cannot be written, as an error.
std::string UnwritableOutput(const siren::app::Options& o) {
    struct Output {
        const char* flag;
        std::string file;
        bool makesFolders;
    };
    std::vector<Output> outputs;
    if (!o.trace.empty() && o.trace != "-") outputs.push_back({"--trace", o.trace, false});
    if (!o.record.empty()) outputs.push_back({"--record", o.record, false});
    for (const auto& [at, file] : o.screenshots) outputs.push_back({"--screenshot-at", file, true});
    for (const auto& [event, file] : o.eventShots)
        outputs.push_back({"--screenshot-on", file, true});
    for (const auto& [flag, file, makesFolders] : outputs)
        if (const std::string why = CannotWrite(file, makesFolders); !why.empty())
            return std::string(flag) + " " + file + " cannot be written: " + why;
    return {};
}

int Run(const siren::app::Options& o) {
    using namespace siren::app;
    switch (o.command) {
        case Command::Window:
            return RunWindow(o);
        case Command::Play:
            return RunPlay(o);
        case Command::Campaign:
            return RunCampaign(o);
        case Command::Replay:
            return RunReplay(o);
        case Command::Validate:
            return siren::ValidateContent(
                o.folder.empty() ? siren::ContentDir() : std::filesystem::path(o.folder),
                std::cout);
    }
    return Fail("unknown command");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace siren::app;
    // The run's log, prefs store, link opener and promo feeds, until main
    // returns, or for as long as the browser's loop plays on after it.
    auto app = std::make_unique<siren::AppContext>();
    const ParseResult parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.text.empty()) {
        std::fputs(parsed.text.c_str(), stdout);
        return 0;
    }
    if (!parsed.options) return Fail(parsed.error);
    const Options& o = *parsed.options;

    if (!o.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.dataDir, ec);
        siren::PrefsStore::Open(std::filesystem::path(o.dataDir) / "prefs.sqlite3");
    }
    if (const std::string why = UnwritableOutput(o); !why.empty()) return Fail(why);
    try {
        const int code = Run(o);
        if (siren::FramesRunAfterMain()) (void)app.release();
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "siren-city: stopped by an unexpected error: %s\n", e.what());
        return kExitUnexpected;
    }
}

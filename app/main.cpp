// siren-city: the game's executable.
//
// Initialization: parse the command line, point the preferences store at its
// folder. Then one of: the game in a window (the default; the campaign
// headless when there is no display), a mission or the campaign headless, or
// the content validator. Every mode runs the same engine and
// components; only the backends differ.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/session.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/scene/validate.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "siren-city: %s\n", message.c_str());
    return siren::app::kExitBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace siren::app;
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

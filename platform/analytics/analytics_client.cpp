/*
 * Builds a JSON record for each screen or event logged, shows it to the world's observer and
 * appends it as one line to a file. LogScreen and LogEvent supply only their own fields; Write
 * puts the time, tracking code and product identity around them. Folder, observer and the set of
 * files already warned about sit in a world service, so a world's clients share them. A failed
 * write becomes a log warning, not an error for the caller.
 */
#include "platform/analytics/analytics_client.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "platform/core/content_dir.h"
#include "platform/core/log.h"

namespace siren {
namespace {

// What one world's clients share: where they write, who else hears, and the
// files already warned about.
struct AnalyticsState final : WorldService {
    explicit AnalyticsState(World&) {}
    std::filesystem::path directory;
    AnalyticsClient::Observer observer;
    std::set<std::filesystem::path> warned;
};

std::string UtcNow() {
    // Whole seconds in UTC. gmtime_r fills the local tm rather than the static buffer that gmtime
    // shares.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// One warning per file, so a read-only folder does not fill the log.
void WarnOnce(World& world, const std::filesystem::path& file, const std::string& why) {
    if (!world.Service<AnalyticsState>().warned.insert(file).second) return;
    Log::Warning("Analytics: cannot write \"" + file.string() + "\" (" + why +
                 "); screens and events are not recorded. Set SIREN_ANALYTICS_DIR to a writable "
                 "folder.");
}

}  // namespace

SIREN_COMPONENT(AnalyticsClient) {
    c.field("androidTrackingCode", &AnalyticsClient::androidTrackingCode);
    c.field("IOSTrackingCode", &AnalyticsClient::IOSTrackingCode);
    c.field("otherTrackingCode", &AnalyticsClient::otherTrackingCode);
    c.field("productName", &AnalyticsClient::productName);
    c.field("bundleIdentifier", &AnalyticsClient::bundleIdentifier);
    c.field("bundleVersion", &AnalyticsClient::bundleVersion);
    c.op("LogScreen", &AnalyticsClient::LogScreen);
}

void AnalyticsClient::SetDirectory(World& world, std::filesystem::path directory) {
    world.Service<AnalyticsState>().directory = std::move(directory);
}

std::filesystem::path AnalyticsClient::Directory(const World& world) {
    if (const auto* state = world.FindService<AnalyticsState>(); state && !state->directory.empty())
        return state->directory;
    // A variable set to an empty string counts as unset.
    if (const char* dir = std::getenv("SIREN_ANALYTICS_DIR"); dir && dir[0]) return dir;
    const std::filesystem::path state = UserFolder("XDG_STATE_HOME", ".local/state");
    // An empty path means that no folder was found. It is passed on bare, because appending a name
    // would turn it into a path relative to the working directory.
    return state.empty() ? state : state / "siren-city";
}

std::filesystem::path AnalyticsClient::FilePath(const World& world) {
    const std::filesystem::path dir = Directory(world);
    return dir.empty() ? dir : dir / "analytics.jsonl";
}

void AnalyticsClient::SetObserver(World& world, Observer observer) {
    world.Service<AnalyticsState>().observer = std::move(observer);
}

const std::string& AnalyticsClient::trackingCode() const {
    const std::string& platform = world().application().platform;
    if (platform == "android") return androidTrackingCode;
    if (platform == "iphone") return IOSTrackingCode;
    return otherTrackingCode;
}

void AnalyticsClient::LogScreen(const std::string& title) {
    Write({{"hit", "screenview"}, {"screen", title}});
}

void AnalyticsClient::LogEvent(const std::string& eventCategory, const std::string& eventAction,
                               const std::string& eventLabel, int64_t value) {
    Write({{"hit", "event"},
           {"category", eventCategory},
           {"action", eventAction},
           {"label", eventLabel},
           {"value", value}});
}

void AnalyticsClient::Write(Json fields) {
    Json record = {{"time", UtcNow()},
                   {"trackingCode", trackingCode()},
                   {"product", productName},
                   {"version", bundleVersion},
                   {"bundle", bundleIdentifier}};
    // Merged last, so a caller's field replaces an identity field of the same name.
    for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
    // The observer comes before any file work, so it gets the record even when no folder can be
    // found or written.
    if (const auto* o = world().FindService<AnalyticsState>(); o && o->observer)
        o->observer(record);

    const std::filesystem::path file = FilePath(world());
    if (file.empty()) {
        // There is no path to remember the warning by, so the bare file name serves as its key.
        WarnOnce(world(), "analytics.jsonl",
                 "neither SIREN_ANALYTICS_DIR, XDG_STATE_HOME nor HOME is set");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        WarnOnce(world(), file, ec.message());
        return;
    }
    std::FILE* out = std::fopen(file.c_str(), "a");
    if (!out) {
        WarnOnce(world(), file, std::strerror(errno));
        return;
    }
    // The replace handler substitutes invalid UTF-8, on which a default dump would throw. Line
    // breaks inside strings are escaped, so a record stays on one line.
    const std::string line = record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    // fclose flushes the buffer, so a full disk may show only here. It stands first in the test so
    // that the file is closed after a short write too.
    if (std::fclose(out) != 0 || !written) WarnOnce(world(), file, "the write failed");
}

}  // namespace siren

/*
 * Logs through an AnalyticsClient in a harness world and checks the records, the folder and the
 * tracking code it picks. The fixture sets the product fields on the component, and points the
 * world's analytics folder into a temporary directory so that records can be read back from disk.
 * Folder and observer belong to a world and are set through static calls, so tests that change
 * them work on the fixture's world.
 */
#include "platform/analytics/analytics_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "tests/support/harness.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty list, which the caller's size check then reports. A
// line that isn't valid JSON makes the parse throw and fails the test.
std::vector<Json> ReadRecords(const fs::path& file) {
    std::vector<Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
}

using testing::ScopedEnv;

// Member order matters: client is bound to a component inside h, and tmp is declared first so that
// its folder outlives the world.
class AnalyticsClientTest : public ::testing::Test {
protected:
    AnalyticsClientTest() {
        AnalyticsClient::SetDirectory(h.world, tmp.path() / "state");
        client.androidTrackingCode = "UA-ANDROID";
        client.IOSTrackingCode = "UA-IOS";
        client.otherTrackingCode = "UA-OTHER";
        client.productName = "Siren City";
        client.bundleVersion = "1.2";
        client.bundleIdentifier = "com.example.siren";
    }
    // Observers set by a test capture its locals by reference, and those are gone by now, so the
    // observer is dropped before the world is torn down.
    ~AnalyticsClientTest() override { AnalyticsClient::SetObserver(h.world, nullptr); }
    testing::TempDir tmp;
    testing::Harness h;
    AnalyticsClient& client = h.Object("Analytics").AddComponent<AnalyticsClient>();
};

TEST_F(AnalyticsClientTest, ScreensAndEventsAreAppendedAsJsonLines) {
    client.LogScreen("Main Menu");
    client.LogEvent("ads", "shown", "interstitial", 3);
    const fs::path file = tmp.path() / "state" / "analytics.jsonl";
    EXPECT_EQ(AnalyticsClient::FilePath(h.world), file);
    const std::vector<Json> records = ReadRecords(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["hit"], "screenview");
    EXPECT_EQ(records[0]["screen"], "Main Menu");
    EXPECT_EQ(records[0]["trackingCode"], "UA-OTHER");
    EXPECT_EQ(records[0]["product"], "Siren City");
    EXPECT_EQ(records[0]["version"], "1.2");
    EXPECT_EQ(records[0]["bundle"], "com.example.siren");
    // The clock varies, so the length alone is checked: ten characters of date, a T, eight of time
    // and a Z make 20.
    EXPECT_EQ(records[0]["time"].get<std::string>().size(), 20u);  // 2026-01-02T03:04:05Z
    EXPECT_EQ(records[1]["hit"], "event");
    EXPECT_EQ(records[1]["category"], "ads");
    EXPECT_EQ(records[1]["action"], "shown");
    EXPECT_EQ(records[1]["label"], "interstitial");
    EXPECT_EQ(records[1]["value"], 3);
}

TEST_F(AnalyticsClientTest, TrackingCodeFollowsThePlatform) {
    struct Case {
        const char* platform;
        const char* code;
    };
    for (const Case& c :
         {Case{"android", "UA-ANDROID"}, Case{"iphone", "UA-IOS"}, Case{"linux", "UA-OTHER"}}) {
        // The platform changes after the component was made, so the code has to be chosen at each
        // call.
        h.world.application().platform = c.platform;
        EXPECT_EQ(client.trackingCode(), c.code) << c.platform;
    }
}

TEST_F(AnalyticsClientTest, FolderComesFromTheSettingThenTheEnvironment) {
    // An empty path takes back the fixture's setting and lets the environment decide.
    AnalyticsClient::SetDirectory(h.world, {});
    const std::string home = (tmp.path() / "home").string();
    ScopedEnv homeEnv("HOME", home.c_str());
    {
        // With both variables set this one wins, and its path is used as it stands, without
        // siren-city added.
        ScopedEnv dir("SIREN_ANALYTICS_DIR", (tmp.path() / "chosen").c_str());
        ScopedEnv state("XDG_STATE_HOME", (tmp.path() / "xdg").c_str());
        EXPECT_EQ(AnalyticsClient::Directory(h.world), tmp.path() / "chosen");
    }
    {
        ScopedEnv dir("SIREN_ANALYTICS_DIR", nullptr);
        ScopedEnv state("XDG_STATE_HOME", (tmp.path() / "xdg").c_str());
        EXPECT_EQ(AnalyticsClient::Directory(h.world), tmp.path() / "xdg" / "siren-city");
    }
    // A null, empty or relative state home is passed over in favour of HOME. The cast gives the
    // list's elements one type.
    for (const char* state : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        ScopedEnv dir("SIREN_ANALYTICS_DIR", nullptr);
        ScopedEnv xdg("XDG_STATE_HOME", state);
        EXPECT_EQ(AnalyticsClient::Directory(h.world),
                  fs::path(home) / ".local" / "state" / "siren-city");
    }
    AnalyticsClient::SetDirectory(h.world, tmp.path() / "set");
    EXPECT_EQ(AnalyticsClient::Directory(h.world), tmp.path() / "set");
    const World other;
    EXPECT_NE(AnalyticsClient::Directory(other), tmp.path() / "set")
        << "the setting is the world's";
}

TEST_F(AnalyticsClientTest, UnwritableFolderWarnsOnceAndTheObserverStillHears) {
    const fs::path blocker = tmp.path() / "blocker";
    // The temporary stream closes at the end of this statement. A regular file in the folder's
    // place makes creating the folder fail whatever the user's permissions.
    std::ofstream(blocker) << "a file where the folder should be";
    AnalyticsClient::SetDirectory(h.world, blocker / "state");
    std::vector<Json> seen;
    AnalyticsClient::SetObserver(h.world, [&](const Json& r) { seen.push_back(r); });
    client.LogScreen("One");
    client.LogScreen("Two");
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_EQ(h.log.lines().size(), 1u);
    EXPECT_EQ(h.log.lines()[0].level, LogLevel::Warning);
    EXPECT_NE(h.log.lines()[0].text.find((blocker / "state" / "analytics.jsonl").string()),
              std::string::npos);
}

}  // namespace
}  // namespace siren

/*
 * Checks which links OpenUrl passes on, which it refuses and what it logs, then runs
 * LaunchWithXdgOpen against a real script. The fixture tests compare two records, the links
 * launched and the log lines captured, so a refusal shows as one warning and no launch. The last
 * test works without the fixture: it puts its own script first on PATH and reads back the
 * arguments that script received.
 */
#include "platform/net/url_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/app_context.h"
#include "platform/core/log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/url_recorder.h"

namespace siren {
namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    UrlOpenerTest() { Log::SetEchoToStderr(false); }
    // The settings and the echo a test sets go with it.
    AppContext app_;
    // Declared after app_, so it is built later and destroyed earlier; keep this order.
    LogCapture log_;
    testing::UrlRecorder recorder_;
};

TEST_F(UrlOpenerTest, OpensWebAndStoreLinksAsGiven) {
    // The upper-case entry shows that a scheme matches in either case, while the link itself is
    // handed on unchanged.
    const std::vector<std::string> links = {
        "https://store.example.invalid/store/apps/details?id=com.example.siren",
        "http://store.example.invalid/gp/mas/dl/android?p=com.example.siren",
        "HTTPS://EXAMPLE.INVALID/",
        "market://details?id=com.example.siren",
    };
    for (const auto& link : links) EXPECT_TRUE(OpenUrl(link)) << link;
    EXPECT_EQ(recorder_.opened(), links);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(UrlOpenerTest, RefusesEverythingElseWithAWarning) {
    struct Case {
        std::string url;
        std::string reason;
    };
    const Case cases[] = {
        {"javascript:alert(1)",
         "scheme \"javascript\" is not allowed (allowed: http, https, market)"},
        {"file:///etc/passwd", "scheme \"file\" is not allowed"},
        {"data:text/html,<b>x</b>", "scheme \"data\" is not allowed"},
        {"", "the address is empty"},
        {"https://", "the address has no host"},
        {"https:///etc/passwd", "the address has no host"},
        {"https:example.invalid", "the address has no host"},
        {"market:", "the store address is empty after its scheme"},
        {"example.invalid/page", "the address has no scheme"},
        {"https://example.invalid/a b", "white space or a control character"},
        {"https://example.invalid/\n--help", "white space or a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Lines pile up across cases; without this the second case would count two.
        log_.Clear();
        EXPECT_FALSE(OpenUrl(c.url));
        // An assertion, not an expectation, because the checks below index the first line.
        ASSERT_EQ(log_.lines().size(), 1u);
        EXPECT_EQ(log_.lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log_.lines()[0].text.find("OpenUrl refused"), std::string::npos);
        EXPECT_NE(log_.lines()[0].text.find(c.reason), std::string::npos) << log_.lines()[0].text;
    }
    EXPECT_TRUE(recorder_.opened().empty());
}

TEST_F(UrlOpenerTest, StoreSchemesComeFromTheSettings) {
    // This list replaces the default one, so market is now refused; the upper-case entry still
    // matches a lower-case link.
    SetUrlOpenerSettings({.storeSchemes = {"AMZN"}});
    EXPECT_TRUE(OpenUrl("amzn://apps/android?p=com.example.siren"));
    EXPECT_FALSE(OpenUrl("market://details?id=com.example.siren"));
    EXPECT_EQ(recorder_.opened(),
              std::vector<std::string>{"amzn://apps/android?p=com.example.siren"});
}

TEST_F(UrlOpenerTest, FailedLaunchIsReported) {
    // The link passes every check and fails only at the launch, which has its own message.
    SetUrlOpenerForTests([](const std::string&) { return false; });
    EXPECT_FALSE(OpenUrl("https://example.invalid/"));
    EXPECT_TRUE(log_.Contains("OpenUrl could not open \"https://example.invalid/\""));
}

// A stand-in xdg-open on PATH shows the link arrives as one argument, with
// shell characters left alone.
TEST(XdgOpenTest, LinkIsPassedAsOneArgumentWithoutAShell) {
    testing::TempDir dir;
    const auto script = dir / "xdg-open";
    const auto out = dir / "args.txt";
    const auto marker = dir / "injected";
    // Writes the argument count and first argument to a temporary name, then renames it, so the
    // wait below never finds a half-written file.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string()
                          << ".tmp\"\nmv \"" << out.string() << ".tmp\" \"" << out.string()
                          << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    // Copied into a string, since setenv can invalidate the pointer getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new folder because the script still needs to find mv.
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);
    const std::string link =
        "https://example.invalid/?a=1&b=$(touch " + marker.string() + ");x`id`";
    const bool launched = LaunchWithXdgOpen(link);
    // Restored before the assertion, which would leave the test early on failure.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(launched);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The leading 1 is the argument count; a script that never ran leaves the text empty and fails
    // here too.
    EXPECT_EQ(text.str(), "1\n" + link + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace siren

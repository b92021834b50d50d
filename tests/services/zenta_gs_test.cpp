/*
 * Drives ZentaGS against the GameServices of a test world, with a store in a temporary directory
 * and a settable sign-in outcome. The fixture configures the service and makes the two buttons and
 * the status object; Start then wires a new ZentaGS to them and runs the frame in which it signs
 * in. Requests are answered in the service's pass of a frame, so the tests step the harness
 * between a call and its logged result. A separate test checks the form of the identifiers.
 */
#include "services/zenta_gs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/gameservices/game_services.h"
#include "services/gpgs_ids.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

class ZentaGSTest : public ::testing::Test {
protected:
    ZentaGSTest() {
        GameServicesSettings settings;
        settings.database = dir / "gameservices.sqlite3";
        settings.userName = "Alex";
        GPGSIds::DescribeTo(settings);
        services().Configure(settings);
        login.SetActive(true);
        logout.SetActive(false);
    }
    GameServices& services() { return h.world.Service<GameServices>(); }
    // Changes a copy of the current settings and configures again, so the database and the user
    // stay as the constructor set them.
    void SetSignIn(SignInOutcome outcome) {
        GameServicesSettings s = services().settings();
        s.signIn = outcome;
        services().Configure(s);
    }
    ZentaGS& Start() {
        GameObject& object = h.Object("GameServices");
        auto& gs = object.AddComponent<ZentaGS>();
        // The fields are set between AddComponent and the first frame, because Start runs in that
        // frame and already switches the buttons and writes the status.
        gs.btnLogin = &login;
        gs.btnLogout = &logout;
        gs.txtStatus = &status.AddComponent<Text>();
        h.Step();  // Start: activate and sign in
        return gs;
    }

    testing::TempDir dir;
    testing::Harness h;
    // These bind to objects made by h, so h has to be declared above them: members are initialised
    // in declaration order.
    GameObject& login = h.Object("btnLogin");
    GameObject& logout = h.Object("btnLogout");
    GameObject& status = h.Object("txtStatus");
};

TEST_F(ZentaGSTest, AlreadySignedInSwitchesTheButtonsWithoutARequest) {
    // Signs in directly, before the component exists; the step lets the answer arrive, and
    // clearing the log removes its traces.
    services().Activate();
    services().Authenticate({});
    h.Step();
    h.log.Clear();
    ZentaGS& gs = Start();
    EXPECT_FALSE(login.activeSelf());
    EXPECT_TRUE(logout.activeSelf());
    EXPECT_EQ(gs.statusText(), "Ready.");
    EXPECT_FALSE(gs.waitingForAuth());
    EXPECT_TRUE(h.log.lines().empty());
}

TEST_F(ZentaGSTest, SignInSucceedsFailsOrIsCancelled) {
    struct Case {
        SignInOutcome outcome;
        const char* status;
        bool signedIn;
    };
    const Case cases[] = {
        {SignInOutcome::Succeed, "Welcome Alex", true},
        {SignInOutcome::Fail, "Authentication failed.", false},
        {SignInOutcome::Cancel, "Authentication failed.", false},
    };
    for (const Case& c : cases) {
        // Without this, the session left by the Succeed case would send the next case down the
        // already-signed-in path, with no request.
        services().SignOut();
        SetSignIn(c.outcome);
        login.SetActive(true);
        logout.SetActive(false);
        h.log.Clear();
        ZentaGS& gs = Start();  // the answer arrives in the same frame's service pass
        EXPECT_FALSE(gs.waitingForAuth());
        EXPECT_EQ(gs.statusText(), c.status);
        EXPECT_EQ(gs.txtStatus->text, c.status);
        const auto lines = h.log.Texts();
        const auto asked = std::find(lines.begin(), lines.end(), "Authenticating...");
        // The search starts at the request line, so an answer logged before it does not count; if
        // the request is missing, it starts at the end and finds nothing.
        EXPECT_NE(std::find(asked, lines.end(), c.status), lines.end()) << "asked, then answered";
        EXPECT_EQ(login.activeSelf(), !c.signedIn) << "a failed sign-in leaves the button there";
        EXPECT_EQ(logout.activeSelf(), c.signedIn);
        // The cases share the same buttons, so this component is removed before the next one is
        // wired to them.
        h.world.Destroy(gs.gameObject());
        h.Step();
    }
}

TEST_F(ZentaGSTest, SigningOutAndInAgainSendsANewRequest) {
    ZentaGS& gs = Start();
    h.Step();
    ASSERT_EQ(gs.statusText(), "Welcome Alex");
    gs.Logout();
    EXPECT_EQ(gs.statusText(), "Signing out.");
    EXPECT_FALSE(services().IsSignedIn());
    EXPECT_TRUE(login.activeSelf());
    EXPECT_FALSE(logout.activeSelf());

    h.log.Clear();
    gs.Login();
    // No frame has run since Login, so the request is still waiting with its one callback; the
    // step below delivers it.
    EXPECT_TRUE(gs.waitingForAuth());
    EXPECT_EQ(gs.statusText(), "Authenticating...");
    EXPECT_EQ(services().pendingCallbacks(), 1u);
    h.Step();
    EXPECT_EQ(h.log.Texts(), (std::vector<std::string>{"Authenticating...", "Welcome Alex"}));
}

TEST_F(ZentaGSTest, ButtonsPassTheirFixedArguments) {
    ZentaGS& gs = Start();
    h.Step();
    h.log.Clear();
    gs.btnUnlockACH();
    gs.btnIncrementACH();
    gs.btnIncrementACH();
    gs.btnPostLB();
    h.Step();
    EXPECT_EQ(h.log.Texts(),
              (std::vector<std::string>{"Unlocking : true", "incremented : true",
                                        "incremented : true", "posted score : true"}));
    const std::string nine(GPGSIds::achievement_9_minutes);
    const std::string carrot(GPGSIds::achievement_eat_carrot);
    EXPECT_TRUE(services().Achievement(nine)->unlocked);
    EXPECT_EQ(services().Achievement(carrot)->steps, 2);
    EXPECT_EQ(services().BestScore(std::string(GPGSIds::leaderboard_high_score)), 12345);
    for (std::string_view id : GPGSIds::Achievements()) {
        if (id != nine && id != carrot) {
            // No record for the remaining ids shows that the buttons touched just the two
            // achievements named above.
            EXPECT_FALSE(services().Achievement(std::string(id)));
        }
    }

    gs.btnShowACH();
    gs.btnShowLB();
    EXPECT_EQ(services().screensShown(),
              (std::vector{GameScreen::Achievements, GameScreen::Leaderboards}));

    gs.Logout();
    h.log.Clear();
    gs.btnPostLB();
    h.Step();
    EXPECT_TRUE(h.log.Contains("posted score : false")) << "signed out: only logged";
}

TEST(GPGSIdsTest, IdentifiersHaveTheConsolesForm) {
    std::set<std::string_view> seen;
    for (std::string_view id : GPGSIds::Achievements()) {
        EXPECT_EQ(id.size(), 18u) << id;
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(c); }))
            << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 15u) << "all different";
    const std::string_view board = GPGSIds::leaderboard_high_score;
    EXPECT_EQ(board.size(), 18u);
    EXPECT_TRUE(std::all_of(board.begin(), board.end(),
                            [](char c) { return std::isalnum(c) || c == '-' || c == '_'; }));
    // Catches the leaderboard's id being a copy of an achievement's, which the form checks alone
    // would let through.
    EXPECT_FALSE(seen.count(board));
}

}  // namespace
}  // namespace siren

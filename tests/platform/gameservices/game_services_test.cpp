/*
 * Drives the game services through a harness world, with achievements and scores kept in a store
 * file in a temporary folder. A call queues its answer and a later frame of the harness delivers
 * it, so the tests make a call, step the harness and then look at the result. Settings go in with
 * Configure before Activate, and the tests that record something sign in first. Worlds set up from
 * the same settings share one store file, which is how the tests look at what is kept between runs
 * and between players.
 */
#include "platform/gameservices/game_services.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

constexpr const char* kStars = "CgkIachievement01";  // incremental, 3 steps
constexpr const char* kFirst = "CgkIachievement02";  // standard
constexpr const char* kBoard = "CgkIleaderboard01";

class GameServicesTest : public ::testing::Test {
protected:
    GameServicesTest() {
        // Nothing in the fixture creates the "store" folder, so the tests that expect results to
        // be kept also rely on the service making it.
        settings.database = dir / "store" / "gameservices.sqlite3";
        settings.userName = "Alex";
        // The number is the step total: 3 makes an achievement incremental, 0 leaves it without
        // steps.
        settings.achievements = {{kStars, 3, ""}, {kFirst, 0, ""}};
        settings.leaderboards = {{kBoard, ""}};
        Use(h);
    }
    // Hands over the settings as they are at this moment, so a test that changes one must call
    // this or Configure again before it signs in.
    GameServices& Use(testing::Harness& harness) {
        auto& s = harness.world.Service<GameServices>();
        s.Configure(settings);
        s.Activate();
        return s;
    }
    // The result a call hands its callback, after the frame that delivers it.
    template <class F>
    std::vector<bool> Results(F call) {
        // A vector instead of one bool, so that a missing or repeated answer fails the comparison
        // too. The callback writes to this local by reference, so the call must be one that is
        // answered within the single Step below.
        std::vector<bool> got;
        call([&](bool ok) { got.push_back(ok); });
        EXPECT_TRUE(got.empty()) << "never answered inside the call";
        h.Step();
        return got;
    }
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    void SignIn() {
        ASSERT_EQ(Results([&](auto cb) { services().Authenticate(cb); }), std::vector{true});
    }
    GameServices& services() { return h.world.Service<GameServices>(); }

    testing::TempDir dir;
    GameServicesSettings settings;
    // Declared last, so the world is destroyed before the settings and the temporary folder its
    // store lies in.
    testing::Harness h;
};

TEST_F(GameServicesTest, SignInOutcomes) {
    struct Case {
        SignInOutcome outcome;
        bool signedIn;
        const char* line;
    };
    const Case cases[] = {
        {SignInOutcome::Succeed, true, nullptr},
        {SignInOutcome::Fail, false, "Game services: the sign-in failed."},
        {SignInOutcome::Cancel, false, "Game services: the player cancelled the sign-in."},
    };
    for (const Case& c : cases) {
        // A new world for each outcome, so a sign-in from the previous case cannot carry over. The
        // outcome must be in settings before Use passes them on.
        testing::Harness local;
        settings.signIn = c.outcome;
        auto& s = Use(local);
        std::vector<bool> got;
        s.Authenticate([&](bool ok) { got.push_back(ok); });
        EXPECT_FALSE(s.IsSignedIn()) << "signed in when the answer arrives, not before";
        // One frame is enough to deliver the answer; the two extra would show a repeated one.
        local.Step(3);
        EXPECT_EQ(got, std::vector{c.signedIn}) << "exactly once";
        EXPECT_EQ(s.IsSignedIn(), c.signedIn);
        EXPECT_EQ(s.UserName(), c.signedIn ? "Alex" : "");
        if (c.line) {
            EXPECT_TRUE(local.log.Contains(c.line));
        }
    }
}

TEST_F(GameServicesTest, CallbacksQueuedDuringDeliveryWaitForTheNextFrame) {
    SignIn();
    std::vector<std::string> order;
    services().ReportScore(5, kBoard, [&](bool) {
        order.push_back("first");
        // Made while the first callback is still being delivered. A delivery loop that also took
        // in new entries would run both in one frame, and a callback that always reports again
        // would keep that frame from ending.
        services().ReportScore(6, kBoard, [&](bool) { order.push_back("second"); });
    });
    h.Step();
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    h.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(GameServicesTest, WithoutActivationOrSignInEverythingAnswersFalse) {
    // Configured but not activated, while the fixture's own service below is activated but not
    // signed in: two separate reasons to answer false.
    testing::Harness local;
    auto& inactive = local.world.Service<GameServices>();
    inactive.Configure(settings);
    std::vector<bool> got;
    inactive.Authenticate([&](bool ok) { got.push_back(ok); });
    local.Step();
    EXPECT_EQ(got, std::vector{false});
    EXPECT_FALSE(inactive.IsSignedIn());

    EXPECT_EQ(Results([&](auto cb) { services().ReportProgress(kFirst, 100, cb); }),
              std::vector{false});
    EXPECT_EQ(Results([&](auto cb) { services().ReportScore(1, kBoard, cb); }), std::vector{false});
    services().ShowAchievementsUI();
    EXPECT_TRUE(services().screensShown().empty());
}

TEST_F(GameServicesTest, AchievementsUnlockAndCountStepsInTheStore) {
    SignIn();
    // The bool return type matters: at(0) on a vector<bool> gives a proxy into the temporary
    // vector, which is gone after the return. at() also throws if no answer came, instead of
    // reading an empty vector.
    auto call = [&](auto f) -> bool { return Results(f).at(0); };
    EXPECT_TRUE(call([&](auto cb) { services().ReportProgress(kFirst, 100.0, cb); }));
    EXPECT_TRUE(services().Achievement(kFirst)->unlocked);

    EXPECT_TRUE(call([&](auto cb) { services().IncrementAchievement(kStars, 1, cb); }));
    EXPECT_EQ(services().Achievement(kStars)->steps, 1);
    EXPECT_FALSE(services().Achievement(kStars)->unlocked);
    // 1 + 5 would be 6; the count is held at the total of 3, and reaching it unlocks.
    EXPECT_TRUE(call([&](auto cb) { services().IncrementAchievement(kStars, 5, cb); }));
    EXPECT_EQ(services().Achievement(kStars)->steps, 3) << "steps stop at the total";
    EXPECT_TRUE(services().Achievement(kStars)->unlocked);

    EXPECT_FALSE(call([&](auto cb) { services().IncrementAchievement(kFirst, 1, cb); }))
        << "a standard achievement has no steps";
    EXPECT_FALSE(call([&](auto cb) { services().IncrementAchievement(kStars, 0, cb); }));
    EXPECT_FALSE(call([&](auto cb) { services().ReportProgress("CgkIunknown", 100, cb); }));
    EXPECT_FALSE(call([&](auto cb) { services().ReportScore(1, "CgkIotherboard", cb); }));

    // Kept on disk for the player: a new world reads the same store.
    testing::Harness later;
    auto& again = Use(later);
    again.Authenticate({});
    later.Step();
    EXPECT_TRUE(again.Achievement(kFirst)->unlocked);
    EXPECT_EQ(again.Achievement(kStars)->steps, 3);
}

TEST_F(GameServicesTest, LeaderboardKeepsTheBestScoreOfEachPlayer) {
    // A name that would break a query built from text.
    settings.userName = "O'Brien'); DROP TABLE scores; --";
    services().Configure(settings);
    SignIn();
    // 900 is below the 12345 reported before it and must still answer true; 20000000000 does not
    // fit in 32 bits.
    for (int64_t score : {int64_t{12345}, int64_t{900}, int64_t{20000000000}}) {
        EXPECT_EQ(Results([&](auto cb) { services().ReportScore(score, kBoard, cb); }),
                  std::vector{true});
    }
    EXPECT_EQ(services().BestScore(kBoard), 20000000000);

    services().SignOut();
    EXPECT_FALSE(services().IsSignedIn());
    settings.userName = "Sam";
    services().Configure(settings);
    SignIn();
    // nullopt, not 0, so that "no score yet" can be told from a score of zero.
    EXPECT_EQ(services().BestScore(kBoard), std::nullopt) << "another player's board is empty";
}

TEST_F(GameServicesTest, ScreensAreRecorded) {
    SignIn();
    services().ShowAchievementsUI();
    services().ShowLeaderboardUI();
    EXPECT_EQ(services().screensShown(),
              (std::vector{GameScreen::Achievements, GameScreen::Leaderboards}));
}

TEST_F(GameServicesTest, UnreadableStoreIsReportedAndTheGamePlaysOn) {
    // An ofstream does not create folders, so this comes first. The unnamed stream below closes at
    // the end of its statement, which puts the text on disk before Configure runs.
    std::filesystem::create_directories(settings.database.parent_path());
    std::ofstream(settings.database) << "this is not a database, just some text that is long "
                                        "enough to fill the header of one";
    services().Configure(settings);
    // Signing in still succeeds with a broken store; the report after it is what answers false.
    SignIn();
    EXPECT_EQ(Results([&](auto cb) { services().ReportProgress(kFirst, 100, cb); }),
              std::vector{false});
    bool named = false;
    for (const LogLine& line : h.log.lines())
        named |= line.level == LogLevel::Error &&
                 line.text.find(settings.database.string()) != std::string::npos;
    EXPECT_TRUE(named) << "the error names the file";
}

// The greeting names the account, never the login: "Welcome root" is out.
TEST(GameServicesDefaults, TheAccountGoesByItsFullNameNotItsLogin) {
    struct Case {
        const char *login, *fullName, *shown;
    };
    // The name is the part before the first comma, so "Alex Moreau,,," gives "Alex Moreau". A part
    // that is empty, blank as in " ,room 4", or equal to the login as with root gives "Player".
    for (const Case& c :
         {Case{"alex", "Alex Moreau,,,", "Alex Moreau"}, Case{"root", "root", "Player"},
          Case{"sam", "", "Player"}, Case{"kim", " ,room 4", "Player"}})
        EXPECT_EQ(GameServices::AccountName(c.login, c.fullName), c.shown) << c.login;
}

TEST(GameServicesDefaults, DesktopUserAndStoreFolder) {
    // The results depend on the machine, so just the parts that hold everywhere are checked.
    EXPECT_FALSE(GameServices::DesktopUserName().empty());
    EXPECT_EQ(GameServices::DefaultDatabasePath().filename(), "gameservices.sqlite3");
}

}  // namespace
}  // namespace siren

namespace siren {
namespace {

TEST_F(GameServicesTest, LeaderboardRanksShareTiesAndFindThePlayerOutsideTheLimit) {
    // Three players on one store file, each signing in in turn.
    for (auto [name, score] : {std::pair{"Bea", 20000}, {"Cy", 12345}, {"Alex", 12345}}) {
        // On the first pass nobody is signed in yet, so signing out must be harmless then.
        services().SignOut();
        settings.userName = name;
        Use(h);
        SignIn();
        const int points = score;  // a structured binding Clang 14 cannot capture
        ASSERT_EQ(Results([&](auto cb) { services().ReportScore(points, kBoard, cb); }),
                  std::vector{true});
    }
    std::optional<GameServices::ScoreRow> own;
    const auto rows = services().Scores(kBoard, 10, &own);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].player, "Bea");
    EXPECT_EQ(rows[0].rank, 1);
    // 20000 takes rank 1 and both 12345 scores take rank 2. The order of the two is left open, so
    // their names are not checked.
    EXPECT_EQ(rows[1].rank, 2);
    EXPECT_EQ(rows[2].rank, 2) << "equal scores share a rank";
    ASSERT_TRUE(own);
    EXPECT_EQ(own->player, "Alex");
    EXPECT_EQ(own->rank, 2);

    EXPECT_EQ(services().Scores(kBoard, 1, &own).size(), 1u);
    ASSERT_TRUE(own) << "the player's own row comes even past the limit";
    EXPECT_EQ(own->score, 12345);
}

TEST_F(GameServicesTest, AScreenStaysOpenUntilClosedOrSignedOut) {
    SignIn();
    services().ShowAchievementsUI();
    EXPECT_EQ(services().openScreen(), GameScreen::Achievements);
    const auto rows = services().AchievementRows();
    ASSERT_EQ(rows.size(), 2u) << "every achievement of the game, stored or not";
    // Rows follow the order of settings.achievements, where kStars comes first; with nothing
    // reported, it is still locked.
    EXPECT_EQ(rows[0].def->id, kStars);
    EXPECT_FALSE(rows[0].state.unlocked);
    services().CloseScreen();
    EXPECT_FALSE(services().openScreen());
    services().ShowLeaderboardUI();
    // Signing out must close the screen by itself, and it leaves no player whose rows could be
    // listed.
    services().SignOut();
    EXPECT_FALSE(services().openScreen());
    EXPECT_TRUE(services().AchievementRows().empty());
}

}  // namespace
}  // namespace siren

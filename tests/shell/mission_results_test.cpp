// The mission results file: what a completion keeps, what a later game
// reads back, and a damaged file left as the player had it.
#include "shell/mission_results.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace siren {
namespace {

std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MissionResults, BestTimesAndScoresLastIntoTheNextGame) {
    testing::TempDir dir;
    const auto file = dir / "results.json";
    struct Case {
        double seconds;
        int score;
        bool newBestTime, newBestScore;
        double bestTime;
    };
    {
        MissionResults results(file);
        EXPECT_FALSE(results.Of(3).openingSeen);
        // The best time and the best score are kept apart and may come from different runs. The
        // second run is slower but scores 600, so only the score is new; the third scores less but
        // takes 70 seconds, so only the time is. The record ends as 70 and 600.
        for (const Case& c : {Case{80, 500, true, true, 80}, Case{90, 600, false, true, 80},
                              Case{70, 400, true, false, 70}}) {
            const MissionCompletion done = results.RecordCompletion(3, c.seconds, 90, c.score);
            EXPECT_EQ(done.newBestTime, c.newBestTime) << c.seconds;
            EXPECT_EQ(done.newBestScore, c.newBestScore) << c.score;
            EXPECT_EQ(done.bestTime, c.bestTime);
        }
        // Mission 5 is marked but not completed, so the later read can tell a seen opening from a
        // completion.
        results.MarkOpeningSeen(5);
    }
    // The first object went out of scope above, so these values can only come from the file.
    const MissionResults later(file);
    EXPECT_EQ(later.error(), "");
    EXPECT_EQ(later.Of(3).bestTime, 70);
    EXPECT_EQ(later.Of(3).bestScore, 600);
    EXPECT_EQ(later.Of(3).completions, 3);
    EXPECT_TRUE(later.Of(3).openingSeen) << "a completed mission has shown its opening";
    EXPECT_TRUE(later.Of(5).openingSeen);
    EXPECT_EQ(later.Of(5).completions, 0);
    EXPECT_FALSE(later.Of(1).openingSeen);
    EXPECT_EQ(later.Of(9).completions, 0) << "no mission 9";
}

TEST(MissionResults, ADamagedFileIsNamedAndKeptAsItWas) {
    testing::TempDir dir;
    const auto file = dir / "results.json";
    // In turn: a negative time, a mission number out of range, a list where an object belongs, and
    // text cut off before its closing braces.
    for (const std::string text :
         {"{\"missions\": {\"2\": {\"bestTime\": -4}}}", "{\"missions\": {\"12\": {}}}",
          "{\"missions\": [1, 2]}", "{\"missions\": {\"1\": {\"openingSeen\": true},"}) {
        SCOPED_TRACE(text);
        std::ofstream(file) << text;
        MissionResults results(file);
        EXPECT_NE(results.error().find(file.string()), std::string::npos) << results.error();
        // The cut-off text does say true for mission 1, so this shows that nothing is taken from a
        // file that fails to parse.
        EXPECT_FALSE(results.Of(1).openingSeen);
        // Recording would normally write the file; after a failed read it changes only the results
        // in memory.
        results.RecordCompletion(2, 50, 100, 900);
        EXPECT_EQ(Slurp(file), text) << "the player's file was written over";
        EXPECT_EQ(results.Of(2).bestScore, 900) << "the game still keeps this session's results";
    }
}

}  // namespace
}  // namespace siren

/*
 * Checks the player's record of eight integers against the store file beneath it: defaults, write
 * order, repair of unusable values, saturation, reset and recovery from a damaged file. The record
 * is loaded from the store on first use and then answers from memory, and setting one property
 * saves them all. Tests therefore call Restart to see what really reached the file, and go to the
 * store directly to plant values that the setters did not write. An observer on the store reports
 * the writes, and a log capture the warnings.
 */
#include "shell/preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/app_context.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

namespace fs = std::filesystem;
using Reports = std::vector<std::pair<std::string, int>>;

// Ties a store key to its getter and setter through member pointers, so that one loop can cover
// all the properties. The fallback is what the getter returns when the store has no such key.
struct Property {
    const char* key;
    int (Preferences::*get)() const;
    void (Preferences::*set)(int);
    int fallback;
};

// In the fixed key order.
const Property kProperties[] = {
    {"level", &Preferences::Level, &Preferences::SetLevel, 1},
    {"levelUnlock", &Preferences::LevelUnlock, &Preferences::SetLevelUnlock, 1},
    {"score", &Preferences::Score, &Preferences::SetScore, 0},
    {"rateUs", &Preferences::RateUs, &Preferences::SetRateUs, 1},
    {"control", &Preferences::Control, &Preferences::SetControl, 1},
    {"swordSelected", &Preferences::SwordSelected, &Preferences::SetSwordSelected, 1},
    {"sword1Unlock", &Preferences::Sword1Unlock, &Preferences::SetSword1Unlock, 0},
    {"sword2Unlock", &Preferences::Sword2Unlock, &Preferences::SetSword2Unlock, 0},
};

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEchoToStderr(false);
        Restart();
    }
    void TearDown() override { Preferences::ForgetInstanceForTests(); }

    // What a new process sees: the store reopens the file, the record loads afresh.
    void Restart() {
        // Both halves are needed: without the second line the old record would go on answering
        // from memory, and a value that never reached the file would still seem to be saved.
        PrefsStore::Open(file_);
        Preferences::ForgetInstanceForTests();
    }
    void RecordSaves() {
        // Reports come in the order of the writes, and a write that leaves the stored value as it
        // was is not reported.
        PrefsStore::SetObserver(
            [this](std::string_view key, int value) { reports_.emplace_back(key, value); });
    }
    void ExpectDefaults() {
        for (const Property& p : kProperties) {
            EXPECT_EQ((prefs().*p.get)(), p.fallback) << p.key;
        }
    }
    Preferences& prefs() { return Preferences::Instance(); }
    PrefsStore& store() { return PrefsStore::Instance(); }

    testing::TempDir dir_;
    // Built from dir_, so it must be declared after it.
    fs::path file_ = dir_ / "prefs.sqlite3";
    AppContext app_;  // the store, its observer and the quiet log go with the test
    Reports reports_;
};

TEST_F(PreferencesTest, EmptyStoreReadsTheDefaultsAndWritesNothing) {
    RecordSaves();
    ExpectDefaults();
    EXPECT_TRUE(reports_.empty());
    // Reading could still have left keys behind without a report, so the reopened file is checked
    // as well.
    Restart();
    for (const Property& p : kProperties) EXPECT_FALSE(store().HasKey(p.key)) << p.key;
}

TEST_F(PreferencesTest, WritingOnePropertyStoresAllEightKeysInTheFixedOrder) {
    RecordSaves();
    prefs().SetScore(250);
    Reports expected;
    for (const Property& p : kProperties) {
        // Score carries the new 250 and the other seven keys their fallbacks, since a first write
        // into an empty store has to create them all.
        expected.emplace_back(p.key, std::string_view(p.key) == "score" ? 250 : p.fallback);
    }
    EXPECT_EQ(reports_, expected);

    // A key lost from the store comes back with the next write of any property.
    store().DeleteKey("control");
    ASSERT_TRUE(store().Save());
    reports_.clear();
    prefs().SetLevel(3);
    // All eight are written again, but only two change the store: level goes from 1 to 3, and the
    // deleted control returns with the 1 still held in memory. Score is already 250 there, so it
    // is not reported.
    EXPECT_EQ(reports_, (Reports{{"level", 3}, {"control", 1}}));

    Restart();
    EXPECT_EQ(prefs().Score(), 250);
    EXPECT_EQ(prefs().Level(), 3);
    for (const Property& p : kProperties) EXPECT_TRUE(store().HasKey(p.key)) << p.key;
}

TEST_F(PreferencesTest, EveryPropertyReadsBackItsLastValueAfterARestart) {
    // Matched by index with kProperties, so level gets 5 and sword2Unlock gets 0. Each property is
    // first set to 1000, which makes that last 0 a real overwrite and not just the default showing
    // through.
    const int values[] = {5, 9, 1200, 17, 2, -1, 7, 0};
    for (size_t i = 0; i < std::size(kProperties); ++i) {
        (prefs().*kProperties[i].set)(1000);
        (prefs().*kProperties[i].set)(values[i]);
        EXPECT_EQ((prefs().*kProperties[i].get)(), values[i]) << kProperties[i].key;
    }
    Restart();
    for (size_t i = 0; i < std::size(kProperties); ++i) {
        EXPECT_EQ((prefs().*kProperties[i].get)(), values[i]) << kProperties[i].key;
        EXPECT_EQ(store().GetInt(kProperties[i].key), values[i]) << kProperties[i].key;
    }
}

// A hand-edited or damaged store: a mission or unlock count the game cannot
// use reads as the nearest usable one, with a warning, and the file keeps it
// until the next write. Kept-only keys read and save back exactly as stored.
TEST_F(PreferencesTest, OnlyUnusableMissionCountsAreReadAsTheNearestSensibleOne) {
    struct Case {
        const char* key;
        int stored, read;
    };
    // Level is held to 1 through 13, so 0 reads as 1 and INT_MAX as 13. LevelUnlock has a lower
    // limit of 1 but no upper one. The other keys come back unchanged, however odd, and must give
    // no warning.
    const Case cases[] = {
        {"level", 0, 1},
        {"level", INT_MAX, 13},
        {"level", 8, 8},
        {"levelUnlock", INT_MIN, 1},
        {"levelUnlock", -3, 1},
        {"levelUnlock", INT_MAX, INT_MAX},
        {"score", -5, -5},
        {"rateUs", INT_MIN, INT_MIN},
        {"rateUs", -1, -1},
        {"control", -7, -7},
        {"sword1Unlock", INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        ASSERT_TRUE(store().DeleteAll());
        store().SetInt(c.key, c.stored);
        ASSERT_TRUE(store().Save());
        Restart();
        // Restart only drops the old record; the new one loads at the first prefs() call below, so
        // a capture made here still catches its warning.
        LogCapture log;
        const Property& p = *std::find_if(std::begin(kProperties), std::end(kProperties),
                                          [&](const Property& q) { return q.key == c.key; });
        EXPECT_EQ((prefs().*p.get)(), c.read);
        EXPECT_EQ(log.lines().size(), c.read == c.stored ? 0u : 1u)
            << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(store().GetInt(c.key), c.stored) << "nothing written on a read";
        // Saving one property saves all eight, so the repaired value now replaces the stored one:
        // a level of INT_MAX becomes 13 in the file.
        prefs().SetSword2Unlock(1);
        EXPECT_EQ(store().GetInt(c.key), c.read) << "another key's write saves what was read";
        Restart();
    }
}

// At the top of an int the counters stop rather than wrap to a negative
// number that locks every mission.
TEST_F(PreferencesTest, CountersSaturateAtTheTop) {
    // Planted through the store itself, so that the record has to load the top value before it
    // counts on from it.
    store().SetInt("levelUnlock", INT_MAX);
    store().SetInt("rateUs", INT_MAX);
    ASSERT_TRUE(store().Save());
    Restart();
    prefs().IncrementLevelUnlock();
    prefs().IncrementRateUs();
    EXPECT_EQ(prefs().LevelUnlock(), INT_MAX);
    EXPECT_EQ(prefs().RateUs(), INT_MAX);
    Restart();
    EXPECT_EQ(store().GetInt("levelUnlock"), INT_MAX);
    EXPECT_EQ(prefs().LevelUnlock(), INT_MAX);
}

TEST_F(PreferencesTest, CompletingTheLastMissionTwiceRaisesLevelUnlockPastEight) {
    prefs().SetLevel(8);
    prefs().SetLevelUnlock(8);
    for (int completion = 0; completion < 2; ++completion) {
        // Level stays at 8 throughout, so the condition holds both times and the count goes from 8
        // to 9 to 10. Nothing may cap it at the number of missions.
        if (prefs().Level() <= 8) prefs().IncrementLevelUnlock();
    }
    EXPECT_EQ(prefs().LevelUnlock(), 10);
    Restart();
    EXPECT_EQ(prefs().LevelUnlock(), 10);
}

TEST_F(PreferencesTest, ResetWipesTheWholeStoreAndReloadsTheDefaults) {
    prefs().SetLevel(5);
    prefs().SetLevelUnlock(6);
    prefs().SetRateUs(4);
    // Not one of the eight keys, so it goes only if Reset clears the whole store and not just its
    // own entries.
    store().SetInt("tutorialSeen", 1);  // kept by someone else
    ASSERT_TRUE(store().Save());

    prefs().Reset();
    ExpectDefaults();
    EXPECT_FALSE(store().HasKey("tutorialSeen"));
    Restart();
    ExpectDefaults();
    EXPECT_FALSE(store().HasKey("tutorialSeen"));
    EXPECT_FALSE(store().HasKey("level")) << "Reset itself writes nothing back";
}

TEST_F(PreferencesTest, BadStoreFileIsSetAsideAndTheGameGoesOnFromTheDefaults) {
    prefs().SetLevel(4);
    // Moves the store on to another file before the first one is overwritten. The stream below is
    // a temporary, so its text is written out and closed by the end of that statement.
    PrefsStore::Open(dir_ / "elsewhere.sqlite3");
    std::ofstream(file_, std::ios::trunc) << "not a store";

    LogCapture log;
    Restart();
    ExpectDefaults();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(log.lines()[0].text.starts_with("Prefs: \"" + file_.string() +
                                                "\" is not a valid preferences store"))
        << log.lines()[0].text;

    // Neither the default of 1 nor the earlier 4, so reading 2 after a restart proves that a
    // working store has taken the place of the bad file.
    prefs().SetLevel(2);
    Restart();
    EXPECT_EQ(prefs().Level(), 2);
}

}  // namespace
}  // namespace siren

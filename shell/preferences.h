// The game's saved progress: eight integers mirrored from the player-preferences
// store. Reads come from the fields; every write saves all eight keys and
// flushes, so a later process reads back exactly the last value written.
// A stored mission or unlock count the game cannot use (a hand-edited or
// damaged store) is read as the nearest usable one, with a warning; every
// other key reads exactly as stored. Counters stop at the top of an int
// instead of wrapping into values that lock missions.
#pragma once

#include <array>
#include <climits>
#include <memory>
#include <string_view>

namespace siren {

class Preferences {
public:
    // Created and loaded at first use, from whichever scene that happens in.
    [[nodiscard]] static Preferences& Instance();

    [[nodiscard]] int Level() const { return level_; }
    void SetLevel(int value) { Write(level_, value); }
    [[nodiscard]] int LevelUnlock() const { return levelUnlock_; }
    void SetLevelUnlock(int value) { Write(levelUnlock_, value); }
    // One more completion, saturating.
    void IncrementLevelUnlock() { Write(levelUnlock_, SaturatingAdd(levelUnlock_, 1)); }
    [[nodiscard]] int Score() const { return score_; }
    void SetScore(int value) { Write(score_, value); }
    [[nodiscard]] int RateUs() const { return rateUs_; }
    void SetRateUs(int value) { Write(rateUs_, value); }
    // One more visit, saturating.
    void IncrementRateUs() { Write(rateUs_, SaturatingAdd(rateUs_, 1)); }
    [[nodiscard]] int Control() const { return control_; }
    void SetControl(int value) { Write(control_, value); }
    [[nodiscard]] int SwordSelected() const { return swordSelected_; }
    void SetSwordSelected(int value) { Write(swordSelected_, value); }
    [[nodiscard]] int Sword1Unlock() const { return sword1Unlock_; }
    void SetSword1Unlock(int value) { Write(sword1Unlock_, value); }
    [[nodiscard]] int Sword2Unlock() const { return sword2Unlock_; }
    void SetSword2Unlock(int value) { Write(sword2Unlock_, value); }

    // Clears the whole store, keys that others keep there included, flushes,
    // and reloads the defaults.
    void Reset();

    // Empties the slot so the next Instance() loads afresh, as a new process would.
    static void ForgetInstanceForTests();

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

private:
    struct Field {
        std::string_view key;
        int Preferences::*value;
        int fallback;
        int min, max;  // what the game can make sense of
    };
    [[nodiscard]] static int SaturatingAdd(int a, int b) {
        int sum;
        return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT_MAX : INT_MIN) : sum;
    }
    // The keys in their fixed order, with the defaults.
    static const std::array<Field, 8> kFields;
    static std::unique_ptr<Preferences> instance_;

    Preferences();
    void Load();
    void Save();
    void Write(int& field, int value);

    int level_{};
    int levelUnlock_{};
    int score_{};
    int rateUs_{};
    int control_{};
    int swordSelected_{};
    int sword1Unlock_{};
    int sword2Unlock_{};
};

}  // namespace siren

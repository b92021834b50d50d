// The game-services plugin, kept locally: a signed-in player (the desktop
// user, or a name from the settings), achievements with incremental steps and
// leaderboards stored per player in one SQLite file in the store folder, and
// the achievements and leaderboards screens: one at a time is open until
// CloseScreen (the desktop draws it over the game and closes it with Back or
// Escape; headless runs only log and record it).
//
// Timing: every call that takes a callback delivers it exactly once, on the
// main thread, from this service's Update (the services' pass of the frame
// phase after the call), never inside the call. A delivery pass runs only
// what was queued when it began; callbacks queued meanwhile wait for the next
// frame.
//
// Until Activate makes it the world's social service, the calls answer as a
// platform without one: nobody signed in, every callback false.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/sqlite/statement.h"

namespace siren {

struct AchievementDef {
    std::string id;
    int totalSteps = 0;       // 0: a standard achievement, unlocked in one go
    std::string name;         // shown on the achievements screen; the id when empty
    std::string description;  // how it is earned, shown beside the name
};

struct LeaderboardDef {
    std::string id;
    std::string name;  // shown on the leaderboards screen; the id when empty
};

// What a sign-in does; tests make it fail or be cancelled.
enum class SignInOutcome { Succeed, Fail, Cancel };

struct GameServicesSettings {
    // Empty: gameservices.sqlite3 beside the preferences store.
    std::filesystem::path database;
    // Empty: the desktop user's full name (DesktopUserName).
    std::string userName;
    SignInOutcome signIn = SignInOutcome::Succeed;
    // The game's console entries; other ids are refused.
    std::vector<AchievementDef> achievements;
    std::vector<LeaderboardDef> leaderboards;
};

enum class GameScreen { Achievements, Leaderboards };

using ResultCallback = std::function<void(bool)>;

class GameServices : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kGameServices;
    explicit GameServices(World& world);
    ~GameServices() override;

    // Replaces the settings; an open store is closed and the next use opens
    // the (possibly new) file.
    void Configure(GameServicesSettings settings);
    [[nodiscard]] const GameServicesSettings& settings() const { return settings_; }

    // Makes the plugin the platform's social service.
    void Activate();
    [[nodiscard]] bool activated() const { return activated_; }

    // Without delay.
    [[nodiscard]] bool IsSignedIn() const { return activated_ && signedIn_; }
    // Signs the local user in; true at once (next frame) when already signed in.
    void Authenticate(ResultCallback callback);
    // Valid after a successful sign-in; empty before.
    [[nodiscard]] const std::string& UserName() const { return userName_; }
    // At once, no callback.
    void SignOut();

    // 100.0 unlocks; for an incremental achievement a lower value sets that
    // share of its steps (never fewer than it has).
    void ReportProgress(const std::string& achievementId, double progress, ResultCallback callback);
    void IncrementAchievement(const std::string& achievementId, int steps, ResultCallback callback);
    // Keeps the player's best (highest) score.
    void ReportScore(int64_t score, const std::string& leaderboardId, ResultCallback callback);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();

    // What the store holds for the signed-in player.
    struct AchievementState {
        int steps = 0;
        bool unlocked = false;
    };
    [[nodiscard]] std::optional<AchievementState> Achievement(const std::string& achievementId);
    [[nodiscard]] std::optional<int64_t> BestScore(const std::string& leaderboardId);
    [[nodiscard]] const std::vector<GameScreen>& screensShown() const { return screens_; }

    // The screen open now, if any; closing one that is not open does nothing.
    [[nodiscard]] std::optional<GameScreen> openScreen() const { return open_; }
    void CloseScreen();

    // What the screens list, for the signed-in player (empty when nobody is).
    struct AchievementRow {
        const AchievementDef* def;
        AchievementState state;
    };
    [[nodiscard]] std::vector<AchievementRow> AchievementRows();
    struct ScoreRow {
        int rank = 0;  // 1 for the best; equal scores share a rank
        std::string player;
        int64_t score = 0;
    };
    // Best first, at most `limit` rows; `own` gets the player's row when
    // they have a score, inside the limit or not.
    [[nodiscard]] std::vector<ScoreRow> Scores(const std::string& leaderboardId, size_t limit,
                                               std::optional<ScoreRow>* own = nullptr);
    [[nodiscard]] size_t pendingCallbacks() const { return queue_.size(); }

    void Update() override;

    // The name the player's account goes by: the full name of the user
    // running the game, never the login ("root"); "Player" when it has none.
    [[nodiscard]] static std::string DesktopUserName();
    [[nodiscard]] static std::string AccountName(std::string_view login, std::string_view fullName);
    [[nodiscard]] static std::filesystem::path DefaultDatabasePath();

private:
    void Queue(std::function<void()> delivery);
    void Answer(ResultCallback callback, bool result);
    [[nodiscard]] bool Ready(const char* what);
    sqlite3* Db();
    [[nodiscard]] const AchievementDef* FindAchievement(const std::string& id) const;
    bool StoreAchievement(const std::string& id, int steps, bool unlocked);

    GameServicesSettings settings_;
    bool activated_ = false;
    bool signedIn_ = false;
    std::string userName_;
    std::vector<std::function<void()>> queue_;
    std::vector<GameScreen> screens_;
    std::optional<GameScreen> open_;
    SqliteDb db_;
    bool dbFailed_ = false;
};

}  // namespace siren

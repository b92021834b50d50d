/*
 * Keeps achievements and best scores per player in a local SQLite file and answers requests
 * through callbacks. The plugin must be activated and a player signed in before reports and
 * screens do anything, which Ready checks. Reports do their database work at once, but their
 * answers wait in a queue that Update empties, so a callback does not run inside the call that
 * asked for it. The signed-in name is the key of every row, and the database opens on first use.
 */
#include "platform/gameservices/game_services.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/sqlite/statement.h"

namespace siren {
namespace {

// Runs each time the store is opened, hence IF NOT EXISTS. The primary keys are what the ON
// CONFLICT clauses of the upserts rely on.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS achievements ("
    " player TEXT NOT NULL, id TEXT NOT NULL, steps INTEGER NOT NULL,"
    " unlocked INTEGER NOT NULL, PRIMARY KEY (player, id));"
    "CREATE TABLE IF NOT EXISTS scores ("
    " player TEXT NOT NULL, leaderboard TEXT NOT NULL, score INTEGER NOT NULL,"
    " PRIMARY KEY (player, leaderboard));";

std::string Quote(const std::filesystem::path& p) {
    return "\"" + p.string() + "\"";
}

// Meant for outcomes other than Succeed: whatever is not Cancel reads as a failure.
const char* OutcomeLine(SignInOutcome outcome) {
    return outcome == SignInOutcome::Cancel ? "Game services: the player cancelled the sign-in."
                                            : "Game services: the sign-in failed.";
}

}  // namespace

GameServices::GameServices(World& /*world*/) {}
GameServices::~GameServices() = default;

std::string GameServices::AccountName(std::string_view login, std::string_view fullName) {
    // The account's full name is its first comma-separated field.
    fullName = fullName.substr(0, fullName.find(','));
    while (!fullName.empty() && fullName.back() == ' ') fullName.remove_suffix(1);
    // A login name is not shown as the player's name: "Sea Captain,Room 4" gives "Sea Captain",
    // while an empty field or one equal to the login gives "Player".
    if (fullName.empty() || fullName == login) return "Player";
    return std::string(fullName);
}

std::string GameServices::DesktopUserName() {
    // getpwuid returns null when the user has no entry, and the full-name field may be null too.
    if (const passwd* user = getpwuid(getuid()); user && user->pw_name)
        return AccountName(user->pw_name, user->pw_gecos ? user->pw_gecos : "");
    return "Player";
}

std::filesystem::path GameServices::DefaultDatabasePath() {
    // Beside the store in use, so --data-dir and scratch runs keep theirs apart.
    const std::filesystem::path& prefs = PrefsStore::Instance().file();
    return (prefs.empty() ? PrefsStore::DefaultPath() : prefs).parent_path() /
           "gameservices.sqlite3";
}

void GameServices::Configure(GameServicesSettings settings) {
    settings_ = std::move(settings);
    // The new settings may name another file, so the open store is dropped and an earlier failure
    // forgotten; the next Db call tries again.
    db_.reset();
    dbFailed_ = false;
}

void GameServices::Activate() {
    activated_ = true;
}

void GameServices::Queue(std::function<void()> delivery) {
    queue_.push_back(std::move(delivery));
}

void GameServices::Answer(ResultCallback callback, bool result) {
    // The result is fixed now and only its delivery waits. An empty callback queues nothing.
    if (callback) Queue([callback = std::move(callback), result] { callback(result); });
}

void GameServices::Update() {
    // Only what was queued before this pass; a callback that calls again
    // is answered next frame.
    std::vector<std::function<void()>> due;
    // The swap empties queue_ before any callback runs. Looping over queue_ itself would break
    // when a callback adds to it and the vector reallocates.
    due.swap(queue_);
    for (auto& delivery : due) delivery();
}

void GameServices::Authenticate(ResultCallback callback) {
    if (!activated_) {
        Log::Warning("Game services: sign-in asked for before the plugin was activated.");
        Answer(std::move(callback), false);
        return;
    }
    if (signedIn_) {
        Answer(std::move(callback), true);
        return;
    }
    // Copied now, so a later Configure does not change the outcome of this request. The user name,
    // in contrast, is read on delivery.
    const SignInOutcome outcome = settings_.signIn;
    // The player is signed in when the answer arrives, not before.
    Queue([this, outcome, callback = std::move(callback)] {
        // Two requests can be queued before the first is answered. The second then finds the
        // player signed in, keeps the name and still reports success.
        if (outcome == SignInOutcome::Succeed && !signedIn_) {
            signedIn_ = true;
            userName_ = settings_.userName.empty() ? DesktopUserName() : settings_.userName;
        } else if (outcome != SignInOutcome::Succeed) {
            Log::Info(OutcomeLine(outcome));
        }
        if (callback) callback(outcome == SignInOutcome::Succeed);
    });
}

void GameServices::SignOut() {
    // An open screen belongs to the signed-in player, so it goes too. The database stays open, as
    // its rows are kept apart by player name.
    open_.reset();
    signedIn_ = false;
    userName_.clear();
}

// `what` completes the log line, so callers pass a phrase such as "report a score".
bool GameServices::Ready(const char* what) {
    if (!activated_) {
        Log::Warning(std::string("Game services: ") + what +
                     " before the plugin was activated; nothing was done.");
        return false;
    }
    if (!signedIn_) {
        Log::Warning(std::string("Game services: ") + what + " while nobody is signed in.");
        return false;
    }
    return true;
}

sqlite3* GameServices::Db() {
    if (db_) return db_.get();
    // A failure is remembered until Configure, so a broken store is logged once and not retried on
    // each call.
    if (dbFailed_) return nullptr;  // said once; the game plays on without it
    const std::filesystem::path file =
        settings_.database.empty() ? DefaultDatabasePath() : settings_.database;
    std::error_code ec;
    // With an error code this does not throw; a folder that could not be made shows up as a failed
    // open below.
    std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands out a connection even when opening fails, so it gets its owner before
    // the result is checked.
    SqliteDb db(raw);
    char* message = nullptr;
    if (rc != SQLITE_OK ||
        sqlite3_exec(db.get(), kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        // The reason comes from the schema run if that left a message, otherwise from the
        // connection. A null connection means SQLite could not allocate one.
        Log::Error("Game services: the store " + Quote(file) + " cannot be used: " +
                   (message ? message
                    : raw   ? sqlite3_errmsg(raw)
                            : "out of memory") +
                   ". Achievements and scores are not kept; move the file aside to start afresh.");
        // Must come after the log line that reads the message. Null is allowed here, for when the
        // open itself failed.
        sqlite3_free(message);
        dbFailed_ = true;
        return nullptr;
    }
    db_ = std::move(db);
    return db_.get();
}

const AchievementDef* GameServices::FindAchievement(const std::string& id) const {
    for (const AchievementDef& a : settings_.achievements)
        if (a.id == id) return &a;
    return nullptr;
}

std::optional<GameServices::AchievementState> GameServices::Achievement(const std::string& id) {
    sqlite3* db = signedIn_ ? Db() : nullptr;
    // No player, no store and no row all give nullopt, which ReportProgress and
    // IncrementAchievement treat as a fresh state.
    if (!db) return std::nullopt;
    SqlStatement select(db,
                        "SELECT steps, unlocked FROM achievements WHERE player = ?1 AND id = ?2");
    select.Bind(1, userName_).Bind(2, id);
    if (select.Step() != SQLITE_ROW) return std::nullopt;
    return AchievementState{int(select.Int(0)), select.Int(1) != 0};
}

std::optional<int64_t> GameServices::BestScore(const std::string& leaderboardId) {
    sqlite3* db = signedIn_ ? Db() : nullptr;
    if (!db) return std::nullopt;
    SqlStatement select(db, "SELECT score FROM scores WHERE player = ?1 AND leaderboard = ?2");
    select.Bind(1, userName_).Bind(2, leaderboardId);
    if (select.Step() != SQLITE_ROW) return std::nullopt;
    return select.Int(0);
}

// Overwrites both columns, so callers must first merge in the stored state, or progress could go
// backwards.
bool GameServices::StoreAchievement(const std::string& id, int steps, bool unlocked) {
    sqlite3* db = Db();
    if (!db) return false;
    SqlStatement upsert(
        db,
        "INSERT INTO achievements (player, id, steps, unlocked) VALUES (?1, ?2, ?3, ?4)"
        " ON CONFLICT (player, id) DO UPDATE SET steps = excluded.steps,"
        " unlocked = excluded.unlocked");
    upsert.Bind(1, userName_).Bind(2, id).Bind(3, int64_t(steps)).Bind(4, int64_t(unlocked));
    if (upsert.Step() != SQLITE_DONE) {
        Log::Error("Game services: achievement \"" + id + "\" was not stored: " + upsert.error());
        return false;
    }
    return true;
}

void GameServices::ReportProgress(const std::string& id, double progress, ResultCallback callback) {
    const AchievementDef* def = FindAchievement(id);
    // Each check runs only while ok holds, so one problem is logged per call, and every path ends
    // in the single Answer below.
    bool ok = Ready("report progress");
    if (ok && !def) {
        Log::Warning("Game services: no achievement \"" + id + "\" in the game's list.");
        ok = false;
    }
    // NaN would pass through the clamp below and give lround a value it cannot convert.
    if (ok && !std::isfinite(progress)) {
        Log::Warning("Game services: progress for \"" + id + "\" is not a number.");
        ok = false;
    }
    if (ok) {
        const AchievementState now = Achievement(id).value_or(AchievementState{});
        const int total = def->totalSteps;
        int steps = now.steps;
        // An unlocked achievement stays unlocked, whatever progress is reported later. Without
        // steps, only 100 or more unlocks it.
        bool unlocked = now.unlocked || progress >= 100.0;
        if (total > 0) {
            const double share = std::clamp(progress, 0.0, 100.0) / 100.0;
            // Progress is a percentage: 50 of a 5-step achievement is 2.5, rounded to 3. The
            // larger of old and new is kept, so a lower report takes nothing away.
            steps = std::max(steps, int(std::lround(share * total)));
            // Keeps the two columns in agreement: unlocked means all steps done, and the next line
            // makes all steps done mean unlocked.
            if (unlocked) steps = total;
            unlocked = unlocked || steps >= total;
        }
        ok = StoreAchievement(id, steps, unlocked);
    }
    Answer(std::move(callback), ok);
}

void GameServices::IncrementAchievement(const std::string& id, int steps, ResultCallback callback) {
    const AchievementDef* def = FindAchievement(id);
    bool ok = Ready("increment an achievement");
    // A missing definition is tested first, so totalSteps is never read through null, here or
    // below, where ok implies def.
    if (ok && (!def || def->totalSteps <= 0)) {
        Log::Warning("Game services: \"" + id +
                     "\" is not an incremental achievement of the game.");
        ok = false;
    }
    if (ok && steps <= 0) {
        Log::Warning("Game services: an increment of " + std::to_string(steps) + " steps for \"" +
                     id + "\"; it must be at least 1.");
        ok = false;
    }
    if (ok) {
        const AchievementState now = Achievement(id).value_or(AchievementState{});
        const int total = def->totalSteps;
        // Added in 64 bits so that a huge increment cannot overflow before the cap: 8 of 10 steps
        // plus 5 gives 10 and unlocks.
        const int reached = int(std::min<int64_t>(int64_t(now.steps) + steps, total));
        ok = StoreAchievement(id, reached, now.unlocked || reached >= total);
    }
    Answer(std::move(callback), ok);
}

void GameServices::ReportScore(int64_t score, const std::string& leaderboardId,
                               ResultCallback callback) {
    bool ok = Ready("report a score");
    const bool known = std::any_of(settings_.leaderboards.begin(), settings_.leaderboards.end(),
                                   [&](const LeaderboardDef& l) { return l.id == leaderboardId; });
    if (ok && !known) {
        Log::Warning("Game services: no leaderboard \"" + leaderboardId + "\" in the game's list.");
        ok = false;
    }
    // Asked for only after the checks, so a rejected report does not create the database file.
    sqlite3* db = ok ? Db() : nullptr;
    if (ok && !db) ok = false;
    if (ok) {
        SqlStatement upsert(db,
                            "INSERT INTO scores (player, leaderboard, score) VALUES (?1, ?2, ?3)"
                            " ON CONFLICT (player, leaderboard) DO UPDATE SET"
                            " score = max(score, excluded.score)");
        // The statement itself keeps the larger score. A report below the best leaves the row as
        // it was and still answers true.
        upsert.Bind(1, userName_).Bind(2, leaderboardId).Bind(3, score);
        if (upsert.Step() != SQLITE_DONE) {
            Log::Error("Game services: the score was not stored: " + upsert.error());
            ok = false;
        }
    }
    Answer(std::move(callback), ok);
}

void GameServices::ShowAchievementsUI() {
    if (!Ready("show the achievements screen")) return;
    // screens_ gathers every screen shown, while open_ holds just the current one; showing another
    // replaces it without a close.
    screens_.push_back(GameScreen::Achievements);
    open_ = GameScreen::Achievements;
    Log::Info("Game services: achievements screen shown.");
}

void GameServices::ShowLeaderboardUI() {
    if (!Ready("show the leaderboards screen")) return;
    screens_.push_back(GameScreen::Leaderboards);
    open_ = GameScreen::Leaderboards;
    Log::Info("Game services: leaderboards screen shown.");
}

void GameServices::CloseScreen() {
    if (!open_) return;
    Log::Info(std::string("Game services: ") +
              (*open_ == GameScreen::Achievements ? "achievements" : "leaderboards") +
              " screen closed.");
    open_.reset();
}

std::vector<GameServices::AchievementRow> GameServices::AchievementRows() {
    std::vector<AchievementRow> rows;
    if (!signedIn_) return rows;
    // Rows follow the order of the settings, with a default state for achievements not yet stored.
    // Each row points into settings_, so it must not be used after the next Configure.
    for (const AchievementDef& def : settings_.achievements)
        rows.push_back({&def, Achievement(def.id).value_or(AchievementState{})});
    return rows;
}

std::vector<GameServices::ScoreRow> GameServices::Scores(const std::string& leaderboardId,
                                                         size_t limit,
                                                         std::optional<ScoreRow>* own) {
    std::vector<ScoreRow> rows;
    // Cleared first, so a caller's old value does not survive when the player has no score or the
    // store is unavailable.
    if (own) own->reset();
    sqlite3* db = signedIn_ ? Db() : nullptr;
    if (!db) return rows;
    SqlStatement select(db,
                        "SELECT player, score FROM scores WHERE leaderboard = ?1"
                        " ORDER BY score DESC, player");
    select.Bind(1, leaderboardId);
    int rank = 0;
    int64_t previous = 0;
    // Reads past `limit` on purpose: the player's own row may lie further down and still needs its
    // rank.
    for (size_t i = 0; select.Step() == SQLITE_ROW; ++i) {
        const int64_t score = select.Int(1);
        // Equal scores share a rank and the next one skips ahead: 50, 50, 40 are ranked 1, 1, 3.
        // The first row is tested by index, since its score could equal the initial 0.
        if (i == 0 || score != previous) rank = int(i) + 1;
        previous = score;
        ScoreRow row{rank, std::string(select.Text(0)), score};
        // Copied before the row is moved into the list below.
        if (own && row.player == userName_) *own = row;
        if (rows.size() < limit) rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace siren

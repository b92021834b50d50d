// The engine's player-preferences store: 32-bit integers under string keys, one
// SQLite file per AppContext (main's holds the game's; a test makes its own).
//
// Timing: SetInt and DeleteKey change only the in-memory values; Save commits
// every pending change in one transaction. Once Save returns true the values
// survive a crash, a SIGKILL or a power cut. Nothing is saved at exit, so code
// that wants a value kept calls Save (the game's Preferences does at every write).
//
// A file that is not a store of ours is moved aside, never overwritten; a save
// that fails keeps the values in memory and logs an error line. A store that
// can be read but not written (read-only, a full disk), or whose data folder
// another running copy of the game holds, is read and played on: the open
// says so in one line and saves return false without writing.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite/statement.h"

namespace siren {

// Called once per key whose stored value a Save changed, in write order.
using PrefsObserver = std::function<void(std::string_view key, int value)>;

class PrefsStore {
public:
    // The current AppContext's store; dropping the context closes it.
    [[nodiscard]] static PrefsStore& Instance();

    // Closes the current file (unsaved changes are dropped with a warning) and
    // opens this one now, creating its folder when missing. Without a call, the
    // first use opens DefaultPath().
    static void Open(const std::filesystem::path& file);

    // $SIREN_PREFS_FILE when set, else $XDG_DATA_HOME/siren-city/prefs.sqlite3
    // (~/.local/share when XDG_DATA_HOME is unset or relative).
    [[nodiscard]] static std::filesystem::path DefaultPath();

    // On the current store, kept across Open.
    static void SetObserver(PrefsObserver observer);

    [[nodiscard]] bool HasKey(std::string_view key);
    [[nodiscard]] int GetInt(std::string_view key, int fallback = 0);
    void SetInt(std::string_view key, int value);
    void DeleteKey(std::string_view key);
    // Every key and value as GetInt answers them (a replay starts from these).
    [[nodiscard]] std::map<std::string, int, std::less<>> AllValues();

    // Removes every key, whoever wrote it, and flushes at once.
    bool DeleteAll();

    // Commits the pending changes. False (with an error line) when they could
    // not be written; they stay pending and the next Save tries again.
    bool Save();

    // Why progress is not being kept (another running copy of the game, a
    // store that cannot be written, a save that failed); empty while it is.
    [[nodiscard]] const std::string& savesLost() const {
        return cannotSave_.empty() ? lastSaveError_ : cannotSave_;
    }

    // The file in use, empty before the first use.
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    // Drops unsaved changes and lets go of the file and its folder's lock.
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

private:
    using Values = std::map<std::string, int, std::less<>>;

    PrefsStore() = default;

    void EnsureOpen();
    void Connect(const std::filesystem::path& file);
    void Forget();
    void Remember(std::string_view key, std::optional<int> value);
    [[nodiscard]] bool HasPendingChanges() const { return clearAll_ || !pendingOrder_.empty(); }
    [[nodiscard]] std::string Commit();
    void ChangedValues(std::vector<std::pair<const std::string*, int>>& changed) const;

    std::filesystem::path file_;
    bool connected_ = false;  // a connection was attempted, even if it failed
    SqliteDb db_;

    Values values_;  // what GetInt answers
    Values stored_;  // what the file holds
    // The last change of each key written; nullopt deletes the key. Those
    // in pendingOrder_ (keys of pending_, in write order) await the next Save.
    std::map<std::string, std::optional<int>, std::less<>> pending_;
    std::vector<const std::string*> pendingOrder_;
    std::vector<std::pair<const std::string*, int>> changed_;  // Save's buffer
    bool clearAll_ = false;                                    // a DeleteAll not yet committed

    PrefsObserver observer_;
    int folderLock_ = -2;        // the data folder's lock while open (see LockFolder)
    std::string cannotSave_;     // why the open store takes no saves, said once at the open
    std::string lastSaveError_;  // why the last Save failed; empty after one that worked
};

}  // namespace siren

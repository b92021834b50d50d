// SQLite-backed player preferences. The file holds one STRICT table and carries
// our application id and schema version, so a file of any other shape is known
// to be foreign or damaged and is moved aside instead of written into.
//
// Journal: WAL with synchronous=FULL. WAL and DELETE both survive a SIGKILL:
// the kernel keeps whatever write() was given, and the next open replays the
// WAL up to its last commit or rolls a hot journal back. Only WAL+FULL also
// syncs the commit itself: DELETE+FULL commits by unlinking the journal without
// syncing the folder, so a power cut just after Save can undo it.
#include "platform/prefs/prefs_store.h"

#include <fcntl.h>  // AT_FDCWD
#include <sqlite3.h>
#include <sys/file.h>  // flock
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/core/app_context.h"
#include "platform/core/content_dir.h"
#include "platform/core/log.h"
#include "platform/core/rename.h"
#include "platform/sqlite/statement.h"

namespace siren {
namespace fs = std::filesystem;
namespace {

using ValueMap = std::map<std::string, int, std::less<>>;
using PendingMap = std::map<std::string, std::optional<int>, std::less<>>;

constexpr long long kApplicationId = 0x53524e50;  // "SRNP"
constexpr long long kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 1000;  // another running copy of the game may hold the lock
constexpr std::string_view kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
    "STRICT, WITHOUT ROWID";

// Why a file cannot be used. A file that is not a store goes aside; any other
// problem (locks, permissions, a full disk) leaves the file alone.
struct Problem {
    std::string why;
    bool notAStore = false;
    explicit operator bool() const { return !why.empty(); }
};

Problem NotAStore(std::string why) {
    return {std::move(why), true};
}

Problem SqliteProblem(std::string why, int rc) {
    const int primary = rc & 0xff;
    return {std::move(why), primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT};
}

Problem SqliteProblem(sqlite3* db, int rc) {
    return SqliteProblem(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc);
}

Problem ProblemOf(const SqlStatement& s) {
    return s.failed() ? SqliteProblem(s.error(), s.code()) : Problem{};
}

std::string Quote(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

using Db = SqliteDb;

Problem Exec(sqlite3* db, const std::string& sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Problem{} : SqliteProblem(db, rc);
}

Problem QueryInt(sqlite3* db, std::string_view sql, long long& out) {
    SqlStatement s(db, sql);
    if (s.Step() != SQLITE_ROW)
        return s.failed() ? ProblemOf(s) : Problem{"no answer to " + std::string(sql)};
    out = s.Int(0);
    return {};
}

Problem QueryText(sqlite3* db, std::string_view sql, std::string& out) {
    SqlStatement s(db, sql);
    if (s.Step() != SQLITE_ROW)
        return s.failed() ? ProblemOf(s) : Problem{"no answer to " + std::string(sql)};
    out = s.Text(0);
    return {};
}

// A file with no tables and no marks (new, or zero bytes) is fresh.
Problem CheckSchema(sqlite3* db, bool& fresh) {
    SqlStatement objects(db, "SELECT type, name, sql FROM sqlite_schema");
    int count = 0;
    bool ours = false;
    while (objects.Step() == SQLITE_ROW) {
        ++count;
        ours = objects.Text(0) == "table" && objects.Text(1) == "prefs" &&
               objects.Text(2) == kCreateTable;
    }
    if (Problem p = ProblemOf(objects)) return p;
    long long applicationId = 0;
    long long version = 0;
    if (Problem p = QueryInt(db, "PRAGMA application_id", applicationId)) return p;
    if (Problem p = QueryInt(db, "PRAGMA user_version", version)) return p;

    fresh = count == 0 && applicationId == 0 && version == 0;
    if (fresh) return {};
    if (applicationId != kApplicationId) {
        return NotAStore("an SQLite file not made by this store (application id " +
                         std::to_string(applicationId) + ", expected " +
                         std::to_string(kApplicationId) + ")");
    }
    if (version != kSchemaVersion) {
        return NotAStore("schema version " + std::to_string(version) + ", expected " +
                         std::to_string(kSchemaVersion));
    }
    if (count != 1 || !ours) return NotAStore("unexpected tables");
    return {};
}

// SQLite reads a cut-off page as zeros and its integrity check can miss that,
// so the size must also be whole pages.
Problem CheckIntegrity(sqlite3* db, const fs::path& file) {
    std::string verdict;
    if (Problem p = QueryText(db, "PRAGMA integrity_check(1)", verdict)) return p;
    if (verdict != "ok") return NotAStore("integrity check: " + verdict);
    long long pageSize = 0;
    if (Problem p = QueryInt(db, "PRAGMA page_size", pageSize)) return p;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return {"cannot read its size: " + ec.message()};
    if (pageSize > 0 && size % std::uintmax_t(pageSize) != 0) {
        return NotAStore(std::to_string(size) + " bytes is not a whole number of " +
                         std::to_string(pageSize) + "-byte pages; the file was cut short");
    }
    return {};
}

Problem LoadValues(sqlite3* db, ValueMap& values) {
    SqlStatement rows(db, "SELECT key, value FROM prefs");
    while (rows.Step() == SQLITE_ROW) {
        const long long value = rows.Int(1);
        if (value < INT_MIN || value > INT_MAX) {
            return NotAStore("key \"" + std::string(rows.Text(0)) + "\" holds " +
                             std::to_string(value) + ", beyond 32 bits");
        }
        values.emplace(std::string(rows.Text(0)), int(value));
    }
    return ProblemOf(rows);
}

Problem PrepareForWriting(sqlite3* db, const fs::path& file, bool fresh) {
    std::string mode;
    if (Problem p = QueryText(db, "PRAGMA journal_mode=WAL", mode)) return p;
    if (mode != "wal") {
        Log::Warning("Prefs: " + Quote(file) + " refused the WAL journal and stays in \"" + mode +
                     "\" mode; saves stay atomic but a power cut may undo the last one");
    }
    if (Problem p = Exec(db, "PRAGMA synchronous=FULL")) return p;
    if (!fresh) return {};
    // One transaction, so a kill half-way leaves a file that is still fresh.
    Problem p =
        Exec(db, "BEGIN IMMEDIATE; " + std::string(kCreateTable) +
                     "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                     "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT;");
    if (p && !sqlite3_get_autocommit(db)) (void)Exec(db, "ROLLBACK");
    return p;
}

// "file:" and the absolute path with every byte but the plainest escaped.
std::string FileUri(const fs::path& file) {
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

Problem CheckAndLoad(sqlite3* db, const fs::path& file, ValueMap& values) {
    bool fresh = false;
    if (Problem p = CheckSchema(db, fresh)) return p;
    if (Problem p = CheckIntegrity(db, file)) return p;
    if (!fresh) return LoadValues(db, values);
    return {};
}

// The checks and the values through a read-only connection that never
// checkpoints: nothing here changes the file or its -wal, so a file found bad
// is set aside exactly as it was. A missing or empty file is fresh.
Problem ReadStore(const fs::path& file, ValueMap& values) {
    std::error_code ec;
    const bool hasWal = fs::exists(file.string() + "-wal", ec);
    if (!fs::exists(file, ec) || (fs::file_size(file, ec) == 0 && !ec && !hasWal)) return {};
    auto attempt = [&](const std::string& name, int flags) -> Problem {
        values.clear();
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK) return {SqliteProblem(raw, rc).why};
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(raw, kBusyTimeoutMs);
        return CheckAndLoad(raw, file, values);
    };
    Problem p = attempt(file.string(), SQLITE_OPEN_READONLY);
    // Reading a WAL file needs a -shm beside it; in a read-only folder or on
    // a full disk none can be made. With no -wal or journal the file alone is whole.
    if (p && !p.notAStore && !hasWal && !fs::exists(file.string() + "-journal", ec))
        p = attempt(FileUri(file) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    return p;
}

// The writable connection for a file ReadStore found good (or fresh).
Problem OpenForWriting(const fs::path& file, Db& db) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) return {SqliteProblem(raw, rc).why};
    if (sqlite3_db_readonly(raw, "main") == 1) return {"the file is read-only"};
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    bool fresh = false;
    if (Problem p = CheckSchema(raw, fresh)) return {p.why};  // changed since the read: leave it
    return PrepareForWriting(raw, file, fresh);
}

Problem TryOpen(const fs::path& file, Db& db, ValueMap& values) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(raw);  // a failed open still returns a handle to close
    if (rc != SQLITE_OK) return {SqliteProblem(raw, rc).why};
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    // Read-only checks first: a foreign file must leave here untouched.
    bool fresh = false;
    if (Problem p = CheckSchema(raw, fresh)) return p;
    if (Problem p = CheckIntegrity(raw, file)) return p;
    if (!fresh) {
        if (Problem p = LoadValues(raw, values)) return p;
    }
    return PrepareForWriting(raw, file, fresh);
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// Moves the file to <name>.corrupt-<time>, adding -2, -3... when that is taken.
// Its WAL and journal go along, and first: left behind, they would be
// replayed into the fresh file, and a kill between the renames leaves the
// file with its companions already aside, which the next open finishes.
std::optional<fs::path> MoveAside(const fs::path& file, const std::vector<std::string>& companions,
                                  std::string& why) {
    const std::string base = file.string() + ".corrupt-" + Timestamp();
    for (int n = 1; n <= 100; ++n) {
        const fs::path aside = n == 1 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        bool taken = fs::exists(aside, ec);
        for (const char* companion : kCompanions)
            taken = taken || fs::exists(aside.string() + companion, ec);
        if (taken) continue;
        for (const std::string& companion : companions) {
            const fs::path from = file.string() + companion;
            if (!fs::exists(from, ec)) continue;
            if (!RenameNoReplace(from, aside.string() + companion, ec)) {
                why = "could not move its " + companion + " to " +
                      Quote(aside.string() + companion) + " (" + ec.message() + ")";
                return std::nullopt;
            }
        }
        if (!RenameNoReplace(file, aside, ec)) {
            why = "moved its companions to " + Quote(aside) + "-* but not the file (" +
                  ec.message() + ")";
            return std::nullopt;
        }
        return aside;
    }
    why = "every name " + base + "[-n] is taken";
    return std::nullopt;
}

// A move aside cut short by a kill: companions at <file>.corrupt-<time>-wal
// (say) with no <file>.corrupt-<time> beside them. The file goes after them,
// before anything reads it without them.
std::optional<fs::path> InterruptedMove(const fs::path& file) {
    std::error_code ec;
    const std::string prefix = file.filename().string() + ".corrupt-";
    for (auto it = fs::directory_iterator(file.parent_path(), ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        for (const char* companion : kCompanions) {
            if (!name.ends_with(companion)) continue;
            const fs::path aside =
                it->path().parent_path() / name.substr(0, name.size() - std::strlen(companion));
            if (!fs::exists(aside, ec)) return aside;
        }
    }
    return std::nullopt;
}

Problem WriteChanges(sqlite3* db, bool clearAll, const std::vector<const std::string*>& order,
                     const PendingMap& pending) {
    if (clearAll) {
        if (Problem p = Exec(db, "DELETE FROM prefs")) return p;
    }
    SqlStatement upsert(db,
                        "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                        "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    SqlStatement erase(db, "DELETE FROM prefs WHERE key = ?1");
    for (const std::string* key : order) {
        const std::optional<int>& value = pending.find(*key)->second;
        SqlStatement& statement = value ? upsert : erase;
        statement.Bind(1, *key);
        if (value) statement.Bind(2, *value);
        if (statement.Step() != SQLITE_DONE) return ProblemOf(statement);
        statement.Reset();
    }
    return {};
}

// The companions next to the file, before anything opens it.
std::vector<std::string> CompanionsOf(const fs::path& file) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const char* companion : kCompanions)
        if (fs::exists(file.string() + companion, ec)) found.emplace_back(companion);
    return found;
}

// A lock on the data folder for as long as the store is open. Without it a
// second running copy of the game would wait for SQLite's lock at every
// save; with it, the second copy knows at start-up and saves nothing.
// -1 when another process holds the folder; -2 when it cannot be locked at
// all (the store then goes on as it would without the lock).
int LockFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -2;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? -1 : -2;
}

}  // namespace

namespace {
struct PrefsSlot {
    std::unique_ptr<PrefsStore> store;
};
}  // namespace

PrefsStore& PrefsStore::Instance() {
    std::unique_ptr<PrefsStore>& store = AppContext::Current().Get<PrefsSlot>().store;
    if (!store) store.reset(new PrefsStore());
    return *store;
}

PrefsStore::~PrefsStore() {
    Forget();
}

void PrefsStore::Open(const fs::path& file) {
    PrefsStore& store = Instance();
    if (store.HasPendingChanges()) {
        Log::Warning("Prefs: dropped the unsaved changes to " + Quote(store.file_) +
                     " because the store was reopened before a Save");
    }
    store.Forget();
    store.Connect(file);
}

fs::path PrefsStore::DefaultPath() {
    if (const char* file = std::getenv("SIREN_PREFS_FILE"); file && *file) return file;
    const fs::path file = UserFilePath("XDG_DATA_HOME", ".local/share", "prefs.sqlite3");
    // With no home at all, the working folder rather than no store.
    return file.empty() ? fs::path(".local/share/siren-city/prefs.sqlite3") : file;
}

void PrefsStore::SetObserver(PrefsObserver observer) {
    Instance().observer_ = std::move(observer);
}

bool PrefsStore::HasKey(std::string_view key) {
    EnsureOpen();
    return values_.find(key) != values_.end();
}

int PrefsStore::GetInt(std::string_view key, int fallback) {
    EnsureOpen();
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

std::map<std::string, int, std::less<>> PrefsStore::AllValues() {
    EnsureOpen();
    return values_;
}

void PrefsStore::SetInt(std::string_view key, int value) {
    EnsureOpen();
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
    Remember(key, value);
}

void PrefsStore::DeleteKey(std::string_view key) {
    EnsureOpen();
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    Remember(key, std::nullopt);
}

bool PrefsStore::DeleteAll() {
    EnsureOpen();
    values_.clear();
    pendingOrder_.clear();  // pending_ keeps its keys: a save's observer may hold them
    clearAll_ = true;
    return Save();
}

bool PrefsStore::Save() {
    EnsureOpen();
    if (!HasPendingChanges()) return true;
    if (!db_ && !cannotSave_.empty()) return false;  // said once, at the open
    if (!db_) {
        lastSaveError_ = "no store file is open";
        Log::Error(
            "Prefs: could not save: no store file is open (see the error above); the changes "
            "are kept in memory");
        return false;
    }
    if (const std::string why = Commit(); !why.empty()) {
        lastSaveError_ = Quote(file_) + " cannot be written (" + why + ")";
        Log::Error("Prefs: could not save to " + Quote(file_) + " (" + why +
                   "); the changes are kept in memory and the next save tries again");
        return false;
    }
    lastSaveError_.clear();
    // Kept buffers: a save per mission allocates nothing of ours.
    std::vector<std::pair<const std::string*, int>> changed = std::move(changed_);
    ChangedValues(changed);
    stored_ = values_;
    pendingOrder_.clear();  // the entries of pending_ stay, for the next write of their key
    clearAll_ = false;
    // Reported once the books are settled, so an observer may use the store.
    if (observer_) {
        const PrefsObserver observer = observer_;
        for (const auto& [key, value] : changed) observer(*key, value);
    }
    changed.clear();
    changed_ = std::move(changed);
    return true;
}

void PrefsStore::EnsureOpen() {
    if (!connected_) Connect(DefaultPath());
}

void PrefsStore::Connect(const fs::path& file) {
    connected_ = true;
    std::error_code ec;
    file_ = fs::absolute(file, ec);  // absolute, so SQLite never reads it as a URI
    if (ec) file_ = file;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        Log::Error("Prefs: cannot create the folder " + Quote(file_.parent_path()) + " (" +
                   ec.message() + "); preferences will be kept in memory only");
        return;
    }

    folderLock_ = LockFolder(file_.parent_path());
    const bool inUse = folderLock_ == -1;
    if (const std::optional<fs::path> aside = inUse ? std::nullopt : InterruptedMove(file_);
        aside && fs::exists(file_, ec)) {
        if (!RenameNoReplace(file_, *aside, ec)) {
            Log::Error("Prefs: " + Quote(file_) + " was being moved aside to " + Quote(*aside) +
                       " and cannot be moved there now (" + ec.message() +
                       "); preferences will be kept in memory only");
            return;
        }
        Log::Error("Prefs: " + Quote(file_) +
                   " was being moved aside when the game stopped; "
                   "moved it to " +
                   Quote(*aside) +
                   " beside its companions and starting with "
                   "empty preferences");
    }
    const std::vector<std::string> companions = CompanionsOf(file_);
    ValueMap values;
    Problem problem = ReadStore(file_, values);
    if (problem.notAStore && inUse) {
        Log::Error("Prefs: " + Quote(file_) + " is not a valid preferences store (" + problem.why +
                   ") and another running copy of the game has its folder; preferences will be "
                   "kept in memory only");
        return;
    }
    if (problem.notAStore) {
        // The check may have made a -shm of its own; it goes, not along.
        std::error_code gone;
        if (std::find(companions.begin(), companions.end(), "-shm") == companions.end())
            fs::remove(file_.string() + "-shm", gone);
        std::string why;
        const std::optional<fs::path> aside = MoveAside(file_, companions, why);
        if (!aside) {
            Log::Error("Prefs: " + Quote(file_) + " is not a valid preferences store (" +
                       problem.why + ") and could not be moved aside (" + why +
                       "); preferences will be kept in memory only");
            return;
        }
        Log::Error("Prefs: " + Quote(file_) + " is not a valid preferences store (" + problem.why +
                   "); moved it to " + Quote(*aside) + " and starting with empty preferences");
        values.clear();
        problem = {};
    }
    if (inUse) {
        if (problem) {
            Log::Error("Prefs: cannot read " + Quote(file_) + " (" + problem.why +
                       "); preferences will be kept in memory only");
            return;
        }
        values_ = values;
        stored_ = std::move(values);
        cannotSave_ = "another running copy of the game is using " + Quote(file_.parent_path());
        Log::Warning("Prefs: " + Quote(file_.parent_path()) +
                     " is in use by another running copy of the game; this one plays on with the "
                     "progress saved there and saves nothing");
        return;
    }

    Db db;
    if (problem) {
        // Not readable on its own (a hot journal to roll back, say): the
        // writable connection recovers, checks and reads it.
        values.clear();
        problem = TryOpen(file_, db, values);
        if (problem) {
            Log::Error("Prefs: cannot open " + Quote(file_) + " (" + problem.why +
                       "); preferences will be kept in memory only");
            return;
        }
    } else if (Problem w = OpenForWriting(file_, db)) {
        // Read-only or full: play on with what was read.
        values_ = values;
        stored_ = std::move(values);
        cannotSave_ = Quote(file_) + " cannot be written (" + w.why + ")";
        Log::Error("Prefs: " + cannotSave_ +
                   "; playing on with the progress read from it, and saves will not be written");
        return;
    }
    db_.reset(db.release());
    values_ = values;
    stored_ = std::move(values);
}

void PrefsStore::Forget() {
    db_.reset();
    if (folderLock_ >= 0) ::close(folderLock_);
    folderLock_ = -2;
    cannotSave_.clear();
    lastSaveError_.clear();
    file_.clear();
    connected_ = false;
    values_.clear();
    stored_.clear();
    pending_.clear();
    pendingOrder_.clear();
    clearAll_ = false;
}

void PrefsStore::Remember(std::string_view key, std::optional<int> value) {
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        it = pending_.emplace(std::string(key), value).first;
    } else {
        it->second = value;
        if (std::find(pendingOrder_.begin(), pendingOrder_.end(), &it->first) !=
            pendingOrder_.end())
            return;
    }
    pendingOrder_.push_back(&it->first);
}

std::string PrefsStore::Commit() {
    sqlite3* db = db_.get();
    Problem p = Exec(db, "BEGIN IMMEDIATE");
    if (!p) p = WriteChanges(db, clearAll_, pendingOrder_, pending_);
    if (!p) p = Exec(db, "COMMIT");
    if (p && !sqlite3_get_autocommit(db)) (void)Exec(db, "ROLLBACK");
    return p.why;
}

void PrefsStore::ChangedValues(std::vector<std::pair<const std::string*, int>>& changed) const {
    changed.clear();
    for (const std::string* key : pendingOrder_) {
        const std::optional<int>& value = pending_.find(*key)->second;
        if (!value) continue;
        const auto before = stored_.find(*key);
        const bool wasStored = !clearAll_ && before != stored_.end();
        if (!wasStored || before->second != *value) changed.emplace_back(key, *value);
    }
}

}  // namespace siren

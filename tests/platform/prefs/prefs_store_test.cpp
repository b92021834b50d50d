/*
 * Runs the preferences store against real SQLite files in a temporary folder: saved values must
 * survive a reopen, a failed save must keep the values in memory, and a file that is not a valid
 * store must be moved aside byte for byte. The store is one shared instance, so PrefsStore::Open
 * on another path is also how the current file is let go, and the helpers use that before they
 * touch a file's bytes. Most tests follow the path set, Save, reopen, read. Log lines are captured
 * around an Open or Save and compared, because the reason for a refusal is told there. A table of
 * broken files drives one parameterized test, and the last test checks only how the default path
 * is chosen.
 */
#include "platform/prefs/prefs_store.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/app_context.h"
#include "platform/core/log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

namespace fs = std::filesystem;
using Reports = std::vector<std::pair<std::string, int>>;

// Gives an empty string when the file cannot be opened, so a test that needs the file to exist has
// to check for that itself.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the caller goes on.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Another program's connection to the same file.
void RunSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // An ASSERT in a helper returns from the helper only; the test that called it is marked failed
    // but runs on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The error text belongs to the connection, so it has to be read before the close below.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Points the store at a scratch file so the one under test is closed.
void CloseStoreOn(const fs::path& file) {
    // The scratch file lies in the same folder, but its name lacks the prefix that AsideFiles
    // looks for, so it is not counted as a moved store.
    PrefsStore::Open(file.parent_path() / "scratch.sqlite3");
}

// A store file written by the store itself, closed again.
void MakeValidStore(const fs::path& file) {
    PrefsStore::Open(file);
    PrefsStore& store = PrefsStore::Instance();
    // Other tests depend on these two values: the -wal tests change level, one bad-file case
    // overwrites score, and the read-only test expects exactly 3 and 1200.
    store.SetInt("level", 3);
    store.SetInt("score", 1200);
    ASSERT_TRUE(store.Save());
    CloseStoreOn(file);
}

// Returns the whole text of the first matching error, not just a yes or no, so that the caller can
// go on to check how the line starts and which reason it gives.
std::optional<std::string> ErrorContaining(const LogCapture& log, const std::string& part) {
    for (const LogLine& line : log.lines()) {
        if (line.level == LogLevel::Error && line.text.find(part) != std::string::npos) {
            return line.text;
        }
    }
    return std::nullopt;
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the first Open so that errors the tests provoke on purpose do not fill the
        // test output.
        Log::SetEchoToStderr(false);
        Reopen();
    }

    // What a restart of the game does to the store.
    void Reopen() { PrefsStore::Open(file_); }
    PrefsStore& store() { return PrefsStore::Instance(); }
    void RecordSaves() {
        // The key arrives as a view; emplace_back copies it into a std::string, so a report stays
        // valid after the callback returns. The callback holds this fixture, so it must not be
        // called once the fixture is gone.
        PrefsStore::SetObserver(
            [this](std::string_view key, int value) { reports_.emplace_back(key, value); });
    }

    // The files that bad stores were moved to, oldest name first.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            // The prefix also matches the "-wal" and "-shm" companions of a moved file, so the
            // number of entries can be larger than the number of stores moved.
            if (entry.path().filename().string().starts_with("prefs.sqlite3.corrupt-")) {
                found.push_back(entry.path());
            }
        }
        // A directory iterator promises no order. A name sorts before the same name with "-wal"
        // added, so for a single moved store entry 0 is the database file itself.
        std::sort(found.begin(), found.end());
        return found;
    }

    testing::TempDir dir_;
    // Built from dir_, which therefore has to be declared above it.
    fs::path file_ = dir_ / "prefs.sqlite3";
    // The store, its observer and the quiet log are the test's; the store
    // lets go of its file before the folder goes.
    AppContext app_;
    Reports reports_;
};

TEST_F(PrefsStoreTest, SavedValuesComeBackAfterAReopen) {
    store().SetInt("level", 4);
    store().SetInt("min", INT_MIN);
    store().SetInt("max", INT_MAX);
    // Saved first and deleted in the second half, so that the delete has to remove a row already
    // on disk and not merely a change still waiting in memory.
    store().SetInt("gone", 7);
    store().SetInt("level", 5);  // the last write wins
    ASSERT_TRUE(store().Save());
    Reopen();
    EXPECT_EQ(store().GetInt("level"), 5);
    EXPECT_EQ(store().GetInt("min"), INT_MIN);
    EXPECT_EQ(store().GetInt("max"), INT_MAX);
    EXPECT_FALSE(store().HasKey("missing"));
    EXPECT_EQ(store().GetInt("missing", 42), 42);

    // The second round works on existing rows: one is deleted and one overwritten, where the first
    // round only added new ones.
    store().DeleteKey("gone");
    store().SetInt("level", 6);
    ASSERT_TRUE(store().Save());
    Reopen();
    EXPECT_FALSE(store().HasKey("gone"));
    EXPECT_EQ(store().GetInt("level"), 6);
}

TEST_F(PrefsStoreTest, ChangesWithoutSaveAreReadBackButNotKept) {
    store().SetInt("level", 2);
    ASSERT_TRUE(store().Save());
    // From here the file holds 2 and memory holds 3. Reads must give 3 until the reopen throws the
    // unsaved change away and 2 comes back.
    store().SetInt("level", 3);
    store().SetInt("fresh", 1);
    EXPECT_EQ(store().GetInt("level"), 3);
    EXPECT_TRUE(store().HasKey("fresh"));

    // Must exist before the reopen, which is when the line is written. The whole list is compared,
    // so a second line would fail the test as well.
    LogCapture log;
    Reopen();
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"Prefs: dropped the unsaved changes to \"" + file_.string() +
                                       "\" because the store was reopened before a Save"});
    EXPECT_EQ(store().GetInt("level"), 2);
    EXPECT_FALSE(store().HasKey("fresh"));
}

TEST_F(PrefsStoreTest, KeysAreStoredAsDataNeverAsSql) {
    // The last key passes its length of 6 because a plain literal would end at the NUL and become
    // "nul", the very key that must be absent at the end.
    const std::vector<std::string> keys = {
        "", "it's", "\"quoted\"", "a'); DROP TABLE prefs; --", "ключ", std::string("nul\0in", 6)};
    // The values run from 10 to 15, one for each key. A lost key then reads as the default -1, and
    // two keys taken for one another show the wrong number.
    for (size_t i = 0; i < keys.size(); ++i) store().SetInt(keys[i], int(i) + 10);
    ASSERT_TRUE(store().Save());
    Reopen();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store().GetInt(keys[i], -1), int(i) + 10) << "key #" << i;
    }
    EXPECT_FALSE(store().HasKey("nul")) << "a key is not cut at a NUL";
}

TEST_F(PrefsStoreTest, DeleteAllRemovesEveryKeyAndIsFlushedAtOnce) {
    store().SetInt("level", 3);
    store().SetInt("tutorialSeen", 1);
    ASSERT_TRUE(store().Save());
    // Never saved, so DeleteAll has to drop changes in memory too; if it only cleared the table,
    // this key would still be found or be written later.
    store().SetInt("pending", 9);

    ASSERT_TRUE(store().DeleteAll());
    EXPECT_FALSE(store().HasKey("level"));
    EXPECT_FALSE(store().HasKey("pending"));
    Reopen();  // no Save in between: DeleteAll flushed by itself
    for (const char* key : {"level", "tutorialSeen", "pending"})
        EXPECT_FALSE(store().HasKey(key)) << key;
}

TEST_F(PrefsStoreTest, ObserverHearsOnlyTheKeysASaveChanged) {
    RecordSaves();
    store().SetInt("a", 1);
    store().SetInt("b", 2);
    ASSERT_TRUE(store().Save());
    EXPECT_EQ(reports_, (Reports{{"a", 1}, {"b", 2}}));

    reports_.clear();
    // Before this round the file holds a=1 and b=2. Setting b to 2 changes nothing and is not
    // reported; c is touched first and ends at 5, a becomes 4, so the report is c=5, then a=4.
    store().SetInt("c", 3);
    store().SetInt("b", 2);  // same value
    store().SetInt("a", 4);
    store().SetInt("c", 5);  // rewritten before the save: keeps its first place
    ASSERT_TRUE(store().Save());
    EXPECT_EQ(reports_, (Reports{{"c", 5}, {"a", 4}}));

    reports_.clear();
    // Two saves with nothing to tell: the first has no changes at all, and in the second 9 is
    // replaced by the stored 4 before it is written.
    ASSERT_TRUE(store().Save());
    store().SetInt("a", 9);
    store().SetInt("a", 4);  // back to the stored value
    ASSERT_TRUE(store().Save());
    EXPECT_TRUE(reports_.empty());

    // After a wipe every value is new again, even one equal to the old.
    ASSERT_TRUE(store().DeleteAll());
    // The list was empty before the wipe and must now hold this one pair, which also shows that
    // DeleteAll itself reports no key.
    store().SetInt("a", 4);
    ASSERT_TRUE(store().Save());
    EXPECT_EQ(reports_, (Reports{{"a", 4}}));
}

TEST_F(PrefsStoreTest, FailedSaveKeepsTheValuesAndSaysSo) {
    RecordSaves();
    store().SetInt("level", 1);
    ASSERT_TRUE(store().Save());
    reports_.clear();

    // Another process holds the write lock for longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without needing a write, so the save
    // below finds the database locked while reads stay possible.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store().SetInt("level", 2);
    store().SetInt("score", 50);
    {
        LogCapture log;
        EXPECT_FALSE(store().Save());
        EXPECT_EQ(log.Texts(), std::vector<std::string>{
                                   "Prefs: could not save to \"" + file_.string() +
                                   "\" (database is locked); the changes are kept in memory and "
                                   "the next save tries again"});
    }
    EXPECT_EQ(store().GetInt("level"), 2);
    // Observers hear of a value only once it is in the file; a report here would announce progress
    // that a restart could still lose.
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(store().savesLost(),
              "\"" + file_.string() + "\" cannot be written (database is locked)");

    // The lock has to go before the next Save, which is expected to succeed without the values
    // being set again.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(store().Save());
    EXPECT_EQ(store().savesLost(), "") << "a save that works again keeps progress again";
    // The changes of the failed save are reported now, once each and in the order they were first
    // made.
    EXPECT_EQ(reports_, (Reports{{"level", 2}, {"score", 50}}));
    Reopen();
    EXPECT_EQ(store().GetInt("level"), 2);
    EXPECT_EQ(store().GetInt("score"), 50);
}

TEST_F(PrefsStoreTest, UnusablePathKeepsValuesInMemoryAndNeverReportsSuccess) {
    // Two ways to have no usable file: a plain file where the parent folder should be makes
    // creating the folder fail, and a folder at the store's own path makes opening it fail.
    WriteBytes(dir_ / "plain-file", "not a folder");
    fs::create_directory(dir_ / "a-folder");
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {dir_ / "plain-file" / "prefs.sqlite3", "Prefs: cannot create the folder"},
        {dir_ / "a-folder", "Prefs: cannot open \"" + (dir_ / "a-folder").string() + "\""},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path.string());
        LogCapture log;
        PrefsStore::Open(path);
        EXPECT_TRUE(ErrorContaining(log, error)) << ::testing::PrintToString(log.Texts());
        store().SetInt("level", 3);
        EXPECT_EQ(store().GetInt("level"), 3);
        EXPECT_FALSE(store().Save());
        EXPECT_TRUE(ErrorContaining(log, "Prefs: could not save: no store file is open"));
        // With no file open even a wipe counts as a failure, since nothing was removed from any
        // disk.
        EXPECT_FALSE(store().DeleteAll());
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "a-folder")) << "a folder is never moved aside";
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PrefsStoreTest, EmptyFileIsANewStoreNotACorruptOne) {
    // SetUp has already created a store at this path, so it must be closed and removed before an
    // empty file can take its place.
    CloseStoreOn(file_);
    fs::remove(file_);
    WriteBytes(file_, "");
    LogCapture log;
    Reopen();
    store().SetInt("level", 2);
    ASSERT_TRUE(store().Save());
    Reopen();
    EXPECT_EQ(store().GetInt("level"), 2);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PrefsStoreTest, SecondBadFileInTheSameSecondDoesNotReplaceTheFirst) {
    for (const char* garbage : {"first garbage", "second garbage"}) {
        CloseStoreOn(file_);
        WriteBytes(file_, garbage);
        Reopen();
    }
    const std::vector<fs::path> aside = AsideFiles();
    // Plain text files have no "-wal" or "-shm" beside them, so two entries mean two moved stores.
    // One entry would mean that the second move overwrote the first.
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
    // Sorted by content because this test does not care which of the two aside names holds which
    // text.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

TEST_F(PrefsStoreTest, OpenCreatesMissingFolders) {
    const fs::path nested = dir_ / "data" / "siren-city" / "prefs.sqlite3";
    PrefsStore::Open(nested);
    store().SetInt("level", 2);
    ASSERT_TRUE(store().Save());
    // Opening the same path again closes and rereads the file, so the value below comes from disk
    // and not from memory.
    PrefsStore::Open(nested);
    EXPECT_EQ(store().GetInt("level"), 2);
    EXPECT_EQ(store().file(), nested);
}

// The check before the move reads only: a -wal holding the last saves goes
// aside with the file, neither folded into it nor lost.
TEST_F(PrefsStoreTest, BadFileGoesAsideWithItsWalExactlyAsFound) {
    MakeValidStore(file_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // When the last connection closes, SQLite normally folds the -wal into the database and
    // deletes it. This switch leaves it in place, as a killed program would.
    sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Automatic checkpoints are off so that both changes stay in the -wal: the main file alone
    // still says level 3 and version 1.
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA wal_autocheckpoint=0; UPDATE prefs SET value = 9 WHERE key = "
                           "'level'; PRAGMA user_version = 2;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // Taken after the other connection is closed and before the store opens the file, so these are
    // the exact bytes the move has to preserve.
    const std::string bytes = ReadBytes(file_), wal = ReadBytes(file_.string() + "-wal");
    ASSERT_FALSE(wal.empty()) << "the newer schema and the last save are in the -wal";

    LogCapture log;
    Reopen();
    ASSERT_TRUE(ErrorContaining(log, "schema version 2, expected 1"))
        << ::testing::PrintToString(log.Texts());
    const std::vector<fs::path> aside = AsideFiles();
    // Not compared with 1, because the moved -wal matches the aside prefix too; entry 0 is the
    // database.
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadBytes(aside[0]), bytes);
    EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), wal);
    EXPECT_FALSE(store().HasKey("level")) << "nothing of it is replayed into the new store";
}

// A kill between the renames of a move aside leaves some companions at the
// aside name and the file in place. The next open finishes the move before
// reading the file without them: the kept copy is the file as found, with
// its -wal, and the new store starts empty.
TEST_F(PrefsStoreTest, AMoveAsideCutShortByAKillIsFinishedAtTheNextOpen) {
    // Round 1 stops after the -wal has been moved, round 2 after both the -wal and the -shm. In
    // both the database file is still at its own name.
    for (size_t moved = 1; moved <= 2; ++moved) {
        // The aside name below is the same in both rounds, so what the first round left there has
        // to go.
        for (const fs::path& f : AsideFiles()) fs::remove(f);
        MakeValidStore(file_);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
        sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(other,
                               "PRAGMA wal_autocheckpoint=0; UPDATE prefs SET value = 9 WHERE "
                               "key = 'level'; PRAGMA user_version = 2;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        const std::string bytes = ReadBytes(file_), wal = ReadBytes(file_.string() + "-wal");
        ASSERT_FALSE(wal.empty());
        // The renames a killed quarantine made: its companions, in order.
        const std::string aside = file_.string() + ".corrupt-20200101-000000";
        const char* const companions[] = {"-wal", "-shm"};
        for (size_t i = 0; i < moved; ++i)
            fs::rename(file_.string() + companions[i], aside + companions[i]);

        Reopen();
        // The file must join its companions under the name they already have. Under a new name,
        // the database and its -wal would be separated and the last save lost.
        EXPECT_EQ(ReadBytes(aside), bytes) << moved;
        EXPECT_EQ(ReadBytes(aside + "-wal"), wal) << moved;
        // Without its -wal the main file still looks like a valid store with level 3, so finding
        // the key would mean it was read before the move was finished.
        EXPECT_FALSE(store().HasKey("level")) << moved << ": no older state read as the store";
        CloseStoreOn(file_);
        fs::remove(file_);
    }
}

// Root writes where it likes; this takes that away from the calling thread
// (where the store opens its files) until it goes.
class WithoutFileOverride {
public:
    WithoutFileOverride() {
        // The original sets go to saved_ for the destructor. Version 3 of this call fills two
        // elements, each covering 32 capabilities.
        ok_ = syscall(SYS_capget, &header_, saved_) == 0;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        // The capability number selects the element and the bit: CAP_DAC_OVERRIDE is 1 and
        // CAP_FOWNER is 3, so both are cleared in reduced[0].
        for (int cap : {CAP_DAC_OVERRIDE, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        // Only the effective sets are reduced. The permitted ones keep the capabilities, and that
        // is what allows the destructor to raise them again.
        ok_ = ok_ && syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileOverride() { syscall(SYS_capset, &header_, saved_); }
    [[nodiscard]] bool ok() const { return ok_; }

private:
    // A pid of 0 means the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

TEST_F(PrefsStoreTest, StoreThatCannotBeWrittenIsStillReadAndPlayedOn) {
    MakeValidStore(file_);
    // Moves the store to a subfolder that stays writable, so neither it nor its scratch file needs
    // to write in the folder locked below.
    CloseStoreOn(dir_ / "other" / "prefs.sqlite3");
    // A read-only folder: no -shm can be made beside the file, nor a -wal.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        WithoutFileOverride guard;
        ASSERT_TRUE(guard.ok());
        LogCapture log;
        Reopen();
        EXPECT_EQ(store().GetInt("level"), 3);
        EXPECT_EQ(store().GetInt("score"), 1200);
        // Exactly one line: the store must explain the situation once and not add a second error
        // about the file it could not write.
        ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.Texts());
        EXPECT_TRUE(log.lines()[0].text.starts_with("Prefs: \"" + file_.string() +
                                                    "\" cannot be written ("))
            << log.lines()[0].text;
        EXPECT_TRUE(log.lines()[0].text.ends_with(
            "; playing on with the progress read from it, and saves will not be written"));
        store().SetInt("level", 4);
        EXPECT_FALSE(store().Save());
        EXPECT_EQ(store().GetInt("level"), 4);
        EXPECT_TRUE(
            store().savesLost().starts_with("\"" + file_.string() + "\" cannot be written ("))
            << store().savesLost();
        // Lets go of the locked folder's file while the restriction still holds, so the store gets
        // no chance to write to it with full rights.
        CloseStoreOn(dir_ / "other" / "prefs.sqlite3");
    }
    // Write permission is needed again for the reopen below and for removing the folder at the
    // end.
    fs::permissions(dir_.path(), fs::perms::owner_all);
    EXPECT_TRUE(AsideFiles().empty());
    Reopen();
    EXPECT_EQ(store().GetInt("level"), 3) << "the file is as it was";
}

// Each case turns the store file into something that is not a valid store.
struct BadFile {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Called with no file at the path. It must leave the file closed, because its bytes are read
    // right afterwards.
    std::function<void(const fs::path&)> make;
    const char* why;  // part of the reason the error line gives
};

// GoogleTest finds this by argument lookup and uses it to print the parameter; otherwise it would
// dump the struct's raw bytes.
void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.name;
}

// Size 50 cuts into SQLite's 100-byte header, and 4096 keeps just the first page. MakeValidStore
// has closed the store before the file is cut.
void Truncate(const fs::path& file, std::uintmax_t size) {
    MakeValidStore(file);
    fs::resize_file(file, size);
}

const BadFile kBadFiles[] = {
    {"Garbage",
     [](const fs::path& file) {
         // The fixed seed makes the same garbage in every run, so a failure can be repeated.
         std::mt19937 bytes(7);
         std::string garbage(4096, '\0');
         for (char& c : garbage) c = char(bytes());
         WriteBytes(file, garbage);
     },
     "file is not a database"},
    {"Text", [](const fs::path& file) { WriteBytes(file, "level=3\nscore=10\n"); },
     "file is not a database"},
    {"TruncatedInsideTheHeader", [](const fs::path& file) { Truncate(file, 50); }, "malformed"},
    {"TruncatedToTheFirstPage", [](const fs::path& file) { Truncate(file, 4096); }, "malformed"},
    {"ShortByOneByte",
     [](const fs::path& file) {
         MakeValidStore(file);
         // For a file of n pages this leaves 4096n - 1 bytes, which no longer divides by the page
         // size.
         fs::resize_file(file, fs::file_size(file) - 1);
     },
     "is not a whole number of 4096-byte pages"},
    {"AnotherProgramsDatabase",
     [](const fs::path& file) {
         RunSql(file,
                "CREATE TABLE scores (name TEXT, points INTEGER); "
                "INSERT INTO scores VALUES ('ann', 10);");
     },
     "an SQLite file not made by this store (application id 0,"},
    {"PrefsTableOfAnotherShape",
     [](const fs::path& file) {
         // The table has the store's own name but holds text. The expected reason is still the
         // application id, which an ordinary SQLite file leaves at 0.
         RunSql(file,
                "CREATE TABLE prefs (key TEXT, value TEXT); "
                "INSERT INTO prefs VALUES ('level', 'three');");
     },
     "an SQLite file not made by this store (application id 0,"},
    {"NewerSchemaVersion",
     [](const fs::path& file) {
         MakeValidStore(file);
         RunSql(file, "PRAGMA user_version = 2");
     },
     "schema version 2, expected 1"},
    {"ExtraTable",
     [](const fs::path& file) {
         MakeValidStore(file);
         RunSql(file, "CREATE TABLE extra (x INTEGER)");
     },
     "unexpected tables"},
    {"ValueBeyond32Bits",
     [](const fs::path& file) {
         MakeValidStore(file);
         // SQLite integers hold 64 bits, so the update succeeds, but 5000000000 is above the int
         // limit of 2147483647 and must be refused instead of cut down.
         RunSql(file, "UPDATE prefs SET value = 5000000000 WHERE key = 'score'");
     },
     "key \"score\" holds 5000000000, beyond 32 bits"},
};

class PrefsStoreBadFileTest : public PrefsStoreTest,
                              public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsStoreBadFileTest, IsMovedAsideUntouchedAndTheStoreStartsEmpty) {
    // SetUp left a valid store here. Unless it is removed, the cases that only run SQL would add
    // their tables to it instead of making a foreign database.
    CloseStoreOn(file_);
    fs::remove(file_);
    GetParam().make(file_);
    const std::string bytes = ReadBytes(file_);

    LogCapture log;
    Reopen();
    const std::vector<fs::path> aside = AsideFiles();
    // Companions would be counted too, so one entry means the database went aside alone.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), bytes) << "moved as it was, not rewritten";
    const std::string head = "Prefs: \"" + file_.string() + "\" is not a valid preferences store (";
    // Built from the name found on disk, so the log line and the actual move are checked against
    // each other.
    const std::string tail =
        "); moved it to \"" + aside[0].string() + "\" and starting with empty preferences";
    const std::optional<std::string> error = ErrorContaining(log, tail);
    ASSERT_TRUE(error) << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(error->starts_with(head)) << *error;
    EXPECT_NE(error->find(GetParam().why), std::string::npos) << *error;
    EXPECT_FALSE(store().HasKey("level"));
    EXPECT_FALSE(store().HasKey("score"));

    // The fresh file in its place works.
    store().SetInt("level", 8);
    ASSERT_TRUE(store().Save());
    // Drops the expected error, so that the reopen below has to be silent to pass.
    log.Clear();
    Reopen();
    EXPECT_EQ(store().GetInt("level"), 8);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.Texts());
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsStoreBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

using testing::ScopedEnv;

TEST(PrefsStoreDefaultPath, FollowsTheEnvironment) {
    struct Case {
        // In these columns nullptr stands for a variable that is not set, which the table keeps
        // apart from one that is set but empty.
        const char* file;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The first row shows that the store's own variable wins and is used as a complete path. An
    // empty one counts as unset, and an XDG_DATA_HOME that is empty or relative is passed over in
    // favour of .local/share under HOME.
    const Case cases[] = {
        {"/tmp/p/own.sqlite3", "/data", "/home/ann", "/tmp/p/own.sqlite3"},
        {nullptr, "/data", "/home/ann", "/data/siren-city/prefs.sqlite3"},
        {"", "/data", "/home/ann", "/data/siren-city/prefs.sqlite3"},
        {nullptr, nullptr, "/home/ann", "/home/ann/.local/share/siren-city/prefs.sqlite3"},
        {nullptr, "", "/home/ann", "/home/ann/.local/share/siren-city/prefs.sqlite3"},
        {nullptr, "relative/data", "/home/ann", "/home/ann/.local/share/siren-city/prefs.sqlite3"},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.Set("SIREN_PREFS_FILE", c.file);
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(PrefsStore::DefaultPath(), fs::path(c.expected))
            << "file=" << (c.file ? c.file : "(unset)") << " xdg=" << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
}  // namespace siren

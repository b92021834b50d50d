// Kills a writer process with SIGKILL at random moments and checks that the
// store always reopens cleanly, holding at least the last value the writer had
// flushed, with every key of that save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/app_context.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace siren {
namespace {

namespace fs = std::filesystem;

// The writer helper, started with its stdout on a pipe to us.
class Writer {
public:
    explicit Writer(const fs::path& file) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        out_ = fds[0];
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (!std::string_view(*e).starts_with("SIREN_PREFS_FILE=")) env.emplace_back(*e);
        }
        env.push_back("SIREN_PREFS_FILE=" + file.string());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = PREFS_CRASH_WRITER;
        char* argv[] = {program.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
    }
    ~Writer() {
        if (pid_ > 0) Kill();
        if (out_ >= 0) close(out_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }

    // Waits up to the timeout for at least one report.
    void WaitForReport(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (lastReport_ < 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && !ReadSome()) break;
        }
    }

    // SIGKILL, then every report it had made. Returns the wait status.
    int Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        while (ReadSome()) {
        }
        return status;
    }

    // The value of the last complete report line, -1 when there was none.
    [[nodiscard]] int lastReport() const { return lastReport_; }

private:
    bool ReadSome() {
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, size_t(n));
        for (size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
            lastReport_ = std::stoi(buffer_.substr(0, end));
            buffer_.erase(0, end + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    int lastReport_ = -1;
};

TEST(PrefsStoreCrash, EveryFlushedValueSurvivesAKill) {
    testing::TempDir dir;
    // A folder that does not exist yet: the writer's first open must create it.
    const fs::path file = dir / "data" / "prefs.sqlite3";
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    AppContext app;
    Log::SetEchoToStderr(false);

    int known = 0;  // what the file held at the last check
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Writer writer(file);
        ASSERT_TRUE(writer.started());
        // Even rounds strike early, in start-up and recovery; odd rounds wait
        // until the writer is saving.
        int maxDelayUs = 5000;
        if (round % 2 == 1) {
            writer.WaitForReport(std::chrono::seconds(10));
            maxDelayUs = 20000;
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayUs)(random)));
        const int status = writer.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, wait status " << status;

        const int floor = std::max(known, writer.lastReport());
        AppContext reader;  // its store lets go of the file before the next writer starts
        LogCapture log;
        PrefsStore::Open(file);
        PrefsStore& store = PrefsStore::Instance();
        const int stored = store.GetInt("counter");
        EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.Texts());
        EXPECT_GE(stored, floor) << "a flushed value was lost";
        EXPECT_LE(stored, floor + 1)
            << "the writer cannot have saved more than one unreported value";
        for (int copy = 1; copy <= 7; ++copy) {
            EXPECT_EQ(store.GetInt("copy" + std::to_string(copy)), stored)
                << "a save was only partly kept";
        }
        known = stored;
    }
    EXPECT_GT(known, 0) << "the writer never got to save, so nothing was tested";
    const auto entries = fs::directory_iterator(dir / "data");
    EXPECT_TRUE(std::none_of(fs::begin(entries), fs::end(entries), [](const auto& entry) {
        return entry.path().filename().string().find(".corrupt-") != std::string::npos;
    }));
}

// A second copy of the game on the same data folder: told once at the
// open, it reads what the first saved and never waits for its lock.
TEST(PrefsStoreSecondProcess, IsToldAtTheOpenAndNeverWaitsToSave) {
    testing::TempDir dir;
    const fs::path file = dir / "data" / "prefs.sqlite3";
    Writer writer(file);
    ASSERT_TRUE(writer.started());
    writer.WaitForReport(std::chrono::seconds(10));
    ASSERT_GE(writer.lastReport(), 1);

    AppContext app;
    LogCapture log;
    PrefsStore::Open(file);
    PrefsStore& store = PrefsStore::Instance();
    EXPECT_GE(store.GetInt("counter"), writer.lastReport());
    ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(log.lines()[0].text,
              "Prefs: \"" + (dir / "data").string() +
                  "\" is in use by another running copy of the game; this one plays on with the "
                  "progress saved there and saves nothing");
    for (int save = 0; save < 5; ++save) {
        const auto start = std::chrono::steady_clock::now();
        store.SetInt("counter", -1);
        EXPECT_FALSE(store.Save()) << "a save that wrote nothing is no success";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    }
    EXPECT_EQ(store.GetInt("counter"), -1) << "play goes on with the values in memory";
    EXPECT_EQ(log.lines().size(), 1u) << "said once, not at every save";
    EXPECT_EQ(store.savesLost(),
              "another running copy of the game is using \"" + (dir / "data").string() + "\"")
        << "for the game to show";
    writer.Kill();
}

}  // namespace
}  // namespace siren

// The real game in a window under a virtual X server: siren-city plays
// mission 4 with the bot from the main menu to its complete screen, with
// screenshots at the menu, during the drive and at the complete screen; and
// mission 1 to its drive, then a frame without each of the renderer's passes.
// Skips when xvfb-run is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/render/images.h"
#include "platform/render/render.h"
#include "tests/desktop/window_child.h"
#include "tests/support/pictures.h"
#include "tests/support/test_home.h"

// Starts the game as a child process with its output sent to a log, then judges the run by what it
// left behind: the exit status, the log text and the PNG files. RunLogged waits for the child to
// end, so ReadAll and LoadPicture read finished files. Variance turns down a flat picture and
// Difference turns down two that look alike, both from the RGBA bytes. The output folder is
// emptied before the launch, so a file from an earlier run cannot satisfy a check.
extern char** environ;

namespace siren {
namespace {

using testing::MeanDifference;
using testing::OnPath;
using testing::Variance;

// Runs args with standard output and error into `log`; the exit status.
int RunLogged(std::vector<std::string> args, const std::filesystem::path& log) {
    // The pointers borrow the strings in args, which is this function's own copy; args must not
    // grow or change until the spawn call has returned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added: descriptor 1 is opened on the log first, then
    // copied to 2. The other way round, standard error would keep the parent's stream.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // posix_spawnp returns an error number, and pid then names no child to wait for. The same -1
    // stands for a child ended by a signal; exit statuses are 0 to 255, so the two cannot be
    // confused.
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, so a missing log shows up as failed text
// checks.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Shares of a picture's pixels in rows [y0, y1) (from the top) that are
// brighter, darker or black against another's.
struct Change {
    double brighter = 0, darker = 0, black = 0, mean = 0;
};
Change Compare(const Picture& before, const Picture& after, int y0, int y1, int x1 = 1 << 30) {
    Change c;
    int n = 0;
    for (int y = y0; y < std::min(y1, after.height); ++y)
        for (int x = 0; x < std::min(x1, after.width); ++x, ++n) {
            const size_t i = (size_t(y) * size_t(after.width) + size_t(x)) * 4;
            const int a = before.rgba[i] + before.rgba[i + 1] + before.rgba[i + 2];
            const int b = after.rgba[i] + after.rgba[i + 1] + after.rgba[i + 2];
            c.brighter += b - a > 75;
            c.darker += a - b > 75;
            c.black += b < 24;
            c.mean += std::abs(a - b) / 3.0;
        }
    for (double* v : {&c.brighter, &c.darker, &c.black, &c.mean}) *v /= std::max(n, 1);
    return c;
}

// The frames after the drive shot, each drawn without one pass: the shadows,
// the city, the sky or the HUD go, and the rest of the picture stays.
void ExpectEachPassDraws(const Picture& drive, const std::filesystem::path& dir) {
    auto shot = [&](std::string_view pass) {
        return LoadPicture(dir / ("pass-no-" + std::string(pass) + ".png"));
    };
    const int h = drive.height;
    const Change shadow = Compare(drive, shot("shadow"), h / 3, h);
    EXPECT_GT(shadow.brighter, 0.02) << "the shadows did not go";
    EXPECT_GT(shadow.brighter, 4 * shadow.darker) << "without shadows nothing gets darker";
    const Change city = Compare(drive, shot("opaque"), h / 2, h);
    EXPECT_GT(city.mean, 20) << "the street did not go";
    const Change sky = Compare(drive, shot("sky"), 0, h / 3);
    EXPECT_GT(sky.black, 0.03) << "the sky did not go";
    EXPECT_LT(Compare(drive, drive, 0, h / 3).black, 0.005);
    // The HUD's buttons in the top left corner.
    EXPECT_GT(Compare(drive, shot("ui"), 0, h / 10, drive.width / 5).mean, 30) << "the HUD stayed";
    for (std::string_view same : {"transparent", "present"}) {
        const Change c = Compare(drive, shot(same), 0, h);
        EXPECT_LT(c.mean, 12) << same << " off changed more than the glass or the scale";
        EXPECT_GT(Variance(shot(same)), 100.0) << same << " off is blank";
    }
    std::printf("pass changes: shadow %.3f/%.3f, street %.1f, sky %.3f\n", shadow.brighter,
                shadow.darker, city.mean, sky.black);
}

// A fresh output folder, and the environment a window run under xvfb-run needs.
std::filesystem::path PrepareWindowRun(const char* name) {
    const std::filesystem::path dir = testing::TestOutputDir(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Sanitizer builds: the GL driver keeps allocations past exit (see the
    // desktop window test).
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    return dir;
}

// siren-city play --level N in a 960x540 window with the bot, from the menu.
std::vector<std::string> WindowRun(const char* level, const std::filesystem::path& dir) {
    return {"xvfb-run",
            "-a",
            "-s",
            "-screen 0 1280x720x24",
            SIREN_CITY_EXE,
            "play",
            "--level",
            level,
            "--window",
            "--bot",
            "win",
            "--window-size",
            "960x540",
            "--data-dir",
            (dir / "data").string()};
}

// Mission 1 from the menu through its opening to the drive, then the frames
// after the drive shot, each without one pass; its time limit ends it there.
TEST(GameWindow, EachPassOfMissionOnesDriveDrawsItsPart) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb, xauth)";
    const std::filesystem::path dir = PrepareWindowRun("game-window-passes");
    std::vector<std::string> args = WindowRun("1", dir);
    args.insert(args.end(),
                {"--time-limit", "50", "--screenshot-on", "drive", (dir / "drive.png").string(),
                 "--screenshot-on", "passes", (dir / "pass.png").string()});
    const std::filesystem::path log = dir / "output.txt";
    const int status = RunLogged(args, log);
    const std::string output = ReadAll(log);
    ASSERT_EQ(status, 1) << "the run should end at its time limit, in the drive\n" << output;
    const std::filesystem::path drive = dir / "drive.png";
    ASSERT_TRUE(std::filesystem::exists(drive)) << "no drive shot within 50 s\n" << output;
    for (std::string_view pass : kRenderPassNames)
        ASSERT_TRUE(std::filesystem::exists(dir / ("pass-no-" + std::string(pass) + ".png")))
            << pass << "\n"
            << output;
    ExpectEachPassDraws(LoadPicture(drive), dir);
}

TEST(GameWindow, BotPlaysAMissionFromTheMenuToItsCompleteScreen) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb, xauth)";
    const std::filesystem::path dir = PrepareWindowRun("game-window");
    const char* events[] = {"menu", "drive", "complete"};
    std::vector<std::string> args = WindowRun("4", dir);
    for (const char* e : events) {
        args.push_back("--screenshot-on");
        args.push_back(e);
        args.push_back((dir / (std::string(e) + ".png")).string());
    }
    // Thirty frames of the drive for the README's animation.
    args.insert(args.end(), {"--screenshot-on", "film", (dir / "frame.png").string()});
    std::vector<std::filesystem::path> frames;
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%02d.png", i);
        frames.push_back(dir / name);
    }
    const std::filesystem::path log = dir / "output.txt";
    const int status = RunLogged(args, log);
    const std::string output = ReadAll(log);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("level 4: complete"), std::string::npos) << output;

    std::smatch fps;
    ASSERT_TRUE(std::regex_search(
        output, fps, std::regex(R"(window: (\d+) frames in ([0-9.]+) s \(([0-9.]+) fps\))")))
        << output;
    EXPECT_GT(std::stoi(fps[1]), 600) << "a mission is more than ten seconds of frames";
    EXPECT_GT(std::stod(fps[3]), 0.0);
    std::printf("game window: %s fps\n", fps[3].str().c_str());

    std::vector<Picture> shots;
    for (const char* e : events) {
        const std::filesystem::path file = dir / (std::string(e) + ".png");
        ASSERT_TRUE(std::filesystem::exists(file)) << e << " screenshot missing\n" << output;
        shots.push_back(LoadPicture(file));
        EXPECT_EQ(shots.back().width, 960) << e;
        EXPECT_EQ(shots.back().height, 540) << e;
        EXPECT_GT(Variance(shots.back()), 100.0) << e << " screenshot looks blank";
    }
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j)
            EXPECT_GT(MeanDifference(shots[i], shots[j]), 5.0)
                << events[i] << " and " << events[j] << " look the same";

    for (const auto& f : frames) ASSERT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_GT(MeanDifference(LoadPicture(frames.front()), LoadPicture(frames.back())), 3.0)
        << "the drive frames do not move";
    // The README's pictures and animation come from `make docs-shots`, not from here.
}

}  // namespace
}  // namespace siren

// A peer side by side: Debian's godot3-server, a general-purpose engine run
// headless, moves 10,000 nodes whose script adds to their translation every
// frame; our engine does the same with 10,000 components. Only the frames are
// timed (after a warm-up), never start-up or building. Rounds alternate
// between the two; prints
//   ratio peer_godot3_movers <their frame time / ours> target >=100
// with info lines for 1,000 and 100,000 nodes, and skips with one line where
// godot3-server is not installed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren {
namespace {

// Times the same moving scene in two engines and prints the quotient of their frame times. main
// finds the server binary, makes a temporary folder and, for each node count, writes the scripts
// once; every round then runs the peer as a child process, reads the frame time it measured itself
// from a pipe, and times a fresh World in this process. The usual count goes first, since without
// a result for it the other two are not run. The folder is removed before the results are printed,
// whether the peer worked or not.
constexpr int kNodes = 10'000;
constexpr int kFewNodes = 1'000, kManyNodes = 100'000;
constexpr int kWarmUpFrames = 20;
constexpr int kTimedFrames = 100;
constexpr int kRounds = 5;
constexpr float kFrame = 1.0f / 60;

// Counterpart of the mover.gd that WriteProject writes: the same velocity times the frame's delta.
// Change one and the other must follow, or the ratio compares different work.
struct PeerMover : Component {
    Vec3 velocity{1, 0, 0.5f};
    void Update() override {
        Transform& t = transform();
        t.SetLocalPosition(t.localPosition() + velocity * world().time().deltaTime);
    }
};

// Returns the first executable match in PATH order, or nothing. Empty entries are skipped:
// "/usr/bin::/bin" gives "/usr/bin", then an empty piece at 9, then "/bin" from 10. A trailing
// colon ends with from equal to the size, which substr still accepts.
std::optional<std::filesystem::path> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = dirs.find(':', from);
        const std::string dir = dirs.substr(from, to == std::string::npos ? to : to - from);
        if (!dir.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return std::nullopt;
}

// The peer's project, written fresh for each run.
void WriteProject(const std::filesystem::path& dir, int nodes) {
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before RunPeer starts the child. Opening truncates, so a later node count
    // replaces the scripts of the one before.
    std::ofstream(dir / "project.godot") << "config_version=4\n";
    std::ofstream(dir / "mover.gd") << "extends Spatial\n"
                                       "var velocity = Vector3(1, 0, 0.5)\n"
                                       "func _process(delta):\n"
                                       "\ttranslation += velocity * delta\n";
    // The script takes its start time at frame 20 and stops at frame 120, which spans 100 frames,
    // and prints their mean in microseconds. The "frame_us " prefix is what RunPeer searches for.
    std::ofstream(dir / "main.gd")
        << "extends SceneTree\n"
           "var frame = 0\n"
           "var start = 0\n"
           "func _init():\n"
           // A server build sleeps between frames to spare the CPU; a benchmark must not.
           "\tOS.low_processor_usage_mode_sleep_usec = 0\n"
           "\tvar mover = load(\"res://mover.gd\")\n"
           "\tfor i in range("
        << nodes
        << "):\n"
           "\t\tvar n = Spatial.new()\n"
           "\t\tn.set_script(mover)\n"
           "\t\tget_root().add_child(n)\n"
           "func _idle(delta):\n"
           "\tframe += 1\n"
           "\tif frame == "
        << kWarmUpFrames
        << ":\n"
           "\t\tstart = OS.get_ticks_usec()\n"
           "\telif frame == "
        << kWarmUpFrames + kTimedFrames
        << ":\n"
           "\t\tprint(\"frame_us %f\" % (float(OS.get_ticks_usec() - start) / "
        << kTimedFrames
        << "))\n"
           "\t\tquit()\n"
           "\treturn false\n";
}

// Runs the peer once; its frame time in seconds, or nothing (with why).
std::optional<double> RunPeer(const std::filesystem::path& exe, const std::filesystem::path& dir,
                              std::string& why) {
    int out[2];
    if (::pipe(out) != 0) {
        why = "no pipe";
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        why = "no fork";
        return std::nullopt;
    }
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // If execl fails, the child leaves with status 127, which reaches the caller through the
        // text in why.
        const std::string project = dir.string();
        ::execl(exe.c_str(), exe.c_str(), "--path", project.c_str(), "--fixed-fps", "60", "-s",
                "main.gd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now; with it open, read would never see the end
    // of the output and the loop would hang after the child exits.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The pipe carries stdout and stderr together, so the figure may stand anywhere among the
    // engine's other messages.
    const size_t at = text.find("frame_us ");
    if (at == std::string::npos) {
        why = "godot3-server printed no frame time (exit status " +
              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return std::nullopt;
    }
    // Skips the nine characters of the prefix and turns microseconds into seconds: "frame_us
    // 2500.0" gives 0.0025.
    return std::strtod(text.c_str() + at + 9, nullptr) * 1e-6;
}

double OurFrameSeconds(int nodes) {
    // A new World for each call, so no round inherits objects from the last. Building and the
    // warm-up frames lie before the clock starts.
    World world;
    for (int i = 0; i < nodes; ++i) world.CreateObject("n").AddComponent<PeerMover>();
    for (int i = 0; i < kWarmUpFrames; ++i) world.Frame(kFrame);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimedFrames; ++i) world.Frame(kFrame);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           kTimedFrames;
}

}  // namespace
}  // namespace siren

int main() {
    using namespace siren;
    Log::SetEchoToStderr(false);
    const auto exe = FindOnPath("godot3-server");
    // A missing peer counts as a skip, not a failure, hence exit code 0.
    if (!exe) {
        std::printf(
            "skip peer_godot3_movers: godot3-server is not installed (Debian package "
            "godot3-server; scripts/setup installs it for make bench)\n");
        return 0;
    }
    const std::string templ =
        (std::filesystem::temp_directory_path() / "siren-peer-godot3-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer with a
    // terminating zero.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    const char* made = ::mkdtemp(name.data());
    if (!made) {
        std::printf("info peer_godot3_movers: no temporary folder for the peer's project\n");
        std::printf("ratio peer_godot3_movers missing target >=100\n");
        return 1;
    }
    const std::filesystem::path dir = made;
    std::string why;
    // Rounds of peer then ours at one count: the ratios, and each side's times.
    struct Sides {
        std::vector<double> ratios, theirs, ours;
    };
    const auto measure = [&](int nodes, int rounds) {
        Sides out;
        WriteProject(dir, nodes);
        for (int round = 0; round < rounds; ++round) {
            const std::optional<double> peer = RunPeer(*exe, dir, why);
            // A failed run ends this count but keeps the rounds already done; an empty ratios list
            // therefore means that not even the first round worked.
            if (!peer) break;
            const double own = OurFrameSeconds(nodes);
            out.theirs.push_back(*peer);
            out.ours.push_back(own);
            // Above 1 means our frame is the shorter: 2.5 ms against 0.02 ms gives 125.
            out.ratios.push_back(*peer / own);
        }
        return out;
    };
    const Sides usual = measure(kNodes, kRounds);
    // The same at a tenth and ten times the count: how each side grows.
    const Sides few = usual.ratios.empty() ? Sides{} : measure(kFewNodes, kRounds);
    const Sides many = usual.ratios.empty() ? Sides{} : measure(kManyNodes, 1);
    std::error_code ec;
    // The error_code overload does not throw on a file system error, so a leftover folder cannot
    // cost the results.
    std::filesystem::remove_all(dir, ec);
    if (usual.ratios.empty()) {
        std::printf("info peer_godot3_movers: %s\n", why.c_str());
        std::printf("ratio peer_godot3_movers missing target >=100\n");
        return 1;
    }
    const auto report = [](int nodes, const Sides& s) {
        if (s.ratios.empty()) return;
        // Each median is taken on its own, so the printed ratio need not equal the quotient of the
        // two printed times.
        const bench::RoundStats t = bench::Summarise(s.theirs), o = bench::Summarise(s.ours),
                                r = bench::Summarise(s.ratios);
        std::printf(
            "info peer_godot3_movers %d nodes: godot3-server %.1f us a frame, ours %.2f us, "
            "ratio %.1f (medians of %d rounds)\n",
            nodes, t.median * 1e6, o.median * 1e6, r.median, t.rounds);
    };
    report(kFewNodes, few);
    report(kManyNodes, many);
    report(kNodes, usual);
    bench::PrintRatio("peer_godot3_movers", bench::Summarise(usual.ratios), ">=100", "%.1f");
    return 0;
}

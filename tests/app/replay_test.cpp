/*
 * Checks that a recorded run can be played back in another world with the same result. A recorder
 * takes one InputFrame per frame and writes a header line and then a line for each frame;
 * ReadReplay turns the file back into a Replay, and ReplayPlayer steps a world through it. Some
 * tests run a live world first and compare a second one with it, others build a Replay or its
 * lines by hand to reach the refusals. A recorder is ended, by leaving its scope, before the file
 * it streams to is read.
 */
#include "app/replay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ads/networks/ad_sdks.h"
#include "platform/core/app_context.h"
#include "platform/net/download_service.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren::app {

// Presses a button from inside a frame, as game code does.
class ReplayTestPresser : public Component {
public:
    // The name to press in the next Update; empty means no press.
    std::string button;
    void Update() override {
        if (!button.empty()) PressButton(world(), button);
        // Cleared so that one assignment gives one press, not one in every frame.
        button.clear();
    }
};
SIREN_COMPONENT(ReplayTestPresser) {}

namespace {

// "Open" opens "Inner" from its handler; "Presser" presses "Inner" in its
// first Update. Only the press of "Open" comes from outside.
struct PressScene {
    testing::Harness h;
    int open = 0, inner = 0;
    // The handlers capture this, so a scene has to stay where it was built and must not be copied
    // or moved.
    PressScene() {
        Button& innerButton = h.Object("Inner").AddComponent<Button>();
        innerButton.AddListener([this] { ++inner; });
        Button& openButton = h.Object("Open").AddComponent<Button>();
        openButton.AddListener([this] {
            ++open;
            // A press made by the game's own code. It must not be recorded, because the playback
            // runs this handler again.
            PressButton(h.world, "Inner");
        });
        h.Object("Presser").AddComponent<ReplayTestPresser>().button = "Inner";
    }
    Input& input() { return h.world.input(); }
};

TEST(Replay, PlaybackRepeatsTheInputThatCameFromOutside) {
    std::vector<InputFrame> frames;
    {
        PressScene live;
        // The frames are copied out, so they outlast the live scene that ends with this block.
        live.input().SetRecorder([&](const InputFrame& f) { frames.push_back(f); });
        live.h.Tap(KeyCode::Space);
        PressButton(live.h.world, "Open");
        live.h.Step();
        // Set once and then left alone, so both frames of the Step(2) below carry it.
        live.input().throttle = 0.5f;
        live.input().touches = {{3, TouchPhase::Moved, {10, 20}}};
        live.h.Step(2);
        EXPECT_EQ(live.open, 1);
        EXPECT_EQ(live.inner, 2);  // by the handler, and by the presser in a frame
    }
    // One frame from the first Step and two from Step(2).
    ASSERT_EQ(frames.size(), 3u);
    // Of three presses only the outside one is kept. Had the two presses of "Inner" been recorded
    // as well, the playback would make them a second time and its counter would reach 4.
    ASSERT_EQ(frames[0].presses.size(), 1u);
    EXPECT_EQ(frames[0].presses[0].name, "Open");
    EXPECT_TRUE(frames[1].presses.empty());

    // A new scene with its counters at zero, whose handlers and presser work as in the live one.
    PressScene again;
    Replay replay;
    replay.frames = frames;
    ReplayPlayer player(replay);
    ASSERT_TRUE(player.Step(again.h.world));
    EXPECT_TRUE(again.input().GetKeyDown(KeyCode::Space));
    EXPECT_EQ(again.open, 1);
    EXPECT_EQ(again.inner, 2);
    ASSERT_TRUE(player.Step(again.h.world));
    EXPECT_FALSE(again.input().GetKey(KeyCode::Space));  // the tap lasted one frame
    EXPECT_EQ(again.input().throttle, 0.5f);
    EXPECT_EQ(again.input().touches, frames[1].touches);
    ASSERT_TRUE(player.Step(again.h.world));
    // False has two meanings: the frames are used up, or the run has parted from the recording.
    // The empty error below tells that this is the first.
    EXPECT_FALSE(player.Step(again.h.world));  // used up
    EXPECT_TRUE(player.error().empty());
}

TEST(Replay, PlaybackStopsWhereTheRunNoLongerMatches) {
    // The second frame asks for something the scene cannot give; the error is the middle part of
    // the message.
    struct Case {
        InputFrame second;
        std::string error;
    };
    InputFrame gone, close, screen, download;
    gone.presses.push_back({{999, 1}, "Gone"});
    // Closing acts carry no button, so the identity and the name stay empty.
    close.presses.push_back({{}, {}, InputPress::Act::CloseAd});
    screen.presses.push_back({{}, {}, InputPress::Act::CloseGameScreen});
    download.downloads = {2};
    const Case cases[] = {
        {gone, "the recorded press of \"Gone\" finds no such button"},
        {close, "the recorded close of a full-screen ad finds none showing"},
        {screen, "the recorded close of a game-services screen finds none open"},
        {download, "the recording lets download 2 end, but only 0 were requested"},
    };
    for (const Case& c : cases) {
        PressScene scene;
        Replay replay;
        // The empty first frame has to play, so that the failure falls in the second. Messages
        // count frames from 1, hence "replay frame 2".
        replay.frames = {InputFrame{}, c.second};
        ReplayPlayer player(replay);
        EXPECT_TRUE(player.Step(scene.h.world));
        EXPECT_FALSE(player.Step(scene.h.world));
        EXPECT_EQ(player.error(), "replay frame 2: " + c.error + "; the run has gone its own way");
    }
}

// A download's end and the player's close of a full-screen ad come from
// outside the frames: the playback repeats both in the recorded frame,
// though the transfer there ends at its own pace and no player is at hand.
class ReplayOutsideTest : public ::testing::Test {
protected:
    // Watches one download and notes the frame the game sees it end in.
    struct Run {
        testing::Harness h;
        DownloadId id;
        // Negative until the download has been seen to end.
        int64_t doneInFrame = -1;
        int closes = 0;
        explicit Run(const std::string& url) {
            h.world.Service<AdSdks>().settings().closeAfterSeconds = -1;  // the player's only
            h.world.Service<DownloadService>().HoldDeliveries();
            id = h.world.Service<DownloadService>().Request(url, DownloadKind::Text);
            (void)h.world.Service<AdSdks>().runtime().OpenFullScreen(
                {"interstitial", "interstitial", "unit"}, [this](double, bool) { ++closes; });
        }
        void Frame() {
            // A fixed time step, so the live run and the playback do not differ by the machine's
            // clock.
            RunAppFrame(h.world, testing::Harness::kFrame);
            // The check for a negative value keeps the first frame; later frames find the download
            // done as well.
            if (doneInFrame < 0 && h.world.Service<DownloadService>().IsDone(id))
                doneInFrame = h.world.time().frameCount;
        }
    };

    // The members are built before this body runs, so dir is ready although it is declared further
    // down.
    ReplayOutsideTest() { std::ofstream(dir / "feed.xml") << "<games/>"; }
    std::string Url() const { return "file://" + (dir / "feed.xml").string(); }

    testing::TempDir dir;
};

TEST_F(ReplayOutsideTest, DownloadEndsAndAdClosesInTheRecordedFrames) {
    std::vector<InputFrame> frames;
    Run live(Url());
    {
        // The block ends the recorder, but the live run stays outside it because its counters are
        // compared further down.
        ReplayRecorder recorder(live.h.world, Options{}, dir / "live.replay");
        for (int i = 0; i < 3; ++i) live.Frame();  // held by the ad
        // Closed between the third and the fourth frame, so the recording holds the close in the
        // fourth.
        ASSERT_TRUE(CloseFullScreenAd(live.h.world));
        // A slow machine: the transfer ends a few frames into the world.
        for (int i = 0; i < 8; ++i) {
            // Eight frames with a pause of 40 ms each give the transfer about 320 ms to end. If it
            // took longer, the assertion after the block would stop the test.
            live.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    ASSERT_GT(live.doneInFrame, 0);
    std::string error;
    std::optional<Replay> replay = ReadReplay(dir / "live.replay", error);
    ASSERT_TRUE(replay) << error;

    Run again(Url());
    ReplayPlayer player(std::move(*replay));
    int steps = 0;
    // Here the player runs the frames, not Run::Frame, so the end of the download has to be noted
    // in the loop. There are no pauses, yet the frame has to be the same as in the live run.
    while (player.Step(again.h.world)) {
        if (again.doneInFrame < 0 && again.h.world.Service<DownloadService>().IsDone(again.id))
            again.doneInFrame = again.h.world.time().frameCount;
        // The ad shows after steps 1 to 3. Step 4 plays the recorded close, so from then on the
        // comparison is false and no ad may show.
        EXPECT_EQ(FullScreenAdShowing(again.h.world), ++steps <= 3) << "step " << steps;
    }
    EXPECT_TRUE(player.error().empty()) << player.error();
    EXPECT_EQ(again.closes, 1);
    EXPECT_EQ(again.doneInFrame, live.doneInFrame);
    // Equal counts show that the ad held back as many frames in the playback as in the live run.
    EXPECT_EQ(again.h.world.time().frameCount, live.h.world.time().frameCount);
}

// Three frames that between them use the fields the file has to keep. The same f is changed and
// pushed again, so a later frame inherits whatever is not reset.
Replay SampleReplay() {
    Replay r;
    r.options.command = Command::Play;
    r.options.level = 3;
    r.options.seed = 77;
    r.options.bot = "crash";
    r.options.botGiven = true;
    r.options.window = true;
    r.prefs = {{"Level", 4}, {"Sound", 0}};
    InputFrame f;
    // 1/61 has no exact binary or short decimal form, so a number rounded in the file would show
    // up as a difference.
    f.deltaTime = 1.0f / 61.0f;
    r.frames.push_back(f);
    f.keys[size_t(KeyCode::UpArrow)] = true;
    f.throttle = 0.25f;
    f.touches = {{1, TouchPhase::Began, {0.1f, 700.5f}}};
    f.presses = {{{12, 3}, "btn_Play"},
                 {{}, {}, InputPress::Act::CloseAd},
                 {{}, {}, InputPress::Act::CloseGameScreen}};
    // Download 1 ended well; the minus sign marks request 3 as failed.
    f.downloads = {1, -3};
    r.frames.push_back(f);
    // Going back to empty has to survive the file too. The keys and the throttle stay as they
    // were, which covers values that do not change.
    f.presses.clear();
    f.downloads.clear();
    f.worldRan = false;
    f.focused = false;
    f.touches.clear();
    r.frames.push_back(f);
    return r;
}

// Ends the last line with a newline as well, and closes the file on return.
void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file);
    for (const std::string& line : lines) out << line << '\n';
}

// Each frame line is made against the frame before it, the first against a default InputFrame, so
// the lines only make sense in this order.
std::vector<std::string> LinesOf(const Replay& r) {
    std::vector<std::string> lines{ReplayHeaderLine(r)};
    InputFrame previous;
    for (const InputFrame& f : r.frames) {
        lines.push_back(ReplayFrameLine(previous, f));
        previous = f;
    }
    return lines;
}

TEST(Replay, FileKeepsEveryFieldExactly) {
    testing::TempDir dir;
    const Replay written = SampleReplay();
    WriteLines(dir / "run.replay", LinesOf(written));
    std::string error;
    const std::optional<Replay> read = ReadReplay(dir / "run.replay", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->options.command, Command::Play);
    EXPECT_EQ(read->options.level, 3);
    EXPECT_EQ(read->options.seed, 77u);
    EXPECT_EQ(read->options.bot, "crash");
    EXPECT_TRUE(read->options.botGiven && read->options.window);
    EXPECT_EQ(read->prefs, written.prefs);
    ASSERT_EQ(read->frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Only a is a reference; b is a copy. FrameAt is used because a replay that was read keeps
        // its touches apart, in touchLists.
        const InputFrame &a = written.frames[i], b = read->FrameAt(i);
        EXPECT_EQ(a.deltaTime, b.deltaTime) << i;  // bit for bit
        EXPECT_EQ(a.worldRan, b.worldRan) << i;
        EXPECT_EQ(a.keys, b.keys) << i;
        EXPECT_EQ(a.throttle, b.throttle) << i;
        EXPECT_EQ(a.focused, b.focused) << i;
        EXPECT_EQ(a.touches, b.touches) << i;
        EXPECT_EQ(a.presses, b.presses) << i;
        EXPECT_EQ(a.downloads, b.downloads) << i;
    }
}

TEST(Replay, RefusesWhatItCannotPlayAndSaysWhere) {
    testing::TempDir dir;
    std::vector<std::string> good = LinesOf(SampleReplay());
    // The header with one field's text replaced.
    auto header = [&](const std::string& field, const std::string& value) {
        std::string h = good[0];
        // Adds the field's length and 3 for its two quotes and the colon, which gives the first
        // character of the value. The field has to be present in the header.
        const size_t at = h.find("\"" + field + "\":") + field.size() + 3;
        // An object ends at the first closing brace, a string at the next quote, and anything else
        // at a comma or brace. So header("level", "99") turns "level":3, into "level":99, and
        // leaves the rest alone. Nested objects and escaped quotes are not handled.
        const size_t end = h[at] == '{'   ? h.find('}', at) + 1
                           : h[at] == '"' ? h.find('"', at + 1) + 1
                                          : h.find_first_of(",}", at);
        return h.replace(at, end - at, value);
    };
    const std::string otherBuild = header("version", "\"0.0.0\"");
    const std::string otherCommit = header("commit", "\"0123abcd\"");
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string touches = "[";
    // The <= makes one touch more than the limit allows, and only the first goes without a comma
    // before it.
    for (size_t i = 0; i <= kMaxReplayTouches; ++i) touches += (i ? ",[1,1,0,0]" : "[1,1,0,0]");
    touches += "]";
    struct Case {
        std::vector<std::string> lines;
        std::string error;
    };
    // The number between colons is the line at fault, so a row stops at the line that is to be
    // refused. Several values sit just past a type's range: 18446744073709551616 is 2 to the 64th,
    // one more than 64 unsigned bits hold, and 4294967296 is 2 to the 32nd, one more than 32 bits
    // hold. A version that is a number and not a string reads as empty, which leaves the two
    // spaces in that message.
    const Case cases[] = {
        {{otherBuild, good[1]}, ":1: recorded by siren-city 0.0.0 ("},
        {{otherCommit, good[1]}, "(0123abcd), this is " SIREN_VERSION " ("},
        {{header("version", "1"), good[1]}, ":1: recorded by siren-city  ("},
        {{header("content", "\"feed\""), good[1]}, ":1: recorded on other content (digest feed"},
        {{header("level", "1e10")},
         ":1: \"level\" is a mission number from 1 to 8, not 10000000000.0"},
        {{header("level", "99")}, ":1: \"level\" is a mission number from 1 to 8, not 99"},
        {{header("level", "-1")}, ":1: \"level\" is a mission number from 1 to 8, not -1"},
        {{header("level", "0")}, ":1: \"level\" is a mission number from 1 to 8, not 0"},
        {{header("seed", "18446744073709551616")}, ":1: \"seed\" is a whole number"},
        {{header("prefs", "{\"Level\":1e20}")}, ":1: \"prefs\": Level is a whole number"},
        {{header("timeLimit", "-5")}, ":1: \"timeLimit\" is a positive number"},
        {{header("seed", deep)}, ":1: not a siren-city replay: line 1: nested deeper than"},
        {{good[0], "{\"dt\":0.1,\"keys\":" + deep + "}"}, ":2: line 1: nested deeper than"},
        {{good[0], "{\"dt\":0.1,\"touches\":" + touches + "}"},
         ":2: \"touches\" is a list of at most 20 touches"},
        {{good[0], "{\"dt\":0.1,\"throttle\":5}"}, ":2: \"throttle\" is a number from -1 to 1"},
        {{good[0], "{\"dt\":1e300}"}, ":2: \"dt\" is from 0 to 60 seconds"},
        {{good[0], "{\"dt\":0.1,\"press\":[[4294967296,0,\"Go\"]]}"}, ":2: a press is"},
        {{"{\"t\":0,\"ev\":\"scene\"}"}, ":1: not a siren-city replay (no \"replay\" header)"},
        {{good[0], good[1], "{\"dt\":0.1,\"keys\":[\"Nope\"]}"},
         ":3: unknown key \"Nope\" in \"keys\""},
        {{good[0], "{\"keys\":[]}"}, ":2: a frame line needs \"dt\", its delta time in seconds"},
        {{good[0], "{\"dt\":0.1,\"press\":[[1,\"Go\"]]}"},
         ":2: a press is [slot, generation, \"button name\"], \"closeAd\" or "
         "\"closeGameScreen\""},
        {{good[0], "{\"dt\":0.1,\"downloads\":[0]}"},
         ":2: \"downloads\" holds request numbers, negative for a failed one"},
    };
    for (const Case& c : cases) {
        // The same file is written over for each case, so nothing of the case before remains.
        WriteLines(dir / "bad.replay", c.lines);
        std::string error;
        EXPECT_FALSE(ReadReplay(dir / "bad.replay", error)) << c.error;
        // Each case names the file and the line, then what.
        EXPECT_TRUE(error.starts_with((dir / "bad.replay").string() + ":")) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error << "\n  expected: " << c.error;
    }
}

TEST(Replay, RecorderStreamsTheRunAndSavesATailThatShowsOnlyItsEnd) {
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    PrefsStore::Open(dir / "prefs.sqlite3");
    // Set before the recorder starts, because the replay carries the preferences the run began
    // with.
    PrefsStore::Instance().SetInt("Level", 2);
    testing::Harness h;
    Options options;
    options.seed = 5;
    {
        ReplayRecorder recorder(h.world, options, dir / "live.replay");
        h.world.input().steer = -1;
        h.Advance(3);
        std::string error;
        // Saved while the recorder is still at work; its own file is read only after the block has
        // ended it.
        ASSERT_TRUE(recorder.SaveTail(dir / "tail.replay", 1, error)) << error;
    }
    std::string error;
    const std::optional<Replay> live = ReadReplay(dir / "live.replay", error);
    ASSERT_TRUE(live) << error;
    const std::optional<Replay> tail = ReadReplay(dir / "tail.replay", error);
    ASSERT_TRUE(tail) << error;
    EXPECT_EQ(live->frames.size(), 180u);
    EXPECT_EQ(live->showFrom, 0);
    EXPECT_EQ(tail->frames.size(), 180u);  // the whole run: only that repeats it
    // Three seconds at 60 frames each make 180 frames, and the last second starts at 180 - 60 =
    // 120.
    EXPECT_EQ(tail->showFrom, 120);
    EXPECT_EQ(tail->options.seed, 5u);
    EXPECT_EQ(tail->prefs.at("Level"), 2);
    EXPECT_EQ(tail->frames.back().steer, -1);
}

TEST(Replay, ACutFilePlaysItsWholeFramesAndAHeldTouchIsKeptOnce) {
    testing::TempDir dir;
    Replay r = SampleReplay();
    InputFrame held = r.frames.back();
    held.touches = {{2, TouchPhase::Stationary, {5, 6}}};
    // With the three sample frames this makes 3003, all the added ones holding the same touch.
    for (int i = 0; i < 3000; ++i) r.frames.push_back(held);
    std::vector<std::string> lines = LinesOf(r);
    WriteLines(dir / "run.replay", lines);
    // Half a line without a newline, as a run that is killed while writing would leave.
    std::ofstream(dir / "run.replay", std::ios::app) << "{\"dt\":0.01,\"thr";
    std::string error;
    const std::optional<Replay> read = ReadReplay(dir / "run.replay", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->frames.size(), r.frames.size());
    EXPECT_EQ(read->cut, (dir / "run.replay").string() + ":" + std::to_string(lines.size() + 1) +
                             ": the file ends in a cut line; playing the " +
                             std::to_string(r.frames.size()) + " whole frames before it");
    EXPECT_EQ(read->FrameAt(r.frames.size() - 1).touches, held.touches);
    // The touches change from none to one, back to none, and then to the held one, which makes
    // four lists at the most.
    EXPECT_LE(read->touchLists.size(), 4u);  // one per change, not one per frame
    // A cut line that is not the last is a fault of the file, not of the run.
    lines.insert(lines.begin() + 2, "{\"dt\":0.01,\"thr");
    // The broken line was put in at index 2, so it is the third line of the file.
    WriteLines(dir / "bad.replay", lines);
    EXPECT_FALSE(ReadReplay(dir / "bad.replay", error));
    EXPECT_NE(error.find("bad.replay:3: "), std::string::npos) << error;
}

TEST(Replay, PlaybackStopsAtTheFirstFrameWhoseStateDiffers) {
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    PrefsStore::Open(dir / "prefs.sqlite3");
    uint32_t state = 7;
    {
        testing::Harness h;
        // The callback supplies the state that is stored with every check; in this run it does not
        // change.
        ReplayRecorder recorder(h.world, Options{}, dir / "run.replay", 0,
                                [&](World&) { return state; });
        h.Step(100);
    }
    std::string error;
    std::optional<Replay> read = ReadReplay(dir / "run.replay", error);
    ASSERT_TRUE(read) << error;
    // Rounds up, since the first check comes before any frame has run. At 30 frames a check, for
    // example, (100 + 29) / 30 gives 4: before frames 1, 31, 61 and 91.
    EXPECT_EQ(read->checks.size(), size_t(100 + kStateCheckEvery - 1) / kStateCheckEvery);
    testing::Harness h;
    // The run goes its own way after frame 40; the next check, before frame 61, finds it.
    ReplayPlayer player(*read,
                        [&](World& w) { return w.time().frameCount > 40 ? state + 1 : state; });
    // The body is empty because Step does the work; the loop ends at the first difference.
    while (player.Step(h.world)) {
    }
    // next() counts from 0 and the message from 1, so the frame that was not played is 2 *
    // kStateCheckEvery here and one more in the text.
    EXPECT_EQ(player.next(), size_t(2 * kStateCheckEvery));
    EXPECT_EQ(player.error(), "replay frame " + std::to_string(2 * kStateCheckEvery + 1) +
                                  ": the game's state (the player's position, the task or the "
                                  "health) differs from the recording's; the run has gone its "
                                  "own way");
}

TEST(Replay, ARunPastTheKeptLimitSaysItCannotBeSavedWhole) {
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    PrefsStore::Open(dir / "prefs.sqlite3");
    testing::Harness h;
    // No file to stream to, and a limit low enough that ten frames stay within it and 1010 do not.
    ReplayRecorder recorder(h.world, Options{}, {}, 4096);
    h.Step(10);
    std::string error;
    // Asking for 60 seconds of a ten-frame run is no error.
    EXPECT_TRUE(recorder.SaveTail(dir / "short.replay", 60, error)) << error;
    h.Step(1000);
    EXPECT_FALSE(recorder.SaveTail(dir / "long.replay", 60, error));
    EXPECT_NE(error.find("the run is too long to save as a replay"), std::string::npos) << error;
    // A refused save must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "long.replay"));
    // Counts every frame that ran, 10 + 1000, even after the limit was passed.
    EXPECT_EQ(recorder.frames(), 1010u);
}

}  // namespace
}  // namespace siren::app

// The desktop window end to end, under a virtual X server: a small city
// scene and a HUD in a real GL window for about two seconds, screenshots
// read back, and mouse and keys pushed through SDL's event queue.
//
// Run through ctest, the test re-runs itself under xvfb-run; it skips when
// xvfb-run is not installed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/desktop/audio_mixer.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/ui_layout.h"
#include "platform/gl/gl.h"
#include "platform/render/images.h"
#include "platform/render/render.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "tests/desktop/window_child.h"
#include "tests/support/pictures.h"

// Builds one small scene with BuildCity, hands it to RunDesktop, and judges the run by its
// counters, its return code and the pixels of the pictures it saved. Nearly all scripting hangs on
// a frame counter that onFrame raises: pushed events, setting changes, screenshots and the stop
// condition are tied to frame numbers, so their order matters more than the speed of the machine.
// The callbacks capture locals of the test by reference, and those locals outlive the RunDesktop
// call. Pixel checks count y up from the bottom of the picture, while pushed mouse events count it
// down from the top.
extern char** environ;

namespace siren {
namespace {

using testing::MeanDifference;
using testing::OnPath;
using testing::Pixel;
using testing::PixelAt;
using testing::PushKey;
using testing::RunUnderXvfb;
using testing::Variance;

// RUN_UNDER_XVFB only asks whether this variable exists, so even an empty value makes the process
// act as the child and run the test body directly.
constexpr const char* kChildFlag = "SIREN_DESKTOP_TEST_CHILD";

// Reads the Escape key the way the game's pause handling does.
class EscapeWatcher : public Component {
public:
    // Counts the frames on which the key went down, so one pushed press must end as exactly 1.
    int downs = 0;
    void Update() override {
        if (world().input().GetKeyDown(KeyCode::Escape)) ++downs;
    }
};

SIREN_COMPONENT(EscapeWatcher) {}

// Returns the new component so that callers can go on to set a prop kind or a texture on it.
MeshRenderer& Renderer(GameObject& o, MeshKind mesh, Color color) {
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.material.color = color;
    return r;
}

// Yaw is in degrees about the y axis. The prop kind is set after Renderer has chosen
// MeshKind::Prop, the mesh that goes with it.
MeshRenderer& Prop(World& w, const char* name, PropKind prop, Vec3 at, Color color, float yaw = 0) {
    GameObject& o = w.CreateObject(name);
    o.transform().SetPosition(at);
    o.transform().SetEulerAngles({0, yaw, 0});
    MeshRenderer& r = Renderer(o, MeshKind::Prop, color);
    r.prop = prop;
    return r;
}

// Both anchors sit on one point of the parent, which makes sizeDelta the plain size and position
// the offset of the centre from that point. HealthBack, anchored top left at {220, -100} with size
// {400, 30}, covers x 20 to 420 and y 605 to 635 in a 1280 x 720 window.
GameObject& UiObject(World& w, const char* name, GameObject& parent, Vec2 position, Vec2 size,
                     Vec2 anchor = {0.5f, 0.5f}) {
    GameObject& o = w.CreateObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

// Pointers into the world's components plus a counter the button's listener writes to. The
// listener keeps a reference to this object, so it must stay in place for as long as the button
// can be pressed.
struct City {
    Button* button = nullptr;
    int presses = 0;
    EscapeWatcher* escape = nullptr;
    MeshRenderer* water = nullptr;
};

// A street with buildings, a river, a car and street furniture, under a HUD.
void BuildCity(World& w, City& city) {
    GameObject& cam = w.CreateObject("Main Camera");
    cam.transform().SetPosition({12, 16, -24});
    cam.transform().LookAt({0, 0, 24});
    cam.AddComponent<Camera>().farClip = 400;
    GameObject& sun = w.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>().kind = LightKind::Directional;

    GameObject& ground = w.CreateObject("Ground");
    ground.transform().SetLocalScale({20, 1, 20});
    Renderer(ground, MeshKind::Plane, {0.42f, 0.55f, 0.32f, 1});
    GameObject& road = w.CreateObject("Road");
    // Heights build on each other: the road is 0.1 thick and centred at 0.05, so its top is at
    // 0.1, where the vehicles stand.
    road.transform().SetPosition({0, 0.05f, 0});
    road.transform().SetLocalScale({8, 0.1f, 200});
    Renderer(road, MeshKind::Cube, {0.25f, 0.25f, 0.27f, 1});
    // The road is 8 wide and ends at x = 4; a walk 3 wide centred at 5.5 spans 4 to 7, so the two
    // meet without a gap. Its top is at 0.2, the height given to the tree, the lamp and the
    // person.
    for (float x : {-5.5f, 5.5f}) {
        GameObject& walk = w.CreateObject("Sidewalk");
        walk.transform().SetPosition({x, 0.1f, 0});
        walk.transform().SetLocalScale({3, 0.2f, 200});
        Renderer(walk, MeshKind::Cube, {0.7f, 0.7f, 0.68f, 1});
    }
    GameObject& river = w.CreateObject("River");
    // Raised slightly so that the water does not share a plane with the ground, where the two
    // would flicker through each other.
    river.transform().SetPosition({0, 0.02f, 40});
    river.transform().SetLocalScale({20, 1, 1.5f});
    city.water = &Renderer(river, MeshKind::Plane, {0.2f, 0.45f, 0.7f, 1});
    // The scrolling check needs a pattern on the water: moving the texture offset over a flat
    // colour would change no pixel.
    city.water->material.mainTexture = "test-missing-water";
    GameObject& bridge = w.CreateObject("Bridge");
    bridge.transform().SetPosition({0, 0.3f, 40});
    bridge.transform().SetLocalScale({10, 0.6f, 16});
    Renderer(bridge, MeshKind::Cube, {0.55f, 0.5f, 0.45f, 1});

    const Color walls[] = {{0.85f, 0.75f, 0.6f, 1}, {0.6f, 0.7f, 0.85f, 1}, {0.9f, 0.6f, 0.5f, 1}};
    // The left row stands at z 0, 13 and 26, the right row 6 further on and with the wall colours
    // in reverse order, so the two sides differ.
    for (int i = 0; i < 3; ++i) {
        Prop(w, "Building", PropKind::Building, {-14, 0, float(i) * 13}, walls[i], 90);
        Prop(w, "Building", PropKind::Building, {14, 0, float(i) * 13 + 6}, walls[2 - i], -90);
    }
    Prop(w, "Police Car", PropKind::Car, {-1.8f, 0.1f, 4}, {0.95f, 0.95f, 1, 1});
    Prop(w, "Van", PropKind::Van, {2, 0.1f, 12}, {0.9f, 0.8f, 0.2f, 1}, 180);
    Prop(w, "Tree", PropKind::Tree, {-5.5f, 0.2f, 20}, {1, 1, 1, 1});
    Prop(w, "Lamp", PropKind::Lamp, {5.5f, 0.2f, 2}, {1, 1, 1, 1});
    Prop(w, "Person", PropKind::Person, {5, 0.2f, 6}, {0.8f, 0.2f, 0.2f, 1});
    Prop(w, "Barrier", PropKind::Barrier, {0, 0.1f, 30}, {1, 1, 1, 1});
    GameObject& ball = w.CreateObject("Sphere");
    ball.transform().SetPosition({3, 1.2f, 0});
    Renderer(ball, MeshKind::Sphere, {0.9f, 0.4f, 0.1f, 1});
    GameObject& post = w.CreateObject("Capsule");
    post.transform().SetPosition({-3, 1.2f, -2});
    Renderer(post, MeshKind::Capsule, {0.3f, 0.3f, 0.9f, 1});

    GameObject& hud = w.CreateObject("HUD");
    hud.AddComponent<Canvas>();
    city.escape = &hud.AddComponent<EscapeWatcher>();
    // Hangs from the middle of the top edge: its centre is at y 680 and its box spans 650 to 710,
    // around the band searched for bright text.
    GameObject& title = UiObject(w, "Title", hud, {0, -40}, {600, 60}, {0.5f, 1});
    auto& text = title.AddComponent<Text>();
    text.text = "SIREN CITY - Mission 1";
    text.fontSize = 36;
    // The health bar: a dark back, a red fill at half.
    GameObject& back = UiObject(w, "HealthBack", hud, {220, -100}, {400, 30}, {0, 1});
    back.AddComponent<Image>().color = {0.1f, 0.1f, 0.1f, 1};
    GameObject& fill = UiObject(w, "HealthFill", back, {0, 0}, {0, 0});
    auto& fr = *fill.GetComponent<RectTransform>();
    // Replaces the centre anchors UiObject set. Anchors from corner to corner with a zero
    // sizeDelta make the fill exactly as large as its parent, so the fill amount alone decides how
    // much red shows.
    fr.anchorMin = {0, 0};
    fr.anchorMax = {1, 1};
    auto& bar = fill.AddComponent<Image>();
    bar.color = {0.9f, 0.1f, 0.1f, 1};
    bar.fillMethod = ImageFill::Horizontal;
    // Half of 400 is 200, so the red ends at x 220 and the dark back shows from there to 420.
    bar.SetFillAmount(0.5f);
    // Centred 90 in from the right and top edges, at (1190, 630), reaching 60 to each side.
    GameObject& clock = UiObject(w, "Clock", hud, {-90, -90}, {120, 120}, {1, 1});
    auto& face = clock.AddComponent<Image>();
    face.color = {1, 0.8f, 0.2f, 1};
    face.fillMethod = ImageFill::Radial360;
    face.SetFillAmount(0.7f);
    // Centred at (640, 80) from the bottom, this covers x 530 to 750 and y 45 to 115. The clicks
    // and the edge checks in the test rely on these numbers.
    GameObject& pause = UiObject(w, "PauseButton", hud, {0, 80}, {220, 70}, {0.5f, 0});
    auto& pill = pause.AddComponent<Image>();
    pill.color = {0.15f, 0.3f, 0.8f, 0.9f};
    pill.cornerRadius = 35;  // half its height: a pill
    city.button = &pause.AddComponent<Button>();
    city.button->AddListener([&city] { ++city.presses; });
    GameObject& label = UiObject(w, "Label", pause, {0, 0}, {220, 70});
    label.AddComponent<Text>().text = "PAUSE";
}

// Takes SDL window coordinates, with y down from the top. The motion event goes first so that the
// pointer is already over the target when the button goes down.
void PushClick(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so the motion fields are cleared before the same bytes are used as a
    // button event. The release below keeps the button and position of the press.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

// In the parent, runs this test again in a child under xvfb-run and returns.
#define RUN_UNDER_XVFB()                                                                  \
    do {                                                                                  \
        if (!std::getenv(kChildFlag)) {                                                   \
            if (!OnPath("xvfb-run"))                                                      \
                GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb, xauth)";        \
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();   \
            const int status = RunUnderXvfb(                                              \
                kChildFlag, std::string(info->test_suite_name()) + "." + info->name());   \
            ASSERT_EQ(status, 0) << "the run under xvfb-run failed; its output is above"; \
            return;                                                                       \
        }                                                                                 \
    } while (false)

TEST(DesktopWindow, DrawsTheCityAndTheHudAndTakesInput) {
    // A macro, because its skip and its return have to leave the test body itself. Everything
    // below runs only in the child.
    RUN_UNDER_XVFB();
    const std::filesystem::path folder = std::filesystem::current_path() / "desktop-screenshots";
    // Removes pictures of an earlier run, which could otherwise pass the checks when this run
    // wrote none.
    std::filesystem::remove_all(folder);
    World world;
    City city;
    BuildCity(world, city);
    world.Service<Audio>().AddClip(GenerateTone("siren", 660, 0.5f));
    // Started before RunDesktop, so the window has to take over a voice that is already playing.
    world.Service<Audio>().Start(*world.Service<Audio>().FindClip("siren"), 0.3f, true, "test");

    // An overlay module's square in the bottom-left corner, taking its own clicks.
    int overlayClicks = 0;
    auto& overlays = world.Service<DesktopOverlays>();
    overlays.Add([](OverlayPainter& p) { p.FillRect({20, 20, 80, 80}, {1, 0, 1, 1}); });
    // The return value says whether the overlay took the click. The click on the pause button
    // falls outside the square, returns false and adds 0 to the count.
    overlays.AddClickHandler([&](Vec2 at) {
        const bool inside = Contains({20, 20, 80, 80}, at);
        overlayClicks += inside;
        return inside;
    });

    DesktopOptions options;
    options.screenshots = {{0.5, folder / "city-early.png"}, {1.8, folder / "city.png"}};
    options.controlsFile = folder / "no-controls.json";
    int frames = 0;
    // Written anew on each frame that finds the SDL backend, so it ends with the last such frame's
    // answer: the loop must still be the one voice then, not just at the start.
    bool realAudio = false;
    bool screensaverOff = false;
    int focusLost = 0;
    options.onFocusLost = [&](World&) { ++focusLost; };
    options.onFrame = [&](World& w) {
        // Raised before anything else, so the first frame is 1 and the other callbacks see the
        // number of the frame in progress.
        ++frames;
        city.water->material.SetTextureOffset("_MainTex", {0, float(w.time().time) * 0.1f});
        // The siren loop started before the window opened plays on the device.
        if (auto* device = dynamic_cast<SdlAudioBackend*>(&w.Service<Audio>().backend()))
            realAudio = device->voiceCount() == 1;
        // Set on one frame and read back on the next, which gives the window loop a turn to pass
        // the setting on to SDL.
        if (frames == 3) w.application().sleepTimeout = -1;
        if (frames == 4) screensaverOff = !SDL_IsScreenSaverEnabled();
        // The pause button's centre: 80 up from the bottom of a 1280 x 720 window.
        if (frames == 5) PushClick(640, 720 - 80);
        // Enter follows two frames after Tab, since it can only press the button once the focus
        // has moved there. The focus picture is taken on the frame between them.
        if (frames == 8) PushKey(SDL_SCANCODE_TAB);
        if (frames == 10) PushKey(SDL_SCANCODE_RETURN);
        if (frames == 12) PushKey(SDL_SCANCODE_ESCAPE);
        if (frames == 14) PushClick(60, 720 - 60);
        if (frames == 16) {
            // A made-up focus event, since nothing else on the virtual display takes the focus
            // away.
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&e);
        }
    };
    // The frame after Tab: the pause button has the focus.
    options.screenshotNow = [&](World&) {
        return frames == 9 ? folder / "focus.png" : std::filesystem::path();
    };
    // Two seconds, and every scripted event delivered however slow the machine.
    options.stop = [&](World& w, int&) { return w.time().unscaledTime >= 2.1 && frames > 20; };
    DesktopStats stats;
    options.stats = &stats;

    ASSERT_EQ(RunDesktop(world, options), kDesktopOk);
    std::printf("desktop window: %lld frames in %.2f s, %.1f fps\n",
                static_cast<long long>(stats.frames), stats.seconds, stats.framesPerSecond);
    EXPECT_GT(stats.frames, 12);
    EXPECT_GT(stats.framesPerSecond, 0);
    // llvmpipe is Mesa's software rasteriser. On other renderers these two checks do not apply and
    // are passed over.
    if (stats.renderer.find("llvmpipe") != std::string::npos) {
        // No scale in the settings: a CPU rasteriser gets fewer pixels to shade.
        EXPECT_FLOAT_EQ(stats.quality.resolutionScale, 0.75f);
        EXPECT_FALSE(stats.quality.softShadows);
    }
    // The two timed pictures and the one of the focus ring.
    EXPECT_EQ(stats.screenshotsWritten, 3);
    EXPECT_EQ(city.presses, 2) << "one click and one Tab + Enter on the pause button";
    EXPECT_EQ(city.escape->downs, 1);
    EXPECT_EQ(overlayClicks, 1);
    EXPECT_TRUE(realAudio);
    EXPECT_TRUE(screensaverOff) << "\"never sleep\" keeps the screensaver away";
    EXPECT_EQ(focusLost, 1);
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(&world.Service<Audio>().backend()), nullptr)
        << "the device backend is handed back when the window closes";

    for (const char* name : {"city-early.png", "city.png"}) {
        const Picture shot = LoadPicture(folder / name);
        // Asserted rather than expected, because the fixed pixel positions below only make sense
        // in a picture of this size.
        ASSERT_EQ(shot.width, 1280);
        ASSERT_EQ(shot.height, 720);
        EXPECT_GT(Variance(shot), 200) << name << " looks blank";
    }
    const Picture shot = LoadPicture(folder / "city.png");
    // Between the two shots only the water's texture offset moved.
    const Picture early = LoadPicture(folder / "city-early.png");
    // Mean change per pixel over a box whose upper bounds are excluded, with the three channels
    // added up, so it ranges from 0 to 765. The river box is 230 x 25, or 5750 pixels, and passes
    // once its differences add up to more than 11500.
    auto change = [&](int x0, int y0, int x1, int y1) {
        long sum = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y) {
                const Pixel a = PixelAt(shot, x, y), b = PixelAt(early, x, y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        return double(sum) / double((x1 - x0) * (y1 - y0));
    };
    EXPECT_GT(change(1040, 360, 1270, 385), 2.0) << "the river's texture does not scroll";
    // The counterpart to the river check: if the camera or the light had changed as well, this box
    // would show it.
    EXPECT_LT(change(300, 100, 500, 200), 0.5) << "the road should not change";
    // Health bar: left part of the 400-wide bar at x 20..420, y 605..635 (up).
    const Pixel filled = PixelAt(shot, 120, 620), empty = PixelAt(shot, 370, 620);
    EXPECT_GT(filled.r, 180);
    EXPECT_LT(filled.g, 60);
    EXPECT_LT(empty.r, 60) << "the unfilled half shows the dark back";
    // Radial clock, 70% clockwise from the top: the right side is filled, the
    // upper left (the last 30%) is not. Centre at (1190, 630).
    const Pixel clockRight = PixelAt(shot, 1230, 630), clockUpperLeft = PixelAt(shot, 1160, 670);
    EXPECT_GT(clockRight.r, 200);
    EXPECT_GT(clockRight.g, 150);
    EXPECT_FALSE(clockUpperLeft.r > 200 && clockUpperLeft.g > 150 && clockUpperLeft.b < 100);
    const Pixel overlay = PixelAt(shot, 60, 60);
    EXPECT_TRUE(overlay.r > 240 && overlay.g < 20 && overlay.b > 240)
        << "the overlay is drawn last";
    // Title text: some bright pixels across the top band.
    int bright = 0;
    for (int x = 400; x < 880; ++x)
        for (int y = 660; y < 700; ++y) {
            const Pixel p = PixelAt(shot, x, y);
            if (p.r > 240 && p.g > 240 && p.b > 240) ++bright;
        }
    // The band holds 480 x 40 = 19200 pixels, so about one in a hundred must be nearly white.
    EXPECT_GT(bright, 200) << "the title text is not drawn";

    // The pill-shaped pause button (220 x 70 around (640, 80) up) and its
    // focus ring follow the round ends, with smooth edges, not its box.
    const Picture focus = LoadPicture(folder / "focus.png");
    auto yellow = [](Pixel p) { return p.r > 200 && p.g > 150 && p.b < 120; };
    // The button's top edge is at y 115 and its right edge at x 750, so this point and the next
    // lie just outside it, where the ring runs.
    EXPECT_TRUE(yellow(PixelAt(focus, 640, 116))) << "no focus ring above the button";
    EXPECT_TRUE(yellow(PixelAt(focus, 752, 80))) << "no focus ring beside the button";
    // Just outside the corner of the button's box at (530, 115). A rectangular ring would pass
    // through here, while a rounded one stays well inside.
    EXPECT_FALSE(yellow(PixelAt(focus, 529, 116))) << "the focus ring is a box";
    // The left round end has its centre at (565, 80) and radius 35. The corner point is 32 away on
    // both axes, about 45 in all, so it is inside the box but outside the pill.
    const Pixel corner = PixelAt(shot, 533, 112), blue = PixelAt(shot, 640, 60);
    EXPECT_GT(blue.b, 150);
    EXPECT_LT(corner.b, blue.b - 60) << "the button's corner is square";
    // Along the round end the edge blends over a pixel or two instead of stepping.
    int blended = 0;
    // At y 100, 20 above the centre line, the round end crosses x = 565 - sqrt(35² - 20²), about
    // 536, which this range covers. A blended pixel has a blue value between that of the
    // background and the pill, and a red value unlike the pill's.
    for (int x = 530; x < 560; ++x) {
        const Pixel p = PixelAt(shot, x, 100);
        blended += p.b > 90 && p.b < blue.b - 20 && std::abs(p.r - blue.r) > 10;
    }
    EXPECT_GE(blended, 1) << "the pill's edge has no smooth step";
}

// Half the resolution, switched on in play, in a multisampled window (the
// case GL refuses to blit into): the same city, softer, never a black screen.
TEST(DesktopWindow, DrawsTheCityAtHalfResolutionOnceTheSettingChanges) {
    RUN_UNDER_XVFB();
    const std::filesystem::path folder = std::filesystem::current_path() / "scaled-screenshots";
    std::filesystem::remove_all(folder);
    World world;
    City city;
    BuildCity(world, city);
    DesktopOptions options;
    options.width = 960;
    options.height = 540;
    options.samplesOnSoftwareGl = true;
    options.controlsFile = folder / "controls.json";
    options.settingsFile = folder / "settings.json";
    // The player's full size wins over the machine's choice.
    std::filesystem::create_directories(folder);
    // Written before RunDesktop so that the run starts with it.
    std::ofstream(folder / "settings.json") << R"({"resolutionScale": 1})";
    DesktopStats stats;
    options.stats = &stats;
    int frames = 0;
    options.onFrame = [&](World& w) {
        // The change falls between the two pictures: frame 3 shows the full size, frame 5 the
        // half.
        if (++frames == 4) {
            // Works on a copy of the current settings and hands the whole back, so that only the
            // scale differs.
            Settings s = w.Service<SettingsService>().settings();
            s.resolutionScale = 0.5f;
            w.Service<SettingsService>().Change(s);
        }
    };
    options.screenshotNow = [&](World&) -> std::filesystem::path {
        if (frames == 3) return folder / "full.png";
        if (frames == 5) return folder / "half.png";
        return {};
    };
    options.stop = [&](World&, int&) { return frames >= 6; };
    ASSERT_EQ(RunDesktop(world, options), kDesktopOk);
    // The scale in use at the end must be the one set in play, not the 1 the file asked for.
    EXPECT_FLOAT_EQ(stats.quality.resolutionScale, 0.5f);

    const Picture full = LoadPicture(folder / "full.png");
    const Picture half = LoadPicture(folder / "half.png");
    // The picture keeps the window's size; only the scene inside it is drawn with fewer pixels.
    ASSERT_EQ(half.width, 960);
    ASSERT_EQ(half.height, 540);
    EXPECT_GT(Variance(half), 200) << "the scaled picture is blank";
    // The grey road in the middle of the picture, as at full size.
    const Pixel road = PixelAt(half, 480, 150), roadFull = PixelAt(full, 480, 150);
    EXPECT_NEAR(road.r, roadFull.r, 24);
    EXPECT_NEAR(road.g, roadFull.g, 24);
    EXPECT_NEAR(road.b, roadFull.b, 24);
    const double diff = MeanDifference(full, half);
    // Bounded on both sides: a large difference means another picture, and almost none means the
    // scale changed nothing.
    EXPECT_LT(diff, 12) << "the scaled picture is not the same city";
    EXPECT_GT(diff, 0.2) << "the scale did not reach the renderer";
}

// The browser's dialect on the desktop's driver: the same shader files built
// for OpenGL ES 3.0 draw the same city as GL 3.3 core, and a broken file is
// reported at its line with the driver's words in both.
TEST(DesktopWindow, DrawsTheSameCityInOpenGlEs) {
    RUN_UNDER_XVFB();
    const std::filesystem::path folder = std::filesystem::current_path() / "es-screenshots";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "broken");
    std::ofstream(folder / "broken" / "ok.vert") << "void main() { gl_Position = vec4(0.0); }\n";
    std::ofstream(folder / "broken" / "bad.frag")
        << "out vec4 oColor;\n\nvoid main() {\n    oColor = vec4(undeclaredThing);\n}\n";
    // Compiles against the current GL context, so it can only be called while a window is open. If
    // the build succeeds, the returned text contains neither of the searched words and the checks
    // fail.
    auto brokenError = [&] {
        try {
            gl::Program p(folder / "broken", "ok.vert", "bad.frag", {}, gl::ContextDialect());
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Runs a fresh world in one dialect and returns its picture, filling in the driver's version
    // and the compile error on the way. A null dialect clears SIREN_GL, so that a value inherited
    // from the shell cannot turn the core run into something else.
    auto run = [&](const char* dialect, std::string& version, std::string& error) {
        if (dialect)
            setenv("SIREN_GL", dialect, 1);
        else
            unsetenv("SIREN_GL");
        World world;
        City city;
        BuildCity(world, city);
        DesktopOptions options;
        options.width = 640;
        options.height = 360;
        options.controlsFile = folder / "controls.json";
        int frames = 0;
        const std::filesystem::path shot =
            folder / (std::string(dialect ? dialect : "core") + ".png");
        options.onFrame = [&](World&) {
            // The version and the error are gathered once, on the first frame, because GL calls
            // need the context that exists only while RunDesktop is running.
            if (++frames != 1) return;
            // The assignment copies the driver's text, so it can still be read after the context
            // is gone.
            version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            error = brokenError();
        };
        options.screenshotNow = [&](World&) -> std::filesystem::path {
            return frames == 3 ? shot : std::filesystem::path();
        };
        options.stop = [&](World&, int&) { return frames >= 4; };
        // Expected rather than asserted: a gtest ASSERT returns void, which does not fit in a
        // lambda that returns a picture.
        EXPECT_EQ(RunDesktop(world, options), kDesktopOk) << (dialect ? dialect : "core");
        unsetenv("SIREN_GL");
        return LoadPicture(shot);
    };
    std::string coreVersion, esVersion, coreError, esError;
    const Picture core = run(nullptr, coreVersion, coreError);
    const Picture es = run("es", esVersion, esError);
    // Both dialects must name the file and line in the same form, whatever wording the driver
    // adds.
    for (const std::string& e : {coreError, esError}) {
        EXPECT_NE(e.find("bad.frag:4: "), std::string::npos) << e;
        EXPECT_NE(e.find("undeclaredThing"), std::string::npos) << "the driver's words: " << e;
    }
    // An OpenGL ES context begins its version string with "OpenGL ES" and a desktop one does not,
    // which proves that the two runs really used different contexts.
    EXPECT_EQ(coreVersion.find("OpenGL ES"), std::string::npos) << coreVersion;
    EXPECT_NE(esVersion.find("OpenGL ES 3"), std::string::npos) << esVersion;
    ASSERT_EQ(es.width, 640);
    ASSERT_EQ(core.width, 640);
    EXPECT_GT(Variance(es), 200) << "the OpenGL ES picture is blank";
    EXPECT_LT(MeanDifference(core, es), 2) << "the two dialects draw different pictures";
}

TEST(DesktopWindow, ReportsAMissingDisplay) {
    if (std::getenv(kChildFlag)) GTEST_SKIP() << "the display test runs outside xvfb-run";
    // Copied into strings before the variables are unset, since the pointer from getenv need not
    // stay valid afterwards. An unset variable becomes an empty string, as a null pointer must not
    // reach std::string.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string wayland =
        std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    const std::string driver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A driver forced through this variable, such as SDL's dummy one, could open a window without
    // any display.
    unsetenv("SDL_VIDEODRIVER");
    World world;
    LogCapture log;
    // Expected, not asserted, like the checks below, so that a failure still reaches the lines
    // that restore the environment.
    EXPECT_EQ(RunDesktop(world, {}), kDesktopNoDisplay);
    EXPECT_TRUE(
        log.Contains("Desktop: no display (DISPLAY and WAYLAND_DISPLAY are unset); the "
                     "window needs X11 or Wayland."));
    // A run that fails before it has a window must also leave the audio on the null backend.
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(&world.Service<Audio>().backend()), nullptr);
    // Restores the variables for later tests in the same process. One that was unset at the start
    // stays unset.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    if (!driver.empty()) setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
}

}  // namespace
}  // namespace siren

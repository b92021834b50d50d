/*
 * Paints test ads over the game window and handles input for the full-screen one. Two world
 * services hook into the desktop overlays: one draws the banner and native views, the other draws
 * the full-screen ad and answers clicks and Back. Both look up the ad networks at each paint or
 * click and do nothing while the world has none. Rectangles are in canvas units with the origin at
 * the bottom left, and the same helpers serve drawing and hit testing.
 */
#include "ads/test_ads_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/networks/ad_sdks.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/window_add_ons.h"

namespace siren {
namespace {

using Rect = RectTransform::Rect;

// Canvas units per network size unit: a 320 x 50 banner is 400 x 62.5.
constexpr float kUnit = 1.25f;
constexpr Color kCreative{0.93f, 0.93f, 0.9f, 1}, kBorder{0.2f, 0.6f, 0.25f, 1};
constexpr Color kInk{0.1f, 0.1f, 0.1f, 1}, kBadge{1, 0.8f, 0.1f, 1}, kWhite{1, 1, 1, 1};

// Starts from top centre, and each case changes only the axis that differs. On a 1280 x 720 canvas
// a 400 x 62.5 banner at Top lands at x 440, y 657.5; at BottomRight it lands at x 880, y 0.
Rect Anchored(Vec2 canvas, Vec2 size, AdPosition position) {
    float x = (canvas.x - size.x) / 2, y = canvas.y - size.y;
    switch (position) {
        case AdPosition::Top:
            break;
        case AdPosition::Bottom:
            y = 0;
            break;
        case AdPosition::TopLeft:
            x = 0;
            break;
        case AdPosition::TopRight:
            x = canvas.x - size.x;
            break;
        case AdPosition::BottomLeft:
            x = 0, y = 0;
            break;
        case AdPosition::BottomRight:
            x = canvas.x - size.x, y = 0;
            break;
        case AdPosition::Center:
            y = (canvas.y - size.y) / 2;
            break;
    }
    return {x, y, size.x, size.y};
}

// The size is clamped at zero, so a rectangle 10 wide inset by 6 becomes 0 wide rather than -2.
Rect Inset(Rect r, float by) {
    return {r.x + by, r.y + by, std::max(0.0f, r.width - 2 * by),
            std::max(0.0f, r.height - 2 * by)};
}

void DrawView(OverlayPainter& p, const AdSdks::ShownView& view) {
    const bool native = view.kind == TestModeBannerSdk::ViewKind::NativeExpress;
    const Rect r = AdViewRect(p.canvasSize(), view);
    // Painted back to front: the full rectangle in the border colour, then the creative 3 units
    // smaller on each side, which leaves the border visible.
    p.FillRect(r, kBorder);
    p.FillRect(Inset(r, 3), kCreative);
    // The badge hangs from the top left corner: in a view 62.5 high it spans 38.5 to 56.5, leaving
    // 6 units above it.
    p.FillRect({r.x + 6, r.y + r.height - 24, 60, 18}, kBadge);
    p.DrawText({r.x + 6, r.y + r.height - 24, 60, 18}, "Test Ad", 12, kInk,
               TextAnchor::MiddleCenter);
    const std::string what = native ? "Test native ad" : "Test banner";
    p.DrawText(Inset(r, 6), what + " (" + view.adUnit + ")", native ? 26 : 20, kInk,
               TextAnchor::MiddleCenter);
}

// On a 1280 x 720 canvas this spans x 1190 to 1254 and y 630 to 694, which leaves 26 units to the
// top and right edges. Drawing and the click test both use it, so they cannot drift apart.
Rect CloseButton(Vec2 canvas) {
    return {canvas.x - 90, canvas.y - 90, 64, 64};
}

// Rounds up, so 0.2 s left still reads "1 s"; a time already past reads "0 s".
std::string Seconds(double s) {
    return std::to_string(int(std::ceil(std::max(0.0, s)))) + " s";
}

// The caller has to pass now from the runtime's clock, since it is compared with the ad's shownAt
// and closesAt.
void DrawFullScreen(OverlayPainter& p, const FullScreenAd& ad, double now) {
    const Vec2 canvas = p.canvasSize();
    p.FillRect({0, 0, canvas.x, canvas.y}, {0.05f, 0.05f, 0.08f, 1});
    const Rect creative{canvas.x * 0.15f, canvas.y * 0.18f, canvas.x * 0.7f, canvas.y * 0.64f};
    p.FillRect(creative, kBorder);
    p.FillRect(Inset(creative, 6), kCreative);
    p.FillRect({creative.x + 16, creative.y + creative.height - 52, 120, 36}, kBadge);
    p.DrawText({creative.x + 16, creative.y + creative.height - 52, 120, 36}, "Test Ad", 22, kInk,
               TextAnchor::MiddleCenter);
    std::string title = "Test " + ad.format;
    p.DrawText({creative.x, creative.y + creative.height * 0.55f, creative.width, 70}, title, 48,
               kInk, TextAnchor::MiddleCenter);
    p.DrawText({creative.x, creative.y + creative.height * 0.4f, creative.width, 40},
               "network: " + ad.network + ", ad unit: " + ad.adUnit, 22, kInk,
               TextAnchor::MiddleCenter);
    const double shownFor = now - ad.shownAt;
    std::string countdown;
    if (ad.videoSeconds > 0) {
        // Clamped so that the bar stays inside its track after the video's end: 6 s into a 15 s
        // video fills 0.4 of it, and 20 s fills all of it.
        const float share = float(std::clamp(shownFor / ad.videoSeconds, 0.0, 1.0));
        const Rect bar{creative.x + 40, creative.y + 40, creative.width - 80, 16};
        p.FillRect(bar, {0.7f, 0.7f, 0.7f, 1});
        p.FillRect({bar.x, bar.y, bar.width * share, bar.height}, kBorder);
        const double left = ad.videoSeconds - shownFor;
        // The wording depends on the exact format string "rewarded video", which the video network
        // sets when it opens the ad; changing it there changes the text here.
        countdown = left > 0 ? (ad.format == "rewarded video" ? "Reward in " : "Video ends in ") +
                                   Seconds(left)
                             : (ad.format == "rewarded video" ? "Reward earned" : "Video over");
    }
    // A negative closesAt means that the ad has no timed close, so no closing time is shown.
    if (ad.closesAt >= 0) {
        if (!countdown.empty()) countdown += "  -  ";
        countdown += "closes in " + Seconds(ad.closesAt - now);
    }
    p.DrawText({creative.x, creative.y + 64, creative.width, 40}, countdown, 26, kInk,
               TextAnchor::MiddleCenter);
    const Rect close = CloseButton(canvas);
    p.FillRect(close, {0.25f, 0.25f, 0.3f, 1});
    p.DrawText(close, "X", 36, kWhite, TextAnchor::MiddleCenter);
}

bool Inside(Rect r, Vec2 at) {
    return at.x >= r.x && at.x <= r.x + r.width && at.y >= r.y && at.y <= r.y + r.height;
}

}  // namespace

// A full-width view takes the canvas width, which puts it at x 0 for the centred positions too.
// DrawView places the view with this same function, so panels laid out around the result match
// what is painted.
Rect AdViewRect(Vec2 canvas, const AdSdks::ShownView& view) {
    const Vec2 size{view.size.fullWidth ? canvas.x : float(view.size.width) * kUnit,
                    float(view.size.height) * kUnit};
    return Anchored(canvas, size, view.position);
}

namespace {

// The banner and native views, under every other overlay.
class TestAdViews : public WorldService {
public:
    explicit TestAdViews(World& world) : world_(world) {
        world.Service<DesktopOverlays>().Add([this](OverlayPainter& p) {
            if (AdSdks* sdks = world_.FindService<AdSdks>())
                for (const AdSdks::ShownView& view : sdks->ShownViews()) DrawView(p, view);
        });
    }

private:
    World& world_;
};

// The full-screen ad, over everything, with its input.
class TestFullScreenAds : public WorldService {
public:
    explicit TestFullScreenAds(World& world) : world_(world) {
        auto& overlays = world.Service<DesktopOverlays>();
        overlays.Add([this](OverlayPainter& p) {
            // Kept for the click handler, which gets no canvas size of its own and has to test the
            // close button where it was last drawn.
            canvas_ = p.canvasSize();
            AdSdks* sdks = world_.FindService<AdSdks>();
            if (const FullScreenAd* ad = sdks ? sdks->fullScreen() : nullptr;
                ad && !ad->drawnByGame)
                DrawFullScreen(p, *ad, sdks->runtime().now());
        });
        overlays.AddClickHandler([this](Vec2 at) {
            AdSdks* sdks = world_.FindService<AdSdks>();
            const FullScreenAd* ad = sdks ? sdks->fullScreen() : nullptr;
            // Returning false leaves the click to others, both when no ad is up and when the game
            // draws the ad itself.
            if (!ad || ad->drawnByGame) return false;
            if (Inside(CloseButton(canvas_), at)) CloseFullScreenAd(world_);
            return true;  // the game below is held and takes nothing
        });
        // The result of CloseFullScreenAd tells the overlays whether Back was used up here.
        overlays.AddBackHandler([this] { return CloseFullScreenAd(world_); });
    }

private:
    World& world_;
    // Stands in until the first paint supplies the real canvas size.
    Vec2 canvas_{1280, 720};
};

}  // namespace

void AddTestAdViews(World& world) {
    (void)world.Service<TestAdViews>();
}

void AddTestFullScreenAds(World& world) {
    (void)world.Service<TestFullScreenAds>();
}

// The views under the other screens, the full-screen ad over all of them.
const RegisterWindowAddOn kViews{10, AddTestAdViews};
const RegisterWindowAddOn kFullScreen{30, AddTestFullScreenAds};
const RegisterWindowAddOn kHoldsTheGame{RunAppFrame};

}  // namespace siren

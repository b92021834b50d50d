/*
 * Draws the achievements and leaderboard screens over the game and handles the input that closes
 * them. GameServices owns the state: Draw paints whichever screen it reports open, and nothing
 * when none is. GameServicesScreens hooks a painter, a click handler and a back handler into the
 * world's DesktopOverlays. The painter stores the canvas size that the click handler needs to find
 * the Back button, and both closing paths go through Close.
 */
#include "services/game_services_screen.h"

#include <string>

#include "platform/desktop/overlay.h"
#include "platform/desktop/window_add_ons.h"
#include "platform/gameservices/game_services.h"

namespace siren {
namespace {

using Rect = RectTransform::Rect;

constexpr float kPanelWidth = 900, kPanelHeight = 640;
constexpr float kRow = 34;
constexpr size_t kScoreRows = 12;
constexpr Color kDim{0, 0, 0, 0.7f}, kPanel{0.1f, 0.12f, 0.16f, 0.97f}, kBar{0.2f, 0.45f, 0.25f, 1};
constexpr Color kWhite{1, 1, 1, 1}, kGrey{0.65f, 0.65f, 0.7f, 1}, kGold{1, 0.82f, 0.12f, 1};

Rect Panel(Vec2 canvas) {
    // Centred: on a 1280 by 720 canvas the panel starts at x 190, y 40.
    return {(canvas.x - kPanelWidth) / 2, (canvas.y - kPanelHeight) / 2, kPanelWidth, kPanelHeight};
}

// Used for both drawing and hit testing, so the button is clickable where it is seen. Heights
// count upward, which puts it at the panel's top left: y 616 to 664 on a 720 high canvas.
Rect BackButton(Vec2 canvas) {
    const Rect p = Panel(canvas);
    return {p.x + 20, p.y + p.height - 64, 140, 48};
}

bool Inside(Rect r, Vec2 at) {
    return at.x >= r.x && at.x <= r.x + r.width && at.y >= r.y && at.y <= r.y + r.height;
}

// Returns a reference to one of its arguments, so neither may be a temporary that ends before the
// result is used.
const std::string& Shown(const std::string& name, const std::string& id) {
    return name.empty() ? id : name;
}

// Rows from the top of the panel, below the title bar.
Rect RowAt(const Rect& panel, int index) {
    // On a 720 high canvas row 0 starts at y 536 and each further row 34 lower; the 4 taken off
    // the height leaves a gap between rows. Row 11, the last score row, starts at y 162, clear of
    // the leaderboard's footer, which ends at 100.
    return {panel.x + 40, panel.y + panel.height - 110 - kRow * float(index + 1), panel.width - 80,
            kRow - 4};
}

void DrawAchievements(OverlayPainter& p, GameServices& services, const Rect& panel) {
    int i = 0;
    for (const GameServices::AchievementRow& row : services.AchievementRows()) {
        const Rect r = RowAt(panel, i++);
        const AchievementDef& def = *row.def;
        p.FillRect(r, row.state.unlocked ? kBar : Color{1, 1, 1, 0.06f});
        p.DrawText({r.x + 12, r.y, r.width * 0.25f, r.height}, Shown(def.name, def.id), 20,
                   row.state.unlocked ? kWhite : kGrey, TextAnchor::MiddleLeft);
        p.DrawText({r.x + r.width * 0.25f, r.y, r.width * 0.35f, r.height}, def.description, 16,
                   kGrey, TextAnchor::MiddleLeft);
        std::string progress = row.state.unlocked ? "Unlocked" : "Locked";
        // An achievement counted in steps shows its numbers in place of the plain word, such as "3
        // / 10", with "Unlocked" added once it is reached.
        if (def.totalSteps > 0)
            progress = std::to_string(row.state.steps) + " / " + std::to_string(def.totalSteps) +
                       (row.state.unlocked ? "  Unlocked" : "");
        p.DrawText({r.x + r.width * 0.6f, r.y, r.width * 0.4f - 12, r.height}, progress, 20,
                   row.state.unlocked ? kGold : kGrey, TextAnchor::MiddleLeft);
    }
}

void DrawLeaderboard(OverlayPainter& p, GameServices& services, const Rect& panel) {
    const auto& boards = services.settings().leaderboards;
    // Without a leaderboard the panel keeps its title and Back button and stays empty below.
    // Otherwise the first board in the settings is the one shown.
    if (boards.empty()) return;
    const LeaderboardDef& board = boards.front();
    // Kept apart from the rows so that the footer can give the player's rank even when no row on
    // screen is theirs. Left empty, it highlights no row and the footer says there is no score.
    std::optional<GameServices::ScoreRow> own;
    const auto rows = services.Scores(board.id, kScoreRows, &own);
    // Index -1 is the line just above the first score row, used here for the board's name.
    p.DrawText(RowAt(panel, -1), Shown(board.name, board.id), 24, kGold, TextAnchor::MiddleLeft);
    int i = 0;
    for (const GameServices::ScoreRow& row : rows) {
        const Rect r = RowAt(panel, i++);
        const bool mine = own && own->player == row.player;
        p.FillRect(r, mine ? kBar : Color{1, 1, 1, 0.06f});
        p.DrawText({r.x + 12, r.y, 80, r.height}, "#" + std::to_string(row.rank), 20, kGold,
                   TextAnchor::MiddleLeft);
        p.DrawText({r.x + 100, r.y, r.width - 320, r.height}, row.player, 20, kWhite,
                   TextAnchor::MiddleLeft);
        p.DrawText({r.x + r.width - 200, r.y, 190, r.height}, std::to_string(row.score), 20, kWhite,
                   TextAnchor::MiddleLeft);
    }
    const Rect footer{panel.x + 40, panel.y + 20, panel.width - 80, 40};
    p.DrawText(
        footer,
        own ? "Your rank: #" + std::to_string(own->rank) + " with " + std::to_string(own->score)
            : std::string("You have no score on this leaderboard yet."),
        22, kWhite, TextAnchor::MiddleLeft);
}

void Draw(OverlayPainter& p, GameServices& services) {
    const std::optional<GameScreen> screen = services.openScreen();
    if (!screen) return;
    const Vec2 canvas = p.canvasSize();
    // Painted from back to front: the dimming over the whole canvas, the panel, then the button
    // and texts.
    p.FillRect({0, 0, canvas.x, canvas.y}, kDim);
    const Rect panel = Panel(canvas);
    p.FillRect(panel, kPanel);
    const Rect back = BackButton(canvas);
    p.FillRect(back, {0.35f, 0.35f, 0.4f, 1});
    p.DrawText(back, "Back", 24, kWhite, TextAnchor::MiddleCenter);
    const bool achievements = *screen == GameScreen::Achievements;
    p.DrawText({panel.x, panel.y + panel.height - 70, panel.width, 56},
               achievements ? "Achievements" : "Leaderboards", 34, kWhite,
               TextAnchor::MiddleCenter);
    p.DrawText({panel.x + panel.width - 320, panel.y + panel.height - 70, 300, 56},
               services.UserName(), 20, kGrey, TextAnchor::MiddleLeft);
    if (achievements)
        DrawAchievements(p, services, panel);
    else
        DrawLeaderboard(p, services, panel);
}

// Registered once per world; remembers the canvas of the last frame drawn so
// clicks meet the Back button where it was drawn.
class GameServicesScreens : public WorldService {
public:
    // The three handlers capture this, so the object has to stay alive and in place for as long as
    // DesktopOverlays can call them.
    explicit GameServicesScreens(World& world) : world_(world) {
        auto& overlays = world.Service<DesktopOverlays>();
        overlays.Add([this](OverlayPainter& p) {
            canvas_ = p.canvasSize();
            Draw(p, services());
        });
        overlays.AddClickHandler([this](Vec2 at) {
            // With no screen open the click is not taken and can go on to whatever lies below.
            if (!services().openScreen()) return false;
            if (Inside(BackButton(canvas_), at)) Close();
            return true;  // modal: nothing below takes the click
        });
        overlays.AddBackHandler([this] {
            // The back action is taken only while a screen is open; otherwise it is left for other
            // handlers.
            if (!services().openScreen()) return false;
            Close();
            return true;
        });
    }

private:
    // Recorded like a press, so a replay closes it at the same point.
    void Close() {
        // CloseScreen has to stay between BeginClose and EndPress, so that the close belongs to
        // the recorded press.
        world_.input().BeginClose(InputPress::Act::CloseGameScreen);
        services().CloseScreen();
        world_.input().EndPress();
    }

    GameServices& services() { return world_.Service<GameServices>(); }
    World& world_;
    // A starting size for a click that arrives before the first frame is painted; each painted
    // frame replaces it.
    Vec2 canvas_{1280, 720};
};

}  // namespace

// Asking for the service is enough: its constructor adds the handlers, and the returned object is
// not needed.
void AddGameServicesScreens(World& world) {
    (void)world.Service<GameServicesScreens>();
}

// Constructed during static initialization, which hands over the function without a call from
// elsewhere in the code here.
const RegisterWindowAddOn kScreens{20, AddGameServicesScreens};

}  // namespace siren

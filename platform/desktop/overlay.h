// Screens that modules draw themselves over everything else (test-mode ads,
// game-services sign-in): they register a drawer with the world's overlay
// list, and the desktop renderer calls the drawers last, in order, every
// frame. Headless runs never call them.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/picture.h"
#include "platform/ui/ui.h"

namespace siren {

// Drawing in canvas units (the 1280 x 720 reference, widened to the
// window's shape; y up, origin bottom left).
class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
    [[nodiscard]] virtual Vec2 canvasSize() const = 0;
    virtual void FillRect(RectTransform::Rect rect, Color color) = 0;
    virtual void DrawPicture(RectTransform::Rect rect,
                             const std::shared_ptr<const Picture>& picture, Color tint) = 0;
    virtual void DrawText(RectTransform::Rect rect, std::string_view text, int fontSize,
                          Color color, TextAnchor alignment) = 0;
};

class DesktopOverlays : public WorldService {
public:
    explicit DesktopOverlays(World&) {}
    using Drawer = std::function<void(OverlayPainter&)>;
    // A mouse press at a canvas point; true takes it from the UI below.
    using ClickHandler = std::function<bool(Vec2 point)>;
    // Back (Escape, the pad's B or Start); true takes it from the game.
    using BackHandler = std::function<bool()>;
    std::vector<Drawer> drawers;              // drawn in order, after every canvas
    std::vector<ClickHandler> clickHandlers;  // asked in order, before the UI
    std::vector<BackHandler> backHandlers;    // asked in order, before the game
    void Add(Drawer drawer) { drawers.push_back(std::move(drawer)); }
    void AddClickHandler(ClickHandler handler) { clickHandlers.push_back(std::move(handler)); }
    void AddBackHandler(BackHandler handler) { backHandlers.push_back(std::move(handler)); }
};

}  // namespace siren

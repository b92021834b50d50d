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

// Drawing in UI reference units (1280 x 720, y up, origin bottom left).
class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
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
    std::vector<Drawer> drawers;
    void Add(Drawer drawer) { drawers.push_back(std::move(drawer)); }
};

}  // namespace siren

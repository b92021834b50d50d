// Draws the UI model over the scene: canvases in sorting order, canvas
// groups' alpha, texts in a TrueType font, images with their fill, raw
// images, and buttons' hover, pressed, disabled and focused looks; then the
// overlay drawers. Needs a current GL 3.3 core or OpenGL ES 3.0 context.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/content_dir.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/render_pass.h"
#include "platform/desktop/ui_layout.h"
#include "platform/gl/gl.h"

namespace siren {

class Font;

class UiRenderer final : public OverlayPainter {
public:
    // A font that cannot load logs an error; texts are then not drawn.
    // Throws std::runtime_error when a shader file fails.
    UiRenderer(const std::string& fontPath,
               const std::filesystem::path& shaders = ContentDir() / "shaders");
    ~UiRenderer() override;
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void Draw(World& world, const UiFrame& frame, const UiInteraction& interaction, int pixelWidth,
              int pixelHeight);
    [[nodiscard]] const RenderStats& stats() const { return stats_; }

    [[nodiscard]] Vec2 canvasSize() const override { return canvas_; }
    void FillRect(RectTransform::Rect rect, Color color) override;
    void DrawPicture(RectTransform::Rect rect, const std::shared_ptr<const Picture>& picture,
                     Color tint) override;
    void DrawText(RectTransform::Rect rect, std::string_view text, int fontSize, Color color,
                  TextAnchor alignment) override;

private:
    // Position and uv in canvas units; a rounded shape's pixels from its
    // centre, half size, corner radius and outline (hw 0: none).
    struct Vertex {
        float x, y, u, v, r, g, b, a;
        float lx = 0, ly = 0, hw = 0, hh = 0, radius = 0, ring = 0;
    };
    void Begin(int pixelWidth, int pixelHeight, Vec2 canvas);
    void Use(GLuint texture, int mode);
    void Flush();
    void Quad(RectTransform::Rect r, float u0, float v0, float u1, float v1, Color c);
    void Triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, Color color);
    void DrawImage(World& world, const Image& image, RectTransform::Rect rect, Color color);
    void Outline(RectTransform::Rect r, float width, Color c);
    // A rectangle with corners of `radius` (canvas units; half the shorter
    // side makes a pill), smooth-edged; outline > 0 draws only a ring that
    // wide just outside it.
    void RoundedRect(RectTransform::Rect r, float radius, float outline, Color c);

    gl::StateCache state_;
    gl::Program program_;
    RenderPass pass_;
    RenderStats stats_;
    GLuint vao_ = 0, vbo_ = 0, white_ = 0;
    GLuint texture_ = 0;
    int mode_ = 0, modeSet_ = 0;
    float scale_ = 1;  // pixels per canvas unit
    Vec2 canvas_{kUiReferenceWidth, kUiReferenceHeight};
    std::vector<Vertex> vertices_;
    std::unique_ptr<Font> font_;
    gl::TextureCache textures_;
};

}  // namespace siren

namespace siren {

class Minimap;

// The minimap's roads as dots every few metres (they turn with the map and
// need no clipping), the arrow's direction, the target and the player.
void DrawMinimap(OverlayPainter& painter, const Minimap& map);

}  // namespace siren

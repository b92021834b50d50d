/*
 * Turns a frame's UI items into triangles in canvas units and draws them with one shader program.
 * Vertices collect in one list, and a change of texture or mode in Use ends the batch, so items
 * keep their order while neighbours that share both cost one draw call. Draw sets the state
 * through Begin, walks the items, adds the focus ring, lets the overlay drawers paint into the
 * same list, and flushes what is left. DrawMinimap stands apart from the renderer and paints
 * through the OverlayPainter interface alone.
 */
#include "platform/desktop/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/desktop/font.h"
#include "platform/render/images.h"
#include "platform/ui/minimap.h"

namespace siren {
namespace {

// The enum below indexes this list through program_[...], so both must keep the same order.
constexpr const char* kUiUniforms[] = {"uCanvas", "uTex", "uMode"};
enum Ui { kCanvas, kTex, kMode };
// Without a depth test, what is drawn later covers what came before, which is why batches must
// never be reordered.
constexpr gl::PipelineState kUiState{
    .depthTest = false, .depthWrite = false, .blend = gl::Blend::AlphaOver};

constexpr float kPi = std::numbers::pi_v<float>;

// Colour and alpha scale separately: Draw passes 1 for rgb to apply only a group's alpha, and the
// pressed look darkens rgb and leaves alpha alone.
Color Scaled(Color c, float rgb, float alpha) {
    return {c.r * rgb, c.g * rgb, c.b * rgb, c.a * alpha};
}

// The look of a button's own graphic in each state.
Color ButtonTint(Color c, const Button& b, const UiInteraction& ui) {
    // The order of the tests ranks the states: a button that cannot be pressed looks disabled even
    // under the pointer, and pressed wins over hovered.
    if (!b.CanPress()) return {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a * 0.5f};
    if (ui.pressed() == &b) return Scaled(c, 0.75f, 1);
    // The added 0.1 lightens dark graphics too, where a factor alone would leave black unchanged:
    // 0 becomes 0.1, 0.5 becomes 0.65, and a full channel stays at 1.
    if (ui.hovered() == &b || ui.focused() == &b)
        return {std::min(1.0f, c.r * 1.1f + 0.1f), std::min(1.0f, c.g * 1.1f + 0.1f),
                std::min(1.0f, c.b * 1.1f + 0.1f), c.a};
    return c;
}

}  // namespace

UiRenderer::UiRenderer(const std::string& fontPath, const std::filesystem::path& shaders)
    : program_(shaders, "ui.vert", "ui.frag", kUiUniforms, gl::ContextDialect()),
      pass_(RenderPassKind::Ui, kUiState) {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The attribute locations and offsets below mirror Vertex, so a field added or moved there
    // must be followed here and in the shader's inputs.
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, lx)));
    // One attribute reads hw, hh, radius and ring together, so these four floats must stay
    // adjacent and in this order.
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, hw)));
    glBindVertexArray(0);
    // Shapes without a picture sample this single white texel, so they go through the same program
    // as textured ones.
    const unsigned char white[4] = {255, 255, 255, 255};
    white_ = gl::MakeTexture(state_, 1, 1, white, false, false);
    std::string error;
    font_ = Font::Load(fontPath, &error);
    if (!font_) Log::Error("UI: " + error + "; texts will not be drawn.");
}

UiRenderer::~UiRenderer() {
    // The atlas textures were created in DrawText, so the renderer deletes them while font_ still
    // exists. An atlas that was never drawn has texture 0, which glDeleteTextures ignores. The
    // context must still be current here.
    if (font_)
        for (const auto& [size, atlas] : font_->atlases()) {
            const GLuint t = atlas.texture;
            glDeleteTextures(1, &t);
        }
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void UiRenderer::Begin(int pixelWidth, int pixelHeight, Vec2 canvas) {
    // A 1920 pixel wide window over a 1280 unit canvas gives 1.5. Only the width is used, so the
    // canvas must have the window's shape.
    scale_ = float(pixelWidth) / canvas.x;
    canvas_ = canvas;
    state_.Forget();  // the scene renderer used the context since
    state_.BindFramebuffer(0);
    state_.Viewport(pixelWidth, pixelHeight);
    pass_.Begin(state_);
    state_.UseProgram(program_);
    gl::SetUniform(program_[kCanvas], canvas);
    gl::SetUniform(program_[kTex], 0);
    gl::SetUniform(program_[kMode], 0);
    state_.BindVertexArray(vao_);
    // Flush uploads to whatever buffer is bound here and does not bind vbo_ again.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    texture_ = white_;
    // Both match the uMode value of 0 set above. If modeSet_ differed from what the program holds,
    // Flush would skip an upload it needs.
    mode_ = modeSet_ = 0;
}

// Call this before adding vertices: those already waiting belong to the old texture and mode, and
// are drawn before the switch.
void UiRenderer::Use(GLuint texture, int mode) {
    if (texture == 0) texture = white_, mode = 0;
    if (texture == texture_ && mode == mode_) return;
    Flush();
    texture_ = texture;
    mode_ = mode;
}

void UiRenderer::Flush() {
    if (vertices_.empty()) return;
    state_.BindTexture(0, texture_);
    // modeSet_ is the value the program holds and mode_ the one this batch wants, so the uniform
    // is sent only when they differ.
    if (mode_ != modeSet_) gl::SetUniform(program_[kMode], modeSet_ = mode_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    pass_.Counted(int64_t(vertices_.size() / 3));
    vertices_.clear();
}

// The six trailing Vertex fields keep their zero defaults, and hw 0 marks the triangle as having
// no rounded shape.
void UiRenderer::Triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, Color k) {
    vertices_.push_back({a.x, a.y, ua.x, ua.y, k.r, k.g, k.b, k.a});
    vertices_.push_back({b.x, b.y, ub.x, ub.y, k.r, k.g, k.b, k.a});
    vertices_.push_back({c.x, c.y, uc.x, uc.y, k.r, k.g, k.b, k.a});
}

void UiRenderer::RoundedRect(RectTransform::Rect r, float radius, float outline, Color c) {
    Use(white_, 0);
    // The quad reaches past the shape by the outline and a pixel of edge.
    const float grow = outline + 1 / scale_;
    const RectTransform::Rect q{r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
    const Vec2 center{r.x + r.width / 2, r.y + r.height / 2};
    // The shape is measured in pixels from here on. At 1.5 pixels per unit, a 200 x 40 rectangle
    // with radius 30 gives half sizes 150 and 30, and its corner of 45 is cut to 30, a pill.
    const float hw = r.width / 2 * scale_, hh = r.height / 2 * scale_;
    const float corner = std::clamp(radius * scale_, 0.0f, std::min(hw, hh));
    // The list may already hold other shapes of the batch, so only the vertices Quad adds after
    // this index are given the rounded fields.
    const size_t first = vertices_.size();
    Quad(q, 0, 0, 1, 1, c);
    for (size_t i = first; i < vertices_.size(); ++i) {
        Vertex& v = vertices_[i];
        // Interpolated over the quad, this offset tells each pixel where it lies relative to the
        // shape's centre.
        v.lx = (v.x - center.x) * scale_;
        v.ly = (v.y - center.y) * scale_;
        v.hw = hw;
        v.hh = hh;
        v.radius = corner;
        v.ring = outline * scale_;
    }
}

void UiRenderer::Quad(RectTransform::Rect r, float u0, float v0, float u1, float v1, Color c) {
    // Canvas y grows upwards: a is the bottom left corner, which takes (u0, v0), and e the top
    // right, which takes (u1, v1). The two triangles share the diagonal between them.
    const Vec2 a{r.x, r.y}, b{r.x + r.width, r.y}, d{r.x, r.y + r.height},
        e{r.x + r.width, r.y + r.height};
    Triangle(a, b, e, {u0, v0}, {u1, v0}, {u1, v1}, c);
    Triangle(a, e, d, {u0, v0}, {u1, v1}, {u0, v1}, c);
}

void UiRenderer::Outline(RectTransform::Rect r, float w, Color c) {
    Use(white_, 0);
    // The bars above and below include the corners and the side bars stop short of them, so a
    // translucent colour is not blended twice there.
    Quad({r.x - w, r.y - w, r.width + 2 * w, w}, 0, 0, 1, 1, c);
    Quad({r.x - w, r.y + r.height, r.width + 2 * w, w}, 0, 0, 1, 1, c);
    Quad({r.x - w, r.y, w, r.height}, 0, 0, 1, 1, c);
    Quad({r.x + r.width, r.y, w, r.height}, 0, 0, 1, 1, c);
}

void UiRenderer::FillRect(RectTransform::Rect rect, Color color) {
    Use(white_, 0);
    Quad(rect, 0, 0, 1, 1, color);
}

void UiRenderer::DrawPicture(RectTransform::Rect rect,
                             const std::shared_ptr<const Picture>& picture, Color tint) {
    Use(textures_.Get(state_, picture, false), 0);
    Quad(rect, 0, 0, 1, 1, tint);
}

void UiRenderer::DrawImage(World& world, const Image& image, RectTransform::Rect r, Color color) {
    // Left at 0 for an image without a sprite, which Use turns into the white texture, giving a
    // plain coloured shape.
    GLuint texture = 0;
    if (!image.sprite.empty())
        texture = textures_.Get(state_, world.Service<Images>().Find(image.sprite), false);
    Use(texture, 0);
    const float fill = image.fillAmount();
    // Only a Simple image takes the corner radius; the partial fills below ignore it.
    if (image.cornerRadius > 0 && image.fillMethod == ImageFill::Simple) {
        RoundedRect(r, image.cornerRadius, 0, color);
        return;
    }
    switch (image.fillMethod) {
        case ImageFill::Simple:
            Quad(r, 0, 0, 1, 1, color);
            break;
        case ImageFill::Horizontal:
            // The uv range is cut along with the width, so the picture is uncovered rather than
            // squeezed: a fill of 0.25 on 200 units draws 50 units with u up to 0.25.
            if (fill > 0) Quad({r.x, r.y, r.width * fill, r.height}, 0, 0, fill, 1, color);
            break;
        case ImageFill::Vertical:
            // Grows from the bottom edge upwards, as r.y is the lower side.
            if (fill > 0) Quad({r.x, r.y, r.width, r.height * fill}, 0, 0, 1, fill, color);
            break;
        case ImageFill::Radial360: {
            // Clockwise from the top: a fan from the centre to the rectangle's edge,
            // with a spoke at every corner so the edges stay straight.
            if (fill <= 0) break;
            const float end = fill * 2 * kPi;
            std::vector<float> angles{0};
            for (float corner : {0.25f, 0.75f, 1.25f, 1.75f})
                if (corner * kPi < end) angles.push_back(corner * kPi);
            angles.push_back(end);
            const Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
            auto edge = [&](float a, Vec2& pos, Vec2& uv) {
                // Sine for x and cosine for y put angle 0 at the top and turn clockwise.
                const Vec2 d{std::sin(a), std::cos(a)};
                // Dividing by the larger component moves the point from the circle to the square
                // from -1 to 1: at 0.25 pi, (0.71, 0.71) becomes (1, 1). Scaling by the half size
                // then reaches the rectangle's true corner, whatever its proportions.
                const Vec2 q = d / std::max(std::fabs(d.x), std::fabs(d.y));
                pos = c + q * Vec2(r.width / 2, r.height / 2);
                uv = (q + Vec2(1)) * 0.5f;
            };
            for (size_t i = 0; i + 1 < angles.size(); ++i) {
                Vec2 p0, p1, t0, t1;
                edge(angles[i], p0, t0);
                edge(angles[i + 1], p1, t1);
                Triangle(c, p0, p1, {0.5f, 0.5f}, t0, t1, color);
            }
            break;
        }
    }
}

void UiRenderer::DrawText(RectTransform::Rect r, std::string_view text, int fontSize, Color color,
                          TextAnchor alignment) {
    // Without a loaded font this returns before font_ is used, so the rest of the UI still draws.
    if (!font_ || text.empty() || fontSize <= 0) return;
    const float pixels = float(fontSize) * scale_;
    Font::Atlas& atlas = font_->AtlasFor(int(std::lround(pixels)));
    if (atlas.texture == 0) {
        // Coverage goes in red; the shader reads it as alpha.
        GLuint t = 0;
        glGenTextures(1, &t);
        // Binding through state_ keeps its record of the bound texture true. The waiting batch is
        // not disturbed, because Flush binds its own texture.
        state_.BindTexture(0, t);
        // Rows hold one byte per pixel without padding. The default alignment of 4 would skew an
        // atlas whose width is not a multiple of four.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, atlas.alpha.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Kept in the atlas, so the next text of this size skips the upload and the destructor can
        // find the texture.
        atlas.texture = t;
    }
    Use(atlas.texture, 1);
    // Layout in the atlas's pixels, then back to canvas units. They are the
    // screen's pixels unless the size was beyond the atlas's range.
    const float s = scale_ * float(atlas.pixelSize) / pixels;
    // s is atlas pixels per canvas unit. Size 20 at scale 1.5 asks for 30 pixels, and with a 30
    // pixel atlas s is 1.5, so a box 100 units wide wraps at 150.
    const std::vector<Font::Line> lines = Font::Wrap(text, atlas, r.width * s);
    const float blockHeight = atlas.lineHeight * float(lines.size());
    const float top = r.y + r.height;
    float firstBaseline = 0;  // pixels, y up
    switch (alignment) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
            firstBaseline = top * s - atlas.ascent;
            break;
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
            // Half the block above the box's centre is the top of the text, and the ascent leads
            // down to the baseline. With the centre at 50, two lines of 20 and an ascent of 15,
            // the first baseline is at 55.
            firstBaseline = (r.y + r.height / 2) * s + blockHeight / 2 - atlas.ascent;
            break;
        case TextAnchor::LowerCenter:
            firstBaseline = r.y * s + blockHeight - atlas.ascent;
            break;
    }
    const bool centred = alignment == TextAnchor::UpperCenter ||
                         alignment == TextAnchor::MiddleCenter ||
                         alignment == TextAnchor::LowerCenter;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Font::Line& line = lines[i];
        // Whole-pixel baselines keep glyph edges sharp when atlas and screen pixels match; in
        // between, linear filtering would blur them.
        const float baseline = std::round(firstBaseline - atlas.lineHeight * float(i));
        float x = std::round(centred ? (r.x + r.width / 2) * s - line.width / 2 : r.x * s);
        float y = 0;
        for (uint32_t cp : line.codepoints) {
            stbtt_aligned_quad q;
            // Also moves x on by the glyph's advance, so it must run for every codepoint,
            // including those skipped just below.
            stbtt_GetPackedQuad(atlas.chars.data(), atlas.width, atlas.height,
                                int(Font::Displayable(cp) - Font::kFirst), &x, &y, &q, 1);
            // A glyph without width, such as a space, needs no quad; x has already moved past it.
            if (q.x1 <= q.x0) continue;
            // stb's y grows downwards from the baseline; ours grows upwards.
            const RectTransform::Rect g{q.x0 / s, (baseline - q.y1) / s, (q.x1 - q.x0) / s,
                                        (q.y1 - q.y0) / s};
            // Atlas rows are top first, so its v runs downwards: flip per glyph.
            Quad(g, q.s0, q.t1, q.s1, q.t0, color);
        }
    }
}

void UiRenderer::Draw(World& world, const UiFrame& frame, const UiInteraction& ui, int pixelWidth,
                      int pixelHeight) {
    // Cleared before the switch is read, so a UI pass that is turned off reports empty statistics
    // rather than the last frame's.
    stats_ = {};
    if (const auto* passes = world.FindService<RenderPasses>();
        passes && !passes->switches.On(RenderPassKind::Ui))
        return;
    Begin(pixelWidth, pixelHeight, frame.canvasSize);
    for (const UiItem& item : frame.items) {
        if (item.alpha <= 0) continue;
        // item.button may sit on an object further up. Only the graphic on the button's own object
        // shows its state, so an icon inside a button keeps its colour.
        const bool ownGraphic =
            item.button && &item.button->gameObject() == &item.component->gameObject();
        switch (item.kind) {
            case UiItem::Kind::Image: {
                const auto& image = static_cast<const Image&>(*item.component);
                Color c = Scaled(image.color, 1, item.alpha);
                if (ownGraphic) c = ButtonTint(c, *item.button, ui);
                DrawImage(world, image, item.rect, c);
                break;
            }
            case UiItem::Kind::RawImage: {
                const auto& raw = static_cast<const RawImage&>(*item.component);
                Color c = Scaled(raw.color, 1, item.alpha);
                if (ownGraphic) c = ButtonTint(c, *item.button, ui);
                if (auto picture = raw.picture())
                    DrawPicture(item.rect, picture, c);
                else
                    FillRect(item.rect, c);
                break;
            }
            case UiItem::Kind::Text: {
                const auto& text = static_cast<const Text&>(*item.component);
                // Texts take the group alpha but no button tint, even on the button's own object.
                DrawText(item.rect, text.text, text.fontSize, Scaled(text.color, 1, item.alpha),
                         text.alignment);
                break;
            }
        }
    }
    // The focus follows the button's own shape: rounded when its graphic is.
    if (Button* focus = ui.focused())
        for (const UiButtonPlace& b : frame.buttons) {
            // The ring is drawn after the items, so none of them covers it. A focused button that
            // is not among the frame's pressable ones gets no ring.
            if (b.button != focus) continue;
            const Image* look = focus->gameObject().GetComponent<Image>();
            const float radius = look ? look->cornerRadius : 0;
            if (radius > 0)
                RoundedRect(b.rect, radius, 3, {1, 0.85f, 0.2f, 0.95f});
            else
                Outline(b.rect, 3, {1, 0.85f, 0.2f, 0.95f});
        }
    if (auto* overlays = world.FindService<DesktopOverlays>())
        for (const auto& drawer : overlays->drawers) drawer(*this);
    // Nothing follows that would end the last batch, and its triangles must be counted before the
    // pass ends.
    Flush();
    pass_.End(stats_);
    state_.BindVertexArray(0);
    textures_.Purge();
}

}  // namespace siren

namespace siren {

void DrawMinimap(OverlayPainter& painter, const Minimap& map) {
    const RectTransform::Rect r = map.rect();
    if (r.width <= 0) return;
    painter.FillRect(r, Color{0.05f, 0.08f, 0.12f, 0.75f});
    // One sixtieth of the map's width but at least 2 units, so marks stay visible on a small map:
    // 180 units give 3.
    const float dot = std::max(2.0f, r.width / 60);
    auto mark = [&](Vec2 at, float size, Color c) {
        painter.FillRect({at.x - size / 2, at.y - size / 2, size, size}, c);
    };
    const float step = std::max(2.0f, map.range / 40);
    for (const Minimap::Road& road : map.roads()) {
        const Vec2 d = road.to - road.from;
        // The added 1 keeps n above zero, so a road of no length does not divide by zero. A length
        // of 25 with step 10 gives n = 3, four dots about 8.3 apart.
        const int n = int(glm::length(d) / step) + 1;
        for (int i = 0; i <= n; ++i) {
            const Vec2 p = road.from + d * (float(i) / float(n));
            Vec2 at;
            // Road points are flat, with their y holding the world's z. A point that ToMap turns
            // down gets no dot.
            if (map.ToMap({p.x, 0, p.y}, false, at)) mark(at, dot, Color{0.75f, 0.75f, 0.8f, 0.9f});
        }
    }
    const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    const Vec2 dir = map.ArrowDirection();
    // Six dots at 1/16 to 6/16 of the width from the centre, so they end before the map's edge at
    // 8/16.
    for (int i = 1; i <= 6; ++i)
        mark(centre + dir * (float(i) * r.width / 16), dot * 1.3f, Color{1, 0.82f, 0.12f, 1});
    if (const GameObject* t = map.target.get()) {
        Vec2 at;
        if (map.ToMap(t->transform().position(), true, at))
            mark(at, dot * 4, Color{0.95f, 0.2f, 0.2f, 1});
    }
    // Drawn last so that the player's mark lies over the roads, the arrow and the target.
    mark(centre, dot * 3.5f, Color{0.3f, 0.6f, 1, 1});
}

}  // namespace siren

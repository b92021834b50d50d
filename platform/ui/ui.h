// The user-interface model: canvases, canvas groups, texts, images, raw
// images and buttons on a rectangle layout. The desktop renderer draws it;
// headless runs and tests read and press it directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace siren {

// Anchors and size in a reference resolution of 1280 x 720 (y up).
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The rectangle in canvas units given its parent's rectangle.
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    [[nodiscard]] Rect ResolveIn(Rect parent) const;
};

class Canvas : public Component {
public:
    int sortingOrder = 0;
    // Every canvas of the loaded scenes, enabled and active, in sorting
    // order (ties in creation order).
    [[nodiscard]] static std::vector<Canvas*> AllSorted(const World& world);
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

enum class TextAnchor { UpperLeft, UpperCenter, MiddleLeft, MiddleCenter, LowerCenter };
const EnumTable& SirenEnumTable(TextAnchor*);

class Text : public Component {
public:
    std::string text;
    int fontSize = 24;
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
};

enum class ImageFill { Simple, Horizontal, Vertical, Radial360 };
const EnumTable& SirenEnumTable(ImageFill*);

class Image : public Component {
public:
    std::string sprite;  // image asset name under content/
    Color color{1, 1, 1, 1};
    ImageFill fillMethod = ImageFill::Simple;

    [[nodiscard]] float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);  // clamped to 0..1

    float fillAmount_ = 1;  // public for the field table; write through SetFillAmount
};

// Decoded RGBA pixels, shared by whatever shows them.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class RawImage : public Component {
public:
    std::string textureName;                 // an asset, or empty
    std::shared_ptr<const Picture> texture;  // set at run time (downloads)
    Color color{1, 1, 1, 1};
};

// A button's binding: call `op` (with an optional argument) on the
// components of `target` that have it, as a by-name call.
struct ButtonBinding {
    ObjectRef target;
    std::string op;
    Arg argument;
    static void Describe(Fields<ButtonBinding>& f);
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<ButtonBinding> onClick;

    // Code-side listeners, called after the bindings.
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }

    // A press by the player (or a script): nothing happens unless the button
    // is interactable and active, and any canvas group above it allows it.
    bool Press();
    [[nodiscard]] bool CanPress() const;

private:
    std::vector<std::function<void()>> listeners_;
};

// Finds an active button by its object's name (headless scripts, the bot).
[[nodiscard]] Button* FindButton(const World& world, std::string_view objectName);

}  // namespace siren

// The user-interface model: canvases, canvas groups, texts, images, raw
// images and buttons on a rectangle layout. The desktop renderer draws it;
// headless runs and tests read and press it directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/images.h"

namespace siren {

// Every canvas lays out in this reference resolution (y up, origin at the
// bottom left); the renderer scales it to the window.
inline constexpr float kUiReferenceWidth = 1280;
inline constexpr float kUiReferenceHeight = 720;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // x, y is the bottom-left corner.
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // The anchors span a part of the parent; sizeDelta adds to that span, and
    // the pivot lands anchoredPosition away from the anchors' pivot point.
    [[nodiscard]] Rect ResolveIn(Rect parent) const;
    // The rectangle in canvas units: the nearest canvas above (or this
    // object's own) is the whole reference screen, and objects without a
    // RectTransform pass their parent's rectangle through.
    [[nodiscard]] Rect CanvasRect() const;
};

class Canvas : public Component {
public:
    int sortingOrder = 0;
    // Every canvas of the loaded scenes, enabled and active, in sorting
    // order (ties in creation order): the drawing order.
    [[nodiscard]] static std::vector<Canvas*> AllSorted(const World& world);
    // Every canvas on an active object of the loaded scenes, enabled or not,
    // in creation order.
    [[nodiscard]] static std::vector<Canvas*> All(const World& world);
};

// Fades and locks a subtree. Only enabled groups count.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    // The product of the alphas of the groups on `object` and above it.
    [[nodiscard]] static float AlphaAt(const GameObject& object);
    // False when a group on `object` or above it is not interactable.
    [[nodiscard]] static bool InteractableAt(const GameObject& object);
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
    std::string sprite;  // image asset name (content/images/), or empty for a plain colour
    Color color{1, 1, 1, 1};
    ImageFill fillMethod = ImageFill::Simple;
    // Above 0: drawn as a rectangle with corners this round (canvas units,
    // half the shorter side or more makes a pill), with smooth edges.
    float cornerRadius = 0;

    // Always in 0..1, whatever was written to the raw field.
    [[nodiscard]] float fillAmount() const;
    void SetFillAmount(float v);  // clamped to 0..1; NaN reads as 0

    float fillAmount_ = 1;  // public for the field table; write through SetFillAmount
};

class RawImage : public Component {
public:
    std::string textureName;                 // an asset, or empty
    std::shared_ptr<const Picture> texture;  // set at run time (downloads)
    Color color{1, 1, 1, 1};

    // The picture shown: `texture` when set, else the asset `textureName`
    // (nullptr when neither gives one).
    [[nodiscard]] std::shared_ptr<const Picture> picture() const;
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
    Button() = default;
    // A copy (Instantiate) keeps the scene bindings but not the code-side
    // listeners, which were added for the original.
    Button(const Button& other);

    bool interactable = true;
    std::vector<ButtonBinding> onClick;

    // Code-side listeners, called after the bindings.
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }

    // A press by the player (or a script): nothing happens unless the button
    // is interactable, active and enabled, and no canvas group on its object
    // or above it forbids interaction. Then each binding runs in order
    // (every component of the target that has the operation receives it;
    // a binding that reaches none logs an error), then the listeners.
    // Returns whether the press was taken.
    bool Press();
    [[nodiscard]] bool CanPress() const;

private:
    void RunBinding(const ButtonBinding& binding);
    std::vector<std::function<void()>> listeners_;
};

// Finds a button by its object's name (or "parent/child" path) among active
// objects, first in creation order (headless scripts, the bot).
[[nodiscard]] Button* FindButton(const World& world, std::string_view objectName);
// FindButton, then Press; logs an error when there is no such button.
bool PressButton(const World& world, std::string_view objectName);

}  // namespace siren

/*
 * Builds the house overlay in code: a canvas root, a panel carrying CrossPromo, and the picture,
 * title and two buttons below it. CrossPromo finds the picture and title by object name, and the
 * buttons reach it by operation name, so these strings have to agree with the ones it uses.
 */
#include "promo/cross_promo_overlay.h"

#include "platform/ui/ui.h"
#include "promo/cross_promo.h"

namespace siren {
namespace {

RectTransform& Rect(GameObject& object, Vec2 position, Vec2 size) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return rect;
}

void AddButton(World& world, GameObject& parent, const char* name, Vec2 position, const char* op) {
    GameObject& object = world.CreateObject(name, &parent);
    Rect(object, position, {220, 64});
    object.AddComponent<Image>();
    // The click targets the parent object, so the parent must carry the component that registers
    // op.
    object.AddComponent<Button>().onClick.push_back({&parent, op, {}});
}

}  // namespace

GameObject& BuildCrossPromoOverlay(World& world, GameObject* parent) {
    world.BeginBuild();
    GameObject& root = world.CreateObject("ZentaCrossPromo", parent);
    root.AddComponent<Canvas>();

    GameObject& panel = world.CreateObject("CrossPromo", &root);
    auto& panelRect = Rect(panel, {0, 0}, {0, 0});
    panelRect.anchorMin = {0, 0};
    panelRect.anchorMax = {1, 1};
    panel.AddComponent<CanvasGroup>().alpha = 0;
    // CrossPromo looks for its CanvasGroup on this same object and for its Canvas on the parent.
    panel.AddComponent<CrossPromo>();

    GameObject& picture = world.CreateObject("_promo512", &panel);
    Rect(picture, {0, 40}, {512, 512});
    picture.AddComponent<RawImage>();

    GameObject& title = world.CreateObject("_t8t_title", &panel);
    Rect(title, {0, 320}, {900, 60});
    title.AddComponent<Text>().fontSize = 36;

    // The button centres are 280 apart and each is 220 wide, which leaves a gap of 60.
    AddButton(world, panel, "btnPlay", {-140, -280}, "goPromoGame");
    AddButton(world, panel, "btnClose", {140, -280}, "closePromoGame");
    world.EndBuild();
    return root;
}

}  // namespace siren

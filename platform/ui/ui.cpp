/*
 * Resolves UI rectangles in canvas units, combines the settings of nested canvas groups, and turns
 * a button press into calls on the objects bound to it. Layout and group state are worked out on
 * demand by walking the parent chain, so a change to an anchor, alpha or parent shows at the next
 * query. A press goes from PressButton through FindButton to Button::Press, which checks the group
 * chain before it runs bindings and then listeners. The SIREN_COMPONENT blocks tie field names to
 * the members these steps read.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace siren {

// ---------------------------------------------------------------- layout

RectTransform::Rect RectTransform::ResolveIn(Rect parent) const {
    // The anchors are fractions of the parent. In a parent 800 wide at x 0, both x anchors at 0.5
    // put left and right at 400; with sizeDelta 100, pivot 0.5 and anchoredPosition 20 the width
    // is 100, the pivot lands at 420 and x comes out as 370.
    const float left = parent.x + anchorMin.x * parent.width;
    const float right = parent.x + anchorMax.x * parent.width;
    const float bottom = parent.y + anchorMin.y * parent.height;
    const float top = parent.y + anchorMax.y * parent.height;
    Rect r;
    // sizeDelta is added to the span between the anchors, so with anchors 0 and 1 it acts as a
    // margin: -20 in a parent 800 wide gives 780.
    r.width = (right - left) + sizeDelta.x;
    r.height = (top - bottom) + sizeDelta.y;
    const float pivotX = left + (right - left) * pivot.x + anchoredPosition.x;
    const float pivotY = bottom + (top - bottom) * pivot.y + anchoredPosition.y;
    r.x = pivotX - pivot.x * r.width;
    r.y = pivotY - pivot.y * r.height;
    return r;
}

namespace {

constexpr RectTransform::Rect kScreen{0, 0, kUiReferenceWidth, kUiReferenceHeight};

// Recurses to the root first, then resolves downwards. A canvas ends the climb with the full
// reference screen, so its own RectTransform and its parents are ignored. An object without a
// RectTransform hands its parent's rectangle on unchanged.
RectTransform::Rect RectOf(const GameObject& object) {
    if (object.GetComponent<Canvas>()) return kScreen;
    const RectTransform::Rect parent = object.parent() ? RectOf(*object.parent()) : kScreen;
    const auto* rect = object.GetComponent<RectTransform>();
    return rect ? rect->ResolveIn(parent) : parent;
}

}  // namespace

RectTransform::Rect RectTransform::CanvasRect() const {
    return RectOf(gameObject());
}

SIREN_COMPONENT(RectTransform) {
    c.field("anchorMin", &RectTransform::anchorMin);
    c.field("anchorMax", &RectTransform::anchorMax);
    c.field("pivot", &RectTransform::pivot);
    c.field("anchoredPosition", &RectTransform::anchoredPosition);
    c.field("sizeDelta", &RectTransform::sizeDelta);
}

// ---------------------------------------------------------------- canvases

std::vector<Canvas*> Canvas::All(const World& world) {
    return world.FindObjectsOfType<Canvas>();
}

std::vector<Canvas*> Canvas::AllSorted(const World& world) {
    std::vector<Canvas*> out = All(world);
    std::erase_if(out, [](const Canvas* c) { return !c->isActiveAndEnabled(); });
    // Stable, so canvases with equal sortingOrder keep the order in which All returned them.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

SIREN_COMPONENT(Canvas) {
    c.field("sortingOrder", &Canvas::sortingOrder);
}

// Enabled groups multiply from the object up to the root: 0.5 inside 0.5 gives 0.25. Each alpha is
// clamped before it is multiplied in, so a child's 2 counts as 1 and cannot cancel a parent's
// fade.
float CanvasGroup::AlphaAt(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = &object; o; o = o->parent())
        for (Component* c : o->components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c); g && g->enabled())
                alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    return alpha;
}

// One enabled group with interactable off, on the object or above it, is enough to block; a group
// further down cannot switch it back on.
bool CanvasGroup::InteractableAt(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        for (Component* c : o->components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c);
                g && g->enabled() && !g->interactable)
                return false;
    return true;
}

SIREN_COMPONENT(CanvasGroup) {
    c.field("alpha", &CanvasGroup::alpha);
    c.field("interactable", &CanvasGroup::interactable);
    c.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

// ---------------------------------------------------------------- graphics

const EnumTable& SirenEnumTable(TextAnchor*) {
    static const EnumTable table{{"UpperLeft", int(TextAnchor::UpperLeft)},
                                 {"UpperCenter", int(TextAnchor::UpperCenter)},
                                 {"MiddleLeft", int(TextAnchor::MiddleLeft)},
                                 {"MiddleCenter", int(TextAnchor::MiddleCenter)},
                                 {"LowerCenter", int(TextAnchor::LowerCenter)}};
    return table;
}

SIREN_COMPONENT(Text) {
    c.field("text", &Text::text);
    c.field("fontSize", &Text::fontSize);
    c.field("color", &Text::color);
    c.field("alignment", &Text::alignment);
}

const EnumTable& SirenEnumTable(ImageFill*) {
    static const EnumTable table{{"Simple", int(ImageFill::Simple)},
                                 {"Horizontal", int(ImageFill::Horizontal)},
                                 {"Vertical", int(ImageFill::Vertical)},
                                 {"Radial360", int(ImageFill::Radial360)}};
    return table;
}

namespace {

// NaN is tested first because std::clamp would hand it straight back.
float ClampFill(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

float Image::fillAmount() const {
    // The raw field may hold a scene's or an animation's out-of-range value.
    return ClampFill(fillAmount_);
}

void Image::SetFillAmount(float v) {
    fillAmount_ = ClampFill(v);
}

SIREN_COMPONENT(Image) {
    c.field("sprite", &Image::sprite);
    c.field("color", &Image::color);
    c.field("fillMethod", &Image::fillMethod);
    // Bound to the raw member, so a write through the field table does not pass SetFillAmount's
    // clamp.
    c.field("fillAmount", &Image::fillAmount_);
    c.field("cornerRadius", &Image::cornerRadius);
}

// A texture set directly wins over textureName; with neither, the result is null.
std::shared_ptr<const Picture> RawImage::picture() const {
    if (texture) return texture;
    if (textureName.empty()) return nullptr;
    return world().Service<Images>().Find(textureName);
}

SIREN_COMPONENT(RawImage) {
    c.field("textureName", &RawImage::textureName);
    c.field("color", &RawImage::color);
}

// ---------------------------------------------------------------- buttons

void ButtonBinding::Describe(Fields<ButtonBinding>& f) {
    f.field("target", &ButtonBinding::target);
    f.field("op", &ButtonBinding::op);
    f.field("argument", &ButtonBinding::argument);
}

// listeners_ is left out: a copy takes the bindings in onClick but not the callbacks added to the
// original.
Button::Button(const Button& other)
    : Component(other), interactable(other.interactable), onClick(other.onClick) {}

bool Button::CanPress() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

// False means the press was refused and nothing ran. True means the handlers were run, even if a
// binding could only log an error.
bool Button::Press() {
    if (!CanPress()) return false;
    Input& input = world().input();
    input.BeginPress(slot(), name());
    // A handler may edit the bindings or listeners of this very button.
    const std::vector<ButtonBinding> bindings = onClick;
    for (const ButtonBinding& binding : bindings) RunBinding(binding);
    // Copied after the bindings have run, so a listener added by a binding is called in this
    // press, while one added by a listener waits for the next.
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const auto& listener : listeners) listener();
    input.EndPress();
    return true;
}

void Button::RunBinding(const ButtonBinding& binding) {
    const std::string where = "Button \"" + name() + "\"";
    GameObject* target = binding.target.get();
    if (!target) {
        Log::Error(where + " has a binding to " + binding.op +
                   " without a target object (unset or destroyed); set the binding's target.");
        return;
    }
    const OpName id = InternOpName(binding.op);
    // A receiver may add or remove components: take them first, call the live ones.
    std::vector<Ref<Component>> receivers;
    for (Component* c : target->components())
        if (c->classInfo().FindOp(id)) receivers.emplace_back(c);
    // Reached when no component has the operation, so a component's own SetActive takes precedence
    // over this fallback. The argument must hold a bool; any other type ends in the error below.
    if (receivers.empty()) {
        // Scenes also bind buttons to showing and hiding an object.
        if (binding.op == "SetActive" && std::holds_alternative<bool>(binding.argument)) {
            target->SetActive(std::get<bool>(binding.argument));
            return;
        }
        Log::Error(where + " calls " + binding.op + " on \"" + target->name() +
                   "\", but no component there has that operation; fix the binding or register "
                   "the operation with c.op(...).");
        return;
    }
    for (Ref<Component>& ref : receivers)
        if (Component* c = ref.get())
            if (const OpInfo* op = c->classInfo().FindOp(id))
                world().CallOp(*c, *op, binding.argument, CallVia::Button);
}

SIREN_COMPONENT(Button) {
    c.field("interactable", &Button::interactable);
    c.field("onClick", &Button::onClick);
}

// A name containing '/' goes to World::Find, and if the object found has no Button the result is
// null. A plain name is matched together with the Button test, so a namesake without a button does
// not hide the real one.
Button* FindButton(const World& world, std::string_view objectName) {
    if (objectName.find('/') != std::string_view::npos) {
        GameObject* o = world.Find(objectName);
        return o ? o->GetComponent<Button>() : nullptr;
    }
    GameObject* o = world.FindNamed(
        objectName, [](const GameObject& g) { return g.GetComponent<Button>() != nullptr; });
    return o ? o->GetComponent<Button>() : nullptr;
}

bool PressButton(const World& world, std::string_view objectName) {
    Button* button = FindButton(world, objectName);
    if (!button) {
        Log::Error("No active button named \"" + std::string(objectName) + "\" to press.");
        return false;
    }
    // A button that was found but cannot be pressed also gives false, without the error logged
    // above.
    return button->Press();
}

}  // namespace siren

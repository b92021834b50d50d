#include "shell/settings_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/input.h"
#include "platform/settings/settings.h"

namespace siren {

SIREN_COMPONENT(SettingsPanel) {
    c.field("cover", &SettingsPanel::cover);
    c.field("clickClip", &SettingsPanel::clickClip).sound();
    c.op("Open", &SettingsPanel::Open);
    c.op("Close", &SettingsPanel::Close);
}

namespace {

constexpr std::array<const char*, 11> kRows{
    "Master volume", "Music",      "Effects", "Controls",  "Shadows", "Multisampling",
    "Resolution",    "Fullscreen", "Vsync",   "Frame cap", "Language"};
// "auto", then each language by its own name.
constexpr std::array<std::pair<std::string_view, const char*>, 3> kLanguageNames{
    {{"auto", "auto"}, {"en", "English"}, {"es", "Espa\u00f1ol"}}};

std::string_view StepLanguage(std::string_view language, int direction) {
    size_t at = 0;
    while (at < kLanguageNames.size() && kLanguageNames[at].first != language) ++at;
    if (at == kLanguageNames.size()) at = 0;
    const size_t n = kLanguageNames.size();
    return kLanguageNames[(at + n + size_t(direction + int(n))) % n].first;
}

const char* LanguageName(std::string_view language) {
    for (const auto& [code, name] : kLanguageNames)
        if (code == language) return name;
    return "auto";
}
// The driving keys, by their names in controls.json.
constexpr std::array<std::pair<const char*, const char*>, 7> kKeys{{{"throttle", "Throttle"},
                                                                    {"reverse", "Reverse"},
                                                                    {"left", "Steer left"},
                                                                    {"right", "Steer right"},
                                                                    {"brake", "Brake"},
                                                                    {"handbrake", "Handbrake"},
                                                                    {"pause", "Pause"}}};
constexpr float kRowHeight = 58;
constexpr float kTop = 220;
// The left column has more rows than the keys: closer together.
constexpr float kLeftRowHeight = 47;

// The next cap of kFrameCaps from `cap` (one the player wrote in the file
// steps to its neighbour in the list).
int StepFrameCap(int cap, int direction) {
    const auto* begin = std::begin(kFrameCaps);
    const auto* end = std::end(kFrameCaps);
    if (cap == 0) return direction > 0 ? begin[1] : 0;
    if (direction > 0) {
        const auto* next = std::upper_bound(begin + 1, end, cap);
        return next == end ? end[-1] : *next;
    }
    const auto* at = std::lower_bound(begin + 1, end, cap);
    return at == begin + 1 ? 0 : at[-1];
}

RectTransform& Place(GameObject& o, Vec2 at, Vec2 size) {
    auto& r = o.AddComponent<RectTransform>();
    r.anchoredPosition = at;
    r.sizeDelta = size;
    return r;
}

Text& Label(World& w, GameObject& parent, const std::string& text, Vec2 at, Vec2 size,
            int fontSize = 26, TextAnchor align = TextAnchor::MiddleCenter) {
    GameObject& o = w.CreateObject("Label", &parent);
    Place(o, at, size);
    auto& t = o.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.alignment = align;
    return t;
}

float Tenth(float v, int direction, float lo) {
    return std::clamp(std::round(v * 10 + float(direction)) / 10, lo, 1.0f);
}

std::string Percent(float v) {
    return std::to_string(int(std::lround(v * 100))) + "%";
}

}  // namespace

Button& SettingsPanel::AddButton(GameObject& parent, const std::string& name,
                                 const std::string& label, Vec2 at, Vec2 size) {
    GameObject& o = world().CreateObject(name, &parent);
    Place(o, at, size);
    o.AddComponent<Image>().color = Color{0.12f, 0.37f, 0.75f, 1};
    auto& b = o.AddComponent<Button>();
    Label(world(), o, label, {0, 0}, size);
    return b;
}

GameObject& SettingsPanel::Row(GameObject& parent, const std::string& name, Vec2 at, float height) {
    GameObject& row = world().CreateObject(name, &parent);
    Place(row, at, {560, height - 6});
    return row;
}

void SettingsPanel::Awake() {
    GameObject& screen = world().CreateObject("Settings Screen", &gameObject());
    auto& rect = screen.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    screen.AddComponent<Image>().color = Color{0.04f, 0.08f, 0.16f, 0.96f};
    // Under the band at the top where a banner ad shows (50 dp, 62.5 units).
    Label(world(), screen, "Settings", {0, 270}, {600, 50}, 44).color = Color{1, 0.82f, 0.12f, 1};
    for (int i = 0; i < int(kRows.size()); ++i) {
        GameObject& row =
            Row(screen, kRows[size_t(i)], {-310, kTop - float(i) * kLeftRowHeight}, kLeftRowHeight);
        const float h = kLeftRowHeight - 6;
        Label(world(), row, kRows[size_t(i)], {-140, 0}, {260, h}, 26, TextAnchor::MiddleLeft);
        AddButton(row, "-", "<", {50, 0}, {60, h}).AddListener([this, i] { Step(i, -1); });
        values_.push_back(&Label(world(), row, "", {150, 0}, {130, h}));
        AddButton(row, "+", ">", {250, 0}, {60, h}).AddListener([this, i] { Step(i, 1); });
    }
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const std::string action = kKeys[i].first;
        // "... key": a row must not share a name with a screen (there is a "Pause").
        GameObject& row = Row(screen, std::string(kKeys[i].second) + " key",
                              {330, kTop - float(i) * kRowHeight}, kRowHeight);
        Label(world(), row, kKeys[i].second, {-160, 0}, {220, 50}, 26, TextAnchor::MiddleLeft);
        Button& b = AddButton(row, "Change", "", {120, 0}, {300, 48});
        b.AddListener([this, action] {
            Click();
            world().Service<SettingsService>().rebinding = action;
        });
        keys_.push_back(b.gameObject().transform().GetChild(0).gameObject().GetComponent<Text>());
    }
    AddButton(screen, "Reset Keys", "Reset keys", {330, kTop - 7.3f * kRowHeight}, {300, 50})
        .AddListener([this] {
            Click();
            world().Service<SettingsService>().resetKeysRequested = true;
        });
    AddButton(screen, "Back", "Back", {0, -312}, {260, 56}).AddListener([this] { Close(); });
    screen.SetActive(false);
    screen_ = &screen;
    gameObject().AddComponent<AudioSource>();
}

bool SettingsPanel::isOpen() const {
    const GameObject* s = screen_.get();
    return s && s->activeSelf();
}

void SettingsPanel::Open() {
    GameObject* s = screen_.get();
    if (!s) return;
    Click();
    if (GameObject* c = cover.get()) c->SetActive(false);
    s->SetActive(true);
    Refresh();
}

void SettingsPanel::Close() {
    GameObject* s = screen_.get();
    if (!s || !s->activeSelf()) return;
    Click();
    world().Service<SettingsService>().rebinding.clear();
    s->SetActive(false);
    if (GameObject* c = cover.get()) c->SetActive(true);
}

void SettingsPanel::Click() {
    if (auto* source = GetComponent<AudioSource>(); source && !clickClip.empty())
        source->PlayOneShot(clickClip);
}

void SettingsPanel::Step(int row, int direction) {
    Click();
    SettingsService& service = world().Service<SettingsService>();
    Settings s = service.settings();
    switch (row) {
        case 0:
            s.masterVolume = Tenth(s.masterVolume, direction, 0);
            break;
        case 1:
            s.musicVolume = Tenth(s.musicVolume, direction, 0);
            break;
        case 2:
            s.effectsVolume = Tenth(s.effectsVolume, direction, 0);
            break;
        case 3:
            s.controls = ControlScheme((int(s.controls) + 3 + direction) % 3);
            break;
        case 4:
            s.shadows = !s.shadows;
            break;
        case 5: {
            constexpr int kSamples[] = {0, 2, 4, 8};
            const int at =
                int(std::find(std::begin(kSamples), std::end(kSamples), s.multisampling) -
                    std::begin(kSamples));
            s.multisampling = kSamples[std::clamp(at + direction, 0, 3)];
            break;
        }
        case 6:
            // 50% .. 100%, then auto at the top.
            if (s.resolutionScale <= 0)
                s.resolutionScale = direction < 0 ? 1.0f : 0.0f;
            else if (s.resolutionScale >= 0.99f && direction > 0)
                s.resolutionScale = 0;
            else
                s.resolutionScale = Tenth(s.resolutionScale, direction, 0.5f);
            break;
        case 7:
            s.fullscreen = !s.fullscreen;
            break;
        case 8:
            s.vsync = !s.vsync;
            break;
        case 9:
            s.frameCap = StepFrameCap(s.frameCap, direction);
            break;
        case 10:
            s.language = std::string(StepLanguage(s.language, direction));
            break;
        default:
            return;
    }
    service.Change(s);
    Refresh();
}

void SettingsPanel::Refresh() {
    const SettingsService& service = world().Service<SettingsService>();
    const Settings& s = service.settings();
    const std::string texts[] = {Percent(s.masterVolume),
                                 Percent(s.musicVolume),
                                 Percent(s.effectsVolume),
                                 std::string(ControlSchemeName(s.controls)),
                                 s.shadows ? "on" : "off",
                                 s.multisampling ? std::to_string(s.multisampling) + "x" : "off",
                                 s.resolutionScale > 0 ? Percent(s.resolutionScale) : "auto",
                                 s.fullscreen ? "on" : "off",
                                 s.vsync ? "on" : "off",
                                 s.frameCap ? std::to_string(s.frameCap) + " fps" : "off",
                                 LanguageName(s.language)};
    for (size_t i = 0; i < values_.size(); ++i)
        if (Text* t = values_[i].get()) t->text = texts[i];
    for (size_t i = 0; i < keys_.size(); ++i)
        if (Text* t = keys_[i].get()) {
            const std::string action = kKeys[i].first;
            t->text = service.rebinding == action ? "press a key..."
                      : service.keyLabel          ? service.keyLabel(action)
                                                  : "";
        }
}

void SettingsPanel::Update() {
    if (!isOpen()) return;
    const SettingsService& service = world().Service<SettingsService>();
    // Escape backs out, unless it is answering a key row (the desktop takes it).
    if (service.rebinding.empty() && world().input().GetKeyDown(KeyCode::Escape)) {
        Close();
        return;
    }
    Refresh();
}

}  // namespace siren

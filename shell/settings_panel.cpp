/*
 * Builds the settings screen once, keeps it inactive until it is opened, and then shows whatever
 * the settings service holds. A press in the left column goes through Step, which edits a copy of
 * the settings, hands it to the service and redraws from there. The key column works by request: a
 * press leaves the action and slot in the service, and the new binding turns up when Update
 * redraws on a later frame. Row numbers tie kRows, Step and Refresh together, so the three must
 * keep the same order. Awake has to run first, since the other methods work on the references it
 * fills.
 */
#include "shell/settings_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/input.h"
#include "platform/settings/key_actions.h"
#include "platform/settings/settings.h"

namespace siren {

SIREN_COMPONENT(SettingsPanel) {
    c.field("cover", &SettingsPanel::cover);
    c.field("clickClip", &SettingsPanel::clickClip).sound();
    c.op("Open", &SettingsPanel::Open);
    c.op("Close", &SettingsPanel::Close);
}

namespace {

// Each string is both the caption of a left row and the name of its object.
constexpr std::array<const char*, 11> kRows{
    "Master volume", "Music",      "Effects", "Controls",  "Shadows", "Multisampling",
    "Resolution",    "Fullscreen", "Vsync",   "Frame cap", "Language"};
// "auto", then each language by its own name.
constexpr std::array<std::pair<std::string_view, const char*>, 3> kLanguageNames{
    {{"auto", "auto"}, {"en", "English"}, {"es", "Espa\u00f1ol"}}};

std::string_view StepLanguage(std::string_view language, int direction) {
    size_t at = 0;
    while (at < kLanguageNames.size() && kLanguageNames[at].first != language) ++at;
    // A code that is not in the list counts as the first entry, so a step up from it gives "en".
    if (at == kLanguageNames.size()) at = 0;
    const size_t n = kLanguageNames.size();
    // Wraps at both ends. The list's length is added before the cast so that a step of -1 never
    // becomes a huge unsigned number: from "en", 1 + 3 + 2 = 6, and 6 % 3 = 0 is "auto".
    return kLanguageNames[(at + n + size_t(direction + int(n))) % n].first;
}

const char* LanguageName(std::string_view language) {
    for (const auto& [code, name] : kLanguageNames)
        if (code == language) return name;
    // The same fallback as in StepLanguage, so the name on screen is the one the next step starts
    // from.
    return "auto";
}
constexpr float kRowHeight = 58;
// The key column: two pages of rows, the drive's actions and the rest.
constexpr float kKeysX = 330, kKeyRowHeight = 44, kKeysTop = 190;
// Height of the first left row. The eleventh lands at 220 - 10 * 47 = -250, above Back at -312; a
// twelfth would land at -297 and run into it.
constexpr float kTop = 220;
// The left column has more rows than the keys: closer together.
constexpr float kLeftRowHeight = 47;

// The next cap of kFrameCaps from `cap` (one the player wrote in the file
// steps to its neighbour in the list).
int StepFrameCap(int cap, int direction) {
    // The searches below rely on the list starting with 0, for no cap, and rising from its second
    // entry on.
    const auto* begin = std::begin(kFrameCaps);
    const auto* end = std::end(kFrameCaps);
    // No cap sits below the smallest one: a step up enters the list and a step down stays.
    if (cap == 0) return direction > 0 ? begin[1] : 0;
    if (direction > 0) {
        // The first cap above the current one, or the last when there is none. Were the list 0,
        // 30, 60, 120, a cap of 50 would go up to 60 and down to 30.
        const auto* next = std::upper_bound(begin + 1, end, cap);
        return next == end ? end[-1] : *next;
    }
    const auto* at = std::lower_bound(begin + 1, end, cap);
    // Nothing smaller is left in the list, so the step down turns the cap off.
    return at == begin + 1 ? 0 : at[-1];
}

RectTransform& Place(GameObject& o, Vec2 at, Vec2 size) {
    auto& r = o.AddComponent<RectTransform>();
    r.anchoredPosition = at;
    r.sizeDelta = size;
    return r;
}

// Makes a new child object on each call. For a button it is the first child, which BuildKeyColumn
// counts on when it fetches the text again.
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

// A pad button as the screen names it: SDL's names for the shoulders and
// sticks are longer than the row.
std::string_view PadButtonName(std::string_view sdlName) {
    constexpr std::pair<std::string_view, std::string_view> kShort[] = {{"x", "X"},
                                                                        {"y", "Y"},
                                                                        {"leftshoulder", "LB"},
                                                                        {"rightshoulder", "RB"},
                                                                        {"leftstick", "LS"},
                                                                        {"rightstick", "RS"},
                                                                        {"dpup", "D-up"},
                                                                        {"dpdown", "D-down"},
                                                                        {"dpleft", "D-left"},
                                                                        {"dpright", "D-right"},
                                                                        {"back", "Back"},
                                                                        {"guide", "Guide"},
                                                                        {"misc1", "Misc"},
                                                                        {"touchpad", "Touch"}};
    for (const auto& [name, shown] : kShort)
        if (name == sdlName) return shown;
    // Names without a short form pass through unchanged. The view then points into the caller's
    // string, so it has to be copied while that string lives.
    return sdlName;
}

float Tenth(float v, int direction, float lo) {
    // Rounds to whole tenths, so repeated steps do not pile up float error and an odd value joins
    // the grid: 0.74 up is 7.4 + 1 = 8.4, rounded to 8, giving 0.8.
    return std::clamp(std::round(v * 10 + float(direction)) / 10, lo, 1.0f);
}

std::string Percent(float v) {
    // Rounded, because plain truncation would show a product just under 70 as 69%.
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
    // The 6 units taken off leave a gap between neighbouring rows.
    Place(row, at, {560, height - 6});
    return row;
}

void SettingsPanel::Awake() {
    GameObject& screen = world().CreateObject("Settings Screen", &gameObject());
    auto& rect = screen.AddComponent<RectTransform>();
    // Anchored to opposite corners with no extra size, the screen fills its parent whatever size
    // that has.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    screen.AddComponent<Image>().color = Color{0.04f, 0.08f, 0.16f, 0.96f};
    // Under the band at the top where a banner ad shows (50 dp, 62.5 units).
    Label(world(), screen, "Settings", {0, 270}, {400, 50}, 44).color = Color{1, 0.82f, 0.12f, 1};
    for (int i = 0; i < int(kRows.size()); ++i) {
        GameObject& row =
            Row(screen, kRows[size_t(i)], {-310, kTop - float(i) * kLeftRowHeight}, kLeftRowHeight);
        const float h = kLeftRowHeight - 6;
        Label(world(), row, kRows[size_t(i)], {-140, 0}, {260, h}, 26, TextAnchor::MiddleLeft);
        AddButton(row, "-", "<", {50, 0}, {60, h}).AddListener([this, i] { Step(i, -1); });
        // Kept in row order, since Refresh pairs these labels with its texts by index.
        values_.push_back(&Label(world(), row, "", {150, 0}, {130, h}));
        AddButton(row, "+", ">", {250, 0}, {60, h}).AddListener([this, i] { Step(i, 1); });
    }
    BuildKeyColumn(screen);
    AddButton(screen, "Back", "Back", {0, -312}, {260, 56}).AddListener([this] { Close(); });
    screen.SetActive(false);
    screen_ = &screen;
    // The sound source sits on the panel's own object, not on the screen, because Close hides the
    // screen right after its click.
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
    // Fills the labels now, so the screen does not show old values until the next Update.
    Refresh();
}

void SettingsPanel::Close() {
    GameObject* s = screen_.get();
    // Closing twice is harmless: the second call neither clicks nor touches the cover.
    if (!s || !s->activeSelf()) return;
    Click();
    // Drops a slot that is still waiting. Otherwise it would still ask for a key when the screen
    // is opened again.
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
    // A copy: the service's own settings change only through Change below.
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
            // Adding 4 keeps the left side of the remainder from going negative: scheme 0 with a
            // step of -1 gives 3, the last one.
            s.controls = ControlScheme((int(s.controls) + 4 + direction) % 4);
            break;
        case 4:
            s.shadows = !s.shadows;
            break;
        case 5: {
            constexpr int kSamples[] = {0, 2, 4, 8};
            const int at =
                int(std::find(std::begin(kSamples), std::end(kSamples), s.multisampling) -
                    std::begin(kSamples));
            // Stops at both ends instead of wrapping. A value outside the list is found at 4, so
            // either step lands on 8.
            s.multisampling = kSamples[std::clamp(at + direction, 0, 3)];
            break;
        }
        // A scale of 0 or less means auto. A step down from auto gives 100% and a step up stays
        // there; at 50% a step down stays at 50%. Comparing with 0.99 spares the test for the top
        // from needing an exact float.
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
            // An unknown row number changes nothing, though the click has already sounded.
            return;
    }
    service.Change(s);
    Refresh();
}

void SettingsPanel::Refresh() {
    const SettingsService& service = world().Service<SettingsService>();
    const Settings& s = service.settings();
    // One text for each entry of kRows, in that order. The loop below runs over the labels, so a
    // row without a text here would read past the end of the array.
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
    RefreshKeys();
}

void SettingsPanel::Update() {
    if (!isOpen()) return;
    const SettingsService& service = world().Service<SettingsService>();
    // Escape backs out, unless it is answering a key row (the desktop takes it).
    if (service.rebinding.empty() && world().input().GetKeyDown(KeyCode::Escape)) {
        Close();
        return;
    }
    // Redrawn every frame while open, because key slots and the key reset are only requested here
    // and their results arrive later.
    Refresh();
}

// ---------------------------------------------------------------- keys

// Each action's row: its label, two key slots and the pad button; a slot
// waits for the next key (or button) once pressed.
void SettingsPanel::BuildKeyColumn(GameObject& screen) {
    // Centred over the two key slots: they sit at -28 and 102 within the row, and 37 is halfway.
    // The pad caption uses the pad button's own 232.
    Label(world(), screen, "Keys", {kKeysX + 37, kKeysTop + 42}, {260, 30}, 20);
    Label(world(), screen, "Pad", {kKeysX + 232, kKeysTop + 42}, {96, 30}, 20);
    // Rows placed so far on each page, so both pages fill from the top however the actions are
    // mixed in the list.
    int rowsOn[2] = {0, 0};
    for (int page = 0; page < 2; ++page) {
        GameObject& o = world().CreateObject(page == 0 ? "Drive Keys" : "Game Keys", &screen);
        o.AddComponent<RectTransform>();
        pages_[size_t(page)] = &o;
    }
    for (size_t i = 0; i < kKeyActions.size(); ++i) {
        const KeyAction& action = kKeyActions[i];
        const int page = action.game ? 1 : 0;
        GameObject& parent = *pages_[size_t(page)].get();
        // "... key": a row must not share a name with a screen (there is a "Pause").
        GameObject& row = world().CreateObject(std::string(action.label) + " key", &parent);
        Place(row, {kKeysX, kKeysTop - float(rowsOn[page]++) * kKeyRowHeight},
              {560, kKeyRowHeight - 4});
        Label(world(), row, std::string(action.label), {-190, 0}, {180, 40}, 22,
              TextAnchor::MiddleLeft);
        // An action without a pad button gets only its key slots. The slot number also picks the
        // button's name, so the pad has to come after the keys.
        for (int slot = 0; slot <= (action.padSlot ? kPadSlot : kKeySlots - 1); ++slot) {
            const bool pad = slot == kPadSlot;
            static constexpr const char* kSlotNames[] = {"Key 1", "Key 2", "Pad"};
            Button& b = AddButton(row, kSlotNames[slot], "",
                                  {pad ? 232.0f : -28.0f + 130.0f * float(slot), 0},
                                  {pad ? 96.0f : 122.0f, kKeyRowHeight - 6});
            b.AddListener([this, name = std::string(action.name), slot] {
                Click();
                SettingsService& service = world().Service<SettingsService>();
                // Only marks the slot as waiting. There is one mark for the whole screen, so
                // pressing another slot moves the wait there.
                service.rebinding = name;
                service.rebindingSlot = slot;
            });
            // AddButton makes the label as the button's only child, so child 0 is the text.
            Text* t = b.gameObject().transform().GetChild(0).gameObject().GetComponent<Text>();
            t->fontSize = 20;
            keys_.push_back({t, std::string(action.name), slot});
        }
    }
    // The rest of the second page: the stick.
    constexpr std::pair<const char*, const char*> kTuning[] = {{"Stick dead zone", "deadZone"},
                                                               {"Stick steering", "steering"}};
    for (const auto& [label, setting] : kTuning) {
        GameObject& row = world().CreateObject(label, pages_[1].get());
        // Carries on below the second page's actions, 10 units lower to set the stick apart.
        Place(row, {kKeysX, kKeysTop - float(rowsOn[1]++) * kKeyRowHeight - 10},
              {560, kKeyRowHeight - 4});
        Label(world(), row, label, {-150, 0}, {260, 40}, 22, TextAnchor::MiddleLeft);
        const std::string name = setting;
        AddButton(row, "-", "<", {80, 0}, {60, 38}).AddListener([this, name] { Tune(name, -1); });
        tuning_.push_back({&Label(world(), row, "", {165, 0}, {110, 40}, 22), name});
        AddButton(row, "+", ">", {250, 0}, {60, 38}).AddListener([this, name] { Tune(name, 1); });
    }
    // Room for nine rows a page: 190 - 9 * 44 - 12 = -218. A tenth row would land at -206, on top
    // of these two buttons.
    const float bottom = kKeysTop - 9 * kKeyRowHeight - 12;
    Button& more = AddButton(screen, "Keys Page", "More keys", {kKeysX - 140, bottom}, {270, 46});
    more.AddListener([this] {
        Click();
        ShowKeyPage(1 - keyPage_);
    });
    pageLabel_ = more.gameObject().transform().GetChild(0).gameObject().GetComponent<Text>();
    AddButton(screen, "Reset Keys", "Reset keys", {kKeysX + 140, bottom}, {270, 46})
        .AddListener([this] {
            Click();
            // Just a flag for the service; nothing is reset at this point.
            world().Service<SettingsService>().resetKeysRequested = true;
        });
    // Comes last because it needs both pages and pageLabel_, and it leaves only the first page
    // active.
    ShowKeyPage(0);
}

void SettingsPanel::ShowKeyPage(int page) {
    keyPage_ = page;
    for (int p = 0; p < 2; ++p)
        if (GameObject* o = pages_[size_t(p)].get()) o->SetActive(p == page);
    // The button names the page it leads to, not the one on show.
    if (Text* t = pageLabel_.get()) t->text = page == 0 ? "More keys" : "Driving keys";
}

void SettingsPanel::Tune(const std::string& setting, int step) {
    Click();
    const SettingsService& service = world().Service<SettingsService>();
    // Without a tuning function the press only clicks, and the row keeps showing "-".
    if (service.padTuning) service.padTuning(setting, step);
    RefreshKeys();
}

void SettingsPanel::RefreshKeys() {
    const SettingsService& service = world().Service<SettingsService>();
    for (const KeySlotText& k : keys_)
        if (Text* t = k.text.get()) {
            // Both action and slot must match, so only the pressed button asks for a key and the
            // action's other slots keep their names.
            const bool waiting = service.rebinding == k.action && service.rebindingSlot == k.slot;
            const std::string name =
                k.slot == kPadSlot ? std::string(PadButtonName(service.KeyName(k.action, k.slot)))
                                   : service.KeyName(k.action, k.slot);
            t->text = waiting        ? (k.slot == kPadSlot ? "press a button..." : "press a key...")
                      : name.empty() ? "-"
                                     : name;
        }
    for (const TuningText& k : tuning_)
        if (Text* t = k.text.get()) {
            // A step of 0 reads the value without moving it; -1 stands in when there is no
            // function to ask.
            const float v = service.padTuning ? service.padTuning(k.setting, 0) : -1;
            t->text = v < 0 ? "-" : Percent(v);
        }
}

}  // namespace siren

// The settings screen, built in code under its object (which sits on a
// canvas): volumes, control scheme, graphics quality, the window, its frame
// pacing and the language on the left, the keys on the right, each a row of
// buttons that the mouse, a tap, the keyboard's focus keys and the gamepad's
// D-pad all reach. Every change goes through SettingsService at once. Each
// action has two key slots and a pad button, on two pages (the drive's
// actions, then the rest with the stick's dead zone and steering); a slot
// waits for the next key press or button, and Escape there keeps the old one.
//
// Scenes call Open (a settings button) and the screen's own Back closes it.
// `cover` is hidden while the screen is open, so focus stays on it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class SettingsPanel : public Component {
public:
    ObjectRef cover;
    std::string clickClip = "button_click";

    void Open();
    void Close();
    // A row's step: the rows are numbered from the top of the left column.
    void Step(int row, int direction);

    void Awake() override;
    void Update() override;

    [[nodiscard]] bool isOpen() const;

private:
    GameObject& Row(GameObject& parent, const std::string& name, Vec2 at, float height);
    Button& AddButton(GameObject& parent, const std::string& name, const std::string& label,
                      Vec2 at, Vec2 size);
    void Click();
    void Refresh();
    void BuildKeyColumn(GameObject& screen);
    void ShowKeyPage(int page);
    void Tune(const std::string& setting, int step);
    void RefreshKeys();

    struct KeySlotText {
        Ref<Text> text;
        std::string action;
        int slot = 0;
    };
    struct TuningText {
        Ref<Text> text;
        std::string setting;
    };

    ObjectRef screen_;
    std::vector<Ref<Text>> values_;  // one per left row
    std::vector<KeySlotText> keys_;  // three per action
    std::vector<TuningText> tuning_;
    std::array<ObjectRef, 2> pages_;
    Ref<Text> pageLabel_;
    int keyPage_ = 0;
};

}  // namespace siren

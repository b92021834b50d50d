// The settings screen, built in code under its object (which sits on a
// canvas): volumes, control scheme, graphics quality, the window, its frame
// pacing and the language on the left, the driving keys on the right, each
// a row of buttons that the mouse, a tap, the keyboard's focus keys and the
// gamepad's D-pad all reach. Every change goes through SettingsService at
// once. A key row waits for the next key press; Escape there keeps the old
// key.
//
// Scenes call Open (a settings button) and the screen's own Back closes it.
// `cover` is hidden while the screen is open, so focus stays on it.
#pragma once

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

    ObjectRef screen_;
    std::vector<Ref<Text>> values_;  // one per left row
    std::vector<Ref<Text>> keys_;    // one per key row
};

}  // namespace siren

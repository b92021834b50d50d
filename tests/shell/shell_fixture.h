// The shell's scenes built in code, a fresh preferences store and the ad kit
// with its calls recorded: a cold start of the game without the gameplay.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/app_context.h"
#include "platform/spline/spline.h"
#include "shell/level_selection.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren::testing {

inline constexpr const char* kClick = "button_click";

// The eight preview paths, as the menu's police car names them.
[[nodiscard]] std::string PreviewPath(int mission);

class ShellFixture : public ::testing::Test {
protected:
    explicit ShellFixture(bool withAdKit = true);
    ~ShellFixture() override;
    void TearDown() override;

    // Loads a scene now, as the engine does at the end of the next frame.
    void Enter(std::string_view scene);
    // Presses a button by object name; fails the test when it cannot be pressed.
    void Press(std::string_view button);
    // Runs frames until `scene` is loaded, at most `seconds`; the time it took.
    double RunUntilScene(std::string_view scene, double seconds);

    // What a new process would read: the store reopened, the record reloaded.
    void Restart();
    [[nodiscard]] int StoredInt(std::string_view key);

    [[nodiscard]] GameObject& Get(std::string_view name) const;
    [[nodiscard]] bool Shown(std::string_view name) const;
    [[nodiscard]] size_t Clicks();
    [[nodiscard]] LevelSelection& Selection() const;
    [[nodiscard]] SplineMover& PreviewCar() const;

    TempDir dir;
    std::filesystem::path prefsFile = dir / "prefs.sqlite3";
    AppContext app;  // the test's prefs store, closed before its folder goes
    Harness h;
    std::vector<std::string> adCalls;
    std::vector<std::string> scenesLoaded;
    std::vector<std::string> expectedErrors;  // error lines the test provokes on purpose
};

}  // namespace siren::testing

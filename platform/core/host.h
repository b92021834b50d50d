// What the game tells whoever hosts it: in the browser the page (its
// status line, notices and error message), on the desktop no one, since
// the window and the terminal already show it all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace siren {

// A scene loaded ("MainMenu"...), "menu" when the main menu first shows,
// "complete" or "fail" as a mission ends.
void HostStatus(std::string_view text);
// A problem the player should see; play goes on.
void HostNotice(std::string_view text);
// The game stops on this error.
void HostError(std::string_view text);
// Whether the host reads the texts on screen (a test's page does), and
// the texts of a drawn frame, as the player read them, when they changed.
[[nodiscard]] bool HostReadsShownTexts();
void HostShownTexts(const std::vector<std::string>& texts);
// A problem the host found that the player should see in the game (the
// browser refused a save), or "" when there is none; each is given once.
[[nodiscard]] std::string HostTakeNotice();

}  // namespace siren

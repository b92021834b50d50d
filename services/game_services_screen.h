// The game-services plugin's own screens in the window: the achievements list
// (name, progress, unlocked or not) and the leaderboard (best scores and the
// player's own rank), drawn over the game while one is open. Back, Escape or
// the screen's Back button closes it; while it is up it takes every click.
#pragma once

#include "platform/core/world.h"

namespace siren {

// Registers the screens with the world's overlays once; later calls do nothing.
void AddGameServicesScreens(World& world);

}  // namespace siren

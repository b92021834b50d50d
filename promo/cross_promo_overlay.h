// The house overlay's object tree, as the kit's cross-promotion template
// holds it:
//
//   "ZentaCrossPromo"   Canvas (sortingOrder 0)
//     "CrossPromo"      RectTransform, CanvasGroup (alpha 0), CrossPromo
//       "_promo512"     RectTransform, RawImage          the game's picture
//       "_t8t_title"    RectTransform, Text              the title line
//       "btnPlay"       RectTransform, Image, Button  -> CrossPromo.goPromoGame
//       "btnClose"      RectTransform, Image, Button  -> CrossPromo.closePromoGame
//
// Built in code for tests and for worlds without template files.
#pragma once

#include "platform/core/world.h"

namespace siren {

// Builds the tree (inside one world build, so every Awake sees it whole) and
// returns the root. CrossPromo's fetch starts with the next frame.
GameObject& BuildCrossPromoOverlay(World& world, GameObject* parent = nullptr);

}  // namespace siren

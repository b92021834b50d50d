// The walkie-talkie prop of the opening cut-scenes rings: its light comes on
// and it shakes for ten seconds, fading out. `looksOnly` draws the shake from
// the world's looks-only generator; the manager's own rings keep drawing from
// the game's, so the seeded runs that always had them play as they did.
#pragma once

namespace siren {

class GameObject;

void RingWalkieTalkie(GameObject& prop, bool looksOnly = false);

}  // namespace siren

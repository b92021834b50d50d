// The walkie-talkie prop of the opening cut-scenes rings: its light comes on
// and it shakes for ten seconds, fading out.
#pragma once

namespace siren {

class GameObject;

void RingWalkieTalkie(GameObject& prop);

}  // namespace siren

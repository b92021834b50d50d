// Scripted moves of the missions: DoTweenMoves moves its object by an offset
// after a delay and, in levels 3 and 4, opens the next briefing and calls
// one of its own operations by name; DoTweenSample moves to a fixed point.
#pragma once

#include <string>

#include "actors/mission_link.h"
#include "platform/core/world.h"

namespace siren {

class DoTweenMoves : public Component {
public:
    Vec3 a{0};             // start position, world; recorded at enable and 0.5 s later
    Vec3 b{0};             // the move's offset
    ObjectRef other;       // activated by SetFasleMe; the manager's object for CallAnother
    MissionLink brf;       // the mission manager
    float timeToCall = 0;  // seconds from recording the start to the move
    std::string funcName;  // own operation to call after the move (levels 3, 4)
    float deltaTime = 5;   // seconds the move takes
    ObjectRef walkie;      // the walkie-talkie's audio source, turned up in level 3

    void OnEnable() override;

    void GetInatialPosition();
    void MoveMe();
    void SetFasleMe();
    void CallAnother();
    void CallFadeAnimation() {}
    void Nothing() {}

private:
    void MoveEnded();
};

class DoTweenSample : public Component {
public:
    Vec3 targetPos{0};
    void Start() override;
};

}  // namespace siren

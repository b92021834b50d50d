// Receives the way-point events of a cut-scene camera path bound to it: speed
// changes, the walkie-talkie ringing and the briefing panel.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/spline/spline.h"

namespace siren {

class WayPointEventManager : public Component {
public:
    struct CameraPath {
        Ref<SplineMover> camSpline;
        ObjectRef wakiTaki;  // the walkie-talkie prop; carries a light
        static void Describe(Fields<CameraPath>& f);
    };

    CameraPath camPath;
    ObjectRef briefingDialog;
    Ref<AudioSource> mySource;  // found on the own object at the start
    std::string wakieSound;     // clip name

    void Start() override;

    void SetSpeed(float speed);
    void InvokeNext();
    void GoForNext();
    void SetBriefActive();
};

}  // namespace siren

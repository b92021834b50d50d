/*
 * Lets a camera path drive the scene through operations registered by name. InvokeNext schedules
 * GoForNext with a delay of 2; GoForNext then rings the prop, plays the sound and sets the spline
 * speed to 2. Each target is checked first, so an unbound one skips only its own step.
 */
#include "mission/way_point_event_manager.h"

#include "mission/walkie_talkie.h"

namespace siren {

void WayPointEventManager::Start() {
    mySource = GetComponent<AudioSource>();
}

void WayPointEventManager::SetSpeed(float speed) {
    if (camPath.camSpline) camPath.camSpline->ChangeSpeed(speed);
}

void WayPointEventManager::InvokeNext() {
    // The delayed call names its method by string, so a rename must change this too.
    Invoke("GoForNext", 2);
}

void WayPointEventManager::GoForNext() {
    if (GameObject* prop = camPath.wakiTaki.get()) RingWalkieTalkie(*prop, /*looksOnly=*/true);
    if (mySource) mySource->PlayOneShot(wakieSound, 1);
    SetSpeed(2);
}

void WayPointEventManager::SetBriefActive() {
    if (GameObject* panel = briefingDialog.get()) panel->SetActive(true);
}

void WayPointEventManager::CameraPath::Describe(Fields<CameraPath>& f) {
    f.field("camSpline", &CameraPath::camSpline);
    f.field("wakiTaki", &CameraPath::wakiTaki);
}

SIREN_COMPONENT(WayPointEventManager) {
    c.field("camPath", &WayPointEventManager::camPath);
    c.field("briefingDialog", &WayPointEventManager::briefingDialog);
    c.field("wakieSound", &WayPointEventManager::wakieSound).sound();
    c.op("SetSpeed", &WayPointEventManager::SetSpeed);
    c.op("InvokeNext", &WayPointEventManager::InvokeNext);
    c.op("GoForNext", &WayPointEventManager::GoForNext);
    c.op("SetBriefActive", &WayPointEventManager::SetBriefActive);
}

}  // namespace siren

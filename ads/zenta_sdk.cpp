#include "ads/zenta_sdk.h"

namespace siren {
namespace {

Ref<ZentaSdk> gInstance;
ZentaSdk::CallObserver gObserver;

}  // namespace

ZentaSdk* ZentaSdk::Instance() {
    return gInstance.get();
}

void ZentaSdk::SetCallObserver(CallObserver observer) {
    gObserver = std::move(observer);
}

void ZentaSdk::Notify(std::string_view op, const Arg& arg) {
    if (gObserver) gObserver(op, arg);
}

void ZentaSdk::Awake() {
    if (gInstance && gInstance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    gInstance = this;
    world().DontDestroyOnLoad(gameObject());
}

// The slot must not outlive the world it points into.
void ZentaSdk::OnDestroy() {
    if (gInstance.get() == this) gInstance = nullptr;
}

void ZentaSdk::ShowSequence(int id) {
    Notify("ShowSequence", id);
}
void ZentaSdk::ShowBanner() {
    Notify("ShowBanner");
}
void ZentaSdk::HideBanner() {
    Notify("HideBanner");
}
void ZentaSdk::ShowNative() {
    Notify("ShowNative");
}
void ZentaSdk::HideNative() {
    Notify("HideNative");
}
std::string ZentaSdk::MoreFunURL() {
    Notify("MoreFunURL");
    return {};
}
std::string ZentaSdk::RateUsURL() {
    Notify("RateUsURL");
    return {};
}
std::string ZentaSdk::SupportEmail() {
    return {};
}
void ZentaSdk::LogScreen(const std::string& title) {
    Notify("LogScreen", title);
}
void ZentaSdk::LogEvent(const std::string& category, const std::string&, const std::string&,
                        int64_t) {
    Notify("LogEvent", category);
}

SIREN_COMPONENT(ZentaSdk) {}

}  // namespace siren

// The preloading interstitial network: initialised once, told the name of
// the object that receives its events, asked to preload an interstitial,
// then to show the preloaded one. It holds at most one preloaded
// interstitial, spent when shown. Its events are strings sent as the by-name
// message kEventOp to the receiving object, through the runtime's queue
// (main thread, frame loop): "LOADEDINTER", "LOADINTERFAILED",
// "DISPLAYEDINTER" and "HIDDENINTER".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ads/networks/ad_runtime.h"

namespace siren {

class PreloadAdSdk {
public:
    virtual ~PreloadAdSdk() = default;

    virtual void Initialize() = 0;
    virtual void SetEventReceiver(const std::string& objectName) = 0;
    virtual void PreloadInterstitial() = 0;
    [[nodiscard]] virtual bool HasPreloadedInterstitial() const = 0;
    virtual void ShowPreloadedInterstitial() = 0;
};

class TestModePreloadSdk final : public PreloadAdSdk {
public:
    // The operation the network's events call on the receiving object.
    static constexpr std::string_view kEventOp = "onAppLovinEventReceived";

    explicit TestModePreloadSdk(AdRuntime& runtime) : runtime_(runtime) {}

    void Initialize() override;
    void SetEventReceiver(const std::string& objectName) override { receiver_ = objectName; }
    void PreloadInterstitial() override;
    [[nodiscard]] bool HasPreloadedInterstitial() const override { return preloaded_; }
    void ShowPreloadedInterstitial() override;

    [[nodiscard]] int initializations() const { return initializations_; }
    [[nodiscard]] int preloadsRequested() const { return preloads_; }
    [[nodiscard]] const std::string& receiver() const { return receiver_; }
    // Every event sent, in order, whether or not anything received it.
    [[nodiscard]] const std::vector<std::string>& eventsSent() const { return sent_; }

private:
    void Send(std::string event);

    AdRuntime& runtime_;
    std::string receiver_;
    bool initialized_ = false;
    bool preloaded_ = false;
    int initializations_ = 0;
    int preloads_ = 0;
    FillDecider fill_;
    std::vector<std::string> sent_;
};

}  // namespace siren

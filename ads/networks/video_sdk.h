// The engine vendor's video-ad network: a default placement and named ones
// (the kit's rewarded placement is one). It initialises itself (in the
// first frame) and keeps each placement loaded: a shown video is spent, and the next one starts
// loading when it closes. A show's result reaches its callback through the
// runtime's queue, on the main thread in the frame loop.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ads/networks/ad_runtime.h"

namespace siren {

// In the network's order.
enum class VideoShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class VideoAdSdk {
public:
    virtual ~VideoAdSdk() = default;
    using ResultCallback = std::function<void(VideoShowResult)>;

    [[nodiscard]] virtual bool IsReady() const = 0;
    virtual void Show() = 0;
    [[nodiscard]] virtual bool IsReady(std::string_view placement) const = 0;
    virtual void Show(std::string_view placement, ResultCallback onResult) = 0;
    [[nodiscard]] virtual std::string gameId() const = 0;
};

class TestModeVideoSdk final : public VideoAdSdk {
public:
    static constexpr std::string_view kDefaultPlacement = "video";
    // The placements a test-mode game has, as its configuration would list.
    static constexpr std::string_view kRewardedPlacement = "rewardedVideo";

    explicit TestModeVideoSdk(AdRuntime& runtime);

    [[nodiscard]] bool IsReady() const override { return IsReady(kDefaultPlacement); }
    void Show() override { Show(kDefaultPlacement, nullptr); }
    [[nodiscard]] bool IsReady(std::string_view placement) const override;
    void Show(std::string_view placement, ResultCallback onResult) override;
    [[nodiscard]] std::string gameId() const override { return runtime_.settings().videoGameId; }

    // The network initialises itself when the app first runs a frame, with
    // the settings in place by then.
    void Begin();

    [[nodiscard]] int shows(std::string_view placement) const;
    [[nodiscard]] int loadsRequested(std::string_view placement) const;

private:
    enum class Stage { Loading, Ready, Empty };
    struct Placement {
        Stage stage = Stage::Empty;
        int loads = 0;
        int shows = 0;
        FillDecider fill;
    };
    void Load(const std::string& name);
    [[nodiscard]] const AdFormatBehaviour& BehaviourOf(std::string_view placement) const;

    AdRuntime& runtime_;
    std::map<std::string, Placement, std::less<>> placements_;
    bool begun_ = false;
};

}  // namespace siren

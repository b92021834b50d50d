// The world's downloads: one Downloads per world, pumped in the services'
// update of every frame, so a routine waiting for a request sees it done in
// that same frame's routine pass.
//
// A recorded or replayed run holds its deliveries: a transfer that ends
// reaches the game only in the frame the app names (TakeEnded while
// recording, ExpectEnded on playback), since the frame it ends in depends on
// the network and the machine's speed. Requests are named by their number,
// 1 for the world's first, which a replayed run repeats.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/net/download.h"

namespace siren {

class DownloadService : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kDownloads;
    explicit DownloadService(World& world);

    // New settings (time-outs, size caps). Only before the first request:
    // replacing the downloader later would hand out ids that alias old ones.
    bool Configure(DownloadSettings settings);

    DownloadId Request(std::string url, DownloadKind kind, DownloadOptions options = {});
    [[nodiscard]] bool IsDone(DownloadId id) const;
    // Null for an invalid or released id. Valid until the next Request. A
    // held request reads as running, with no progress.
    [[nodiscard]] const DownloadState* Find(DownloadId id) const;
    void Release(DownloadId id);
    [[nodiscard]] size_t PendingCount() const;
    [[nodiscard]] const DownloadSettings& settings() const { return downloads_.settings(); }

    // From now on, every request waits for the app to let its end through.
    void HoldDeliveries() { holding_ = true; }
    [[nodiscard]] bool holding() const { return holding_; }

    // Recording, at a frame's start: the requests whose transfers have
    // ended since the last call, in request order, negative for a failed
    // one. They reach the game in this frame's update.
    std::vector<int64_t> TakeEnded();
    // Playback, before a frame: the request (as TakeEnded named it) reaches
    // the game in this frame's update, waiting for its transfer to end if
    // it has not. False, with the reason, when no such request was made.
    bool ExpectEnded(int64_t recorded, std::string& error);
    // After a frame of playback: a request that ended otherwise than it
    // did in the recording (it failed here and not there, or the reverse).
    [[nodiscard]] const std::string& deliveryMismatch() const { return mismatch_; }

    void Update() override;

private:
    enum class Held : uint8_t { Running, Due, Delivered };
    [[nodiscard]] uint32_t NumberOf(DownloadId id) const;
    [[nodiscard]] bool Delivered(DownloadId id) const;
    void WaitForTransfer(DownloadId id);
    [[nodiscard]] std::string UrlOf(DownloadId id) const;

    Downloads downloads_;
    bool requested_ = false;
    bool holding_ = false;
    // Request number - 1 -> its id and how far it has reached the game.
    std::vector<DownloadId> numbered_;
    std::vector<Held> held_;
    std::vector<bool> expectFailed_;
    std::unordered_map<uint64_t, uint32_t> numbers_;  // id -> request number
    mutable std::unordered_map<uint64_t, DownloadState> runningViews_;
    std::string mismatch_;
};

// Releases its request when it goes out of scope, so a routine that is
// stopped while it waits leaves nothing behind.
class ScopedDownload {
public:
    ScopedDownload(DownloadService& service, std::string url, DownloadKind kind)
        : service_(&service), id_(service.Request(std::move(url), kind)) {}
    ~ScopedDownload() { service_->Release(id_); }
    ScopedDownload(const ScopedDownload&) = delete;
    ScopedDownload& operator=(const ScopedDownload&) = delete;

    [[nodiscard]] DownloadId id() const { return id_; }
    [[nodiscard]] bool IsDone() const { return service_->IsDone(id_); }
    [[nodiscard]] const DownloadState* state() const { return service_->Find(id_); }

private:
    DownloadService* service_;
    DownloadId id_;
};

}  // namespace siren

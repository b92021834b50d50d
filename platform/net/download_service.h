// The world's downloads: one Downloads per world, pumped in the services'
// update of every frame, so a routine waiting for a request sees it done in
// that same frame's routine pass.
#pragma once

#include <string>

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
    [[nodiscard]] bool IsDone(DownloadId id) const { return downloads_.IsDone(id); }
    // Null for an invalid or released id. Valid until the next Request.
    [[nodiscard]] const DownloadState* Find(DownloadId id) const { return downloads_.Find(id); }
    void Release(DownloadId id) { downloads_.Release(id); }
    [[nodiscard]] size_t PendingCount() const { return downloads_.PendingCount(); }
    [[nodiscard]] const DownloadSettings& settings() const { return downloads_.settings(); }

    void Update() override { downloads_.Pump(); }

private:
    Downloads downloads_;
    bool requested_ = false;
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

#include "platform/net/download_service.h"

#include "platform/core/log.h"

namespace siren {

DownloadService::DownloadService(World& /*world*/) {}

bool DownloadService::Configure(DownloadSettings settings) {
    if (requested_) {
        Log::Error(
            "DownloadService::Configure after the first request is ignored; configure the "
            "world's downloads before anything asks for one.");
        return false;
    }
    downloads_ = Downloads(std::move(settings));
    return true;
}

DownloadId DownloadService::Request(std::string url, DownloadKind kind, DownloadOptions options) {
    requested_ = true;
    return downloads_.Request(std::move(url), kind, options);
}

}  // namespace siren

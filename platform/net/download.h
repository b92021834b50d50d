// Downloads of a URL as text or as a picture, for the promo feeds and their
// pictures. One service per game world.
//
// Timing: transfers run on one background thread (libcurl multi). Nothing in
// game code runs on that thread: a request's state changes only inside
// Pump(), which the main thread calls once per frame. A routine waiting for a
// download polls IsDone() each frame after the pump.
//
// All member functions are for the main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/picture.h"

namespace siren {

enum class DownloadKind { Text, Picture };

// Index and generation; zero is null. A released request's id stops being
// valid, and a later request in the same slot gets a new generation.
struct DownloadId {
    uint32_t index = 0;
    uint32_t generation = 0;

    [[nodiscard]] bool IsNull() const { return index == 0; }
    friend bool operator==(DownloadId, DownloadId) = default;
};

struct DownloadSettings {
    // file: addresses serve the feeds shipped with the game.
    bool allowFile = true;
    std::chrono::milliseconds connectTimeout{5000};
    // A transfer that receives nothing for this long fails.
    std::chrono::seconds stallTimeout{10};
    // Upper bound for a whole transfer, so a server dripping bytes cannot hold
    // a request forever.
    std::chrono::seconds totalTimeout{120};
    long maxRedirects = 5;
    size_t maxTextBytes = size_t{1} << 20;
    size_t maxPictureBytes = size_t{8} << 20;
    // Checked on the picture's declared size before it is decoded.
    int maxPictureWidth = 4096;
    int maxPictureHeight = 4096;
};

struct DownloadOptions {
    // Body size limit; 0 takes the kind's limit from the settings.
    size_t maxBytes = 0;
};

// What the main thread sees of one request.
struct DownloadState {
    std::string url;
    DownloadKind kind = DownloadKind::Text;
    bool isDone = false;
    // Empty on success; otherwise says the address and what failed.
    std::string error;
    // 0..1 while running (below 1 until done); exactly 1 only after success, 0 after a failure.
    float progress = 0;
    std::string text;            // the body, for Text requests
    std::vector<uint8_t> bytes;  // the raw body, for both kinds
    Picture image;               // the decoded picture, for Picture requests that succeeded
};

class Downloads {
public:
    explicit Downloads(DownloadSettings settings = {});
    ~Downloads();  // cancels what is still running and joins the worker
    Downloads(Downloads&&) noexcept;
    Downloads& operator=(Downloads&&) noexcept;
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Starts a download. An address whose scheme is not allowed gives a request
    // that is done at once, with its error.
    DownloadId Request(std::string url, DownloadKind kind, DownloadOptions options = {});

    // Moves finished transfers and progress from the worker into the requests'
    // states. Returns how many requests became done.
    size_t Pump();

    [[nodiscard]] bool IsValid(DownloadId id) const;
    // True once the request has finished, with or without error. An invalid or
    // released id counts as done so that a waiting routine never hangs.
    [[nodiscard]] bool IsDone(DownloadId id) const;
    // Null for an invalid or released id.
    [[nodiscard]] const DownloadState* Find(DownloadId id) const;
    // Requests not yet done.
    [[nodiscard]] size_t PendingCount() const;

    // Forgets a request; one still running is cancelled.
    void Release(DownloadId id);

    [[nodiscard]] const DownloadSettings& settings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace siren

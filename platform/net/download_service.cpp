/*
 * Numbers requests in the order they are made and, while holding_ is set, decides when each result
 * becomes visible to the game. A held request goes from Running to Due to Delivered, and IsDone
 * and Find show it as still running until the last step. TakeEnded makes it Due when the real
 * transfer has ended and returns its signed number; ExpectEnded does so from such a number in a
 * recording. Update then delivers what is Due, so either call has to come before the Update that
 * should show the result. Requests made without holding_ pass straight through to Downloads.
 */
#include "platform/net/download_service.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/core/log.h"
#include "platform/net/url.h"

namespace siren {
namespace {

// Index in the upper half, generation in the lower: index 2 with generation 3 gives 0x200000003.
uint64_t Key(DownloadId id) {
    return (uint64_t(id.index) << 32) | id.generation;
}

}  // namespace

DownloadService::DownloadService(World& /*world*/) {}

bool DownloadService::Configure(DownloadSettings settings) {
    if (requested_) {
        Log::Error(
            "DownloadService::Configure after the first request is ignored; configure the "
            "world's downloads before anything asks for one.");
        return false;
    }
    // The assignment destroys the old Downloads, which joins its worker, and ids start from the
    // beginning again.
    downloads_ = Downloads(std::move(settings));
    return true;
}

DownloadId DownloadService::Request(std::string url, DownloadKind kind, DownloadOptions options) {
    requested_ = true;
    const DownloadId id = downloads_.Request(std::move(url), kind, options);
    numbered_.push_back(id);
    held_.push_back(holding_ ? Held::Running : Held::Delivered);
    expectFailed_.push_back(false);
    // The size after the push, so numbers start at 1 and NumberOf can return 0 for a released or
    // unknown id.
    numbers_[Key(id)] = uint32_t(numbered_.size());
    return id;
}

uint32_t DownloadService::NumberOf(DownloadId id) const {
    const auto it = numbers_.find(Key(id));
    return it == numbers_.end() ? 0 : it->second;
}

bool DownloadService::Delivered(DownloadId id) const {
    const uint32_t n = NumberOf(id);
    return n == 0 || held_[n - 1] == Held::Delivered;
}

bool DownloadService::IsDone(DownloadId id) const {
    if (!downloads_.IsValid(id)) return true;  // a routine waiting on it must not hang
    return Delivered(id) && downloads_.IsDone(id);
}

const DownloadState* DownloadService::Find(DownloadId id) const {
    const DownloadState* state = downloads_.Find(id);
    if (!state || Delivered(id)) return state;
    // The view carries only address and kind; a caller sees no progress, body or error of a
    // transfer that has already ended underneath.
    DownloadState& view = runningViews_[Key(id)];
    view.url = state->url;
    view.kind = state->kind;
    return &view;
}

void DownloadService::Release(DownloadId id) {
    if (const uint32_t n = NumberOf(id)) {
        // Delivered takes the request out of TakeEnded and Update, and makes ExpectEnded refuse
        // its number.
        held_[n - 1] = Held::Delivered;
        numbers_.erase(Key(id));
        runningViews_.erase(Key(id));
    }
    downloads_.Release(id);
}

size_t DownloadService::PendingCount() const {
    if (!holding_) return downloads_.PendingCount();
    size_t pending = 0;
    for (const auto& [key, n] : numbers_)
        if (held_[n - 1] != Held::Delivered || !downloads_.IsDone(numbered_[n - 1])) ++pending;
    return pending;
}

std::vector<int64_t> DownloadService::TakeEnded() {
    std::vector<int64_t> ended;
    if (!holding_) return ended;
    downloads_.Pump();
    for (size_t i = 0; i < numbered_.size(); ++i) {
        if (held_[i] != Held::Running || !downloads_.IsDone(numbered_[i])) continue;
        const DownloadState* state = downloads_.Find(numbered_[i]);
        const bool failed = state && !state->error.empty();
        held_[i] = Held::Due;
        expectFailed_[i] = failed;
        // The third request gives 3 if it worked and -3 if it failed.
        ended.push_back(failed ? -int64_t(i + 1) : int64_t(i + 1));
    }
    return ended;
}

bool DownloadService::ExpectEnded(int64_t recorded, std::string& error) {
    const uint64_t n = recorded < 0 ? uint64_t(-recorded) : uint64_t(recorded);
    if (n == 0 || n > numbered_.size()) {
        error = "the recording lets download " + std::to_string(n) + " end, but only " +
                std::to_string(numbered_.size()) + " were requested";
        return false;
    }
    if (held_[n - 1] != Held::Running) {
        error = "the recording lets download " + std::to_string(n) + " (" +
                UrlOf(numbered_[n - 1]) + ") end, but it has already ended or been let go";
        return false;
    }
    held_[n - 1] = Held::Due;
    expectFailed_[n - 1] = recorded < 0;
    return true;
}

std::string DownloadService::UrlOf(DownloadId id) const {
    const DownloadState* state = downloads_.Find(id);
    return state ? UrlForLog(state->url) : "released";
}

// Blocks the caller until the transfer ends or the deadline passes: 120 + 5 + 5 = 130 s with the
// default settings. The loop pumps because IsDone changes only inside Pump.
void DownloadService::WaitForTransfer(DownloadId id) {
    const DownloadSettings& s = downloads_.settings();
    const auto until = std::chrono::steady_clock::now() + s.totalTimeout + s.connectTimeout +
                       std::chrono::seconds(5);
    while (!downloads_.IsDone(id) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        downloads_.Pump();
    }
}

void DownloadService::Update() {
    downloads_.Pump();
    if (!holding_) return;
    for (size_t i = 0; i < numbered_.size(); ++i) {
        if (held_[i] != Held::Due) continue;
        const DownloadId id = numbered_[i];
        WaitForTransfer(id);
        held_[i] = Held::Delivered;
        runningViews_.erase(Key(id));
        const DownloadState* state = downloads_.Find(id);
        const std::string what = "download " + std::to_string(i + 1) + " (" + UrlOf(id) + ")";
        if (!state || !state->isDone) {
            // Reached when the wait ran out. Only the first mismatch is kept, here and below.
            if (mismatch_.empty()) mismatch_ = what + " did not end in time";
        } else if (state->error.empty() == expectFailed_[i] && mismatch_.empty()) {
            mismatch_ = what + (expectFailed_[i]
                                    ? " failed in the recording and worked here"
                                    : " worked in the recording and failed here: " + state->error);
        }
    }
}

}  // namespace siren

// The downloader: a slot table on the main thread, one worker thread that runs
// every transfer through a curl multi handle, and a mutex-guarded hand-over
// between them. The worker sleeps in curl_multi_poll and is woken by
// curl_multi_wakeup when a request, a cancel or the stop arrives.
#include "platform/net/download.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/net/url.h"

namespace siren {
namespace {

// One finished transfer, as the worker hands it over.
struct Finished {
    DownloadId id;
    std::string error;
    std::vector<uint8_t> bytes;
    Picture image;
};

// One transfer on its way through the worker. The main thread fills in the fields up to maxBytes
// and passes the job to Post; after that the worker uses it without a lock. curl keeps pointers to
// the job and its error buffer, so a job must stay at one address while its handle lives, hence
// unique_ptr and no copying.
struct Job {
    DownloadId id;
    std::string url;
    DownloadKind kind = DownloadKind::Text;
    size_t maxBytes = 0;

    CURL* easy = nullptr;
    // Never larger than maxBytes; the subtraction in WriteBody depends on it.
    std::vector<uint8_t> body;
    bool overLimit = false;
    std::chrono::seconds stallTimeout{};  // 0: no stall watch
    // Set first in Start, so connecting and waiting for the first byte count towards a stall too.
    std::chrono::steady_clock::time_point lastData;
    curl_off_t lastBytes = 0;
    bool stalled = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // A handle that was added to the multi handle must be removed from it before the job dies; Run
    // does so on cancel, on completion and on stop.
    ~Job() {
        if (easy) curl_easy_cleanup(easy);
    }
};

bool CurlReady() {
    // Once per process, before the first easy handle.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

std::string Failure(std::string_view url, std::string_view what) {
    return "download of \"" + UrlForLog(url) + "\" failed: " + std::string(what);
}

// The size limit is enforced here, while receiving, so an endless or
// chunked body never grows past it.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const size_t n = size * count;
    // Written as a subtraction so that it cannot overflow: with a limit of 1000 and 900 bytes
    // held, 100 more are taken and 101 are refused. The body never exceeds maxBytes, so the
    // difference cannot wrap below zero.
    if (n > job.maxBytes - job.body.size()) {
        job.overLimit = true;
        return 0;  // any short count makes curl abort with a write error
    }
    job.body.insert(job.body.end(), data, data + n);
    return n;
}

// curl's own low-speed check averages over several seconds, so a stall would
// be seen seconds late; this one measures from the last byte that arrived.
int WatchStall(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    Job& job = *static_cast<Job*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (received != job.lastBytes) {
        job.lastBytes = received;
        job.lastData = now;
        return 0;
    }
    // With a timeout of 10 s, a call 9 s after the last change lets the transfer go on and one at
    // 10 s ends it.
    if (job.stallTimeout.count() == 0 || now - job.lastData < job.stallTimeout) return 0;
    job.stalled = true;
    return 1;  // aborts the transfer
}

std::string ReasonBeforeStart(std::string_view url, const DownloadSettings& settings) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be -61 and
    // count as a control character.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        return "the address contains a control character";
    }
    const std::string scheme = UrlScheme(url);
    if (scheme == "http" || scheme == "https") return {};
    if (scheme == "file") return settings.allowFile ? "" : "file: addresses are switched off";
    if (scheme.empty()) return "the address has no scheme (expected http:, https: or file:)";
    return "scheme \"" + scheme + "\" is not allowed (allowed: http, https, file)";
}

bool Configure(Job& job, const DownloadSettings& settings) {
    CURL* e = job.easy;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        // After the first refusal the remaining options are skipped and the job is not started, so
        // no transfer runs with half of its limits.
        ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, job.url.c_str());
    set(CURLOPT_ERRORBUFFER, job.errorBuffer);
    set(CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    set(CURLOPT_PROTOCOLS_STR, settings.allowFile ? "http,https,file" : "http,https");
    // A redirect must never reach a local file or another protocol.
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    set(CURLOPT_PROTOCOLS,
        long(CURLPROTO_HTTP | CURLPROTO_HTTPS | (settings.allowFile ? CURLPROTO_FILE : 0)));
    set(CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, settings.maxRedirects);
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeout.count()));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &WatchStall);
    set(CURLOPT_XFERINFODATA, &job);
    // Backstop for the stall watch above.
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, long(settings.stallTimeout.count()));
    set(CURLOPT_TIMEOUT_MS,
        long(std::chrono::duration_cast<std::chrono::milliseconds>(settings.totalTimeout).count()));
    // Rejects a declared length over the limit before any byte arrives.
    set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::min<size_t>(job.maxBytes, LLONG_MAX)));
    set(CURLOPT_WRITEFUNCTION, &WriteBody);
    set(CURLOPT_WRITEDATA, &job);
    set(CURLOPT_USERAGENT, "SirenCity/" SIREN_VERSION);
    return ok;
}

// Turns the result into a reason for the reader. The flags set by the callbacks are asked first,
// because curl reports those aborts only as a write error or an aborted callback.
std::string TransferError(Job& job, CURLcode code) {
    if (job.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        return "the body is larger than the limit of " + std::to_string(job.maxBytes) + " bytes";
    }
    if (job.stalled) {
        return "no data arrived for " + std::to_string(job.stallTimeout.count()) + " s (stalled)";
    }
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
        return "the server answered HTTP " + std::to_string(status);
    }
    std::string detail = job.errorBuffer[0] ? job.errorBuffer : curl_easy_strerror(code);
    long redirects = 0;
    curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_COUNT, &redirects);
    // The redirect count tells a refused redirect from a first address whose protocol this curl
    // does not support.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0) {
        return "a redirect was refused, only http and https redirects are allowed (" + detail + ")";
    }
    return detail;
}

// Runs on the worker, so decoding a picture does not hold up a frame. Success leaves error empty
// and fills bytes, plus image for a Picture; failure leaves only the id and the error.
Finished Complete(Job& job, CURLcode code, const DownloadSettings& settings) {
    Finished f;
    f.id = job.id;
    std::string reason = code == CURLE_OK && !job.overLimit ? "" : TransferError(job, code);
    if (reason.empty() && job.kind == DownloadKind::Picture) {
        try {
            f.image = DecodePicture(job.body, settings.maxPictureWidth, settings.maxPictureHeight);
        } catch (const PictureError& e) {
            reason = e.what();
        }
    }
    if (!reason.empty()) {
        f.error = Failure(job.url, reason);
        f.image = {};
        return f;
    }
    f.bytes = std::move(job.body);
    return f;
}

// curl gives -1 for an unknown length, and that, like a length of 0, shows as no progress. With
// 512 of 1024 bytes received the result is 0.5; with all 1024 it is 0.999 until Pump takes over
// the finished transfer.
float RunningProgress(const Job& job) {
    curl_off_t expected = -1;
    curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    if (expected <= 0) return 0.0f;
    // 1 is kept for a finished, successful request.
    return std::min(float(double(job.body.size()) / double(expected)), 0.999f);
}

}  // namespace

// The slots belong to the main thread and the active jobs to the worker; the two meet in the four
// lists and the stop flag under mutex. Both read settings without the lock, which works because it
// does not change once the worker has started.
struct Downloads::Impl {
    struct Slot {
        uint32_t generation = 1;
        bool inUse = false;
        DownloadState state;
    };

    DownloadSettings settings;
    std::vector<Slot> slots;  // slot i has id index i + 1
    std::vector<uint32_t> freeSlots;

    // Shared with the worker; guarded by mutex.
    std::mutex mutex;
    bool stop = false;
    std::vector<std::unique_ptr<Job>> incoming;
    std::vector<DownloadId> cancels;
    std::vector<Finished> finished;
    std::vector<std::pair<DownloadId, float>> progress;

    CURLM* multi = nullptr;
    std::thread worker;

    explicit Impl(DownloadSettings s) : settings(std::move(s)) {
        if (CurlReady()) multi = curl_multi_init();
        if (multi) worker = std::thread([this] { Run(); });
    }

    // Order matters: stop is set before the wake-up so that Run sees it, the join lets Run detach
    // its handles, and only then is the multi handle freed. Running transfers are dropped without
    // a result.
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        if (multi) curl_multi_wakeup(multi);
        if (worker.joinable()) worker.join();
        if (multi) curl_multi_cleanup(multi);
    }

    Slot* Lookup(DownloadId id) {
        if (id.index == 0 || id.index > slots.size()) return nullptr;
        Slot& slot = slots[id.index - 1];
        return slot.inUse && slot.generation == id.generation ? &slot : nullptr;
    }

    const Slot* Lookup(DownloadId id) const { return const_cast<Impl*>(this)->Lookup(id); }

    // Takes the slot freed last, or adds one. The first request gets index 1, generation 1; if it
    // is released, the next gets index 1, generation 2.
    DownloadId Allocate() {
        if (freeSlots.empty()) {
            slots.emplace_back();
            freeSlots.push_back(uint32_t(slots.size() - 1));
        }
        const uint32_t i = freeSlots.back();
        freeSlots.pop_back();
        slots[i].inUse = true;
        return {i + 1, slots[i].generation};
    }

    void Post(std::unique_ptr<Job> job) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(job));
        }
        // A wake-up sent while the worker is not yet polling makes its next curl_multi_poll return
        // at once, so a job posted in between is not left waiting.
        curl_multi_wakeup(multi);
    }

    // Only asks: the transfer may still finish before the worker reads this, and Pump then drops
    // the result because the id is no longer valid.
    void Cancel(DownloadId id) {
        {
            std::lock_guard lock(mutex);
            cancels.push_back(id);
        }
        curl_multi_wakeup(multi);
    }

    // --- worker thread ---

    void Run() {
        std::vector<std::unique_ptr<Job>> active;
        for (;;) {
            std::vector<std::unique_ptr<Job>> added;
            std::vector<DownloadId> cancelled;
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                added.swap(incoming);
                cancelled.swap(cancels);
            }
            std::vector<Finished> done;
            for (auto& job : added) {
                if (Start(*job)) {
                    active.push_back(std::move(job));
                } else {
                    done.push_back(
                        {job->id, Failure(job->url, "the transfer could not be set up"), {}, {}});
                }
            }
            // Comes after the new jobs are started: a request made and quickly released can arrive
            // in the same round, and its cancel must find it in active.
            for (DownloadId id : cancelled) {
                std::erase_if(active, [&](const std::unique_ptr<Job>& job) {
                    if (job->id != id) return false;
                    curl_multi_remove_handle(multi, job->easy);
                    return true;
                });
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(active.begin(), active.end(), [&](const auto& job) {
                    return job->easy == msg->easy_handle;
                });
                if (it == active.end()) continue;
                // Copied first, because removing the handle makes msg invalid.
                const CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi, (*it)->easy);
                done.push_back(Complete(**it, code, settings));
                active.erase(it);
            }

            std::vector<std::pair<DownloadId, float>> snapshot;
            snapshot.reserve(active.size());
            for (const auto& job : active) snapshot.emplace_back(job->id, RunningProgress(*job));
            {
                // Both are published under one lock, so a job that has moved to finished is
                // already gone from the progress list.
                std::lock_guard lock(mutex);
                for (auto& f : done) finished.push_back(std::move(f));
                progress = std::move(snapshot);
            }
            // Sleeps until a socket is ready, curl's own timer is due or a wake-up.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Must happen before active is destroyed at the end of Run, which frees the handles.
        for (auto& job : active) curl_multi_remove_handle(multi, job->easy);
    }

    bool Start(Job& job) {
        job.stallTimeout = settings.stallTimeout;
        job.lastData = std::chrono::steady_clock::now();
        job.easy = curl_easy_init();
        return job.easy && Configure(job, settings) &&
               curl_multi_add_handle(multi, job.easy) == CURLM_OK;
    }
};

Downloads::Downloads(DownloadSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}
Downloads::~Downloads() = default;
Downloads::Downloads(Downloads&&) noexcept = default;
// Assigning destroys the old Impl and so waits for its worker; ids from before must not be used
// afterwards.
Downloads& Downloads::operator=(Downloads&&) noexcept = default;

const DownloadSettings& Downloads::settings() const {
    return impl_->settings;
}

// The id is valid even when the request fails at once, so the caller reads the error through Find.
// Pump does not count such a request.
DownloadId Downloads::Request(std::string url, DownloadKind kind, DownloadOptions options) {
    const DownloadId id = impl_->Allocate();
    DownloadState& state = impl_->Lookup(id)->state;
    state = {};
    state.url = url;
    state.kind = kind;

    std::string reason = ReasonBeforeStart(url, impl_->settings);
    if (reason.empty() && !impl_->multi) reason = "the network layer could not be started";
    if (!reason.empty()) {
        state.isDone = true;
        state.error = Failure(url, reason);
        return id;
    }

    auto job = std::make_unique<Job>();
    job->id = id;
    job->url = std::move(url);
    job->kind = kind;
    // With the default settings, 0 becomes 8388608 bytes for a picture and 1048576 for text.
    job->maxBytes = options.maxBytes != 0           ? options.maxBytes
                    : kind == DownloadKind::Picture ? impl_->settings.maxPictureBytes
                                                    : impl_->settings.maxTextBytes;
    impl_->Post(std::move(job));
    return id;
}

size_t Downloads::Pump() {
    std::vector<Finished> done;
    std::vector<std::pair<DownloadId, float>> progress;
    {
        std::lock_guard lock(impl_->mutex);
        done.swap(impl_->finished);
        // Copied rather than taken, so the same values can be applied again until the worker's
        // next snapshot.
        progress = impl_->progress;
    }
    for (const auto& [id, value] : progress) {
        if (Impl::Slot* slot = impl_->Lookup(id); slot && !slot->state.isDone) {
            slot->state.progress = value;
        }
    }
    size_t count = 0;
    for (Finished& f : done) {
        Impl::Slot* slot = impl_->Lookup(f.id);
        // The generation check in Lookup also drops a late result whose slot already serves
        // another request.
        if (!slot || slot->state.isDone) continue;  // released meanwhile
        DownloadState& state = slot->state;
        state.isDone = true;
        state.error = std::move(f.error);
        state.progress = state.error.empty() ? 1.0f : 0.0f;
        if (state.error.empty()) {
            // Must come before the move below, which empties f.bytes.
            if (state.kind == DownloadKind::Text) state.text.assign(f.bytes.begin(), f.bytes.end());
            state.bytes = std::move(f.bytes);
            state.image = std::move(f.image);
        }
        ++count;
    }
    return count;
}

bool Downloads::IsValid(DownloadId id) const {
    return impl_->Lookup(id) != nullptr;
}

bool Downloads::IsDone(DownloadId id) const {
    const Impl::Slot* slot = impl_->Lookup(id);
    return !slot || slot->state.isDone;
}

// The pointer leads into slots: a Request that adds a slot can invalidate it, and Release clears
// the state behind it.
const DownloadState* Downloads::Find(DownloadId id) const {
    const Impl::Slot* slot = impl_->Lookup(id);
    return slot ? &slot->state : nullptr;
}

size_t Downloads::PendingCount() const {
    return size_t(std::count_if(impl_->slots.begin(), impl_->slots.end(),
                                [](const Impl::Slot& s) { return s.inUse && !s.state.isDone; }));
}

// A second release of the same id finds no slot and does nothing, so a slot cannot enter freeSlots
// twice.
void Downloads::Release(DownloadId id) {
    Impl::Slot* slot = impl_->Lookup(id);
    if (!slot) return;
    // Without a multi handle this is not reached, since Request marks those requests done at once;
    // Cancel relies on that for its wake-up.
    if (!slot->state.isDone) impl_->Cancel(id);
    slot->inUse = false;
    slot->state = {};
    if (++slot->generation == 0) slot->generation = 1;  // keep generation 0 for nothing
    impl_->freeSlots.push_back(id.index - 1);
}

}  // namespace siren

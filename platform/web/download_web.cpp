// The browser's downloader: http and https through the page's fetch (node's
// own fetch when headless), file: addresses from the game's file system
// (the packed content). The same limits as the desktop's: the size cap is
// checked on the declared length and again while the body streams in, a
// stall and a whole-transfer time-out abort the request. Nothing runs on
// another thread: the JavaScript side keeps each transfer's state, and
// Pump() collects what has finished, so a request changes only in Pump().
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/net/download.h"
#include "platform/net/url.h"

// platform/web/js/library-siren.js
extern "C" {
int siren_fetch_start(const char* url, double maxBytes, double stallMs, double totalMs);
int siren_fetch_done(int token);
double siren_fetch_progress(int token);
char* siren_fetch_error(int token);  // malloc'd; empty on success
int siren_fetch_size(int token);
void siren_fetch_copy(int token, uint8_t* out);
void siren_fetch_forget(int token);  // aborts a transfer that still runs
}

namespace siren {
namespace {

// Request's refusals and Finish's failures both take their text from here, so the address is put
// through UrlForLog in each.
std::string Failure(std::string_view url, std::string_view what) {
    return "download of \"" + UrlForLog(url) + "\" failed: " + std::string(what);
}

// An empty result lets the download start; otherwise it is the reason shown to the caller. Request
// runs this first, so ReadFile and FilePath see only addresses whose scheme is "file".
std::string ReasonBeforeStart(std::string_view url, const DownloadSettings& settings) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // and so below 0x20, and be refused as a control character.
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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///a%20b" -> "/a b"; empty when the address names another host.
std::string FilePath(std::string_view url) {
    // Drops the five characters of "file:". Without a "//" after it, what remains is taken as the
    // path as it stands.
    std::string_view rest = url.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return {};
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return {};
        rest.remove_prefix(slash);
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Both digits must lie inside the text, so a cut-off "%4" at the end or a malformed "%zz"
        // is copied unchanged. For "%20" the sum is 2 * 16 + 0 = 32, a space.
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 &&
            HexDigit(rest[i + 2]) >= 0) {
            path += char(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

// Returns an empty string on success. The size is found by seeking to the end, so a file over the
// limit is refused before any memory is set aside for it; one of exactly maxBytes passes.
std::string ReadFile(std::string_view url, size_t maxBytes, std::vector<uint8_t>& out) {
    const std::string path = FilePath(url);
    if (path.empty()) return "a file: address must name a local path";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return "cannot read " + path;
    if (size_t(size) > maxBytes) {
        return "the body is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    }
    in.seekg(0);
    out.resize(size_t(size));
    // An empty file skips the read and succeeds with no bytes.
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        return "cannot read " + path;
    }
    return {};
}

}  // namespace

// A slot in use is waiting for a file read (fileRead), running a fetch (token not 0), or done.
// Slots are reused through freeSlots and never removed, so an index stays valid while the
// generation tells one use from the next.
struct Downloads::Impl {
    struct Slot {
        uint32_t generation = 1;
        bool inUse = false;
        DownloadState state;
        size_t maxBytes = 0;
        int token = 0;          // the fetch's, 0 for a file read
        bool fileRead = false;  // read at the next Pump
    };

    DownloadSettings settings;
    std::vector<Slot> slots;  // slot i has id index i + 1
    std::vector<uint32_t> freeSlots;

    explicit Impl(DownloadSettings s) : settings(std::move(s)) {}

    ~Impl() {
        for (Slot& slot : slots) {
            if (slot.token) siren_fetch_forget(slot.token);
        }
    }

    // An id from before a Release fails here: the first use of slot 0 is {1, 1} and the next is
    // {1, 2}, so the old id cannot reach the new download. Index 0 is never handed out.
    Slot* Lookup(DownloadId id) {
        if (id.index == 0 || id.index > slots.size()) return nullptr;
        Slot& slot = slots[id.index - 1];
        return slot.inUse && slot.generation == id.generation ? &slot : nullptr;
    }

    const Slot* Lookup(DownloadId id) const { return const_cast<Impl*>(this)->Lookup(id); }

    // Growing the vector may move every slot, so slot pointers, including those Find returned,
    // must not be kept across a Request.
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

    // Ends a download either way. A picture that cannot be decoded turns a successful transfer
    // into a failure, and a failed download keeps none of its bytes.
    void Finish(Slot& slot, std::string error, std::vector<uint8_t> bytes) {
        DownloadState& state = slot.state;
        if (error.empty() && state.kind == DownloadKind::Picture) {
            try {
                state.image =
                    DecodePicture(bytes, settings.maxPictureWidth, settings.maxPictureHeight);
            } catch (const PictureError& e) {
                error = e.what();
            }
        }
        state.isDone = true;
        if (!error.empty()) {
            state.error = Failure(state.url, error);
            state.image = {};
            state.progress = 0;
            return;
        }
        state.progress = 1;
        // The text is copied out before the next line moves the bytes away.
        if (state.kind == DownloadKind::Text) state.text.assign(bytes.begin(), bytes.end());
        state.bytes = std::move(bytes);
    }
};

Downloads::Downloads(DownloadSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}
// Defined here, like the moves below, because unique_ptr needs the complete Impl to destroy it.
Downloads::~Downloads() = default;
Downloads::Downloads(Downloads&&) noexcept = default;
Downloads& Downloads::operator=(Downloads&&) noexcept = default;

const DownloadSettings& Downloads::settings() const {
    return impl_->settings;
}

DownloadId Downloads::Request(std::string url, DownloadKind kind, DownloadOptions options) {
    const DownloadId id = impl_->Allocate();
    Impl::Slot& slot = *impl_->Lookup(id);
    slot.state = {};
    slot.state.url = url;
    slot.state.kind = kind;
    // A limit of 0 in the options means the settings' default for the kind.
    slot.maxBytes = options.maxBytes != 0           ? options.maxBytes
                    : kind == DownloadKind::Picture ? impl_->settings.maxPictureBytes
                                                    : impl_->settings.maxTextBytes;
    // A refused address still gets a valid id, already done with its error. Pump skips it, so it
    // is never part of Pump's count.
    if (std::string reason = ReasonBeforeStart(url, impl_->settings); !reason.empty()) {
        slot.state.isDone = true;
        slot.state.error = Failure(url, reason);
        return id;
    }
    if (UrlScheme(url) == "file") {
        slot.fileRead = true;
        return id;
    }
    const auto ms = [](auto d) {
        return double(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    slot.token =
        siren_fetch_start(url.c_str(), double(slot.maxBytes), ms(impl_->settings.stallTimeout),
                          ms(impl_->settings.totalTimeout));
    return id;
}

// Returns how many downloads finished in this call, failed ones included.
size_t Downloads::Pump() {
    size_t count = 0;
    for (Impl::Slot& slot : impl_->slots) {
        if (!slot.inUse || slot.state.isDone) continue;
        if (slot.fileRead) {
            std::vector<uint8_t> bytes;
            std::string error = ReadFile(slot.state.url, slot.maxBytes, bytes);
            slot.fileRead = false;
            impl_->Finish(slot, std::move(error), std::move(bytes));
            ++count;
            continue;
        }
        if (!slot.token) continue;
        if (!siren_fetch_done(slot.token)) {
            // Held below 1 while the transfer runs, because Finish sets 1 on success.
            slot.state.progress = std::min(float(siren_fetch_progress(slot.token)), 0.999f);
            continue;
        }
        char* errorText = siren_fetch_error(slot.token);
        std::string error = errorText;
        std::free(errorText);
        std::vector<uint8_t> bytes;
        // The body must be copied out before siren_fetch_forget gives up the token.
        if (error.empty()) {
            bytes.resize(size_t(siren_fetch_size(slot.token)));
            siren_fetch_copy(slot.token, bytes.data());
        }
        siren_fetch_forget(slot.token);
        // Cleared so that neither Release nor the destructor forgets the same transfer again.
        slot.token = 0;
        impl_->Finish(slot, std::move(error), std::move(bytes));
        ++count;
    }
    return count;
}

bool Downloads::IsValid(DownloadId id) const {
    return impl_->Lookup(id) != nullptr;
}

bool Downloads::IsDone(DownloadId id) const {
    const Impl::Slot* slot = impl_->Lookup(id);
    // An unknown or released id counts as done, so a caller waiting on it does not wait forever.
    return !slot || slot->state.isDone;
}

const DownloadState* Downloads::Find(DownloadId id) const {
    const Impl::Slot* slot = impl_->Lookup(id);
    return slot ? &slot->state : nullptr;
}

size_t Downloads::PendingCount() const {
    return size_t(std::count_if(impl_->slots.begin(), impl_->slots.end(),
                                [](const Impl::Slot& s) { return s.inUse && !s.state.isDone; }));
}

// Aborts a fetch still running and makes the id stale; releasing the same id twice does nothing
// the second time. Pointers from Find then show an emptied state.
void Downloads::Release(DownloadId id) {
    Impl::Slot* slot = impl_->Lookup(id);
    if (!slot) return;
    if (slot->token) siren_fetch_forget(slot->token);
    slot->token = 0;
    slot->fileRead = false;
    slot->inUse = false;
    slot->state = {};
    if (++slot->generation == 0) slot->generation = 1;  // keep generation 0 for nothing
    impl_->freeSlots.push_back(id.index - 1);
}

}  // namespace siren

// A promo feed as the overlay and the icons read it, once downloaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "promo/promo_feed.h"

// Presents the fuzzer's bytes as a finished download, parses them as a feed, then reads the games
// count and walks the picked games; results are dropped, since libFuzzer looks for crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initialiser runs once per process, on the first input.
    static const bool quiet = (siren::Log::SetEchoToStderr(false), true);
    (void)quiet;
    siren::DownloadState state;
    state.url = "https://promo.example.com/feeds/icon.xml";
    state.isDone = true;
    state.progress = 1;
    // The explicit size keeps zero bytes inside the input from cutting the text short.
    state.text.assign(reinterpret_cast<const char*>(data), size);
    state.bytes.assign(data, data + size);
    std::optional<siren::PromoFeed> feed = siren::ParseFeedDownload(&state, state.url, "Fuzz");
    if (!feed) return 0;
    int countAds = 3;
    (void)siren::ReadGamesCount(*feed, feed->document.SelectNodes("games/count"), "Fuzz", countAds);
    const auto games = feed->document.SelectNodes("games/game");
    double pick = 0;
    // Each turn feeds the previous pick back in, starting from 0.
    for (int turn = 0; turn < 3; ++turn) {
        pick = siren::NextPick(pick, countAds);
        (void)siren::ForEachPickedGame(*feed, games, pick, "Fuzz", [](siren::FeedGame& game) {
            (void)siren::AdvertisesApp(game.link, "com.zenta.sirencity");
            return true;
        });
    }
    return 0;
}

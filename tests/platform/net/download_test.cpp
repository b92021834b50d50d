/*
 * Runs real transfers against a small HTTP server inside the test process, whose routes each
 * answer in one particular way: promptly, with an error, in pieces, or not to the end. Request
 * hands back an id at once and the transfer goes on in the background; Pump brings its progress
 * and result into the state that Find returns, so a test has to keep pumping until the id is done.
 * Release ends an id's life and frees its slot. Handlers run on the server's threads and share
 * atomics with the test to control their timing.
 */
#include "platform/net/download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "platform/net/url.h"
#include "tests/support/http_server.h"
#include "tests/support/png.h"
#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

using namespace std::chrono_literals;
using testing::HttpServer;
using testing::PumpUntilDone;

constexpr const char* kFeed =
    "<games><count id=\"1\"/><game id=\"1\"><promoText>Chase</promoText></game></games>";

// A 3x2 picture with a different colour in every pixel.
Picture SamplePicture() {
    // Red climbs from 0 to 200 and green falls from 255 to 105, so both stay within a byte. The
    // sides differ, so swapped width and height would show as well as swapped pixels.
    Picture image{3, 2, {}};
    for (int i = 0; i < 6; ++i) {
        image.rgba.insert(image.rgba.end(), {uint8_t(40 * i), uint8_t(255 - 30 * i), 7, 255});
    }
    return image;
}

// Sends `total` bytes in chunks of at most 1000, with no declared length.
void SendChunked(httplib::Response& res, size_t total) {
    res.set_chunked_content_provider(
        "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
            // Called again and again with the number of bytes sent so far. For 4097 bytes it sends
            // four chunks of 1000, then 97, and the next call ends the body.
            if (offset >= total) {
                // With no declared length, this is what tells the client that the body is
                // complete. Returning false instead would break the transfer off.
                sink.done();
                return true;
            }
            const std::string chunk(std::min<size_t>(1000, total - offset), 'x');
            sink.write(chunk.data(), chunk.size());
            return true;
        });
}

// Holds the server, its routes and the values they share with the tests. Every test gets a new
// fixture, so the counters and the release flag start from zero each time.
class DownloadsTest : public ::testing::Test {
protected:
    DownloadsTest()
        : server_([this](HttpServer& self, httplib::Server& s) {
              s.Get("/feed", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(kFeed, "text/xml");
              });
              // The error comes with a body on purpose: the failure test checks that none of it
              // ends up in the state.
              s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
                  res.status = 404;
                  res.set_content("no such feed", "text/plain");
              });
              s.Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(testing::EncodePng(SamplePicture()), "image/png");
              });
              // Labelled as a PNG but holding HTML, so the failure has to come from decoding the
              // bytes and not from the content type.
              s.Get("/not-a-picture", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("<html>hello</html>", "image/png");
              });
              // The number in the address is the body size. This route leaves the length unsaid,
              // while /sized below declares it through set_content, so the limit is tested both
              // ways.
              s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
                  SendChunked(res, std::stoul(req.matches[1]));
              });
              s.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
                  res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
              });
              // Sends 7 bytes and then goes silent, so the client has a connection and part of a
              // body but no end. The sleep breaks off when the server is stopping, which keeps the
              // fixture from waiting 20 s to close.
              s.Get("/stall", [&self](const httplib::Request&, httplib::Response& res) {
                  res.set_chunked_content_provider("text/plain",
                                                   [&self](size_t offset, httplib::DataSink& sink) {
                                                       if (offset == 0) {
                                                           sink.write("<games>", 7);
                                                           return true;
                                                       }
                                                       self.SleepUnlessStopping(20s);
                                                       return false;
                                                   });
              });
              // Half the body, then the rest once the test has seen the progress.
              s.Get("/halves", [this, &self](const httplib::Request&, httplib::Response& res) {
                  // The declared total of 2000 is what lets the client work out progress: after
                  // the first 1000 bytes it is 0.5.
                  res.set_content_provider(
                      2000, "text/plain",
                      [this, &self](size_t offset, size_t, httplib::DataSink& sink) {
                          if (offset > 0) {
                              // Waits for the test to set the flag, and also gives up when the
                              // server is stopping, so a test that fails before releasing the
                              // second half does not hang here.
                              while (!releaseSecondHalf_ && self.SleepUnlessStopping(10ms)) {
                              }
                          }
                          const std::string half(1000, offset == 0 ? 'a' : 'b');
                          sink.write(half.data(), half.size());
                          return true;
                      });
              });
              s.Get(R"(/echo/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
                  res.set_content(req.matches[1], "text/plain");
              });
              // Each answer waits until all the test's requests have come in
              // (or two seconds pass), so transfers one at a time never overlap.
              s.Get(R"(/together/(\w+))", [this, &self](const httplib::Request& req,
                                                        httplib::Response& res) {
                  // Counts this request in before the wait and out after it, so requests held here
                  // together are all in the count at once.
                  const int now = ++inFlight_;
                  ++arrived_;
                  // Raises the maximum to now. When another thread changes it first, the exchange
                  // fails and loads the newer value into seen, and the loop ends once that value
                  // is at least now.
                  for (int seen = maxInFlight_; now > seen;)
                      if (maxInFlight_.compare_exchange_weak(seen, now)) break;
                  // arrived_ only grows, so the last request to come in lets all the waiting ones
                  // go. With together_ at 5, nobody leaves before the fifth arrives unless the 200
                  // waits of 10 ms run out, and inFlight_ reaches 5.
                  for (int i = 0; i < 200 && arrived_ < together_ && self.SleepUnlessStopping(10ms);
                       ++i) {
                  }
                  --inFlight_;
                  res.set_content(req.matches[1], "text/plain");
              });
              s.Get("/redirect-to-feed", [](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect("/feed");
              });
              // Points at a file that exists and can be read, so the download can fail here only
              // through the rule on redirects, not for want of a target.
              s.Get("/redirect-to-file", [this](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect("file://" + secretPath_.string());
              });
          }) {
        std::ofstream(secretPath_) << "local secret";
    }

    // Returns a copy, so the caller can look at the result without holding a pointer into
    // downloads. A timeout is recorded as a failure and the state is returned as far as it got; an
    // id that cannot be found gives an empty state.
    DownloadState Fetch(Downloads& downloads, const std::string& url, DownloadKind kind,
                        DownloadOptions options = {}) {
        const DownloadId id = downloads.Request(url, kind, options);
        EXPECT_TRUE(PumpUntilDone(downloads, id)) << url;
        const DownloadState* state = downloads.Find(id);
        return state ? *state : DownloadState{};
    }

    testing::TempDir dir_;
    // Built from dir_, so it has to be declared after it.
    std::filesystem::path secretPath_ = dir_ / "secret.txt";
    std::atomic<bool> releaseSecondHalf_{false};
    std::atomic<int> together_{0}, arrived_{0}, inFlight_{0}, maxInFlight_{0};
    // Declared last because its handlers use the members above: they exist before the server
    // starts, and the server is destroyed before they are.
    HttpServer server_;
};

TEST_F(DownloadsTest, TextArrivesWithFullProgress) {
    Downloads downloads;
    const DownloadState state = Fetch(downloads, server_.Url("/feed"), DownloadKind::Text);
    EXPECT_TRUE(state.isDone);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(state.text, kFeed);
    // The raw bytes are kept next to the text, and both hold the same body.
    EXPECT_EQ(std::string(state.bytes.begin(), state.bytes.end()), kFeed);
    EXPECT_EQ(state.progress, 1.0f);
}

TEST_F(DownloadsTest, PictureIsDecodedToRgba) {
    Downloads downloads;
    const DownloadState state =
        Fetch(downloads, server_.Url("/picture.png"), DownloadKind::Picture);
    ASSERT_EQ(state.error, "");
    const Picture expected = SamplePicture();
    EXPECT_EQ(state.image.width, 3);
    EXPECT_EQ(state.image.height, 2);
    // PNG is lossless, so the pixels can be compared exactly.
    EXPECT_EQ(state.image.rgba, expected.rgba);
    EXPECT_EQ(state.progress, 1.0f);
}

TEST_F(DownloadsTest, FollowsRedirectsToHttp) {
    Downloads downloads;
    const DownloadState state =
        Fetch(downloads, server_.Url("/redirect-to-feed"), DownloadKind::Text);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(state.text, kFeed);
}

TEST_F(DownloadsTest, ShippedFeedLoadsFromFileAddress) {
    const auto path = dir_ / "CrossPromoWeb.xml";
    std::ofstream(path) << kFeed;
    // Default settings let file: addresses through; the failure test below switches them off.
    Downloads downloads;
    const DownloadState state = Fetch(downloads, "file://" + path.string(), DownloadKind::Text);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(state.text, kFeed);
}

// Every failure is done, carries no body, keeps progress below 1 and says the
// address and what went wrong.
TEST_F(DownloadsTest, FailuresSayTheAddressAndWhatFailed) {
    int closedPort = 0;
    {
        // Started and destroyed just to learn a port number that nothing listens on any more, so
        // connecting to it is refused.
        HttpServer gone([](HttpServer&, httplib::Server&) {});
        closedPort = gone.port();
    }
    struct Case {
        std::string url;
        DownloadKind kind;
        bool allowFile;
        std::string expected;
    };
    const std::string fileUrl = "file://" + secretPath_.string();
    // The redirect case has allowFile on, which shows that a server cannot send the client to a
    // file even where the game itself may open one. The bare path and the empty address both fail
    // for lacking a scheme.
    const Case cases[] = {
        {server_.Url("/missing"), DownloadKind::Text, true, "the server answered HTTP 404"},
        {server_.Url("/not-a-picture"), DownloadKind::Picture, true,
         "not a picture that can be decoded ("},
        {server_.Url("/redirect-to-file"), DownloadKind::Text, true,
         "a redirect was refused, only http and https redirects are allowed"},
        {fileUrl, DownloadKind::Text, false, "file: addresses are switched off"},
        {dir_.path().string() + "/none.xml", DownloadKind::Text, true, "the address has no scheme"},
        {"ftp://127.0.0.1/feed.xml", DownloadKind::Text, true, "scheme \"ftp\" is not allowed"},
        {"javascript:alert(1)", DownloadKind::Text, true, "scheme \"javascript\" is not allowed"},
        {"", DownloadKind::Text, true, "the address has no scheme"},
        {server_.Url("/feed\r\nX-Injected: 1"), DownloadKind::Text, true, "control character"},
        {"file://" + (dir_ / "absent.xml").string(), DownloadKind::Text, true,
         "Couldn't open file"},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/feed", DownloadKind::Text, true,
         "Failed to connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        DownloadSettings settings;
        settings.allowFile = c.allowFile;
        // allowFile belongs to the settings a Downloads is built with, so each case needs its own.
        Downloads downloads(settings);
        const DownloadState state = Fetch(downloads, c.url, c.kind);
        EXPECT_TRUE(state.isDone);
        // UrlForLog is applied to the expected text too, because the message shows the address in
        // its form for logs; this matters for the case with line breaks in it.
        EXPECT_NE(state.error.find("download of \"" + UrlForLog(c.url) + "\" failed: "),
                  std::string::npos)
            << state.error;
        EXPECT_NE(state.error.find(c.expected), std::string::npos) << state.error;
        EXPECT_EQ(state.text, "");
        EXPECT_TRUE(state.bytes.empty());
        EXPECT_EQ(state.image.width, 0);
        EXPECT_EQ(state.progress, 0.0f);
    }
}

// The limit is inclusive: 4096 bytes pass and 4097 fail. A declared length can be judged from the
// header, while a chunked body has to be counted as it arrives. All cases go through one
// Downloads, so a refused body must also leave it fit for the next request.
TEST_F(DownloadsTest, BodyLimitHoldsForChunkedAndDeclaredLengths) {
    struct Case {
        std::string path;
        bool fits;
    };
    const Case cases[] = {
        {"/chunked/4096", true},
        {"/chunked/4097", false},  // the last chunk carries the one byte too many
        {"/sized/4096", true},
        {"/sized/4097", false},
    };
    Downloads downloads;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const DownloadState state =
            Fetch(downloads, server_.Url(c.path), DownloadKind::Text, {.maxBytes = 4096});
        if (c.fits) {
            EXPECT_EQ(state.error, "");
            EXPECT_EQ(state.text.size(), 4096u);
        } else {
            EXPECT_NE(state.error.find("the body is larger than the limit of 4096 bytes"),
                      std::string::npos)
                << state.error;
            // The part that arrived before the limit was hit is not handed over.
            EXPECT_EQ(state.text, "");
        }
    }
}

TEST_F(DownloadsTest, DefaultLimitDependsOnKind) {
    DownloadSettings settings;
    settings.maxTextBytes = 100;
    Downloads downloads(settings);
    // 101 is one byte over the text limit set above.
    EXPECT_NE(Fetch(downloads, server_.Url("/chunked/101"), DownloadKind::Text).error, "");
    EXPECT_EQ(Fetch(downloads, server_.Url("/picture.png"), DownloadKind::Picture).error, "");
}

TEST_F(DownloadsTest, PictureOverDeclaredSizeLimitIsRefused) {
    DownloadSettings settings;
    // Only the width is lowered, so the 4096 in the expected message is the default height. The
    // picture is 3 wide, one too many, while its height of 2 fits.
    settings.maxPictureWidth = 2;
    Downloads downloads(settings);
    const DownloadState state =
        Fetch(downloads, server_.Url("/picture.png"), DownloadKind::Picture);
    EXPECT_NE(state.error.find("the picture is 3x2, larger than the limit of 2x4096"),
              std::string::npos)
        << state.error;
    EXPECT_TRUE(state.image.rgba.empty());
}

TEST_F(DownloadsTest, StalledServerTimesOut) {
    DownloadSettings settings;
    // Far shorter than the 20 s the route stays silent, so it is the client that gives up first.
    settings.stallTimeout = 1s;
    Downloads downloads(settings);
    const DownloadState state = Fetch(downloads, server_.Url("/stall"), DownloadKind::Text);
    EXPECT_NE(state.error.find("download of \"" + server_.Url("/stall") + "\" failed: "),
              std::string::npos)
        << state.error;
    EXPECT_NE(state.error.find("no data arrived for 1 s (stalled)"), std::string::npos)
        << state.error;
    // "<games>" did arrive before the stall, but a failed download shows no partial text.
    EXPECT_EQ(state.text, "");
}

TEST_F(DownloadsTest, ProgressStaysBelowOneUntilDone) {
    Downloads downloads;
    const DownloadId id = downloads.Request(server_.Url("/halves"), DownloadKind::Text);
    float seen = 0;
    // Bounds the loop, so a download that never gets halfway fails the checks below instead of
    // hanging the test.
    const auto until = std::chrono::steady_clock::now() + 30s;
    // The first half brings progress to 1000 / 2000 = 0.5; stopping at 0.49 leaves room for
    // rounding.
    while (seen < 0.49f && std::chrono::steady_clock::now() < until) {
        downloads.Pump();
        seen = downloads.Find(id)->progress;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(downloads.IsDone(id));
    EXPECT_NEAR(seen, 0.5f, 0.01f);
    // Set only after the checks above: until then the server holds back the second half, so the
    // download cannot finish early and spoil them.
    releaseSecondHalf_ = true;
    ASSERT_TRUE(PumpUntilDone(downloads, id));
    EXPECT_EQ(downloads.Find(id)->progress, 1.0f);
    EXPECT_EQ(downloads.Find(id)->text, std::string(1000, 'a') + std::string(1000, 'b'));
}

TEST_F(DownloadsTest, ManyRequestsRunTogether) {
    Downloads downloads;
    const std::vector<std::string> names = {"one", "two", "three", "four", "five"};
    // Must be set before the first request. A handler that still saw 0 would answer at once, and
    // the transfers might not overlap.
    together_ = int(names.size());
    std::vector<DownloadId> ids;
    for (const auto& name : names)
        ids.push_back(downloads.Request(server_.Url("/together/" + name), DownloadKind::Text));
    // Requests count as pending from the moment they are made, before any Pump.
    EXPECT_EQ(downloads.PendingCount(), names.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(PumpUntilDone(downloads, ids[i]));
        // The transfers may finish in any order, so each answer is matched to its id through the
        // name in its address.
        EXPECT_EQ(downloads.Find(ids[i])->text, names[i]);
    }
    EXPECT_EQ(downloads.PendingCount(), 0u);
    EXPECT_EQ(maxInFlight_, int(names.size())) << "the transfers overlapped";
}

TEST_F(DownloadsTest, StateChangesOnlyInPump) {
    Downloads downloads;
    const DownloadId id = downloads.Request(server_.Url("/feed"), DownloadKind::Text);
    // Give the worker ample time to finish; the main-thread state must not move.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(downloads.IsDone(id));
    EXPECT_EQ(downloads.Find(id)->text, "");
    ASSERT_TRUE(PumpUntilDone(downloads, id));
    EXPECT_EQ(downloads.Find(id)->text, kFeed);
}

TEST_F(DownloadsTest, ReleasedIdStopsBeingValidAndSlotIsReused) {
    Downloads downloads;
    const DownloadId first = downloads.Request(server_.Url("/echo/first"), DownloadKind::Text);
    ASSERT_TRUE(PumpUntilDone(downloads, first));
    // Ends the id at once, and the state it led to can no longer be found.
    downloads.Release(first);
    EXPECT_FALSE(downloads.IsValid(first));
    EXPECT_EQ(downloads.Find(first), nullptr);
    EXPECT_TRUE(downloads.IsDone(first));  // a waiter on a released id does not hang

    const DownloadId second = downloads.Request(server_.Url("/echo/second"), DownloadKind::Text);
    // The slot is used again, but with another generation. That difference is what keeps the old
    // id from reaching the new request's state.
    EXPECT_EQ(second.index, first.index);
    EXPECT_NE(second.generation, first.generation);
    EXPECT_FALSE(downloads.IsValid(first));
    ASSERT_TRUE(PumpUntilDone(downloads, second));
    EXPECT_EQ(downloads.Find(second)->text, "second");
    // An id that never belonged to a request counts as done too, for the same reason as a released
    // one.
    EXPECT_TRUE(downloads.IsDone(DownloadId{}));
}

TEST_F(DownloadsTest, ReleasingARunningRequestCancelsIt) {
    Downloads downloads;
    const DownloadId stalled = downloads.Request(server_.Url("/stall"), DownloadKind::Text);
    // Released right after the request, with no Pump in between, so the pending count has to drop
    // by the release alone.
    downloads.Release(stalled);
    EXPECT_EQ(downloads.PendingCount(), 0u);
    // The slot's next request must not receive the cancelled one's result.
    const DownloadId next = downloads.Request(server_.Url("/echo/next"), DownloadKind::Text);
    ASSERT_TRUE(PumpUntilDone(downloads, next));
    EXPECT_EQ(downloads.Find(next)->text, "next");
    EXPECT_EQ(downloads.Find(next)->error, "");
}

TEST_F(DownloadsTest, DestroyingWithATransferInFlightDoesNotWaitForIt) {
    DownloadSettings settings;
    // Set high so that the transfer's own timeout cannot be what ends it in time.
    settings.stallTimeout = 60s;
    const auto start = std::chrono::steady_clock::now();
    {
        // Lives in its own block, so its destructor has run before the time is measured.
        Downloads downloads(settings);
        const DownloadId id = downloads.Request(server_.Url("/stall"), DownloadKind::Text);
        // Gives the transfer time to start, so the destructor meets one that is really under way.
        std::this_thread::sleep_for(100ms);
        downloads.Pump();
        EXPECT_FALSE(downloads.IsDone(id));
    }
    // Far below the 60 s a transfer would take to give up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace siren

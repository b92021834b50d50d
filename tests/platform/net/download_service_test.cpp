// Held deliveries: a recorded or replayed run sees a download end in the
// frame its recording names, whenever the transfer itself ended.
#include "platform/net/download_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

// Holding starts before any request is made, so an ended transfer stays hidden until TakeEnded or
// ExpectEnded lets it through.
class HeldDownloadsTest : public ::testing::Test {
protected:
    HeldDownloadsTest() {
        std::ofstream(dir / "feed.xml") << "<games/>";
        downloads.HoldDeliveries();
    }
    std::string Url(const std::string& name) const { return "file://" + (dir / name).string(); }
    // Long enough for a local file's transfer to end on the worker.
    static void LetTransfersEnd() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

    testing::TempDir dir;
    testing::Harness h;
    // Must stay below the harness, whose world supplies the service this refers to.
    DownloadService& downloads = h.world.Service<DownloadService>();
};

TEST_F(HeldDownloadsTest, RecordingLetsEndedTransfersThroughInTheNamedFrameOnly) {
    const DownloadId feed = downloads.Request(Url("feed.xml"), DownloadKind::Text);
    const DownloadId missing = downloads.Request(Url("missing.xml"), DownloadKind::Text);
    LetTransfersEnd();
    h.Step(3);
    for (const DownloadId id : {feed, missing}) {
        EXPECT_FALSE(downloads.IsDone(id)) << "ended, but no frame has been named";
        ASSERT_NE(downloads.Find(id), nullptr);
        EXPECT_FALSE(downloads.Find(id)->isDone);
        EXPECT_EQ(downloads.Find(id)->progress, 0);
    }
    EXPECT_EQ(downloads.PendingCount(), 2u);

    // Downloads are named by the order of their requests, counted from 1, with a minus sign for a
    // failure: the feed is 1 and worked, the missing file is 2 and failed.
    EXPECT_EQ(downloads.TakeEnded(), (std::vector<int64_t>{1, -2}));
    EXPECT_FALSE(downloads.IsDone(feed)) << "they reach the game in the frame's update";
    h.Step();
    EXPECT_TRUE(downloads.IsDone(feed) && downloads.IsDone(missing));
    EXPECT_EQ(downloads.Find(feed)->text, "<games/>");
    EXPECT_FALSE(downloads.Find(missing)->error.empty());
    EXPECT_EQ(downloads.PendingCount(), 0u);
    EXPECT_TRUE(downloads.TakeEnded().empty()) << "each end is named once";
    EXPECT_TRUE(downloads.deliveryMismatch().empty());
}

TEST_F(HeldDownloadsTest, PlaybackWaitsForTheTransferInTheRecordedFrame) {
    const DownloadId feed = downloads.Request(Url("feed.xml"), DownloadKind::Text);
    std::string error;
    // Names download 1 as ending well in the coming frame. The step then has to wait for the
    // worker, because no time was given for the transfer to end.
    ASSERT_TRUE(downloads.ExpectEnded(1, error)) << error;
    h.Step();  // at once, before the worker could have read the file
    EXPECT_TRUE(downloads.IsDone(feed));
    EXPECT_EQ(downloads.Find(feed)->text, "<games/>");
    EXPECT_TRUE(downloads.deliveryMismatch().empty());
}

TEST_F(HeldDownloadsTest, PlaybackSaysWhereTheRunNoLongerMatches) {
    (void)downloads.Request(Url("feed.xml"), DownloadKind::Text);
    std::string error;
    // Only one request exists, so number 3 is refused at once, before any frame runs.
    EXPECT_FALSE(downloads.ExpectEnded(3, error));
    EXPECT_EQ(error, "the recording lets download 3 end, but only 1 were requested");

    // Accepted for now, since download 1 exists and has not been delivered. The wrong sign shows
    // only in the step, when the file turns out to be readable.
    ASSERT_TRUE(downloads.ExpectEnded(-1, error)) << error;
    h.Step();
    EXPECT_EQ(downloads.deliveryMismatch(),
              "download 1 (" + Url("feed.xml") + ") failed in the recording and worked here");
    // Download 1 was delivered in the step above despite the mismatch, so it cannot end a second
    // time.
    EXPECT_FALSE(downloads.ExpectEnded(1, error));
    EXPECT_EQ(error, "the recording lets download 1 (" + Url("feed.xml") +
                         ") end, but it has already ended or been let go");
}

TEST_F(HeldDownloadsTest, ReleasedRequestIsNeverNamed) {
    const DownloadId feed = downloads.Request(Url("feed.xml"), DownloadKind::Text);
    LetTransfersEnd();
    // The transfer has ended but no frame has named it yet; releasing it drops that end from the
    // list.
    downloads.Release(feed);
    EXPECT_TRUE(downloads.TakeEnded().empty());
    EXPECT_TRUE(downloads.IsDone(feed)) << "a routine waiting on it must not hang";
    EXPECT_EQ(downloads.PendingCount(), 0u);
}

}  // namespace
}  // namespace siren

/*
 * Checks that pictures are found by name under a content folder, decoded and shared, and that a
 * bad name or file reads as nothing. The fixture points the harness world's Images service at a
 * temporary folder; tests write PNG files there and then ask for them by name. RawImage is tried
 * on top of the same service, and the decoder's size limit is tried directly on bytes in memory.
 */
#include "platform/render/images.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/support/harness.h"
#include "tests/support/png.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        images.contentRoot = content.path();
        std::filesystem::create_directories(content / "images" / "locks");
    }
    void WritePng(const std::filesystem::path& path, int w, int h,
                  const std::vector<uint8_t>& rgba) {
        // Rows are tightly packed at four bytes a pixel, so rgba must hold w * h * 4 bytes; the
        // encoder gets no length to check against.
        ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4));
    }

    testing::Harness h;
    testing::TempDir content;
    // This refers into the world inside h, so h must stay declared above it to be built first.
    Images& images = h.world.Service<Images>();
};

TEST_F(ImagesTest, SpritesLoadOnceByNameFromContent) {
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128};  // 2 x 1
    WritePng(content / "images" / "locks" / "lock.png", 2, 1, pixels);

    std::shared_ptr<const Picture> lock = images.Find("locks/lock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->width, 2);
    EXPECT_EQ(lock->height, 1);
    EXPECT_EQ(lock->rgba, pixels);
    EXPECT_EQ(images.Find("locks/lock.png"), images.Find("locks/lock.png"));
    EXPECT_EQ(images.Find("locks/lock"), lock) << "decoded once and shared";
}

TEST_F(ImagesTest, BadPicturesAndNamesLogOnceAndReadAsNothing) {
    std::ofstream(content / "images" / "broken.png") << "not a png at all";
    EXPECT_EQ(images.Find("broken"), nullptr);
    EXPECT_EQ(images.Find("broken"), nullptr);
    // Two failed lookups leave one line, so a name that keeps being asked for does not fill the
    // log.
    ASSERT_EQ(h.log.lines().size(), 1u);
    const std::string& line = h.log.lines()[0].text;
    // rfind from position 0 can only match at the start, so this is a prefix test. The decoder's
    // own reason after the bracket is left open.
    EXPECT_EQ(line.rfind("Image \"broken\" could not be loaded: " +
                             (content / "images" / "broken.png").string() +
                             ": not a picture that can be decoded (",
                         0),
              0u)
        << line;

    const std::vector<std::pair<std::string, std::string>> names = {
        {"/etc/passwd", "the name is an absolute path"},
        {"../secret", "the name has an empty, \".\" or \"..\" folder part"},
        {"locks//lock", "the name has an empty, \".\" or \"..\" folder part"},
        {"a\\b", "the name contains a backslash; use '/' between folders"},
        {"", "the name is empty"},
    };
    for (const auto& [name, why] : names) {
        std::string error;
        // No file is written for these names: the refusal rests on the name alone.
        EXPECT_FALSE(AssetPath(content.path(), "images", name, ".png", &error)) << name;
        EXPECT_EQ(error, why) << name;
    }
}

TEST_F(ImagesTest, RawImageShowsItsRuntimeTextureBeforeItsAsset) {
    WritePng(content / "images" / "promo.png", 1, 1, {1, 2, 3, 4});
    auto& raw = h.Object("_promo512").AddComponent<RawImage>();
    EXPECT_EQ(raw.picture(), nullptr);
    raw.textureName = "promo";
    ASSERT_NE(raw.picture(), nullptr);
    EXPECT_EQ(raw.picture()->rgba, (std::vector<uint8_t>{1, 2, 3, 4}));

    // 3 x 1 pixels at four bytes each make the 12 bytes.
    auto downloaded = std::make_shared<const Picture>(Picture{3, 1, std::vector<uint8_t>(12, 9)});
    raw.texture = downloaded;
    // Comparing pointers shows that the same picture comes back, ahead of the named asset that is
    // still set.
    EXPECT_EQ(raw.picture(), downloaded);
}

TEST(Picture, DecodeRefusesOversizedPictures) {
    // One side over the limit is enough: 8193 x 1 is a mere 32772 bytes. The cast to size_t comes
    // before the multiplication by 4.
    const std::string png = testing::EncodePng(
        {kMaxPictureSide + 1, 1, std::vector<uint8_t>(size_t(kMaxPictureSide + 1) * 4, 0)});
    // The span only views the bytes of png, which must outlive the decode.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    try {
        (void)DecodePicture(bytes);
        ADD_FAILURE() << "accepted";
    } catch (const PictureError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the picture is 8193x1, larger than the limit of 8192x8192");
    }
}

}  // namespace
}  // namespace siren

// Files the game reads that are not files: each reader refuses a folder, a
// pipe, a link to an endless device and a file past its limit, naming the
// path and why, without hanging or reading the device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "ads/networks/ad_runtime.h"
#include "platform/core/json_doc.h"
#include "platform/core/text_file.h"
#include "platform/desktop/controls.h"
#include "platform/scene/road_graph.h"
#include "platform/settings/settings.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

using Reader = std::function<std::string(const std::filesystem::path&)>;

// The readers below share one contract: an empty string for success, the message otherwise.
// ReadTextFile's reason comes without the path, so it is added here. The limit of 1 << 16 is 65536
// bytes.
std::string ReadPlain(const std::filesystem::path& file) {
    std::string text, why;
    return ReadTextFile(file, text, why, 1 << 16) ? "" : file.string() + ": " + why;
}
// The settings service lives in a world, hence the harness. Its message is left in the notice, not
// returned.
std::string ReadSettings(const std::filesystem::path& file) {
    testing::Harness h;
    auto& settings = h.world.Service<SettingsService>();
    return settings.Load(file) ? "" : settings.notice;
}
// The loaded controls are dropped; only the problem text tells whether the file was accepted.
std::string ReadControls(const std::filesystem::path& file) {
    std::string problem;
    (void)LoadControls(file, &problem);
    return problem;
}
std::string ReadAdSettings(const std::filesystem::path& file) {
    AdSdkSettings settings;
    std::string error;
    return LoadAdSdkSettingsFile(file, settings, error) ? "" : error;
}
std::string ReadRoads(const std::filesystem::path& file) {
    std::string error;
    return RoadGraph::Load(file, error) ? "" : error;
}

// Tries every reader on every kind except a big road file: 5 times 4 less 1, so 19 pairs.
TEST(FileRead, WhatIsNotARegularFileIsRefusedWithItsPathAndWhy) {
    testing::TempDir dir;
    const struct {
        const char* name;
        Reader read;
        bool small;  // a settings file's limit, under which "big" is too big
    } readers[] = {{"plain", ReadPlain, true},
                   {"settings.json", ReadSettings, true},
                   {"controls.json", ReadControls, true},
                   {"ads.conf", ReadAdSettings, true},
                   {"roads.json", ReadRoads, false}};
    const struct {
        const char* kind;
        // Puts the thing at the given path. An ASSERT inside a maker leaves only the maker, and
        // the test goes on.
        std::function<void(const std::filesystem::path&)> make;
        const char* why;
    } kinds[] = {
        {"folder", [](const auto& p) { std::filesystem::create_directory(p); },
         "it is a folder, not a file"},
        {"fifo", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "it is a pipe, not a file"},
        {"zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "it is a device, not a file"},
        {"big",
         [](const auto& p) {
             // One byte past the settings limit, the smallest size that has to be refused.
             // ReadPlain is tried on it too, so its own 65536 must not be larger than this
             // constant.
             std::ofstream(p) << std::string(size_t(kMaxSettingsFileBytes) + 1, ' ');
         },
         "more than the limit of"},
    };
    for (const auto& reader : readers)
        for (const auto& kind : kinds) {
            // The road file is not held to the settings limit.
            if (!reader.small && std::string(kind.kind) == "big") continue;
            // Names such as fifo.roads.json differ for each pair, so all of them can share one
            // folder.
            const std::filesystem::path file = dir / (std::string(kind.kind) + "." + reader.name);
            kind.make(file);
            // Opening a pipe for reading normally waits for a writer, and there is none here, so a
            // reader that does not check first would hang, not fail.
            const std::string error = reader.read(file);
            EXPECT_NE(error.find(file.string() + ": "), std::string::npos)
                << reader.name << ", " << kind.kind << ": " << error;
            EXPECT_NE(error.find(kind.why), std::string::npos)
                << reader.name << ", " << kind.kind << ": " << error;
        }
}

TEST(FileRead, ARegularFileReadsWhole) {
    testing::TempDir dir;
    // The explicit length 3 keeps the zero byte, where a plain literal would end at "a". The total
    // of 70003 bytes is also more than 65536.
    const std::string bytes = std::string("a\0b", 3) + std::string(70000, 'x');
    std::ofstream(dir / "f", std::ios::binary) << bytes;
    std::string text, why;
    ASSERT_TRUE(ReadTextFile(dir / "f", text, why)) << why;
    EXPECT_EQ(text, bytes);
    // The limit is 70002 for 70003 bytes, so a single byte too many is enough to be refused.
    EXPECT_FALSE(ReadTextFile(dir / "f", text, why, bytes.size() - 1));
    EXPECT_FALSE(ReadTextFile(dir / "missing", text, why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

}  // namespace
}  // namespace siren

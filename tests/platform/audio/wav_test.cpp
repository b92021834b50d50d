#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}
void PutChunk(Bytes& b, const char* id, const Bytes& body) {
    PutId(b, id);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

struct WavLayout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    bool extensible = false;
    Bytes data;
};

Bytes Fmt(const WavLayout& s) {
    Bytes f;
    Put16(f, s.extensible ? 0xFFFE : s.tag);
    Put16(f, s.channels);
    Put32(f, s.rate);
    Put32(f, s.rate * s.channels * (s.bits / 8));
    Put16(f, uint16_t(s.channels * (s.bits / 8)));
    Put16(f, s.bits);
    if (s.extensible) {
        Put16(f, 22);
        Put16(f, s.bits);
        Put32(f, 0);
        Put16(f, s.tag);  // the sub-format GUID starts with the format tag
        f.insert(f.end(), 14, 0);
    }
    return f;
}

Bytes Riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes body;
    PutId(body, "WAVE");
    for (const auto& [id, chunk] : chunks) PutChunk(body, id, chunk);
    Bytes out;
    PutId(out, "RIFF");
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Pcm16(std::initializer_list<int16_t> samples) {
    Bytes b;
    for (int16_t s : samples) Put16(b, uint16_t(s));
    return b;
}

Bytes Float32(std::initializer_list<float> samples) {
    Bytes b;
    for (float s : samples) {
        uint32_t raw;
        std::memcpy(&raw, &s, 4);
        Put32(b, raw);
    }
    return b;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(Wav, GeneratedStereoPcmFileLoadsByNameMixedToMono) {
    testing::Harness h;
    testing::TempDir content;
    WavLayout s;
    s.channels = 2;
    s.data = Pcm16({16384, 0, -32768, -32768, 32767, 32767, 0, 0});
    Write(content / "audio" / "click.wav", Riff({{"fmt ", Fmt(s)}, {"data", s.data}}));

    Audio& audio = h.world.Service<Audio>();
    audio.contentRoot = content.path();
    const AudioClip* clip = audio.FindClip("click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "click");
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->samples, (std::vector<float>{0.25f, -1.0f, 32767.0f / 32768.0f, 0.0f}));
    EXPECT_FLOAT_EQ(clip->length(), 4.0f / 22050.0f);
    EXPECT_EQ(audio.FindClip("click"), clip) << "loaded once";
}

TEST(Wav, FloatAndExtensibleFormatsAndOddChunksBeforeTheData) {
    WavLayout f;
    f.tag = 3;
    f.bits = 32;
    f.data = Float32({0.5f, -0.25f, 2.0f, std::numeric_limits<float>::quiet_NaN()});
    const Bytes odd{'a', 'b', 'c'};  // an odd-sized chunk gets a pad byte
    AudioClip clip = DecodeWav(Riff({{"LIST", odd}, {"fmt ", Fmt(f)}, {"data", f.data}}), "f");
    EXPECT_EQ(clip.samples, (std::vector<float>{0.5f, -0.25f, 1.0f, 0.0f}))
        << "out-of-range and NaN samples are made safe";

    WavLayout e;
    e.extensible = true;
    e.rate = 48000;
    e.data = Pcm16({-16384, 8192});
    clip = DecodeWav(Riff({{"fmt ", Fmt(e)}, {"data", e.data}}), "e");
    EXPECT_EQ(clip.sampleRate, 48000);
    EXPECT_EQ(clip.samples, (std::vector<float>{-0.5f, 0.25f}));
}

TEST(Wav, BrokenFilesAreRefusedWithTheReason) {
    WavLayout good;
    good.data = Pcm16({1, 2, 3, 4});
    const Bytes goodFmt = Fmt(good);
    auto with = [&](std::function<void(WavLayout&)> change) {
        WavLayout s = good;
        change(s);
        return Riff({{"fmt ", Fmt(s)}, {"data", s.data}});
    };
    Bytes truncated = Riff({{"fmt ", goodFmt}, {"data", good.data}});
    truncated.resize(truncated.size() - 3);
    Bytes badAlign = Riff({{"fmt ", goodFmt}, {"data", good.data}});
    badAlign[12 + 8 + 12] = 3;  // block align of the fmt chunk

    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "the file is 0 bytes, too short for a WAV header"},
        {"not RIFF", Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         "not a RIFF file (it starts with \"OggS\")"},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
         "a RIFF file, but of type \"AVI \" instead of \"WAVE\""},
        {"no fmt", Riff({{"data", good.data}}), "there is no fmt chunk"},
        {"no data", Riff({{"fmt ", goodFmt}}), "there is no data chunk"},
        {"cut short", truncated,
         "the \"data\" chunk at byte 36 claims 8 bytes but only 5 remain; the file is cut short"},
        {"8-bit", with([](WavLayout& s) { s.bits = 8; }),
         "unsupported sample format (format tag 1, 8 bits per sample); save it as 16-bit PCM or "
         "32-bit float"},
        {"24-bit", with([](WavLayout& s) { s.bits = 24; }),
         "unsupported sample format (format tag 1, 24 bits per sample); save it as 16-bit PCM or "
         "32-bit float"},
        {"no channels", with([](WavLayout& s) { s.channels = 0; }),
         "the fmt chunk gives 0 channels; expected 1 to 16"},
        {"rate", with([](WavLayout& s) { s.rate = 0; }),
         "the sample rate 0 Hz is out of range (1000 to 384000)"},
        {"block align", badAlign, "the block size 3 does not match 1 channels of 16 bits"},
        {"partial frame", with([](WavLayout& s) {
             s.channels = 2;
             s.data = Pcm16({1, 2, 3});
         }),
         "the data chunk at byte 36 holds 6 bytes, not a whole number of 4-byte frames"},
    };
    for (const Case& c : cases) {
        try {
            (void)DecodeWav(c.bytes, "x");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const WavError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
}

TEST(Wav, BrokenFileInContentLogsItsPathOnceAndPlaysNothing) {
    testing::Harness h;
    testing::TempDir content;
    Write(content / "audio" / "horn.wav", Bytes{'R', 'I', 'F', 'F', 0, 0});
    Audio& audio = h.world.Service<Audio>();
    audio.contentRoot = content.path();
    EXPECT_EQ(audio.FindClip("horn"), nullptr);
    EXPECT_EQ(audio.FindClip("horn"), nullptr);
    const std::string path = (content / "audio" / "horn.wav").string();
    EXPECT_EQ(
        h.log.Texts(),
        (std::vector<std::string>{"Audio clip \"horn\" could not be loaded: " + path +
                                  ": the file is 6 bytes, too short for a WAV header. Put a WAV "
                                  "file in content/audio/ or fix the name."}));
}

}  // namespace
}  // namespace siren

/*
 * Builds WAV files byte by byte and checks what the decoder makes of them, good and broken. A
 * WavLayout describes a sound; Fmt turns it into the format chunk's body, and Riff wraps that and
 * the sample bytes into a whole file. Since the layout and the finished bytes can both be altered,
 * a test can spoil one field and leave the rest consistent. Most cases go straight to DecodeWav,
 * while two tests write into a temporary content folder and load by name through Audio, which adds
 * caching and the log line.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

// WAV numbers are little-endian, so the low byte goes first: 0x0102 becomes 02 01. The helpers
// below for wider numbers keep the same order.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so an id must have at least four: "fmt " needs
// its trailing space.
void PutId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}
// The size field holds the body's length without the pad byte. A body of 3 bytes is written with
// size 3 but takes 4, which keeps the next chunk on an even offset.
void PutChunk(Bytes& b, const char* id, const Bytes& body) {
    PutId(b, id);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// The defaults describe mono 16-bit PCM at 22050 Hz, so a case names just what differs. The
// designated initializers used below must follow the order of these fields.
struct WavLayout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    bool extensible = false;
    Bytes data;
};

// Gives 16 bytes, or 40 in the extensible form, where the first field is the marker 0xFFFE and the
// real format tag moves into the sub-format. Both derived fields come from the layout: mono 16-bit
// at 22050 Hz gives 44100 bytes a second and a block align of 2.
Bytes Fmt(const WavLayout& s) {
    Bytes f;
    Put16(f, s.extensible ? 0xFFFE : s.tag);
    Put16(f, s.channels);
    Put32(f, s.rate);
    Put32(f, s.rate * s.channels * (s.bits / 8));
    Put16(f, uint16_t(s.channels * (s.bits / 8)));
    Put16(f, s.bits);
    if (s.extensible) {
        // The number of bytes that follow in the extension: 2 + 4 + 2 + 14 = 22.
        Put16(f, 22);
        Put16(f, s.bits);
        Put32(f, 0);
        // The sub-format GUID: the format tag, then the fixed tail of the
        // standard audio sub-formats.
        Put16(f, s.tag);
        const Bytes tail{0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        f.insert(f.end(), tail.begin(), tail.end());
    }
    return f;
}

// Chunks are written in the order given, so a test can leave one out or put another before the
// format. The outer size counts "WAVE" and the chunks but not the 8 bytes of "RIFF" and the size
// itself.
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

Bytes Pcm32(std::initializer_list<int32_t> samples) {
    Bytes b;
    for (int32_t s : samples) Put32(b, uint32_t(s));
    return b;
}

Bytes Float32(std::initializer_list<float> samples) {
    Bytes b;
    for (float s : samples) {
        uint32_t raw;
        // Copies the float's bit pattern, where a cast would convert its value.
        std::memcpy(&raw, &s, 4);
        Put32(b, raw);
    }
    return b;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the caller loads them. Binary mode keeps 0x0A bytes from being translated.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(Wav, GeneratedStereoPcmFileLoadsByNameMixedToMono) {
    testing::Harness h;
    testing::TempDir content;
    WavLayout s;
    s.channels = 2;
    // Four stereo frames, each averaged to one sample: (16384 + 0) / 2 / 32768 = 0.25, then -1,
    // then 32767/32768, then 0. The length is counted in frames too, 4 and not 8.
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

// Writes the low three bytes of each value: -0x200000 is 0xFFE00000 in 32 bits and becomes 00 00
// E0.
Bytes Pcm24(std::initializer_list<int32_t> samples) {
    Bytes b;
    for (int32_t s : samples)
        for (int i = 0; i < 3; ++i) b.push_back(uint8_t(uint32_t(s) >> (8 * i)));
    return b;
}

TEST(Wav, EverySampleFormatDecodesToTheSameScale) {
    struct Case {
        const char* what;
        WavLayout layout;
        std::vector<float> samples;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each format is scaled by its own full range. 8-bit samples are unsigned around 128, so 192
    // gives (192 - 128) / 128 = 0.5, and 24-bit 0x400000 is half of 0x800000. Floats are clamped
    // to 1 and NaN becomes 0. The three channels form one frame whose average is 16384 / 3 before
    // scaling.
    const std::vector<Case> cases = {
        {"8-bit", {.bits = 8, .data = {192, 64, 128, 0}}, {0.5f, -0.5f, 0.0f, -1.0f}},
        {"16-bit", {.data = Pcm16({16384, -32768})}, {0.5f, -1.0f}},
        {"24-bit", {.bits = 24, .data = Pcm24({0x400000, -0x200000})}, {0.5f, -0.25f}},
        {"32-bit", {.bits = 32, .data = Pcm32({1 << 30, -(1 << 29)})}, {0.5f, -0.25f}},
        {"float, out of range and NaN made safe",
         {.tag = 3, .bits = 32, .data = Float32({0.5f, -0.25f, 2.0f, nan})},
         {0.5f, -0.25f, 1.0f, 0.0f}},
        {"extensible 16-bit",
         {.rate = 48000, .extensible = true, .data = Pcm16({-16384, 8192})},
         {-0.5f, 0.25f}},
        {"three channels",
         {.channels = 3, .data = Pcm16({16384, 16384, -16384})},
         {16384.0f / 3 / 32768.0f}},
    };
    const Bytes odd{'a', 'b', 'c'};  // an odd-sized chunk before the format gets a pad byte
    for (const Case& c : cases) {
        const AudioClip clip =
            DecodeWav(Riff({{"LIST", odd}, {"fmt ", Fmt(c.layout)}, {"data", c.layout.data}}), "x");
        EXPECT_EQ(clip.sampleRate, int(c.layout.rate)) << c.what;
        ASSERT_EQ(clip.samples.size(), c.samples.size()) << c.what;
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_FLOAT_EQ(clip.samples[i], c.samples[i]) << c.what << ", sample " << i;
    }
}

TEST(Wav, BrokenFilesAreRefusedWithTheReason) {
    WavLayout good;
    good.data = Pcm16({1, 2, 3, 4});
    const Bytes goodFmt = Fmt(good);
    // Works on a copy of the good layout, so a change cannot leak into the next case. Format and
    // data are both built after the change and agree with each other except in what the case
    // spoils.
    auto with = [&](std::function<void(WavLayout&)> change) {
        WavLayout s = good;
        change(s);
        return Riff({{"fmt ", Fmt(s)}, {"data", s.data}});
    };
    Bytes truncated = Riff({{"fmt ", goodFmt}, {"data", good.data}});
    // The data chunk ends the file with 8 bytes, so 5 remain while its header still claims 8.
    truncated.resize(truncated.size() - 3);
    Bytes huge = Riff({{"fmt ", goodFmt}, {"data", good.data}});
    // The RIFF header takes 12 bytes and the format chunk 8 + 16, so the data chunk starts at 36
    // and its size at 40. Four bytes of 0xFF read as 4294967295.
    std::fill_n(huge.begin() + 40, 4, 0xFF);  // the data chunk's size
    // SDL reads a file without its RIFF header too, from "WAVE".
    Bytes headless(huge.begin() + 8, huge.end());
    Bytes badAlign = Riff({{"fmt ", goodFmt}, {"data", good.data}});
    // The field follows 12 bytes of tag, channels, rate and byte rate. The value 3 contradicts the
    // 2 bytes of a mono 16-bit frame.
    badAlign[12 + 8 + 12] = 3;  // block align of the fmt chunk

    // What SDL's loader finds is quoted after our prefix; its wording is SDL's,
    // so only the word that names the fault is held here.
    const std::string unreadable = "not a WAV file that can be read (";
    // An empty `mentions` means `start` is the whole message. Otherwise the message begins with
    // `start`, and the word must come after it, so our own prefix cannot satisfy the search.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string start;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "the file is empty (0 bytes)", ""},
        {"not RIFF", Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, unreadable, "RIFF"},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, unreadable, "WAVE"},
        {"no fmt", Riff({{"data", good.data}}), unreadable, "fmt"},
        {"no data", Riff({{"fmt ", goodFmt}}), unreadable, "data"},
        {"cut short", truncated,
         "the \"data\" chunk at byte 36 claims 8 bytes but only 5 remain; the file is cut short",
         ""},
        // Refused before SDL would allocate what the chunk claims.
        {"claims 4 GB", huge,
         "the \"data\" chunk at byte 36 claims 4294967295 bytes but only 8 remain; the file is "
         "cut short",
         ""},
        {"claims 4 GB, no RIFF header", headless,
         "the \"data\" chunk at byte 28 claims 4294967295 bytes but only 8 remain; the file is "
         "cut short",
         ""},
        {"partial frame", with([](WavLayout& s) {
             // Three 16-bit samples are 6 bytes, one and a half stereo frames of 4. The word
             // looked for lacks its first letter and so matches with a capital or without.
             s.channels = 2;
             s.data = Pcm16({1, 2, 3});
         }),
         unreadable, "runcated"},
        {"block align", badAlign, unreadable, "alignment"},
        // SDL would size the samples from the header: gigabytes for a few bytes.
        {"compressed", with([](WavLayout& s) { s.tag = 2; }),
         "the sound is stored in encoding 2 (compressed); the game reads PCM, float, A-law and "
         "mu-law WAV files: export it as 16-bit PCM",
         ""},
        {"compressed, extensible", with([](WavLayout& s) {
             // In the extensible form the first field holds the marker, so the 17 in the message
             // must come from the sub-format.
             s.tag = 0x11;
             s.extensible = true;
         }),
         "the sound is stored in encoding 17 (compressed)", "export it"},
        {"no channels", with([](WavLayout& s) { s.channels = 0; }), unreadable, "channels"},
        {"too many channels", with([](WavLayout& s) {
             // 34 bytes are one whole frame of 17 16-bit samples, which leaves the channel count
             // as the one thing to refuse.
             s.channels = 17;
             s.data = Bytes(17 * 2, 0);
         }),
         "the file has 17 channels; expected 1 to 16", ""},
        {"rate", with([](WavLayout& s) { s.rate = 500; }),
         "the sample rate 500 Hz is out of range (1000 to 384000)", ""},
    };
    for (const Case& c : cases) {
        try {
            (void)DecodeWav(c.bytes, "x");
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const WavError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with(c.start)) << c.what << ": " << message;
            if (c.mentions.empty())
                EXPECT_EQ(message, c.start) << c.what;
            else
                EXPECT_NE(message.find(c.mentions, c.start.size()), std::string::npos)
                    << c.what << ": " << message;
        }
    }
}

TEST(Wav, BrokenFileInContentLogsItsPathOnceAndPlaysNothing) {
    testing::Harness h;
    testing::TempDir content;
    // The file breaks off inside the RIFF size field. The second lookup below must again give
    // nothing, but without a second log line.
    Write(content / "audio" / "horn.wav", Bytes{'R', 'I', 'F', 'F', 0, 0});
    Audio& audio = h.world.Service<Audio>();
    audio.contentRoot = content.path();
    EXPECT_EQ(audio.FindClip("horn"), nullptr);
    EXPECT_EQ(audio.FindClip("horn"), nullptr);
    const std::string path = (content / "audio" / "horn.wav").string();
    const std::vector<std::string> lines = h.log.Texts();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_TRUE(line.starts_with("Audio clip \"horn\" could not be loaded: " + path +
                                 ": not a WAV file that can be read ("))
        << line;
    EXPECT_TRUE(line.ends_with("). Put a WAV file in content/audio/ or fix the name.")) << line;
}

}  // namespace
}  // namespace siren

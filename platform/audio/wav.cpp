#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <optional>

namespace siren {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::string FourCc(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char ch = char(p[i]);
        s += (ch >= 0x20 && ch < 0x7f) ? ch : '?';
    }
    return s;
}

struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

Format ReadFormat(std::span<const uint8_t> chunk, size_t offset) {
    if (chunk.size() < 16)
        throw WavError("the fmt chunk at byte " + std::to_string(offset) + " is " +
                       std::to_string(chunk.size()) + " bytes; it needs at least 16");
    Format f;
    f.tag = U16(&chunk[0]);
    f.channels = U16(&chunk[2]);
    f.sampleRate = U32(&chunk[4]);
    f.blockAlign = U16(&chunk[12]);
    f.bits = U16(&chunk[14]);
    if (f.tag == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (chunk.size() < 40)
            throw WavError("the extensible fmt chunk is " + std::to_string(chunk.size()) +
                           " bytes; it needs 40");
        f.tag = U16(&chunk[24]);
    }
    const bool supported =
        (f.tag == kFormatPcm && f.bits == 16) || (f.tag == kFormatFloat && f.bits == 32);
    if (!supported)
        throw WavError("unsupported sample format (format tag " + std::to_string(f.tag) + ", " +
                       std::to_string(f.bits) +
                       " bits per sample); save it as 16-bit PCM or 32-bit float");
    if (f.channels == 0 || f.channels > 16)
        throw WavError("the fmt chunk gives " + std::to_string(f.channels) +
                       " channels; expected 1 to 16");
    if (f.sampleRate < 1000 || f.sampleRate > 384000)
        throw WavError("the sample rate " + std::to_string(f.sampleRate) +
                       " Hz is out of range (1000 to 384000)");
    if (f.blockAlign != f.channels * (f.bits / 8))
        throw WavError("the block size " + std::to_string(f.blockAlign) + " does not match " +
                       std::to_string(f.channels) + " channels of " + std::to_string(f.bits) +
                       " bits");
    return f;
}

float SampleAt(const uint8_t* p, const Format& f) {
    if (f.tag == kFormatPcm) return float(int16_t(U16(p))) / 32768.0f;
    const uint32_t raw = U32(p);
    float v;
    std::memcpy(&v, &raw, sizeof v);
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

}  // namespace

AudioClip DecodeWav(std::span<const uint8_t> bytes, std::string name) {
    if (bytes.size() < 12)
        throw WavError("the file is " + std::to_string(bytes.size()) +
                       " bytes, too short for a WAV header");
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0)
        throw WavError("not a RIFF file (it starts with \"" + FourCc(bytes.data()) + "\")");
    if (std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw WavError("a RIFF file, but of type \"" + FourCc(bytes.data() + 8) +
                       "\" instead of \"WAVE\"");

    std::optional<Format> format;
    std::span<const uint8_t> data;
    size_t dataOffset = 0;
    bool haveData = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::string id = FourCc(&bytes[pos]);
        const uint32_t size = U32(&bytes[pos + 4]);
        const size_t body = pos + 8;
        if (size > bytes.size() - body)
            throw WavError("the \"" + id + "\" chunk at byte " + std::to_string(pos) + " claims " +
                           std::to_string(size) + " bytes but only " +
                           std::to_string(bytes.size() - body) + " remain; the file is cut short");
        const std::span<const uint8_t> chunk = bytes.subspan(body, size);
        if (id == "fmt ") {
            if (format) throw WavError("a second fmt chunk at byte " + std::to_string(pos));
            format = ReadFormat(chunk, pos);
        } else if (id == "data") {
            if (haveData) throw WavError("a second data chunk at byte " + std::to_string(pos));
            data = chunk;
            dataOffset = pos;
            haveData = true;
        }
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!format) throw WavError("there is no fmt chunk");
    if (!haveData) throw WavError("there is no data chunk");
    if (data.size() % format->blockAlign != 0)
        throw WavError("the data chunk at byte " + std::to_string(dataOffset) + " holds " +
                       std::to_string(data.size()) + " bytes, not a whole number of " +
                       std::to_string(format->blockAlign) + "-byte frames");

    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = int(format->sampleRate);
    const size_t frames = data.size() / format->blockAlign;
    const size_t sampleBytes = format->bits / 8;
    clip.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = data.data() + i * format->blockAlign;
        float sum = 0;
        for (size_t ch = 0; ch < format->channels; ++ch)
            sum += SampleAt(frame + ch * sampleBytes, *format);
        clip.samples[i] = sum / float(format->channels);
    }
    return clip;
}

AudioClip LoadWav(const std::filesystem::path& path, std::string name) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw WavError(path.string() + ": cannot read the file (" + ec.message() + ")");
    if (size > kMaxWavBytes)
        throw WavError(path.string() + ": the file is " + std::to_string(size) +
                       " bytes, more than the limit of " + std::to_string(kMaxWavBytes));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        throw WavError(path.string() + ": cannot read the file");
    try {
        return DecodeWav(bytes, std::move(name));
    } catch (const WavError& e) {
        throw WavError(path.string() + ": " + e.what());
    }
}

AudioClip GenerateTone(std::string name, float frequency, float seconds, float amplitude,
                       int sampleRate) {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = std::max(sampleRate, 1);
    const size_t count = size_t(std::max(0.0f, seconds) * float(clip.sampleRate));
    const size_t fade = std::min(count / 2, size_t(clip.sampleRate / 200));  // 5 ms, no clicks
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const float t = float(i) / float(clip.sampleRate);
        float gain = amplitude;
        if (fade > 0)
            gain *= std::min({1.0f, float(i) / float(fade), float(count - 1 - i) / float(fade)});
        clip.samples[i] = gain * std::sin(2.0f * std::numbers::pi_v<float> * frequency * t);
    }
    return clip;
}

}  // namespace siren

/*
 * Turns WAV and Ogg Vorbis bytes into clips of interleaved 16-bit samples, mono or stereo, and
 * answers a Problem for input it refuses. Loading and checking share one step that resolves the
 * path, picks the format from the file's ending and reads the bytes. Loading then decodes
 * everything into a shared, read-only clip, while checking keeps no samples and for Ogg only opens
 * the stream. No state is kept between calls, so each load reads and decodes the file again.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"

// stb_vorbis is compiled in StbVorbis.cpp; this is its declaration part.
#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>

namespace lootline {

namespace {

// Reads little-endian whatever the host's byte order; the caller must ensure that four bytes exist
// at `at`. The uint8_t casts stop bytes above 127 from sign-extending. Bytes 44 AC 00 00 (hex)
// give 44100.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Only `s` is lowercased, so `tail` must be passed in lower case: "A.WAV" matches ".wav".
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

}  // namespace

Result<AudioClip> DecodeWav(const std::string& b, const std::string& name) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return Problem{name, "", "a WAV file (RIFF ... WAVE)"};
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t dataAt = 0, dataSize = 0;
    // Each chunk has an 8-byte header, a four-letter tag and a size. The loop condition keeps that
    // header inside the file, so `b.size() - body` below cannot wrap around.
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = U32(b, at + 4);
        const size_t body = at + 8;
        // A writer that stopped before filling in its sizes leaves 0 (or too much): the rest of
        // the file is the data then.
        const size_t avail = std::min<size_t>(size, b.size() - body);
        // The 16 bytes cover the last field read, `bits` at offsets 14 and 15; the sub-format at
        // 24 and 25 needs 26.
        if (b.compare(at, 4, "fmt ") == 0 && avail >= 16) {
            format = U16(b, body);
            channels = U16(b, body + 2);
            rate = U32(b, body + 4);
            bits = U16(b, body + 14);
            if (format == 0xFFFE && avail >= 26) format = U16(b, body + 24);  // the extensible form's sub-format
        } else if (b.compare(at, 4, "data") == 0) {
            dataAt = body;
            dataSize = size == 0 || size > b.size() - body ? b.size() - body : size;
            // The scan ends here, so a format chunk placed after the data is not seen and the file
            // is refused.
            break;
        }
        // Chunks are padded to an even length: a 5-byte body at 20 puts the next header at 26.
        at = body + avail + (avail & 1);
    }
    // Zero can mean "not found" because a chunk body starts at offset 20 or later.
    if (!dataAt || !format) return Problem{name, "", "a WAV file with a format and a data chunk"};
    if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000)
        return Problem{name, "", "one or two channels at 8000 to 192000 frames per second"};
    const bool pcm = format == 1 && (bits == 8 || bits == 16);
    const bool real = format == 3 && bits == 32;
    if (!pcm && !real) return Problem{name, "", "8- or 16-bit PCM or 32-bit float samples"};
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = static_cast<int>(rate);
    clip.channels = channels;
    const size_t width = static_cast<size_t>(bits / 8);
    // The format check above rules out a zero width. Division drops a partial last sample, and an
    // empty data chunk gives a clip without samples.
    const size_t count = dataSize / width;
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = dataAt + i * width;
        if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            clip.samples[i] = static_cast<int16_t>((static_cast<int>(static_cast<uint8_t>(b[at])) - 128) * 256);
        } else if (bits == 16) {
            clip.samples[i] = static_cast<int16_t>(U16(b, at));
        } else {
            const uint32_t raw = U32(b, at);
            float f;
            std::memcpy(&f, &raw, sizeof f);
            // The clamp would let NaN through to lround, whose result is then unspecified.
            if (!std::isfinite(f)) f = 0;
            clip.samples[i] = static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        }
    }
    // Keeps whole frames only: 7 stereo samples become 6.
    clip.samples.resize(count - count % static_cast<size_t>(channels));
    return clip;
}

Result<AudioClip> DecodeOggVorbis(const std::string& b, const std::string& name) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(b.data()), static_cast<int>(b.size()),
                                                &channels, &rate, &out);
    if (frames < 0 || !out) return Problem{name, "", "an Ogg Vorbis file"};
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = rate;
    clip.channels = channels;
    if (channels >= 1 && channels <= 2)
        clip.samples.assign(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    // The decoder allocated `out` with malloc. Freeing it before the channel check releases it on
    // the refusal path too.
    std::free(out);
    if (channels < 1 || channels > 2) return Problem{name, "", "an Ogg Vorbis file of one or two channels"};
    return clip;
}

namespace {

// The file's bytes, and whether it is Ogg Vorbis (else WAV), or why it cannot be had.
Result<void> ReadClipFile(const std::string& root, const std::string& path, std::string& bytes, bool& ogg) {
    Result<std::string> file = AssetFile(root, path);
    // Keeps only the expectation, so that the Problem names the path the caller gave.
    if (!file) return Problem{path, "", file.Error().expected};
    ogg = EndsWith(path, ".ogg");
    if (!ogg && !EndsWith(path, ".wav")) return Problem{path, "", "a sound file ending in .wav or .ogg"};
    if (!ReadFileBytes(*file, bytes)) return Problem{path, "", "a readable file (it is missing or unreadable)"};
    return {};
}

}  // namespace

Result<std::shared_ptr<const AudioClip>> LoadAudioClip(const std::string& root, const std::string& path) {
    std::string bytes;
    bool ogg = false;
    if (Result<void> read = ReadClipFile(root, path, bytes, ogg); !read) return read.Error();
    Result<AudioClip> clip = ogg ? DecodeOggVorbis(bytes, path) : DecodeWav(bytes, path);
    if (!clip) return clip.Error();
    return std::shared_ptr<const AudioClip>(std::make_shared<AudioClip>(std::move(*clip)));
}

Result<void> CheckAudioClip(const std::string& root, const std::string& path) {
    std::string bytes;
    bool ogg = false;
    if (Result<void> read = ReadClipFile(root, path, bytes, ogg); !read) return read;
    if (!ogg) {
        // Reading a WAV file's samples is a copy: the decoder itself is the check.
        if (Result<AudioClip> clip = DecodeWav(bytes, path); !clip) return clip.Error();
        return {};
    }
    // stb_vorbis_decode_memory fails exactly when the stream does not open (its headers and
    // codebooks); the rest of the stream is decoded as far as it goes.
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size()), &error, nullptr);
    if (!v) return Problem{path, "", "an Ogg Vorbis file"};
    // The channel count is taken before closing, which frees `v`.
    const int channels = stb_vorbis_get_info(v).channels;
    stb_vorbis_close(v);
    if (channels < 1 || channels > 2) return Problem{path, "", "an Ogg Vorbis file of one or two channels"};
    return {};
}

}  // namespace lootline

// Clips from WAV and Ogg Vorbis files: the forms the decoders read, the ones they refuse, and the
// asset path rule on the way in. Every shipped sound loads and stays small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

using namespace lootline;

namespace {

const std::string kAssets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";

// The low byte goes first, as RIFF files store numbers: 0x1234 becomes the bytes 34 12.
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
// Four bytes, lowest first; the 22050 written for the sample rate (0x5622) comes out as 22 56 00
// 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A WAV file: `format` 1 (PCM) or 3 (float), or 0xFFFE with that sub-format; `dataSize` as
// written in the header (a writer that never finished leaves 0).
std::string Wav(int format, int channels, int bits, const std::string& data, int64_t dataSize = -1) {
    const bool extensible = format == 0xFFFE;
    std::string fmt;
    Put16(fmt, static_cast<uint16_t>(format));
    Put16(fmt, static_cast<uint16_t>(channels));
    Put32(fmt, 22050);
    // Bytes per second, then bytes per frame: 16-bit stereo gives 22050 * 2 * 16 / 8 = 88200 and 2
    // * 16 / 8 = 4.
    Put32(fmt, static_cast<uint32_t>(22050 * channels * bits / 8));
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, static_cast<uint16_t>(bits));
    if (extensible) {
        // The 22 counts the extension bytes that follow it: 2 for the valid bits, 4 for the
        // channel mask and 16 for the sub-format. Only the first two bytes of the sub-format carry
        // the real format number, the other 14 are zeros here.
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint16_t>(bits));
        Put32(fmt, 0);
        Put16(fmt, bits == 32 ? 3 : 1);
        fmt += std::string(14, '\0');
    }
    std::string b = "RIFF";
    // The overall size stays 0 in each file built here, so a reader that trusted this field would
    // find no chunks and fail the good cases.
    Put32(b, 0);
    b += "WAVE";
    b += "LIST";  // a chunk the reader must step over
    Put32(b, 3);
    // Chunks start at even offsets, and the pad byte is not part of the declared size of 3. A
    // reader that skips exactly 3 bytes would look for the next chunk name one byte early and miss
    // "fmt ".
    b += std::string("abc") + '\0';  // odd size: padded
    b += "fmt ";
    Put32(b, static_cast<uint32_t>(fmt.size()));
    b += fmt;
    b += "data";
    // The default of -1 means the true size; 0 or more is written as given, even when it
    // contradicts the data that follows.
    Put32(b, static_cast<uint32_t>(dataSize < 0 ? static_cast<int64_t>(data.size()) : dataSize));
    return b + data;
}

std::string Samples16(const std::vector<int16_t>& v) {
    std::string s;
    for (int16_t x : v) Put16(s, static_cast<uint16_t>(x));
    return s;
}

TEST(WavFiles, ReadTheirSamplesInEveryFormWeWrite) {
    // Six samples make six mono frames or three stereo ones, so the same data serves both cases.
    // Both ends of the 16-bit range are in it to show a wrong sign or a wrapped value.
    const std::vector<int16_t> want{0, 1000, -1000, 32767, -32768, 12};
    struct Case {
        const char* what;
        std::string bytes;
        int channels;
        std::vector<int16_t> samples;
    };
    // The float samples are written as their raw bits, low byte first. The 2.0 lies outside the
    // range of -1 to 1 and has to end at 32767 instead of wrapping.
    std::string floats;
    for (float f : {0.0f, 0.5f, -0.5f, 2.0f}) {
        uint32_t raw;
        std::memcpy(&raw, &f, 4);
        Put32(floats, raw);
    }
    // 8-bit WAV samples are unsigned around 128, so 0x80 is silence, 0xff is (255 - 128) * 256 =
    // 32512 and 0x00 is -32768. That string needs its explicit length of 3, or it would end before
    // the zero byte. In the last case three samples are 6 bytes and a stereo frame takes 4, which
    // leaves one whole frame.
    const Case cases[] = {
        {"16-bit mono", Wav(1, 1, 16, Samples16(want)), 1, want},
        {"16-bit stereo", Wav(1, 2, 16, Samples16(want)), 2, want},
        {"8-bit", Wav(1, 1, 8, std::string("\x80\xff\x00", 3)), 1, {0, 127 * 256, -128 * 256}},
        {"float, extensible, clamped", Wav(0xFFFE, 1, 32, floats), 1, {0, 16384, -16384, 32767}},
        {"size never written: the rest of the file", Wav(1, 1, 16, Samples16(want), 0), 1, want},
        {"size past the end: the rest of the file", Wav(1, 1, 16, Samples16(want), 1000), 1, want},
        {"stereo with half a frame: the half is dropped", Wav(1, 2, 16, Samples16({1, 2, 3})), 2, {1, 2}},
    };
    for (const Case& c : cases) {
        Result<AudioClip> clip = DecodeWav(c.bytes, "t.wav");
        ASSERT_TRUE(clip) << c.what << ": " << clip.Error().Message();
        EXPECT_EQ(clip->sampleRate, 22050) << c.what;
        EXPECT_EQ(clip->channels, c.channels) << c.what;
        EXPECT_EQ(clip->samples, c.samples) << c.what;
    }
}

TEST(WavFiles, ThatAreNotOursToReadAreRefusedWithTheReason) {
    // The cut at 30 bytes falls inside the size field of the format chunk: 12 bytes of RIFF
    // header, 12 of the LIST chunk with its padding and 4 for the name "fmt " come before it. The
    // last two rows fail for different reasons, one for 24 bits and one for format 2.
    const struct {
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"", "a WAV file (RIFF ... WAVE)"},
        {"RIFF\0\0\0\0AVI LIST", "a WAV file (RIFF ... WAVE)"},
        {Wav(1, 1, 16, "").substr(0, 30), "a WAV file with a format and a data chunk"},
        {Wav(1, 3, 16, Samples16({1, 2, 3})), "one or two channels at 8000 to 192000 frames per second"},
        {Wav(1, 1, 24, "abcdef"), "8- or 16-bit PCM or 32-bit float samples"},
        {Wav(2, 1, 16, "abcd"), "8- or 16-bit PCM or 32-bit float samples"},
    };
    for (const auto& c : cases) {
        Result<AudioClip> clip = DecodeWav(c.bytes, "bad.wav");
        ASSERT_FALSE(clip) << c.expected;
        EXPECT_EQ(clip.Error().Message(), std::string("bad.wav: expected ") + c.expected);
    }
}

TEST(OggFiles, DecodeAndGarbageIsRefused) {
    Result<std::shared_ptr<const AudioClip>> tick = LoadAudioClip(kAssets, "audio/tick.ogg");
    ASSERT_TRUE(tick) << tick.Error().Message();
    EXPECT_EQ((*tick)->channels, 1);
    EXPECT_EQ((*tick)->sampleRate, 22050);
    // The tolerance accepts 0.02 to 0.04 seconds, since the exact length is not the point.
    EXPECT_NEAR((*tick)->Seconds(), 0.03, 0.01);
    int16_t loudest = 0;
    for (int16_t s : (*tick)->samples) loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(s)));
    // A peak of -1 dBFS is about 29200 of 32767. The much lower bound leaves room for what lossy
    // coding changes, yet still catches a clip that decodes to near silence.
    EXPECT_GT(loudest, 10000);  // made at -1 dBFS

    // The text begins with the real Ogg page mark, so a decoder that looked only at the first four
    // bytes would accept it.
    Result<AudioClip> garbage = DecodeOggVorbis("OggS and then nothing", "x.ogg");
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.Error().Message(), "x.ogg: expected an Ogg Vorbis file");
}

TEST(ClipFiles, FollowTheAssetPathRule) {
    const struct {
        const char* path;
        const char* expected;  // a part of the message
    } cases[] = {
        {"../assets/audio/tick.ogg", "stays inside the assets folder"},
        {"/etc/passwd", "a relative path"},
        {"audio/cues.json", "a sound file ending in .wav or .ogg"},
        {"audio/none.ogg", "a readable file"},
    };
    for (const auto& c : cases) {
        Result<std::shared_ptr<const AudioClip>> clip = LoadAudioClip(kAssets, c.path);
        ASSERT_FALSE(clip) << c.path;
        // The problem names the path as it was asked for, without the assets folder in front.
        EXPECT_EQ(clip.Error().file, c.path);
        EXPECT_NE(clip.Error().Message().find(c.expected), std::string::npos) << clip.Error().Message();
    }
}

// A run without an output device only checks the clips it starts: the check must refuse exactly
// what the load refuses, with the same message, and pass what it loads.
TEST(ClipFiles, CheckingAClipAgreesWithLoadingIt) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "lootline-clip-check";
    // An assertion that fails below returns before the cleanup at the end, so files from an
    // earlier run may still be here.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "audio");
    std::string tick;
    {
        std::FILE* f = std::fopen((kAssets + "/audio/tick.ogg").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) tick.append(buffer, n);
        std::fclose(f);
    }
    // The table does not say which files should load. The load itself is the yardstick, and the
    // two cut files probe damage at different depths of the stream.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"whole.ogg", tick},
        {"cut-in-the-headers.ogg", tick.substr(0, 120)},
        {"cut-after-the-headers.ogg", tick.substr(0, tick.size() * 3 / 4)},
        {"garbage.ogg", "OggS and then nothing"},
        {"empty.ogg", ""},
        {"sound.wav", Wav(1, 1, 16, Samples16({1, 2, 3}))},
        {"three-channels.wav", Wav(1, 3, 16, Samples16({1, 2, 3}))},
    };
    for (const auto& f : files) {
        std::FILE* out = std::fopen((root / "audio" / f.name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
    }
    // These three have no file behind them: one leaves the folder, one is missing and one has the
    // wrong ending.
    std::vector<std::string> paths = {"../x.ogg", "audio/missing.ogg", "audio/notes.txt"};
    for (const auto& f : files) paths.push_back(std::string("audio/") + f.name);
    int refused = 0;
    for (const std::string& path : paths) {
        Result<std::shared_ptr<const AudioClip>> loaded = LoadAudioClip(root.string(), path);
        Result<void> checked = CheckAudioClip(root.string(), path);
        EXPECT_EQ(static_cast<bool>(checked), static_cast<bool>(loaded)) << path;
        if (!loaded) {
            ++refused;
            EXPECT_EQ(checked.Error().Message(), loaded.Error().Message()) << path;
        }
    }
    // Without this count the test could pass with every file loading and no message ever compared.
    EXPECT_GE(refused, 6);  // the table holds both kinds
    std::filesystem::remove_all(root);
}

TEST(ShippedSounds, LoadAreMonoAndShort) {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(kAssets + "/audio")) {
        if (e.path().extension() != ".ogg") continue;
        ++count;
        // The loader takes paths relative to the assets folder, so the full path from the
        // directory walk is rebuilt.
        const std::string path = "audio/" + e.path().filename().string();
        Result<std::shared_ptr<const AudioClip>> clip = LoadAudioClip(kAssets, path);
        ASSERT_TRUE(clip) << clip.Error().Message();
        EXPECT_EQ((*clip)->channels, 1) << path;
        // Only the music may run to 12 seconds; any other sound has to end within 2.
        EXPECT_LE((*clip)->Seconds(), path == "audio/music.ogg" ? 12.0 : 2.0) << path;
        EXPECT_LE(e.file_size(), 32u * 1024u) << path;
    }
    // An empty folder would otherwise pass, because the loop would check nothing.
    EXPECT_GE(count, 12);
}

}  // namespace

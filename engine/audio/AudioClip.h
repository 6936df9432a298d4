// Sound clips: 16-bit samples decoded from a WAV file (PCM 8 or 16 bit, or float; mono or stereo)
// or an Ogg Vorbis file, named by an asset path (the path rule of engine/assets/AssetRoot.h).
// A clip is decoded once, whole, into memory: the game's sounds are short and the music loop is
// small, so streaming would buy nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Problem.h"

namespace lootline {

struct AudioClip {
    std::string name;             // the asset path it came from
    int sampleRate = 0;           // frames per second, usually 44100 or 22050
    int channels = 1;             // 1 or 2; samples are interleaved
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0; }
};

// Decoders of whole files in memory; `name` stands for the file in the Problem.
Result<AudioClip> DecodeWav(const std::string& bytes, const std::string& name);
Result<AudioClip> DecodeOggVorbis(const std::string& bytes, const std::string& name);

// The clip at an asset path inside `root` (".wav" or ".ogg"), or why it cannot be had: a path
// outside the folder, a missing file, a format we do not read.
Result<std::shared_ptr<const AudioClip>> LoadAudioClip(const std::string& root, const std::string& path);
// Whether LoadAudioClip would load the clip, with the same Problem when not, without decoding its
// samples: what a run without an output device needs to know of a clip it starts.
Result<void> CheckAudioClip(const std::string& root, const std::string& path);

}  // namespace lootline

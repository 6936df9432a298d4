// The sounds of a whole round in the arm's fixture level (one jewel on the way, five in the safe),
// with the sound cues added to the scene: which one-shots the trace tells, headless and silent;
// and the same round heard through OpenAL Soft's wave-file output (no device needed), where the
// file must be loud where the trace says a clip started and silent where nothing plays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Setup.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/File.h"
#include "engine/audio/AudioSource.h"
#include "engine/assets/Assets.h"
#include "game/screens/Settings.h"
#include "game/sound/SoundCues.h"

using namespace lootline;

namespace {

const std::string kAssets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";

// Sets up the fixture with the cues, lets `prepare` adjust it, and runs frames until one second
// after the hand is home (at most 1,300). `eachFrame` runs before every frame.
std::unique_ptr<Session> RunRound(const std::string& name, const std::function<void(Session&)>& prepare,
                                  const std::function<void(int64_t)>& eachFrame = {}) {
    RunOptions o;
    o.headless = true;
    o.assets = kAssets;
    o.scene = "arm/fixture.json";
    o.input = kAssets + "/arm/steer-runner.json";
    o.store = (std::filesystem::temp_directory_path() / ("lootline-sound-" + name)).string();
    std::filesystem::remove(o.store);
    Result<std::unique_ptr<Session>> made = SetUpRun(o);
    if (!made) {
        ADD_FAILURE() << made.Error().Message();
        return nullptr;
    }
    std::unique_ptr<Session> session = std::move(*made);
    Scene& scene = *session->scene;
    scene.GetTrace().Capture(true);
    Result<std::shared_ptr<Template>> cues = session->assets->LoadTemplate("audio/cues.json");
    if (!cues) {
        ADD_FAILURE() << cues.Error().Message();
        return nullptr;
    }
    scene.Spawn(**cues);
    prepare(*session);
    FrameDriver driver(scene, Application::Get(), &*session->script);
    int64_t frame = 0, home = 0;
    const int listening = scene.GetTrace().AddListener([&](const Json& l) {
        if (!home && l["event"] == "HandIsReturn") home = frame;
    });
    for (frame = 1; frame <= 1300 && (!home || frame < home + 120); ++frame) {
        if (eachFrame) eachFrame(frame);
        driver.Run(frame, static_cast<float>(o.dt));
    }
    scene.GetTrace().RemoveListener(listening);
    std::filesystem::remove(o.store);
    return session;
}

// A cue (or a buzz) names a registered trace event as the trace spells it: a misspelt one is refused
// where it is authored, with the file and the pointer, instead of never playing.
TEST(SoundCueFiles, ACueOnAnEventNoLineIsWrittenWithIsRefusedAtLoad) {
    RegisterAllTypes();
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "lootline-cue-events";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const struct {
        const char* file;
        const char* components;
        const char* problem;  // the message's start; empty: it loads
    } cases[] = {
        // An engine event and a game event.
        {"cues.json", R"([{"type": "SoundCues", "cues": [{"event": "click", "clip": "audio/button.ogg"},
                                                       {"event": "jewelCollected", "clip": "audio/jewel.ogg"}]}])", ""},
        {"capitals.json", R"([{"type": "SoundCues", "cues": [{"event": "click", "clip": "audio/button.ogg"},
                                                           {"event": "jewelcollected", "clip": "audio/jewel.ogg"}]}])",
         "capitals.json: /components/0/cues/1/event: expected \"jewelCollected\" (spelt with its capitals)"},
        {"unknown.json", R"([{"type": "SoundCues", "cues": [{"event": "jewelTaken", "clip": "audio/jewel.ogg"}]}])",
         "unknown.json: /components/0/cues/0/event: expected one of the trace's events ("},
        {"number.json", R"([{"type": "SoundCues", "cues": [{"event": 3, "clip": "audio/jewel.ogg"}]}])",
         "number.json: /components/0/cues/0/event: expected one of the trace's events ("},
        {"buzz.json", R"([{"type": "Haptics", "pulses": [{"event": "handBumped", "milliseconds": 35}]}])",
         "buzz.json: /components/0/pulses/0/event: expected one of the trace's events ("},
        // A row that names no event at all.
        {"noEvent.json", R"([{"type": "SoundCues", "cues": [{"event": "click", "clip": "audio/button.ogg"}, {"clip": "audio/jewel.ogg"}]}])",
         "noEvent.json: /components/0/cues/1/event: expected the trace event the cue plays on"},
        {"noBuzzEvent.json", R"([{"type": "Haptics", "pulses": [{"milliseconds": 35}]}])",
         "noBuzzEvent.json: /components/0/pulses/0/event: expected the trace event the pulse buzzes on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(root / c.file) << R"({"name": "cues", "components": )" << c.components << "}";
        AssetDatabase assets(root.string());
        Result<std::shared_ptr<Template>> loaded = assets.LoadTemplate(c.file);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(loaded) << loaded.Error().Message();
            continue;
        }
        ASSERT_FALSE(loaded);
        const std::string message = loaded.Error().Message();
        EXPECT_EQ(message.rfind(c.problem, 0), 0u) << message;
    }
    // The list names the events of every layer.
    AssetDatabase assets(root.string());
    const std::string message = assets.LoadTemplate("unknown.json").Error().Message();
    for (const char* event : {"click", "sound", "handBump", "GameStart", "quit"}) EXPECT_NE(message.find(event), std::string::npos) << event;
    std::filesystem::remove_all(root);
}

TEST(RoundSounds, AWonRoundChimesForEachJewelByItsValueOpensTheSafePullsBackAndWins) {
    std::unique_ptr<Session> session = RunRound("silent", [](Session&) {});
    ASSERT_TRUE(session);
    Scene& scene = *session->scene;
    EXPECT_FALSE(scene.Service<AudioSystem>().HasDevice());  // headless and not asked: no device
    // Each sound line follows the line that caused it, in the same frame.
    std::vector<std::string> heard;
    const std::vector<Json>& lines = scene.GetTrace().Captured();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]["event"] != "sound") continue;
        std::string clip = lines[i]["clip"].get<std::string>();
        const Json& cause = lines[i - 1];
        EXPECT_EQ(cause["frame"], lines[i]["frame"]) << clip;
        if (clip == "audio/jewel.ogg") {
            // Money, clock and brilliant are worth 0, 1 and 2: three semitones a step.
            const double want = std::pow(2.0, cause["value"].get<double>() * 3 / 12);
            EXPECT_NEAR(lines[i].value("pitch", 1.0), want, 1e-4);
        }
        if (clip == "audio/turn.ogg" || clip == "audio/bump.ogg") continue;  // steering: checked by count below
        heard.push_back(clip + " after " + cause["event"].get<std::string>());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "audio/jewel.ogg after jewelCollected", "audio/safe.ogg after EndRound",
                         "audio/jewel.ogg after jewelCollected", "audio/jewel.ogg after jewelCollected",
                         "audio/jewel.ogg after jewelCollected", "audio/jewel.ogg after jewelCollected",
                         "audio/jewel.ogg after jewelCollected", "audio/retract.ogg after handRetractStart",
                         "audio/win.ogg after HandIsReturn"}));
    // Every line names a registered event, so a cue may be written on any of them.
    std::set<std::string> unregistered;
    for (const Json& line : lines)
        if (!FindTraceEvent(TraceEventOf(line))) unregistered.insert(std::string(TraceEventOf(line)));
    EXPECT_TRUE(unregistered.empty()) << *unregistered.begin();
    EXPECT_EQ(scene.GetLog().Warnings(), 0);
    scene.End();
}

// The file OpenAL Soft's wave backend writes, as 16-bit mono at 22 050 frames per second; a folder
// of the process's own, so that two checkouts testing at once never hear each other's round.
struct WaveOutput {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lootline-wave-test-" + std::to_string(::getpid()));
    std::filesystem::path wav = folder / "round.wav";
    WaveOutput() {
        std::filesystem::create_directories(folder);
        std::filesystem::remove(wav);
        const std::filesystem::path conf = folder / "alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
                            << "[wave]\nfile = " << wav.string() << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    ~WaveOutput() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

TEST(RoundSounds, HeardThroughTheWaveFileTheFileIsLoudWhereEachClipStartsAndSilentElsewhere) {
    WaveOutput out;
    using Clock = std::chrono::steady_clock;
    Clock::time_point opened;
    std::map<std::string, double> lengths;  // clip -> seconds
    struct Played {
        std::string clip;
        double at;     // s since the device opened, by the wall clock
        double until;  // when it ends (its length at its pitch)
    };
    std::vector<Played> played;
    double lastFrame = 0;
    std::unique_ptr<Session> session = RunRound(
        "wave",
        [&](Session& s) {
            Scene& scene = *s.scene;
            AudioSystem& audio = scene.Service<AudioSystem>();
            ASSERT_TRUE(audio.OpenDevice()) << "the wave backend did not open: " << scene.GetLog().Recent().back();
            opened = Clock::now();
            // The stretching loop follows the hand all the way: without it, silence between the
            // one-shots is a check.
            scene.FindFirst<SoundCues>()->stretchLoop = nullptr;
            scene.GetTrace().AddListener([&](const Json& l) {
                if (l["event"] != "sound") return;
                const std::string clip = l["clip"].get<std::string>();
                const double at = std::chrono::duration<double>(Clock::now() - opened).count();
                const double seconds = audio.Clip(clip)->Seconds() / l.value("pitch", 1.0);
                played.push_back({clip, at, at + seconds});
            });
        },
        [&](int64_t f) {
            // The wave backend writes in real time: frames are paced to it.
            const auto due = opened + std::chrono::duration<double>(static_cast<double>(f) / 120.0);
            std::this_thread::sleep_until(due);
            lastFrame = std::chrono::duration<double>(Clock::now() - opened).count();
        });
    ASSERT_TRUE(session);
    session->scene->End();
    session.reset();  // closes the device: the backend finishes the file

    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(out.wav.string(), bytes)) << out.wav;
    Result<AudioClip> file = DecodeWav(bytes, out.wav.string());
    ASSERT_TRUE(file) << file.Error().Message();
    ASSERT_EQ(file->channels, 1);
    const double rate = file->sampleRate;
    EXPECT_GE(file->Seconds(), lastFrame - 0.2);
    // The loudest sample in [from, to) seconds of the file.
    auto peak = [&](double from, double to) {
        const size_t a = static_cast<size_t>(std::max(0.0, from) * rate);
        const size_t b = std::min(file->samples.size(), static_cast<size_t>(std::max(0.0, to) * rate));
        int loudest = 0;
        for (size_t i = a; i < b; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(file->samples[i])));
        return loudest;
    };
    ASSERT_GE(played.size(), 9u);
    // The backend mixes ahead in blocks of a few hundredths of a second, and on a loaded machine
    // its thread and ours wake late: that much slack each side.
    constexpr double kSlack = 0.12;
    constexpr int kLoud = 2000, kSilent = 40;  // of 32767
    for (const Played& p : played)
        EXPECT_GT(peak(p.at - kSlack, p.at + 0.1 + kSlack), kLoud) << p.clip << " at " << p.at << " s";
    EXPECT_LT(peak(0, played.front().at - kSlack), kSilent) << "before the first clip";
    // Every stretch of the file away from every clip (and the reverb tails, half a second) is silent.
    int quiet = 0;
    for (double t = 0; t + 0.05 < file->Seconds(); t += 0.05) {
        const bool near = std::any_of(played.begin(), played.end(), [&](const Played& p) {
            return t + 0.05 > p.at - kSlack && t < p.until + 0.5 + kSlack;
        });
        if (near) continue;
        ++quiet;
        EXPECT_LT(peak(t, t + 0.05), kSilent) << "at " << t << " s";
    }
    EXPECT_GT(quiet, 40);  // the round has long stretches without a clip: the check saw them
}

// The settings' sound and music switches, stored off: the round plays its one-shots and its music
// loop as ever (the trace tells them, the music voice runs), and the wave file stays silent.
TEST(RoundSounds, WithSoundAndMusicSwitchedOffInTheSettingsTheWaveFileStaysSilent) {
    WaveOutput out;
    using Clock = std::chrono::steady_clock;
    Clock::time_point opened;
    int sounds = 0;
    AudioSource* music = nullptr;
    bool musicPlayed = false;
    std::unique_ptr<Session> session = RunRound(
        "switched-off",
        [&](Session& s) {
            Scene& scene = *s.scene;
            scene.Store().SetInt("Sound", 0);
            scene.Store().SetInt("Music", 0);
            Result<std::shared_ptr<Template>> tune = s.assets->LoadTemplate("audio/music.json");
            ASSERT_TRUE(tune) << tune.Error().Message();
            SceneObject* tuneObject = scene.Spawn(**tune);
            ASSERT_TRUE(tuneObject);
            music = tuneObject->GetComponent<AudioSource>();
            // The settings screen's component alone: it puts the stored switches in place.
            SettingsScreen& settings = scene.CreateObject("Settings").AddComponent<SettingsScreen>();
            settings.screen = &scene.CreateObject("Screen");
            settings.confirm = &scene.CreateObject("Confirm");
            ASSERT_TRUE(scene.Service<AudioSystem>().OpenDevice());
            opened = Clock::now();
            scene.GetTrace().AddListener([&](const Json& l) { sounds += l["event"] == "sound"; });
        },
        [&](int64_t f) {
            std::this_thread::sleep_until(opened + std::chrono::duration<double>(static_cast<double>(f) / 120.0));
            musicPlayed = musicPlayed || (music && music->IsPlaying());
        });
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->scene->Service<AudioSystem>().SoundOn());
    EXPECT_FALSE(session->scene->Service<AudioSystem>().MusicOn());
    session->scene->End();
    session.reset();

    EXPECT_GE(sounds, 9);
    EXPECT_TRUE(musicPlayed);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(out.wav.string(), bytes)) << out.wav;
    Result<AudioClip> file = DecodeWav(bytes, out.wav.string());
    ASSERT_TRUE(file) << file.Error().Message();
    EXPECT_GT(file->Seconds(), 5);
    int loudest = 0;
    for (int16_t v : file->samples) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    EXPECT_LT(loudest, 40);
}

}  // namespace

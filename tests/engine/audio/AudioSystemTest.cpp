// The sound service with no device, as every headless run has it: nothing is heard, nothing
// fails, and the one-shots are still told in the trace.
#include <gtest/gtest.h>

#include "engine/assets/AssetRoot.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Register.h"
#include "engine/scene/SceneObject.h"

using namespace lootline;

namespace {

class SilentAudio : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAudioTypes();
        SetAssetRoot(std::string(LOOTLINE_SOURCE_DIR) + "/assets");
        // Capturing is switched on before a test plays anything, because Sounds reads back only
        // what was captured.
        scene.GetTrace().Capture(true);
    }
    // Other events may share the trace, so only the "sound" lines are kept, in the order they were
    // written.
    std::vector<Json> Sounds() {
        std::vector<Json> out;
        for (const Json& l : scene.GetTrace().Captured())
            if (l["event"] == "sound") out.push_back(l);
        return out;
    }
    Scene scene;
};

TEST_F(SilentAudio, OneShotsAreTracedWithTheirVolumeAndPitchOnlyWhenNotOne) {
    AudioSystem& audio = scene.Service<AudioSystem>();
    EXPECT_FALSE(audio.HasDevice());
    audio.PlayOneShot("audio/tick.ogg");
    audio.PlayOneShot("audio/jewel.ogg", 0.5f, 2);
    audio.SetSoundOn(false);
    audio.PlayOneShot("audio/tick.ogg");  // switched off: still told, not heard
    const std::vector<Json> sounds = Sounds();
    ASSERT_EQ(sounds.size(), 3u);
    // Comparing the whole line proves that volume and pitch are left out when both are 1. Frame
    // and time are zero because no frame has run yet.
    EXPECT_EQ(sounds[0].dump(), R"({"clip":"audio/tick.ogg","event":"sound","frame":0,"t":0.0})");
    EXPECT_EQ(sounds[1]["volume"], 0.5);
    EXPECT_EQ(sounds[1]["pitch"], 2.0);
    EXPECT_EQ(audio.OneShotsPlaying(), 0u);
    EXPECT_EQ(scene.GetLog().Warnings(), 0);
}

TEST_F(SilentAudio, AMissingClipIsWarnedAboutOnceAndPlaysAsSilence) {
    AudioSystem& audio = scene.Service<AudioSystem>();
    // Three plays give one warning but three trace lines: the warning is held back after the first
    // time, the trace is not.
    for (int i = 0; i < 3; ++i) audio.PlayOneShot("audio/nothing.ogg");
    EXPECT_EQ(scene.GetLog().Warnings(), 1);
    EXPECT_EQ(audio.Clip("audio/nothing.ogg"), nullptr);
    EXPECT_NE(audio.Clip("audio/tick.ogg"), nullptr);
    EXPECT_EQ(Sounds().size(), 3u);
}

TEST_F(SilentAudio, ASourcePlaysNothingAndStopsQuietly) {
    SceneObject& o = scene.CreateObject("Music");
    AudioSource& music = o.AddComponent<AudioSource>();
    music.clip = "audio/music.ogg";
    music.loop = true;
    music.playOnStart = true;
    // The source is set up first and the frame run afterwards, so playOnStart has its chance to
    // act.
    scene.Frame(0.1f);
    EXPECT_FALSE(music.IsPlaying());
    music.SetPitch(10);  // held to its range
    EXPECT_EQ(music.pitch, 4.0f);
    music.Stop();
    // The extra frame after the source is destroyed shows that the sound service can go on without
    // it.
    scene.DestroyNow(&o);
    scene.Frame(0.1f);
    EXPECT_TRUE(Sounds().empty());  // a source is not a one-shot
    EXPECT_EQ(scene.GetLog().Warnings(), 0);
}

}  // namespace

/*
 * Tests the audio device with generated clips and SDL's dummy driver. The fixture starts the audio
 * subsystem and writes a long clip, a short one and a file that is no sound. One test then follows
 * numbered sources through play, replace, pause and stop, and the other counts the warnings for
 * clips that cannot be played. Each test opens its own device, which is destroyed before TearDown
 * closes the subsystem.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/sdl/SdlAudioDevice.h"

namespace {
// A short mono 16-bit WAV of a square wave.
void WriteWav(const std::string& path, int samples) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t data = static_cast<uint32_t>(samples) * 2;
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 bytes of header and the samples. For 2000
    // samples that is 36 + 4000 = 4036.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    // PCM, one channel, 22050 samples a second, 44100 bytes a second, 2 bytes per frame, 16 bits
    // per sample.
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    // The sign flips every 50 samples, a period of 100 and so a tone of about 220 Hz.
    for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 8000 : -8000));
}

struct SdlAudio : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // The dummy driver mixes without a sound card, so this runs anywhere.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        dir = (std::filesystem::temp_directory_path() / ("shopfront-audio-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir + "/sounds");
        // Two seconds of music against about 0.09 seconds of click.
        WriteWav(dir + "/sounds/music.wav", 22050 * 2);
        WriteWav(dir + "/sounds/click.wav", 2000);
        std::ofstream(dir + "/sounds/broken.wav") << "not a sound";
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::filesystem::remove_all(dir);
    }
};
}  // namespace

TEST_F(SdlAudio, SourcesPlayLoopStopAndPause) {
    SdlAudioDevice audio;
    ASSERT_TRUE(audio.Open(dir));
    audio.Play(1, "music", 0.5f, true);
    audio.Play(2, "click", 1.f, false);
    EXPECT_TRUE(audio.IsPlaying(1));
    EXPECT_TRUE(audio.IsPlaying(2));
    for (int i = 0; i < 20; ++i) audio.PlayOneShot("click", 1.f);  // more than the first channels
    EXPECT_TRUE(audio.IsPlaying(1)) << "effects must not take the music's channel";
    audio.SetVolume(1, 0.1f);
    audio.Play(1, "music", 0.5f, true);  // replaces what source 1 plays
    EXPECT_TRUE(audio.IsPlaying(1));
    // Pause and suspension overlap here: PauseAll(false) comes while the device is still
    // suspended, and source 1 must keep its channel throughout.
    audio.PauseAll(true);
    audio.SetSuspended(true);
    audio.PauseAll(false);
    EXPECT_TRUE(audio.IsPlaying(1));  // paused, still its channel
    audio.SetSuspended(false);
    audio.Stop(1);
    EXPECT_FALSE(audio.IsPlaying(1));
    audio.Stop(99);  // never played: nothing happens
    EXPECT_FALSE(audio.IsPlaying(99));
}

TEST_F(SdlAudio, MissingBrokenOrOddClipsWarnOnceAndStaySilent) {
    SdlAudioDevice audio;
    ASSERT_TRUE(audio.Open(dir));
    LogCapture cap;
    // Three rounds with the same names, yet each name may appear in only one log line.
    for (int i = 0; i < 3; ++i) {
        audio.Play(1, "nothing_here", 1.f, true);
        audio.PlayOneShot("broken", 1.f);
        audio.PlayOneShot("../escape", 1.f);
    }
    EXPECT_FALSE(audio.IsPlaying(1));
    int missing = 0, broken = 0, refused = 0;
    for (auto& l : cap.lines()) {
        missing += l.text.find("nothing_here") != std::string::npos;
        broken += l.text.find("broken.wav") != std::string::npos;
        refused += l.text.find("../escape") != std::string::npos;
    }
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(refused, 1);
}

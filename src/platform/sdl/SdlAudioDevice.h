#pragma once
#include <SDL_mixer.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Audio.h"

// Sound through SDL_mixer. Every source gets its own mixer channel while it plays, so music
// (a looping source) and effects mix, each with its own volume. Clips are loaded on first use
// from assets/sounds/<clip>.wav or .ogg; a missing clip is reported once and stays silent.
class SdlAudioDevice : public IAudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the output. Without a sound device the game runs silent (the calls still work).
    bool Open(const std::string& assetsDir);
    bool open() const { return open_; }
    // Stops everything and closes the output (before SDL itself is shut down).
    void Close();

    void Play(int sourceId, const std::string& clip, float volume, bool loop) override;
    void Stop(int sourceId) override;
    void SetVolume(int sourceId, float volume) override;
    bool IsPlaying(int sourceId) const override;
    void PlayOneShot(const std::string& clip, float volume) override;
    // The game's own pause (e.g. while an ad plays).
    void PauseAll(bool paused) override;
    // The app went to the background: everything stops until it comes back.
    void SetSuspended(bool suspended);

private:
    Mix_Chunk* Clip(const std::string& name);
    int FreeChannel();
    void Apply();
    static int Volume(float v);

    bool open_ = false;
    bool paused_ = false, suspended_ = false;
    std::string assetsDir_;
    std::map<std::string, Mix_Chunk*> clips_;  // null: missing, already reported
    std::map<int, int> sourceChannel_;         // source -> channel
    std::vector<int> channelOwner_;            // channel -> source (0: one-shot or free)
};

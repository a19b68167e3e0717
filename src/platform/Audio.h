#pragma once
#include <string>
#include <vector>

#include "platform/GameObject.h"

// What the backend plays. Clips are named by their file stem in assets/sounds/.
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // A looping or single play on a channel owned by `sourceId`; replaces what that source plays.
    virtual void Play(int sourceId, const std::string& clip, float volume, bool loop) = 0;
    virtual void Stop(int sourceId) = 0;
    virtual void SetVolume(int sourceId, float volume) = 0;
    virtual bool IsPlaying(int sourceId) const = 0;
    // Mixed on top of whatever plays.
    virtual void PlayOneShot(const std::string& clip, float volume) = 0;
    virtual void PauseAll(bool paused) = 0;
};

// Remembers what was asked, for headless runs and tests. Only the latest events are kept (a
// long headless run would otherwise grow without end); one-shots are counted per clip for good.
class RecordingAudioDevice : public IAudioDevice {
public:
    // Room for the most it keeps: recording allocates nothing from then on (clip names that fit
    // a string's own storage).
    RecordingAudioDevice() { events.reserve(2 * kKeptEvents); }
    struct Event {
        std::string kind;  // "play", "stop", "oneshot", "volume"
        int source;
        std::string clip;
        float volume;
    };
    void Play(int sourceId, const std::string& clip, float volume, bool loop) override;
    void Stop(int sourceId) override;
    void SetVolume(int sourceId, float volume) override;
    bool IsPlaying(int sourceId) const override;
    void PlayOneShot(const std::string& clip, float volume) override;
    void PauseAll(bool paused) override { paused_ = paused; }
    static constexpr size_t kKeptEvents = 64;
    std::vector<Event> events;  // the latest kKeptEvents at least, oldest first
    int CountOneShots(const std::string& clip) const;
    bool paused() const { return paused_; }

private:
    void Record(Event e);
    std::vector<std::pair<int, bool>> playing_;  // source, looping
    std::vector<std::pair<std::string, int>> oneShots_;  // clip, times played
    bool paused_ = false;
};

class AudioSource : public Behaviour<AudioSource> {
public:
    std::string clip;
    float volume = 1.f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    AudioSource();
    AudioSource(const AudioSource& o);
    ~AudioSource() override;
    void Awake() override;
    void Play();
    void Stop();
    void PlayOneShot(const std::string& clipName, float volumeScale = 1.f);
    bool isPlaying() const;
    // Applies a changed volume to what is playing.
    void SetVolume(float v);
    int id() const { return id_; }

private:
    int id_;
};

namespace Audio {
IAudioDevice* device();
void SetDevice(IAudioDevice* device);
}  // namespace Audio

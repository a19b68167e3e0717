/*
 * Connects audio sources to one global output device and provides a device that records calls
 * instead of making sound. Each AudioSource takes its own id from a counter and passes it with its
 * channel calls, so the device can tell sources apart. Without a device the sources do nothing and
 * report that they are not playing.
 */
#include "platform/Audio.h"

#include <algorithm>

namespace {
IAudioDevice* g_device = nullptr;
// Starts at 1, which leaves 0 for the one-shot events that belong to no source.
int g_nextSource = 1;
}  // namespace

namespace Audio {
IAudioDevice* device() { return g_device; }
void SetDevice(IAudioDevice* d) { g_device = d; }
}  // namespace Audio

// With kKeptEvents at 64, the call that finds 128 events drops the oldest 64 and ends with 65. The
// size never passes the 128 reserved in the constructor.
void RecordingAudioDevice::Record(Event e) {
    // Trimmed by halves so the storage is reused and the cost stays flat.
    if (events.size() >= 2 * kKeptEvents) events.erase(events.begin(), events.begin() + static_cast<long>(kKeptEvents));
    events.push_back(std::move(e));
}
void RecordingAudioDevice::Play(int sourceId, const std::string& clip, float volume, bool loop) {
    Record({"play", sourceId, clip, volume});
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(), [&](auto& p) { return p.first == sourceId; }), playing_.end());
    // Only loops are remembered, since nothing here notices a clip ending; a single play therefore
    // never shows as playing.
    if (loop) playing_.push_back({sourceId, true});
}
void RecordingAudioDevice::Stop(int sourceId) {
    Record({"stop", sourceId, "", 0});
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(), [&](auto& p) { return p.first == sourceId; }), playing_.end());
}
void RecordingAudioDevice::SetVolume(int sourceId, float volume) { Record({"volume", sourceId, "", volume}); }
bool RecordingAudioDevice::IsPlaying(int sourceId) const {
    return std::any_of(playing_.begin(), playing_.end(), [&](auto& p) { return p.first == sourceId; });
}
void RecordingAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    Record({"oneshot", 0, clip, volume});
    auto it = std::find_if(oneShots_.begin(), oneShots_.end(), [&](auto& c) { return c.first == clip; });
    if (it == oneShots_.end()) oneShots_.push_back({clip, 1});
    else ++it->second;
}
int RecordingAudioDevice::CountOneShots(const std::string& clip) const {
    auto it = std::find_if(oneShots_.begin(), oneShots_.end(), [&](auto& c) { return c.first == clip; });
    return it == oneShots_.end() ? 0 : it->second;
}

AudioSource::AudioSource() : id_(g_nextSource++) {}
// A copy takes a fresh id, so stopping or destroying it leaves the original's channel alone.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour<AudioSource>(o), clip(o.clip), volume(o.volume), loop(o.loop), playOnAwake(o.playOnAwake), mute(o.mute),
      id_(g_nextSource++) {}
AudioSource::~AudioSource() {
    // Ends a loop that would otherwise outlive its source. The device must still exist here, or
    // have been cleared with SetDevice(nullptr).
    if (g_device) g_device->Stop(id_);
}
void AudioSource::Awake() {
    if (playOnAwake) Play();
}
void AudioSource::Play() {
    // A muted source still starts, at volume 0, so a later SetVolume can make it heard.
    if (g_device && !clip.empty()) g_device->Play(id_, clip, mute ? 0.f : volume, loop);
}
void AudioSource::Stop() {
    if (g_device) g_device->Stop(id_);
}
void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    // Muted one-shots are dropped outright. Otherwise the two volumes multiply: 0.5 with a scale
    // of 0.5 plays at 0.25.
    if (g_device && !clipName.empty() && !mute) g_device->PlayOneShot(clipName, volume * volumeScale);
}
bool AudioSource::isPlaying() const { return g_device && g_device->IsPlaying(id_); }
void AudioSource::SetVolume(float v) {
    // Kept even while muted, so the level is there once mute is cleared.
    volume = v;
    if (g_device) g_device->SetVolume(id_, mute ? 0.f : v);
}

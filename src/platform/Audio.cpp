#include "platform/Audio.h"

#include <algorithm>

namespace {
IAudioDevice* g_device = nullptr;
int g_nextSource = 1;
}  // namespace

namespace Audio {
IAudioDevice* device() { return g_device; }
void SetDevice(IAudioDevice* d) { g_device = d; }
}  // namespace Audio

void RecordingAudioDevice::Play(int sourceId, const std::string& clip, float volume, bool loop) {
    events.push_back({"play", sourceId, clip, volume});
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(), [&](auto& p) { return p.first == sourceId; }), playing_.end());
    if (loop) playing_.push_back({sourceId, true});
}
void RecordingAudioDevice::Stop(int sourceId) {
    events.push_back({"stop", sourceId, "", 0});
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(), [&](auto& p) { return p.first == sourceId; }), playing_.end());
}
void RecordingAudioDevice::SetVolume(int sourceId, float volume) { events.push_back({"volume", sourceId, "", volume}); }
bool RecordingAudioDevice::IsPlaying(int sourceId) const {
    return std::any_of(playing_.begin(), playing_.end(), [&](auto& p) { return p.first == sourceId; });
}
void RecordingAudioDevice::PlayOneShot(const std::string& clip, float volume) { events.push_back({"oneshot", 0, clip, volume}); }
int RecordingAudioDevice::CountOneShots(const std::string& clip) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.kind == "oneshot" && e.clip == clip; }));
}

AudioSource::AudioSource() : id_(g_nextSource++) {}
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour<AudioSource>(o), clip(o.clip), volume(o.volume), loop(o.loop), playOnAwake(o.playOnAwake), mute(o.mute),
      id_(g_nextSource++) {}
AudioSource::~AudioSource() {
    if (g_device) g_device->Stop(id_);
}
void AudioSource::Awake() {
    if (playOnAwake) Play();
}
void AudioSource::Play() {
    if (g_device && !clip.empty()) g_device->Play(id_, clip, mute ? 0.f : volume, loop);
}
void AudioSource::Stop() {
    if (g_device) g_device->Stop(id_);
}
void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    if (g_device && !clipName.empty() && !mute) g_device->PlayOneShot(clipName, volume * volumeScale);
}
bool AudioSource::isPlaying() const { return g_device && g_device->IsPlaying(id_); }
void AudioSource::SetVolume(float v) {
    volume = v;
    if (g_device) g_device->SetVolume(id_, mute ? 0.f : v);
}

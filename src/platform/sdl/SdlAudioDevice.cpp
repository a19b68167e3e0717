/*
 * Plays named clips on SDL_mixer channels and keeps a two-way record of which source holds which
 * channel. Starting a sound takes a decoded clip from the cache, finds an idle channel and notes
 * its owner; later calls for a source act only if the channel still names that source. Nothing is
 * told when a sound ends, so its entries stay until the channel is reused or the source is
 * stopped. The two pause flags are stored apart and tested together, so lifting one does not undo
 * the other.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include <algorithm>

#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/sdl/SdlAssetReader.h"

namespace {
constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 64;
}  // namespace

SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Close() {
    // Makes a second call harmless, such as the destructor's after the owner has already closed
    // the device.
    if (!open_) return;
    // Silence comes first, so no channel is still playing a chunk when it is freed.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : clips_)
        if (chunk) Mix_FreeChunk(chunk);
    clips_.clear();
    sourceChannel_.clear();
    channelOwner_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    open_ = false;
}

bool SdlAudioDevice::Open(const std::string& assetsDir) {
    assetsDir_ = assetsDir;
    Mix_Init(MIX_INIT_OGG);
    // Stereo at 44.1 kHz with 1024 sample frames per buffer, which is about 23 ms of sound at a
    // time.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Debug::LogWarning(std::string("No sound device, playing silent: ") + Mix_GetError());
        return false;
    }
    open_ = true;
    Mix_AllocateChannels(kInitialChannels);
    // The index is the mixer channel. 0 means no owner, so a source id must not be 0.
    channelOwner_.assign(kInitialChannels, 0);
    return true;
}

// Rounds to the nearest mixer step out of 128: 0.7 gives 89.6 + 0.5, cut to 90. Values outside 0
// to 1 are clamped first.
int SdlAudioDevice::Volume(float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f); }

// The cache owns the returned chunk until Close. Failures are cached as null too, so a bad name
// costs one search and one warning.
Mix_Chunk* SdlAudioDevice::Clip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    std::string tried;
    // Names come from scene data: keep them inside the sounds folder.
    bool safe = !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos &&
                name.find('\\') == std::string::npos;
    if (safe) {
        // Through the asset reader, which also reads from inside a phone's app package.
        for (const char* ext : {".wav", ".ogg"}) {
            std::string path = FileIO::Join(assetsDir_, "sounds/" + name + ext);
            std::string bytes, why;
            if (!Assets::ReadFile(path, bytes, &why)) {
                // Only a missing .wav leads on to .ogg; a file that exists but cannot be read ends
                // the search.
                if (why != "missing") {
                    tried = path;
                    Debug::LogWarning("Sound file unreadable: " + path + " (" + why + ")");
                    break;
                }
                continue;
            }
            tried = path;
            // Decoded whole here, so the bytes can go once it returns.
            chunk = Mix_LoadWAV_RW(SdlAssets::FromBytes(bytes), 1);
            if (!chunk) Debug::LogWarning("Sound file unreadable: " + path + " (" + Mix_GetError() + ")");
            break;
        }
        if (!chunk && tried.empty())
            Debug::LogWarning("Sound file missing: " + FileIO::Join(assetsDir_, "sounds/" + name) + ".wav/.ogg");
    } else {
        Debug::LogWarning("Sound name refused: " + name);
    }
    clips_[name] = chunk;
    return chunk;
}

// Returns the lowest idle channel, or the first new one after doubling: with 16 busy it allocates
// 32 and returns 16. At 64 busy it returns -1. The channel may still name a finished source, which
// the caller has to clear.
int SdlAudioDevice::FreeChannel() {
    int n = static_cast<int>(channelOwner_.size());
    for (int ch = 0; ch < n; ++ch)
        if (!Mix_Playing(ch) && !Mix_Paused(ch)) return ch;
    if (n >= kMaxChannels) return -1;
    int grown = std::min(kMaxChannels, n * 2);
    Mix_AllocateChannels(grown);
    channelOwner_.resize(static_cast<size_t>(grown), 0);
    return n;
}

void SdlAudioDevice::Play(int sourceId, const std::string& clip, float volume, bool loop) {
    if (!open_) return;
    // A source holds at most one channel, so its old sound ends even if the new clip turns out to
    // be missing.
    Stop(sourceId);
    Mix_Chunk* chunk = Clip(clip);
    if (!chunk) return;
    int ch = FreeChannel();
    if (ch < 0) return;
    // If source 7 finished on this channel and source 9 now takes it, 7's entry must go or it
    // would point at 9's sound.
    if (int old = channelOwner_[static_cast<size_t>(ch)]) sourceChannel_.erase(old);
    // A channel keeps the volume of its last sound, so this is set before the new one starts.
    Mix_Volume(ch, Volume(volume));
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) return;
    // A source started during a pause is held at its beginning until Apply resumes it.
    if (paused_ || suspended_) Mix_Pause(ch);
    channelOwner_[static_cast<size_t>(ch)] = sourceId;
    sourceChannel_[sourceId] = ch;
}

void SdlAudioDevice::Stop(int sourceId) {
    auto it = sourceChannel_.find(sourceId);
    if (it == sourceChannel_.end()) return;
    int ch = it->second;
    sourceChannel_.erase(it);
    // The channel is halted only while this source still owns it, so another's sound is not cut
    // off.
    if (!open_ || channelOwner_[static_cast<size_t>(ch)] != sourceId) return;
    channelOwner_[static_cast<size_t>(ch)] = 0;
    Mix_HaltChannel(ch);
}

void SdlAudioDevice::SetVolume(int sourceId, float volume) {
    auto it = sourceChannel_.find(sourceId);
    if (!open_ || it == sourceChannel_.end() || channelOwner_[static_cast<size_t>(it->second)] != sourceId) return;
    Mix_Volume(it->second, Volume(volume));
}

bool SdlAudioDevice::IsPlaying(int sourceId) const {
    auto it = sourceChannel_.find(sourceId);
    if (!open_ || it == sourceChannel_.end() || channelOwner_[static_cast<size_t>(it->second)] != sourceId) return false;
    // SDL_mixer counts a paused channel as playing, so a paused source still reports true.
    return Mix_Playing(it->second) != 0;
}

void SdlAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    // Effects are dropped during a pause, not held back as in Play.
    if (!open_ || paused_ || suspended_) return;
    Mix_Chunk* chunk = Clip(clip);
    if (!chunk) return;
    int ch = FreeChannel();
    if (ch < 0) return;  // everything busy: an effect more or less goes unheard
    if (int old = channelOwner_[static_cast<size_t>(ch)]) sourceChannel_.erase(old);
    // With no owner recorded, Stop and SetVolume cannot reach a one-shot.
    channelOwner_[static_cast<size_t>(ch)] = 0;
    Mix_Volume(ch, Volume(volume));
    Mix_PlayChannel(ch, chunk, 0);
}

void SdlAudioDevice::Apply() {
    if (!open_) return;
    // If the app returns from the background while the game's own pause is still set, the sound
    // stays paused.
    if (paused_ || suspended_) Mix_Pause(-1);
    else Mix_Resume(-1);
}

void SdlAudioDevice::PauseAll(bool paused) {
    paused_ = paused;
    Apply();
}

void SdlAudioDevice::SetSuspended(bool suspended) {
    suspended_ = suspended;
    Apply();
}

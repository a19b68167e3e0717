/*
 * Loads the two volumes from the preferences, applies slider changes to the audio sources and
 * plays one-shot clips. The published instance also installs the click hook for interface buttons,
 * which leads back into PlayOnce. Start hands the stored volumes to the sliders; the change
 * handlers take them from there to the preferences and the sources.
 */
#include "ui/MusicController.h"

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/UI.h"

MusicController::~MusicController() {
    // A duplicate being destroyed must not silence the clicks of the published controller.
    if (instance == this) EventSystem::playClickSound = nullptr;
}

void MusicController::RemapReferences(const CloneMap& m) {
    m.Remap(soundSlider);
    m.Remap(musicSlider);
    m.Remap(sounds);
    m.Remap(soundsAI);
}

void MusicController::Awake() {
    // An object that fails to publish itself leaves the hook alone.
    if (!PublishInstanceNamed("MusicController")) return;
    // Interface buttons play their click on the effects source, at the effects volume.
    EventSystem::playClickSound = [](const std::string& clip) {
        // Looks the instance up at click time, so the hook holds no pointer to a particular
        // object.
        if (instance) instance->PlayOnce(clip);
    };
}

void MusicController::Start() {
    // Until the player moves a slider, the volumes the scene starts with.
    music = PlayerPrefs::GetFloat("music", music);
    sound = PlayerPrefs::GetFloat("sound", sound);
    if (musicSlider) musicSlider->SetValue(music);
    if (soundSlider) soundSlider->SetValue(sound);
}

void MusicController::OnValueChangedMusic() {
    if (!musicSlider) return;
    music = musicSlider->value();
    PlayerPrefs::SetFloat("music", music);
    if (AudioSource* source = gameObject->GetComponent<AudioSource>()) source->SetVolume(music);
}

void MusicController::OnValueChangedSound() {
    if (!soundSlider) return;
    sound = soundSlider->value();
    PlayerPrefs::SetFloat("sound", sound);
    if (sounds) sounds->SetVolume(sound);
    // The second source plays at a third of the effects volume: a slider at 0.6 gives it 0.2.
    if (soundsAI) soundsAI->SetVolume(sound / 3.f);
}

void MusicController::PlayOnce(const std::string& clip) {
    if (sounds && !clip.empty()) sounds->PlayOneShot(clip);
}

void MusicController::PlayAny(const std::vector<std::string>& clips) {
    // An empty list has no index to draw, so it ends here with a warning.
    if (clips.empty()) {
        Debug::LogWarning("MusicController has no clips to pick from");
        return;
    }
    PlayOnce(clips[static_cast<size_t>(Random::cosmetic().Range(0, static_cast<int32_t>(clips.size())))]);
}

void MusicController::PlayCoin() { PlayOnce(coin); }
void MusicController::PlayButton() { PlayOnce(button); }
void MusicController::PlayButtonFill() { PlayOnce(buttonFill); }
void MusicController::PlayHumanGood() { PlayAny(humanGood); }
void MusicController::PlayHumanBad() { PlayAny(humanBad); }
